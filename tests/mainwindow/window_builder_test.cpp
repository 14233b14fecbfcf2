// A configuration built the way the builder is meant for, without typing a
// byte: several elements selected on the map, filled with a series from the
// builder, the result checked in the file on disk. The clicks and keys a
// user needs are counted along the road.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QSettings>
#include <QtTest>
#include <pugixml.hpp>

#include "dialogs.h"
#include "form_main.h"
#include "form_main_access.h"
#include "midi_in.h"
#include "midi_out.h"
#include "offscreen_main.h"
#include "surface_map.h"

using namespace korvane;

namespace {

const char* const kLibrary = R"(<?xml version="1.0" encoding="UTF-8"?>
<korvane>
  <sets>
    <set name="Task"/>
  </sets>
  <messagegroups>
    <messagegroup name="Other"><message name="Old"><left>B0,07,F1</left><mode>14</mode></message></messagegroup>
  </messagegroups>
</korvane>
)";

QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Pellux3");
}
QString documentPath() { return dataFolder() + QStringLiteral("/korvane.xml"); }

}  // namespace

class WindowBuilderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TFormMain> w;
    ScriptedDialogs boxes;
    std::unique_ptr<ScopedDialogs> boxScope;
    int clicks = 0;
    int keys = 0;

    void click(int element, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ++clicks;
        if (modifiers != Qt::NoModifier) ++keys;  // the modifier held
        w->ElementClickedWith(parts(w).EingabeElemente[static_cast<std::size_t>(element)], modifiers);
    }
    // A menu entry by its key (one keystroke).
    void key(const char* entry) {
        ++keys;
        QAction* action = w->findChild<QAction*>(QString::fromLatin1(entry));
        QVERIFY(action);
        action->trigger();
    }

