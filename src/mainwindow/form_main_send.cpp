// Sending the current configuration to the device: the window side. The
// encoding itself is the transfer library's; the window shows each assigned
// element selected on the map while it is encoded, moves the progress bar,
// and hands the packet stream to the monitor window's transfer.

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <chrono>

#include "config_encoder.h"
#include "dialogs.h"
#include "exchange_status.h"
#include "form_main.h"
#include "form_main_texts.h"
#include "form_midi_interface.h"
#include "form_midimon.h"
#include "form_motor_profil.h"

namespace {

std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void TFormMain::setTransferStarter(TransferStarter starter) { StartTransfer = std::move(starter); }

void TFormMain::setMotorProfileWindow(TFormMotorProfil* window) {
    if (FormMotorProfil && FormMotorProfil != window) {
        // The window may outlive this wiring: it must not call back here.
        FormMotorProfil->OnSendChanged = nullptr;
        FormMotorProfil->OnStatusNote = nullptr;
    }
    FormMotorProfil = window;
    if (!window) return;
    window->OnSendChanged = [this] { UpdateExchangeCommands(); };
    window->OnStatusNote = [this](const QString& note) { ShowStatusNote(note); };
}

bool TFormMain::ExchangeRunning() const {
    return ConfigurationSending || (FormMIDIMon && FormMIDIMon->stateMachine().transferRunning()) ||
           DeviceFetchRunning() || (FormMotorProfil && FormMotorProfil->sendInProgress());
}

void TFormMain::UpdateExchangeCommands() {
    // Two exchanges at once would take each other's replies, and a request
    // over a running send ends it: while one runs, nothing may start another.
    const bool busy = ExchangeRunning();
    // A configuration send's own controls are given back by InitSendButton.
    if (!ConfigurationSending) {
        btSend->setEnabled(!busy);
        Menu_Sende_Konfiguration_->setEnabled(!busy);
    }
    for (const char16_t* name : {u"Menu_Compare_With_Device_", u"Menu_Import_From_Device_"})
        if (QAction* entry = menuEntry(name)) entry->setEnabled(!busy);
    if (FormMIDIMon) FormMIDIMon->SetExchangeRunning(busy);
    if (FormMotorProfil) FormMotorProfil->SetExchangeRunning(busy);
}

void TFormMain::ShowStatusNote(const QString& text) {
    statusBar()->showMessage(text, korvane::kExchangeStatusMs);
}

void TFormMain::btSendClick() {
    // A transfer would take the device's dump for acknowledgements.
    if (DeviceFetchRunning()) {
        korvane::dialogs().info(trText("readback.fetchRunning", language));
        return;
    }
    // Disabled while another exchange runs; a shortcut already on its way
    // must not start a second one.
    if (ExchangeRunning()) return;
    if (bMIDIinCreated && bMIDIoutCreated) {
        KonfigurationZumKorvaneSenden();
    } else {
        korvane::dialogs().error(korvane::noMidiInterfaceText());
    }
}

void TFormMain::Menu_Sende_Konfiguration_Click() { btSendClick(); }

void TFormMain::KonfigurationZumKorvaneSenden() {
    ConfigurationSending = true;
    SendingConfiguration = CB_Set->currentText();
    UpdateExchangeCommands();
    btSend->setEnabled(false);
    gb_MessageAuswahl->setEnabled(false);
    gb_Message->setEnabled(false);
    Menu_Sende_Konfiguration_->setEnabled(false);
    btSend->setText(trText("main.btSend.busy", language));
    const bool started = KonfigurationSenden();
    Selektiere(nullptr);
    // Without a started transfer nobody else will give the controls back.
    if (!started) InitSendButton();
}

namespace {

class WindowEncoderReport : public korvane::EncoderReport {
public:
    WindowEncoderReport(TFormMain& window, QProgressBar* progress, std::string language)
        : w(window), progress_(progress), language_(std::move(language)) {}

