// The connection as the main window keeps it: the interface dialog with the
// port watch running underneath, and the status bar. The device's ports are
// loopback ports that never answer.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include "dialogs.h"
#include "form_main.h"
#include "form_main_access.h"
#include "form_midi_interface.h"
#include "form_midimon.h"
#include "midi_in.h"
#include "midi_out.h"
#include "midi_service.h"
#include "offscreen_main.h"
#include "texts.h"
#include "window_world.h"

using Kind = korvane::ScriptedDialogs::Kind;

namespace {

const char* const kLibrary = R"(<?xml version="1.0" encoding="UTF-8"?>
<korvane><sets/><messagegroups/></korvane>
)";

QString table(const char* key, const std::string& language) {
    const auto t = korvane::text(key, language);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// Boxes answered at once; while one is up, the port watch's timer fires, as
// it does in the event loop of a real box.
class BoxesWithWatch : public korvane::ScriptedDialogs {
public:
    std::function<void()> whileShown;
    void message(const QString& text) override {
        ScriptedDialogs::message(text);
        if (whileShown) whileShown();
    }
    void error(const QString& text) override {
        ScriptedDialogs::error(text);
        if (whileShown) whileShown();
    }
};

// The main window, its monitor and its interface dialog on loopback ports:
// the device's "Korvane In" and "Korvane Out", and another output device
// listed after them.
class Rig {
public:
    explicit Rig(bool remember) : service(korvane::createLoopbackService()) {
        std::string error;
        deviceIn = service->openVirtualInput("Korvane In", {}, error);
        deviceOut = service->openVirtualOutput("Korvane Out", error);
        otherIn = service->openVirtualInput("Andere", {}, error);
        if (remember) {
            korvane::saveInterfaceIn(QStringLiteral("Korvane Out"));
            korvane::saveInterfaceOut(QStringLiteral("Korvane In"));
        }
        w.setMonitorWindow(&monitor);
        w.setMidiInterfaceDialog(&dialog);
        w.setProgramFolder(world.program());
        auto* svc = service.get();
        w.setPortFactories([svc] { return std::make_unique<korvane::TMidiInput>(*svc); },
                           [svc] { return std::make_unique<korvane::TMidiOutput>(*svc); });
        w.show();
    }
    ~Rig() { w.setMonitorWindow(nullptr); }
    QString status() { return parts(w).StatusMidi->text(); }

    korvane::testing::WindowWorld world{kLibrary};
    BoxesWithWatch boxes;
    korvane::ScopedDialogs scope{&boxes};
    std::unique_ptr<korvane::MidiService> service;
    std::unique_ptr<korvane::MidiInputConnection> deviceIn;
    std::unique_ptr<korvane::MidiOutputConnection> deviceOut;
    std::unique_ptr<korvane::MidiInputConnection> otherIn;
    TFormMIDIMon monitor;
    TFormMidiInterface dialog;
    TFormMain w;
};

}  // namespace

class WindowConnectionTest : public QObject {
    Q_OBJECT

private slots:
    // A name that matches no port: one box asks for a valid output, and the
    // watch firing meanwhile does not open the input underneath the choice
    // (which made selecting its device fail with a second box). The input
    // ends on its chosen port, the output on the last device listed.
    void unknownNameInTheDialogGivesOneBox() {
        Rig rig(true);
        QCOMPARE(rig.boxes.count(), std::size_t(0));
        rig.boxes.whileShown = [&rig] { rig.w.TimerPortWatchTimer(); };
        QTimer::singleShot(0, &rig.dialog, [&rig] {
            rig.dialog.edMidiOut->setText(QStringLiteral("Nirgends"));
            rig.dialog.btOK->click();
        });
        QTimer::singleShot(10000, &rig.dialog, [&rig] { rig.dialog.reject(); });
        rig.w.Menu_Einstellungen_MIDI_Click();

        QCOMPARE(rig.boxes.texts(Kind::Message), QStringList{table("midi.selectOut", "de")});
        QCOMPARE(rig.boxes.count(), std::size_t(1));
        QCOMPARE(korvane::savedInterfaceOut(), QStringLiteral("Nirgends"));
        QCOMPARE(rig.monitor.MIDIinput1->State(), korvane::misOpen);
        QCOMPARE(rig.monitor.MIDIinput1->ProductName(), std::string("Korvane Out"));
        QCOMPARE(rig.monitor.MIDIoutput1->State(), korvane::mosOpen);
        QCOMPARE(rig.monitor.MIDIoutput1->ProductName(), std::string("Andere"));
    }

