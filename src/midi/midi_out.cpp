/*
 * Wraps one output port of the MidiService. The device names are listed from the service and one
 * is chosen by number or name while the port is closed. Open asks the service for a connection to
 * that name, ranked among equal names by sameNameRank. Short messages are sent at once, cut to the
 * length their status byte calls for. Each long message is copied into a header kept in inFlight_
 * and announced through PortCallback with MM_MOM_DONE; MidiOutput, the hidden window's procedure,
 * then drops the header and calls Onmidioutput.
 */
#include "midi_out.h"

#include <cstring>

#include "midi_service.h"
#include "texts.h"

namespace korvane {

TMidiOutput::TMidiOutput(MidiService& service) : service_(service) {
    FState = mosClosed;
    refreshDevices();
    FDeviceID = 0;
    Handle = std::make_unique<TMidiWindow>();
    Handle->WndProc = [this](unsigned msg, std::uintptr_t w, std::uintptr_t l) { MidiOutput(msg, w, l); };
}

TMidiOutput::~TMidiOutput() {
    try {
        Close();
    } catch (...) {
    }
    // Completions never processed (the program ends with messages in flight)
    // must not leak their buffers.
    inFlight_.clear();
    // The control block is freed only here or by a failed Open, so it outlives Close and pending
    // completions still reach the window after the port is closed.
    CtlInfoFree(PCtlInfo);
    PCtlInfo = nullptr;
    if (Handle) Handle->WndProc = nullptr;
}

void TMidiOutput::refreshDevices() {
    devices_ = service_.outputPortNames();
    // FNumdevs is 16 bits, so the count is clamped: with 70000 names, only the first 65535 can be
    // chosen by number.
    FNumdevs = static_cast<std::uint16_t>(std::min<std::size_t>(devices_.size(), 0xFFFF));
}

std::uint16_t TMidiOutput::Numdevs() {
    if (FState != mosOpen) refreshDevices();
    return FNumdevs;
}

void TMidiOutput::raise(std::uint16_t code, const std::string& why) {
    FError = code;
    throw EmidioutputError(why.empty() ? midiErrorText(code) : why);
}

void TMidiOutput::SetDeviceID(int id) {
    if (FState == mosOpen) throw EmidioutputError(std::string(text("midi.out.changeDeviceWhileOpen", "en")));
    // MIDI_MAPPER (-1) skips the range test. Any other id must be below both FNumdevs and the list
    // size.
    if (id != MIDI_MAPPER && (id < 0 || id >= int(FNumdevs) || std::size_t(id) >= devices_.size()))
        throw EmidioutputError(std::string(text("midi.invalidDeviceId", "en")));
    // With no devices the mapper has nothing to stand for, so this raises (FError becomes
    // MMSYSERR_NODRIVER) before devices_[0] is read.
    if (id == MIDI_MAPPER && devices_.empty()) raise(MMSYSERR_NODRIVER);
    FDeviceID = id;
    FProductName = devices_[id == MIDI_MAPPER ? 0 : std::size_t(id)];
    FDriverVersion = 0;
    // No capabilities are read from the device: these are fixed values, with every channel in the
    // mask.
    FTechnology = id == MIDI_MAPPER ? opt_Mapper : opt_MidiPort;
    FVoices = 0;
    FNotes = 0;
    FChannelMask = 0xFFFF;
    FSupport = 0;
}

void TMidiOutput::SetProductName(const std::string& name) {
    if (FState == mosOpen) throw EmidioutputError(std::string(text("midi.out.changeNameWhileOpen", "en")));
    refreshDevices();
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i] == name) {
            SetDeviceID(int(i));
            return;
        }
    }
    throw EmidioutputError(textWith("midi.out.notInstalled", "en", name));
}

bool TMidiOutput::Open() {
    if (FState == mosOpen) return true;
    FLastErrorText.clear();
    if (!PCtlInfo) PCtlInfo = CtlInfoCreate();
    if (!PCtlInfo) {
        FError = MMSYSERR_NOMEM;
        FLastErrorText = midiErrorText(FError);
        return false;
    }
    PCtlInfo->hWindow = Handle.get();
    PCtlInfo->PBuffer = nullptr;
    // A new port opens device 0 without having read its name first.
    if (FProductName.empty() && FDeviceID >= 0 && std::size_t(FDeviceID) < devices_.size())
        FProductName = devices_[std::size_t(FDeviceID)];
    std::string error;
    // An empty name, as when no devices were listed, makes no service call and ends in the
    // MIDIERR_NODEVICE branch below.
    connection_ = FProductName.empty() ? nullptr
                                       : service_.openOutput(FProductName, error,
                                                             sameNameRank(devices_, FDeviceID, FProductName));
    if (!connection_) {
        CtlInfoFree(PCtlInfo);
        PCtlInfo = nullptr;
        FError = MIDIERR_NODEVICE;
        FLastErrorText = error.empty() ? midiErrorText(FError) : error;
        return false;
    }
    // Handles count up from 1 with each successful open, so 0 always means closed.
    FMIDIHandle = nextHandle_++;
    FError = MMSYSERR_NOERROR;
    FState = mosOpen;
    return true;
}

