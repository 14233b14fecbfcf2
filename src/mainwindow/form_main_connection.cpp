// The connection to the device, made visible and kept alive: the status bar
// names the chosen ports, says whether they are open and shows the firmware
// version the device reported; a timer looks at the port lists and at the
// open ports' connections, and opens a chosen port again that vanished or
// lost its connection and came back under its name.

#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include "eliding_label.h"
#include "form_main.h"
#include "form_main_texts.h"
#include "form_midi_interface.h"
#include "form_midimon.h"
#include "log_class.h"
#include "midi_in.h"
#include "midi_out.h"
#include "midi_service.h"
#include "port_watch.h"
#include "transfer_state_machine.h"

namespace {

// Polling is cheap (one listing per system) and needs nothing from the MIDI
// system beyond what every listing uses; a second is soon enough for a user
// who just plugged a cable in, and a device that restarted is connected
// again at the first look after it is back.
constexpr int kPortWatchMs = 1000;
// A port that went may be back in a moment (a device restarting): for a few
// seconds after, the watch looks four times as often, so that a quick
// restart is connected again well within one and a half seconds.
constexpr int kPortWatchAfterLossMs = 250;
constexpr int kQuickPortLooks = 12;
// The first query of a transfer waits as long.
constexpr int kVersionAnswerMs = 2000;

}  // namespace

void TFormMain::BuildStatusBar() {
    auto* ports = new korvane::ElidingLabel(this);
    StatusMidi = ports;
    StatusMidi->setObjectName(QStringLiteral("StatusMidi"));
    connect(statusBar(), &QStatusBar::messageChanged, ports, &korvane::ElidingLabel::makeRoomFor);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(false);
    // Permanent, so the short notes about reconnections show beside it.
    statusBar()->addPermanentWidget(StatusMidi);

    TimerPortWatch = new QTimer(this);
    TimerPortWatch->setObjectName(QStringLiteral("TimerPortWatch"));
    TimerPortWatch->setInterval(kPortWatchMs);
    connect(TimerPortWatch, &QTimer::timeout, this, &TFormMain::TimerPortWatchTimer);

    TimerVersionAnswer = new QTimer(this);
    TimerVersionAnswer->setObjectName(QStringLiteral("TimerVersionAnswer"));
    TimerVersionAnswer->setSingleShot(true);
    TimerVersionAnswer->setInterval(kVersionAnswerMs);
    connect(TimerVersionAnswer, &QTimer::timeout, this, &TFormMain::TimerVersionAnswerTimer);
}

void TFormMain::UpdateConnectionStatus() {
    if (!StatusMidi) return;
    const QString chosenIn = korvane::savedInterfaceIn();
    const QString chosenOut = korvane::savedInterfaceOut();
    // Open means open on the chosen port: a port left on a stand-in device
    // (the chosen one was missing) is not the connection the user chose.
    const bool inOpen = MidiInputPort && MidiInputPort->State() == korvane::misOpen && !chosenIn.isEmpty() &&
                        QString::fromStdString(MidiInputPort->ProductName()) == chosenIn;
    const bool outOpen = MidiOutputPort && MidiOutputPort->State() == korvane::mosOpen &&
                         !chosenOut.isEmpty() &&
                         QString::fromStdString(MidiOutputPort->ProductName()) == chosenOut;
    const auto port = [this](const QString& chosen, bool open) -> QString {
        // Nothing chosen is neither open nor closed.
        if (chosen.isEmpty()) return trText("transfer.port.none", language);
        return chosen + QStringLiteral(" (") +
               trText(open ? "transfer.port.open" : "transfer.port.closed", language) + QLatin1Char(')');
    };
    // A firmware is the answer of the device behind both chosen ports; with
    // either of them not open there is none to show.
    QString firmware = trText("connection.firmware.unknown", language);
    if (inOpen && outOpen) {
        if (FirmwareStatusKey) {
            firmware = trText(FirmwareStatusKey, language);
        } else if (!FirmwareStatus.isEmpty()) {
            firmware = korvane::TTransferStateMachine::isSupportedVersion(FirmwareStatus.toStdString())
                           ? FirmwareStatus
                           : trTextWith("portwatch.firmware.unsupported", language, FirmwareStatus);
        }
    }
    StatusMidi->setText(QString::fromStdString(
        korvane::textWithAll("connection.status", language.toStdString(),
                             {port(chosenIn, inOpen).toStdString(), port(chosenOut, outOpen).toStdString(),
                              firmware.toStdString()})));
}

void TFormMain::AskFirmwareVersion() {
    if (!FormMIDIMon || !MidiOutputPort || MidiOutputPort->State() != korvane::mosOpen) {
        FirmwareStatus.clear();
        FirmwareStatusKey = nullptr;
        UpdateConnectionStatus();
        return;
    }
    // Never over a running transfer or request: a query of ours would not
    // harm it, but taking the machine over would end it.
    const korvane::TMyStateMachine state = FormMIDIMon->MyStateMachine();
    if (state != korvane::IDLE && state != korvane::MANUAL_GET_VERSION) return;
    FirmwareStatus.clear();
    FirmwareStatusKey = "connection.firmware.asking";
    UpdateConnectionStatus();
    FormMIDIMon->stateMachine().startStatusVersion();
    TimerVersionAnswer->start();
}

