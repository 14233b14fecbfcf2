// korvane import as a program: its options, what it prints, its exit codes
// and the library file it leaves.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "config_document.h"
#include "process.h"

namespace korvane {
namespace {

using testing::runProcess;

// The one configuration 'A' with element 'Fader 1'. Every row starts from these bytes, and every
// failing row expects them back unchanged.
const std::string kLibrary = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<lib>
  <sets>
    <set name="A">
      <element name="Fader 1"><group>G</group><name>M</name></element>
    </set>
  </sets>
  <messagegroups>
    <messagegroup name="G">
      <message name="M"><left>B0,07,F1</left></message>
    </messagegroup>
  </messagegroups>
</lib>
)xml";

// A second library for --from. Its 'A' clashes with the library's 'A' but holds 'Fader 2', which
// only a replace can bring in. '-C' begins with a dash, so it can only be named after "--".
const std::string kOther = R"xml(<lib>
  <sets>
    <set name="A">
      <element name="Fader 2"><group>G</group><name>M</name></element>
    </set>
    <set name="-C"/>
  </sets>
  <messagegroups>
    <messagegroup name="G">
      <message name="M"><left>B0,07,F1</left></message>
    </messagegroup>
  </messagegroups>
</lib>
)xml";

// Binary mode keeps the bytes exactly as given, so they can be compared with readFile. The
// temporary stream is closed at the end of the statement, before anything reads the file.
void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Reads the whole file in binary mode, so the result can be compared with the string written byte
// for byte.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CliImport, OptionsOutputAndExitCodes) {
    const std::filesystem::path dir = testing::makeTempDir("korvane-import");
    const std::string library = (dir / "lib.xml").string();
    const std::string other = (dir / "other.xml").string();
    const std::string entity = (dir / "entity.xml").string();
    const std::string notLibrary = (dir / "plain.xml").string();
    writeFile(other, kOther);
    // Well-formed XML whose root is not a library; the tool must reject it with status 2.
    writeFile(notLibrary, "<plain/>");
    // A library that uses an entity of its own is never saved, as in the editor.
    writeFile(entity, "<!DOCTYPE lib [<!ENTITY co \"V\">]><lib><sets><set name=\"&co;\"/></sets></lib>");
    // KORVANE_BIN_DIR is defined for the test at build time; it names the folder that holds the
    // built tool.
    const std::string korvane = std::string(KORVANE_BIN_DIR) + "/korvane";

    struct Row {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string out;                // a line standard output holds ("" for none)
        std::string err;                // a line standard error holds
        std::vector<std::string> sets;  // the library's configurations afterwards
    };
    // The set names of kLibrary. A replace also ends with these, because it swaps the contents of
    // 'A' and keeps its name.
    const std::vector<std::string> before{"A"};
    // Options come in different places: before the library, between the names, after "--". That
    // checks the order does not matter. Status 1 means bad usage, 2 means bad input, and 12 means
    // an unresolved clash.
    const Row rows[] = {
        {"a clash without --on-clash writes nothing",
         {"import", library, "--from", other, "A"},
         12,
         "",
         "'A' exists in the library already",
         before},
        {"rename keeps both",
         {"import", library, "--from", other, "A", "--on-clash", "rename"},
         0,
         "imported 'A' as 'A (2)'",
         "",
         {"A", "A (2)"}},
        {"skip",
         {"import", library, "--from", other, "--on-clash", "skip", "A"},
         0,
         "skipped 'A'",
         "",
         before},
        {"replace",
         {"import", "--on-clash", "replace", library, "--from", other, "A"},
         0,
         "imported 'A', replacing the one of that name",
         "",
         before},
        {"a name after -- may begin with a dash",
         {"import", library, "--from", other, "--", "-C"},
         0,
         "imported '-C'",
         "",
         {"A", "-C"}},
        {"unknown configurations are listed with what the file holds",
         {"import", library, "--from", other, "A", "Z"},
         2,
         "",
         "holds no configuration 'Z'; it holds:\n  A\n  -C",
         before},
        {"a file that holds no library",
         {"import", library, "--from", notLibrary, "A"},
         2,
         "",
         "is not a Korvane configuration",
         before},
        {"an unknown clash choice",
         {"import", library, "--from", other, "A", "--on-clash", "both"},
         1,
         "",
         "--on-clash takes rename, skip or replace",
         before},
        {"without --from", {"import", library, "A"}, 1, "", "import needs --from OTHER", before},
        {"without a configuration",
         {"import", library, "--from", other},
         1,
         "",
         "at least one configuration",
         before},
    };
    for (const Row& r : rows) {
        // Restored before every row. Otherwise the 'A (2)' from the rename row would still be
        // there for the rows after it.
        writeFile(library, kLibrary);
        std::vector<std::string> argv{korvane};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        const testing::ProcessResult p = runProcess(argv);
        EXPECT_EQ(p.exitCode, r.exitCode) << r.what << "\n" << p.out << p.err;
        // find only checks that the expected text occurs somewhere in the output, not that it is
        // the whole output.
        EXPECT_NE(p.out.find(r.out), std::string::npos) << r.what << "\n" << p.out;
        EXPECT_NE(p.err.find(r.err), std::string::npos) << r.what << "\n" << p.err;
        // A run that fails must not touch the file. A run that succeeds may reformat it, so it is
        // checked only through the set names below.
        if (r.exitCode != 0) {
            EXPECT_EQ(readFile(library), kLibrary) << r.what;
        }
        ConfigDocument doc;
        // Parsed by the library's own reader, so the names are compared as the program sees them.
        // An ASSERT failure ends the whole test, not just this row.
        ASSERT_TRUE(doc.load(library).ok()) << r.what;
        EXPECT_EQ(doc.setNames(), r.sets) << r.what;
    }

    // Replacing changed the element; skipping left the file byte for byte.
    writeFile(library, kLibrary);
    // The rows cannot tell replace from skip by set names alone. 'Fader 2' appears only if the
    // element really came from kOther.
    runProcess({korvane, "import", library, "--from", other, "A", "--on-clash", "replace"});
    EXPECT_NE(readFile(library).find("Fader 2"), std::string::npos);
    writeFile(library, kLibrary);
    // A skip must not rewrite the file at all, not even in an equal form.
    runProcess({korvane, "import", library, "--from", other, "A", "--on-clash", "skip"});
    EXPECT_EQ(readFile(library), kLibrary);

    // A library that cannot be saved: status 10, the file as it was.
    const std::string entityBefore = readFile(entity);
    // A non-clashing import of '-C' into the library that uses its own entity. Saving is refused
    // with status 11, and the file stays as it was.
    const testing::ProcessResult p = runProcess({korvane, "import", entity, "--from", other, "--", "-C"});
    EXPECT_EQ(p.exitCode, 11) << p.out << p.err;
    EXPECT_EQ(readFile(entity), entityBefore);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace korvane