    void elementProgress(int elementNumber, bool assigned) override {
        if (assigned) {
            if (korvane::TImage* picture = w.Get_EingabeElement_By_Number(elementNumber)) {
                w.Selektiere(picture);
                // Let the map and the panel repaint, so the user sees which
                // element is being read.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
        }
        progress_->setValue(elementNumber);
    }

    void sendFactorZero(int) override {
        korvane::dialogs().message(fromStd(korvane::sendFactorZeroMessage(language_)));
    }

    void refused(const std::vector<korvane::EncodeProblem>& problems) override {
        korvane::dialogs().error(fromStd(korvane::refusalMessage(problems, language_)));
    }

private:
    TFormMain& w;
    QProgressBar* progress_;
    std::string language_;
};

}  // namespace

bool TFormMain::KonfigurationSenden() {
    if (!XMLkonfig || !XMLkonfig->isLoaded() || CB_Set->currentText().isEmpty()) {
        korvane::dialogs().error(trText("main.no_configuration", language));
        return false;
    }
    ProgressBar1->setRange(0, 63);  // follows the element number while encoding
    WindowEncoderReport report(*this, ProgressBar1, language.toStdString());
    const korvane::EncodeResult result =
        korvane::KonfigurationSenden(*XMLkonfig, CB_Set->currentText().toStdString(), report);
    if (result.status == korvane::EncodeResult::Status::UnknownConfiguration) {
        korvane::dialogs().error(trText("main.no_configuration", language));
        return false;
    }
    if (!result.ok()) return false;  // the refusal has been shown; nothing is sent
    // The device stores what it receives in place of what it held, so a
    // configuration without a single assignment wipes the stored one.
    if (result.packets.empty() && !korvane::dialogs().question(trTextWith("transfer.emptyConfiguration",
                                                                          language, CB_Set->currentText())))
        return false;
    // From here the bar follows the transfer (ShowTransferProgress).
    const korvane::TransferProgress start = korvane::transferProgress(
        korvane::TransferStage::PacketSent, 0, static_cast<int>(result.packets.size()));
    ProgressBar1->setRange(0, start.maximum);
    ProgressBar1->setValue(start.value);
    SendingPackets = static_cast<int>(result.packets.size());
    SendStartedMs = steadyMs();

    if (StartTransfer) {
        StartTransfer(result.stream);
    } else if (FormMIDIMon) {
        FormMIDIMon->SendConfiguration(result.stream);
    } else {
        return false;
    }
    return true;
}

void TFormMain::InitSendButton() {
    btSend->setText(trText("main.btSend", language));
    ProgressBar1->setValue(0);
    btSend->setEnabled(true);
    gb_Message->setEnabled(true);
    gb_MessageAuswahl->setEnabled(true);
    Menu_Sende_Konfiguration_->setEnabled(true);
    ConfigurationSending = false;
    UpdateExchangeCommands();
}

void TFormMain::SetSendCaption(const QString& caption) { btSend->setText(caption); }

void TFormMain::ShowTransferProgress(korvane::TransferStage stage, int packetIndex, int packetCount) {
    // The end, good or bad, is InitSendButton's: it empties the bar. The
    // status bar says how it ended; a failure has had its box as well.
    if (stage == korvane::TransferStage::Finished) {
        ShowStatusNote(
            fromStd(korvane::configurationSentText(language.toStdString(), SendingConfiguration.toStdString(),
                                                   SendingPackets, steadyMs() - SendStartedMs)));
        return;
    }
    if (stage == korvane::TransferStage::Aborted) {
        ShowStatusNote(trTextWith("exchange.status.sendFailed", language, SendingConfiguration));
        return;
    }
    const korvane::TransferProgress p = korvane::transferProgress(stage, packetIndex, packetCount);
    ProgressBar1->setRange(0, p.maximum);
    ProgressBar1->setValue(p.value);
}
