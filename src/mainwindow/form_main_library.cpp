// The commands that manage the library: opening another library file, the
// configuration, group and message menus, and undo / redo.
//
// Each handler only gathers names (through the dialog interface), confirms
// what cannot be taken back without a word, runs the document operation and
// shows its outcome; the rules live in the document library. Every change
// that reaches the file is recorded in the undo history.

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>

#include "dialogs.h"
#include "element_catalogue.h"
#include "file_io.h"
#include "form_main.h"
#include "form_main_texts.h"
#include "library_import.h"
#include "library_operations.h"

using namespace korvane;

namespace {

// Every name crosses into the document library as a std::string made by toStdString, which encodes
// it as UTF-8; this helper only keeps those many conversions short.
std::string std8(const QString& s) { return s.toStdString(); }

// Selects the last list entry equal to text, without running the list's
// change handler; false when there is none.
bool selectLastEqual(QComboBox* list, const QString& text) {
    // The search runs from the end, so when a name is listed twice the later entry wins: with the
    // entries "A", "B", "A" and the text "A", i starts at 2, matches at once and index 2 is
    // chosen.
    for (int i = list->count() - 1; i >= 0; --i) {
        if (list->itemText(i) != text) continue;
        // The blocker lives only until the return below, so setCurrentIndex emits no change
        // signal; callers that need the list's handler run it themselves, as RefreshLists and
        // ShowConfiguration do only when this returns true.
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(i);
        return true;
    }
    return false;
}

// A menu caption shows "&" as a mnemonic marker; a name may hold one.
QString menuSafe(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// Export files are documents of the library's own format: a name typed
// without an extension gets ".xml".
QString withXmlExtension(const QString& path) {
    // Only a missing suffix is added: "sets/live" becomes "sets/live.xml", while
    // "sets/live.backup" keeps its name because QFileInfo reports "backup" as its suffix.
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".xml") : path;
}

}  // namespace

// ---------------------------------------------------------------- shared steps

QString TFormMain::LibraryText(std::string_view key) const { return trText(key, language); }

// The values fill the table text in the order given, each converted to UTF-8, and the text is
// rendered in the window's current language.
QString TFormMain::LibraryText(std::string_view key, std::initializer_list<QString> values) const {
    TableText t{std::string(key), {}};
    for (const QString& v : values) t.values.push_back(std8(v));
    return fromStd(t.text(std8(language)));
}

// Every library command starts with this test, so none of them runs against a missing document or
// one whose file did not load.
bool TFormMain::LibraryReady() const { return XMLkonfig && XMLkonfig->isLoaded(); }

// The return value tells the caller whether to go on and show the result: Changed and Switched are
// recorded in the history under mergeKey and refresh the undo menu; Exported counts as success
// without a history step; Unchanged stays silent; Refused and Failed show the problem in the
// current language.
bool TFormMain::TakeOutcome(const LibraryOutcome& outcome, const std::string& mergeKey) {
    switch (outcome.result) {
        case LibraryOutcome::Result::Changed:
        case LibraryOutcome::Result::Switched:
            History.record(XMLkonfig->fileName(), outcome, mergeKey);
            UpdateUndoMenu(language);
            return true;
        case LibraryOutcome::Result::Exported:
            return true;
        case LibraryOutcome::Result::Unchanged:
            return false;
        case LibraryOutcome::Result::Refused:
            dialogs().error(fromStd(outcome.problem(std8(language))));
            return false;
        case LibraryOutcome::Result::Failed:
            // The error box comes first, so the lists are refilled only after the user has read
            // why the operation failed.
            dialogs().error(fromStd(outcome.problem(std8(language))));
            // The document holds what its file holds now (another program
            // may have written it): the lists show that, on the same
            // configuration.
            RefreshLists();
            return false;
    }
    // A result outside the listed cases counts as nothing done.
    return false;
}

