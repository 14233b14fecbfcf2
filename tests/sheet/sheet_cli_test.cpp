// korvane overview as a user runs it on a machine without a display: the
// PDF holds real text (pdftotext finds the labels and element names), the
// HTML parses, and mistakes end with the tool's usual exit codes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "process.h"

namespace korvane {
namespace {

using testing::ProcessResult;
using testing::runProcess;

// The tool and the sample document korvane.def are both taken from the build's binary folder.
const std::filesystem::path kBin = KORVANE_BIN_DIR;
const std::string kDocument = (kBin / "korvane.def").string();

// Binary mode keeps the CSV's CRLF line ends intact for the byte comparison; a file that cannot be
// opened reads as empty.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Overview : public ::testing::Test {
protected:
    // The display variables are removed from this process, and children inherit its environment,
    // so the tool runs without any display.
    void SetUp() override {
        dir_ = testing::makeTempDir("korvane-overview");
        // No display of any kind: the tool must find its own way to draw.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Prepends the binary and the overview subcommand, so callers pass only the document,
    // configuration name and options.
    ProcessResult overview(std::vector<std::string> args) {
        args.insert(args.begin(), {(kBin / "korvane").string(), "overview"});
        return runProcess(args);
    }
    std::filesystem::path dir_;
};

TEST_F(Overview, PdfHoldsTheLabelsAsText) {
    // command -v through sh exits non-zero when pdftotext is not on PATH.
    if (runProcess({"sh", "-c", "command -v pdftotext"}).exitCode != 0)
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils); the PDF's text cannot be read";
    const auto pdf = dir_ / "sheet.pdf";
    const ProcessResult r = overview({kDocument, "CC Standard", "--out", pdf.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // "-" sends the text to standard output, which lands in text.out.
    const ProcessResult text = runProcess({"pdftotext", "-layout", pdf.string(), "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    for (const char* wanted :
         {"Configuration “CC Standard”", "CC 7 · 1", "CC 80 · 9", "Fader 1", "Button 9 (Master)",
          "Endless 9 Upper (Master)", "Volume Kanal 1", "27 of 64 elements assigned"})
        EXPECT_NE(text.out.find(wanted), std::string::npos) << wanted << "\n" << text.out;

    // Writes over the same PDF; this run checks the German labels.
    const ProcessResult german =
        overview({kDocument, "Standard Tarvok NRPN", "--out", pdf.string(), "--lang", "de"});
    ASSERT_EQ(german.exitCode, 0) << german.err;
    const ProcessResult de = runProcess({"pdftotext", pdf.string(), "-"});
    for (const char* wanted : {"Drehregler 9 oben (Master)", "Taste Rewind", "NRPN 1/17", "CC 60 · 1"})
        EXPECT_NE(de.out.find(wanted), std::string::npos) << wanted << "\n" << de.out;
}

TEST_F(Overview, HtmlAndCsvAndMistakes) {
    const auto html = dir_ / "sheet.html";
    // The same configuration as the PDF, whose text reports 27 assigned elements, so the table
    // must hold 27 rows.
    ASSERT_EQ(overview({kDocument, "CC Standard", "--out", html.string()}).exitCode, 0);
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_file(html.c_str(), pugi::parse_default | pugi::parse_doctype));
    EXPECT_EQ(parsed.child("html").child("body").child("table").child("tbody").select_nodes("tr").size(),
              27u);

    // The upper-case extension checks that the output kind is chosen regardless of letter case.
    const auto csv = dir_ / "SHEET.CSV";
    ASSERT_EQ(overview({kDocument, "CC Standard", "--out", csv.string()}).exitCode, 0);
    // The 41 bytes are the 39-character header plus CRLF.
    EXPECT_EQ(slurp(csv).substr(0, 41), "Element,Group,Message,Sends,Description\r\n");

    // Exit code 2 comes from an unusable document or an unknown configuration, 1 from a bad
    // command line, and 11 from an output that cannot be saved. inErr is text that must appear in
    // stderr; for an unknown name the listed configurations include "  CC Standard".
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* inErr;
    } cases[] = {
        {{kDocument, "Nope", "--out", csv.string()}, 2, "  CC Standard\n"},
        {{(dir_ / "missing.xml").string(), "CC Standard", "--out", csv.string()}, 2, "korvane: "},
        {{kDocument, "CC Standard", "--out", (dir_ / "sheet.txt").string()}, 1, ".pdf, .html or .csv"},
        {{kDocument, "CC Standard"}, 1, "--out"},
        {{kDocument, "CC Standard", "--out", csv.string(), "--lang", "fr"}, 1, "--lang"},
        {{kDocument, "--out", csv.string()}, 1, "configuration name after it is missing"},
        {{kDocument, "CC Standard", "--out", (dir_ / "no" / "such" / "x.csv").string()},
         11,
         "could not be saved"},
    };
    for (const auto& c : cases) {
        const ProcessResult r = overview(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
    }
    // A refused extension must not leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "sheet.txt"));
}

}  // namespace
}  // namespace korvane
