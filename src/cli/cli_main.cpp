// korvane: the device protocol from the command line.
//
//   korvane ports [--json]
//   korvane where
//   korvane list [LIBRARY] [--names] [--json]
//   korvane describe [LIBRARY] CONFIGURATION [--json]
//   korvane encode [LIBRARY] CONFIGURATION
//   korvane send [LIBRARY] CONFIGURATION [--out NAME] [--in NAME] [--packet-pause MS] [--verbose]
//
// LIBRARY defaults to the editor's working library, the ports to the
// interfaces chosen in the editor (cli_defaults.h); a port may be named by a
// part only it holds (cli_port_match.h). A command that takes a
// configuration tells a left-out LIBRARY by the count of its arguments: one
// is the configuration, two are the library and the configuration.
//
// "send" runs the same transfer state machine as the editor, driven by a Qt
// event loop: replies from the input port are posted to the main thread, the
// repeating timer is a QTimer.

#ifndef KORVANE_CLI_WITHOUT_EVENT_LOOP
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>
#endif
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "cli_compare_with.h"
#include "cli_defaults.h"
#include "cli_exit_codes.h"
#include "cli_import.h"
#include "cli_json.h"
#include "cli_library.h"
#include "cli_syx.h"
#ifndef KORVANE_CLI_WITHOUT_EVENT_LOOP
#include "cli_overview.h"
#include "cli_ports.h"
#include "cli_profile_send.h"
#include "cli_readback.h"
#endif
#include "config_document.h"
#include "config_encoder.h"
#include "element_catalogue.h"
#include "memory_pages.h"
#include "midi_service.h"
#include "texts.h"
#include "transfer_state_machine.h"
#include "version.h"

namespace {

using namespace korvane;

// The tool speaks English; every text still comes from the one table.
constexpr std::string_view kLanguage = "en";

using cli::kNoAnswer;
using cli::kNoConfiguration;
using cli::kNoSuchPort;
using cli::kNotEncodable;
using cli::kOk;
using cli::kSecondTalker;
using cli::kUsage;

std::string tx(std::string_view key) { return std::string(text(key, kLanguage)); }
std::string tx(std::string_view key, std::string_view value) { return textWith(key, kLanguage, value); }

// The commands this tool knows, as an unknown one lists them (a test holds
// this list to the commands of --help).
constexpr std::string_view kCommands[] = {"ports",        "encode", "send",    "fetch",    "compare",
                                          "profile-send", "where",  "list",    "describe", "export-syx",
                                          "import-syx",   "import", "overview"};

#ifdef _WIN32
// Ctrl+C, Ctrl+Break and closing the console window end the tool at once
// with the exit code a POSIX shell gives a program ended by Ctrl+C, after
// what was printed so far is out: scripts see the same code on every system.
// Closing the window leaves a process only a few seconds, so nothing waits.
BOOL WINAPI onConsoleEnd(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            std::fflush(nullptr);
            std::_Exit(130);
    }
    return FALSE;
}
#endif

int usage(const std::string& problem) {
    std::cerr << "korvane: " << problem << "\n" << tx("cli.seeHelp") << "\n";
    return kUsage;
}

// The help: every command, then how the everyday defaults work, then the
// exit codes of all of them.
std::string helpText() {
    // Commands that came later add their lines to the list of commands.
    std::string commands = tx("program.cli.help");
    const auto listEnd = commands.find("\n\n");
    commands.insert(listEnd == std::string::npos ? commands.size() : listEnd + 1, tx("overview.cli.help"));
    const std::string everyday = tx("cli2.help");
    const auto gap = commands.find("\n\n");
    if (gap == std::string::npos) return commands + "\n" + everyday;
    return commands.substr(0, gap + 1) + everyday + commands.substr(gap + 1);
}

// The library and configuration of "COMMAND [LIBRARY] CONFIGURATION".
struct Target {
    std::string library, configuration;
};

bool fitsTarget(const std::vector<std::string>& positional) {
    return positional.size() == 2 || positional.size() == 3;
}

// The target of the arguments, or the exit code when there is none (said
// on standard error).
std::variant<Target, int> targetOf(const std::vector<std::string>& positional) {
    if (positional.size() == 3) return Target{positional[1], positional[2]};
    if (cli::looksLikeLibrary(positional[1])) return usage(tx("cli2.needsConfiguration", positional[1]));
    const auto library = cli::libraryOrDefault(std::nullopt);
    if (!library) return kNoConfiguration;
    return Target{*library, positional[1]};
}

