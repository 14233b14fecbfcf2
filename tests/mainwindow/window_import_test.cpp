// Importing configurations of another library from the File menu, as a user
// does: the file, the check boxes, one question for the clashes, the status
// bar, one undo back to the exact file; and the title that names a library
// opened from elsewhere.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QStatusBar>
#include <QtTest>

#include "dialogs.h"
#include "form_main.h"
#include "form_main_access.h"
#include "window_world.h"

namespace {

// The working library holds the configurations "Standard Tarvok NRPN" and "B", so both names clash
// with configurations in kOther, while "X" does not.
const char* const kLibrary = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<korvane>
  <sets>
    <set name="Standard Tarvok NRPN">
      <element name="Fader 2"><group>Standard Tarvok NRPN</group><name>F2</name></element>
    </set>
    <set name="B"/>
  </sets>
  <messagegroups>
    <messagegroup name="Standard Tarvok NRPN">
      <message name="F2"><left>B0,07,F1</left></message>
    </messagegroup>
  </messagegroups>
</korvane>
)xml";

// The other library repeats "Standard Tarvok NRPN" and its message F2 with the same bytes, and
// adds the group Drums with Kick; the status line is expected to count Kick as new and F2 as
// shared.
const char* const kOther = R"xml(<korvane>
  <sets>
    <set name="B">
      <element name="Fader 1"><group>Drums</group><name>Kick</name></element>
    </set>
    <set name="X"/>
    <set name="Standard Tarvok NRPN">
      <element name="Fader 2"><group>Standard Tarvok NRPN</group><name>F2</name></element>
    </set>
  </sets>
  <messagegroups>
    <messagegroup name="Standard Tarvok NRPN">
      <message name="F2"><left>B0,07,F1</left></message>
    </messagegroup>
    <messagegroup name="Drums">
      <message name="Kick"><left>99,24,F1</left></message>
    </messagegroup>
  </messagegroups>
</korvane>
)xml";

// Gives an empty array when the file cannot be opened, so a missing file never matches a non-empty
// baseline.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Collects the texts in display order, so comparing the lists also checks how the combo box sorts
// them.
QStringList items(const QComboBox* box) {
    QStringList result;
    for (int i = 0; i < box->count(); ++i) result << box->itemText(i);
    return result;
}

// QVERIFY2 only returns from this helper, so on failure the test is marked failed but the calling
// test runs on; the message names the menu entry.
void run(TFormMain& w, const char16_t* entry) {
    QAction* action = w.menuEntry(entry);
    QVERIFY2(action && action->isEnabled(), qPrintable(QString::fromUtf16(entry)));
    action->trigger();
}

}  // namespace

class WindowImportTest : public QObject {
    Q_OBJECT

private slots:
    void importAnsweredForAllThenUndone() {
        korvane::testing::WindowWorld world(kLibrary);
        korvane::ScriptedDialogs boxes;
        // Declared after boxes and before w, so the window is destroyed first and the scripted
        // dialogs outlive it.
        korvane::ScopedDialogs scope(&boxes);
        auto w = korvane::testing::startWindow(world);
        // Baseline taken before friend.xml is written or anything is imported; each later byte
        // comparison is made against it.
        const QByteArray start = readAll(world.working());
        const QString other = world.root() + QStringLiteral("/friend.xml");
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kOther);
        f.close();
        QCOMPARE(w->menuEntry(u"Menu_Importiere_Konfigurationen_")->text(),
                 QStringLiteral("Konfigurationen &importieren…"));

        // Cancelled at the first clash: nothing changes.
        boxes.setNextFile(other);
        boxes.setNextItems(QStringList{"B"});
        // No answer to the clash question cancels the import, and only the clashing "B" was
        // chosen.
        boxes.setNextClash(std::nullopt);
        run(*w, u"Menu_Importiere_Konfigurationen_");
        QCOMPARE(readAll(world.working()), start);
        QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Nichts importiert."));
        // A disabled undo entry shows that the cancelled import recorded no step.
        QVERIFY(!w->menuEntry(u"Menu_Rueckgaengig_")->isEnabled());
        // Clearing the record makes the indices below count from the next import's boxes.
        boxes.clear();

