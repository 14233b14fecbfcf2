#include "prompt_layout.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "texts.h"

namespace korvane::prompt {

QString tableText(std::string_view key) {
    const std::string_view t = korvane::text(key, "de");
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

void layOut(QDialog* dialog, QLabel* prompt, QWidget* field, QPushButton* ok, QPushButton* cancel) {
    prompt->setBuddy(field);
    field->setMinimumWidth(300);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(prompt);
    layout->addWidget(field);
    layout->addSpacing(6);
    layout->addLayout(buttons);
}

void fitAndExec(QDialog* dialog) {
    // A fixed border: forget the last showing's size before fitting this one.
    dialog->setMinimumSize(0, 0);
    dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    dialog->adjustSize();
    dialog->setFixedSize(fittedSize(dialog));
    dialog->exec();
}

QSize fittedSize(const QDialog* dialog) {
    QSize size = dialog->sizeHint();
    // The window manager draws the title, often in a bolder face, between
    // the window's icon and its buttons; the dialog is made wide enough for
    // the whole title, up to the width of the screen.
    QFont titleFont = dialog->font();
    titleFont.setBold(true);
    const int title = QFontMetrics(titleFont).horizontalAdvance(dialog->windowTitle()) + 160;
    int widest = title;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        widest = std::min(title, screen->availableGeometry().width() - 32);
    size.setWidth(std::max(size.width(), widest));
    return size;
}

void centre(QDialog* dialog) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());
}

}  // namespace korvane::prompt