// The library of "list [LIBRARY]"; the exit code when the default is missing.
std::variant<std::string, int> libraryOf(const std::vector<std::string>& positional) {
    const auto library =
        cli::libraryOrDefault(positional.size() > 1 ? std::optional(positional[1]) : std::nullopt);
    if (!library) return kNoConfiguration;
    return *library;
}

int cmdWhere() {
    const cli::ToolPaths paths = cli::toolPaths();
    const cli::EditorChoices choices = cli::readEditorChoices();
    const std::string none = tx("cli2.where.none");
    std::cout << tx("cli2.where.library") << " " << paths.library.string() << "\n"
              << tx("cli2.where.motorProfiles") << " " << paths.motorProfiles.string() << "\n"
              << tx("cli2.where.settings") << " " << paths.settings << "\n"
              << tx("cli2.where.logs") << " " << paths.logFolder.string() << "\n";
    if (!choices.refusal.empty()) {
        std::cerr << "korvane: " << choices.refusal << "\n";
        return kOk;
    }
    std::cout << tx("cli2.where.in") << " " << (choices.in.empty() ? none : choices.in) << "\n"
              << tx("cli2.where.out") << " " << (choices.out.empty() ? none : choices.out) << "\n";
    return kOk;
}

// Writes the encoder's warnings and refusal to standard error.
class StderrEncoderReport : public EncoderReport {
public:
    void sendFactorZero(int elementNumber) override {
        std::cerr << "korvane: " << Wie_lautet_EingabeElementName(elementNumber) << ": "
                  << sendFactorZeroMessage(kLanguage) << "\n";
    }
    void refused(const std::vector<EncodeProblem>& problems) override {
        std::cerr << "korvane: " << refusalMessage(problems, kLanguage) << "\n";
    }
};

// Loads the document and encodes the configuration; exit code on failure.
std::variant<EncodeResult, int> encode(const std::string& documentPath, const std::string& configuration) {
    ConfigDocument doc;
    const DocumentStatus status = doc.load(documentPath);
    if (!status.ok()) {
        std::cerr << "korvane: " << status.message(kLanguage) << "\n" << tx("cli.checkDocument") << "\n";
        return kNoConfiguration;
    }
    StderrEncoderReport report;
    EncodeResult result = KonfigurationSenden(doc, configuration, report);
    switch (result.status) {
        case EncodeResult::Status::Ok:
            return result;
        case EncodeResult::Status::UnknownConfiguration: {
            std::cerr << "korvane: " << tx("cli.unknownConfiguration", configuration) << "\n";
            for (const auto& name : doc.setNames()) std::cerr << "  " << name << "\n";
            return kNoConfiguration;
        }
        case EncodeResult::Status::Refused:
            return kNotEncodable;
    }
    return kNotEncodable;
}

int listPorts(MidiService& service, std::ostream& out, bool json) {
    const auto inputs = service.inputPortNames();
    const auto outputs = service.outputPortNames();
    if (json) {
        cli::JsonWriter j;
        j.beginObject();
        for (const auto& [key, names] : {std::pair{"inputs", &inputs}, std::pair{"outputs", &outputs}}) {
            j.key(key);
            j.beginArray();
            for (const auto& name : *names) j.value(name);
            j.endArray();
        }
        j.endObject();
        out << j.text() << "\n";
    } else {
        for (const auto& name : inputs) out << "in: " << name << "\n";
        for (const auto& name : outputs) out << "out: " << name << "\n";
    }
    // An empty list alone leaves the user guessing why.
    if (inputs.empty() && outputs.empty()) {
#ifdef _WIN32
        // No MIDI server to blame there: a device that is not plugged in
        // or has no driver is the likely reason.
        std::cerr << "korvane: " << tx("platform.cli.noPorts") << "\n";
#else
        std::cerr << "korvane: " << tx("cli.noPorts") << "\n";
#endif
    }
    return kOk;
}

