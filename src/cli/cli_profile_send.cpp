#include "cli_profile_send.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli_defaults.h"
#include "cli_exit_codes.h"
#include "cli_ports.h"
#include "cli_syx.h"
#include "midi_service.h"
#include "motor_profile.h"
#include "motor_profile_document.h"
#include "texts.h"

namespace korvane::cli {

namespace {

// The tool speaks English; every text still comes from the one table.
constexpr std::string_view kLanguage = "en";

std::string tx(std::string_view key) { return std::string(text(key, kLanguage)); }
std::string tx(std::string_view key, std::string_view value) { return textWith(key, kLanguage, value); }

int usage(const std::string& problem) {
    std::cerr << "korvane: " << problem << "\n" << tx("cli.profile.help");
    return kUsage;
}

struct Arguments {
    std::vector<std::string> positional;
    std::string outName, inName;
    bool haveOut = false, haveIn = false, commit = false, verbose = false;
    std::optional<int> packetPause;
};

}  // namespace

int runProfileSend(int argc, char** argv) {
    Arguments args;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" || arg == "--in") {
            if (i + 1 >= argc) return usage(tx("cli.needsValue", arg));
            (arg == "--out" ? args.outName : args.inName) = argv[++i];
            (arg == "--out" ? args.haveOut : args.haveIn) = true;
        } else if (arg == "--packet-pause") {
            if (i + 1 >= argc) return usage(tx("cli.needsValue", arg));
            args.packetPause = packetPauseValue(argv[++i]);
            if (!args.packetPause) return usage(tx("cli2.badPacketPause", argv[i]));
        } else if (arg == "--commit") {
            args.commit = true;
        } else if (arg == "--verbose") {
            args.verbose = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << tx("cli.profile.help");
            return kOk;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage(tx("cli.unknownOption", arg));
        } else {
            args.positional.push_back(arg);
        }
    }
    // One argument is the profile, in the editor's working motor profile document.
    if (args.positional.size() == 1)
        args.positional.insert(args.positional.begin(), toolPaths().motorProfiles.string());
    if (args.positional.size() != 2) return usage(tx("cli.badArguments", "profile-send"));
    if (!takeEditorPorts(args.outName, args.haveOut, args.inName, args.haveIn)) return kUsage;
    if (!args.haveOut || !args.haveIn)
        return usage(tx("program.cli.profileNeedsPorts") + "\n" + tx("cli2.portsFromEditor"));
    const std::string& documentPath = args.positional[0];
    const std::string& profileName = args.positional[1];
    // The pause set in the editor, with the one of the command line taking precedence.
    const int extraPause = args.packetPause.value_or(readEditorChoices().pacing.packetPauseMs);

    const auto loaded = motorProfilePackets(documentPath, profileName);
    if (const int* code = std::get_if<int>(&loaded)) return *code;
    const std::vector<ByteString>& packets = std::get<std::vector<ByteString>>(loaded);

    QCoreApplication app(argc, argv);
    auto service = createRtMidiService("korvane");
    service->setErrorHandler([](const std::string& message) { std::cerr << "korvane: " << message << "\n"; });
    // The device acknowledges nothing here; its input is only watched so
    // that --verbose shows whatever it says.
    const bool verbose = args.verbose;
    auto ports = openDevicePorts(*service, app, args.outName, args.inName, verbose, [](const ByteString&) {});
    if (!ports) return kNoSuchPort;
    MidiOutputConnection* output = ports->output.get();

    int exitCode = kOk;
    std::size_t next = 0;
    bool committed = false;
    QTimer pause;
    pause.setSingleShot(true);
    // The same pause as the editor's between two packets: the device needs
    // it to take one packet in before the next arrives. A slow interface
    // gets the chosen pause on top.
    pause.setInterval(100 + extraPause);
    auto send = [&](const ByteString& bytes) {
        if (verbose) std::cerr << "-> " << HexBytes(bytes) << "\n";
        std::string why;
        if (output->send(bytes, &why)) return true;
        std::cerr << "korvane: " << why << "\n" << tx("cli.checkDevice") << "\n";
        exitCode = kSendFailed;
        QCoreApplication::exit(kSendFailed);
        return false;
    };
    auto step = [&] {
        if (next < packets.size()) {
            if (!send(packets[next])) return;
            ++next;
            // The label names the fader already ("Fader 5 sent").
            std::cout << tx("program.cli.profileSent", faderLabel(static_cast<int>(next - 1))) << std::endl;
            pause.start();
            return;
        }
        if (args.commit && !committed) {
            if (!send(MotorProfileCommitPacket())) return;
            committed = true;
            std::cout << tx("cli.profile.committed") << std::endl;
            // Give the MIDI system the time to hand the command over before
            // the port closes.
            pause.start();
            return;
        }
        QCoreApplication::exit(kOk);
    };
    QObject::connect(&pause, &QTimer::timeout, &app, step);
    QTimer::singleShot(0, &app, step);
    app.exec();
    ports->input.reset();
    return exitCode;
}

}  // namespace korvane::cli