void TFormMain::FirmwareVersionReceived(const QString& version) {
    TimerVersionAnswer->stop();
    FirmwareStatus = version;
    FirmwareStatusKey = nullptr;
    UpdateConnectionStatus();
}

void TFormMain::TimerVersionAnswerTimer() {
    // Only the status bar says so: a device that is switched off is no
    // error of the user's at start-up.
    FirmwareStatus.clear();
    FirmwareStatusKey = "connection.firmware.noAnswer";
    UpdateConnectionStatus();
}

namespace {

// Says what a look changed, in the log and the status bar; true when it
// changed anything.
bool reportWatch(korvane::PortWatchOutcome outcome, const char* side, const QString& chosen,
                 const QString& language, QStatusBar& bar) {
    switch (outcome) {
        case korvane::PortWatchOutcome::Unchanged:
        case korvane::PortWatchOutcome::ListingFailed:
            return false;
        case korvane::PortWatchOutcome::Gone:
            korvane::LogWarning(std::string(side) + " gone: " + chosen.toStdString());
            bar.showMessage(trTextWith("connection.gone", language, chosen));
            return true;
        case korvane::PortWatchOutcome::Reopened:
            korvane::LogInfo(std::string(side) + " opened again: " + chosen.toStdString());
            bar.showMessage(trTextWith("connection.reconnected", language, chosen));
            return true;
    }
    return false;
}

}  // namespace

void TFormMain::TimerPortWatchTimer() {
    if (!MidiInputPort || !MidiOutputPort) return;
    // While the user chooses the interfaces the ports belong to that choice:
    // the dialog closes them to list the devices, and opening them on the
    // new names may show boxes, in whose event loop this timer goes on. A
    // port opened underneath would refuse its new device.
    if (PortsBeingChosen) return;
    if (FormMidiInterface && FormMidiInterface->isVisible()) return;
    // A transfer must keep the ports it runs on.
    if (FormMIDIMon) {
        const korvane::TMyStateMachine state = FormMIDIMon->MyStateMachine();
        if (state != korvane::IDLE && state != korvane::MANUAL_GET_VERSION) return;
    }
    const QString chosenIn = korvane::savedInterfaceIn();
    const QString chosenOut = korvane::savedInterfaceOut();
    using korvane::PortWatchOutcome;
    PortWatchOutcome in = PortWatchOutcome::Unchanged;
    PortWatchOutcome out = PortWatchOutcome::Unchanged;
    try {
        if (!chosenIn.isEmpty()) in = korvane::watchPort(*MidiInputPort, chosenIn.toStdString());
        // After a failed look the MIDI system is in no state to be asked
        // more of: the output waits for the next look as well.
        if (in != PortWatchOutcome::ListingFailed && !chosenOut.isEmpty())
            out = korvane::watchPort(*MidiOutputPort, chosenOut.toStdString());
    } catch (const std::exception& e) {
        // A device that vanished between the listing and the choice: the
        // next look tries again.
        korvane::LogWarning(std::string("MIDI port watch: ") + e.what());
    }
    const bool failed = in == PortWatchOutcome::ListingFailed || out == PortWatchOutcome::ListingFailed;
    if (failed != PortListingFailed) {
        if (failed) {
            korvane::LogWarning("MIDI port watch: the port listing failed; the open ports are kept");
        } else {
            korvane::LogInfo("MIDI port watch: the port listing works again");
        }
        PortListingFailed = failed;
    }
    bool changed = reportWatch(in, "MIDI in", chosenIn, language, *statusBar());
    changed |= reportWatch(out, "MIDI out", chosenOut, language, *statusBar());
    if (in == PortWatchOutcome::Gone || out == PortWatchOutcome::Gone) {
        QuickPortLooks = kQuickPortLooks;
    } else if (QuickPortLooks > 0) {
        --QuickPortLooks;
    }
    if (MidiInputPort->State() == korvane::misOpen && MidiOutputPort->State() == korvane::mosOpen)
        QuickPortLooks = 0;
    const int interval = QuickPortLooks > 0 ? kPortWatchAfterLossMs : kPortWatchMs;
    if (TimerPortWatch->interval() != interval) TimerPortWatch->setInterval(interval);
    if (!changed) {
        UpdateConnectionStatus();
        return;
    }
    if (FormMIDIMon) FormMIDIMon->BindInput();
    const bool bothOpen =
        MidiInputPort->State() == korvane::misOpen && MidiOutputPort->State() == korvane::mosOpen;
    if (bothOpen) {
        AskFirmwareVersion();
    } else {
        FirmwareStatus.clear();
        FirmwareStatusKey = nullptr;
    }
    UpdateConnectionStatus();
}