        // B is kept beside the existing one and that answer goes for the
        // clash after it as well: one question for two clashes.
        boxes.setNextFile(other);
        boxes.setNextItems(QStringList{"B", "X", "Standard Tarvok NRPN"});
        // The true flag is what lets this answer cover the later "Standard Tarvok NRPN" clash, so
        // only one Clash box appears.
        boxes.setNextClash(korvane::ClashAnswer{korvane::ClashAnswer::Choice::KeepBoth, true});
        run(*w, u"Menu_Importiere_Konfigurationen_");
        using Kind = korvane::ScriptedDialogs::Kind;
        // Three boxes: the first is not checked, the second lists the items and the third is the
        // single clash question.
        QCOMPARE(boxes.shown().size(), std::size_t{3});
        QCOMPARE(boxes.shown()[1].kind, Kind::ChooseItems);
        QCOMPARE(boxes.shown()[1].text, QStringLiteral("Konfigurationen in friend.xml:"));
        QCOMPARE(boxes.shown()[1].choices, (QStringList{"B", "X", "Standard Tarvok NRPN"}));
        QCOMPARE(boxes.shown()[2].kind, Kind::Clash);
        QCOMPARE(boxes.shown()[2].text,
                 QStringLiteral("Die Bibliothek enthält schon eine Konfiguration \"B\".\n"
                                "Was soll mit der importierten geschehen?"));
        QCOMPARE(boxes.shown()[2].initial, QStringLiteral("B (2)"));
        // The combo box sorts by name, while the status line below lists the names in import
        // order: B (2), X, Standard Tarvok NRPN (2).
        QCOMPARE(items(parts(w).CB_Set),
                 (QStringList{"B", "B (2)", "Standard Tarvok NRPN", "Standard Tarvok NRPN (2)", "X"}));
        QCOMPARE(parts(w).CB_Set->currentText(), QStringLiteral("B (2)"));
        // Two of the three were renamed (B and Standard Tarvok NRPN); X kept its name.
        QCOMPARE(w->statusBar()->currentMessage(),
                 QStringLiteral(
                     "3 Konfiguration(en) aus friend.xml importiert (B (2), X, Standard Tarvok NRPN (2)), "
                     "davon 2 unter neuem Namen; "
                     "1 Nachricht(en) neu, 1 mitbenutzt"));
        QCOMPARE(w->menuEntry(u"Menu_Rueckgaengig_")->text(),
                 QStringLiteral("&Rückgängig: Import von 3 Konfiguration(en) aus 'friend.xml'"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Korvane Editor V3.044 - B (2)"));

        // One undo, and the file is as it was, byte for byte.
        run(*w, u"Menu_Rueckgaengig_");
        // Undoing the import once must restore the file to exactly the baseline bytes.
        QCOMPARE(readAll(world.working()), start);
        QCOMPARE(items(parts(w).CB_Set), (QStringList{"B", "Standard Tarvok NRPN"}));
        QVERIFY(!w->menuEntry(u"Menu_Rueckgaengig_")->isEnabled());

        // Open still switches the working file, and the title says which.
        boxes.setNextFile(other);
        run(*w, u"Menu_Oeffnen_");
        // The opened file is not the world's working file, so the title adds " — " and its full
        // path.
        QCOMPARE(w->windowTitle(), QStringLiteral("Korvane Editor V3.044 - B — ") + other);
        run(*w, u"Menu_Rueckgaengig_");
        QCOMPARE(w->windowTitle(), QStringLiteral("Korvane Editor V3.044 - B"));
        // No error box may appear at any point in the run.
        QCOMPARE(boxes.texts(Kind::Error), QStringList());
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(WindowImportTest)
#include "window_import_test.moc"
