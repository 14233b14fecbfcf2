// The monitor window hosting the transfer with a simulated device on the
// loopback service: the device answers every version query at once and
// records everything the editor sends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "dialogs.h"
#include "form_midimon.h"
#include "midi_in.h"
#include "midi_out.h"
#include "midi_service.h"
#include "monitor_format.h"
#include "sysex.h"

using namespace korvane;

// Readable failures for lines.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// PrintTo sits in Qt's namespace next to QString, so GoogleTest's lookup by argument finds it and
// failed comparisons of lines print quoted text instead of raw bytes.
QT_END_NAMESPACE

namespace {

// The version query; the simulated device answers exactly this message, and the transfer tests
// filter it out or count it.
const ByteString kQuery{0xF0, 0x7D, 0x07, 0xF7};
// The store command that the transfer test expects after the last packet.
const ByteString kStore{0xF0, 0x7D, 0x03, 0xF7};
// The one-byte restart command; the transfer test expects it as the last non-query message.
const ByteString kReset{0xFF};

// A simulated device on a loopback switchboard of its own: the editor's input listens to its
// output "Korvane Out", the editor's output writes to its input "Korvane In", and every message
// that reaches it is kept in received.
struct Device {
    std::unique_ptr<MidiService> service = createLoopbackService();
    std::unique_ptr<MidiOutputConnection> out;
    std::unique_ptr<MidiInputConnection> in;
    std::vector<ByteString> received;
    std::string version = "03.04";
    bool answers = true;

    Device() {
        // Errors are not checked here; if a virtual port failed to open, the Open asserts in SetUp
        // fail instead.
        std::string error;
        out = service->openVirtualOutput("Korvane Out", error);
        in = service->openVirtualInput(
            "Korvane In",
            [this](std::span<const std::uint8_t> b, double) {
                // Everything is recorded before any reply, so received holds each query ahead of
                // the answer it caused.
                received.emplace_back(b.begin(), b.end());
                // Only an exact copy of kQuery gets a reply, and only while answers is true; the
                // reply uses version as it is now, so changing version during a test changes the
                // answers that come after it.
                if (answers && received.back() == kQuery) reply(MakeVersionReply(version));
            },
            error);
    }
    // Also used by tests to inject arbitrary incoming messages that the editor did not ask for.
    void reply(const ByteString& b) { out->send(b); }
};

class Monitor : public ::testing::Test {
protected:
    void SetUp() override {
        // German user interface, because the expected captions, box texts and notes below are
        // German.
        setUiLanguage("de");
        // Both ports are built on the device's service so they can find its virtual ports by name;
        // input opens the device's output and output opens the device's input.
        input = std::make_unique<TMidiInput>(*dev.service);
        output = std::make_unique<TMidiOutput>(*dev.service);
        input->SetProductName("Korvane Out");
        output->SetProductName("Korvane In");
        ASSERT_TRUE(input->Open());
        // Start follows a successful Open; the monitor is only bound after both ports exist.
        input->Start();
        ASSERT_TRUE(output->Open());
        mon.MIDIinput1 = input.get();
        mon.MIDIoutput1 = output.get();
        mon.BindInput();
        // The monitor reads time only through NowMs, so tests move the clock by changing now (for
        // example now += 2001 to pass a time-out) instead of waiting.
        mon.NowMs = [this] { return now; };
        // Captions of the send button are recorded in order; restored counts how often the
        // controls were put back.
        mon.OnSetSendCaption = [this](const QString& c) { captions << c; };
        mon.OnInitSendButton = [this] { ++restored; };
    }

    // Delivers posted notifications and, while the machine polls the device
    // (after a packet, while storing and restarting), plays the answer timer
    // by hand, so the exchange proceeds without waiting for real time. The
    // first-answer time-outs are never fired here.
    void run(int steps = 100) {
        // The states in which the machine waits for a version reply that the answer timer repeats;
        // the first wait after SendConfiguration is not listed, so its time-out never fires inside
        // run.
        auto polling = [this] {
            const auto s = mon.MyStateMachine();
            return s == CONTINUE_SEND_CONFIG || s == SEND_CONFIG_EEPROM_BRENNEN ||
                   s == SEND_CONFIG_WAIT_EEPROM_WRITTEN || s == SEND_CONFIG_RESET_WAIT_VERSIONSABFRAGE;
        };
        // Stops as soon as the machine is IDLE, or after steps rounds; run(5) with a silent device
        // therefore leaves the machine waiting.
        for (int i = 0; i < steps && mon.MyStateMachine() != IDLE; ++i) {
            // Three rounds per step let a query go out, the device's reply be posted and its
            // notification be handled.
            for (int k = 0; k < 3; ++k) QApplication::processEvents();
            // Calls the timer's slot directly instead of waiting for the real interval.
            if (polling() && mon.TimerWaitForAnswer->isActive()) mon.TimerWaitForAnswerTimer();
        }
        // Delivers notifications still posted after the machine reached IDLE, such as the last
        // reply.
        QApplication::processEvents();
    }