private slots:
    void init() {
        QDir().mkpath(dataFolder());
        QFile::remove(documentPath());
        QFile f(documentPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kLibrary);
        f.close();
        QFile profiles(dataFolder() + QStringLiteral("/motorprofile.mp"));
        QVERIFY(profiles.open(QIODevice::WriteOnly));
        profiles.close();
        boxScope = std::make_unique<ScopedDialogs>(&boxes);
        w = std::make_unique<TFormMain>();
        w->setPortFactories([] { return std::unique_ptr<TMidiInput>(); },
                            [] { return std::unique_ptr<TMidiOutput>(); });
        w->show();
    }
    void cleanup() {
        w.reset();
        boxScope.reset();
    }

    // "Faders 1-8 send CC 7 on channels 1-8, the master fader pitch bend,
    // F1-F4 notes C3-F3, encoder 1 a relative CC 16."
    void taskWithoutHex() {
        // Faders 1-8: the fader's proposal is CC 7; the series counts up the
        // channels (Enter in the step dialog), into a new group "Mix"
        // (three letters and Enter).
        click(0);
        click(7, Qt::ShiftModifier);
        QCOMPARE(w->SelectedElements(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
        boxes.setNextGroup(QStringLiteral("Kanal"));
        boxes.setNextGroup(QStringLiteral("Mix"));
        key("Menu_Builder_Fill_");
        keys += 1 + 4;

        // The master fader: pitch bend chosen in the builder by keyboard
        // (Alt+1, "pi"), the group offered is Mix (Enter).
        click(8);
        key("Menu_Builder_Kind_");
        QComboBox* kind = w->findChild<QComboBox*>(QStringLiteral("cbBuilderKind"));
        QTest::keyClicks(kind, QStringLiteral("pi"));
        keys += 2;
        QCOMPARE(kind->currentText(), QStringLiteral("Pitch Bend"));
        boxes.setNextGroup(QStringLiteral("Mix"));
        key("Menu_Builder_Fill_");
        keys += 1;

        // F1-F4: the button's proposal is C3 pressed/released; notes count
        // up the number (offered first for notes: Enter), group Mix (Enter).
        click(18);
        click(21, Qt::ShiftModifier);
        boxes.setNextGroup(QStringLiteral("Nummer (Note, Controller)"));
        boxes.setNextGroup(QStringLiteral("Mix"));
        key("Menu_Builder_Fill_");
        keys += 2;

        // Encoder 1: the encoder's proposal is the relative CC 16 (Enter).
        click(29);
        boxes.setNextGroup(QStringLiteral("Mix"));
        key("Menu_Builder_Fill_");
        keys += 1;

        QCOMPARE(boxes.texts(ScriptedDialogs::Kind::Error), QStringList{});
        qInfo("clicks %d, keystrokes %d", clicks, keys);
        QVERIFY(clicks <= 25);
        QVERIFY(keys <= 30);

        pugi::xml_document doc;
        QVERIFY(doc.load_file(documentPath().toStdString().c_str()));
        const pugi::xml_node root = doc.document_element();
        const pugi::xml_node set = root.child("sets").find_child_by_attribute("set", "name", "Task");
        const pugi::xml_node mix =
            root.child("messagegroups").find_child_by_attribute("messagegroup", "name", "Mix");
        const struct {
            const char* element;
            const char* name;
            const char* left;
            const char* right;
            const char* mode;
        } expected[] = {
            {"Fader 1", "Lautstärke Kan. 1", "B0,07,F1", "", "7"},
            {"Fader 2", "Lautstärke Kan. 2", "B1,07,F1", "", "7"},
            {"Fader 8", "Lautstärke Kan. 8", "B7,07,F1", "", "7"},
            {"Fader 9 (Master)", "Pitch Bend · Kan. 1", "E0,F2,F1", "", "14"},
            {"Taste F1", "C3 · Kan. 1", "90,3C,7F", "90,3C,00", "1"},
            {"Taste F4", "D#3 · Kan. 1", "90,3F,7F", "90,3F,00", "1"},
            {"Drehregler 1 unten", "Allgemein 1 Kan. 1", "B0,10,7F", "B0,10,01", "1"},
        };
        int assigned = 0;
        for (pugi::xml_node element : set.children("element")) {
            (void)element;
            ++assigned;
        }
        QCOMPARE(assigned, 14);
        for (const auto& e : expected) {
            const pugi::xml_node element = set.find_child_by_attribute("element", "name", e.element);
            QVERIFY2(element, e.element);
            QCOMPARE(QString::fromUtf8(element.child_value("group")), QStringLiteral("Mix"));
            QCOMPARE(QString::fromUtf8(element.child_value("name")), QString::fromUtf8(e.name));
            const pugi::xml_node message = mix.find_child_by_attribute("message", "name", e.name);
            QCOMPARE(QString::fromUtf8(message.child_value("left")), QString::fromUtf8(e.left));
            QCOMPARE(QString::fromUtf8(message.child_value("right")), QString::fromUtf8(e.right));
            QCOMPARE(QString::fromUtf8(message.child_value("mode")), QString::fromUtf8(e.mode));
        }
        // Each fill is one step of the history: four undos give the empty
        // configuration back.
        for (int i = 0; i < 4; ++i) w->Menu_Rueckgaengig_Click();
        QVERIFY(doc.load_file(documentPath().toStdString().c_str()));
        QVERIFY(!doc.document_element().child("sets").child("set").child("element"));
    }

    // Ctrl+C on the map copies the selected element's assignment, Ctrl+V
    // gives it to every selected element, as one step.
    void copyAndPasteAnAssignment() {
        click(0);
        boxes.setNextGroup(QStringLiteral("Mix"));
        key("Menu_Builder_Fill_");
        key("Menu_Builder_Copy_");
        click(1);
        click(3, Qt::ShiftModifier);
        key("Menu_Builder_Paste_");
        pugi::xml_document doc;
        QVERIFY(doc.load_file(documentPath().toStdString().c_str()));
        const pugi::xml_node set = doc.document_element().child("sets").child("set");
        for (const char* element : {"Fader 1", "Fader 2", "Fader 3", "Fader 4"})
            QCOMPARE(QString::fromUtf8(
                         set.find_child_by_attribute("element", "name", element).child_value("name")),
                     QStringLiteral("Lautstärke Kan. 1"));
        w->Menu_Rueckgaengig_Click();
        QVERIFY(doc.load_file(documentPath().toStdString().c_str()));
        QVERIFY(!doc.document_element().child("sets").child("set").find_child_by_attribute("element", "name",
                                                                                           "Fader 2"));
        // The keys belong to the map's pictures: the description on the map
        // still pastes text.
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        parts(w).MemoDescription->setFocus();
        QTest::keyClick(parts(w).MemoDescription, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(parts(w).MemoDescription->toPlainText(), QStringLiteral("pasted"));
    }
};

KORVANE_OFFSCREEN_TEST_MAIN(WindowBuilderTest)
#include "window_builder_test.moc"
