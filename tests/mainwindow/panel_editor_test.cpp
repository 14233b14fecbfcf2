// The main window's map, message panel, selection/assignment and apply,
// driven through its handlers with a library written to a temporary data
// folder; every change is checked in the file on disk.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <pugixml.hpp>

#include "dialogs.h"
#include "file_size_limit.h"
#include "form_main.h"
#include "form_main_access.h"
#include "midi_in.h"
#include "midi_out.h"
#include "offscreen_main.h"
#include "surface_map.h"

using namespace korvane;

namespace {

// The library every test starts from. Set Test holds two Fader 2 elements, of which the later one
// (G1/Fader14) counts. Taste 1 names a message that G1 lacks, Taste 2 a group that does not exist,
// and Taste 3 names Broken, whose max is no whole number. Seven is stored in 7-bit scale, each
// step 129 (start 8256 shows as 64). Zweite assigns nothing.
const char* const kLibrary = R"(<?xml version="1.0" encoding="UTF-8"?>
<korvane>
  <sets>
    <set name="Test">
      <element name="Fader 2"><group>G2</group><name>Other</name></element>
      <element name="Fader 2"><group>G1</group><name>Fader14</name></element>
      <element name="Taste 1"><group>G1</group><name>Gone</name></element>
      <element name="Taste 2"><group>NoGroup</group><name>X</name></element>
      <element name="Taste 3"><group>G1</group><name>Broken</name></element>
      <element name="Fader 1"><group>G1</group><name>Fader14</name></element>
    </set>
    <set name="Zweite"/>
  </sets>
  <messagegroups>
    <messagegroup name="G1">
      <message name="Fader14"><left>B0,07,F1</left><mode>14</mode><range>absolute</range><min>0</min><max>16383</max><step>1</step><start>0</start></message>
      <message name="Seven"><left>B0,07,F1</left><mode>7</mode><range>absolute</range><min>0</min><max>16383</max><step>129</step><start>8256</start></message>
      <message name="Percent"><left>B0,07,F1</left><mode>7</mode><range>percent</range><min>2047</min><max>16383</max><step>163</step><start>8191</start></message>
      <message name="MaxZero"><mode>14</mode><range>absolute</range><max>0</max></message>
      <message name="Bare"/>
      <message name="Button"><left>90,3C,7F</left><right>90,3C,00</right><mode>1</mode></message>
      <message name="Broken"><left>B0</left><max>12x</max></message>
    </messagegroup>
    <messagegroup name="G2"><message name="Other"/></messagegroup>
  </messagegroups>
</korvane>
)";

QString dataFolder() {
    // The folder the window reads its library from, under Qt's writable generic data location.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Pellux3");
}
QString documentPath() { return dataFolder() + QStringLiteral("/korvane.xml"); }