    // Members are built in this order and destroyed in reverse, so the device and its virtual
    // ports outlive the editor's ports and the monitor that uses them.
    Device dev;
    // Collects boxes instead of showing them; tests read them through shown, count and texts.
    ScriptedDialogs boxes;
    ScopedDialogs scope{&boxes};
    std::unique_ptr<TMidiInput> input;
    std::unique_ptr<TMidiOutput> output;
    TFormMIDIMon mon;
    // Starts at 1000 and only changes when a test moves it.
    std::int64_t now = 1000;
    QStringList captions;
    int restored = 0;
};

// A six-byte SysEx whose fourth byte tells packets apart; packet(2) is F0 7D 01 02 00 F7.
ByteString packet(std::uint8_t tag) { return ByteString{0xF0, 0x7D, 0x01, tag, 0x00, 0xF7}; }

TEST_F(Monitor, ConfigurationTransferRunsToTheEnd) {
    ByteString stream;
    // Three packets joined into one 18-byte stream; the device must receive them as three separate
    // messages.
    for (std::uint8_t t : {1, 2, 3}) {
        const auto p = packet(t);
        stream.insert(stream.end(), p.begin(), p.end());
    }
    mon.SendConfiguration(stream);
    run();

    EXPECT_EQ(mon.MyStateMachine(), IDLE);
    EXPECT_EQ(restored, 1);
    // Queries repeated by the timer are dropped from the comparison: what
    // matters is the order of packets, store and restart, each after a reply.
    std::vector<ByteString> withoutQueries;
    // The timer may repeat queries any number of times, so only the other messages are compared.
    for (const auto& m : dev.received)
        if (m != kQuery) withoutQueries.push_back(m);
    // Packets in stream order, then store, then restart; nothing else may leave.
    EXPECT_EQ(withoutQueries, (std::vector<ByteString>{packet(1), packet(2), packet(3), kStore, kReset}));
    // The transfer begins with a query and ends with one, asked after the restart.
    EXPECT_EQ(dev.received.front(), kQuery);
    EXPECT_EQ(dev.received.back(), kQuery);
    // Each non-query message must directly follow a query, which means it was only sent after a
    // reply came back.
    for (std::size_t i = 1; i < dev.received.size(); ++i)
        if (dev.received[i] != kQuery) {
            EXPECT_EQ(dev.received[i - 1], kQuery) << "sent without a reply before it, at " << i;
        }
    // One caption for storing, one for the restart and one while waiting for the device to come
    // back, in that order.
    EXPECT_EQ(captions,
              (QStringList{"Daten werden gespeichert", "Korvane wird neu gestartet (Reset)", "Wieder da?"}));
    EXPECT_EQ(mon.VersionsString, "03.04");
    EXPECT_TRUE(boxes.shown().empty());
    // Every message handed to the output has been delivered.
    EXPECT_EQ(output->inFlight(), 0u);
}

// The record reads in the order things happened: each packet, the store
// command and the last query of a step follow the reply that let them go.
TEST_F(Monitor, EachReplyIsShownBeforeWhatWasSentInAnswer) {
    ByteString stream;
    for (std::uint8_t t : {1, 2, 3}) {
        const auto p = packet(t);
        stream.insert(stream.end(), p.begin(), p.end());
    }
    mon.SendConfiguration(stream);
    run();
    ASSERT_EQ(mon.MyStateMachine(), IDLE);
    // Only SysEx lines are kept; sent lines start with "> ", received SysEx lines with a single
    // space.
    QStringList sysex;
    for (const QString& line : mon.memoLines())
        if (line.contains(QLatin1String("F0 7D"))) sysex << line;
    int answered = 0;
    // Starts at 1 because each checked line is compared with the one before it.
    for (qsizetype i = 1; i < sysex.size(); ++i) {
        // Only packet lines and the store line are checked; queries and replies themselves are
        // skipped.
        if (!sysex[i].startsWith(QLatin1String(">  F0 7D 01")) && sysex[i] != QLatin1String(">  F0 7D 03 F7"))
            continue;
        EXPECT_TRUE(sysex[i - 1].startsWith(QLatin1String(" F0 7D 08"))) << sysex[i].toStdString();
        ++answered;
    }
    // Four answered sends: three packets and the store command.
    EXPECT_EQ(answered, 4);
}

// A request would take the machine over and end the transfer: the firmware
// and request buttons wait while the transfer or any other exchange runs.
TEST_F(Monitor, RequestButtonsWaitWhileAnExchangeRuns) {
    QPushButton* requests[] = {mon.btAskFirmwareVersion, mon.btAskConfiguration, mon.btAskProfiles};
    // A silent device keeps the transfer in its first wait, so the buttons stay locked while the
    // test clicks them.
    dev.answers = false;
    mon.SendConfiguration(packet(1));
    // Cleared so that any message from the clicks below would show up.
    dev.received.clear();
    for (QPushButton* b : requests) {
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        // A disabled button's click emits nothing, so this checks that no request slips through
        // the button.
        b->click();
    }
    // The slot itself must also refuse while the transfer runs.
    mon.btAskFirmwareVersionClick();  // a click already on its way
    EXPECT_EQ(mon.MyStateMachine(), SEND_CONFIG_WAIT_VERSION);
    EXPECT_TRUE(dev.received.empty());
    // Moves the clock past the first answer's time-out, so the next timer call ends the transfer.
    now += 2001;
    mon.TimerWaitForAnswerTimer();  // the transfer ends: the buttons come back
    for (QPushButton* b : requests) EXPECT_TRUE(b->isEnabled());

    // Other exchanges lock the same buttons, independent of the transfer machine.
    mon.SetExchangeRunning(true);  // a read-back or a motor profile send
    for (QPushButton* b : requests) EXPECT_FALSE(b->isEnabled());
    mon.SetExchangeRunning(false);
    for (QPushButton* b : requests) EXPECT_TRUE(b->isEnabled());
}

// A version query typed into the send panel during a transfer is answered
// like the machine's own; that answer is no second device's.
TEST_F(Monitor, TypedVersionQueryDuringATransferIsNoSecondTalker) {
    ByteString stream = packet(1);
    for (std::uint8_t b : packet(2)) stream.push_back(b);
    mon.SendConfiguration(stream);
    // Two replies are delivered: the first starts the transfer and the second lets the first
    // packet go, leaving the machine waiting after it.
    for (int k = 0; k < 3; ++k) QApplication::processEvents();
    ASSERT_EQ(mon.MyStateMachine(), CONTINUE_SEND_CONFIG);
    // A hand-typed query whose answer arrives while the machine waits; the transfer must treat it
    // as its own answer, not as a second device.
    mon.edSend->setText(QStringLiteral("F0 7D 07 F7"));
    mon.btSendClick();
    run();
    EXPECT_EQ(mon.MyStateMachine(), IDLE);
    EXPECT_EQ(restored, 1);
    // No box about another device or a silent one.
    EXPECT_EQ(boxes.count(), 0u);
    // The transfer reached the restart despite the extra query.
    EXPECT_NE(std::find(dev.received.begin(), dev.received.end(), kReset), dev.received.end());
}

TEST_F(Monitor, SilentDeviceShowsNotRespondingAndRestoresTheControls) {
    dev.answers = false;
    mon.SendConfiguration(packet(1));
    // The first wait is not in run's polling list, so five steps only deliver events and the
    // machine stays waiting.
    run(5);
    EXPECT_EQ(mon.MyStateMachine(), SEND_CONFIG_WAIT_VERSION);
    EXPECT_EQ(restored, 0);
    // Past the time-out by 1 ms; the slot called next ends the transfer.
    now += 2001;
    mon.TimerWaitForAnswerTimer();
    EXPECT_EQ(mon.MyStateMachine(), IDLE);
    EXPECT_EQ(restored, 1);
    // The answer timer must be stopped, so no later tick acts on the finished transfer.
    EXPECT_FALSE(mon.TimerWaitForAnswer->isActive());
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("Korvane antwortet nicht."));
}

