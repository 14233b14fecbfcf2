/*
 * Holds the byte helpers every backend shares (message length by status byte, splitting a run into
 * single messages, rank among equally named devices, the send check) and the in-process loopback
 * service used in tests. The loopback keeps all its state in one Hub, shared by the service and by
 * each connection it opens, behind one recursive mutex. A virtual output creates an input device
 * that listeners join by id; a virtual input creates an output device whose callback receives what
 * outputs send. Each endpoint records the id it was opened under, so a port closed and created
 * again under the same name counts as a different port.
 */
#include "midi_service.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

namespace korvane {

namespace {

// Data bytes that follow a status byte.
int dataBytesFor(std::uint8_t status) {
    // Channel statuses 80..EF: the Cx and Dx kinds take one data byte, every other kind takes two;
    // e.g. 0x93 masks to 0x90 and gives 2.
    if (status < 0xF0) {
        const std::uint8_t kind = status & 0xF0;
        return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    }
    // F1 and F3 take one data byte and F2 takes two; F0, F7 and the real-time bytes F8..FF take
    // none, which is why F0 counts as a one-byte message.
    switch (status) {
        case 0xF1:
        case 0xF3:
            return 1;
        case 0xF2:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

std::size_t shortMessageLength(std::uint8_t status) {
    // A data byte is not a status and gives 0; e.g. 0xC5 gives 1 + 1 = 2, and 0xF8 gives 1.
    if (status < 0x80) return 0;
    return 1 + std::size_t(dataBytesFor(status));
}

// The scan cuts a SysEx into pieces around any real-time bytes inside it, so the pieces are glued
// back together and pushed only when the ends piece arrives. E.g. F0 01 F8 02 F7 yields {F8}, then
// {F0 01 02 F7}.
std::vector<std::vector<std::uint8_t>> splitMidiMessages(std::span<const std::uint8_t> bytes) {
    std::vector<std::vector<std::uint8_t>> out;
    std::vector<std::uint8_t> sysex;
    scanMidiMessages(bytes, [&](const MidiPiece& p) {
        if (p.isShort) {
            out.emplace_back(p.shortBytes, p.shortBytes + p.shortLength);
            return;
        }
        sysex.insert(sysex.end(), p.sysex.begin(), p.sysex.end());
        // std::exchange hands over the bytes collected so far and leaves sysex empty for the next
        // SysEx.
        if (p.sysexEnds) out.push_back(std::exchange(sysex, {}));
    });
    return out;
}

std::size_t sameNameRank(const std::vector<std::string>& devices, int id, const std::string& name) {
    // An out-of-range id, or one naming a device of another name, gives 0. E.g. devices {A, B, A},
    // id 2, name A: one A stands before index 2, so the rank is 1.
    if (id < 0 || std::size_t(id) >= devices.size() || devices[std::size_t(id)] != name) return 0;
    return std::size_t(std::count(devices.begin(), devices.begin() + id, name));
}

bool checkSendable(std::span<const std::uint8_t> bytes, std::string* error) {
    if (bytes.empty()) {
        if (error) *error = "Nothing to send";
        return false;
    }
    if (bytes.size() > kMaxMidiMessageBytes) {
        if (error)
            *error = "Message of " + std::to_string(bytes.size()) + " bytes is above the limit of " +
                     std::to_string(kMaxMidiMessageBytes) + " bytes";
        return false;
    }
    return true;
}

namespace {

double nowSeconds() {
    using namespace std::chrono;
    // The steady_clock epoch is arbitrary; only differences between timestamps mean anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The in-process switchboard. Endpoints are keyed by the name others see:
// a virtual output is an input device, a virtual input an output device.
struct Hub {
    // The mutex is recursive because send calls listeners while holding it, and a listener that
    // destroys its connection locks it again on the same thread.
    std::recursive_mutex mutex;
    // Devices and connections draw ids from this one counter, which starts at 1. Each opening
    // therefore has its own id, and the default owner 0 matches none of them.
    std::uint64_t nextId = 1;
    struct InputDevice {  // fed by a virtual output
        // Listeners are keyed by connection id. Ids only grow, so delivery follows the order in
        // which the listeners were opened.
        std::map<std::uint64_t, MidiInputCallback> listeners;
        // Id of the virtual output that created this device; only that connection removes it.
        std::uint64_t owner = 0;
    };
    struct OutputDevice {  // a virtual input that receives
        MidiInputCallback callback;
        std::uint64_t owner = 0;
    };
    std::map<std::string, InputDevice> inputs;
    std::map<std::string, OutputDevice> outputs;
    // The maps sort by name, so these vectors keep creation order for the listings.
    std::vector<std::string> inputOrder, outputOrder;
};

class LoopbackInput : public MidiInputConnection {
public:
    LoopbackInput(std::shared_ptr<Hub> hub, std::string name, std::uint64_t id, bool isVirtual)
        : hub_(std::move(hub)), name_(std::move(name)), id_(id), virtual_(isVirtual) {}
    // A virtual input removes its device only while it is still the owner. A device input removes
    // just its own listener, which leaves the device in place.
    ~LoopbackInput() override {
        std::lock_guard lock(hub_->mutex);
        if (virtual_) {
            auto it = hub_->outputs.find(name_);
            if (it != hub_->outputs.end() && it->second.owner == id_) {
                hub_->outputs.erase(it);
                std::erase(hub_->outputOrder, name_);
            }
        } else {
            auto it = hub_->inputs.find(name_);
            if (it != hub_->inputs.end()) it->second.listeners.erase(id_);
        }
    }
    const std::string& name() const override { return name_; }
    // A device port closed and opened again under its name is a new entry
    // that does not know this listener.
    bool connected() const override {
        // A virtual port is its own endpoint and cannot lose its peer.
        if (virtual_) return true;
        std::lock_guard lock(hub_->mutex);
        auto it = hub_->inputs.find(name_);
        return it != hub_->inputs.end() && it->second.listeners.count(id_) > 0;
    }

private:
    std::shared_ptr<Hub> hub_;
    std::string name_;
    std::uint64_t id_;
    bool virtual_;
};

class LoopbackOutput : public MidiOutputConnection {
public:
    // peer: the owner of the device port an output was opened on.
    LoopbackOutput(std::shared_ptr<Hub> hub, std::string name, std::uint64_t id, bool isVirtual,
                   std::uint64_t peer = 0)
        : hub_(std::move(hub)), name_(std::move(name)), id_(id), virtual_(isVirtual), peer_(peer) {}
    ~LoopbackOutput() override {
        // Only a virtual output owns a hub entry; a device output has nothing to remove.
        if (!virtual_) return;
        std::lock_guard lock(hub_->mutex);
        auto it = hub_->inputs.find(name_);
        if (it != hub_->inputs.end() && it->second.owner == id_) {
            hub_->inputs.erase(it);
            std::erase(hub_->inputOrder, name_);
        }
    }
    const std::string& name() const override { return name_; }
    bool connected() const override {
        if (virtual_) return true;
        std::lock_guard lock(hub_->mutex);
        auto it = hub_->outputs.find(name_);
        // peer_ is the owner id captured at open. A virtual input re-created under the same name
        // gets a new id, so this check turns false.
        return it != hub_->outputs.end() && it->second.owner == peer_;
    }
    bool send(std::span<const std::uint8_t> bytes, std::string* error) override {
        if (!checkSendable(bytes, error)) return false;
        // The split allocates, so it runs before the lock is taken.
        const auto messages = splitMidiMessages(bytes);
        std::lock_guard lock(hub_->mutex);
        if (virtual_) {
            auto it = hub_->inputs.find(name_);
            if (it == hub_->inputs.end() || it->second.owner != id_) {
                if (error) *error = "MIDI port " + name_ + " is gone";
                return false;
            }
            for (const auto& m : messages) {
                // Copy: a listener may close itself from inside its callback.
                auto listeners = it->second.listeners;
                for (auto& [id, cb] : listeners)
                    if (cb) cb(m, nowSeconds());
                // A callback may have destroyed the virtual output and erased the device, so the
                // iterator is looked up again.
                it = hub_->inputs.find(name_);
                if (it == hub_->inputs.end()) break;
            }
            return true;
        }
        // A port of the same name opened since is another device port: the
        // connection to the one this output was opened on is gone with it.
        auto it = hub_->outputs.find(name_);
        if (it == hub_->outputs.end() || it->second.owner != peer_) {
            if (error) *error = "MIDI port " + name_ + " is gone";
            return false;
        }
        // The callback is copied so that it stays alive even if the virtual input closes from
        // inside it.
        auto cb = it->second.callback;
        for (const auto& m : messages)
            if (cb) cb(m, nowSeconds());
        return true;
    }

private:
    std::shared_ptr<Hub> hub_;
    std::string name_;
    std::uint64_t id_;
    bool virtual_;
    std::uint64_t peer_;
};

class LoopbackService : public MidiService {
public:
    std::vector<std::string> inputPortNames() override {
        std::lock_guard lock(hub_->mutex);
        return hub_->inputOrder;
    }
    std::vector<std::string> outputPortNames() override {
        std::lock_guard lock(hub_->mutex);
        return hub_->outputOrder;
    }
    std::unique_ptr<MidiInputConnection> openInput(const std::string& name, MidiInputCallback callback,
                                                   std::string& error, std::size_t occurrence) override {
        std::lock_guard lock(hub_->mutex);
        auto it = hub_->inputs.find(name);
        // Names are unique here: there is no second port of a name.
        if (it == hub_->inputs.end() || occurrence > 0) {
            error = "No MIDI input port named " + name;
            return nullptr;
        }
        // This id becomes both the listener key and the connection's id_, so the destructor and
        // connected() can find this listener.
        const auto id = hub_->nextId++;
        it->second.listeners[id] = std::move(callback);
        return std::make_unique<LoopbackInput>(hub_, name, id, false);
    }
    std::unique_ptr<MidiOutputConnection> openOutput(const std::string& name, std::string& error,
                                                     std::size_t occurrence) override {
        std::lock_guard lock(hub_->mutex);
        auto it = hub_->outputs.find(name);
        if (it == hub_->outputs.end() || occurrence > 0) {
            error = "No MIDI output port named " + name;
            return nullptr;
        }
        // The current owner is recorded as peer, which lets connected() and send() notice when the
        // port is re-created.
        return std::make_unique<LoopbackOutput>(hub_, name, hub_->nextId++, false, it->second.owner);
    }
    std::unique_ptr<MidiInputConnection> openVirtualInput(const std::string& portName,
                                                          MidiInputCallback callback,
                                                          std::string& error) override {
        std::lock_guard lock(hub_->mutex);
        // An empty name, or one an existing virtual input already uses, is refused, which keeps
        // the names unique.
        if (portName.empty() || hub_->outputs.count(portName)) {
            error = "MIDI port name " + portName + " is empty or taken";
            return nullptr;
        }
        const auto id = hub_->nextId++;
        hub_->outputs[portName] = Hub::OutputDevice{std::move(callback), id};
        hub_->outputOrder.push_back(portName);
        return std::make_unique<LoopbackInput>(hub_, portName, id, true);
    }
    std::unique_ptr<MidiOutputConnection> openVirtualOutput(const std::string& portName,
                                                            std::string& error) override {
        std::lock_guard lock(hub_->mutex);
        if (portName.empty() || hub_->inputs.count(portName)) {
            error = "MIDI port name " + portName + " is empty or taken";
            return nullptr;
        }
        const auto id = hub_->nextId++;
        hub_->inputs[portName] = Hub::InputDevice{{}, id};
        hub_->inputOrder.push_back(portName);
        return std::make_unique<LoopbackOutput>(hub_, portName, id, true);
    }
    // The loopback has no background thread and no later errors to report, so the handler is
    // dropped.
    void setErrorHandler(MidiErrorHandler) override {}
    std::vector<std::string> backendNames() const override { return {"loopback"}; }

private:
    // Connections hold the hub by shared_ptr, so it lives on after the service while any
    // connection remains.
    std::shared_ptr<Hub> hub_ = std::make_shared<Hub>();
};

}  // namespace

std::unique_ptr<MidiService> createLoopbackService() { return std::make_unique<LoopbackService>(); }

}  // namespace korvane
