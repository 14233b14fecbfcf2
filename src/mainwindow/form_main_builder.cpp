// The keyboard's way into the panel (entries of the message menu that apply
// the panel's edits and jump to the builder's fields, each with its key),
// selecting several elements, filling them with a series of messages, and
// copying one element's assignment onto others.

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "builder_forms.h"
#include "dialogs.h"
#include "element_catalogue.h"
#include "form_main.h"
#include "form_main_texts.h"
#include "library_operations.h"
#include "message_builder.h"
#include "message_words.h"

using namespace korvane;

namespace {

// One row of the builder part of the message menu. It holds the action's object name, the
// text-table key of its caption, its key sequence in Qt's portable text form, and the member the
// action calls when triggered.
struct BuilderEntry {
    const char* objectName;
    const char* captionKey;
    const char* shortcut;
    void (TFormMain::*handler)();
    // Copy and paste keys belong to the map only: everywhere else they copy
    // and paste text.
    bool mapOnly = false;
};

// BuildBuilderMenu appends one action per row in this order, and CaptionBuilderMenu pairs
// BuilderActions with these rows by index, so a row's position is also its caption's position.
const BuilderEntry kEntries[] = {
    {"Menu_Builder_Apply_", "builder.menu.apply", "Ctrl+Return", &TFormMain::ApplyByKey},
    {"Menu_Builder_Kind_", "builder.menu.kind", "Alt+1", &TFormMain::FocusBuilderKind},
    {"Menu_Builder_Channel_", "builder.menu.channel", "Alt+2", &TFormMain::FocusBuilderChannel},
    {"Menu_Builder_Number_", "builder.menu.number", "Alt+3", &TFormMain::FocusBuilderNumber},
    {"Menu_Builder_Form_", "builder.menu.form", "Alt+4", &TFormMain::FocusBuilderForm},
    {"Menu_Builder_Fill_", "builder.menu.fill", "Ctrl+Shift+F", &TFormMain::FillSelection},
    {"Menu_Builder_Copy_", "builder.menu.copy", "Ctrl+C", &TFormMain::CopyAssignment, true},
    {"Menu_Builder_Paste_", "builder.menu.paste", "Ctrl+V", &TFormMain::PasteAssignment, true},
};

// A disabled field is left as it is. Selecting the whole text makes the next typed characters
// replace the value instead of joining it: typing 5 into a spin box showing 12 gives 5, not 125.
void focusField(QWidget* field) {
    if (!field->isEnabled()) return;
    field->setFocus(Qt::ShortcutFocusReason);
    if (auto* box = qobject_cast<QComboBox*>(field); box && box->lineEdit()) box->lineEdit()->selectAll();
    if (auto* spin = qobject_cast<QSpinBox*>(field)) spin->selectAll();
}

}  // namespace

// If the message menu or its submenu is missing, no action is made, and CaptionBuilderMenu then
// loops zero times. The actions start with empty text because their captions come from
// CaptionBuilderMenu.
void TFormMain::BuildBuilderMenu() {
    QAction* menuAction = menuEntry(u"MenuNachricht");
    if (!menuAction || !menuAction->menu()) return;
    QMenu* menu = menuAction->menu();
    menu->addSeparator();
    for (const BuilderEntry& entry : kEntries) {
        QAction* action = menu->addAction(QString());
        action->setObjectName(QString::fromLatin1(entry.objectName));
        action->setShortcut(QKeySequence(QString::fromLatin1(entry.shortcut)));
        // Map-only actions are added to GroupBoxMap with a widget-with-children context, so their
        // keys fire only while the focus is inside the map. Everywhere else Ctrl+C and Ctrl+V
        // reach the text widgets.
        if (entry.mapOnly) {
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            GroupBoxMap->addAction(action);
        } else {
            action->setShortcutContext(Qt::WindowShortcut);
        }
        // The member pointer is captured by value, so each action calls its own row's handler on
        // this window.
        connect(action, &QAction::triggered, this, [this, handler = entry.handler] { (this->*handler)(); });
        BuilderActions.push_back(action);
    }
}

// Both sizes bound the loop, so a menu built with fewer actions is captioned without reading past
// either list.
void TFormMain::CaptionBuilderMenu(const QString& code) {
    for (std::size_t i = 0; i < BuilderActions.size() && i < std::size(kEntries); ++i)
        BuilderActions[i]->setText(trText(kEntries[i].captionKey, code));
}

