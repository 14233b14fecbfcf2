/*
 * Handles the offline compare that names its second configuration with --with. isCompareWith spots
 * the command, and runCompareWith parses the rest of the arguments. When only a configuration is
 * given, it fills in the working library, then loads the document and checks that both names
 * exist. It prints one line per differing element and a closing result line. Exit codes come from
 * the shared table: kUsage for a wrong call, kNoConfiguration for an unreadable document or
 * unknown name, kOk when both sides send the same and kDifferent otherwise.
 */
#include "cli_compare_with.h"

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli_defaults.h"
#include "cli_exit_codes.h"
#include "cli_readback.h"
#include "config_document.h"
#include "configuration_overview.h"
#include "element_catalogue.h"
#include "texts.h"

namespace korvane::cli {
namespace {

// The tool speaks English, like its other commands.
constexpr std::string_view kLanguage = "en";

std::string tx(std::string_view key) { return std::string(text(key, kLanguage)); }

// Every wrong call ends here: the problem and a pointer to the help go to standard error, and
// kUsage becomes the exit code.
int usage(const std::string& problem) {
    std::cerr << "korvane: " << problem << "\n" << tx("cli.seeHelp") << "\n";
    return kUsage;
}

// An unknown name is reported together with every configuration the document holds, so the user
// can pick a correct one; runCompareWith calls this for each side.
bool knownConfiguration(const ConfigDocument& doc, const std::string& name) {
    if (doc.Finde_XML_SetByName(name)) return true;
    std::cerr << "korvane: " << textWith("cli.unknownConfiguration", kLanguage, name) << "\n";
    for (const auto& known : doc.setNames()) std::cerr << "  " << known << "\n";
    return false;
}

}  // namespace

// Only the word right after the program name counts as the command, while --with may stand
// anywhere after it, so "compare lib.xml A --with B" and "compare --with B A" both match.
bool isCompareWith(int argc, char** argv) {
    if (argc < 2 || std::string_view(argv[1]) != "compare") return false;
    for (int i = 2; i < argc; ++i)
        if (std::string_view(argv[i]) == "--with") return true;
    return false;
}

int runCompareWith(int argc, char** argv) {
    std::vector<std::string> positional;
    std::string other;
    bool haveOther = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--with") {
            // --with as the last argument has no name to take.
            if (i + 1 >= argc) return usage(tx("overview.cli.withNeedsName"));
            other = argv[++i];
            haveOther = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // The device's options make no sense offline.
            return usage(textWith("cli.unknownOption", kLanguage, arg));
        } else {
            positional.push_back(arg);
        }
    }
    // Left out, the library is the editor's working library.
    if (const auto code = withDefaultLibrary(positional, 2, toolPaths().library)) return *code;
    // After the default library is put in front, exactly two positional arguments must remain: the
    // document and the first configuration, e.g. "compare Live --with Studio" becomes [library,
    // Live].
    if (!haveOther || positional.size() != 2)
        return usage(textWith("cli.badArguments", kLanguage, "compare"));

    ConfigDocument doc;
    const DocumentStatus status = doc.load(positional[0]);
    if (!status.ok()) {
        std::cerr << "korvane: " << status.message(kLanguage) << "\n" << tx("cli.checkDocument") << "\n";
        return kNoConfiguration;
    }
    const std::string& first = positional[1];
    // Both names are checked before anything is compared; || stops at the first unknown one, so
    // only that one is reported.
    if (!knownConfiguration(doc, first) || !knownConfiguration(doc, other)) return kNoConfiguration;

    const message::ConfigurationDifference difference =
        message::compareConfigurations(doc, first, other, kLanguage);
    // Only elements whose differenceLine is not empty are printed, each with the element's name in
    // front.
    for (int n = 0; n < kElementCount; ++n) {
        const std::string line = message::differenceLine(difference.elements[static_cast<std::size_t>(n)],
                                                         first, other, kLanguage);
        if (!line.empty())
            std::cout << textWithAll("overview.cli.elementLine", kLanguage,
                                     {Wie_lautet_EingabeElementName(n), line})
                      << "\n";
    }
    if (difference.equal()) {
        std::cout << textWithAll("overview.cli.withEqual", kLanguage, {first, other}) << "\n";
        return kOk;
    }
    // One differing element gets its own singular sentence; any other count, e.g. 3, is filled
    // into the plural text.
    const int n = difference.differing();
    std::cout << (n == 1 ? tx("readback.differOne")
                         : textWith("readback.differ", kLanguage, std::to_string(n)))
              << "\n";
    return kDifferent;
}

}  // namespace korvane::cli