// Returns an empty array when the file cannot be opened; tests compare two reads to show that a
// step wrote nothing in between.
QByteArray readFile() {
    QFile f(documentPath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The file as it is on disk now, parsed.
struct OnDisk {
    pugi::xml_document doc;
    // The file is parsed once, at construction, so an OnDisk is a snapshot and a test makes a new
    // one after each save it wants to see. A failed load leaves an empty document whose lookups
    // give null nodes.
    OnDisk() { doc.load_file(documentPath().toStdString().c_str()); }
    pugi::xml_node set(const char* name) const {
        // Gives a null node when the set is absent, so tests can use the result directly as a
        // condition.
        return doc.document_element().child("sets").find_child_by_attribute("set", "name", name);
    }
    pugi::xml_node message(const char* group, const char* name) const {
        // Walks messagegroups, then the group, then the message, each by name attribute; a miss at
        // any step gives a null node, whose child_value is empty.
        return doc.document_element()
            .child("messagegroups")
            .find_child_by_attribute("messagegroup", "name", group)
            .find_child_by_attribute("message", "name", name);
    }
    static QStringList childNames(pugi::xml_node node) {
        QStringList names;
        // Only element nodes are listed, so text between children cannot disturb the order checks.
        for (pugi::xml_node c : node.children()) {
            if (c.type() == pugi::node_element) names << QString::fromUtf8(c.name());
        }
        return names;
    }
};

// The pixmap an element shows now, turned into an image so it can be compared pixel for pixel.
QImage shownImage(const TImage* picture) { return picture->picture().toImage(); }
QImage stateImage(const TImage* picture, TEingabeElementFarbe state) {
    // The reference image for a colour state, taken from the image list chosen by the element's
    // Tag; equality with shownImage means the element is drawn in that state.
    return imageListForTag(picture->Tag())->image(state).toImage();
}

}  // namespace

// Drives TFormMain through its handlers and checks widgets, box texts and the library file. init
// gives each test a fresh file and window, and cleanup undoes the window, dialogs, locale and
// language.
class PanelEditorTest : public QObject {
    Q_OBJECT

private:
    // The window is destroyed before boxScope in cleanup, so boxes raised while it closes are
    // still recorded.
    std::unique_ptr<TFormMain> w;
    // Records every box the window shows and supplies the scripted answers, texts and groups for
    // its questions and prompts.
    ScriptedDialogs boxes;
    std::unique_ptr<ScopedDialogs> boxScope;

    // Index into the window's element list: as the hints show, 0 is Fader 1, 2 is Fader 3, 9 is
    // Taste 1 and 14 is Taste 6.
    TImage* picture(int element) const { return parts(w).EingabeElemente[static_cast<std::size_t>(element)]; }

    void chooseGroup(const QString& group) {
        // Sets the list and then calls the change handler directly, the same handler a user's
        // choice ends in.
        parts(w).CB_Group->setCurrentIndex(parts(w).CB_Group->findText(group));
        w->CB_GroupChange();
    }
    void chooseMessage(const QString& message) {
        parts(w).CB_MessageName->setCurrentIndex(parts(w).CB_MessageName->findText(message));
        w->CB_MessageNameChange();
    }
    // Selects an element and assigns it a message of G1 through the lists.
    void assign(int element, const QString& message) {
        // The click selects the element and makes it the target of the lists, so the message
        // choice below writes the assignment to disk.
        w->ElementClicked(picture(element));
        chooseGroup(QStringLiteral("G1"));
        chooseMessage(message);
    }
    void clickRange(QRadioButton* rb) { rb->click(); }
    // A fresh window on the given library instead of the common one.
    void restartWith(const QByteArray& library) {
        // The old window is destroyed before the file is replaced, so the new window reads only
        // the given library.
        w.reset();
        QFile f(documentPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(library);
        f.close();
        w = std::make_unique<TFormMain>();
        // The port factories give null pointers, so no MIDI port is opened and commands that need
        // one answer with an error box.
        w->setPortFactories([] { return std::unique_ptr<TMidiInput>(); },
                            [] { return std::unique_ptr<TMidiOutput>(); });
        w->show();
    }
    QStringList rangeTexts() const {
        // Returned in the order Max, Min, Step, Start, which matches the columns of the data
        // tables.
        return {parts(w).Ed_Max->text(), parts(w).Ed_Min->text(), parts(w).Ed_Step->text(),
                parts(w).Ed_Start->text()};
    }

private slots:
    void init() {
        // Each test starts from a fresh copy of kLibrary; the old file is removed first.
        QDir().mkpath(dataFolder());
        QFile::remove(documentPath());
        QFile f(documentPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kLibrary);
        f.close();
        // The motor profile document is not used here; its presence keeps
        // the start-up from asking for the shipped default.
        QFile profiles(dataFolder() + QStringLiteral("/motorprofile.mp"));
        QVERIFY(profiles.open(QIODevice::WriteOnly));
        profiles.close();
        boxes.clear();
        // The scope is installed before the window is built, so boxes raised during start-up are
        // recorded too, as the check below relies on.
        boxScope = std::make_unique<ScopedDialogs>(&boxes);
        w = std::make_unique<TFormMain>();
        w->setPortFactories([] { return std::unique_ptr<TMidiInput>(); },
                            [] { return std::unique_ptr<TMidiOutput>(); });
        w->show();
        // Test is the first set of the library and is chosen at start-up.
        QCOMPARE(parts(w).CB_Set->currentText(), QStringLiteral("Test"));
        // A clean start shows no box; on failure the first box's text is printed.
        QVERIFY2(boxes.count() == 0, qPrintable(boxes.count() ? boxes.shown().front().text : QString()));
    }
    void cleanup() {
        w.reset();
        boxScope.reset();
        // Some tests switch to German number format, which must not carry over into the next test.
        QLocale::setDefault(QLocale::c());
        // A language switched by a test must not carry over into the next start.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("vandrell"),
                  QStringLiteral("Korvane"))
            .remove(QStringLiteral("Prefs/language"));
    }

    // ---------------------------------------------------------------- map

    void mapColoursAndHints_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("element");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("hint");
        // Colour states: black for assigned, blue for unassigned, red for an assignment that
        // cannot be resolved; green marks the selection.
        const int blue = EEIMG_BLUE, black = EEIMG_BLACK, red = EEIMG_RED;
        // A hint is made of lines joined by "\n\r": the element's name, then group and message, or
        // the unassigned text, or the message with an error line.
        QTest::newRow("Fader1 (tag 64) assigned") << "de" << 0 << black << "Fader 1\n\rG1\n\rFader14";
        QTest::newRow("unassigned") << "de" << 2 << blue << "Fader 3\n\rKeine Zuordnung";
        // 9 + 5 is Taste 6, which the English texts call Button 6.
        QTest::newRow("unassigned en") << "en" << 9 + 5 << blue << "Button 6\n\rNot in use";
        QTest::newRow("deleted message")
            << "de" << 9 << red << "Taste 1\n\rGone\n\rFehler: Message nicht gefunden";
        QTest::newRow("deleted message en")
            << "en" << 9 << red << "Button 1\n\rGone\n\rError: Message not found";
        // A missing group gives the same error line as a missing message.
        QTest::newRow("missing group")
            << "de" << 10 << red << "Taste 2\n\rX\n\rFehler: Message nicht gefunden";
    }
    void mapColoursAndHints() {
        QFETCH(QString, language);
        QFETCH(int, element);
        QFETCH(int, state);
        QFETCH(QString, hint);
        // Sets the language field directly and then rebuilds every hint, so no menu action is
        // involved.
        TFormMainTestAccess::language(*w) = language;
        w->HinweiseErzeugen();
        QCOMPARE(picture(element)->Hint(), hint);
        // The hint built for one element must agree with the one stored by HinweiseErzeugen.
        QCOMPARE(w->HinweisErzeugen(picture(element)), hint);
        QCOMPARE(shownImage(picture(element)), stateImage(picture(element), TEingabeElementFarbe(state)));
    }

    void choosingAConfigurationRecoloursTheSelection() {
        w->ElementClicked(picture(1));
        QCOMPARE(shownImage(picture(1)), stateImage(picture(1), EEIMG_GREEN));
        parts(w).CB_Set->setCurrentIndex(parts(w).CB_Set->findText(QStringLiteral("Zweite")));
        // Switching configuration must keep the selection and its green state.
        w->CB_SetChange();
        // Zweite assigns nothing: every element blue, but the selection
        // stays the target of the lists and stays green.
        QCOMPARE(shownImage(picture(1)), stateImage(picture(1), EEIMG_GREEN));
        QCOMPARE(shownImage(picture(0)), stateImage(picture(0), EEIMG_BLUE));
        QCOMPARE(TFormMainTestAccess::selectedElement(*w), 1);
    }

    // ---------------------------------------------------------------- selection

    void selectDeselectReselect() {
        // The element list and the object names agree: element 0 is the widget named Fader1.
        QCOMPARE(w->findChild<TImage*>(QStringLiteral("Fader1")), picture(0));
        w->ElementClicked(picture(0));
        QCOMPARE(TFormMainTestAccess::selectedElement(*w), 0);
        QCOMPARE(TFormMainTestAccess::lastElement(*w), picture(0));
        QCOMPARE(shownImage(picture(0)), stateImage(picture(0), EEIMG_GREEN));
        QCOMPARE(parts(w).CB_Group->currentText(), QStringLiteral("G1"));
        QCOMPARE(parts(w).CB_MessageName->currentText(), QStringLiteral("Fader14"));
        QCOMPARE(parts(w).Edit_MsgLeft->text(), QStringLiteral("B0,07,F1"));
        // The caption follows the 14-bit mode stored for Fader14.
        QCOMPARE(parts(w).LabelLinksDruecken->text(), QStringLiteral("Fader (High: F1, Low: F2):"));
        // Nothing has been edited yet, so Apply is off.
        QVERIFY(!parts(w).bt_AenderungenUebernehmen->isEnabled());

        // An element without assignment: green, empty panel, no message chosen.
        w->ElementClicked(picture(2));
        QCOMPARE(shownImage(picture(0)), stateImage(picture(0), EEIMG_BLACK));
        QCOMPARE(shownImage(picture(2)), stateImage(picture(2), EEIMG_GREEN));
        QCOMPARE(parts(w).CB_MessageName->currentText(), QString());
        QVERIFY(parts(w).CB_MessageName->isEnabled());  // the group list still shows G1
        QCOMPARE(parts(w).Edit_MsgLeft->text(), QString());
        QVERIFY(!parts(w).Edit_MsgLeft->isEnabled());
        // -1 means that no mode button is checked for an empty panel.
        QCOMPARE(w->RG_ModeItemIndex(), -1);

        // The background deselects and keeps the last element.
        w->ElementClicked(picture(1));
        w->Deselect();
        QCOMPARE(TFormMainTestAccess::selectedElement(*w), -1);
        QCOMPARE(TFormMainTestAccess::lastElement(*w), picture(1));
        QCOMPARE(shownImage(picture(1)), stateImage(picture(1), EEIMG_BLACK));
        // With nothing selected the mode choice is disabled.
        QVERIFY(!parts(w).RG_Mode->isEnabled());
        QVERIFY(!parts(w).bt_AenderungenUebernehmen->isEnabled());
        // An empty panel is never applied: the message the lists still name
        // must not be overwritten by it.
        const QByteArray before = readFile();
        w->Aenderungen_uebernehmen();
        QCOMPARE(readFile(), before);

        // Re-selecting the kept element shows its message again.
        w->Selektiere(TFormMainTestAccess::lastElement(*w));
        QCOMPARE(TFormMainTestAccess::selectedElement(*w), 1);
        QCOMPARE(parts(w).Edit_MsgLeft->text(), QStringLiteral("B0,07,F1"));
        // None of these steps raised a box.
        QCOMPARE(boxes.count(), std::size_t{0});
    }

    void danglingReferencesChangeNothing_data() {
        QTest::addColumn<int>("element");
        QTest::addColumn<QString>("box");
        // The box names the reference that could not be resolved, spelled as in the XML.
        QTest::newRow("message") << 9 << "Fehler in XML-Datei. <message name=\"Gone\"> wurde nicht gefunden.";
        QTest::newRow("group")
            << 10 << "Fehler in XML-Datei. <messagegroup name=\"NoGroup\"> wurde nicht gefunden.";
    }
    void danglingReferencesChangeNothing() {
        QFETCH(int, element);
        QFETCH(QString, box);
        // Fader 2 is selected first, so its panel is what must survive the failed click.
        w->ElementClicked(picture(1));
        // The record the panel was loaded from, kept for comparison after the failed click.
        const TMessageRecord shown = TFormMainTestAccess::shownMessage(*w);
        const QByteArray before = readFile();
        w->ElementClicked(picture(element));
        // Exactly one message box is shown.
        QCOMPARE(boxes.texts(ScriptedDialogs::Kind::Message), QStringList{box});
        // The click still selects the element and colours it green, but the panel, the lists and
        // the file keep Fader 2's message.
        QCOMPARE(TFormMainTestAccess::selectedElement(*w), element);
        QCOMPARE(shownImage(picture(element)), stateImage(picture(element), EEIMG_GREEN));
        QCOMPARE(parts(w).Edit_MsgLeft->text(), QStringLiteral("B0,07,F1"));
        QCOMPARE(parts(w).CB_MessageName->currentText(), QStringLiteral("Fader14"));
        QVERIFY(TFormMainTestAccess::shownMessage(*w) == shown);
        QCOMPARE(readFile(), before);
    }

    void storedValueNotAWholeNumber() {
        w->ElementClicked(picture(1));
        const QByteArray before = readFile();
        w->ElementClicked(picture(11));  // Taste 3 -> Broken, max "12x"
        // A single error box names both the message and the bad value.
        const QStringList errors = boxes.texts(ScriptedDialogs::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains(QStringLiteral("Broken")));
        QVERIFY(errors[0].contains(QStringLiteral("12x")));
        // The panel shows no message, so Apply stays off and nothing can overwrite Broken.
        QVERIFY(!TFormMainTestAccess::panelShowsMessage(*w));
        QVERIFY(!parts(w).bt_AenderungenUebernehmen->isEnabled());
        QCOMPARE(TFormMainTestAccess::selectedElement(*w), 11);
        QCOMPARE(readFile(), before);
    }

    // ---------------------------------------------------------------- assignment

    void unassignedElementShowsNoNamelessMessage() {
        // A group may hold a message without a name (or with an empty one);
        // the empty list text of an unassigned element must not find it.
        QByteArray library(kLibrary);
        // Adds a message without a name attribute to G1, right after Bare.
        library.replace("<message name=\"Bare\"/>",
                        "<message name=\"Bare\"/><message><left>F0,01</left></message>");
        restartWith(library);
        w->ElementClicked(picture(0));  // assigned in G1: the group list shows G1
        QCOMPARE(parts(w).CB_Group->currentText(), QStringLiteral("G1"));
        const QByteArray before = readFile();
        // Element 5 has no assignment, so the message list's text is empty, and that empty text
        // must not match the nameless message.
        w->ElementClicked(picture(5));  // no assignment
        QCOMPARE(parts(w).CB_MessageName->currentText(), QString());
        QCOMPARE(parts(w).Edit_MsgLeft->text(), QString());
        QVERIFY(!parts(w).Edit_MsgLeft->isEnabled());
        QVERIFY(!parts(w).bt_AenderungenUebernehmen->isEnabled());
        QCOMPARE(readFile(), before);
    }

    void messageListLeftFromAnotherConfigurationAssignsNothing() {
        assign(1, QStringLiteral("Seven"));
        // Another configuration: the group list shows no group, so the
        // message list holds nothing; the element stays selected.
        parts(w).CB_Set->setCurrentIndex(parts(w).CB_Set->findText(QStringLiteral("Zweite")));
        // Zweite leaves the group list without a group, so the message list is empty.
        w->CB_SetChange();
        QCOMPARE(parts(w).CB_Group->currentText(), QString());
        QCOMPARE(parts(w).CB_MessageName->count(), 0);
        const QByteArray before = readFile();
        // Percent is not in the list: findText gives -1, setting index -1 leaves the list without
        // a choice, and the handler must assign nothing.
        chooseMessage(QStringLiteral("Percent"));
        QCOMPARE(readFile(), before);
        // Zweite still has no element child.
        QVERIFY(!OnDisk().set("Zweite").child("element"));
        QCOMPARE(shownImage(picture(1)), stateImage(picture(1), EEIMG_GREEN));
    }

    void assigningAppendsElementAndSaves() {
        assign(2, QStringLiteral("Seven"));
        OnDisk disk;
        // A new assignment is appended as the last element of the set, with group and name as its
        // only children.
        const pugi::xml_node last = disk.set("Test").last_child();
        QCOMPARE(QString::fromUtf8(last.attribute("name").value()), QStringLiteral("Fader 3"));
        QCOMPARE(OnDisk::childNames(last), (QStringList{"group", "name"}));
        QCOMPARE(QString::fromUtf8(last.child_value("group")), QStringLiteral("G1"));
        QCOMPARE(QString::fromUtf8(last.child_value("name")), QStringLiteral("Seven"));
        // Still the target of the lists: still green, the hint names the assignment.
        QCOMPARE(shownImage(picture(2)), stateImage(picture(2), EEIMG_GREEN));
        QCOMPARE(picture(2)->Hint(), QStringLiteral("Fader 3\n\rG1\n\rSeven"));

        // A second choice rewrites the same node instead of adding one.
        chooseGroup(QStringLiteral("G2"));
        chooseMessage(QStringLiteral("Other"));
        OnDisk again;
        int count = 0;
        // Counting by name shows whether a second node was added for Fader 3.
        for (pugi::xml_node e : again.set("Test").children("element"))
            count += QString::fromUtf8(e.attribute("name").value()) == QStringLiteral("Fader 3");
        QCOMPARE(count, 1);
        QCOMPARE(QString::fromUtf8(again.set("Test").last_child().child_value("group")),
                 QStringLiteral("G2"));
    }

    void noAssignmentEntry() {
        // Without a selected element it only empties the message list and panel.
        w->ElementClicked(picture(1));
        w->Deselect();
        const QByteArray before = readFile();
        // Index 0 of the group list is the entry for no assignment.
        parts(w).CB_Group->setCurrentIndex(0);
        QCOMPARE(parts(w).CB_Group->currentText(), QStringLiteral("keine Zuordnung"));
        w->CB_GroupChange();
        // With no selection the file is left untouched.
        QCOMPARE(readFile(), before);
        QVERIFY(!parts(w).CB_MessageName->isEnabled());
        QCOMPARE(parts(w).CB_MessageName->count(), 0);

        // With Fader 2 selected its nodes go (also the duplicate in front of
        // the one that counts), and the file is saved.
        w->ElementClicked(picture(1));
        parts(w).CB_Group->setCurrentIndex(0);
        w->CB_GroupChange();
        OnDisk disk;
        // Both Fader 2 nodes are gone, while Fader 1, which uses the same message, remains.
        QVERIFY(!disk.set("Test").find_child_by_attribute("element", "name", "Fader 2"));
        QVERIFY(disk.set("Test").find_child_by_attribute("element", "name", "Fader 1"));
        // The element is still selected, hence green; its hint now reads as unassigned.
        QCOMPARE(shownImage(picture(1)), stateImage(picture(1), EEIMG_GREEN));
        QCOMPARE(picture(1)->Hint(), QStringLiteral("Fader 2\n\rKeine Zuordnung"));
        QVERIFY(!parts(w).Edit_MsgLeft->isEnabled());
    }

    // The panel names the message Apply changes and how many other elements
    // use it, whether it shows an element's message or one chosen in the lists.
    void panelNamesTheMessageApplyChanges_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("element");  // -1: no element, Fader14 chosen in the lists
        QTest::addColumn<QString>("line");
        // Fader 1 uses Fader14, and of the other elements only Fader 2 does, hence one further
        // element.
        QTest::newRow("Fader 1, Fader 2 uses it too") << "de" << 0
                                                      << "Übernehmen ändert die Message „Fader14“ der Gruppe "
                                                         "„G1“.\nEin weiteres Element benutzt sie auch.";
        // With no element selected, both Fader 1 and Fader 2 count as other users of Fader14.
        QTest::newRow("from the lists, two users")
            << "en" << -1
            << "Apply changes the message “Fader14” of the group “G1”.\n2 other elements use it too.";
        // 9 + 4 is Taste 5; nothing else uses Seven, so only the first line is shown.
        QTest::newRow("nobody else") << "de" << 9 + 4
                                     << "Übernehmen ändert die Message „Seven“ der Gruppe „G1“.";
    }
    void panelNamesTheMessageApplyChanges() {
        QFETCH(QString, language);
        QFETCH(int, element);
        QFETCH(QString, line);
        // The language is switched before the panel is filled, so the target line is built in it.
        w->SwitchLanguage(language);
        if (element == 0) {
            w->ElementClicked(picture(0));
        } else if (element < 0) {
            chooseGroup(QStringLiteral("G1"));
            chooseMessage(QStringLiteral("Fader14"));
        } else {
            assign(element, QStringLiteral("Seven"));
        }
        QCOMPARE(parts(w).lbPanelTarget->text(), line);
        w->Deselect();
        // With nothing selected the target line is empty.
        QCOMPARE(parts(w).lbPanelTarget->text(), QString());
    }

    // With Fader 1 the target, a new message is made, applied and corrected:
    // both edits land on the new message, the panel stays on it, and Fader 1's
    // message (used by Fader 2 as well) is never touched.
    void editsAfterANewMessageStayOnIt() {
        w->ElementClicked(picture(0));
        // Fader14's left template before any edit, used to show that it is never written.
        const QByteArray fader14 = QByteArray(OnDisk().message("G1", "Fader14").child_value("left"));
        // The prompt for the new message's name will answer Neu.
        boxes.setNextText(QStringLiteral("Neu"));
        w->Menu_Neue_Message_Click();
        QCOMPARE(parts(w).CB_MessageName->currentText(), QStringLiteral("Neu"));
        QVERIFY(parts(w).lbPanelTarget->text().contains(QStringLiteral("„Neu“")));
        // Two applies in a row: the second must land on Neu as well, not on Fader 1's assigned
        // message.
        for (const QString& typed : {QStringLiteral("B0,05,F1"), QStringLiteral("B0,06,F1")}) {
            parts(w).Edit_MsgLeft->setText(typed);
            w->bt_AenderungenUebernehmenClick();
            QCOMPARE(QString::fromUtf8(OnDisk().message("G1", "Neu").child_value("left")), typed);
            QCOMPARE(parts(w).Edit_MsgLeft->text(), typed);
            QVERIFY(parts(w).lbPanelTarget->text().contains(QStringLiteral("„Neu“")));
        }
        QCOMPARE(QByteArray(OnDisk().message("G1", "Fader14").child_value("left")), fader14);
        // Fader 1 stays selected.
        QCOMPARE(shownImage(picture(0)), stateImage(picture(0), EEIMG_GREEN));
        // No error box is shown along the way.
        QCOMPARE(boxes.texts(ScriptedDialogs::Kind::Error), QStringList{});
    }

    // Whatever changes the group list, the message list and the panel follow
    // it: nothing of the group or message shown before stays to be applied.
    void listsAndPanelFollowTheGroupList_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("another configuration") << "config" << QStringList{};
        QTest::newRow("another group") << "group" << QStringList{"Other"};
        // After Fader14 is deleted, the list holds G1's other messages in library order.
        QTest::newRow("message deleted")
            << "delete" << QStringList{"Seven", "Percent", "MaxZero", "Bare", "Button", "Broken"};
    }
    void listsAndPanelFollowTheGroupList() {
        QFETCH(QString, change);
        QFETCH(QStringList, messages);
        w->ElementClicked(picture(0));  // G1 / Fader14 in the lists and panel
        if (change == QStringLiteral("config")) {
            parts(w).CB_Set->setCurrentIndex(parts(w).CB_Set->findText(QStringLiteral("Zweite")));
            w->CB_SetChange();
        } else if (change == QStringLiteral("group")) {
            chooseGroup(QStringLiteral("G2"));
        } else {
            // Answers yes to the deletion question.
            boxes.setNextAnswer(true);
            w->Menu_Loesche_Message_Click();
        }
        QStringList listed;
        for (int i = 0; i < parts(w).CB_MessageName->count(); ++i)
            listed << parts(w).CB_MessageName->itemText(i);
        QCOMPARE(listed, messages);
        // Nothing in the list is chosen, and the panel is empty, its target line included.
        QCOMPARE(parts(w).CB_MessageName->currentText(), QString());
        QVERIFY(!TFormMainTestAccess::panelShowsMessage(*w));
        QCOMPARE(parts(w).Edit_MsgLeft->text(), QString());
        QCOMPARE(parts(w).lbPanelTarget->text(), QString());
    }

    // A message command with no message to act on says so and asks nothing,
    // also where a configuration was chosen after a message was shown; a
    // target that is no group is named.
    void messageCommandsThatCannotActSayWhy_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("box");
        // The same box for every command when no message is shown.
        const QString none = QStringLiteral("Sie haben keine Message ausgewählt");
        for (const char* command : {"delete", "rename", "duplicate", "move", "copy"})
            QTest::newRow(command) << command << none;
        // A move whose chosen target group does not exist names that group instead.
        QTest::newRow("move to no group") << "move to Nirgends"
                                          << "Es gibt keine Gruppe „Nirgends“.";
    }
    void messageCommandsThatCannotActSayWhy() {
        QFETCH(QString, command);
        QFETCH(QString, box);
        w->ElementClicked(picture(0));
        if (command.startsWith(QStringLiteral("move to"))) {
            // Fader 1's message stays shown; only the group prompt gives a group that does not
            // exist.
            boxes.setNextGroup(QStringLiteral("Nirgends"));
        } else {
            // Choosing Zweite leaves no message to act on, although one was shown before.
            parts(w).CB_Set->setCurrentIndex(parts(w).CB_Set->findText(QStringLiteral("Zweite")));
            w->CB_SetChange();
        }
        // Answers that would act, should anything be asked.
        boxes.setNextAnswer(true);
        boxes.setNextText(QStringLiteral("Anders"));
        const QByteArray before = readFile();
        if (command == QStringLiteral("delete")) w->Menu_Loesche_Message_Click();
        if (command == QStringLiteral("rename")) w->Menu_Umbenenne_Message_Click();
        if (command == QStringLiteral("duplicate")) w->Menu_Dupliziere_Message_Click();
        if (command.startsWith(QStringLiteral("move"))) w->Menu_Schiebe_Message_In_Andere_Gruppe_Click();
        if (command == QStringLiteral("copy")) w->Menu_Kopiere_Message_In_Andere_Gruppe_Click();
        // Each command shows just its one error box, asks no question and shows no prompt.
        QCOMPARE(boxes.texts(ScriptedDialogs::Kind::Error), QStringList{box});
        QCOMPARE(boxes.texts(ScriptedDialogs::Kind::Question), QStringList{});
        QCOMPARE(boxes.texts(ScriptedDialogs::Kind::Prompt), QStringList{});
        QCOMPARE(readFile(), before);
    }

    // ---------------------------------------------------------------- panel layout

    void modeLayout_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("element");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        // Columns: element index; mode button (0 14-bit, 1 7-bit, 2 button, 3 jog wheel); the
        // captions over the left and right templates. Some pairs of element and mode show no
        // caption at all.
        QTest::newRow("fader 14") << "de" << 0 << 0 << "Fader (High: F1, Low: F2):"
                                  << "";
        QTest::newRow("fader 14 en") << "en" << 8 << 0 << "Fader (high: F1, low: F2):"
                                     << "";
        QTest::newRow("fader 7") << "de" << 3 << 1 << "Fader (Wert: F1):"
                                 << "";
        QTest::newRow("fader button") << "de" << 3 << 2 << ""
                                      << "";
        QTest::newRow("button 14") << "de" << 12 << 0 << ""
                                   << "";
        QTest::newRow("button") << "de" << 9 << 2 << "Taste drücken:"
                                << "Taste loslassen:";
        QTest::newRow("button en") << "en" << 28 << 2 << "Button pressed:"
                                   << "Button released:";
        QTest::newRow("encoder 14") << "de" << 29 << 0 << "Drehregler (High: F1, Low: F2):"
                                    << "";
        QTest::newRow("encoder 7 en") << "en" << 46 << 1 << "Inc. knob (value F1):"
                                      << "";
        QTest::newRow("encoder button") << "de" << 40 << 2 << "Drehregler links:"
                                        << "Drehregler rechts:";
        QTest::newRow("encoder button en") << "en" << 30 << 2 << "Inc. knob turned to left:"
                                           << "Inc. knob turned to right:";
        QTest::newRow("jog shuttle button") << "de" << 47 << 2 << ""
                                            << "";
        QTest::newRow("jog wheel 14") << "de" << 63 << 0 << ""
                                      << "";
        QTest::newRow("fader jog") << "de" << 0 << 3 << "JogWheel-Bewegung"
                                   << "";
        QTest::newRow("button jog en") << "en" << 15 << 3 << "Jogwheel"
                                       << "";
        QTest::newRow("jog wheel jog") << "de" << 48 << 3 << "JogWheel-Bewegung"
                                       << "";
    }
    void modeLayout() {
        QFETCH(QString, language);
        QFETCH(int, element);
        QFETCH(int, item);
        QFETCH(QString, left);
        QFETCH(QString, right);
        TFormMainTestAccess::language(*w) = language;
        // Fader14 is 14-bit, so clicking mode 0 changes nothing.
        assign(element, QStringLiteral("Fader14"));
        parts(w).RG_ModeItems[static_cast<std::size_t>(item)]->click();
        QCOMPARE(parts(w).LabelLinksDruecken->text(), left);
        QCOMPARE(parts(w).LabelRechtsLoslassen->text(), right);
        // Only button mode shows and enables the right template.
        const bool buttonMode = item == 2;
        QCOMPARE(!parts(w).Edit_MsgRight->isHidden(), buttonMode);
        QCOMPARE(parts(w).Edit_MsgRight->isEnabled(), buttonMode);
        // Button and jog-wheel modes force full range and lock the choice.
        const bool rangeFree = item < 2;
        for (QRadioButton* rb : {parts(w).rb_Range_Full, parts(w).rb_Range_Part, parts(w).rb_Range_Percent})
            QCOMPARE(rb->isEnabled(), rangeFree);
        if (!rangeFree) {
            QVERIFY(parts(w).rb_Range_Full->isChecked());
            QCOMPARE(w->GetRange(), RANGE_FULL);
            QCOMPARE(rangeTexts(), (QStringList{"", "", "", ""}));
            QVERIFY(!parts(w).Ed_Max->isEnabled());
        }
        // The mode buttons map onto TMode in order, so item 0 is TMode(1).
        QCOMPARE(w->GetMode(), TMode(item + 1));
        // Item 0 is Fader14's stored mode, so only that click leaves nothing to apply.
        QVERIFY(parts(w).bt_AenderungenUebernehmen->isEnabled() == (item != 0));
    }

    // The captions over the templates speak the language switched to while a
    // message is shown, and what the user has typed stays.
    void templateCaptionsFollowTheLanguageSwitch_data() {
        QTest::addColumn<int>("element");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("german");   // left, right
        QTest::addColumn<QStringList>("english");  // left, right
        QTest::newRow("button") << 9 << "Button" << QStringList{"Taste drücken:", "Taste loslassen:"}
                                << QStringList{"Button pressed:", "Button released:"};
        QTest::newRow("encoder button")
            << 30 << "Button" << QStringList{"Drehregler links:", "Drehregler rechts:"}
            << QStringList{"Inc. knob turned to left:", "Inc. knob turned to right:"};
        QTest::newRow("fader 14") << 0 << "Fader14" << QStringList{"Fader (High: F1, Low: F2):", ""}
                                  << QStringList{"Fader (high: F1, low: F2):", ""};
        // Element 46 is an encoder and Seven is 7-bit, hence the single-value caption.
        QTest::newRow("encoder 7") << 46 << "Seven" << QStringList{"Drehregler (Wert F1):", ""}
                                   << QStringList{"Inc. knob (value F1):", ""};
    }
    void templateCaptionsFollowTheLanguageSwitch() {
        QFETCH(int, element);
        QFETCH(QString, message);
        QFETCH(QStringList, german);
        QFETCH(QStringList, english);
        assign(element, message);
        const auto captions = [this] {
            return QStringList{parts(w).LabelLinksDruecken->text(), parts(w).LabelRechtsLoslassen->text()};
        };
        QCOMPARE(captions(), german);
        // Typed text that must survive both language switches.
        parts(w).Edit_MsgLeft->setText(QStringLiteral("B0,09,F1"));

        parts(w).Menu_Sprache_English_->trigger();
        QCOMPARE(captions(), english);
        QCOMPARE(parts(w).Edit_MsgLeft->text(), QStringLiteral("B0,09,F1"));
        // The typed change still counts as not yet applied after the switch.
        QVERIFY(parts(w).bt_AenderungenUebernehmen->isEnabled());
        parts(w).Menu_Sprache_Deutsch_->trigger();
        QCOMPARE(captions(), german);

        // An empty panel stays without captions in either language.
        w->Deselect();
        parts(w).Menu_Sprache_English_->trigger();
        QCOMPARE(captions(), (QStringList{"", ""}));
    }

    void buttonModeAndBack() {
        assign(2, QStringLiteral("Fader14"));
        // Fader14 is loaded with absolute range, so Part is checked.
        QVERIFY(parts(w).rb_Range_Part->isChecked());
        parts(w).RG_ModeItems[2]->click();
        // Button mode forces full range.
        QVERIFY(parts(w).rb_Range_Full->isChecked());
        QVERIFY(!parts(w).rb_Range_Part->isChecked());
        // Back in 14-bit mode the range buttons are free again, but full range stays chosen and
        // its edits stay empty.
        parts(w).RG_ModeItems[0]->click();
        QVERIFY(parts(w).Edit_MsgRight->isHidden());
        QVERIFY(parts(w).rb_Range_Part->isEnabled());
        QVERIFY(parts(w).rb_Range_Full->isChecked());
        QCOMPARE(rangeTexts(), (QStringList{"", "", "", ""}));
    }

    // ---------------------------------------------------------------- range display

    void rangeDisplay_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("range");      // which button to click, "" for as loaded
        QTest::addColumn<QStringList>("shown");  // Max, Min, Step, Start
        QTest::addColumn<bool>("applyEnabled");
        // Fader14 is shown as loaded, with its 14-bit values as stored.
        QTest::newRow("14 bit as stored") << "Fader14"
                                          << "" << QStringList{"16383", "0", "1", "0"} << false;
        // Seven as percent: 16383 gives 100, 0 gives 0, step 129 gives 1 and start 8256 gives 50.
        QTest::newRow("7 bit as percent") << "Seven"
                                          << "percent" << QStringList{"100", "0", "1", "50"} << true;
        // Percent's stored 2047, 163 and 8191 in 7 bits are about 15.9, 1.3 and 63.5, shown as 16,
        // 1 and 63; 16383 gives 127.
        QTest::newRow("percent as 7 bit") << "Percent"
                                          << "abs" << QStringList{"127", "16", "1", "63"} << true;
        // Bare stores no range values, so absolute range shows the 14-bit defaults, and switching
        // range counts as a change.
        QTest::newRow("full range reads defaults") << "Bare"
                                                   << "abs" << QStringList{"16383", "0", "1", "0"} << true;
        QTest::newRow("full range clears") << "Seven"
                                           << "full" << QStringList{"", "", "", ""} << true;
    }
    void rangeDisplay() {
        QFETCH(QString, message);
        QFETCH(QString, range);
        QFETCH(QStringList, shown);
        QFETCH(bool, applyEnabled);
        assign(2, message);
        if (range == QStringLiteral("abs")) clickRange(parts(w).rb_Range_Part);
        if (range == QStringLiteral("percent")) clickRange(parts(w).rb_Range_Percent);
        if (range == QStringLiteral("full")) clickRange(parts(w).rb_Range_Full);
        QCOMPARE(rangeTexts(), shown);
        // The percent sign shows only in percent range.
        QCOMPARE(parts(w).Lb_percent1->text(),
                 w->GetRange() == RANGE_PERCENT ? QStringLiteral("%") : QString());
        QCOMPARE(parts(w).bt_AenderungenUebernehmen->isEnabled(), applyEnabled);
    }

    // Clicking the range or mode already chosen changes nothing: the values
    // typed into the range edits stay, and the choice stays checked.
    void clickingTheChosenRangeOrModeKeepsTypedValues_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("button");
        QTest::newRow("absolute") << "Fader14"
                                  << "abs";
        QTest::newRow("percent") << "Percent"
                                 << "percent";
        QTest::newRow("7-bit mode") << "Seven"
                                    << "mode7";
        QTest::newRow("14-bit mode") << "Fader14"
                                     << "mode14";
    }
    void clickingTheChosenRangeOrModeKeepsTypedValues() {
        QFETCH(QString, message);
        QFETCH(QString, button);
        assign(2, message);
        QAbstractButton* target = button == QStringLiteral("abs")       ? parts(w).rb_Range_Part
                                  : button == QStringLiteral("percent") ? parts(w).rb_Range_Percent
                                  : button == QStringLiteral("mode7")   ? parts(w).RG_ModeItems[1]
                                                                        : parts(w).RG_ModeItems[0];
        // The button is already checked by the loaded message.
        QVERIFY(target->isChecked());
        const TRange range = w->GetRange();
        const TMode mode = w->GetMode();
        parts(w).Ed_Max->setText(QStringLiteral("99"));
        parts(w).Ed_Start->setText(QStringLiteral("7"));
        // A click on the checked button must not reload the range values.
        target->click();
        QVERIFY(target->isChecked());
        QCOMPARE(w->GetRange(), range);
        QCOMPARE(w->GetMode(), mode);
        QCOMPARE(parts(w).Ed_Max->text(), QStringLiteral("99"));
        QCOMPARE(parts(w).Ed_Start->text(), QStringLiteral("7"));
        // The typed values still count as not yet applied.
        QVERIFY(parts(w).bt_AenderungenUebernehmen->isEnabled());
        // The keyboard's Space on the focused choice is the same click.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Space);
        QVERIFY(target->isChecked());
        QCOMPARE(parts(w).Ed_Max->text(), QStringLiteral("99"));
    }

    void changeDetectionFollowsRealEdits() {
        assign(2, QStringLiteral("Seven"));
        QVERIFY(!parts(w).bt_AenderungenUebernehmen->isEnabled());
        // Seven's start shows as 64, so 65 differs from the stored value.
        parts(w).Ed_Start->setText(QStringLiteral("65"));
        QVERIFY(parts(w).bt_AenderungenUebernehmen->isEnabled());
        // Typing the stored value back turns Apply off again: detection compares with the loaded
        // values, not with whether keys were pressed.
        parts(w).Ed_Start->setText(QStringLiteral("64"));
        QVERIFY(!parts(w).bt_AenderungenUebernehmen->isEnabled());
        // A trailing blank is a real change of the template text.
        parts(w).Edit_MsgLeft->setText(QStringLiteral("B0,07,F1 "));
        QVERIFY(parts(w).bt_AenderungenUebernehmen->isEnabled());
    }

    // ---------------------------------------------------------------- apply

    void applyStoresConvertedValues_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("typed");   // Max, Min, Step, Start; "" leaves the edit alone
        QTest::addColumn<QStringList>("stored");  // max, min, step, start on disk
        QTest::addColumn<QStringList>("reshown");
        // Seven in 7 bits: max 64 is stored as 64 × 129 = 8256; min, step and start keep 0, 129
        // and 8256 and show again as 0, 1 and 64.
        QTest::newRow("7 bit 64 -> 8256")
            << "Seven"
            << ""
            << "C" << QStringList{"64", "", "", ""} << QStringList{"8256", "0", "129", "8256"}
            << QStringList{"64", "0", "1", "64"};
        // The German locale reads the comma as decimal point; min 12,5 is stored as 2047, the
        // value already there, and the panel shows 100, 12, 1, 50 again.
        QTest::newRow("percent 12,5 German")
            << "Percent"
            << ""
            << "de" << QStringList{"", "12,5", "", ""} << QStringList{"16383", "2047", "163", "8191"}
            << QStringList{"100", "12", "1", "50"};
        // Full range stores empty range children and shows empty edits.
        QTest::newRow("full range empties") << "Seven"
                                            << "full"
                                            << "C" << QStringList{"", "", "", ""}
                                            << QStringList{"", "", "", ""} << QStringList{"", "", "", ""};
    }
    void applyStoresConvertedValues() {
        QFETCH(QString, message);
        QFETCH(QString, range);
        QFETCH(QString, locale);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, reshown);
        // Number parsing follows the default locale set here.
        QLocale::setDefault(locale == QStringLiteral("de") ? QLocale(QLocale::German, QLocale::Germany)
                                                           : QLocale::c());
        assign(2, message);
        if (range == QStringLiteral("percent")) clickRange(parts(w).rb_Range_Percent);
        if (range == QStringLiteral("full")) clickRange(parts(w).rb_Range_Full);
        const std::array<QLineEdit*, 4> edits = {parts(w).Ed_Max, parts(w).Ed_Min, parts(w).Ed_Step,
                                                 parts(w).Ed_Start};
        // An empty typed entry leaves that edit as loaded.
        for (std::size_t i = 0; i < 4; ++i)
            if (!typed[int(i)].isEmpty()) edits[i]->setText(typed[int(i)]);
        QVERIFY(parts(w).bt_AenderungenUebernehmen->isEnabled());
        parts(w).bt_AenderungenUebernehmen->click();
        // No box at all: the values were accepted.
        QCOMPARE(boxes.count(), std::size_t{0});

        OnDisk disk;
        const pugi::xml_node node = disk.message("G1", message.toUtf8().constData());
        QStringList onDisk;
        for (const char* child : {"max", "min", "step", "start"})
            onDisk << QString::fromUtf8(node.child_value(child));
        QCOMPARE(onDisk, stored);
        // The element is selected again and shows what was saved, unchanged.
        QCOMPARE(TFormMainTestAccess::selectedElement(*w), 2);
        QCOMPARE(rangeTexts(), reshown);
        // The reloaded values equal the stored ones, so Apply is off.
        QVERIFY(!parts(w).bt_AenderungenUebernehmen->isEnabled());
    }

    // Enter in any edit of the panel applies like the apply button; with
    // nothing edited it writes nothing.
    void enterInAnEditApplies_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");  // "" leaves the edit as shown
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("stored");
        // Seven's max typed as 64 is stored as 8256.
        QTest::newRow("7-bit max") << "max"
                                   << "64"
                                   << "max"
                                   << "8256";
        QTest::newRow("template") << "left"
                                  << "B0,08,F1"
                                  << "left"
                                  << "B0,08,F1";
        QTest::newRow("start") << "start"
                               << "0"
                               << "start"
                               << "0";
        // Enter in Min with nothing typed: the file stays byte for byte, and max keeps its stored
        // 16383.
        QTest::newRow("nothing edited") << "min"
                                        << ""
                                        << "max"
                                        << "16383";
    }
    void enterInAnEditApplies() {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, child);
        QFETCH(QString, stored);
        assign(2, QStringLiteral("Seven"));
        QLineEdit* target = edit == QStringLiteral("left")  ? parts(w).Edit_MsgLeft
                            : edit == QStringLiteral("max") ? parts(w).Ed_Max
                            : edit == QStringLiteral("min") ? parts(w).Ed_Min
                                                            : parts(w).Ed_Start;
        const QByteArray before = readFile();
        if (!typed.isEmpty()) target->setText(typed);
        QTest::keyClick(target, Qt::Key_Return);
        // The whole file must stay unchanged only in the case without an edit.
        if (typed.isEmpty()) QCOMPARE(readFile(), before);
        QCOMPARE(QString::fromUtf8(OnDisk().message("G1", "Seven").child_value(child.toUtf8().constData())),
                 stored);
        QVERIFY(!parts(w).bt_AenderungenUebernehmen->isEnabled());
        QCOMPARE(boxes.count(), std::size_t{0});
    }

    // A focused button of the window answers Enter as well as Space.
    void focusedButtonsAnswerEnter_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::newRow("apply, Return") << "apply" << int(Qt::Key_Return);
        QTest::newRow("apply, Enter") << "apply" << int(Qt::Key_Enter);
        QTest::newRow("send, Return") << "send" << int(Qt::Key_Return);
    }
    void focusedButtonsAnswerEnter() {
        QFETCH(QString, button);
        QFETCH(int, key);
        assign(2, QStringLiteral("Seven"));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        if (button == QStringLiteral("apply")) {
            // A real edit, so Apply is enabled and the key has something to write: 64 becomes
            // 8256.
            parts(w).Ed_Max->setText(QStringLiteral("64"));
            parts(w).bt_AenderungenUebernehmen->setFocus();
            QTest::keyClick(parts(w).bt_AenderungenUebernehmen, Qt::Key(key));
            QCOMPARE(QString::fromUtf8(OnDisk().message("G1", "Seven").child_value("max")),
                     QStringLiteral("8256"));
        } else {
            // No MIDI ports here: the send command answers with its error box.
            parts(w).btSend->setFocus();
            QTest::keyClick(parts(w).btSend, Qt::Key(key));
            QCOMPARE(boxes.texts(ScriptedDialogs::Kind::Error).size(), 1);
        }
    }

    void applyWritesChildrenInOrderAndTemplatesAsTyped() {
        assign(2, QStringLiteral("Bare"));
        // 7-bit mode on Bare, which stored no children at all.
        parts(w).RG_ModeItems[1]->click();
        clickRange(parts(w).rb_Range_Part);
        // Max 100 in 7 bits is stored as 100 × 129 = 12900.
        parts(w).Ed_Max->setText(QStringLiteral("100"));
        // Lower case and uneven spacing are stored as typed, not normalised.
        parts(w).Edit_MsgLeft->setText(QStringLiteral("b0 07  7f"));
        w->Aenderungen_uebernehmen();
        OnDisk disk;
        const pugi::xml_node node = disk.message("G1", "Bare");
        // Apply writes all eight children in this fixed order, the right template included even in
        // 7-bit mode.
        QCOMPARE(OnDisk::childNames(node),
                 (QStringList{"range", "min", "max", "step", "start", "mode", "right", "left"}));
        QCOMPARE(QString::fromUtf8(node.child_value("left")), QStringLiteral("b0 07  7f"));
        QCOMPARE(QString::fromUtf8(node.child_value("mode")), QStringLiteral("7"));
        QCOMPARE(QString::fromUtf8(node.child_value("range")), QStringLiteral("absolute"));
        QCOMPARE(QString::fromUtf8(node.child_value("max")), QStringLiteral("12900"));
        // The assignment itself is untouched by an apply.
        QCOMPARE(QString::fromUtf8(disk.set("Test").last_child().child_value("name")),
                 QStringLiteral("Bare"));

        // An empty template is a template: it is stored, not silently skipped.
        parts(w).Edit_MsgLeft->clear();
        w->Aenderungen_uebernehmen();
        OnDisk again;
        QVERIFY(again.message("G1", "Bare").child("left"));
        QCOMPARE(QString::fromUtf8(again.message("G1", "Bare").child_value("left")), QString());
        QCOMPARE(boxes.count(), std::size_t{0});
    }

    void applyRefusesBadValues_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("item");  // mode to click, -1 keeps the loaded one
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");  // a part of the error text
        // An empty part matches any text, so only the template rows check a byte position.
        QTest::addColumn<QString>("where");     // the byte a refused template names
        // A single hex digit is not a byte; the error shows the whole text and names Byte 2.
        QTest::newRow("lone digit") << "Seven" << -1 << ""
                                    << "C"
                                    << "left"
                                    << "B0,7,FE"
                                    << "Fehler: Dies ist keine gültige Hexadezimalwert-Kette (B0,7,FE)"
                                    << "Byte 2: ";
        // Button is loaded in button mode, so the right template is checked too, and a semicolon
        // is not accepted between bytes.
        QTest::newRow("right in button mode")
            << "Button" << -1 << ""
            << "C"
            << "right"
            << "90;3C"
            << "Fehler: Dies ist keine gültige Hexadezimalwert-Kette (90;3C)"
            << "Byte 2: ";
        // 16384 is one past the 14-bit maximum.
        QTest::newRow("14 bit too big") << "Fader14" << -1 << ""
                                        << "C"
                                        << "max"
                                        << "16384"
                                        << "0 bis 16383"
                                        << "";
        // Exponent notation is not accepted as a whole number, and the error names the step field.
        QTest::newRow("14 bit not a number") << "Fader14" << -1 << ""
                                             << "C"
                                             << "step"
                                             << "1e3"
                                             << "Schrittweite"
                                             << "";
        // 128 is one past the 7-bit maximum.
        QTest::newRow("7 bit too big") << "Seven" << -1 << ""
                                       << "C"
                                       << "start"
                                       << "128"
                                       << "0 bis 127"
                                       << "";
        // Percent range allows 0 to 100; here with the German comma.
        QTest::newRow("percent too big") << "Percent" << -1 << ""
                                         << "de"
                                         << "max"
                                         << "100,5"
                                         << "0 bis 100"
                                         << "";
        // Under the German locale a point is refused, and the error names the comma as the
        // expected separator.
        QTest::newRow("percent wrong separator") << "Percent" << -1 << ""
                                                 << "de"
                                                 << "min"
                                                 << "12.5"
                                                 << "\",\""
                                                 << "";
        // Two separators under the C locale; the error names the Min field.
        QTest::newRow("percent two separators") << "Percent" << -1 << ""
                                                << "C"
                                                << "min"
                                                << "1.2.3"
                                                << "Min"
                                                << "";
    }
    void applyRefusesBadValues() {
        QFETCH(QString, message);
        QFETCH(int, item);
        QFETCH(QString, range);
        QFETCH(QString, locale);
        QFETCH(QString, edit);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QString, where);
        QLocale::setDefault(locale == QStringLiteral("de") ? QLocale(QLocale::German, QLocale::Germany)
                                                           : QLocale::c());
        assign(2, message);
        if (item >= 0) parts(w).RG_ModeItems[static_cast<std::size_t>(item)]->click();
        // A valid change elsewhere first: it must not be written either.
        parts(w).Edit_MsgLeft->setText(QStringLiteral("B0,08,F1"));
        QLineEdit* target = edit == QStringLiteral("left")    ? parts(w).Edit_MsgLeft
                            : edit == QStringLiteral("right") ? parts(w).Edit_MsgRight
                            : edit == QStringLiteral("max")   ? parts(w).Ed_Max
                            : edit == QStringLiteral("min")   ? parts(w).Ed_Min
                            : edit == QStringLiteral("step")  ? parts(w).Ed_Step
                                                              : parts(w).Ed_Start;
        target->setText(text);
        const QByteArray before = readFile();
        parts(w).bt_AenderungenUebernehmen->click();
        const QStringList errors = boxes.texts(ScriptedDialogs::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(expected), qPrintable(errors[0]));
        QVERIFY2(errors[0].contains(text), qPrintable(errors[0]));
        QVERIFY2(errors[0].contains(where), qPrintable(errors[0]));
        // Nothing is written, not even the valid template change made first.
        QCOMPARE(readFile(), before);
        // The refused text stays in its edit for correction, and Apply stays enabled.
        QCOMPARE(target->text(), text);
        QVERIFY(parts(w).bt_AenderungenUebernehmen->isEnabled());
    }

    // ---------------------------------------------------------------- builder

    // Kind, channel, number and form chosen in the builder become the
    // template text and mode a user could have typed, and Apply stores them.
    void builderWritesTemplatesAndMode() {
        assign(2, QStringLiteral("Seven"));
        auto* kind = w->findChild<QComboBox*>(QStringLiteral("cbBuilderKind"));
        auto* channel = w->findChild<QSpinBox*>(QStringLiteral("sbBuilderChannel"));
        auto* number = w->findChild<QComboBox*>(QStringLiteral("cbBuilderNumber"));
        auto* form = w->findChild<QComboBox*>(QStringLiteral("cbBuilderForm"));
        QVERIFY(kind && channel && number && form);
        // Sets the index and emits activated, the signal a user's choice sends; setCurrentIndex on
        // its own does not emit it.
        const auto choose = [](QComboBox* box, int index) {
            box->setCurrentIndex(index);
            emit box->activated(index);
        };
        // Channel 3 turns status B0 into B2: the channel, counted from 1, is added to the low
        // nibble.
        channel->setValue(3);
        QCOMPARE(parts(w).Edit_MsgLeft->text(), QStringLiteral("B2,07,F1"));
        choose(kind, kind->findText(QStringLiteral("Note")));
        // Alt+3 leads to the number with its text chosen, to be typed over.
        w->findChild<QAction*>(QStringLiteral("Menu_Builder_Number_"))->trigger();
        QVERIFY(number->lineEdit()->hasSelectedText());
        // C3 gives note byte 3C; a note on channel 3 has status 92, and choosing a note switches
        // the panel to 7-bit mode.
        QTest::keyClicks(number->lineEdit(), QStringLiteral("C3"));
        QCOMPARE(parts(w).Edit_MsgLeft->text(), QStringLiteral("92,3C,F1"));
        QVERIFY(parts(w).RG_ModeItems[1]->isChecked());
        // The 127 / 0 form makes a button: the left template ends in 7F, the right in 00, and the
        // mode becomes button.
        choose(form, form->findText(QStringLiteral("127 / 0")));
        QVERIFY(parts(w).RG_ModeItems[2]->isChecked());
        QCOMPARE(parts(w).Edit_MsgLeft->text(), QStringLiteral("92,3C,7F"));
        QCOMPARE(parts(w).Edit_MsgRight->text(), QStringLiteral("92,3C,00"));
        // Ctrl+Return applies from wherever the focus is, as the menu says.
        QAction* apply = w->findChild<QAction*>(QStringLiteral("Menu_Builder_Apply_"));
        QCOMPARE(apply->shortcut(), QKeySequence(QStringLiteral("Ctrl+Return")));
        apply->trigger();
        const OnDisk disk;
        const pugi::xml_node stored = disk.message("G1", "Seven");
        QCOMPARE(QString::fromUtf8(stored.child_value("left")), QStringLiteral("92,3C,7F"));
        QCOMPARE(QString::fromUtf8(stored.child_value("right")), QStringLiteral("92,3C,00"));
        // The stored mode must equal whatever Button, a button-mode message, stores.
        QCOMPARE(QString::fromUtf8(stored.child_value("mode")),
                 QString::fromUtf8(disk.message("G1", "Button").child_value("mode")));
    }

    // Typed templates are read back into the builder; a wrong byte is named
    // beside the field and Apply stays allowed.
    void builderShowsWhatWasTyped_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("kind");
        // B3 is a controller on channel 4, and 0A is controller 10.
        QTest::newRow("controller") << "de"
                                    << "B3,0A,F1" << QStringLiteral("CC 10 · Kan. 4") << "Controller";
        QTest::newRow("controller en") << "en"
                                       << "B3,0A,F1" << QStringLiteral("CC 10 · ch 4") << "Controller";
        // 87 has its high bit set, so it is no data byte; Apply stays allowed anyway.
        QTest::newRow("not a data byte") << "de"
                                         << "B0,87,F1"
                                         << "Byte 2: 87 ist kein Datenbyte"
                                         << "";
        // F0 to F7 is read as system exclusive with its byte count, and the kind list then shows
        // nothing.
        QTest::newRow("system exclusive") << "en"
                                          << "F0,00,F7"
                                          << "SysEx (3 bytes)"
                                          << "";
    }
    void builderShowsWhatWasTyped() {
        QFETCH(QString, language);
        QFETCH(QString, typed);
        QFETCH(QString, note);
        QFETCH(QString, kind);
        w->SwitchLanguage(language);
        assign(2, QStringLiteral("Seven"));
        parts(w).Edit_MsgLeft->setText(typed);
        const auto* shown = w->findChild<QLabel*>(QStringLiteral("lbBuilderLeft"));
        QVERIFY2(shown->text().contains(note), qPrintable(shown->text()));
        QCOMPARE(w->findChild<QComboBox*>(QStringLiteral("cbBuilderKind"))->currentText(), kind);
        QVERIFY(parts(w).bt_AenderungenUebernehmen->isEnabled());
    }

    // Choosing another group leaves no message chosen while the panel still
    // shows the element's message. An apply then has nothing to write into,
    // also where the new group holds a message whose name is missing or empty.
    void applyWithoutAChosenMessageWritesNothing_data() {
        QTest::addColumn<QByteArray>("nameless");
        QTest::newRow("no name attribute") << QByteArray("<message><left>F0,01</left></message>");
        QTest::newRow("empty name") << QByteArray("<message name=\"\"><left>F0,01</left></message>");
    }
    void applyWithoutAChosenMessageWritesNothing() {
        QFETCH(QByteArray, nameless);
        QByteArray library(kLibrary);
        // Puts the nameless message into G2, right after Other.
        library.replace("<messagegroup name=\"G2\"><message name=\"Other\"/>",
                        "<messagegroup name=\"G2\"><message name=\"Other\"/>" + nameless);
        restartWith(library);
        w->ElementClicked(picture(0));  // G1 / Fader14 in the panel
        chooseGroup(QStringLiteral("G2"));
        // The empty list text must not pick up the nameless message as the target of the apply.
        QCOMPARE(parts(w).CB_MessageName->currentText(), QString());
        parts(w).Edit_MsgLeft->setText(QStringLiteral("B0,08,F1"));
        const QByteArray before = readFile();
        w->Aenderungen_uebernehmen();
        QCOMPARE(readFile(), before);
        QCOMPARE(boxes.count(), std::size_t{0});
    }

    // ---------------------------------------------------------------- description

    void descriptionWrittenOnKeyRelease_data() {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("stored");
        // A description is stored as one attribute: lines are joined by #, a line holding a blank
        // or a quote is put in quotes, and its quotes are doubled.
        QTest::newRow("one plain line") << "x"
                                        << "x";
        QTest::newRow("blank quoted") << "a b\nc"
                                      << "\"a b\"#c";
        QTest::newRow("quote doubled") << "say \"hi\""
                                       << "\"say \"\"hi\"\"\"";
        QTest::newRow("trailing line break") << "abc\n"
                                             << "abc#";
    }
    void descriptionWrittenOnKeyRelease() {
        QFETCH(QString, memo);
        QFETCH(QString, stored);
        parts(w).MemoDescription->setPlainText(memo);
        // The key release is what triggers the save.
        QTest::keyRelease(parts(w).MemoDescription, Qt::Key_X);
        OnDisk disk;
        QCOMPARE(QString::fromUtf8(disk.set("Test").attribute("description").value()), stored);
        // Only the shown set's attribute is written.
        QVERIFY(!disk.set("Zweite").attribute("description"));
        // Read back the way the window reads it when the configuration is chosen.
        w->CB_SetChange();
        QCOMPARE(parts(w).MemoDescription->toPlainText(), memo);
    }

    // XML cannot hold the character 0; pasted text that carries one must
    // not cut the description short at that point.
    void descriptionKeepsTheTextAroundANulCharacter() {
        QString memo = QStringLiteral("vor");
        memo += QChar(0);
        memo += QStringLiteral("nach\nzweite Zeile");
        parts(w).MemoDescription->setPlainText(memo);
        QTest::keyRelease(parts(w).MemoDescription, Qt::Key_V);
        {
            OnDisk disk;
            // The 0 character is dropped and the text on both sides kept: "vor" and "nach" joined,
            // then # and the quoted second line.
            QCOMPARE(QString::fromUtf8(disk.set("Test").attribute("description").value()),
                     QStringLiteral("vornach#\"zweite Zeile\""));
        }
        // A further key that changes nothing leaves the file alone.
        const QByteArray before = readFile();
        QTest::keyRelease(parts(w).MemoDescription, Qt::Key_Shift);
        QCOMPARE(readFile(), before);
    }

    // Another program rewrote the file: the first change after that is
    // refused with one box, the editor then shows the file as it now is,
    // and the next change is saved on top of it.
    void changeAfterAnotherProgramWroteTheFile() {
        QByteArray other(kLibrary);
        // Adds a set Fremd, so the reload can be seen in the set list.
        other.replace("<set name=\"Zweite\"/>", "<set name=\"Zweite\"/>\n    <set name=\"Fremd\"/>");
        {
            QFile f(documentPath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(other);
        }
        boxes.clear();
        parts(w).MemoDescription->setPlainText(QStringLiteral("eins"));
        QTest::keyRelease(parts(w).MemoDescription, Qt::Key_S);
        // One box, saying that another program changed the file.
        QCOMPARE(boxes.count(), std::size_t(1));
        QVERIFY2(boxes.shown()[0].text.contains(QStringLiteral("von einem anderen Programm")),
                 qPrintable(boxes.shown()[0].text));
        // The refused change wrote nothing; the file is as the other program left it.
        QCOMPARE(readFile(), other);
        QVERIFY(parts(w).CB_Set->findText(QStringLiteral("Fremd")) >= 0);
        // The reload keeps Test chosen.
        QCOMPARE(parts(w).CB_Set->currentText(), QStringLiteral("Test"));

        parts(w).MemoDescription->setPlainText(QStringLiteral("zwei"));
        QTest::keyRelease(parts(w).MemoDescription, Qt::Key_I);
        // No further box: the second change is saved on top of the other program's version, which
        // keeps Fremd.
        QCOMPARE(boxes.count(), std::size_t(1));
        OnDisk disk;
        QVERIFY(disk.set("Fremd"));
        QCOMPARE(QString::fromUtf8(disk.set("Test").attribute("description").value()),
                 QStringLiteral("zwei"));
    }

    // Text that arrives without a key (mouse paste, drop, context-menu undo)
    // is kept like typed text; merely showing a configuration writes nothing.
    void descriptionChangedWithoutKeyIsKept_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("stored");
        QTest::newRow("pasted") << "paste"
                                << "eingefügt";
        QTest::newRow("cleared") << "clear"
                                 << "";
    }
    void descriptionChangedWithoutKeyIsKept() {
        QFETCH(QString, edit);
        QFETCH(QString, stored);
        if (edit == QStringLiteral("clear")) {
            parts(w).MemoDescription->setPlainText(QStringLiteral("alt"));
            QTest::keyRelease(parts(w).MemoDescription, Qt::Key_T);
            QCOMPARE(QString::fromUtf8(OnDisk().set("Test").attribute("description").value()),
                     QStringLiteral("alt"));
            parts(w).MemoDescription->selectAll();
            // Cutting the whole text changes it without any key release.
            parts(w).MemoDescription->cut();
        } else {
            // Inserted without any key event.
            parts(w).MemoDescription->insertPlainText(QStringLiteral("eingefügt"));
        }
        // Away to the other configuration and back, as a user would.
        parts(w).CB_Set->setCurrentIndex(parts(w).CB_Set->findText(QStringLiteral("Zweite")));
        w->CB_SetChange();
        // Zweite has no description.
        QCOMPARE(parts(w).MemoDescription->toPlainText(), QString());
        parts(w).CB_Set->setCurrentIndex(parts(w).CB_Set->findText(QStringLiteral("Test")));
        // Coming back to Test reads the description from the file, so the change made without a
        // key must already be there.
        w->CB_SetChange();
        OnDisk disk;
        QCOMPARE(QString::fromUtf8(disk.set("Test").attribute("description").value()), stored);
        QVERIFY(!disk.set("Zweite").attribute("description"));
        QCOMPARE(parts(w).MemoDescription->toPlainText(), stored);
    }

    // A description too long to lay out at once is shown as its beginning,
    // read-only; keys then write nothing, and a short one is editable again.
    void aLongDescriptionIsShownInPartAndNeverWritten() {
        // 40 × 1024 = 40960 bytes, more than the memo shows at once.
        const QByteArray stored(40 * 1024, 'x');
        QByteArray library(kLibrary);
        library.replace("<set name=\"Zweite\"/>", "<set name=\"Zweite\" description=\"" + stored + "\"/>");
        restartWith(library);
        parts(w).CB_Set->setCurrentIndex(parts(w).CB_Set->findText(QStringLiteral("Zweite")));
        w->CB_SetChange();
        QPlainTextEdit* memo = parts(w).MemoDescription;
        QVERIFY(memo->isReadOnly());
        const QStringList shown = memo->toPlainText().split(QLatin1Char('\n'));
        // A notice line with the size, then the first 2000 characters followed by an ellipsis.
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].contains(QStringLiteral("40960 Bytes")), qPrintable(shown[0]));
        QCOMPARE(shown[1], QString(2000, QLatin1Char('x')) + QStringLiteral("…"));
        QTest::keyClick(memo, Qt::Key_Q);
        QTest::keyRelease(memo, Qt::Key_Q);
        // Keys in the read-only memo leave the file exactly as it was written.
        QCOMPARE(readFile(), library);
        parts(w).CB_Set->setCurrentIndex(parts(w).CB_Set->findText(QStringLiteral("Test")));
        w->CB_SetChange();
        // A short description makes the memo editable again.
        QVERIFY(!memo->isReadOnly());
    }

    // A paste that makes the description too long for the memo is stored
    // whole, around the text that was there, and shown in part.
    void aPasteTooLongForTheMemoIsStoredWhole() {
        QPlainTextEdit* memo = parts(w).MemoDescription;
        memo->setPlainText(QStringLiteral("ab"));
        QTextCursor cursor = memo->textCursor();
        // The cursor sits between a and b, so the paste lands in the middle.
        cursor.setPosition(1);
        memo->setTextCursor(cursor);
        QApplication::clipboard()->setText(QString(40 * 1024, QLatin1Char('x')));
        memo->paste();
        QCOMPARE(QByteArray(OnDisk().set("Test").attribute("description").value()),
                 "a" + QByteArray(40 * 1024, 'x') + "b");
        QVERIFY(memo->isReadOnly());
        // Shown in part, with a notice counting 40962 bytes: the 40960 pasted plus a and b.
        QVERIFY(memo->toPlainText().startsWith(QStringLiteral("[Die Beschreibung hat 40962 Bytes")));
    }

    // A save that fails (a full disk) leaves the file as it was; the memo
    // then shows what the file holds, whether the save waited for the disk
    // or ran on the writer thread.
    void aFailedSaveShowsTheStoredDescription_data() {
        QTest::addColumn<bool>("background");
        QTest::newRow("waiting for the disk") << false;
        QTest::newRow("on the writer thread") << true;
    }
    void aFailedSaveShowsTheStoredDescription() {
        QFETCH(bool, background);
        // Chooses whether saves wait for the disk or go to a writer thread.
        w->setBackgroundSaving(background);
        parts(w).MemoDescription->setPlainText(QStringLiteral("XYZ"));
        QTest::keyRelease(parts(w).MemoDescription, Qt::Key_Z);
        // XYZ must be on disk before the file is read as the baseline.
        TFormMainTestAccess::document(*w).waitForWrites();
        const QByteArray before = readFile();
        {
            // The size limit holds only inside this block, so the XYZQ save fails while later
            // writes are not affected.
            const korvane::test::FileSizeLimit full(64);
            parts(w).MemoDescription->setPlainText(QStringLiteral("XYZQ"));
            QTest::keyRelease(parts(w).MemoDescription, Qt::Key_Q);
            TFormMainTestAccess::document(*w).waitForWrites();
        }
        // QTRY waits, because with the writer thread the error box may arrive later.
        QTRY_COMPARE(boxes.texts(ScriptedDialogs::Kind::Error).size(), 1);
        QCOMPARE(readFile(), before);
        // The memo goes back to the stored XYZ, not the typed XYZQ.
        QCOMPARE(parts(w).MemoDescription->toPlainText(), QStringLiteral("XYZ"));
    }

    void showingADescriptionWritesNothing() {
        // A hand-written field with a blank reads as two lines; showing it
        // must not rewrite the attribute into the quoted spelling.
        QByteArray library(kLibrary);
        library.replace("<set name=\"Zweite\"/>", "<set name=\"Zweite\" description=\"a b\"/>");
        restartWith(library);
        parts(w).CB_Set->setCurrentIndex(parts(w).CB_Set->findText(QStringLiteral("Zweite")));
        w->CB_SetChange();
        // The unquoted blank splits the attribute into two lines when shown.
        QCOMPARE(parts(w).MemoDescription->toPlainText(), QStringLiteral("a\nb"));
        // Showing it wrote nothing; the file matches the library as written.
        QCOMPARE(readFile(), library);
    }
};

// Entry point that runs this test class.
KORVANE_OFFSCREEN_TEST_MAIN(PanelEditorTest)

#include "panel_editor_test.moc"
