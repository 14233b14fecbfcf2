/*
 * Implements the fetch and compare commands. fetchDump starts a QCoreApplication, opens the ports
 * and creates a CliFetchHost whose TDeviceFetch receives incoming SysEx and timer ticks; the loop
 * runs until fetchFinished quits it, and the fetch outcome is mapped to an exit code. cmdFetch
 * prints the dump's packets as hex lines or one JSON object and, for motor profiles, checks that
 * they read as profiles. cmdCompare encodes the document's configuration first, then fetches the
 * device's configuration, compares them element by element and prints each difference and a
 * summary. Faulty packets go to standard error in every mode.
 */
#include "cli_readback.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <iostream>
#include <memory>
#include <optional>
#include <variant>

#include "cli_exit_codes.h"
#include "cli_json.h"
#include "cli_ports.h"
#include "config_document.h"
#include "config_encoder.h"
#include "device_difference.h"
#include "device_dump.h"
#include "device_fetch.h"
#include "element_catalogue.h"
#include "midi_service.h"
#include "motor_profile_reading.h"
#include "texts.h"

namespace korvane::cli {
namespace {

// The tool speaks English, like its other commands.
constexpr std::string_view kLanguage = "en";

std::string tx(std::string_view key) { return std::string(text(key, kLanguage)); }
std::string tx(std::string_view key, std::string_view value) { return textWith(key, kLanguage, value); }

// Runs the fetch on the Qt event loop: replies from the input port are
// posted to the main thread, the fetch's timer is a QTimer.
class CliFetchHost : public EventLoopHost<FetchHost> {
public:
    // The inherited timer_ drives the fetch: TDeviceFetch starts and stops it through startTimer
    // and stopTimer, and each timeout calls onTimer.
    CliFetchHost(MidiOutputConnection& out, bool verbose) : EventLoopHost(out, verbose) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { fetch.onTimer(); });
    }

    // The fetch is given the host itself, so its sends, timer and clock go through EventLoopHost.
    TDeviceFetch fetch{*this};
    std::optional<FetchResult> result;

    // The tool runs no transfer of its own while it reads.
    bool transferRunning() override { return false; }
    // The timer is stopped so no further onTimer runs, and exit ends app.exec() in fetchDump; the
    // stored result is what fetchDump reads after the loop.
    void fetchFinished(const FetchResult& r) override {
        result = r;
        timer_.stop();
        QCoreApplication::exit(0);
    }
    // Log lines from the fetch appear only with --verbose.
    void log(std::string_view line) override {
        if (verbose_) std::cerr << "log: " << line << "\n";
    }
};

// Opens the two ports and reads one dump. Exit code when it could not be
// read; the reason has been written to standard error.
std::variant<FetchResult, int> fetchDump(int argc, char** argv, DumpKind kind, const std::string& outName,
                                         const std::string& inName, bool verbose) {
    QCoreApplication app(argc, argv);
    auto service = createRtMidiService("korvane");
    service->setErrorHandler([](const std::string& message) { std::cerr << "korvane: " << message << "\n"; });

    std::unique_ptr<CliFetchHost> host;
    // The callback is installed before host exists, so it checks host for null; a message that
    // arrives in that gap is dropped. Only messages that start with the SysEx start byte reach the
    // fetch.
    auto ports = openDevicePorts(*service, app, outName, inName, verbose, [&host](const ByteString& message) {
        if (host && !message.empty() && message[0] == sysex::kStart) host->fetch.onSysEx(message);
    });
    if (!ports) return kNoSuchPort;
    host = std::make_unique<CliFetchHost>(*ports->output, verbose);
    // A zero-delay timer starts the fetch once exec() is running, so replies posted by the input
    // callback can be handled.
    QTimer::singleShot(0, &app, [&] { host->fetch.start(kind); });
    app.exec();
    ports->input.reset();  // no callback may post into a loop that is gone
    // An empty result means the loop ended without fetchFinished, which counts as no answer.
    if (!host->result) return kNoAnswer;

    const FetchResult r = *host->result;
    // Only NotRecognised has its own exit code; every other failing outcome gives kNoAnswer with
    // its own message.
    switch (r.outcome) {
        case FetchResult::Outcome::Complete:
            return r;
        case FetchResult::Outcome::NoAnswer:
        case FetchResult::Outcome::SendFailed:
        case FetchResult::Outcome::Interrupted:
            std::cerr << "korvane: " << tx("readback.cli.noAnswer") << "\n" << tx("cli.checkDevice") << "\n";
            return kNoAnswer;
        case FetchResult::Outcome::UnsupportedVersion:
            std::cerr << "korvane: " << tx("readback.cli.unsupportedVersion", r.detail) << "\n";
            return kNoAnswer;
        case FetchResult::Outcome::NoEndMarker:
            std::cerr << "korvane: " << tx("readback.noEndMarker") << "\n";
            return kNoAnswer;
        case FetchResult::Outcome::NotRecognised:
            std::cerr << "korvane: " << tx("readback.cli.notRecognised", r.detail) << "\n";
            return kDumpNotRecognised;
    }
    // Reached only for an outcome value that the switch does not list.
    return kNoAnswer;
}

