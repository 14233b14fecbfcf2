// The overview of the current configuration's elements, where a group or
// message is used, and comparing the current configuration with another.

#include <QComboBox>
#include <QTableView>
#include <QTimer>

#include "configuration_overview.h"
#include "dialogs.h"
#include "element_catalogue.h"
#include "form_main.h"
#include "form_main_texts.h"
#include "form_overview.h"

using namespace korvane;

void TFormMain::Menu_Overview_Click() {
    if (!FormOverview) {
        FormOverview = new TFormOverview(this);
        FormOverview->elementChosen = [this](int element) { OverviewElementChosen(element); };
        FormOverview->whereUsed = [this](const QString& group, const QString& message) {
            ShowWhereUsed(group, message);
        };
        OverviewStale = true;
    }
    FormOverview->Lokalisierung(language);
    FormOverview->show();
    FormOverview->raise();
    FormOverview->activateWindow();
    if (OverviewStale) RefreshOverview();
    OverviewShowSelection();
}

void TFormMain::OverviewChanged() {
    // A hidden overview costs nothing per edit; it reads the configuration
    // when it is shown again. A shown one reads it once the edit's handler
    // has returned, so an edit that saves several times is read once.
    if (OverviewStale) return;
    OverviewStale = true;
    if (FormOverview && FormOverview->isVisible())
        QTimer::singleShot(0, FormOverview, [this] {
            if (OverviewStale && FormOverview->isVisible()) RefreshOverview();
        });
}

void TFormMain::RefreshOverview() {
    if (!FormOverview) return;
    OverviewStale = false;
    message::ConfigurationSummary rows{};
    for (int n = 0; n < kElementCount; ++n) rows[static_cast<std::size_t>(n)].element = n;
    if (XMLkonfig && XMLkonfig->isLoaded())
        rows = message::summarizeConfiguration(*XMLkonfig, CB_Set->currentText().toStdString(),
                                               language.toStdString());
    FormOverview->setRows(rows, language);
    OverviewShowSelection();
}

void TFormMain::OverviewShowSelection() {
    if (FormOverview) FormOverview->showSelected(GeradeSelektierteEingabeElementNummer);
}

void TFormMain::OverviewElementChosen(int element) {
    // While the map shows a comparison, a row only points at the element:
    // selecting it would paint the selection over the comparison colours.
    if (CompareViewShown() || element == GeradeSelektierteEingabeElementNummer) return;
    ClearMoreSelected();
    Selektiere(Get_EingabeElement_By_Number(element));
}

void TFormMain::OverviewComparison(const std::array<QString, 64>& lines) {
    if (!FormOverview) return;
    bool any = false;
    for (const QString& line : lines) any = any || !line.isEmpty();
    if (any)
        FormOverview->setComparison(lines);
    else
        FormOverview->clearComparison();
}

void TFormMain::Menu_Where_Used_Group_Click() {
    const QString group = CurrentGroup();
    if (group.isEmpty()) {
        dialogs().info(trText("overview.whereUsed.noGroup", language));
        return;
    }
    ShowWhereUsed(group, QString());
}

void TFormMain::Menu_Where_Used_Message_Click() {
    const QString group = CurrentGroup();
    const QString message = CB_MessageName->currentText();
    if (group.isEmpty() || message.isEmpty()) {
        dialogs().info(trText("overview.whereUsed.noMessage", language));
        return;
    }
    ShowWhereUsed(group, message);
}

void TFormMain::ShowWhereUsed(const QString& group, const QString& message) {
    if (!XMLkonfig || !XMLkonfig->isLoaded()) return;
    if (!FormWhereUsed) {
        FormWhereUsed = new TFormWhereUsed(this);
        FormWhereUsed->goTo = [this](const QString& configuration, int element) {
            GoToElement(configuration, element);
        };
    }
    FormWhereUsed->show(group, message,
                        message::whereUsed(*XMLkonfig, group.toStdString(), message.toStdString()), language);
}

void TFormMain::GoToElement(const QString& configuration, int element) {
    EndCompareView();
    if (CB_Set->currentText() != configuration) ShowConfiguration(configuration);
    // A configuration removed since the list was made cannot be gone to.
    if (CB_Set->currentText() != configuration) return;
    ClearMoreSelected();
    Selektiere(Get_EingabeElement_By_Number(element));
    OverviewShowSelection();
    // The user came from the list; the element is to be worked on here.
    raise();
    activateWindow();
}

void TFormMain::Menu_Compare_With_Configuration_Click() {
    if (!XMLkonfig || !XMLkonfig->isLoaded() || CB_Set->currentText().isEmpty()) {
        dialogs().error(trText("main.no_configuration", language));
        return;
    }
    const QString current = CB_Set->currentText();
    QStringList others;
    for (const std::string& name : XMLkonfig->setNames())
        if (fromStd(name) != current && !others.contains(fromStd(name))) others << fromStd(name);
    const auto chosen = dialogs().chooseGroup(trText("overview.with.caption", language),
                                              trTextWith("overview.with.question", language, current), others,
                                              others.isEmpty() ? -1 : 0);
    if (!chosen) return;
    if (!XMLkonfig->Finde_XML_SetByName(chosen->toStdString())) {
        dialogs().error(trTextWith("overview.with.unknown", language, *chosen));
        return;
    }
    CompareWithConfiguration(*chosen);
}
