// Following the device and learn over real MIDI: a private JACK server,
// korvane-sim as its own program worked through its standard input, the
// editor's windows in this process, offscreen. After a send, a fader moved
// on the device selects it on the map and moves its picture, a pressed
// button lights; learn fills the panel from a message the device sends.

#include <QAction>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "design_scaler.h"
#include "editor_rig.h"
#include "form_main.h"
#include "form_main_access.h"
#include "jack_server.h"
#include "message_matcher.h"
#include "surface_map.h"
#include "typed_message.h"

using korvane::e2e::EditorSession;
using korvane::e2e::runUntil;
using korvane::e2e::SimulatedDevice;
using namespace std::chrono_literals;

namespace {

const std::filesystem::path kBin = KORVANE_BIN_DIR;
const QString kStandard = QStringLiteral("Standard Tarvok NRPN");

}  // namespace

class EditorFollowOverJack : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!korvane::testing::JackServer::installed()) QSKIP("jackd is not installed (package jackd2)");
        std::string why;
        jack_ = korvane::testing::JackServer::start(why);
        QVERIFY2(jack_, why.c_str());
        home_ = korvane::e2e::makeTestHome();
        QVERIFY(home_);
    }
    void cleanupTestCase() {
        editor_.reset();
        sim_.reset();
        jack_.reset();
        home_.reset();
    }

    void theMapFollowsTheDeviceAndLearnTakesItsMessage() {
        sim_ = SimulatedDevice::start(
            kBin, std::filesystem::path(home_->path().toStdString()) / "device.json", {}, why_);
        QVERIFY2(sim_, why_.c_str());
        korvane::e2e::rememberInterfaces(sim_->outputPort(), sim_->inputPort());
        editor_ = std::make_unique<EditorSession>(QString::fromStdString(kBin.string()));
        QVERIFY(editor_->chooseConfiguration(kStandard));
        TFormMain& w = editor_->main();
        QVERIFY2(w.FollowingDevice(), "on by default");

        // Before the send the device holds nothing: it says so and sends nothing.
        QVERIFY(sim_->command("move 0 100"));
        QVERIFY(runUntil([&] { return sim_->errors().find("no configuration stored") != std::string::npos; },
                         10s));
        editor_->clickSend();
        QVERIFY(runUntil([&] { return editor_->sendControlsRestored(); }, 60s));

        auto& parts = TFormMainTestAccess::parts(w);
        korvane::TImage* fader = parts.EingabeElemente[0];
        QVERIFY(sim_->command("move 0 0"));
        QVERIFY(runUntil([&] { return TFormMainTestAccess::selectedElement(w) == 0; }, 10s));
        QVERIFY(runUntil(
            [&] { return korvane::DesignScaler::designGeometry(fader).y() == korvane::faderTop(0); }, 10s));
        QVERIFY(sim_->command("move 0 16383"));
        QVERIFY2(
            runUntil([&] { return korvane::DesignScaler::designGeometry(fader).y() < korvane::faderTop(0); },
                     10s),
            "the picture moves up");

        korvane::TImage* button = parts.EingabeElemente[9];
        QVERIFY(sim_->command("press 9"));
        QVERIFY(
            runUntil([&] { return TFormMainTestAccess::selectedElement(w) == 9 && button->isLit(); }, 10s));
        QVERIFY(sim_->command("release 9"));
        QVERIFY(runUntil([&] { return !button->isLit(); }, 10s));

        // Learn, with fader 1 selected: fader 2's message comes back into the
        // panel as the same typed message its templates hold.
        w.findChild<QAction*>(QStringLiteral("Menu_Follow_Device_"))->trigger();
        QVERIFY(!w.FollowingDevice());
        w.Selektiere(parts.EingabeElemente[0]);
        QVERIFY(TFormMainTestAccess::panelShowsMessage(w));
        w.findChild<QAction*>(QStringLiteral("Menu_Learn_Message_"))->trigger();
        QVERIFY(w.Learning());
        QVERIFY(sim_->command("move 1 5000"));
        QVERIFY(runUntil([&] { return !w.Learning(); }, 10s));
        const auto messages = korvane::message::configurationMessages(TFormMainTestAccess::document(w),
                                                                      kStandard.toStdString());
        const auto second =
            std::find_if(messages.begin(), messages.end(), [](const auto& m) { return m.element == 1; });
        QVERIFY(second != messages.end());
        korvane::message::TypedMessage expected = korvane::message::readRecord(second->message);
        const korvane::message::TypedMessage learned = korvane::message::readTemplates(
            parts.Edit_MsgLeft->text().toStdString(), parts.Edit_MsgRight->text().toStdString(), w.GetMode());
        QCOMPARE(learned.kind, expected.kind);
        QCOMPARE(learned.channel, expected.channel);
        QCOMPARE(learned.number, expected.number);
        QCOMPARE(learned.value, korvane::message::kVariable);
        QCOMPARE(TFormMainTestAccess::selectedElement(w), 0);  // learn follows nothing
    }

private:
    std::string why_;
    std::unique_ptr<korvane::testing::JackServer> jack_;
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<SimulatedDevice> sim_;
    std::unique_ptr<EditorSession> editor_;
};

QTEST_MAIN(EditorFollowOverJack)
#include "editor_follow_test.moc"