    // A port that went is looked for four times as often for a few seconds,
    // so that a device restarting is connected again soon; once it is back,
    // or after those seconds, the watch looks once a second again.
    void goneDeviceIsLookedForSoonerForAWhile() {
        for (const bool comesBack : {true, false}) {
            Rig rig(true);
            auto* timer = rig.w.findChild<QTimer*>(QStringLiteral("TimerPortWatch"));
            QVERIFY(timer && timer->isActive());
            QCOMPARE(timer->interval(), 1000);
            rig.deviceOut.reset();  // the device's MIDI Out, the editor's input
            rig.w.TimerPortWatchTimer();
            QCOMPARE(rig.monitor.MIDIinput1->State(), korvane::misClosed);
            QCOMPARE(timer->interval(), 250);
            if (comesBack) {
                std::string error;
                rig.deviceOut = rig.service->openVirtualOutput("Korvane Out", error);
                rig.w.TimerPortWatchTimer();
                QCOMPARE(rig.monitor.MIDIinput1->State(), korvane::misOpen);
                QCOMPARE(timer->interval(), 1000);
            } else {
                for (int look = 0; look < 11; ++look) rig.w.TimerPortWatchTimer();
                QCOMPARE(timer->interval(), 250);
                rig.w.TimerPortWatchTimer();
                QCOMPARE(timer->interval(), 1000);
            }
            QVERIFY(timer->isActive());
        }
    }

    // The status bar speaks the language of the window, also after a switch,
    // and names a port open only when it is the chosen one: with nothing
    // chosen (the ports then stand in on the last devices listed) it says so
    // and shows no firmware.
    void statusBarSaysWhatIsChosenInTheWindowsLanguage_data() {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("language");
        QTest::newRow("chosen, German") << true << "de";
        QTest::newRow("chosen, switched to English") << true << "en";
        QTest::newRow("nothing chosen, German") << false << "de";
        QTest::newRow("nothing chosen, switched to English") << false << "en";
    }
    void statusBarSaysWhatIsChosenInTheWindowsLanguage() {
        QFETCH(bool, remember);
        QFETCH(QString, language);
        Rig rig(remember);
        if (language == QStringLiteral("en")) rig.w.Menu_Sprache_English_Click();
        const std::string l = language.toStdString();
        const auto open = [&](const char* name) {
            return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(name), table("transfer.port.open", l));
        };
        // The device never answers: its firmware is still being asked for.
        const QString expected =
            remember ? QString::fromStdString(korvane::textWithAll(
                           "connection.status", l,
                           {open("Korvane Out").toStdString(), open("Korvane In").toStdString(),
                            table("connection.firmware.asking", l).toStdString()}))
                     : QString::fromStdString(
                           korvane::textWithAll("connection.status", l,
                                                {table("transfer.port.none", l).toStdString(),
                                                 table("transfer.port.none", l).toStdString(),
                                                 table("connection.firmware.unknown", l).toStdString()}));
        QCOMPARE(rig.status(), expected);
        // A look of the watch changes none of it.
        rig.w.TimerPortWatchTimer();
        QCOMPARE(rig.status(), expected);
    }
};

KORVANE_OFFSCREEN_TEST_MAIN(WindowConnectionTest)
#include "window_connection_test.moc"
