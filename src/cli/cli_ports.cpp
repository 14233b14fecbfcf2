/*
 * Resolves the two port names the user typed against the service's current listings, reports every
 * failed lookup on standard error, and opens the ports with the output first. resolvePortNames
 * does the matching and reporting, portsExist only asks whether it succeeded, and openDevicePorts
 * builds on it. Bytes from the input port arrive on the backend thread, are split into single
 * messages and posted to the event loop of app, where onMessage receives them one at a time.
 * sendToDevice wraps one send on the output with the same error and verbose reporting.
 */
#include "cli_ports.h"

#include <QMetaObject>
#include <algorithm>
#include <iostream>
#include <tuple>

#include "cli_port_match.h"
#include "texts.h"

namespace korvane::cli {
namespace {

// The tool speaks English, like its other commands.
constexpr std::string_view kLanguage = "en";

std::string tx(std::string_view key) { return std::string(text(key, kLanguage)); }
std::string tx(std::string_view key, std::string_view value) { return textWith(key, kLanguage, value); }

}  // namespace

std::optional<PortNames> resolvePortNames(MidiService& service, const std::string& outName,
                                          const std::string& inName) {
    const auto outputs = service.outputPortNames();
    const auto inputs = service.inputPortNames();
    const PortMatch out = matchPort(outputs, outName);
    const PortMatch in = matchPort(inputs, inName);
    if (out.outcome == PortMatch::Outcome::Found && in.outcome == PortMatch::Outcome::Found)
        return PortNames{out.name, in.name};
    // Set when any side has no match at all; only then is the full list of ports printed, since
    // the user needs to see which names exist.
    bool missing = false;
    // Both sides go through the same reporting code, and the side label prefixes each candidate,
    // so two ambiguous parts stay apart on standard error.
    for (const auto& [match, wanted, side] :
         {std::tuple{&out, &outName, "out"}, std::tuple{&in, &inName, "in"}}) {
        if (match->outcome == PortMatch::Outcome::Missing) {
            std::cerr << "korvane: " << tx("cli.portMissing", *wanted) << "\n";
            missing = true;
        } else if (match->outcome == PortMatch::Outcome::Ambiguous) {
            std::cerr << "korvane: " << tx("cli2.portAmbiguous", *wanted) << "\n";
            for (const auto& name : match->candidates) std::cerr << "  " << side << ": " << name << "\n";
        }
    }
    // Both sides Found returned earlier, so with nothing missing at least one side is Ambiguous.
    // Its candidates are already listed, and only the hint to type more of the name follows.
    if (!missing) {
        std::cerr << tx("cli2.portGiveMore") << "\n";
        return std::nullopt;
    }
    // With no ports at all, one note replaces an empty listing.
    if (outputs.empty() && inputs.empty()) {
        std::cerr << "korvane: " << tx("cli.noPorts") << "\n";
        return std::nullopt;
    }
    std::cerr << tx("cli.availablePorts") << "\n";
    for (const auto& name : inputs) std::cerr << "in: " << name << "\n";
    for (const auto& name : outputs) std::cerr << "out: " << name << "\n";
    std::cerr << tx("cli2.choosePortPart") << "\n";
    return std::nullopt;
}

bool portsExist(MidiService& service, const std::string& outName, const std::string& inName) {
    return resolvePortNames(service, outName, inName).has_value();
}

std::optional<DevicePorts> openDevicePorts(MidiService& service, QCoreApplication& app,
                                           const std::string& outName, const std::string& inName,
                                           bool verbose, std::function<void(const ByteString&)> onMessage) {
    const std::optional<PortNames> names = resolvePortNames(service, outName, inName);
    if (!names) return std::nullopt;
    DevicePorts ports;
    ports.names = *names;
    std::string error;
    // The output is opened first; if it fails, the function returns before any input callback is
    // installed.
    ports.output = service.openOutput(names->out, error);
    if (!ports.output) {
        std::cerr << "korvane: " << tx("cli.portFailed", names->out) << " " << error << "\n";
        return std::nullopt;
    }
    // The callback keeps app by reference, so app must outlive the input connection; onMessage is
    // moved into it.
    ports.input = service.openInput(
        names->in,
        [&app, verbose, onMessage = std::move(onMessage)](std::span<const std::uint8_t> bytes, double) {
            // Runs on the backend thread: copy and hand over to the main loop.
            // The MIDI system may glue a SysEx that lost its F7 to the reply
            // after it, so each message is handed over on its own.
            auto messages = splitMidiMessages(bytes);
            // The queued call copies nothing from the backend buffer later: the split messages are
            // moved into the posted closure, which runs on app's thread once its loop gets to it.
            QMetaObject::invokeMethod(
                &app,
                [verbose, onMessage, messages = std::move(messages)] {
                    for (const auto& message : messages) {
                        if (verbose) std::cerr << "<- " << HexBytes(message) << "\n";
                        onMessage(message);
                    }
                },
                Qt::QueuedConnection);
        },
        error);
    if (!ports.input) {
        std::cerr << "korvane: " << tx("cli.portFailed", names->in) << " " << error << "\n";
        return std::nullopt;
    }
    return ports;
}

bool sendToDevice(MidiOutputConnection& out, const ByteString& bytes, bool verbose) {
    std::string error;
    const bool sent = out.send(bytes, &error);
    if (!sent) std::cerr << "korvane: " << error << "\n";
    // The echo comes after the send attempt, so it also appears when the send failed.
    if (verbose) std::cerr << "-> " << HexBytes(bytes) << "\n";
    return sent;
}

}  // namespace korvane::cli
