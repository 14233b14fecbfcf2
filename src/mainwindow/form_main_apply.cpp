// Writing the panel's edits into the message node, and the description of
// the current configuration. Each is saved at once.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include "description_codec.h"
#include "dialogs.h"
#include "form_main.h"
#include "form_main_texts.h"
#include "panel_logic.h"
#include "sysex.h"
#include "template_checks.h"

using namespace korvane;

namespace {

// Text-table key of the label that names a range edit in error messages.
std::string_view rangeFieldLabelKey(panel::RangeField field) {
    switch (field) {
        case panel::kMax:
            return "main.LabelMax";
        case panel::kMin:
            return "main.LabelMin";
        case panel::kStep:
            return "main.LabelStep";
        case panel::kStart:
            return "main.Label1";
    }
    return "main.LabelMin";
}

}  // namespace

void TFormMain::bt_AenderungenUebernehmenClick() { Aenderungen_uebernehmen(); }

void TFormMain::Aenderungen_uebernehmen() {
    if (IsNoAssignment(CB_Group->currentText())) return;
    // An empty panel has nothing to apply; writing it would wipe the message
    // that the lists still name.
    if (!PanelShowsMessage) return;

    panel::ApplyInput input;
    input.left = Edit_MsgLeft->text().toStdString();
    input.right = Edit_MsgRight->text().toStdString();
    input.rightEditable = RG_ModeItemIndex() == 2;
    input.mode = GetMode();
    input.range = GetRange();
    input.edits = {Ed_Max->text().toStdString(), Ed_Min->text().toStdString(), Ed_Step->text().toStdString(),
                   Ed_Start->text().toStdString()};
    input.decimalPoint = QLocale().decimalPoint().toStdString();

    // Everything is checked before the node is touched: on a refusal the
    // document stays as it was and the edits keep the user's text.
    const panel::ApplyPlan plan = panel::planApply(input);
    if (plan.problem != panel::ApplyProblem::None) {
        const std::string lang = language.toStdString();
        std::string message;
        const std::string fieldLabel(text(rangeFieldLabelKey(plan.field), lang));
        const std::string typed = plan.problem == panel::ApplyProblem::LeftTemplate ? input.left
                                  : plan.problem == panel::ApplyProblem::RightTemplate
                                      ? input.right
                                      : input.edits[plan.field];
        switch (plan.problem) {
            case panel::ApplyProblem::LeftTemplate:
            case panel::ApplyProblem::RightTemplate:
                // The same box the hex text parser shows everywhere else; the
                // whole typed text in it tells the user which field it was,
                // and the line under it which byte the parser stopped at.
                message = invalidHexTextMessage(typed, lang);
                if (const auto refusal = panel::templateRefusal(typed)) {
                    message::TemplateProblem problem;
                    problem.byte = refusal->byte;
                    problem.text = refusal->text;
                    message += "\n" + message::describe(problem, input.mode, lang);
                }
                break;
            case panel::ApplyProblem::Value14Bit:
                message = textWithAll("panel.err.value14", lang, {typed, fieldLabel});
                break;
            case panel::ApplyProblem::Value7Bit:
                message = textWithAll("panel.err.value7", lang, {typed, fieldLabel});
                break;
            case panel::ApplyProblem::Percent:
                message = textWithAll("panel.err.percent", lang, {typed, fieldLabel, input.decimalPoint});
                break;
            case panel::ApplyProblem::None:
                break;
        }
        dialogs().error(QString::fromStdString(message));
        return;
    }

    if (!XMLkonfig || !XMLkonfig->isLoaded()) return;
    // The edits go into the message the panel shows and names, never into
    // another one the lists or the selected element might point at. A
    // message without a name is never shown, so the empty name finds none.
    if (PanelMessage.isEmpty()) return;
    const QString groupName = PanelGroup;
    const QString messageName = PanelMessage;
    const pugi::xml_node group = XMLkonfig->Finde_XML_MessageGroupByName(groupName.toStdString());
    pugi::xml_node message = ConfigDocument::Finde_XML_MessageByName(messageName.toStdString(), group);
    if (!message) return;

    for (const auto& [child, value] : plan.children) setChildText(message, child, value);
    SaveAndReload({"library.label.message_edit", {messageName.toStdString()}}, {}, {message});
    // Showing the same message again loads what was saved into LetzteMessage,
    // and the apply button then compares against it. The panel stays on it,
    // whatever the selected element is assigned.
    const pugi::xml_node saved = ConfigDocument::Finde_XML_MessageByName(
        messageName.toStdString(), XMLkonfig->Finde_XML_MessageGroupByName(groupName.toStdString()));
    if (MessageDatenAnzeigen(saved)) RG_ModeClick();
}

void TFormMain::MemoDescriptionKeyUp() {
    if (!XMLkonfig || !XMLkonfig->isLoaded()) return;
    // A memo that shows only the beginning of a long description must never
    // be written back over the whole of it.
    if (!DescriptionWhole) return;
    std::vector<std::string> lines;
    // An empty memo has no lines at all; otherwise every text block is one
    // line, so a trailing line break survives as an empty last line.
    if (!MemoDescription->document()->isEmpty()) {
        for (QTextBlock block = MemoDescription->document()->begin(); block.isValid(); block = block.next())
            // XML has no way to hold the character 0 (a paste may carry
            // one), and the attribute would end there: it is left out.
            lines.push_back(block.text().remove(QChar(0)).toStdString());
    }
    StoreDescription(encodeDescription(lines));
}

bool TFormMain::TakeLongDescription(const QString& text) {
    if (!XMLkonfig || !XMLkonfig->isLoaded() || !DescriptionWhole) return false;
    std::vector<std::string> lines;
    for (QString line : text.split(QLatin1Char('\n'))) lines.push_back(line.remove(QChar(0)).toStdString());
    const std::string encoded = encodeDescription(lines);
    if (encoded.size() <= panel::kEditableDescriptionBytes) return false;
    StoreDescription(encoded);
    ShowDescription();
    return true;
}

void TFormMain::StoreDescription(const std::string& encoded) {
    const std::string setName = CB_Set->currentText().toStdString();
    std::vector<pugi::xml_node> changed;
    for (pugi::xml_node set : XMLkonfig->sets().children("set")) {
        if (setName != set.attribute("name").value()) continue;
        pugi::xml_attribute description = set.attribute("description");
        // Keys that change nothing (arrows, shift) leave the file alone.
        if (description ? encoded == description.value() : encoded.empty()) continue;
        if (!description) description = set.append_attribute("description");
        description.set_value(encoded.c_str());
        changed.push_back(set);
    }
    // The keys typed into one description are one step of the undo history.
    if (changed.empty()) return;
    if (!SaveAndReload({"library.label.description", {setName}}, "description " + setName, changed)) {
        // The box has told why the text could not be stored; the memo then
        // shows what the file holds, never text that only looks saved.
        ReloadDocument();
        ShowDescription();
    }
}