// before and after are compared twice: first as holders, which catches both being empty, then by
// content when both hold a value, so a save that rewrote identical bytes leaves no step to undo.
void TFormMain::RecordChange(const ConfigDocument::Commit& commit, const TableText& change,
                             const std::string& mergeKey) {
    // A save that wrote what the file already held is no step.
    if (commit.before == commit.after || (commit.before && commit.after && *commit.before == *commit.after))
        return;
    // A change without its own text is recorded under the generic change label, so the undo menu
    // always has something to name.
    History.recordChange(XMLkonfig->fileName(),
                         change.empty() ? TableText{"library.label.change", {}} : change, commit.before,
                         commit.after, mergeKey);
    UpdateUndoMenu(language);
}

// Nothing loaded gives no bytes; otherwise the file is read from disk as it is now, not taken from
// the document in memory.
std::optional<std::string> TFormMain::WorkingFileBytes() const {
    if (!LibraryReady()) return std::nullopt;
    std::string error;
    return detail::readWholeFile(XMLkonfig->fileName(), error);
}

void TFormMain::RefreshLists() {
    // The three texts are read before the lists are refilled below; afterwards they would name
    // whatever the refill chose.
    const QString set = CB_Set->currentText();
    const QString group = CB_Group->currentText();
    const QString message = CB_MessageName->currentText();
    XML_HoleKonfigurationen();
    // The set is chosen again only when the refill moved away from it and the name still exists;
    // its handler then runs once to load that configuration.
    if (!set.isEmpty() && set != CB_Set->currentText() && selectLastEqual(CB_Set, set)) CB_SetChange();
    // The group list is filled without a choice; the user's group comes
    // back only by filling its message list (choosing the no-assignment
    // entry would remove the selected element's assignment).
    if (!IsNoAssignment(group) && selectLastEqual(CB_Group, group)) {
        FillMessageList(group);
        selectLastEqual(CB_MessageName, message);
    }
    // With an element selected, selecting it again shows its own assignment in the panel; without
    // one, the panel shows the message the lists name.
    if (LastElement && GeradeSelektierteEingabeElementNummer >= 0)
        Selektiere(LastElement);
    else
        ShowListedMessage();
    OverviewChanged();
}

// When nothing is chosen the node stays a null xml_node, and MessageDatenAnzeigen receives that;
// the mode handler runs only when it returns true.
void TFormMain::ShowListedMessage() {
    pugi::xml_node message;
    if (LibraryReady() && !CB_MessageName->currentText().isEmpty()) {
        const pugi::xml_node group = XMLkonfig->Finde_XML_MessageGroupByName(std8(CB_Group->currentText()));
        message = ConfigDocument::Finde_XML_MessageByName(std8(CB_MessageName->currentText()), group);
    }
    if (MessageDatenAnzeigen(message)) RG_ModeClick();
}

// When the name is not in the refilled list, for example because the library stored it differently
// from the typed text, no entry is chosen and the set handler does not run.
void TFormMain::ShowConfiguration(const QString& name) {
    XML_HoleKonfigurationen();
    if (selectLastEqual(CB_Set, name)) CB_SetChange();
}

// As with configurations, the group handler runs only when the name is found; the hints are
// rebuilt in either case.
void TFormMain::ShowGroup(const QString& name) {
    XML_HoleGruppen();
    if (selectLastEqual(CB_Group, name)) CB_GroupChange();
    HinweiseErzeugen();
}

// The group handler runs first so the message list belongs to the current group again; an empty
// name then leaves whatever that refill chose.
void TFormMain::ShowMessageOfGroup(const QString& name) {
    CB_GroupChange();
    if (!name.isEmpty() && selectLastEqual(CB_MessageName, name)) ShowListedMessage();
    HinweiseErzeugen();
}

// The no-assignment entry reads as an empty group, so callers test isEmpty once for both an empty
// list and that entry.
QString TFormMain::CurrentGroup() const {
    const QString group = CB_Group->currentText();
    return IsNoAssignment(group) ? QString() : group;
}

// ---------------------------------------------------------------- undo / redo

