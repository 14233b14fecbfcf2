// The overview of the elements, where a message or group is used, and
// comparing the current configuration with another one of the library.

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QtTest>

#include "dialogs.h"
#include "form_main.h"
#include "form_main_access.h"
#include "form_overview.h"
#include "surface_map.h"
#include "window_world.h"

using Kind = korvane::ScriptedDialogs::Kind;

namespace {

// "Eins" assigns faders 1 and 2 and button 1 (element 9) and names a message
// that is gone on fader 3; "Zwei" sends another controller on fader 2 and
// nothing on fader 3.
const char* const kLibrary = R"(<?xml version="1.0" encoding="UTF-8"?>
<korvane>
  <sets>
    <set name="Eins">
      <element name="Fader 1"><group>G</group><name>Vol</name></element>
      <element name="Fader 2"><group>G</group><name>Vol</name></element>
      <element name="Fader 3"><group>G</group><name>Weg</name></element>
      <element name="Taste 1"><group>G</group><name>Note</name></element>
    </set>
    <set name="Zwei">
      <element name="Fader 1"><group>G</group><name>Vol</name></element>
      <element name="Fader 2"><group>G</group><name>Pan</name></element>
      <element name="Taste 1"><group>G</group><name>Note</name></element>
    </set>
  </sets>
  <messagegroups>
    <messagegroup name="G">
      <message name="Vol"><left>B0,07,F1</left><mode>7</mode><range>full</range></message>
      <message name="Pan"><left>B1,0A,F1</left><mode>7</mode><range>full</range></message>
      <message name="Note"><left>90,3C,7F</left><right>90,3C,00</right><mode>1</mode><range>full</range></message>
    </messagegroup>
  </messagegroups>
</korvane>
)";

struct Rig {
    Rig() {
        w = korvane::testing::startWindow(world);
        boxes.clear();
        w->Menu_Sprache_English_Click();
        choose(QStringLiteral("Eins"));
    }
    void choose(const QString& configuration) {
        parts(w).CB_Set->setCurrentIndex(parts(w).CB_Set->findText(configuration));
        w->CB_SetChange();
        settle();
    }
    // The overview reads the configuration once the handler has returned.
    static void settle() { QCoreApplication::processEvents(); }
    TFormOverview& overview() { return *w->OverviewWindow(); }
    QAbstractItemModel* rows() { return overview().TableOverview->model(); }
    // The text in a column of the row that shows the element's name.
    QString cell(const QString& elementName, int column) {
        for (int r = 0; r < rows()->rowCount(); ++r)
            if (rows()->index(r, TFormOverview::ColElement).data().toString() == elementName)
                return rows()->index(r, column).data().toString();
        return QStringLiteral("(no row)");
    }
    int row(const QString& elementName) {
        for (int r = 0; r < rows()->rowCount(); ++r)
            if (rows()->index(r, TFormOverview::ColElement).data().toString() == elementName) return r;
        return -1;
    }
    QString hint(int element) { return w->Get_EingabeElement_By_Number(element)->Hint(); }

    korvane::testing::WindowWorld world{kLibrary};
    korvane::ScriptedDialogs boxes;
    korvane::ScopedDialogs scope{&boxes};
    std::unique_ptr<TFormMain> w;
};

}  // namespace

class WindowOverviewTest : public QObject {
    Q_OBJECT

private slots:
    void overviewFollowsTheMapTheEditsAndTheLanguage() {
        Rig rig;
        rig.w->menuEntry(u"Menu_Overview_")->trigger();
        QVERIFY(rig.w->OverviewWindow() && rig.overview().isVisible());
        QCOMPARE(rig.rows()->rowCount(), 64);
        QCOMPARE(rig.cell("Fader 1", TFormOverview::ColLabel), QStringLiteral("CC 7 · ch 1"));
        QCOMPARE(rig.cell("Fader 1", TFormOverview::ColMode), QStringLiteral("7-bit"));
        QCOMPARE(rig.cell("Fader 3", TFormOverview::ColLabel), QStringLiteral("message missing"));
        QCOMPARE(rig.cell("Button 1", TFormOverview::ColGroup), QStringLiteral("G"));

        // The filter: the words for unassigned and dangling, and free text.
        QLineEdit* filter = rig.overview().EdOverviewFilter;
        const std::pair<QString, int> filters[] = {{QStringLiteral("dangling"), 1},
                                                   {QStringLiteral("unassigned"), 60},
                                                   {QStringLiteral("cc 7"), 2},
                                                   {{}, 64}};
        for (const auto& [text, count] : filters) {
            filter->setText(text);
            QCOMPARE(rig.rows()->rowCount(), count);
        }

        // A row selects the element on the map, the map selects the row.
        rig.overview().TableOverview->setCurrentIndex(rig.rows()->index(rig.row("Fader 2"), 0));
        QCOMPARE(TFormMainTestAccess::selectedElement(*rig.w), 1);
        QCOMPARE(parts(rig.w).CB_MessageName->currentText(), QStringLiteral("Vol"));
        rig.w->ElementClicked(rig.w->Get_EingabeElement_By_Number(9));
        QCOMPARE(rig.overview().currentElement(), 9);

        // An edit: fader 2 gets "Pan"; its row says so at once.
        rig.w->ElementClicked(rig.w->Get_EingabeElement_By_Number(1));
        parts(rig.w).CB_MessageName->setCurrentIndex(
            parts(rig.w).CB_MessageName->findText(QStringLiteral("Pan")));
        rig.w->CB_MessageNameChange();
        rig.settle();
        QCOMPARE(rig.cell("Fader 2", TFormOverview::ColLabel), QStringLiteral("CC 10 · ch 2"));
        QCOMPARE(rig.overview().currentElement(), 1);

        // Another configuration, then German.
        rig.choose(QStringLiteral("Zwei"));
        QCOMPARE(rig.cell("Fader 3", TFormOverview::ColLabel), QStringLiteral("not in use"));
        rig.w->Menu_Sprache_Deutsch_Click();
        rig.settle();
        QCOMPARE(rig.cell("Taste 1", TFormOverview::ColLabel), QStringLiteral("C3 · Kan. 1"));
        QCOMPARE(rig.rows()->headerData(TFormOverview::ColGroup, Qt::Horizontal).toString(),
                 QStringLiteral("Gruppe"));
        filter->setText(QStringLiteral("nicht zugeordnet"));
        QCOMPARE(rig.rows()->rowCount(), 61);
    }