// Faulty packets are written to standard error as hex, so standard output keeps only the usable
// packets.
void reportFaultyPackets(const DeviceDump& dump) {
    for (const auto& p : dump.packets)
        if (!p.ok()) std::cerr << "korvane: " << tx("readback.cli.faultyPacket", HexBytes(p.packet)) << "\n";
}

class StderrEncoderReport : public EncoderReport {
public:
    // Compare only needs the packets, so the zero send factor warning that export prints is
    // dropped here.
    void sendFactorZero(int) override {}
    void refused(const std::vector<EncodeProblem>& problems) override {
        std::cerr << "korvane: " << refusalMessage(problems, kLanguage) << "\n";
    }
};

// Exit codes: a document that does not load or an unknown configuration gives kNoConfiguration
// (the known set names are listed), and a refused encoding gives kNotEncodable; otherwise the
// result with its packets.
std::variant<EncodeResult, int> encodeConfiguration(const std::string& documentPath,
                                                    const std::string& configuration) {
    ConfigDocument doc;
    const DocumentStatus status = doc.load(documentPath);
    if (!status.ok()) {
        std::cerr << "korvane: " << status.message(kLanguage) << "\n" << tx("cli.checkDocument") << "\n";
        return kNoConfiguration;
    }
    StderrEncoderReport report;
    EncodeResult result = KonfigurationSenden(doc, configuration, report);
    if (result.status == EncodeResult::Status::UnknownConfiguration) {
        std::cerr << "korvane: " << tx("cli.unknownConfiguration", configuration) << "\n";
        for (const auto& name : doc.setNames()) std::cerr << "  " << name << "\n";
        return kNoConfiguration;
    }
    if (result.status == EncodeResult::Status::Refused) return kNotEncodable;
    return result;
}

// An empty key marks Unassigned and Same, and both callers skip elements with an empty key.
std::string_view stateKey(ElementState s) {
    switch (s) {
        case ElementState::Different:
            return "readback.cli.compareDiffers";
        case ElementState::OnlyInLibrary:
            return "readback.cli.compareOnlyLibrary";
        case ElementState::OnlyOnDevice:
            return "readback.cli.compareOnlyDevice";
        case ElementState::Faulty:
            return "readback.cli.compareFaulty";
        case ElementState::Unassigned:
        case ElementState::Same:
            break;
    }
    return "";
}

// The name of a state in the JSON form of compare.
std::string_view stateName(ElementState s) {
    // Same, and any value not listed, falls through to "same".
    switch (s) {
        case ElementState::Different:
            return "different";
        case ElementState::OnlyInLibrary:
            return "only-in-library";
        case ElementState::OnlyOnDevice:
            return "only-on-device";
        case ElementState::Faulty:
            return "faulty";
        case ElementState::Unassigned:
            return "unassigned";
        case ElementState::Same:
            break;
    }
    return "same";
}

}  // namespace

int cmdFetch(int argc, char** argv, const std::string& outName, const std::string& inName, bool verbose,
             bool motorProfiles, bool json) {
    const DumpKind kind = motorProfiles ? DumpKind::MotorProfiles : DumpKind::Configuration;
    auto fetched = fetchDump(argc, argv, kind, outName, inName, verbose);
    if (auto* code = std::get_if<int>(&fetched)) return *code;
    const DeviceDump& dump = std::get<FetchResult>(fetched).dump;
    if (json) {
        JsonWriter j;
        j.beginObject();
        j.member("kind", motorProfiles ? "motor-profiles" : "configuration");
        j.key("packets");
        j.beginArray();
        // The packet list holds only sendable packets; faulty ones go into their own array, so
        // neither list mixes with the other.
        for (const auto& packet : dump.sendablePackets()) j.value(HexBytes(packet));
        j.endArray();
        j.key("faulty");
        j.beginArray();
        for (const auto& p : dump.packets)
            if (!p.ok()) j.value(HexBytes(p.packet));
        j.endArray();
        j.endObject();
        std::cout << j.text() << "\n";
    } else {
        for (const auto& packet : dump.sendablePackets()) std::cout << HexBytes(packet) << "\n";
    }
    // Standard error receives the faulty packets in both output forms.
    reportFaultyPackets(dump);
    if (motorProfiles) {
        // The editor would not take these profiles either: say why, fader
        // by fader.
        const MotorProfileReading reading = readMotorProfiles(dump);
        if (!reading.ok()) {
            const std::string problems = profileReadProblemsText(reading.problems, kLanguage);
            // With no packets at all, the problem text is printed on its own instead of inside the
            // not-recognised message.
            const bool empty = dump.packets.empty();
            std::cerr << "korvane: " << (empty ? problems : tx("readback.cli.notRecognised", problems))
                      << "\n";
            return kDumpNotRecognised;
        }
    }
    // Damaged packets are not printed as if they were stored that way.
    return dump.faultyCount() == 0 ? kOk : kDumpNotRecognised;
}