// What the MIDI systems print themselves is noise next to the tool's own
// messages; it is shown only when asked for.
void routeMidiConsole(bool verbose) {
    if (!verbose) return;  // dropped
    setMidiConsoleHandler([](const std::string& line) { std::cerr << "midi: " << line << "\n"; });
}

int cmdEncode(const std::string& documentPath, const std::string& configuration) {
    auto result = encode(documentPath, configuration);
    if (auto* code = std::get_if<int>(&result)) return *code;
    for (const auto& packet : std::get<EncodeResult>(result).packets) std::cout << HexBytes(packet) << "\n";
    return kOk;
}

#ifndef KORVANE_CLI_WITHOUT_EVENT_LOOP
// Listing and opening ports asks the MIDI server, which first hears from
// every client it serves; with one of them stopped it may wait for ever.
// While it lives, this ends the tool with a message once the limit passes.
class StartWatch {
public:
    explicit StartWatch(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (wake_.wait_for(lock, limit, [this] { return done_; })) return;
              // Not through std::cerr: the MIDI library's constructor, where
              // the tool hangs, has it borrowed.
              const std::string line =
                  "korvane: " + tx("cli.midiSystemStuck", std::to_string(limit.count())) + "\n";
              std::fputs(line.c_str(), stderr);
              std::fflush(nullptr);
              std::_Exit(kNoSuchPort);
          }) {}
    ~StartWatch() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    StartWatch(const StartWatch&) = delete;
    StartWatch& operator=(const StartWatch&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// Closing the ports waits for the MIDI server, which in turn waits for every
// client of the graph; with the device's client frozen that took half a
// minute. The outcome is known and printed by now, so the process ends after
// a short grace whether or not the ports have closed.
void endWithinGrace(int code) {
    constexpr auto kGrace = std::chrono::milliseconds(1500);
    std::thread([code, kGrace] {
        std::this_thread::sleep_for(kGrace);
        std::fflush(nullptr);
        std::_Exit(code);
    }).detach();
}

// Hosts the transfer state machine on the Qt event loop.
class CliTransferHost : public cli::EventLoopHost<TransferHost> {
public:
    CliTransferHost(MidiOutputConnection& out, bool verbose, std::string inName)
        : EventLoopHost(out, verbose), inName_(std::move(inName)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { machine.onTimer(); });
    }

    TTransferStateMachine machine{*this};
    std::optional<int> exitCode;

    void showFailure(TransferFailure failure) override {
        if (!notRespondingShown_)
            std::cerr << normalizeLineEnds(failureText(failure, kLanguage, inName_)) << "\n";
        notRespondingShown_ = true;
        if (!failure_) failure_ = failure;
    }
    void setSendCaption(SendCaption) override {}
    void InitSendButton() override {}
    void log(TransferLogLevel, std::string_view line) override {
        if (verbose_) std::cerr << "log: " << line << "\n";
    }
    void stageReached(TransferStage stage, int index, int count) override {
        switch (stage) {
            case TransferStage::PacketSent: {
                std::string line = tx("cli.stage.packet", std::to_string(index));
                if (auto pos = line.find("%n"); pos != std::string::npos)
                    line.replace(pos, 2, std::to_string(count));
                std::cout << line << std::endl;
                break;
            }
            case TransferStage::Storing:
                std::cout << tx("cli.stage.storing") << std::endl;
                break;
            case TransferStage::Restarting:
                std::cout << tx("cli.stage.restarting") << std::endl;
                break;
            case TransferStage::Finished:
                std::cout << tx("cli.stage.done") << std::endl;
                finish(kOk);
                break;
            case TransferStage::Aborted:
                if (failure_ == TransferFailure::SecondTalker) {
                    finish(kSecondTalker);
                    break;
                }
                std::cerr << tx("cli.checkDevice") << "\n";
                finish(kNoAnswer);
                break;
        }
    }

private:
    void finish(int code) {
        exitCode = code;
        timer_.stop();
        QCoreApplication::exit(code);
    }

    bool notRespondingShown_ = false;
    std::string inName_;
    std::optional<TransferFailure> failure_;
};

