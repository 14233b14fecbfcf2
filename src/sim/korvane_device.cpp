/*
 * Simulates the device end of the MIDI connection. receive takes each incoming message: a lone
 * reset byte restarts the device, SysEx addressed to it is dispatched by command, and volume
 * controllers on channels 1 to 9 move the faders. Configuration and motor-profile packets are
 * collected in received maps and only become stored state when a store command arrives. Replies
 * are queued with a due time and handed out in due order by takeDue. operate plays a user's action
 * on an element against the stored configuration and returns the bytes it would send, and
 * stateJson reports the stored state and counters.
 */
#include "korvane_device.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <utility>

#include "device_reading.h"
#include "element_catalogue.h"
#include "template_checks.h"

namespace korvane {
namespace {

// A JSON array of the packets as hex strings, in ascending key order. The keys themselves are not
// written, and an empty map gives [].
std::string jsonPackets(const std::map<int, ByteString>& packets) {
    std::string out = "[";
    bool first = true;
    for (const auto& [key, packet] : packets) {
        out += first ? "\n    \"" : ",\n    \"";
        out += HexBytes(packet) + "\"";
        first = false;
    }
    out += first ? "]" : "\n  ]";
    return out;
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static constexpr char kDigits[] = "0123456789abcdef";
            out += "\\u00";
            out += kDigits[u >> 4];
            out += kDigits[u & 0x0F];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

KorvaneDevice::KorvaneDevice(DeviceOptions options, LogSink log)
    : options_(std::move(options)), log_(std::move(log)) {}

void KorvaneDevice::log(const std::string& line) const {
    if (log_) log_(line);
}

void KorvaneDevice::queue(ByteString message, std::int64_t dueMs) {
    // upper_bound places a new entry after any entries already due at the same time, so messages
    // queued for one moment leave in the order they were queued.
    auto it = std::upper_bound(outgoing_.begin(), outgoing_.end(), dueMs,
                               [](std::int64_t t, const auto& entry) { return t < entry.first; });
    outgoing_.insert(it, {dueMs, std::move(message)});
}

void KorvaneDevice::receive(const ByteString& message, std::int64_t nowMs) {
    if (message.empty()) return;
    // While busy, every message is logged and dropped, a reset included; nothing is held back for
    // later.
    if (busy(nowMs)) {
        log("busy, ignored: " + HexBytes(message));
        return;
    }
    const std::uint8_t status = message[0];
    // A reset is the reset byte alone; a longer message starting with that byte goes on to the
    // checks below.
    if (status == sysex::kReset && message.size() == 1) {
        // A restart forgets what was received but not stored.
        receivedConfig_.clear();
        receivedProfiles_.clear();
        outgoing_.clear();
        ++resets_;
        // The device stays busy for resetMs, and the next ignoreQueries version queries go
        // unanswered.
        busyUntilMs_ = nowMs + options_.resetMs;
        queriesToIgnore_ = options_.ignoreQueries;
        stateChanged_ = true;
        log("restart");
        return;
    }
    if (status == sysex::kStart) {
        handleSysEx(message, nowMs);
        return;
    }
    // Controller 7 on channels 1 to 9 sets that fader's position; channel n is stored at index n -
    // 1.
    if ((status & 0xF0) == 0xB0 && message.size() == 3 && message[1] == 7 && (status & 0x0F) < 9) {
        faders_[status & 0x0F] = message[2];
        log("fader " + std::to_string((status & 0x0F) + 1) + " -> " + std::to_string(message[2]));
        return;
    }
    // Anything else (notes, other controllers, clock) means nothing to the surface.
}

void KorvaneDevice::handleSysEx(const ByteString& message, std::int64_t nowMs) {
    // Four bytes is the shortest accepted form: start, manufacturer, command, end.
    if (message.size() < 4 || message[1] != sysex::kManufacturer || message.back() != sysex::kEnd) {
        log("foreign SysEx ignored: " + HexBytes(message));
        return;
    }
    const std::uint8_t command = message[2];
    if (command == sysex::kCmdVersionQuery && message.size() == 4) {
        // noReply silences every version query. Otherwise the first queriesToIgnore_ queries after
        // a reset or another command are dropped, and replies resume after that.
        if (options_.noReply) return;
        if (queriesToIgnore_ > 0) {
            --queriesToIgnore_;
            log("version query ignored");
            return;
        }
        queue(MakeVersionReply(options_.version), nowMs + options_.replyDelayMs);
        return;
    }

    // Any other command addressed to the device sets the count of version queries to ignore back
    // to its full value.
    queriesToIgnore_ = options_.ignoreQueries;
    switch (command) {
        case sysex::kCmdConfigPacket:
        case sysex::kCmdMotorProfile:
            handleDataPacket(message);
            break;
        case sysex::kCmdStoreConfig:
            // Replaces the stored configuration with exactly what has been received since the last
            // reset, so elements not sent again are gone. The received packets are kept for the
            // next store.
            configuration_ = receivedConfig_;
            values_.clear();  // the controls start again where the new configuration says
            ++stores_;
            busyUntilMs_ = nowMs + options_.storeMs;
            stateChanged_ = true;
            log("configuration stored (" + std::to_string(configuration_.size()) + " elements)");
            break;
        case sysex::kCmdStoreProfiles:
            // Profiles are merged instead, so faders not received keep their stored profile.
            for (const auto& [fader, packet] : receivedProfiles_) profiles_[fader] = packet;
            ++profileStores_;
            busyUntilMs_ = nowMs + options_.storeMs;
            stateChanged_ = true;
            log("motor profiles stored (" + std::to_string(profiles_.size()) + " faders)");
            break;
        case sysex::kCmdRequestConfig:
            dump(configuration_, sysex::kCmdRequestConfig, nowMs);
            break;
        case sysex::kCmdRequestProfiles:
            dump(profiles_, sysex::kCmdRequestProfiles, nowMs);
            break;
        default:
            log("unknown command ignored: " + HexBytes(message));
            break;
    }
}

void KorvaneDevice::handleDataPacket(const ByteString& message) {
    // A packet that fails to decode, or decodes with no payload, only counts as rejected. The
    // first payload byte is the element or fader index.
    const DecodedPacket decoded = DecodeDataPacket(message);
    if (decoded.fault != PacketFault::None || decoded.payload.empty()) {
        ++rejected_;
        const std::string_view why = decoded.fault == PacketFault::None ? std::string_view("empty payload")
                                                                        : describeFault(decoded.fault);
        log("rejected packet (" + std::string(why) + "): " + HexBytes(message));
        return;
    }
    const int index = decoded.payload[0];
    if (decoded.command == sysex::kCmdConfigPacket) {
        if (index > 63) {
            ++rejected_;
            log("rejected packet (element number " + std::to_string(index) + "): " + HexBytes(message));
            return;
        }
        // A later packet for the same element replaces the earlier one. The whole message is kept
        // so it can be dumped back as it was sent.
        receivedConfig_[index] = message;
    } else {
        if (index > 8) {
            ++rejected_;
            log("rejected packet (fader index " + std::to_string(index) + "): " + HexBytes(message));
            return;
        }
        // Fader indices 0 to 8 match the nine fader channels that receive accepts.
        receivedProfiles_[index] = message;
    }
}

// Sends each stored packet back with its command byte changed to the request's command, in key
// order and all due at the same moment, then an end marker if the options ask for one.
void KorvaneDevice::dump(const std::map<int, ByteString>& stored, std::uint8_t command, std::int64_t nowMs) {
    const std::int64_t due = nowMs + options_.replyDelayMs;
    for (const auto& [key, packet] : stored) {
        ByteString copy = packet;
        copy[2] = command;
        queue(std::move(copy), due);
    }
    if (options_.dumpEndMarker) queue(CommandPacket(command), due);
}

// outgoing_ is kept sorted by due time, so the due entries form a prefix. Taking and erasing that
// prefix keeps the rest in order.
std::vector<ByteString> KorvaneDevice::takeDue(std::int64_t nowMs) {
    std::vector<ByteString> due;
    auto end =
        std::find_if(outgoing_.begin(), outgoing_.end(), [&](const auto& e) { return e.first > nowMs; });
    for (auto it = outgoing_.begin(); it != end; ++it) due.push_back(std::move(it->second));
    outgoing_.erase(outgoing_.begin(), end);
    return due;
}

std::optional<std::int64_t> KorvaneDevice::nextDueMs() const {
    if (outgoing_.empty()) return std::nullopt;
    return outgoing_.front().first;
}

namespace {

// Accepts only a word that is entirely a decimal int, sign allowed; 12a and the empty word give
// nullopt.
std::optional<int> wholeNumber(const std::string& word) {
    int v = 0;
    const auto* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, v);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

ByteString bytes(const std::vector<std::uint8_t>& v) { return ByteString(v.begin(), v.end()); }

}  // namespace

ControlOutcome KorvaneDevice::operate(std::string_view line) {
    // Reads up to four words. A non-empty fourth word means too many words, and the line is
    // refused.
    std::istringstream in{std::string(line)};
    std::string verb, numberWord, amountWord, extra;
    in >> verb >> numberWord >> amountWord >> extra;
    const bool needsAmount = verb == "move" || verb == "turn";
    const bool known = needsAmount || verb == "press" || verb == "release";
    if (!known) return {{}, "unknown command: " + std::string(line)};
    const auto element = wholeNumber(numberWord);
    // press and release have no amount word, so amount is set to 0 for them and the checks below
    // treat all verbs alike.
    const auto amount = needsAmount ? wholeNumber(amountWord) : std::optional<int>(0);
    if (!element || !amount || !extra.empty() || (!needsAmount && !amountWord.empty()))
        return {{},
                "cannot read: " + std::string(line) + " (expected " + verb +
                    (needsAmount ? " N NUMBER)" : " N)")};
    const int n = *element;
    if (n < 0 || n > 63) return {{}, "no element " + numberWord + " (0..63)"};
    const auto stored = configuration_.find(n);
    if (stored == configuration_.end())
        return {{},
                "element " + numberWord + " (" + std::string(Wie_lautet_EingabeElementName(n)) +
                    "): no configuration stored"};
    // The stored packet is decoded again on each action, so a store between two actions is seen at
    // once.
    const ElementReading reading = readConfigPayload(DecodeDataPacket(stored->second).payload);
    if (!reading.ok())
        return {{}, "element " + numberWord + ": stored packet unreadable: " + reading.problem};
    const TMessageRecord& m = reading.message;
    const ElementKind kind = elementKind(n);
    const bool slider =
        kind == ElementKind::Fader || kind == ElementKind::Encoder || kind == ElementKind::JogShuttle;
    const bool rotary = kind == ElementKind::Encoder || kind == ElementKind::JogShuttle;
    // Faders, encoders and the jog shuttle move, and only encoders and the jog shuttle turn. Every
    // other element is only pressed and released.
    if ((verb == "move" && !slider) || (verb == "turn" && !rotary) ||
        ((verb == "press" || verb == "release") && slider))
        return {{},
                verb + " does not fit element " + numberWord + " (" +
                    std::string(Wie_lautet_EingabeElementName(n)) + ")"};

    ControlOutcome out;
    const auto send = [&](const std::string& text, int value) {
        if (!text.empty()) out.sent.push_back(bytes(message::filledTemplate(text, m.Mode, value)));
    };
    // Jog-wheel mode sends its single template with value 0 for every verb except release.
    if (m.Mode == MODE_Jogwheel) {
        if (verb != "release") send(m.MessageLeft, 0);
        return out;
    }
    if (m.Mode == MODE_Taster) {
        if (verb == "press") send(m.MessageLeft, 0);
        if (verb == "release") send(m.MessageRight, 0);
        if (verb == "move") out.problem = "element " + numberWord + " is in button mode: use turn";
        // turn with a negative amount sends the left template and with a positive one the right,
        // once per step. turn 5 -3 sends the left template three times, and turn 5 0 sends
        // nothing.
        for (int i = 0; i < std::abs(*amount) && verb == "turn"; ++i)
            send(*amount < 0 ? m.MessageLeft : m.MessageRight, 0);
        return out;
    }
    // 14-/7-bit mode: a value inside the stored range (the full range unless absolute).
    const bool absolute = m.Range == RANGE_ABS;
    const int low = absolute ? std::min(m.Minimum, m.Maximum) : 0;
    const int high = absolute ? std::max(m.Minimum, m.Maximum) : 16383;
    // Without an absolute range the value spans 0 to 16383 and a turn step is 127. An absolute
    // range that has step and start data uses its own step (at least 1) and its own start.
    const int step = absolute && reading.hasStepStart ? std::max(1, m.Step) : 127;
    const int start = absolute && reading.hasStepStart ? m.Start : low;
    // The first action on an element starts from the start value, held inside the range. Later
    // actions continue from the remembered value until a store clears values_.
    int value = values_.count(n) ? values_[n] : std::clamp(start, low, high);
    if (verb == "move") {
        const std::int64_t position = std::clamp(*amount, 0, 16383);
        // Maps the position 0..16383 onto low..high with rounding. For 0..127, position 8192 gives
        // (8192·127 + 8191) / 16383 = 64, and 16383 gives 127.
        value = static_cast<int>(low + (position * (high - low) + 8191) / 16383);
    } else if (verb == "turn") {
        // The sum is taken in 64 bits so that a large amount cannot overflow before it is clamped.
        value = static_cast<int>(std::clamp<std::int64_t>(value + std::int64_t(*amount) * step, low, high));
    } else {
        value = verb == "press" ? high : low;  // a button sending values: its ends
    }
    values_[n] = value;
    send(m.MessageLeft, value);
    return out;
}

// Reports whether a reset or store has happened since the last call, and clears the flag.
bool KorvaneDevice::takeStateChanged() { return std::exchange(stateChanged_, false); }

// Writes the version, the stored packets and the counters as one JSON object; received but
// unstored packets and fader positions are left out.
std::string KorvaneDevice::stateJson() const {
    std::string out = "{\n";
    out += "  \"version\": " + jsonString(options_.version) + ",\n";
    out += "  \"configuration\": " + jsonPackets(configuration_) + ",\n";
    out += "  \"motorprofiles\": " + jsonPackets(profiles_) + ",\n";
    out += "  \"stores\": " + std::to_string(stores_) + ",\n";
    out += "  \"profile_stores\": " + std::to_string(profileStores_) + ",\n";
    out += "  \"resets\": " + std::to_string(resets_) + ",\n";
    out += "  \"rejected\": " + std::to_string(rejected_) + "\n";
    out += "}\n";
    return out;
}

}  // namespace korvane