// The key goes through the button's enabled state, so it does nothing while the button could not
// be clicked.
void TFormMain::ApplyByKey() {
    if (bt_AenderungenUebernehmen->isEnabled()) bt_AenderungenUebernehmenClick();
}
void TFormMain::FocusBuilderKind() { focusField(Builder->kindField()); }
void TFormMain::FocusBuilderChannel() { focusField(Builder->channelField()); }
void TFormMain::FocusBuilderNumber() { focusField(Builder->numberField()); }
void TFormMain::FocusBuilderForm() { focusField(Builder->formField()); }

// ---------------------------------------------------------------- several elements

void TFormMain::ElementClicked(TImage* Sender) {
    ElementClickedWith(Sender, QGuiApplication::keyboardModifiers());
}

// A null Sender or an untagged element gives -1. Then, as with no Ctrl or Shift or no current
// element, the click starts a new single selection.
void TFormMain::ElementClickedWith(TImage* Sender, Qt::KeyboardModifiers modifiers) {
    const int clicked = Sender ? elementNumberFromTag(Sender->Tag()) : -1;
    const int current = GeradeSelektierteEingabeElementNummer;
    if (!(modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) || current < 0 || clicked < 0) {
        ClearMoreSelected();
        Selektiere(Sender);
        return;
    }
    // The element selected first stays the one the panel shows; the others
    // join it. Ctrl adds or removes one, Shift every element of the same
    // kind between the two (a row of faders or buttons).
    std::vector<int> changed;
    if (modifiers & Qt::ShiftModifier) {
        const ElementInfo* info = elementInfo(clicked);
        // The range includes both ends and compares each element with the kind of the clicked one.
        // For example, current 3 and Shift-click on 7 add those of 4 to 7 that share 7's kind. The
        // current element and elements already added are skipped, so Shift never removes an
        // element or adds it twice.
        for (int n = std::min(current, clicked); n <= std::max(current, clicked); ++n) {
            const ElementInfo* other = elementInfo(n);
            if (n == current || !info || !other || other->kind != info->kind || IsMoreSelected(n)) continue;
            MoreSelected.push_back(n);
            changed.push_back(n);
        }
    } else if (clicked != current) {
        const auto at = std::find(MoreSelected.begin(), MoreSelected.end(), clicked);
        if (at == MoreSelected.end())
            MoreSelected.push_back(clicked);
        else
            MoreSelected.erase(at);
        changed.push_back(clicked);
    }
    // Only the elements whose membership changed get their hint drawn again.
    for (const int n : changed)
        if (TImage* picture = Get_EingabeElement_By_Number(n)) HinweisErzeugen(picture);
}

bool TFormMain::IsMoreSelected(int element) const {
    return std::find(MoreSelected.begin(), MoreSelected.end(), element) != MoreSelected.end();
}

void TFormMain::ClearMoreSelected() {
    // The list is emptied before the hints are redrawn, so the former elements are drawn as no
    // longer selected.
    const std::vector<int> was = std::exchange(MoreSelected, {});
    for (const int n : was)
        if (TImage* picture = Get_EingabeElement_By_Number(n)) HinweisErzeugen(picture);
}

// The current element joins the others and the result is sorted ascending, so filling and pasting
// go in element-number order. For example, current 5 with 2 and 9 gives 2, 5, 9.
std::vector<int> TFormMain::SelectedElements() const {
    std::vector<int> all = MoreSelected;
    if (GeradeSelektierteEingabeElementNummer >= 0) all.push_back(GeradeSelektierteEingabeElementNummer);
    std::sort(all.begin(), all.end());
    return all;
}

// The current element and the others are copied first, and MoreSelected is restored after
// Selektiere. The selected set therefore survives whatever the refresh and the reselection do to
// it.
void TFormMain::AfterSelectionChange() {
    const int current = GeradeSelektierteEingabeElementNummer;
    const std::vector<int> more = MoreSelected;
    RefreshLists();
    HinweiseErzeugen();
    // The panel shows the first element's message again; the others stay
    // selected.
    if (TImage* picture = Get_EingabeElement_By_Number(current)) Selektiere(picture);
    MoreSelected = more;
    for (const int n : MoreSelected)
        if (TImage* picture = Get_EingabeElement_By_Number(n)) HinweisErzeugen(picture);
}