TEST_F(Monitor, UnsupportedVersionStopsTheNotificationAndLeavesTheRestQueued) {
    // A reply with an unsupported version arrives while idle, followed by a note in the same
    // queue.
    dev.reply(MakeVersionReply("02.00"));
    dev.reply(ByteString{0x90, 0x3C, 0x64});
    // One round of events handles only the reply's notification; the box ends that handler call.
    QApplication::processEvents();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("Korvane antwortet nicht."));
    // The note was not handled by that notification; the next one takes it.
    // The reply itself arrived and is shown.
    const QStringList lines = mon.memoLines();
    // The unsupported reply is still recorded and shown with its version.
    EXPECT_TRUE(lines.contains("Version: 02.00"));
    EXPECT_TRUE(lines.contains(" F0 7D 08 00 02 00 00 F7"));
    // Calling the handler directly picks up the note left in the queue.
    mon.MIDIMonitorInput();
    EXPECT_EQ(mon.memoLines().back(), "90 3C 64");
    // The queue is empty afterwards.
    EXPECT_EQ(input->MessageCount(), 0u);
}

// A box runs its own event loop, so replies and timer ticks go on arriving
// while it is open. These boxes do the same: each one lets the device answer
// again with the wrong version and lets the timer tick, before it closes.
class NestingDialogs : public ScriptedDialogs {
public:
    // Runs while a box is open, standing in for events a real box's own event loop would deliver.
    std::function<void()> whileOpen;
    int depth = 0;
    int deepest = 0;
    void message(const QString& text) override {
        ScriptedDialogs::message(text);
        deepest = std::max(deepest, ++depth);
        // depth is capped at five, so a box that keeps opening boxes cannot recurse without end;
        // deepest records how far it went.
        if (whileOpen && depth < 5) whileOpen();
        --depth;
    }
};

TEST_F(Monitor, FirmwareChangingMidTransferEndsItWithOneBox) {
    NestingDialogs nesting;
    ScopedDialogs inner(&nesting);
    // Each box answers once more with the wrong version and fires the answer timer if it runs, as
    // a real box's event loop would.
    nesting.whileOpen = [this] {
        dev.reply(MakeVersionReply("02.00"));
        for (int k = 0; k < 3; ++k) QApplication::processEvents();
        if (mon.TimerWaitForAnswer->isActive()) mon.TimerWaitForAnswerTimer();
        for (int k = 0; k < 3; ++k) QApplication::processEvents();
    };
    ByteString stream;
    for (std::uint8_t t : {1, 2, 3}) {
        const auto p = packet(t);
        stream.insert(stream.end(), p.begin(), p.end());
    }
    mon.SendConfiguration(stream);
    // Two replies start the transfer and send the first packet; from then
    // on the device answers with a version the editor does not accept.
    for (int k = 0; k < 3; ++k) QApplication::processEvents();
    // Three event rounds deliver two replies: the transfer starts and packet 1 is sent.
    ASSERT_EQ(mon.MyStateMachine(), CONTINUE_SEND_CONFIG);
    // From here on the automatic replies to queries carry the unsupported version.
    dev.version = "02.00";
    run(20);

    EXPECT_EQ(mon.MyStateMachine(), IDLE);
    EXPECT_FALSE(mon.TimerWaitForAnswer->isActive());
    EXPECT_EQ(restored, 1);
    // Only one box appears, however many wrong replies and ticks arrive while it is open.
    ASSERT_EQ(nesting.count(), 1u);
    EXPECT_TRUE(nesting.shown()[0].text.startsWith("Korvane antwortet nicht."));
    // deepest of 1 means no second box was opened from inside the first.
    EXPECT_EQ(nesting.deepest, 1);
    // Nothing beyond the first packet went out.
    for (const auto& m : dev.received) {
        // Nothing after packet 1 went out: neither the next packet nor the store command.
        EXPECT_NE(m, packet(2));
        EXPECT_NE(m, kStore);
    }
}