void TFormMain::UpdateUndoMenu(const QString& code) {
    QAction* undo = menuEntry(u"Menu_Rueckgaengig_");
    QAction* redo = menuEntry(u"Menu_Wiederherstellen_");
    // Without either menu entry there is nothing to caption, and the enabled states stay as they
    // were.
    if (!undo || !redo) return;
    const std::string lang = std8(code);
    // A pending step's label is rendered first, then its "&" is doubled so the menu shows it
    // literally rather than as a mnemonic, and finally it is placed into the withChange text; with
    // no pending step the plain caption is used.
    auto caption = [&](const TableText* next, std::string_view withChange, std::string_view plain) {
        if (!next) return trText(plain, code);
        return fromStd(
            TableText{std::string(withChange), {std8(menuSafe(fromStd(next->text(lang))))}}.text(lang));
    };
    undo->setEnabled(History.canUndo());
    undo->setText(caption(History.nextUndo(), "library.menu.undo", "main.Menu_Rueckgaengig_"));
    redo->setEnabled(History.canRedo());
    redo->setText(caption(History.nextRedo(), "library.menu.redo", "main.Menu_Wiederherstellen_"));
}

// Without a document there is no history to travel.
void TFormMain::TravelHistory(bool back) {
    if (!XMLkonfig) return;
    const LibraryHistory::Step step = back ? History.undo(*XMLkonfig) : History.redo(*XMLkonfig);
    // An error is shown first; the lists are refilled when a step was taken or when the file had
    // changed on disk, since the document may then differ from what the lists show.
    if (!step.status.ok()) ShowDocumentError(step.status);
    if (step.done || step.status.code == DocumentStatus::Code::ChangedOnDisk) RefreshLists();
    // The menu is updated on every path, so its captions and enabled states follow the history
    // even after a failed step.
    UpdateUndoMenu(language);
}

void TFormMain::Menu_Rueckgaengig_Click() { TravelHistory(true); }
void TFormMain::Menu_Wiederherstellen_Click() { TravelHistory(false); }

// ---------------------------------------------------------------- file

void TFormMain::Menu_Oeffnen_Click() {
    if (!XMLkonfig) return;
    const auto path = dialogs().openFile(LibraryText("library.open.caption"), DataFolder,
                                         LibraryText("library.open.filter"));
    if (!path) return;
    // Only Switched means the chosen file is now the document; TakeOutcome records that switch,
    // and the configuration list is refilled from the new file.
    const LibraryOutcome o = openLibrary(*XMLkonfig, std8(*path));
    if (o.result == LibraryOutcome::Result::Switched) {
        TakeOutcome(o);
        XML_HoleKonfigurationen();
        return;
    }
    // One box: what is wrong with the chosen file, and which file the
    // editor goes on with.
    QString text = fromStd(o.problem(std8(language)));
    // When the old library is still loaded, the box also names the file the editor keeps working
    // on.
    if (LibraryReady())
        text += QStringLiteral("\n\n") +
                LibraryText("library.open.kept", {QString::fromStdString(XMLkonfig->fileName().string())});
    dialogs().error(text);
}

QString TFormMain::WindowCaption() const {
    // The plain title is used when no library is loaded or when the loaded file is the working
    // document.
    const QString title = trTextWith("main.caption.config", language, glb_KonfigName);
    if (!LibraryReady()) return title;
    const QString file = fromStd(XMLkonfig->fileName().string());
    // canonicalFilePath is empty for a file that does not exist, so a missing working document
    // never matches, and the caption then also names the loaded file.
    const QString working = QFileInfo(workingDocumentPath()).canonicalFilePath();
    if (!working.isEmpty() && QFileInfo(file).canonicalFilePath() == working) return title;
    return LibraryText("import.caption.file", {title, QDir::toNativeSeparators(file)});
}