int cmdSend(int argc, char** argv, const std::string& documentPath, const std::string& configuration,
            const std::string& outName, const std::string& inName, bool verbose, TransferPacing pacing) {
    auto encoded = encode(documentPath, configuration);
    if (auto* code = std::get_if<int>(&encoded)) return *code;
    const EncodeResult& result = std::get<EncodeResult>(encoded);

    QCoreApplication app(argc, argv);
    auto watch = std::make_unique<StartWatch>(std::chrono::seconds(10));
    auto service = createRtMidiService("korvane");
    service->setErrorHandler([](const std::string& message) { std::cerr << "korvane: " << message << "\n"; });

    std::unique_ptr<CliTransferHost> host;
    auto ports =
        cli::openDevicePorts(*service, app, outName, inName, verbose, [&host](const ByteString& message) {
            if (host && !host->exitCode) host->machine.onSysEx(message);
        });
    if (!ports) return kNoSuchPort;
    host = std::make_unique<CliTransferHost>(*ports->output, verbose, ports->names.in);
    host->machine.setPacing(pacing);

    watch.reset();  // the ports are open
    std::cout << tx("cli.stage.encoded", std::to_string(result.packets.size())) << std::endl;
    QTimer::singleShot(0, &app, [&] { host->machine.startConfigTransfer(result.stream); });
    app.exec();
    const int code = host->exitCode.value_or(kNoAnswer);
    endWithinGrace(code);
    ports->input.reset();  // no callback may post into a loop that is gone
    ports->output.reset();
    return code;
}

