// The labels on the map as the user sees them: they follow an edit of a
// message, the choice of configuration and the language at once, and the
// View menu's toggle hides them and is remembered.

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include "dialogs.h"
#include "form_main.h"
#include "form_main_access.h"
#include "surface_map.h"
#include "window_world.h"

namespace {

// Button 2 sends note 59, which German calls H2 and English B2.
const char* const kLibrary = R"(<?xml version="1.0" encoding="UTF-8"?>
<korvane>
  <sets>
    <set name="Eins">
      <element name="Fader 1"><group>G</group><name>Lauter</name></element>
      <element name="Taste 2"><group>G</group><name>Note</name></element>
      <element name="Taste 3"><group>G</group><name>Fehlt</name></element>
    </set>
    <set name="Zwei">
      <element name="Fader 2"><group>G</group><name>Lauter</name></element>
    </set>
  </sets>
  <messagegroups>
    <messagegroup name="G">
      <message name="Lauter"><left>B0,07,F1</left><mode>7</mode><range>full</range></message>
      <message name="Note"><left>90,3B,7F</left><right>90,3B,00</right><mode>1</mode><range>full</range></message>
    </messagegroup>
  </messagegroups>
</korvane>
)";

}  // namespace

class WindowSheetTest : public QObject {
    Q_OBJECT

private slots:
    void labelsFollowEditsConfigurationAndLanguage() {
        const korvane::testing::WindowWorld world(kLibrary);
        auto w = korvane::testing::startWindow(world);
        auto& p = parts(w);
        auto* labels = w->findChild<korvane::SurfaceLabels*>(QStringLiteral("MapLabels"));
        QVERIFY(labels);
        const auto shown = [&] {
            QCoreApplication::processEvents();
            return QStringList{labels->label(0), labels->label(1), labels->label(10), labels->label(11)};
        };
        p.CB_Set->setCurrentText(QStringLiteral("Eins"));
        w->CB_SetChange();
        // A dangling reference (Taste 3) has no label: it sends nothing.
        QCOMPARE(shown(), (QStringList{"CC 7 · 1", "", "H2", ""}));
        QVERIFY(w->MapLabelsShown());

        w->Selektiere(p.EingabeElemente[0]);
        p.Edit_MsgLeft->setText(QStringLiteral("B1,0B,F1"));
        w->Aenderungen_uebernehmen();
        QCOMPARE(shown(), (QStringList{"CC 11 · 2", "", "H2", ""}));

        p.Menu_Sprache_English_->trigger();
        QCOMPARE(shown(), (QStringList{"CC 11 · 2", "", "B2", ""}));

        p.CB_Set->setCurrentText(QStringLiteral("Zwei"));
        w->CB_SetChange();
        QCOMPARE(shown(), (QStringList{"", "CC 11 · 2", "", ""}));

        // Hidden, and still hidden in the next run.
        QAction* toggle = w->findChild<QAction*>(QStringLiteral("Menu_Labels_"));
        QVERIFY(toggle && toggle->isCheckable() && toggle->isChecked());
        toggle->trigger();
        QVERIFY(!w->MapLabelsShown());
        w.reset();
        auto again = korvane::testing::startWindow(world);
        QVERIFY(!again->MapLabelsShown());
        QVERIFY(!again->findChild<QAction*>(QStringLiteral("Menu_Labels_"))->isChecked());
    }

    // The sheet written from the menu: the file named gets its ending when
    // typed without one, and holds the configuration in the window's language.
    void sheetIsWrittenWhereTheUserSaid() {
        const korvane::testing::WindowWorld world(kLibrary);
        korvane::ScriptedDialogs boxes;
        korvane::ScopedDialogs scope(&boxes);
        auto w = korvane::testing::startWindow(world);
        auto& p = parts(w);
        p.CB_Set->setCurrentText(QStringLiteral("Eins"));
        w->CB_SetChange();
        boxes.clear();  // what the start said
        const QString base = world.root() + QStringLiteral("/blatt");
        const struct {
            void (TFormMain::*command)();
            const char* ending;
            const char* starts;
        } rows[] = {
            {&TFormMain::Menu_Sheet_Csv_Click, ".csv", "Element,Gruppe,Nachricht,Sendet,Beschreibung\r\n"},
            {&TFormMain::Menu_Sheet_Html_Click, ".html", "<?xml"},
            {&TFormMain::Menu_Sheet_Pdf_Click, ".pdf", "%PDF"},
        };
        for (const auto& row : rows) {
            boxes.setNextFile(base);
            (w.get()->*row.command)();
            QFile written(base + QLatin1String(row.ending));
            QVERIFY2(written.open(QIODevice::ReadOnly), row.ending);
            QVERIFY2(written.readAll().startsWith(row.starts), row.ending);
        }
        QVERIFY(!QFile::exists(base));
        // The three save dialogs and no error box.
        QStringList shown;
        for (const auto& box : boxes.shown()) shown << box.text;
        QCOMPARE(shown, (QStringList{"Übersicht als CSV speichern", "Übersicht als HTML speichern",
                                     "Übersicht als PDF speichern"}));
    }
};

QTEST_MAIN(WindowSheetTest)
#include "window_sheet_test.moc"