void TFormMain::Menu_Importiere_Konfigurationen_Click() {
    if (!LibraryReady()) return;
    const auto path = dialogs().openFile(LibraryText("import.open.caption"),
                                         QFileInfo(fromStd(XMLkonfig->fileName().string())).absolutePath(),
                                         LibraryText("library.open.filter"));
    if (!path) return;
    // The other library is read as Open would read it, and only read.
    ConfigDocument other;
    const LibraryOutcome opened = openLibrary(other, std8(*path));
    if (opened.result != LibraryOutcome::Result::Switched) {
        dialogs().error(fromStd(opened.problem(std8(language))));
        return;
    }
    const std::vector<std::string> names = importableConfigurations(other);
    const QString fileName = QFileInfo(*path).fileName();
    if (names.empty()) {
        dialogs().info(LibraryText("import.choose.empty", {fileName}));
        return;
    }
    QStringList items;
    for (const std::string& name : names) items << fromStd(name);
    const auto chosen = dialogs().chooseItems(LibraryText("import.choose.caption"),
                                              LibraryText("import.choose.prompt", {fileName}), items);
    if (!chosen || chosen->isEmpty()) return;
    std::vector<std::string> wanted;
    for (const QString& name : *chosen) wanted.push_back(std8(name));

    // One question per clash, unless the user answered one "for all".
    std::optional<ClashChoice> forAll;
    // The callback is asked once per clash; returning no choice, when the user closes the
    // question, is passed on to the import as is.
    const ImportOutcome o = importConfigurations(
        *XMLkonfig, other, wanted, [&](const ImportClash& clash) -> std::optional<ClashChoice> {
            // After one answer marked for all, every later clash gets that choice without asking.
            if (forAll) return forAll;
            const auto answer = dialogs().askClash(
                LibraryText("import.clash.question", {fromStd(clash.name)}), fromStd(clash.freeName));
            if (!answer) return std::nullopt;
            const ClashChoice choice = answer->choice == ClashAnswer::Choice::KeepBoth ? ClashChoice::KeepBoth
                                       : answer->choice == ClashAnswer::Choice::Skip   ? ClashChoice::Skip
                                                                                       : ClashChoice::Replace;
            if (answer->forAll) forAll = choice;
            return choice;
        });
    // The summary is built before TakeOutcome, so it is ready both for the unchanged path and for
    // the status note after success.
    const QString summary = fromStd(o.report.summary(std8(language), std8(fileName)));
    if (!TakeOutcome(o.outcome)) {
        // Refused and Failed have already shown their error box in TakeOutcome; only an unchanged
        // library gets a note, which says nothing came in when the user cancelled.
        if (o.outcome.result == LibraryOutcome::Result::Unchanged)
            ShowStatusNote(o.report.cancelled ? LibraryText("import.status.nothing") : summary);
        return;
    }
    // The first configuration that came in is shown.
    QString first;
    // Skipped configurations have no importedAs; when none came in, the empty name selects no
    // entry unless the list holds an empty one.
    for (const auto& c : o.report.configurations)
        if (!c.importedAs.empty()) {
            first = fromStd(c.importedAs);
            break;
        }
    ShowConfiguration(first);
    ShowStatusNote(summary);
}

// ---------------------------------------------------------------- configurations

void TFormMain::Menu_Neue_Konfiguration_Click() {
    if (!LibraryReady()) return;
    const auto name = dialogs().prompt(LibraryText("library.config.new.caption"),
                                       LibraryText("library.config.new.prompt"), QString());
    // A cancelled prompt ends the command; any name the user typed, empty included, goes to the
    // library, which decides whether it is allowed.
    if (!name) return;
    if (TakeOutcome(newConfiguration(*XMLkonfig, std8(*name)))) ShowConfiguration(*name);
}

void TFormMain::Menu_Dupliziere_Konfiguration_Click() {
    if (!LibraryReady()) return;
    // The current name is read before the prompt, so the copy is made of the configuration that
    // was chosen when the command started.
    const QString current = CB_Set->currentText();
    const auto name = dialogs().prompt(LibraryText("library.config.copy.caption"),
                                       LibraryText("library.config.copy.prompt"), QString());
    if (!name) return;
    if (TakeOutcome(duplicateConfiguration(*XMLkonfig, std8(current), std8(*name)))) ShowConfiguration(*name);
}