#else
// A build without Qt has no event loop to run a transfer on: the commands
// that talk to a device say so instead of pretending.
int withoutEventLoop(const std::string& command) {
    std::cerr << "korvane: " << tx("platform.cli.noTransfer", command) << "\n";
    return kUsage;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Packets and listings are the same bytes on every system: no CR is
    // slipped in before each line end when the output goes to a file or pipe.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleCtrlHandler(onConsoleEnd, TRUE);
#endif
    korvane::prefaultXmlMemory();
    // The motor profile command has options of its own (--commit).
#ifndef KORVANE_CLI_WITHOUT_EVENT_LOOP
    if (argc > 1 && std::string_view(argv[1]) == "profile-send")
        return korvane::cli::runProfileSend(argc, argv);
    // The printed sheet has options of its own (--out is a file, --lang).
    if (argc > 1 && std::string_view(argv[1]) == "overview") return korvane::cli::runOverview(argc, argv);
#else
    if (argc > 1 && std::string_view(argv[1]) == "profile-send") return withoutEventLoop("profile-send");
    if (argc > 1 && std::string_view(argv[1]) == "overview") return withoutEventLoop("overview");
#endif
    // So have the .syx commands (--motor, --into, --name).
    if (argc > 1 && std::string_view(argv[1]) == "export-syx") return korvane::cli::runExportSyx(argc, argv);
    if (argc > 1 && std::string_view(argv[1]) == "import-syx") return korvane::cli::runImportSyx(argc, argv);
    // Importing from another library has options of its own (--from, --on-clash).
    if (argc > 1 && std::string_view(argv[1]) == "import") return korvane::cli::runImport(argc, argv);
    // Comparing two configurations needs no device and takes --with.
    if (korvane::cli::isCompareWith(argc, argv)) return korvane::cli::runCompareWith(argc, argv);
    std::vector<std::string> positional;
    std::string outName, inName;
    bool verbose = false, haveOut = false, haveIn = false, motor = false, json = false, names = false;
    std::optional<int> packetPause;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Every command first, then the exit codes of all of them.
            std::cout << helpText();
            return kOk;
        } else if (arg == "--version") {
            std::cout << "korvane " << kVersion << "\n";
            return kOk;
        } else if (arg == "--out" || arg == "--in") {
            if (i + 1 >= argc) return usage(tx("cli.needsValue", arg));
            (arg == "--out" ? outName : inName) = argv[++i];
            (arg == "--out" ? haveOut : haveIn) = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--motor") {
            motor = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--names") {
            names = true;
        } else if (arg == "--packet-pause") {
            if (i + 1 >= argc) return usage(tx("cli.needsValue", arg));
            packetPause = cli::packetPauseValue(argv[++i]);
            if (!packetPause) return usage(tx("cli2.badPacketPause", argv[i]));
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage(tx("cli.unknownOption", arg));
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty()) return usage(tx("cli.needsCommand"));
    routeMidiConsole(verbose);
    const std::string& command = positional[0];
    // Only fetch reads motor profiles.
    if (motor && command != "fetch") return usage(tx("cli.unknownOption", "--motor"));
    // The options of some commands only (an unknown command is named below).
    const bool known = std::find(std::begin(kCommands), std::end(kCommands), command) != std::end(kCommands);
    const bool jsonCommand = command == "ports" || command == "list" || command == "describe" ||
                             command == "fetch" || command == "compare";
    if (known && json && !jsonCommand) return usage(tx("cli.unknownOption", "--json"));
    if (known && names && command != "list") return usage(tx("cli.unknownOption", "--names"));
    if (known && packetPause && command != "send") return usage(tx("cli.unknownOption", "--packet-pause"));
    // The ports chosen in the editor stand in for the options left out.
    const bool talksToDevice = command == "send" || command == "fetch" || command == "compare";
    if (talksToDevice && !cli::takeEditorPorts(outName, haveOut, inName, haveIn)) return kUsage;
    if (command == "ports" && positional.size() == 1) {
        auto service = createRtMidiService("korvane");
        return listPorts(*service, std::cout, json);
    }
    if (command == "where" && positional.size() == 1) return cmdWhere();
    if (command == "list" && positional.size() <= 2) {
        const auto library = libraryOf(positional);
        if (auto* code = std::get_if<int>(&library)) return *code;
        return cli::cmdList(std::get<std::string>(library), names, json);
    }
    if (command == "describe" && fitsTarget(positional)) {
        const auto target = targetOf(positional);
        if (auto* code = std::get_if<int>(&target)) return *code;
        return cli::cmdDescribe(std::get<Target>(target).library, std::get<Target>(target).configuration,
                                json);
    }
    if (command == "encode" && fitsTarget(positional)) {
        const auto target = targetOf(positional);
        if (auto* code = std::get_if<int>(&target)) return *code;
        return cmdEncode(std::get<Target>(target).library, std::get<Target>(target).configuration);
    }
    if (command == "fetch" && positional.size() == 1) {
        if (!haveOut || !haveIn)
            return usage(tx("readback.cli.needsPorts") + "\n" + tx("cli2.portsFromEditor"));
#ifdef KORVANE_CLI_WITHOUT_EVENT_LOOP
        return withoutEventLoop(command);
#else
        return korvane::cli::cmdFetch(argc, argv, outName, inName, verbose, motor, json);
#endif
    }
    if (command == "compare" && fitsTarget(positional)) {
        const auto target = targetOf(positional);
        if (auto* code = std::get_if<int>(&target)) return *code;
        if (!haveOut || !haveIn)
            return usage(tx("readback.cli.needsPorts") + "\n" + tx("cli2.portsFromEditor"));
        const Target& t = std::get<Target>(target);
#ifdef KORVANE_CLI_WITHOUT_EVENT_LOOP
        (void)t;
        return withoutEventLoop(command);
#else
        return korvane::cli::cmdCompare(argc, argv, t.library, t.configuration, outName, inName, verbose,
                                        json);
#endif
    }
    if (command == "send" && fitsTarget(positional)) {
        const auto target = targetOf(positional);
        if (auto* code = std::get_if<int>(&target)) return *code;
        if (!haveOut || !haveIn) return usage(tx("cli.needsPorts") + "\n" + tx("cli2.portsFromEditor"));
        // The pace set in the editor, with the pause of the command line
        // taking precedence.
        const cli::EditorChoices choices = cli::readEditorChoices();
        TransferPacing pacing = choices.pacing;
        if (packetPause) pacing.packetPauseMs = *packetPause;
        const Target& t = std::get<Target>(target);
#ifdef KORVANE_CLI_WITHOUT_EVENT_LOOP
        (void)t;
        (void)pacing;
        return withoutEventLoop(command);
#else
        return cmdSend(argc, argv, t.library, t.configuration, outName, inName, verbose, pacing);
#endif
    }
    if (std::find(std::begin(kCommands), std::end(kCommands), command) == std::end(kCommands)) {
        std::cerr << "korvane: " << tx("cli.unknownCommand", command) << "\n" << tx("cli.commandList");
        for (const std::string_view known : kCommands) std::cerr << " " << known;
        std::cerr << "\n" << tx("cli.seeHelp") << "\n";
        return kUsage;
    }
    return usage(tx("cli.badArguments", command));
}
