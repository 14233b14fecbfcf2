/*
 * Implements the export-syx and import-syx commands, plus motorProfilePackets, which builds a
 * motor profile's packets from a document for any command that sends or writes them. parse reads
 * the options of both commands, and its exporting flag decides which options take a value and
 * whether --motor is known. Export either encodes a configuration from a library or builds a
 * profile's packets, then writes them to a .syx file through write. Import reads the .syx file
 * first, then loads the target library, adds the configuration under a name and reports what was
 * approximated. Each failure goes to standard error and ends with an exit code from
 * cli_exit_codes.
 */
#include "cli_syx.h"

#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli_defaults.h"
#include "cli_exit_codes.h"
#include "config_document.h"
#include "config_encoder.h"
#include "device_reading.h"
#include "element_catalogue.h"
#include "motor_profile.h"
#include "motor_profile_document.h"
#include "syx_file.h"
#include "texts.h"

namespace korvane::cli {

namespace {

// The tool speaks English; every text still comes from the one table.
constexpr std::string_view kLanguage = "en";

std::string tx(std::string_view key) { return std::string(text(key, kLanguage)); }
std::string tx(std::string_view key, std::string_view value) { return textWith(key, kLanguage, value); }

// Returns kUsage, so a caller can return the result directly.
int usage(const std::string& problem) {
    std::cerr << "korvane: " << problem << "\n" << tx("cli.seeHelp") << "\n";
    return kUsage;
}

struct Arguments {
    std::vector<std::string> positional;
    std::string out, into, name;
    bool haveOut = false, haveInto = false, haveName = false, motor = false;
};

// Options of both commands; the caller says which of them it takes.
std::optional<int> parse(int argc, char** argv, Arguments& args, bool exporting) {
    // Parsing starts at argv[2]: argv[1] is the command name.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Export takes a value only after --out, import only after --into and --name. An option of
        // the other command falls through to the unknown option error; for example, --out given to
        // import is refused.
        const bool valued = exporting ? arg == "--out" : (arg == "--into" || arg == "--name");
        if (valued) {
            if (i + 1 >= argc) return usage(tx("cli.needsValue", arg));
            const std::string value = argv[++i];
            if (arg == "--out") {
                args.out = value;
                args.haveOut = true;
            } else if (arg == "--into") {
                args.into = value;
                args.haveInto = true;
            } else {
                args.name = value;
                args.haveName = true;
            }
        } else if (exporting && arg == "--motor") {
            args.motor = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << tx("program.cli.help");
            // Help ends the command with kOk through the returned code; an empty optional means
            // the caller goes on.
            return kOk;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage(tx("cli.unknownOption", arg));
        } else {
            args.positional.push_back(arg);
        }
    }
    return std::nullopt;
}

class StderrEncoderReport : public EncoderReport {
public:
    // Only a warning naming the element; the encoding goes on.
    void sendFactorZero(int elementNumber) override {
        std::cerr << "korvane: " << Wie_lautet_EingabeElementName(elementNumber) << ": "
                  << sendFactorZeroMessage(kLanguage) << "\n";
    }
    void refused(const std::vector<EncodeProblem>& problems) override {
        std::cerr << "korvane: " << refusalMessage(problems, kLanguage) << "\n";
    }
};

int write(const std::string& path, const ByteString& bytes, std::size_t messages) {
    // An empty reason means the file was written.
    if (const std::string why = writeSyxFile(path, bytes); !why.empty()) {
        std::cerr << "korvane: " << textWithAll("syx.writeFailed", kLanguage, {path, why}) << "\n";
        return kWriteFailed;
    }
    // Reports the path, the message count the caller gives and the byte count of the whole file.
    std::cout << textWithAll("syx.cli.exported", kLanguage,
                             {path, std::to_string(messages), std::to_string(bytes.size())})
              << "\n";
    return kOk;
}

int exportConfiguration(const std::string& library, const std::string& configuration,
                        const std::string& out) {
    ConfigDocument doc;
    if (const DocumentStatus status = doc.load(library); !status.ok()) {
        std::cerr << "korvane: " << status.message(kLanguage) << "\n" << tx("cli.checkDocument") << "\n";
        return kNoConfiguration;
    }
    StderrEncoderReport report;
    const EncodeResult result = KonfigurationSenden(doc, configuration, report);
    if (result.status == EncodeResult::Status::UnknownConfiguration) {
        std::cerr << "korvane: " << tx("cli.unknownConfiguration", configuration) << "\n";
        for (const auto& name : doc.setNames()) std::cerr << "  " << name << "\n";
        return kNoConfiguration;
    }
    // Any result that is not ok stops here; the refusal itself has already gone to standard error
    // through report.refused.
    if (!result.ok()) return kNotEncodable;
    // The message count given is one more than the encoded packets; for example, 40 packets are
    // reported as 41 messages. The motor export below gives its packet count unchanged.
    return write(out, configurationSyx(result), result.packets.size() + 1);
}

int exportMotorProfile(const std::string& document, const std::string& profileName, const std::string& out) {
    const auto loaded = motorProfilePackets(document, profileName);
    // motorProfilePackets has already written why on standard error.
    if (const int* code = std::get_if<int>(&loaded)) return *code;
    const auto& packets = std::get<std::vector<ByteString>>(loaded);
    return write(out, packetsSyx(packets), packets.size());
}

}  // namespace