void TFormMain::Menu_Umbenenne_Konfiguration_Click() {
    if (!LibraryReady()) return;
    const QString current = CB_Set->currentText();
    const auto name = dialogs().prompt(LibraryText("library.config.rename.caption"),
                                       LibraryText("library.config.rename.prompt"), current);
    if (!name) return;
    if (TakeOutcome(renameConfiguration(*XMLkonfig, std8(current), std8(*name)))) ShowConfiguration(*name);
}

void TFormMain::Menu_Loesche_Konfiguration_Click() {
    if (!LibraryReady()) return;
    const QString current = CB_Set->currentText();
    // The protected default configuration is refused before the question is asked, so the user is
    // not asked about a deletion that cannot happen.
    if (current == fromStd(std::string(kProtectedDefaultName))) {
        dialogs().error(LibraryText("library.config.delete_default"));
        return;
    }
    if (!dialogs().question(LibraryText("library.config.delete_question"))) return;
    // After a deletion only the list is refilled; no name is chosen here.
    if (TakeOutcome(deleteConfiguration(*XMLkonfig, std8(current)))) XML_HoleKonfigurationen();
}

void TFormMain::Menu_Exportiere_Konfiguration_Click() {
    if (!LibraryReady()) return;
    if (CB_Set->currentText().isEmpty()) {
        dialogs().error(LibraryText("library.config.none_chosen"));
        return;
    }
    const auto path = dialogs().saveFile(LibraryText("library.config.export.caption"),
                                         QFileInfo(fromStd(XMLkonfig->fileName().string())).absolutePath(),
                                         LibraryText("library.config.export.filter"));
    if (!path) return;
    // The file written is the one named by withXmlExtension, and the status note below names the
    // same path, so both agree on the ".xml" ending.
    const LibraryOutcome o =
        exportConfiguration(*XMLkonfig, std8(glb_KonfigName), std8(withXmlExtension(*path)));
    if (!TakeOutcome(o)) return;
    QString text = LibraryText("library.config.exported");
    // leftOut lists elements the export could not carry; their names are translated before the
    // user is told.
    if (!o.leftOut.empty()) {
        QStringList names;
        for (const std::string& element : o.leftOut) names << fromStd(Translate(element, std8(language)));
        text += QStringLiteral("\n\n") +
                LibraryText("library.export.left_out", {names.join(QStringLiteral(", "))});
    }
    dialogs().info(text);
    ShowStatusNote(LibraryText("exchange.status.exported", {glb_KonfigName, withXmlExtension(*path)}));
}

// ---------------------------------------------------------------- groups

void TFormMain::Menu_Neue_Gruppe_Click() {
    if (!LibraryReady()) return;
    const auto name = dialogs().prompt(LibraryText("library.group.new.caption"),
                                       LibraryText("library.group.new.prompt"), QString());
    if (!name) return;
    if (TakeOutcome(newGroup(*XMLkonfig, std8(*name)))) ShowGroup(*name);
}

void TFormMain::Menu_Dupliziere_Gruppe_Click() {
    if (!LibraryReady()) return;
    const QString current = CurrentGroup();
    // Asking for a name that would then be thrown away helps nobody.
    if (current.isEmpty()) {
        dialogs().error(LibraryText("library.group.none_chosen"));
        return;
    }
    const auto name = dialogs().prompt(LibraryText("library.group.copy.caption", {current}),
                                       LibraryText("library.copy.prompt"), QString());
    if (!name) return;
    if (TakeOutcome(duplicateGroup(*XMLkonfig, std8(current), std8(*name)))) ShowGroup(*name);
}

