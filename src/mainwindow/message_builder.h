#pragma once
// The message builder beside the panel's template fields: kind, channel,
// number and value form of a message, chosen instead of typed. A choice
// writes the template text and mode (the same text a user could type) and
// hands them to the panel; typed text is read back and shown in the
// builder's fields, and the two notes beside the template captions say
// what a template sends or what is wrong with it.

#include <QString>
#include <QWidget>
#include <vector>

#include "builder_forms.h"
#include "typed_message.h"

class QComboBox;
class QLabel;
class QSpinBox;

class MessageBuilder : public QWidget {
    Q_OBJECT

public:
    // The notes are children of notesParent, placed by the panel.
    MessageBuilder(QWidget* parent, QWidget* notesParent);

    QLabel* leftNote() const { return NoteLeft; }
    QLabel* rightNote() const { return NoteRight; }
    // The builder's fields in the order the keyboard walks them.
    std::vector<QWidget*> focusChain() const;
    QComboBox* kindField() const { return Kind; }
    QSpinBox* channelField() const { return Channel; }
    QComboBox* numberField() const { return Number; }
    QComboBox* formField() const { return Form; }

    void setLanguage(const QString& code);
    // Shows what the panel's fields hold. An empty left template shows the
    // start proposed for the element (written once a field is changed);
    // shown false: no message in the panel. With an element selected the
    // builder then prepares a message of its own for a fill of the
    // selection, starting with the element's proposal; with none it is
    // empty and disabled.
    void showTemplates(const QString& left, const QString& right, korvane::TMode mode, int element,
                       bool shown);
    // The message the builder shows.
    const korvane::message::TypedMessage& message() const { return Current; }
    // Whether it is one of its own, for no message in the panel.
    bool preparing() const { return Free; }

signals:
    // The user changed a field: the templates and mode that send the message.
    void templatesWritten(const QString& left, const QString& right, korvane::TMode mode);

private:
    void resizeEvent(QResizeEvent* event) override;
    void Layout();
    void ShowMessage();
    void ShowNotes();
    void KindChosen(int index);
    void FieldChanged();
    void Write(const korvane::message::TypedMessage& message);

    QComboBox* Kind = nullptr;
    QSpinBox* Channel = nullptr;
    QComboBox* Number = nullptr;
    QComboBox* Form = nullptr;
    QSpinBox* Value = nullptr;
    QLabel* NoteLeft = nullptr;
    QLabel* NoteRight = nullptr;

    QString Language = QStringLiteral("de");
    korvane::message::TypedMessage Current;
    std::vector<korvane::builder::ValueForm> Forms;
    korvane::message::Kind NumberListKind = korvane::message::Kind::Raw;
    QString NumberListLanguage;
    QString Left, Right;
    korvane::TMode Mode = korvane::MODE_7Bit;
    int Element = -1;
    bool Shown = false;
    bool Free = false;
    bool Proposal = false;
    // Set while the builder fills its own fields or hands a message to the
    // panel: the panel's echo then refreshes only the notes.
    bool Updating = false;
};
