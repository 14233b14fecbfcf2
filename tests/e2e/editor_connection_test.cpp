// The editor's connection to the device over a private JACK server, with
// korvane-sim as its own program: a device restarting between two looks of
// the port watch, and a firmware the editor does not support answering the
// editor's own query.

#include <signal.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "editor_rig.h"
#include "form_main.h"
#include "form_main_access.h"
#include "form_midimon.h"
#include "jack_server.h"
#include "midi_in.h"
#include "midi_out.h"
#include "texts.h"

using korvane::e2e::EditorSession;
using korvane::e2e::runUntil;
using korvane::e2e::SimulatedDevice;
using korvane::e2e::uiText;
using Kind = korvane::ScriptedDialogs::Kind;
using namespace std::chrono_literals;

namespace {

const std::filesystem::path kBin = KORVANE_BIN_DIR;
const QString kStandard = QStringLiteral("Standard Tarvok NRPN");

}  // namespace

class EditorConnectionOverJack : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void restartBetweenTwoLooksIsConnectedAgain_data();
    void restartBetweenTwoLooksIsConnectedAgain();
    void unsupportedFirmwareOpensABoxOnlyForASend();

private:
    void startDevice(const std::vector<std::string>& extra, const std::string& name = {});
    void startDeviceAndEditor(const std::vector<std::string>& extra);
    QString status() const { return parts(editor_->main()).StatusMidi->text(); }
    QString editorText(const char* key) const {
        return uiText(key, TFormMainTestAccess::language(editor_->main()).toStdString());
    }
    QString boxTexts() const {
        return editor_->boxes().texts(Kind::Message).join(" | ") +
               editor_->boxes().texts(Kind::Error).join(" | ");
    }

    std::unique_ptr<korvane::testing::JackServer> jack_;
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<SimulatedDevice> sim_;
    std::unique_ptr<EditorSession> editor_;
};

void EditorConnectionOverJack::initTestCase() {
    if (!korvane::testing::JackServer::installed())
        QSKIP("jackd is not installed (package jackd2); the end-to-end test needs a JACK server");
    std::string why;
    jack_ = korvane::testing::JackServer::start(why);
    QVERIFY2(jack_, why.c_str());
}

void EditorConnectionOverJack::cleanupTestCase() { jack_.reset(); }

void EditorConnectionOverJack::init() {
    home_ = korvane::e2e::makeTestHome();
    QVERIFY(home_);
}

void EditorConnectionOverJack::cleanup() {
    editor_.reset();
    sim_.reset();
    home_.reset();
}

void EditorConnectionOverJack::startDevice(const std::vector<std::string>& extra, const std::string& name) {
    std::string why;
    sim_ = SimulatedDevice::start(kBin, std::filesystem::path(home_->path().toStdString()) / "device.json",
                                  extra, why, name);
    QVERIFY2(sim_, why.c_str());
}

void EditorConnectionOverJack::startDeviceAndEditor(const std::vector<std::string>& extra) {
    startDevice(extra);
    if (QTest::currentTestFailed()) return;
    korvane::e2e::rememberInterfaces(sim_->outputPort(), sim_->inputPort());
    editor_ = std::make_unique<EditorSession>(QString::fromStdString(kBin.string()));
    QVERIFY2(editor_->boxes().count() == 0, qPrintable(boxTexts()));
    QVERIFY(editor_->monitor().MIDIinput1->Connected());
    QVERIFY(editor_->monitor().MIDIoutput1->Connected());
    QVERIFY(editor_->chooseConfiguration(kStandard));
}

void EditorConnectionOverJack::restartBetweenTwoLooksIsConnectedAgain_data() {
    QTest::addColumn<bool>("duringASend");
    QTest::newRow("while idle") << false;
    QTest::newRow("during a send") << true;
}

// The device is killed and back under its names before the watch looks
// again: the names never leave the listing, but the JACK connections went
// with the old ports. The watch's timer is held for the restart, so that the
// restart is surely quicker than one of its periods.
void EditorConnectionOverJack::restartBetweenTwoLooksIsConnectedAgain() {
    QFETCH(bool, duringASend);
    startDeviceAndEditor({});
    if (QTest::currentTestFailed()) return;
    TFormMain& w = editor_->main();
    auto* watch = w.findChild<QTimer*>(QStringLiteral("TimerPortWatch"));
    QVERIFY(watch && watch->isActive());
    QVERIFY2(runUntil([&] { return status().contains(QStringLiteral("03.04")); }, 10s), qPrintable(status()));

    if (duringASend) {
        editor_->clickSend();
        QVERIFY(!editor_->sendButton()->isEnabled());
    }
    watch->stop();
    const std::string name = sim_->name();
    sim_->signal(SIGKILL);
    sim_.reset();
    startDevice({}, name);
    if (QTest::currentTestFailed()) return;
    if (duringASend) {
        // The send ends with the box that the device did not respond.
        QVERIFY2(runUntil([&] { return editor_->sendButton()->isEnabled(); }, 60s), qPrintable(status()));
        QCOMPARE(editor_->boxes().texts(Kind::Message).size(), 1);
        QVERIFY(editor_->boxes().texts(Kind::Message)[0].startsWith(editorText("transfer.notResponding")));
        editor_->boxes().clear();
    }
    watch->start();

    QElapsedTimer clock;
    clock.start();
    QVERIFY2(runUntil(
                 [&] {
                     return editor_->monitor().MIDIinput1->Connected() &&
                            editor_->monitor().MIDIoutput1->Connected();
                 },
                 20s),
             qPrintable(status()));
    qInfo("watch started again to both ports connected: %lld ms", static_cast<long long>(clock.elapsed()));
    QVERIFY2(!status().contains(editorText("transfer.port.closed")), qPrintable(status()));

    // The next send reaches the device that came back.
    editor_->clickSend();
    QVERIFY2(runUntil([&] { return editor_->sendButton()->isEnabled(); }, 60s), qPrintable(status()));
    QVERIFY2(editor_->boxes().count() == 0, qPrintable(boxTexts()));
    QCOMPARE(sim_->state().stores, 1);
}

// The editor's own query at start finds a firmware it does not support: the
// status bar says so and no box comes up; a send the user starts says that
// the device does not respond.
void EditorConnectionOverJack::unsupportedFirmwareOpensABoxOnlyForASend() {
    startDeviceAndEditor({"--version", "03.05"});
    if (QTest::currentTestFailed()) return;
    const QString shown = QString::fromStdString(
        korvane::textWith("portwatch.firmware.unsupported",
                          TFormMainTestAccess::language(editor_->main()).toStdString(), "03.05"));
    // The reply shows the version and, were it to, opens the box in the same step.
    QVERIFY2(runUntil([&] { return status().contains(shown); }, 10s), qPrintable(status()));
    QVERIFY2(editor_->boxes().count() == 0, qPrintable(boxTexts()));

    editor_->clickSend();
    QVERIFY2(runUntil([&] { return editor_->sendButton()->isEnabled(); }, 30s), qPrintable(status()));
    QVERIFY(!editor_->boxes().texts(Kind::Message).isEmpty());
    QVERIFY(editor_->boxes().texts(Kind::Message)[0].startsWith(editorText("transfer.notResponding")));
    QCOMPARE(sim_->state().stores, 0);
}

QTEST_MAIN(EditorConnectionOverJack)
#include "editor_connection_test.moc"
