// The keyboard's way into the panel: entries of the message menu that apply
// the panel's edits and jump to the builder's fields, each with its key.

#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include "form_main.h"
#include "form_main_texts.h"
#include "message_builder.h"

namespace {

struct BuilderEntry {
    const char* objectName;
    const char* captionKey;
    const char* shortcut;
};

constexpr BuilderEntry kEntries[] = {
    {"Menu_Builder_Apply_", "builder.menu.apply", "Ctrl+Return"},
    {"Menu_Builder_Kind_", "builder.menu.kind", "Alt+1"},
    {"Menu_Builder_Channel_", "builder.menu.channel", "Alt+2"},
    {"Menu_Builder_Number_", "builder.menu.number", "Alt+3"},
    {"Menu_Builder_Form_", "builder.menu.form", "Alt+4"},
};

}  // namespace

void TFormMain::BuildBuilderMenu() {
    QAction* menuAction = menuEntry(u"MenuNachricht");
    if (!menuAction || !menuAction->menu()) return;
    QMenu* menu = menuAction->menu();
    menu->addSeparator();
    const auto focus = [](QWidget* field) {
        if (!field->isEnabled()) return;
        field->setFocus(Qt::ShortcutFocusReason);
        if (auto* box = qobject_cast<QComboBox*>(field); box && box->lineEdit()) box->lineEdit()->selectAll();
        if (auto* spin = qobject_cast<QSpinBox*>(field)) spin->selectAll();
    };
    for (const BuilderEntry& entry : kEntries) {
        QAction* action = menu->addAction(QString());
        action->setObjectName(QString::fromLatin1(entry.objectName));
        action->setShortcut(QKeySequence(QString::fromLatin1(entry.shortcut)));
        // The keys work wherever the focus is in the window, the fields included.
        action->setShortcutContext(Qt::WindowShortcut);
        BuilderActions.push_back(action);
    }
    connect(BuilderActions[0], &QAction::triggered, this, [this] {
        if (bt_AenderungenUebernehmen->isEnabled()) bt_AenderungenUebernehmenClick();
    });
    connect(BuilderActions[1], &QAction::triggered, this, [this, focus] { focus(Builder->kindField()); });
    connect(BuilderActions[2], &QAction::triggered, this, [this, focus] { focus(Builder->channelField()); });
    connect(BuilderActions[3], &QAction::triggered, this, [this, focus] { focus(Builder->numberField()); });
    connect(BuilderActions[4], &QAction::triggered, this, [this, focus] { focus(Builder->formField()); });
}

void TFormMain::CaptionBuilderMenu(const QString& code) {
    for (std::size_t i = 0; i < BuilderActions.size() && i < std::size(kEntries); ++i)
        BuilderActions[i]->setText(trText(kEntries[i].captionKey, code));
}