std::variant<std::vector<ByteString>, int> motorProfilePackets(const std::string& document,
                                                               const std::string& profileName) {
    MotorProfileDocument doc;
    // A document that does not open gives kNoConfiguration, the same code as an unknown profile
    // name.
    if (const DocumentStatus st = doc.open(document); !st.ok()) {
        std::cerr << "korvane: " << st.message(kLanguage) << "\n";
        return kNoConfiguration;
    }
    const pugi::xml_node profile = doc.Finde_XML_ProfilByName(profileName);
    if (!profile) {
        std::cerr << "korvane: " << tx("cli.profile.unknown", profileName) << "\n";
        // An unknown name is followed by every profile the document holds.
        for (const auto& name : doc.profileNames()) std::cerr << "  " << name << "\n";
        return kNoConfiguration;
    }
    // The editor starts from a zeroed table and shows the two values as
    // numbers; these are the packets it would send right after loading the
    // profile.
    TMotorProfilTabelle table;
    const PositioningTime time = MotorProfileDocument::XMLProfilLaden(profile, table);
    // The first value that does not fit in a byte stops the command. The point is shown counting
    // from 1, so the table's point 0 is printed as 1.
    if (const auto bad = firstValueOutsideByte(table)) {
        const std::string what(text(bad->speed ? "motor.value.speed" : "motor.value.difference", kLanguage));
        std::cerr << "korvane: "
                  << textWithAll("motor.valueOutsideByte", kLanguage,
                                 {faderLabel(bad->fader), std::to_string(bad->point + 1), what,
                                  std::to_string(bad->value)})
                  << "\n";
        return kNotEncodable;
    }
    // Both time values are turned to text before positioningTimeByte converts them to the byte the
    // packets carry.
    return MotorProfilePackets(table, positioningTimeByte(std::to_string(time.TotzeitFaktor)),
                               positioningTimeByte(std::to_string(time.TotzeitKonstante)));
}

int runExportSyx(int argc, char** argv) {
    Arguments args;
    if (const auto code = parse(argc, argv, args, true)) return *code;
    // Left out, the document is the editor's working library or motor
    // profile document.
    const ToolPaths paths = toolPaths();
    // The motor option picks the motor profile document as the default instead of the library; a
    // returned code ends the command.
    if (const auto code =
            withDefaultLibrary(args.positional, 2, args.motor ? paths.motorProfiles : paths.library))
        return *code;
    // Both the document and the name, and --out, are required after defaults are applied.
    if (args.positional.size() != 2 || !args.haveOut) return usage(tx("syx.cli.exportNeeds"));
    if (args.motor) return exportMotorProfile(args.positional[0], args.positional[1], args.out);
    return exportConfiguration(args.positional[0], args.positional[1], args.out);
}

int runImportSyx(int argc, char** argv) {
    Arguments args;
    if (const auto code = parse(argc, argv, args, false)) return *code;
    if (args.positional.size() != 1) return usage(tx("syx.cli.importNeeds"));
    // Without --into the configuration goes into the editor's working library.
    if (!args.haveInto) {
        std::vector<std::string> into;
        // The list starts empty and a count of 1 is asked for, so the default library path ends up
        // as its only entry, read by front().
        if (const auto code = withDefaultLibrary(into, 1, toolPaths().library)) return *code;
        args.into = into.front();
    }
    const std::string& file = args.positional[0];

    // The file is read before the library is touched: a refusal leaves it alone.
    const SyxReading reading = readConfigurationSyxFile(file);
    // A refused file returns here before the library is loaded or changed.
    if (!reading.ok()) {
        std::cerr << "korvane: " << file << ": " << reading.refusal->text(kLanguage) << "\n";
        return kSyxRefused;
    }
    const ImportPlan& plan = reading.configuration->plan;
    ConfigDocument doc;
    if (const DocumentStatus status = doc.load(args.into); !status.ok()) {
        std::cerr << "korvane: " << status.message(kLanguage) << "\n" << tx("cli.checkDocument") << "\n";
        return kNoConfiguration;
    }
    // Without --name, the name is derived from the file.
    const std::string name = args.haveName ? args.name : syxConfigurationName(file);
    const LibraryOutcome outcome = importConfiguration(doc, name, plan, "syx.label.import");
    // Refused, which is about the name, gets kNameRefused; every other outcome except Changed gets
    // kWriteFailed.
    switch (outcome.result) {
        case LibraryOutcome::Result::Changed:
            break;
        case LibraryOutcome::Result::Refused:
            std::cerr << "korvane: " << outcome.problem(kLanguage) << "\n";
            return kNameRefused;
        default:
            std::cerr << "korvane: " << outcome.problem(kLanguage) << "\n";
            return kWriteFailed;
    }
    // Told after the import, which the tool makes without asking.
    std::istringstream notes(importNotesText(plan, kLanguage));
    // Each line of the notes is reported separately with the same prefix, on standard error, after
    // the library has already changed.
    for (std::string line; std::getline(notes, line);)
        std::cerr << "korvane: " << tx("syx.cli.approximated", line) << "\n";
    // The summary gives the name, the number of imported elements and the library written to.
    std::cout << textWithAll("syx.cli.imported", kLanguage,
                             {name, std::to_string(plan.elements.size()), args.into})
              << "\n";
    return kOk;
}

}  // namespace korvane::cli