TEST_F(Monitor, ShowsRepliesAndShortMessages) {
    // The query is answered by the device; processEvents delivers the reply.
    mon.btAskFirmwareVersionClick();
    QApplication::processEvents();
    // A two-byte short message; the expected lines show it padded with a 00 to three bytes.
    dev.reply(ByteString{0xC0, 0x05});
    QApplication::processEvents();
    EXPECT_EQ(mon.MyStateMachine(), IDLE);
    // The query that went out is shown too, marked as sent.
    const QStringList expected{">  F0 7D 07 F7", QString(48, '-'), " F0 7D 08 00 03 00 04 F7",
                               QString(48, '-'), "Version: 03.04", "C0 05 00"};
    EXPECT_EQ(mon.memoLines(), expected);
    // Clearing empties the record, not only the view.
    mon.btClearClick();
    EXPECT_TRUE(mon.memoLines().isEmpty());
}

// Reply digits are not range checked: a digit byte of 0x7F gives the
// character 0xAF, which the monitor must show as that character.
TEST_F(Monitor, VersionTextAboveAsciiIsShownAsItsCharacter) {
    // Each digit byte is shown as the byte plus the code of '0': 0x03 gives '3', 0x04 gives '4',
    // 0x7F gives 0xAF, so the text is "03." then U+00AF then "4".
    dev.reply(ByteString{0xF0, 0x7D, 0x08, 0x00, 0x03, 0x7F, 0x04, 0xF7});
    QApplication::processEvents();
    EXPECT_TRUE(mon.memoLines().contains(QString::fromUtf8("Version: 03.\u00AF4")));
}

