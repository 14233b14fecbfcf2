/*
 * Runs the import command. It parses the options and opens the target library and the --from
 * source the way File -> Open would, then checks that every requested name exists in the source.
 * When --on-clash is missing, it refuses before any write if a requested name is already in the
 * target. importConfigurations then does the work and consults the clash callback. Its report is
 * printed as one line per configuration, renamed message and left-out element, followed by a
 * summary and a line saying whether the library was saved or left unchanged.
 */
#include "cli_import.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli_exit_codes.h"
#include "config_document.h"
#include "library_import.h"
#include "library_operations.h"
#include "texts.h"

namespace korvane::cli {

namespace {

// The tool speaks English; every text still comes from the one table.
constexpr std::string_view kLanguage = "en";

// The three tx overloads give a plain text, a text with one value filled in, and one with several.
std::string tx(std::string_view key) { return std::string(text(key, kLanguage)); }
std::string tx(std::string_view key, std::string_view value) { return textWith(key, kLanguage, value); }
std::string tx(std::string_view key, std::initializer_list<std::string_view> values) {
    return textWithAll(key, kLanguage, values);
}

int usage(const std::string& problem) {
    std::cerr << "korvane: " << problem << "\n" << tx("cli.seeHelp") << "\n";
    return kUsage;
}

// Maps the --on-clash word, where rename means keeping both; any other word gives nothing, which
// runImport turns into a usage error.
std::optional<ClashChoice> clashChoice(std::string_view word) {
    if (word == "rename") return ClashChoice::KeepBoth;
    if (word == "skip") return ClashChoice::Skip;
    if (word == "replace") return ClashChoice::Replace;
    return std::nullopt;
}

// Reads a library as File -> Open would take it: a file that holds no
// library is refused rather than given lists it never had.
bool openOrSay(ConfigDocument& doc, const std::string& path) {
    const LibraryOutcome o = openLibrary(doc, path);
    // Only a switch to the opened library counts as success; every other result is printed with
    // its problem text.
    if (o.result == LibraryOutcome::Result::Switched) return true;
    std::cerr << "korvane: " << o.problem(kLanguage) << "\n" << tx("cli.checkDocument") << "\n";
    return false;
}

}  // namespace

int runImport(int argc, char** argv) {
    std::vector<std::string> positional;
    std::optional<std::string> from;
    std::optional<ClashChoice> onClash;
    bool optionsEnd = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // After "--" every argument is positional, so a configuration named "-live" can still be
        // given.
        if (optionsEnd) {
            positional.push_back(arg);
        } else if (arg == "--") {
            // What follows are names, even those that begin with "-".
            optionsEnd = true;
        } else if (arg == "--from" || arg == "--on-clash") {
            // Both options need a following value, which is taken as it stands even when it begins
            // with "-".
            if (i + 1 >= argc) return usage(tx("cli.needsValue", arg));
            const std::string value = argv[++i];
            if (arg == "--from") {
                from = value;
            } else {
                onClash = clashChoice(value);
                if (!onClash) return usage(tx("import.cli.bad_clash", value));
            }
        } else if (arg == "--help" || arg == "-h") {
            // --help prints the tool's general help and ends before later arguments are read.
            std::cout << tx("program.cli.help");
            return kOk;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage(tx("cli.unknownOption", arg));
        } else {
            positional.push_back(arg);
        }
    }
    if (!from) return usage(tx("import.cli.needs_from"));
    // The library and at least one configuration are needed: the first positional is the library
    // path, all the rest are configuration names.
    if (positional.size() < 2) return usage(tx("import.cli.needs_config"));
    const std::string& libraryPath = positional[0];
    const std::vector<std::string> names(positional.begin() + 1, positional.end());

    ConfigDocument library;
    ConfigDocument other;
    if (!openOrSay(library, libraryPath) || !openOrSay(other, *from)) return kNoConfiguration;

    // Every unknown name at once, with what the file does hold.
    bool unknown = false;
    // Every name is checked before returning, so one run reports all unknown names; the list of
    // importable configurations follows only once.
    for (const std::string& name : names) {
        if (other.Finde_XML_SetByName(name)) continue;
        std::cerr << "korvane: " << tx("import.cli.unknown", {*from, name}) << "\n";
        unknown = true;
    }
    if (unknown) {
        for (const std::string& name : importableConfigurations(other)) std::cerr << "  " << name << "\n";
        return kNoConfiguration;
    }

    // Without --on-clash every clash is told before anything is written: a
    // script that did not think of clashes gets neither a surprise copy nor
    // a lost configuration.
    if (!onClash) {
        bool clash = false;
        for (const std::string& name : names) {
            // Only names already present in the target library count as clashes here.
            if (!library.Finde_XML_SetByName(name)) continue;
            std::cerr << "korvane: " << tx("import.cli.clash", name) << "\n";
            clash = true;
        }
        if (clash) return kClash;
    }

    // The callback hands back the --on-clash choice, empty when the option was left out, for every
    // clash importConfigurations reports.
    const ImportOutcome o =
        importConfigurations(library, other, names, [&](const ImportClash&) { return onClash; });
    // Changed and Unchanged both go on to the report; Refused gives exit 2, and any other result
    // is treated as a failed write, exit 11.
    switch (o.outcome.result) {
        case LibraryOutcome::Result::Changed:
        case LibraryOutcome::Result::Unchanged:
            break;
        case LibraryOutcome::Result::Refused:
            std::cerr << "korvane: " << o.outcome.problem(kLanguage) << "\n";
            return kNoConfiguration;
        default:
            std::cerr << "korvane: " << o.outcome.problem(kLanguage) << "\n";
            return kNotWritten;
    }
    using Action = ImportReport::Action;
    for (const auto& c : o.report.configurations) {
        switch (c.action) {
            case Action::Added:
                std::cout << tx("import.cli.added", c.name) << "\n";
                break;
            // KeptBoth names both the original and the name the imported copy got.
            case Action::KeptBoth:
                std::cout << tx("import.cli.kept_both", {c.name, c.importedAs}) << "\n";
                break;
            case Action::Replaced:
                std::cout << tx("import.cli.replaced", c.name) << "\n";
                break;
            case Action::Skipped:
                std::cout << tx("import.cli.skipped", c.name) << "\n";
                break;
        }
    }
    for (const auto& m : o.report.renamedMessages)
        std::cout << tx("import.cli.renamed_message", {m.from, m.group, m.to}) << "\n";
    for (const std::string& element : o.report.leftOut)
        std::cout << tx("import.cli.left_out", element) << "\n";
    // The last line says whether the library file changed, so a script can tell whether anything
    // was written.
    std::cout << o.report.summary(kLanguage, *from) << "\n"
              << tx(o.outcome.changed() ? "import.cli.saved" : "import.cli.unchanged", libraryPath) << "\n";
    return kOk;
}

}  // namespace korvane::cli
