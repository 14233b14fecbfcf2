// The map following the device, as the user sees it: what arrives between
// two turns of the event loop is shown once, as the newest state of each
// element; two elements that send the same select neither and say so; the
// menu toggle stops following and is remembered.

#include <QAction>
#include <QLineEdit>
#include <QSettings>
#include <QStatusBar>
#include <QtTest>
#include <vector>

#include "design_scaler.h"
#include "form_main.h"
#include "form_main_access.h"
#include "surface_map.h"
#include "window_world.h"

namespace {
// Where a fader picture stands at 100 %: the window may open scaled to fit
// the test screen.
int designTop(const QWidget* w) { return korvane::DesignScaler::designGeometry(w).y(); }

// Buttons 1 and 2 send the same note; button 3 a note of its own.
const char* const kLibrary = R"(<?xml version="1.0" encoding="UTF-8"?>
<korvane>
  <sets>
    <set name="Folgen">
      <element name="Fader 1"><group>G</group><name>Fader</name></element>
      <element name="Taste 1"><group>G</group><name>Note</name></element>
      <element name="Taste 2"><group>G</group><name>Note</name></element>
      <element name="Taste 3"><group>G</group><name>Note 22</name></element>
      <element name="Drehregler 1 unten"><group>G</group><name>Knopf</name></element>
    </set>
  </sets>
  <messagegroups>
    <messagegroup name="G">
      <message name="Fader"><left>B0,07,F1</left><mode>7</mode><range>full</range></message>
      <message name="Note"><left>90,20,7F</left><right>90,20,00</right><mode>1</mode><range>full</range></message>
      <message name="Note 22"><left>90,22,7F</left><right>90,22,00</right><mode>1</mode><range>full</range></message>
      <message name="Knopf"><left>B0,10,F1</left><mode>7</mode><range>full</range></message>
    </messagegroup>
  </messagegroups>
</korvane>
)";

using Bytes = std::vector<std::uint8_t>;

}  // namespace

class WindowFollowTest : public QObject {
    Q_OBJECT

private slots:
    void followsTheNewestStatePerTurn() {
        const korvane::testing::WindowWorld world(kLibrary);
        auto w = korvane::testing::startWindow(world);
        QVERIFY(w->FollowingDevice());
        auto& p = parts(*w);
        struct Row {
            const char* what;
            std::vector<Bytes> arriving;  // all before the next turn of the event loop
            int selected;
            std::function<bool()> shown;
        };
        const Row rows[] = {
            {"a sweep shows its last position",
             {{0xB0, 7, 0x10}, {0xB0, 7, 0x20}, {0xB0, 7, 0x7F}},
             0,
             [&] { return designTop(p.EingabeElemente[0]) == korvane::faderTop(16383); }},
            {"a pressed button lights",
             {{0x90, 0x22, 0x7F}},
             11,
             [&] { return p.EingabeElemente[11]->isLit(); }},
            {"released it goes dark",
             {{0x90, 0x22, 0x00}},
             11,
             [&] { return !p.EingabeElemente[11]->isLit(); }},
            {"an encoder shows its value in its hint",
             {{0xB0, 0x10, 0x05}},
             29,
             [&] { return p.EingabeElemente[29]->Hint().endsWith(QStringLiteral("Letzter Wert: 5")); }},
            {"two elements sending the same select neither",
             {{0x90, 0x20, 0x7F}},
             -1,
             [&] { return w->statusBar()->currentMessage().contains(QStringLiteral("Taste 1, Taste 2")); }},
            {"the next message selects again",
             {{0xB0, 7, 0x00}},
             0,
             [&] { return designTop(p.EingabeElemente[0]) == korvane::faderTop(0); }},
        };
        for (const Row& row : rows) {
            for (const Bytes& b : row.arriving) w->FollowShortMessage(b);
            QCoreApplication::processEvents();
            QVERIFY2(TFormMainTestAccess::selectedElement(*w) == row.selected, row.what);
            QVERIFY2(row.shown(), row.what);
        }

        // Switched off: nothing follows, and the choice is kept.
        w->findChild<QAction*>(QStringLiteral("Menu_Follow_Device_"))->trigger();
        w->FollowShortMessage(Bytes{0x90, 0x22, 0x7F});
        QCoreApplication::processEvents();
        QCOMPARE(TFormMainTestAccess::selectedElement(*w), 0);
        QVERIFY(!p.EingabeElemente[11]->isLit());
        w.reset();
        QVERIFY(!korvane::testing::startWindow(world)->FollowingDevice());
    }

    // Learn fills the panel from the next message; Escape ends it unfilled.
    void learnFillsThePanelOrIsCancelled() {
        const korvane::testing::WindowWorld world(kLibrary);
        auto w = korvane::testing::startWindow(world);
        auto& p = parts(*w);
        TFormMainTestAccess::inputPortCreated(*w) = true;  // as if MIDI In were open
        w->Selektiere(p.EingabeElemente[0]);
        QAction* learn = w->findChild<QAction*>(QStringLiteral("Menu_Learn_Message_"));
        QCOMPARE(learn->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));

        learn->trigger();
        QVERIFY(w->Learning());
        w->FollowShortMessage(Bytes{0x91, 0x3C, 0x40});
        QVERIFY(!w->Learning());
        QCOMPARE(p.Edit_MsgLeft->text(), QStringLiteral("91,3C,F1"));
        QCOMPARE(w->GetMode(), korvane::MODE_7Bit);
        QCOMPARE(TFormMainTestAccess::selectedElement(*w), 0);  // the note selected nothing

        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        learn->trigger();
        QTest::keyClick(w.get(), Qt::Key_Escape);
        QVERIFY(!w->Learning());
        QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Lernen abgebrochen"));
        w->FollowShortMessage(Bytes{0xB0, 0x50, 0x10});
        QCOMPARE(p.Edit_MsgLeft->text(), QStringLiteral("91,3C,F1"));
    }
};

QTEST_MAIN(WindowFollowTest)
#include "window_follow_test.moc"