TEST_F(Monitor, RequestButtonsSendTheirCommandAfterTheReply) {
    struct Case {
        const char* name;
        std::function<void()> click;
        ByteString request;
    };
    // Each request is only sent after the device answered the version query that goes out first.
    const Case cases[] = {
        {"configuration", [&] { mon.btAskConfigurationClick(); }, ByteString{0xF0, 0x7D, 0x02, 0xF7}},
        {"profiles", [&] { mon.btAskProfilesClick(); }, ByteString{0xF0, 0x7D, 0x06, 0xF7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dev.received.clear();
        c.click();
        QApplication::processEvents();
        // Exactly the query and then the request; the machine is idle again afterwards.
        EXPECT_EQ(dev.received, (std::vector<ByteString>{kQuery, c.request}));
        EXPECT_EQ(mon.MyStateMachine(), IDLE);
    }
    // When the ports cannot be created, nothing is sent and one error box names the missing
    // interface.
    mon.OnPortsCreated = [] { return false; };
    dev.received.clear();
    mon.btAskProfilesClick();
    EXPECT_TRUE(dev.received.empty());
    ASSERT_EQ(boxes.texts(ScriptedDialogs::Kind::Error).size(), 1);
    EXPECT_TRUE(boxes.texts(ScriptedDialogs::Kind::Error)[0].startsWith("MIDI-Interface nicht vorhanden"));
}

TEST_F(Monitor, FloodIsHandledInBoundedStepsWithoutLoss) {
    // More than the queue holds: the surplus is lost at the queue, the rest
    // is shown, and no single handler call runs longer than what was queued.
    input->Close();
    // The queue capacity is set while the port is closed and applies from the next Open.
    input->SetCapacity(1024);
    ASSERT_TRUE(input->Open());
    input->Start();
    for (int i = 0; i < 3000; ++i) dev.reply(ByteString{0x90, std::uint8_t(i & 0x7F), 0x01});
    // The queue holds 1024 messages; the other 3000 - 1024 = 1976 are dropped at the queue.
    EXPECT_EQ(input->MessageCount(), 1024u);
    // One direct handler call takes all 1024 and shows one line for each.
    mon.MIDIMonitorInput();
    EXPECT_EQ(input->MessageCount(), 0u);
    EXPECT_EQ(mon.memoLines().size(), 1024);
    QApplication::processEvents();  // the remaining notifications find nothing
    // The surplus is not lost silently: one line after the burst counts it.
    QApplication::processEvents();
    ASSERT_EQ(mon.memoLines().size(), 1025);
    EXPECT_EQ(mon.memoLines().back(), "1976 MIDI-Ereignisse verloren (Eingangspuffer voll)");
}

TEST_F(Monitor, EachBurstOfLostInputIsToldOnce) {
    input->Close();
    // With room for two, five messages leave two shown and three lost.
    input->SetCapacity(2);
    ASSERT_TRUE(input->Open());
    input->Start();
    for (int burst = 0; burst < 2; ++burst) {
        SCOPED_TRACE(burst);
        // Each burst starts from an empty record, so both bursts must give the same three lines; a
        // loss already told is not told again.
        mon.btClearClick();
        for (std::uint8_t i = 0; i < 5; ++i) dev.reply(ByteString{0x90, i, 0x01});
        for (int k = 0; k < 3; ++k) QApplication::processEvents();
        EXPECT_EQ(mon.memoLines(),
                  (QStringList{"90 00 01", "90 01 01", "3 MIDI-Ereignisse verloren (Eingangspuffer voll)"}));
    }
    // Nothing lost, nothing told.
    mon.btClearClick();
    dev.reply(ByteString{0x90, 0x3C, 0x64});
    for (int k = 0; k < 3; ++k) QApplication::processEvents();
    // A burst without loss adds no loss line.
    EXPECT_EQ(mon.memoLines(), QStringList{"90 3C 64"});
}

TEST_F(Monitor, SendingToAVanishedPortIsLoggedNotThrown) {
    EXPECT_TRUE(mon.MidiSend(kQuery));
    // The device's input goes away, so the editor's output has nowhere to send.
    dev.in.reset();
    // A send to the vanished port returns false instead of throwing.
    EXPECT_NO_THROW(EXPECT_FALSE(mon.MidiSend(kQuery)));
    // An empty message is refused the same way.
    EXPECT_NO_THROW(EXPECT_FALSE(mon.MidiSend(ByteString{})));
    mon.MIDIoutput1 = nullptr;
    // With no output at all, the version query must not throw either.
    EXPECT_NO_THROW(mon.VersionsAbfrage());
}

// ---- The send panel. ----

std::vector<ByteString> volumeMessages(std::uint8_t level) {
    // Controller 7 on the first nine channels, status bytes 0xB0 to 0xB8, all with the same level.
    std::vector<ByteString> m;
    for (std::uint8_t ch = 0; ch < 9; ++ch) m.push_back(ByteString{std::uint8_t(0xB0 + ch), 0x07, level});
    return m;
}

TEST_F(Monitor, PanelSendsWhatItShowsAndNothingForNothing) {
    struct Case {
        const char* name;
        QString typed;  // for btSend; empty with a volume button
        std::function<void()> click;
        std::vector<ByteString> leaves;
        QStringList errors;
    };
    const Case cases[] = {
        {"raw short message", "90,3C,64", [&] { mon.btSendClick(); }, {ByteString{0x90, 0x3C, 0x64}}, {}},
        {"raw SysEx", "F0 7D 07 F7", [&] { mon.btSendClick(); }, {kQuery}, {}},
        {"empty text sends nothing", "", [&] { mon.btSendClick(); }, {}, {}},
        {"blanks only send nothing", "  ,, ", [&] { mon.btSendClick(); }, {}, {}},
        {"invalid hex shows the parser's text",
         "B0,7,FE",
         [&] { mon.btSendClick(); },
         {},
         {"Fehler: Dies ist keine gültige Hexadezimalwert-Kette (B0,7,FE)"}},
        {"VOL 7F", "", [&] { mon.btSendVol7FClick(); }, volumeMessages(0x7F), {}},
        {"VOL 60", "", [&] { mon.btSendVol60Click(); }, volumeMessages(0x60), {}},
        {"VOL 40", "", [&] { mon.btSendVol40Click(); }, volumeMessages(0x40), {}},
        {"VOL 00", "", [&] { mon.btSendVol00Click(); }, volumeMessages(0x00), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dev.received.clear();
        boxes.clear();
        mon.edSend->setText(c.typed);
        c.click();
        QApplication::processEvents();
        // Version queries are answered; the reply is not what this is about.
        EXPECT_EQ(dev.received, c.leaves);
        EXPECT_EQ(boxes.texts(ScriptedDialogs::Kind::Error), c.errors);
    }
}

TEST_F(Monitor, VolumeLeavesAsOneLongMessageAndIsShownAsNineSent) {
    std::vector<ByteString> handed;
    // What the port is handed is one message of 27 bytes.
    output->OnSent = [&](std::span<const std::uint8_t> b) { handed.emplace_back(b.begin(), b.end()); };
    mon.btSendVol40Click();
    ASSERT_EQ(handed.size(), 1u);
    // The nine three-byte volume messages travel as one message of 9 × 3 = 27 bytes.
    EXPECT_EQ(handed[0].size(), 27u);
    // Bound again and cleared, so the lines counted below come from the second click alone.
    mon.BindInput();
    mon.btClearClick();
    mon.btSendVol40Click();
    const QStringList lines = mon.memoLines();
    // The record still shows nine separate sent lines, one per channel, from B0 to B8.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines.front(), "> B0 07 40");
    EXPECT_EQ(lines.back(), "> B8 07 40");
}

TEST_F(Monitor, WithoutAnOpenOutputTheSendButtonsSayWhy) {
    // Every send button must then show the same error box and send nothing.
    output->Close();
    const std::function<void()> clicks[] = {[&] {
                                                mon.edSend->setText("90 3C 64");
                                                mon.btSendClick();
                                            },
                                            [&] { mon.btSendVol7FClick(); }, [&] { mon.btSendVol00Click(); },
                                            [&] { mon.btSineClick(); }};
    for (const auto& click : clicks) {
        boxes.clear();
        click();
        ASSERT_EQ(boxes.texts(ScriptedDialogs::Kind::Error).size(), 1);
        EXPECT_TRUE(
            boxes.texts(ScriptedDialogs::Kind::Error)[0].startsWith("Wählen Sie gleich ein gültiges"));
    }
    // The sine test does not start without an output.
    EXPECT_FALSE(mon.TimerSine->isActive());
    EXPECT_TRUE(dev.received.empty());
}

TEST_F(Monitor, SineTestSendsNinePhasesAndStopsAfterTenSeconds) {
    mon.btSineClick();
    ASSERT_TRUE(mon.TimerSine->isActive());
    // One tick every 50 ms; the start time is taken from the injected clock.
    EXPECT_EQ(mon.TimerSine->interval(), 50);
    EXPECT_EQ(mon.TimerSineStartedAt, now);
    dev.received.clear();
    mon.TimerSineTimer();
    // Each tick sends one phase per channel; channel i gets values[i] of the table for the first
    // step.
    const auto values = monitor::sineValues(monitor::kSineStep);
    ASSERT_EQ(dev.received.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(dev.received[i], (ByteString{std::uint8_t(0xB0 + i), 0x07, values[i]})) << i;

    // Exactly ten seconds after the start the test keeps running; one millisecond more stops it.
    now += 10000;  // not yet more than ten seconds
    mon.TimerSineTimer();
    EXPECT_TRUE(mon.TimerSine->isActive());
    now += 1;
    mon.TimerSineTimer();
    EXPECT_FALSE(mon.TimerSine->isActive());
    // Stopping also releases the toggle button.
    EXPECT_FALSE(mon.btSine->isChecked());
    // The angle goes on from where it stopped.
    EXPECT_NEAR(mon.Testwinkel, 3 * monitor::kSineStep, 1e-12);

    // A second click stops a running test at once.
    mon.btSineClick();
    ASSERT_TRUE(mon.TimerSine->isActive());
    // A second click stops it at once, without waiting for the ten seconds.
    mon.btSineClick();
    EXPECT_FALSE(mon.TimerSine->isActive());
}

TEST_F(Monitor, ClosingTheWindowStopsTheSineTest) {
    mon.show();
    mon.btSineClick();
    ASSERT_TRUE(mon.TimerSine->isActive());
    // Both the close button and closing the window stop the timer.
    mon.btCloseClick();
    EXPECT_FALSE(mon.TimerSine->isActive());
    mon.show();
    mon.btSineClick();
    mon.close();
    EXPECT_FALSE(mon.TimerSine->isActive());
}

TEST_F(Monitor, SineTestStopsWhenThePortGoesAway) {
    mon.btSineClick();
    dev.in.reset();
    // A tick that cannot send stops the test instead of repeating the failure every 50 ms.
    mon.TimerSineTimer();
    EXPECT_FALSE(mon.TimerSine->isActive());
}

// ---- Display choices. ----

TEST_F(Monitor, DividerFollowsARunOfShortMessagesAfterThePause) {
    // The pause interval follows the text field; text that is not a number gives 200 ms.
    mon.ed_timerinterval->setText("50");
    EXPECT_EQ(mon.Timer1->interval(), 50);
    mon.ed_timerinterval->setText("zz");
    EXPECT_EQ(mon.Timer1->interval(), 200);
    for (std::uint8_t n : {0x3C, 0x3E, 0x40}) dev.reply(ByteString{0x90, n, 0x64});
    QApplication::processEvents();
    EXPECT_EQ(mon.memoLines(), (QStringList{"90 3C 64", "90 3E 64", "90 40 64"}));
    // Each short message restarts the pause timer; it runs until the pause ends.
    ASSERT_TRUE(mon.Timer1->isActive());
    mon.Timer1Timer();  // the pause is over
    EXPECT_FALSE(mon.Timer1->isActive());
    EXPECT_EQ(mon.memoLines().size(), 4);
    // When the pause ends, a divider of 48 dashes follows the run of short messages.
    EXPECT_EQ(mon.memoLines().back(), QString(48, '-'));

    // With four bytes per line the divider shrinks to 4 × 3 = 12 dashes.
    mon.Edit_BytesProZeile->setText("4");
    // Without the divider option, the end of the pause adds nothing.
    mon.chkTrennlinie->setChecked(false);
    dev.reply(ByteString{0x80, 0x3C, 0x00});
    QApplication::processEvents();
    mon.Timer1Timer();
    EXPECT_EQ(mon.memoLines().back(), "80 3C 00");
    mon.chkTrennlinie->setChecked(true);
    // Checked again, a further timer call adds a divider even though no new message came.
    mon.Timer1Timer();
    EXPECT_EQ(mon.memoLines().back(), QString(12, '-'));
}

TEST_F(Monitor, SysExFollowsBytesPerLineAndNibbleView) {
    mon.Edit_BytesProZeile->setText("4");
    // Eight bytes at four per line give two lines, each starting with a space.
    dev.reply(ByteString{0xF0, 0x7D, 0x01, 0x01, 0x02, 0x0A, 0x0B, 0xF7});
    QApplication::processEvents();
    // In nibble view the bytes between header and end are joined in pairs, high then low: 01 02
    // gives 12, 0A 0B gives AB.
    mon.chkNibblesToBytes->setChecked(true);
    dev.reply(ByteString{0xF0, 0x7D, 0x01, 0x01, 0x02, 0x0A, 0x0B, 0xF7});
    QApplication::processEvents();
    EXPECT_EQ(mon.memoLines(),
              (QStringList{" F0 7D 01 01", " 02 0A 0B F7", QString(12, '-'), " 12 AB", QString(12, '-')}));
}

TEST_F(Monitor, TimeStampsUseTheLocalesDecimalSeparator) {
    struct Case {
        QLocale locale;
        QChar separator;
    };
    const Case cases[] = {{QLocale(QLocale::German, QLocale::Germany), ','},
                          {QLocale(QLocale::English, QLocale::UnitedStates), '.'}};
    // Each case clears the record, so the one line checked is the one of that locale.
    mon.chkShowTimestamps->setChecked(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        mon.btClearClick();
        dev.reply(ByteString{0x90, 0x3C, 0x64});
        QApplication::processEvents();
        const QStringList lines = mon.memoLines();
        ASSERT_EQ(lines.size(), 1);
        const QString line = lines[0];
        // 21 characters: a ten-character time stamp, then " - " and the message; the seventh
        // character is the decimal separator of the default locale.
        EXPECT_EQ(line.size(), 21);
        EXPECT_EQ(line.mid(10), " - 90 3C 64");
        EXPECT_EQ(line.at(6), c.separator) << line.toStdString();
    }
    // Back to the C locale, so later tests format numbers the default way.
    QLocale::setDefault(QLocale::c());
}

// ---- The record and its view. ----

TEST_F(Monitor, RecordsWhileClosedAndShowingKeepsIt) {
    // The window has never been shown; the exchange is recorded all the same.
    ASSERT_FALSE(mon.isVisible());
    mon.btAskFirmwareVersionClick();
    QApplication::processEvents();
    mon.show();
    QApplication::processEvents();
    const QStringList lines = mon.memoLines();
    // Showing the window builds the view from the record kept while hidden.
    EXPECT_TRUE(lines.contains(">  F0 7D 07 F7"));
    EXPECT_TRUE(lines.contains("Version: 03.04"));
    mon.hide();
}

TEST_F(Monitor, FilterAndDirectionsChooseTheShownLines) {
    // Without dividers the five lines below are the whole record.
    mon.chkTrennlinie->setChecked(false);
    dev.reply(ByteString{0x90, 0x3C, 0x64});
    QApplication::processEvents();
    mon.edSend->setText("F0 7D 07 F7");
    mon.btSendClick();  // the device answers it
    QApplication::processEvents();
    mon.edSend->setText("B0 07 10");
    mon.btSendClick();
    struct Case {
        const char* name;
        int filter;
        bool in, out;
        QStringList lines;
    };
    const Case cases[] = {
        {"all",
         0,
         true,
         true,
         {"90 3C 64", ">  F0 7D 07 F7", " F0 7D 08 00 03 00 04 F7", "Version: 03.04", "> B0 07 10"}},
        {"SysEx only", 1, true, true, {">  F0 7D 07 F7", " F0 7D 08 00 03 00 04 F7", "Version: 03.04"}},
        {"short only", 2, true, true, {"90 3C 64", "> B0 07 10"}},
        {"received", 0, true, false, {"90 3C 64", " F0 7D 08 00 03 00 04 F7", "Version: 03.04"}},
        {"sent short", 2, false, true, {"> B0 07 10"}},
        {"nothing", 0, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The filter and direction choices are applied to lines already recorded, so one record
        // gives every case.
        mon.cbFilter->setCurrentIndex(c.filter);
        mon.chkShowIn->setChecked(c.in);
        mon.chkShowOut->setChecked(c.out);
        EXPECT_EQ(mon.memoLines(), c.lines);
    }
}

TEST_F(Monitor, PauseHoldsTheViewAndResumeCatchesUp) {
    dev.reply(ByteString{0x90, 0x01, 0x01});
    QApplication::processEvents();
    ASSERT_EQ(mon.memoLines(), QStringList{"90 01 01"});
    // The button is checked before its slot runs, the way a click toggles it.
    mon.btPause->setChecked(true);
    mon.btPauseClick();
    EXPECT_EQ(mon.btPause->text(), "Fortsetzen");
    dev.reply(ByteString{0x90, 0x02, 0x01});
    dev.reply(ByteString{0x90, 0x03, 0x01});
    QApplication::processEvents();
    // The view holds still while paused.
    EXPECT_EQ(mon.memoLines(), QStringList{"90 01 01"});
    // Recording goes on underneath: the record holds all three messages.
    EXPECT_EQ(mon.history().size(), 3u);  // recording went on
    mon.btPause->setChecked(false);
    mon.btPauseClick();
    QApplication::processEvents();
    // Resuming brings the view up to date with everything recorded meanwhile.
    EXPECT_EQ(mon.memoLines(), (QStringList{"90 01 01", "90 02 01", "90 03 01"}));
}

TEST_F(Monitor, BoundedRecordSaysHowManyOlderLinesWereDropped) {
    // The record keeps at most 100 lines.
    mon.edHistoryLines->setValue(100);
    for (int i = 0; i < 130; ++i) {
        // 130 messages for a limit of 100: the oldest 30 are dropped, so the first kept is message
        // 30, shown as 1E.
        dev.reply(ByteString{0x90, std::uint8_t(i & 0x7F), 0x01});
        if (i % 40 == 0) QApplication::processEvents();  // the view follows in steps
    }
    QApplication::processEvents();
    const QStringList lines = mon.memoLines();
    ASSERT_EQ(lines.size(), 101);
    EXPECT_EQ(lines[0], "(30 ältere Zeilen verworfen)");
    EXPECT_EQ(lines[1], "90 1E 01");
    // Message 129 shows as 01 because only its low seven bits are sent.
    EXPECT_EQ(lines.back(), "90 01 01");  // 129 & 0x7F
    // The drop note follows the current language and counts on: one more message makes it 31.
    setUiLanguage("en");
    dev.reply(ByteString{0x90, 0x02, 0x01});
    QApplication::processEvents();
    EXPECT_EQ(mon.memoLines()[0], "(31 older lines dropped)");
    mon.btClearClick();
    EXPECT_TRUE(mon.memoLines().isEmpty());
}

TEST_F(Monitor, SaveWritesTheShownLinesOrSaysWhyNot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    dev.reply(ByteString{0x90, 0x3C, 0x64});
    dev.reply(ByteString{0xF0, 0x7D, 0x01, 0x02, 0xF7});
    QApplication::processEvents();
    const QString path = dir.filePath("monitor.txt");
    boxes.setNextFile(path);
    mon.btSaveClick();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the shown lines, each ended by a newline, including the divider after the
    // SysEx.
    EXPECT_EQ(file.readAll(), QByteArray("90 3C 64\n F0 7D 01 02 F7\n" + QByteArray(48, '-') + "\n"));
    EXPECT_TRUE(boxes.texts(ScriptedDialogs::Kind::Error).isEmpty());
    // Only the chosen file is in the folder; nothing else is written beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"monitor.txt"});

    // A folder that does not exist: one box naming the file, nothing written.
    const QString bad = dir.filePath("missing/monitor.txt");
    boxes.setNextFile(bad);
    mon.btSaveClick();
    ASSERT_EQ(boxes.texts(ScriptedDialogs::Kind::Error).size(), 1);
    // The error box starts with the path that could not be written.
    EXPECT_TRUE(boxes.texts(ScriptedDialogs::Kind::Error)[0].startsWith("Die Datei " + bad));
    // Cancelled: nothing happens.
    boxes.clear();
    // With no file set up, the file dialog counts as cancelled: no box and no file.
    mon.btSaveClick();
    EXPECT_TRUE(boxes.texts(ScriptedDialogs::Kind::Error).isEmpty());
}

TEST_F(Monitor, CopyTakesTheSelectionOrEverythingShown) {
    dev.reply(ByteString{0x90, 0x3C, 0x64});
    dev.reply(ByteString{0x80, 0x3C, 0x00});
    QApplication::processEvents();
    mon.memoLines();
    // Without a selection, every shown line is copied, joined by newlines.
    mon.btCopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "90 3C 64\n80 3C 00");
    // Selecting the second row copies only that line.
    mon.Memo1->selectionModel()->select(mon.Memo1->model()->index(1, 0), QItemSelectionModel::Select);
    mon.btCopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "80 3C 00");
    mon.Memo1->selectAll();
    mon.btCopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "90 3C 64\n80 3C 00");
}

// ---- Input under a flood. ----

TEST_F(Monitor, InputIsTakenInSlicesByCountAndByTime) {
    struct Case {
        const char* name;
        std::int64_t msPerClockRead;
        std::uint32_t firstSlice;
    };
    const Case cases[] = {
        {"a still clock: the count bounds the slice", 0, TFormMIDIMon::kInputSliceEvents},
        {"a slow turn: the time bounds it", 20, 63},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mon.btClearClick();
        // Every read of the clock moves now forward by msPerClockRead.
        mon.NowMs = [this, &c] { return now += c.msPerClockRead; };
        // 100 more than one slice can hold, so the queue cannot be emptied in one call.
        const std::uint32_t total = TFormMIDIMon::kInputSliceEvents + 100;
        for (std::uint32_t i = 0; i < total; ++i) dev.reply(ByteString{0x90, std::uint8_t(i & 0x7F), 0x01});
        ASSERT_EQ(input->MessageCount(), total);
        mon.MIDIMonitorInput();
        EXPECT_EQ(total - input->MessageCount(), c.firstSlice);
        // Until the next turn, further notifications leave the queue alone.
        mon.MIDIMonitorInput();
        EXPECT_EQ(total - input->MessageCount(), c.firstSlice);
        // Later turns drain the rest; every message ends up in the record.
        for (int k = 0; k < 200 && input->MessageCount() > 0; ++k) QApplication::processEvents();
        EXPECT_EQ(input->MessageCount(), 0u);
        EXPECT_EQ(mon.history().size(), total);
    }
}

TEST_F(Monitor, FloodOfAHundredThousandArrivesCompleteAndInOrder) {
    mon.chkTrennlinie->setChecked(false);
    mon.show();
    constexpr int kTotal = 100000;
    // Each burst is followed by one round of events, so the input is read while messages keep
    // arriving.
    constexpr int kBurst = 1000;  // one period of the MIDI system at a time
    // Encodes i in 18 bits, so all 100000 messages differ: i = 99999 gives 96 0D 1F.
    auto message = [](int i) {
        return ByteString{std::uint8_t(0x90 | ((i >> 14) & 0x0F)), std::uint8_t((i >> 7) & 0x7F),
                          std::uint8_t(i & 0x7F)};
    };
    for (int sent = 0; sent < kTotal;) {
        for (int k = 0; k < kBurst; ++k, ++sent) dev.reply(message(sent));
        QApplication::processEvents();
    }
    for (int k = 0; k < 1000 && input->MessageCount() > 0; ++k) QApplication::processEvents();
    ASSERT_EQ(input->MessageCount(), 0u);
    const QStringList lines = mon.memoLines();
    // Exactly kTotal lines means no message was lost and no loss note was added.
    ASSERT_EQ(lines.size(), kTotal);  // nothing lost, no note about losses
    for (int i = 0; i < kTotal; ++i) {
        const auto m = message(i);
        // The expected line is built by the same formatter, without time stamp and with '.' as
        // separator.
        const QString expected = QString::fromStdString(monitor::shortLine(m, std::nullopt, '.'));
        if (lines[i] != expected) {
            // Reports only the first mismatch, so a shifted sequence does not flood the output.
            ADD_FAILURE() << "line " << i << ": " << lines[i].toStdString();
            break;
        }
    }
    mon.hide();
}

TEST_F(Monitor, MixedFloodKeepsOrderAndTheReplyStepStillRuns) {
    mon.chkTrennlinie->setChecked(false);
    // The query's reply reaches the queue before any of the flood, so its lines come first.
    mon.btAskFirmwareVersionClick();  // answered at once, ahead of the flood
    QStringList expected{">  F0 7D 07 F7", " F0 7D 08 00 03 00 04 F7", "Version: 03.04"};
    int n = 0;
    for (int burst = 0; burst < 30; ++burst) {
        for (int k = 0; k < 305; ++k, ++n) {
            // k = 60, 121, 182, 243 and 304 give five SysEx among the 305 messages of each burst.
            if (k % 61 == 60) {  // five SysEx of 200 bytes among 300 short messages
                // F0, 198 data bytes and F7 make 200 bytes; data bytes keep only their low seven
                // bits.
                ByteString sysex{0xF0};
                for (int b = 0; b < 198; ++b) sysex.push_back(std::uint8_t((n + b) & 0x7F));
                sysex.push_back(0xF7);
                dev.reply(sysex);
                // The expected SysEx lines come from the same formatter, 16 bytes per line and no
                // nibble view.
                for (const auto& line : monitor::sysexLines(sysex, 16, false))
                    expected << QString::fromStdString(line);
            } else {
                // Controller messages carry n in their data bytes, so any change of order shows
                // up.
                const ByteString m{0xB0, std::uint8_t(n & 0x7F), std::uint8_t((n >> 7) & 0x7F)};
                dev.reply(m);
                expected << QString::fromStdString(monitor::shortLine(m, std::nullopt, '.'));
            }
        }
        QApplication::processEvents();
    }
    for (int k = 0; k < 100 && input->MessageCount() > 0; ++k) QApplication::processEvents();
    // The version step finished despite the flood that followed it.
    EXPECT_EQ(mon.MyStateMachine(), IDLE);
    EXPECT_EQ(mon.VersionsString, "03.04");
    const QStringList lines = mon.memoLines();
    // Same count first, so the loop below can index both lists.
    ASSERT_EQ(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i] != expected[i]) {
            // Names the first line that differs and stops there.
            ADD_FAILURE() << "line " << i << ": " << lines[i].toStdString() << " instead of "
                          << expected[i].toStdString();
            break;
        }
}

}  // namespace