void TFormMain::Menu_Umbenenne_Gruppe_Click() {
    // An empty group list asks nothing and says nothing.
    if (!LibraryReady() || CB_Group->currentText().isEmpty()) return;
    const QString current = CurrentGroup();
    if (current.isEmpty()) {
        dialogs().error(LibraryText("library.group.none_chosen"));
        return;
    }
    const auto name = dialogs().prompt(LibraryText("library.group.rename.caption", {current}),
                                       LibraryText("library.group.rename.prompt"), current);
    if (!name) return;
    if (TakeOutcome(renameGroup(*XMLkonfig, std8(current), std8(*name)))) ShowGroup(*name);
}

void TFormMain::Menu_Loesche_Gruppe_Click() {
    if (!LibraryReady()) return;
    const QString current = CB_Group->currentText();
    // The protected check uses the raw list text before CurrentGroup, so the default group is
    // named as protected even though the no-assignment entry then returns silently.
    if (current == fromStd(std::string(kProtectedDefaultName))) {
        dialogs().error(LibraryText("library.group.delete_default"));
        return;
    }
    if (CurrentGroup().isEmpty()) return;
    QString question = LibraryText("library.group.delete_question", {current});
    const Usage usage = groupUsage(*XMLkonfig, std8(current));
    // The usage counts are added only when elements use the group, so an unused group gets the
    // short question.
    if (usage.elements > 0)
        question += QStringLiteral("\n\n") +
                    LibraryText("library.in_use",
                                {QString::number(usage.elements), QString::number(usage.configurations)});
    if (!dialogs().question(question)) return;
    if (TakeOutcome(deleteGroup(*XMLkonfig, std8(current)))) {
        // The group list is refilled without a choice and the hints are rebuilt, since the
        // elements that used the group lost their assignment.
        XML_HoleGruppen();
        HinweiseErzeugen();
    }
}

void TFormMain::Menu_Exportiere_Gruppe_Click() {
    if (!LibraryReady()) return;
    const QString current = CurrentGroup();
    if (current.isEmpty()) {
        dialogs().error(LibraryText("library.group.none_chosen"));
        return;
    }
    const auto path = dialogs().saveFile(LibraryText("library.group.export.caption"),
                                         QFileInfo(fromStd(XMLkonfig->fileName().string())).absolutePath(),
                                         LibraryText("library.group.export.filter"));
    if (!path) return;
    if (TakeOutcome(exportGroup(*XMLkonfig, std8(current), std8(withXmlExtension(*path)))))
        dialogs().info(LibraryText("library.group.exported"));
}

// ---------------------------------------------------------------- messages

bool TFormMain::MessageChosen() {
    // Before anything is asked: the group and message the lists name must
    // both be there, or the command would ask about a message of no group
    // and then do nothing.
    const QString group = CurrentGroup();
    const QString message = CB_MessageName->currentText();
    // The group is looked up only through XMLkonfig, so this must run after a LibraryReady check;
    // every caller tests that first and relies on the short-circuit.
    if (!group.isEmpty() && !message.isEmpty() &&
        ConfigDocument::Finde_XML_MessageByName(std8(message),
                                                XMLkonfig->Finde_XML_MessageGroupByName(std8(group))))
        return true;
    dialogs().error(LibraryText("library.message.none_chosen"));
    return false;
}

void TFormMain::Menu_Neue_Message_Click() {
    if (!LibraryReady()) return;
    const QString group = CurrentGroup();
    // A new message needs a group that exists in the document, not only a name in the list.
    if (group.isEmpty() || !XMLkonfig->Finde_XML_MessageGroupByName(std8(group))) {
        dialogs().error(LibraryText("library.message.no_group"));
        return;
    }
    const auto name = dialogs().prompt(LibraryText("library.message.new.caption"),
                                       LibraryText("library.message.new.prompt"), QString());
    if (!name) return;
    if (TakeOutcome(newMessage(*XMLkonfig, std8(group), std8(*name)))) ShowMessageOfGroup(*name);
}

void TFormMain::Menu_Dupliziere_Message_Click() {
    if (!LibraryReady() || !MessageChosen()) return;
    const QString group = CurrentGroup();
    const QString message = CB_MessageName->currentText();
    const auto name = dialogs().prompt(LibraryText("library.message.copy.caption", {message}),
                                       LibraryText("library.copy.prompt"), QString());
    if (!name) return;
    if (TakeOutcome(duplicateMessage(*XMLkonfig, std8(group), std8(message), std8(*name))))
        ShowMessageOfGroup(*name);
}