bool TMidiOutput::Connected() const { return FState == mosOpen && connection_ && connection_->connected(); }

bool TMidiOutput::Close() {
    if (FState != mosOpen) return false;
    // The control block and inFlight_ are left alone, so a header's completion that arrives after
    // Close is still found and released by MidiOutput.
    connection_.reset();
    FMIDIHandle = 0;
    FState = mosClosed;
    return true;
}

void TMidiOutput::PutShort(std::uint8_t MidiMessage, std::uint8_t Data1, std::uint8_t Data2) {
    if (FState != mosOpen || !connection_) raise(MMSYSERR_INVALHANDLE);
    const std::uint8_t bytes[3] = {MidiMessage, Data1, Data2};
    // Only as many data bytes as the status asks for: a Program Change's
    // unused third byte would otherwise be read as a running-status message.
    const std::size_t length = shortMessageLength(MidiMessage);
    // A status byte for which no length is known is refused before anything is sent.
    if (length == 0) raise(MMSYSERR_INVALPARAM);
    std::string error;
    if (!connection_->send(std::span<const std::uint8_t>(bytes, length), &error))
        raise(MMSYSERR_ERROR, error);
    FError = MMSYSERR_NOERROR;
    // OnSent sees only the bytes actually sent, and only after the send succeeded.
    if (OnSent) OnSent(std::span<const std::uint8_t>(bytes, length));
}

void TMidiOutput::PutLong(const std::uint8_t* TheSysex, std::uint16_t msgLength) {
    // The arguments are checked before the state, so a zero length raises MMSYSERR_INVALPARAM even
    // on a closed port.
    if (msgLength == 0 || !TheSysex) raise(MMSYSERR_INVALPARAM);
    if (FState != mosOpen || !connection_) raise(MMSYSERR_INVALHANDLE);
    auto hdr = std::make_unique<TMyMidiHdr>(msgLength);
    std::memcpy(hdr->sysexPointer, TheSysex, msgLength);
    MIDIHDR* h = hdr->hdrPointer;
    h->dwUser = reinterpret_cast<std::uintptr_t>(hdr.get());
    h->dwBytesRecorded = msgLength;
    h->dwFlags |= MHDR_PREPARED | MHDR_INQUEUE;
    std::string error;
    if (!connection_->send(std::span<const std::uint8_t>(h->lpData, msgLength), &error)) {
        // Nothing went out, so no completion will come: the header is freed
        // here instead of being left behind.
        raise(MMSYSERR_ERROR, error);
    }
    // The service took the bytes synchronously, so the header is marked done before its completion
    // is announced.
    h->dwFlags = (h->dwFlags | MHDR_DONE) & ~MHDR_INQUEUE;
    if (OnSent) OnSent(std::span<const std::uint8_t>(h->lpData, msgLength));
    // The header enters the map only after a successful send. From here on, inFlight_ owns it
    // until MidiOutput erases it or the destructor clears the map.
    inFlight_.emplace(h, std::move(hdr));
    // The service has taken the bytes: report completion the way a driver
    // does, through the callback, so the release happens on the
    // user-interface thread after PutLong has returned.
    PortCallback(FMIDIHandle, MM_MOM_DONE, PCtlInfo, reinterpret_cast<std::uintptr_t>(h), 0);
    FError = MMSYSERR_NOERROR;
}

void TMidiOutput::PutMidiEvent(const TMyMidiEvent& theEvent) {
    if (FState != mosOpen) throw EmidioutputError(std::string(text("midi.out.notOpen", "en")));
    // An event is sent as long only when it has both SysEx bytes and a nonzero length; otherwise
    // its three short fields go through PutShort.
    if (theEvent.Sysex && theEvent.SysexLength > 0) {
        PutLong(theEvent.Sysex.get(), theEvent.SysexLength);
    } else {
        PutShort(theEvent.MidiMessage, theEvent.Data1, theEvent.Data2);
    }
}

void TMidiOutput::SetVolume(std::uint16_t, std::uint16_t) { FError = MMSYSERR_NOERROR; }

void TMidiOutput::MidiOutput(unsigned msg, std::uintptr_t, std::uintptr_t lParam) {
    if (msg != MM_MOM_DONE) return;
    auto* h = reinterpret_cast<MIDIHDR*>(lParam);
    auto it = inFlight_.find(h);
    if (it == inFlight_.end()) return;  // not ours (or already released)
    h->dwFlags &= ~MHDR_PREPARED;
    inFlight_.erase(it);
    if (Onmidioutput) {
        // A copy is called, so the handler may replace Onmidioutput while it runs.
        auto handler = Onmidioutput;
        handler(this);
    }
}

}  // namespace korvane