    // Where a message is used, from the Message menu, and the jump to one use.
    void whereUsedListsTheUsesAndGoesToThem() {
        Rig rig;
        rig.w->ElementClicked(rig.w->Get_EingabeElement_By_Number(9));
        QCOMPARE(parts(rig.w).CB_MessageName->currentText(), QStringLiteral("Note"));
        rig.w->menuEntry(u"Menu_Where_Used_Message_")->trigger();
        TFormWhereUsed* uses = rig.w->WhereUsedWindow();
        QVERIFY(uses && uses->isVisible());
        QCOMPARE(uses->ListWhereUsed->count(), 2);
        QCOMPARE(uses->ListWhereUsed->item(1)->text(), QStringLiteral("Zwei — Button 1"));

        uses->ListWhereUsed->setCurrentRow(1);
        QTest::keyClick(uses->ListWhereUsed, Qt::Key_Return);
        QCOMPARE(parts(rig.w).CB_Set->currentText(), QStringLiteral("Zwei"));
        QCOMPARE(TFormMainTestAccess::selectedElement(*rig.w), 9);

        // The whole group: every element of both configurations naming it.
        rig.w->menuEntry(u"Menu_Where_Used_Group_")->trigger();
        QCOMPARE(uses->ListWhereUsed->count(), 7);
        QCOMPARE(uses->ListWhereUsed->item(2)->text(), QStringLiteral("Eins — Fader 3 (Weg)"));
    }

    // Compare with another configuration: colours, hints with both labels,
    // the legend, the overview's Compare column; a click ends it.
    void compareWithAnotherConfiguration() {
        Rig rig;
        rig.w->menuEntry(u"Menu_Overview_")->trigger();
        const QString plainHint = rig.hint(1);
        rig.boxes.setNextGroup(QStringLiteral("Zwei"));
        rig.w->menuEntry(u"Menu_Compare_With_Configuration_")->trigger();
        QCOMPARE(rig.boxes.texts(Kind::ChooseGroup).size(), 1);
        QVERIFY(rig.w->CompareViewShown());
        QVERIFY2(rig.hint(1).endsWith(QStringLiteral("Eins: CC 7 · ch 1 — Zwei: CC 10 · ch 2")),
                 qPrintable(rig.hint(1)));
        QVERIFY2(rig.hint(2).endsWith(QStringLiteral("Eins: message missing — Zwei: nothing")),
                 qPrintable(rig.hint(2)));
        QVERIFY(rig.hint(0).endsWith(QStringLiteral("same: CC 7 · ch 1")));
        QVERIFY(parts(rig.w).lbDeviceCompare->text().startsWith(
            QStringLiteral("2 elements differ from \"Zwei\"")));
        QVERIFY(parts(rig.w).lbCompareLegend && parts(rig.w).lbCompareLegend->isVisible());
        QVERIFY(parts(rig.w).lbCompareLegend->text().contains(QStringLiteral("only the other")));
        QVERIFY(!rig.overview().TableOverview->isColumnHidden(TFormOverview::ColCompare));
        // Beside what the element sends, inside the window.
        QCOMPARE(rig.overview().TableOverview->horizontalHeader()->visualIndex(TFormOverview::ColCompare),
                 TFormOverview::ColLabel + 1);
        QCOMPARE(rig.cell("Fader 2", TFormOverview::ColCompare),
                 QStringLiteral("Eins: CC 7 · ch 1 — Zwei: CC 10 · ch 2"));

        // "Same" is not painted in the selection's green.
        const QImage same = rig.w->Get_EingabeElement_By_Number(0)->picture().toImage();
        const QColor centre = same.pixelColor(same.width() / 2, same.height() / 2);
        QVERIFY2(centre.blue() > centre.green() / 2, qPrintable(centre.name()));

        // A configuration that is not there is refused with a box.
        rig.boxes.setNextGroup(QStringLiteral("Drei"));
        rig.w->Menu_Compare_With_Configuration_Click();
        QCOMPARE(rig.boxes.texts(Kind::Error).size(), 1);

        QTest::mouseClick(parts(rig.w).pnBackground, Qt::LeftButton);
        QVERIFY(!rig.w->CompareViewShown());
        QCOMPARE(rig.hint(1), plainHint);
        QVERIFY(!parts(rig.w).lbCompareLegend->isVisible());
        QVERIFY(rig.overview().TableOverview->isColumnHidden(TFormOverview::ColCompare));
    }
};

QTEST_MAIN(WindowOverviewTest)
#include "window_overview_test.moc"
