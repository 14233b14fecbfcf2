/*
 * Writes the printed sheet of one configuration to a file. runOverview reads the arguments after
 * the command word, fills in a left-out library, and checks the output name and language before
 * loading anything. It then loads the library document and builds the sheet content for the named
 * configuration. Last, it renders that content as CSV, HTML or, in builds with PDF support, PDF,
 * and writes the bytes in one atomic step. Bad arguments return kUsage, an unloadable document or
 * unknown configuration kNoConfiguration, and a failed write kNotWritten.
 */
#include "cli_overview.h"

#include <iostream>
#include <string>
#include <vector>

#include "cli_defaults.h"
#include "cli_exit_codes.h"
#include "config_document.h"
#include "file_io.h"
#include "sheet_content.h"
#include "texts.h"

#ifdef KORVANE_SHEET_PDF
#include <QGuiApplication>
#include <QLocale>

#include "sheet_page.h"
#endif

namespace korvane::cli {

namespace {

int usage(const std::string& problem) {
    std::cerr << "korvane: " << problem << "\n" << text("cli.seeHelp", "en") << "\n";
    return kUsage;
}

#ifdef KORVANE_SHEET_PDF
// The QGuiApplication lives only for this call, so drawing and the returned bytes are finished
// before it is destroyed; the paper size follows the system locale.
QByteArray pdfOf(int argc, char** argv, const sheet::SheetContent& content, std::string_view language) {
    // Drawing needs a graphical platform even for a file; a machine without
    // a display gets the one that draws in memory.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return sheet::sheetPdf(content, language, sheet::paperFor(QLocale::system()));
}
#endif

}  // namespace

int runOverview(int argc, char** argv) {
    std::vector<std::string> positional;
    std::string out, language = "en";
    bool haveOut = false;
    // Starts at 2 because argv[1] is the word "overview"; options and positional arguments may
    // come in any order.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" || arg == "--lang") {
            if (i + 1 >= argc) return usage(textWith("cli.needsValue", "en", arg));
            (arg == "--out" ? out : language) = argv[++i];
            if (arg == "--out") haveOut = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage(textWith("cli.unknownOption", "en", arg));
        } else {
            positional.push_back(arg);
        }
    }
    // Left out, the library is the editor's working library.
    if (const auto code = cli::withDefaultLibrary(positional, 2, cli::toolPaths().library)) return *code;
    // After the default is filled in, positional[0] must be the library and positional[1] the
    // configuration.
    if (positional.size() != 2) return usage(textWith("cli.badArguments", "en", "overview"));
    if (!haveOut || out.empty()) return usage(std::string(text("sheet.cli.needsOut", "en")));
    // Any other value is reported as an unknown option, e.g. "--lang fr" becomes the option text
    // "--lang fr".
    if (language != "de" && language != "en")
        return usage(textWith("cli.unknownOption", "en", "--lang " + language));
    const std::optional<sheet::SheetFileKind> kind = sheet::sheetFileKind(out);
    if (!kind) return usage(textWith("sheet.cli.kind", "en", out));
#ifndef KORVANE_SHEET_PDF
    // Refusing here, before loading, means the Pdf case below is never reached in this build and
    // never writes an empty file.
    if (*kind == sheet::SheetFileKind::Pdf) return usage(std::string(text("sheet.cli.noPdf", "en")));
#endif

    ConfigDocument doc;
    const DocumentStatus status = doc.load(positional[0]);
    if (!status.ok()) {
        std::cerr << "korvane: " << status.message("en") << "\n" << text("cli.checkDocument", "en") << "\n";
        return kNoConfiguration;
    }
    const std::optional<sheet::SheetContent> content = sheet::sheetContent(doc, positional[1], language);
    if (!content) {
        std::cerr << "korvane: " << textWith("cli.unknownConfiguration", "en", positional[1]) << "\n";
        for (const auto& name : doc.setNames()) std::cerr << "  " << name << "\n";
        return kNoConfiguration;
    }

    std::string bytes;
    switch (*kind) {
        case sheet::SheetFileKind::Csv:
            bytes = sheet::sheetCsv(*content, language);
            break;
        case sheet::SheetFileKind::Html:
            bytes = sheet::sheetHtml(*content, language);
            break;
        case sheet::SheetFileKind::Pdf:
#ifdef KORVANE_SHEET_PDF
        {
            const QByteArray pdf = pdfOf(argc, argv, *content, language);
            // The copy is given an explicit length, so zero bytes inside the PDF are kept; the
            // signed Qt size is cast for std::string.
            bytes.assign(pdf.constData(), static_cast<std::size_t>(pdf.size()));
        }
#endif
        break;
    }
    // An empty error string means the file was written.
    if (const std::string error = detail::writeFileAtomically(out, bytes); !error.empty()) {
        std::cerr << "korvane: " << textWith("sheet.save_failed", "en", out + ": " + error) << "\n";
        return kNotWritten;
    }
    std::cout << textWith("sheet.cli.written", "en", out) << "\n";
    return kOk;
}

}  // namespace korvane::cli