void TFormMain::Menu_Umbenenne_Message_Click() {
    if (!LibraryReady() || !MessageChosen()) return;
    const QString group = CurrentGroup();
    const QString message = CB_MessageName->currentText();
    const auto name = dialogs().prompt(LibraryText("library.message.rename.caption"),
                                       LibraryText("library.message.rename.prompt"), message);
    if (!name) return;
    if (TakeOutcome(renameMessage(*XMLkonfig, std8(group), std8(message), std8(*name))))
        ShowMessageOfGroup(*name);
}

void TFormMain::Menu_Loesche_Message_Click() {
    if (!LibraryReady() || !MessageChosen()) return;
    // MessageChosen has already ruled out the no-assignment entry, so the raw list text here is a
    // real group name for the protected check.
    const QString group = CB_Group->currentText();
    const QString message = CB_MessageName->currentText();
    if (group == fromStd(std::string(kProtectedDefaultName))) {
        dialogs().error(LibraryText("library.message.delete_default"));
        return;
    }
    QString question = LibraryText("library.message.delete_question", {message, group});
    const Usage usage = messageUsage(*XMLkonfig, std8(group), std8(message));
    // As with groups, the usage counts are added only when elements use the message.
    if (usage.elements > 0)
        question += QStringLiteral("\n\n") +
                    LibraryText("library.in_use",
                                {QString::number(usage.elements), QString::number(usage.configurations)});
    if (!dialogs().question(question)) return;
    // An empty name refills the message list of the current group without choosing the deleted
    // message again.
    if (TakeOutcome(deleteMessage(*XMLkonfig, std8(group), std8(message)))) ShowMessageOfGroup(QString());
}

void TFormMain::MoveOrCopyMessage(bool move) {
    if (!LibraryReady() || !MessageChosen()) return;
    const QString group = CurrentGroup();
    const QString message = CB_MessageName->currentText();
    QStringList groups;
    // Every list entry is offered, the no-assignment entry included, and the current group is
    // preselected; the dialog may also return a typed name.
    for (int i = 0; i < CB_Group->count(); ++i) groups << CB_Group->itemText(i);
    const auto target = move ? dialogs().chooseGroup(LibraryText("library.message.move.caption"),
                                                     LibraryText("library.message.move.question"), groups,
                                                     CB_Group->currentIndex())
                             : dialogs().chooseGroup(LibraryText("library.message.copyto.caption"),
                                                     LibraryText("library.message.copyto.question"), groups,
                                                     CB_Group->currentIndex());
    if (!target) return;
    // The no-assignment entry, or a typed name of no group: nothing can be
    // done, and the user hears why.
    if (target->isEmpty() || IsNoAssignment(*target)) {
        dialogs().error(LibraryText("library.group.none_chosen"));
        return;
    }
    // A typed name must name a group in the document before anything is moved or copied.
    if (!XMLkonfig->Finde_XML_MessageGroupByName(std8(*target))) {
        dialogs().error(LibraryText("panel.group.unknown", {*target}));
        return;
    }
    const LibraryOutcome o = move ? moveMessage(*XMLkonfig, std8(group), std8(message), std8(*target))
                                  : copyMessage(*XMLkonfig, std8(group), std8(message), std8(*target));
    // After success the message list of the current group is refilled, so a moved message
    // disappears from it.
    if (TakeOutcome(o)) ShowMessageOfGroup(QString());
}

// Move and copy share one path and differ only in the dialog texts and the library operation.
void TFormMain::Menu_Schiebe_Message_In_Andere_Gruppe_Click() { MoveOrCopyMessage(true); }
void TFormMain::Menu_Kopiere_Message_In_Andere_Gruppe_Click() { MoveOrCopyMessage(false); }