void TFormMain::FillSelection() {
    if (!LibraryReady()) return;
    const std::vector<int> elements = SelectedElements();
    if (elements.empty()) return;
    const std::string lang = language.toStdString();
    // The series starts with what the panel's templates send, or, where
    // the panel shows no message, with the one the builder prepared.
    const message::TypedMessage first =
        PanelShowsMessage && !Edit_MsgLeft->text().trimmed().isEmpty()
            ? message::readTemplates(
                  Edit_MsgLeft->text().toStdString(),
                  RG_ModeItemIndex() == 2 ? Edit_MsgRight->text().toStdString() : std::string(), GetMode())
        : Builder->preparing() ? Builder->message()
                               : message::startFor(elements.front());
    // A raw message has no kind the series can count on, so filling stops with an error before any
    // dialog appears.
    if (first.kind == message::Kind::Raw) {
        dialogs().error(trText("builder.fill.raw", language));
        return;
    }
    const QString caption = trText("builder.fill.caption", language);
    builder::SeriesStep step = builder::SeriesStep::Channel;
    // A single element takes only the first message, so no step is asked for and Channel stays the
    // default.
    if (elements.size() > 1) {
        const QStringList steps = {trText("builder.fill.step.channel", language),
                                   trText("builder.fill.step.number", language)};
        // Notes most often run up the keyboard, everything else over the channels.
        const bool notes = first.kind == message::Kind::NoteOn || first.kind == message::Kind::NoteOff ||
                           first.kind == message::Kind::PolyPressure;
        // The number step is preselected only for note kinds that carry a number; otherwise the
        // channel step is preselected. Cancelling returns no value and ends the fill.
        const auto chosen = dialogs().chooseGroup(
            caption,
            fromStd(textWithAll("builder.fill.step", lang,
                                {std::to_string(elements.size()), message::label(first, lang)})),
            steps, notes && message::hasNumber(first.kind) ? 1 : 0);
        if (!chosen) return;
        // The choice comes back as its caption text and is compared with the number step's
        // caption.
        step = *chosen == steps[1] ? builder::SeriesStep::Number : builder::SeriesStep::Channel;
    }
    const std::vector<message::TypedMessage> messages =
        builder::series(first, step, static_cast<int>(elements.size()));
    // The series may come back shorter than the selection. Then nothing is written, and the box
    // names how many messages it could make, for example 3 for five elements.
    if (messages.size() < elements.size()) {
        dialogs().error(trTextWith("builder.fill.range", language, QString::number(messages.size())));
        return;
    }
    QStringList groups;
    for (const std::string& g : XMLkonfig->groupNames()) groups << fromStd(g);
    // The group the lists show is preselected; indexOf gives -1 when it is absent or shows no
    // assignment.
    const QString shownGroup = IsNoAssignment(CB_Group->currentText()) ? QString() : CB_Group->currentText();
    const auto group = dialogs().chooseGroup(caption, trText("builder.fill.group", language), groups,
                                             static_cast<int>(groups.indexOf(shownGroup)));
    if (!group) return;

    // Entry i pairs the i-th element of the sorted selection with the i-th message, so the
    // lowest-numbered element gets the first message.
    std::vector<FillEntry> entries;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const message::WrittenTemplates written = message::writeTemplates(messages[i]);
        entries.push_back({std::string(Wie_lautet_EingabeElementName(elements[i])),
                           builder::seriesName(messages[i], lang), written.left, written.right,
                           written.mode});
    }
    // Lists and hints are refreshed only when TakeOutcome reports success.
    if (TakeOutcome(
            fillElements(*XMLkonfig, CB_Set->currentText().toStdString(), group->toStdString(), entries)))
        AfterSelectionChange();
}

// Only the group and message names are kept. An element that does not resolve leaves the earlier
// copy in place.
void TFormMain::CopyAssignment() {
    if (!LibraryReady() || GeradeSelektierteEingabeElementNummer < 0) return;
    const ElementResolution r =
        XMLkonfig->resolveElement(CB_Set->currentText().toStdString(), GeradeSelektierteEingabeElementNummer);
    if (r.state != ElementResolution::State::Resolved) return;
    CopiedGroup = fromStd(r.groupName);
    CopiedMessage = fromStd(r.messageName);
}

void TFormMain::PasteAssignment() {
    if (!LibraryReady()) return;
    const std::vector<int> elements = SelectedElements();
    if (elements.empty()) return;
    // With nothing copied, the user gets a plain message, not an error, and nothing is written.
    if (CopiedMessage.isEmpty()) {
        dialogs().message(trText("builder.paste.nothing", language));
        return;
    }
    std::vector<std::string> names;
    for (const int n : elements) names.emplace_back(Wie_lautet_EingabeElementName(n));
    // Every selected element, the current one included, gets the same copied group and message.
    if (TakeOutcome(assignElements(*XMLkonfig, CB_Set->currentText().toStdString(), names,
                                   CopiedGroup.toStdString(), CopiedMessage.toStdString())))
        AfterSelectionChange();
}
