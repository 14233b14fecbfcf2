#pragma once
// The description memo of the main window. Laying out a long text without
// blanks takes time that grows with the square of its length, so a paste or
// drop that would make the description too long to edit is not inserted into
// the memo: the window gets the whole text the memo would then hold, stores
// it and shows it the way it shows any long description.

#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>

class DescriptionMemo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    // Given the memo's text after the insertion (lines separated by "\n"),
    // true when the window took it; false lets the memo insert as usual.
    std::function<bool(const QString& text)> takeText;

protected:
    void insertFromMimeData(const QMimeData* source) override {
        if (takeText && source && source->hasText() && !isReadOnly()) {
            QString pasted = source->text();
            pasted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                .replace(QLatin1Char('\r'), QLatin1Char('\n'));
            // The raw text separates the memo's lines with the paragraph
            // separator and counts it as one position, as the cursor does.
            const QString raw = document()->toRawText();
            const QTextCursor cursor = textCursor();
            QString text = raw.left(cursor.selectionStart()) + pasted + raw.mid(cursor.selectionEnd());
            text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
            if (takeText(text)) return;
        }
        QPlainTextEdit::insertFromMimeData(source);
    }
};