int cmdCompare(int argc, char** argv, const std::string& documentPath, const std::string& configuration,
               const std::string& outName, const std::string& inName, bool verbose, bool json) {
    // The document is checked before the device is asked anything.
    auto encoded = encodeConfiguration(documentPath, configuration);
    // A bad document or configuration returns here, before any port is opened.
    if (auto* code = std::get_if<int>(&encoded)) return *code;
    auto fetched = fetchDump(argc, argv, DumpKind::Configuration, outName, inName, verbose);
    if (auto* code = std::get_if<int>(&fetched)) return *code;

    const DeviceDump& dump = std::get<FetchResult>(fetched).dump;
    const auto& libraryPackets = std::get<EncodeResult>(encoded).packets;
    // The comparison supplies a state per element number, and details the matching library/device
    // pair, both indexed by element number 0 to kElementCount - 1.
    const ConfigComparison comparison = compareWithDevice(libraryPackets, dump);
    const auto details = deviceDifferences(libraryPackets, dump, comparison, kLanguage);
    if (json) {
        JsonWriter j;
        j.beginObject();
        j.member("library", documentPath);
        j.member("configuration", configuration);
        j.member("equal", comparison.equal());
        j.member("differing", comparison.differing());
        j.member("unplacedFaults", comparison.unplacedFaults);
        j.key("elements");
        j.beginArray();
        for (int n = 0; n < kElementCount; ++n) {
            const ElementState state = comparison.states[static_cast<std::size_t>(n)];
            // Same and Unassigned elements are left out of the JSON array, just as they are left
            // out of the text form.
            if (stateKey(state).empty()) continue;
            j.beginObject();
            j.member("number", n);
            j.member("element", elementInfo(n)->englishLabel);
            j.member("state", stateName(state));
            // What each side sends, as the line below the state says it.
            j.member("library", details[static_cast<std::size_t>(n)].first);
            j.member("device", details[static_cast<std::size_t>(n)].second);
            j.endObject();
        }
        j.endArray();
        j.endObject();
        std::cout << j.text() << "\n";
        reportFaultyPackets(dump);
        // The exit code is the same as in the text form below: kOk when equal, otherwise
        // kDifferent.
        return comparison.equal() ? kOk : kDifferent;
    }
    for (int n = 0; n < kElementCount; ++n) {
        const auto i = static_cast<std::size_t>(n);
        const std::string_view key = stateKey(comparison.states[i]);
        if (key.empty()) continue;
        const std::string name(Wie_lautet_EingabeElementName(n));
        std::cout << tx(key, name) << "\n";
        // What each side sends, on a line of its own below.
        const std::string line = deviceDifferenceLine(details[i], kLanguage);
        // An element with no line of detail gets only its state line.
        if (!line.empty())
            std::cout << textWithAll("overview.cli.elementLine", kLanguage, {name, line}) << "\n";
    }
    // Faults that could not be tied to one element are counted apart and told in one line.
    if (comparison.unplacedFaults > 0)
        std::cout << tx("readback.cli.compareUnplaced", std::to_string(comparison.unplacedFaults)) << "\n";
    reportFaultyPackets(dump);
    if (comparison.equal()) {
        std::cout << tx("readback.equal") << "\n";
        return kOk;
    }
    const int n = comparison.differing();
    // Exactly one difference uses the singular text; for example, 3 gives the plural text with
    // "3".
    std::cout << (n == 1 ? tx("readback.differOne") : tx("readback.differ", std::to_string(n))) << "\n";
    return kDifferent;
}

}  // namespace korvane::cli
