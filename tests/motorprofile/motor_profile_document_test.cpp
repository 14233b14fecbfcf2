// The profile document's commands against files on disk.

#include "motor_profile_document.h"

#include <gtest/gtest.h>

#include "file_size_limit.h"
#include "temp_folder.h"

namespace korvane {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

const char* const kFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<korvane>\n"
    "  <motorprofile>\n"
    "    <profil name=\"default\">\n"
    "      <fader1>255, 128, 96, 64, 48, 32, 16, 8, 4, 0, 8, 8, 7, 6, 5, 4, 3, 2, 1, 0</fader1>\n"
    "      <tFactor>50</tFactor>\n"
    "      <tConst>60</tConst>\n"
    "    </profil>\n"
    "    <profil name=\"bare\">\n"
    "      <fader2>1, 2</fader2>\n"
    "    </profil>\n"
    "  </motorprofile>\n"
    "</korvane>\n";

// Each test gets a fresh temporary folder holding kFile as motorprofile.mp, already opened, so
// every expectation below is measured against those exact bytes and the two profiles they contain.
class ProfileDocument : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(file(), kFile);
        // An ASSERT in SetUp stops the test when open fails, so no test body runs against a
        // document that never loaded.
        ASSERT_TRUE(doc.open(file()).ok());
    }
    std::filesystem::path file() const { return folder / "motorprofile.mp"; }

    TempFolder folder;
    MotorProfileDocument doc;
};

TEST_F(ProfileDocument, ListsAndLoadsProfiles) {
    EXPECT_EQ(doc.profileNames(), (std::vector<std::string>{"default", "bare"}));
    TMotorProfilTabelle table;
    // XMLProfilLaden is static. It fills the table from the element that Finde_XML_ProfilByName
    // returns and hands the two dead-time values back separately.
    PositioningTime time = MotorProfileDocument::XMLProfilLaden(doc.Finde_XML_ProfilByName("default"), table);
    EXPECT_EQ(time.TotzeitFaktor, 50);
    EXPECT_EQ(time.TotzeitKonstante, 60);
    // These two checks fix where fader1's first number lands (Differenz[9] of profile 0) and what
    // Geschwindigkeit[8] reads after this load.
    EXPECT_EQ(table.MotorProfile[0].Differenz[9], 255);
    EXPECT_EQ(table.MotorProfile[0].Geschwindigkeit[8], 256);

    // The same table is reused without resetting, so these checks show which slots a second load
    // overwrites and which it leaves alone.
    time = MotorProfileDocument::XMLProfilLaden(doc.Finde_XML_ProfilByName("bare"), table);
    EXPECT_EQ(time.TotzeitFaktor, 100);  // no tFactor, no tConst
    EXPECT_EQ(time.TotzeitKonstante, 100);
    EXPECT_EQ(table.MotorProfile[1].Differenz[9], 1);
    EXPECT_EQ(table.MotorProfile[1].Geschwindigkeit[0], 64);
    EXPECT_EQ(table.MotorProfile[0].Differenz[9], 255);      // fader1 missing: kept
    EXPECT_EQ(table.MotorProfile[0].Geschwindigkeit[0], 0);  // but an empty text ends in point 0's speed
    // Lookup is case-sensitive: "Default" finds nothing even though "default" exists.
    EXPECT_FALSE(doc.Finde_XML_ProfilByName("Default"));
}

// The table is all zeros except profile 8, so fader2, which already exists, is overwritten with
// twenty zeros, while fader9, which "bare" lacked, has to be inserted.
TEST_F(ProfileDocument, SaveWritesEveryFaderIntoTheNamedProfile) {
    TMotorProfilTabelle table;
    table.MotorProfile[8].Differenz[9] = 200;
    ASSERT_TRUE(doc.saveProfile("bare", table, "7", "x").ok());
    const std::string saved = readFile(file());
    EXPECT_NE(saved.find("<fader2>0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0</fader2>"),
              std::string::npos);
    EXPECT_NE(saved.find("      <fader9>200, 0,"), std::string::npos) << saved;  // added on a line of its own
    EXPECT_NE(saved.find("<tFactor>7</tFactor>"), std::string::npos);
    EXPECT_NE(saved.find("<tConst>x</tConst>"), std::string::npos);  // the edit text as the user left it
    // Everything in front of the saved profile must come out byte for byte as in kFile, so a save
    // only rewrites the profile it targets.
    EXPECT_EQ(saved.substr(0, saved.find("<profil name=\"bare\">")),
              std::string(kFile).substr(0, std::string(kFile).find("<profil name=\"bare\">")));
}

TEST_F(ProfileDocument, SaveAsAppendsAndReplacesInOneWrite) {
    TMotorProfilTabelle table;
    FaderStringInArray("9, 9", table.MotorProfile[0]);
    // With the overwrite flag false, a new name is appended as the last profile. Inside it the
    // faders come in order, then tFactor, then tConst.
    ASSERT_TRUE(doc.saveProfileAs("neu", table, "1", "2", false).ok());
    EXPECT_EQ(doc.profileNames(), (std::vector<std::string>{"default", "bare", "neu"}));
    const std::string saved = readFile(file());
    const auto at = saved.find("<profil name=\"neu\">");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(saved.find("<fader1>", at), saved.find("<fader9>", at));
    EXPECT_LT(saved.find("<fader9>", at), saved.find("<tFactor>1</tFactor>", at));
    EXPECT_LT(saved.find("<tFactor>", at), saved.find("<tConst>2</tConst>", at));

    // With the flag true over an existing name, the old "default" goes and the new one is appended
    // at the end, which moves it behind "bare" and "neu".
    ASSERT_TRUE(doc.saveProfileAs("default", table, "3", "4", true).ok());
    EXPECT_EQ(doc.profileNames(), (std::vector<std::string>{"bare", "neu", "default"}));
    TMotorProfilTabelle loaded;
    EXPECT_EQ(
        MotorProfileDocument::XMLProfilLaden(doc.Finde_XML_ProfilByName("default"), loaded).TotzeitFaktor, 3);
    EXPECT_EQ(loaded.MotorProfile[0].Differenz[9], 9);
}

// copyProfile reads the source from what is stored, not from any table, which is why the copy
// carries default's tConst of 60.
TEST_F(ProfileDocument, CopyTakesTheStoredProfileAndDeleteRemovesIt) {
    ASSERT_TRUE(doc.copyProfile("default", "kopie", false).ok());
    EXPECT_EQ(doc.profileNames(), (std::vector<std::string>{"default", "bare", "kopie"}));
    TMotorProfilTabelle table;
    EXPECT_EQ(
        MotorProfileDocument::XMLProfilLaden(doc.Finde_XML_ProfilByName("kopie"), table).TotzeitKonstante,
        60);

    // Copying over an existing name keeps "kopie" in its place in the list, unlike saveProfileAs
    // over an existing name, which moves it to the end; the tConst of 100 shows bare's contents
    // arrived.
    ASSERT_TRUE(doc.copyProfile("bare", "kopie", true).ok());
    EXPECT_EQ(doc.profileNames(), (std::vector<std::string>{"default", "bare", "kopie"}));
    EXPECT_EQ(
        MotorProfileDocument::XMLProfilLaden(doc.Finde_XML_ProfilByName("kopie"), table).TotzeitKonstante,
        100);

    ASSERT_TRUE(doc.XML_LoescheMotorProfil("bare").ok());
    EXPECT_EQ(doc.profileNames(), (std::vector<std::string>{"default", "kopie"}));
    // Deleting removes every trace of the name from the written file, not just the entry in the
    // list.
    EXPECT_EQ(readFile(file()).find("bare"), std::string::npos);
}

// Each of the six writing commands is run while the file can grow to at most 64 bytes. Each must
// report WriteFailed, leave the file exactly as kFile, and leave the in-memory document showing
// the file, not the edit.
TEST_F(ProfileDocument, FailedWritesLeaveTheFileByteIdentical) {
    KORVANE_NEEDS_FILE_SIZE_LIMIT();
    TMotorProfilTabelle table;
    table.MotorProfile[0].Differenz[9] = 17;
    struct Case {
        const char* name;
        std::function<DocumentStatus()> run;
    };
    const Case cases[] = {
        {"save", [&] { return doc.saveProfile("default", table, "1", "1"); }},
        {"save as", [&] { return doc.saveProfileAs("neu", table, "1", "1", false); }},
        {"save as over an existing one", [&] { return doc.saveProfileAs("bare", table, "1", "1", true); }},
        {"copy", [&] { return doc.copyProfile("default", "kopie", false); }},
        {"copy over an existing one", [&] { return doc.copyProfile("default", "bare", true); }},
        {"delete", [&] { return doc.XML_LoescheMotorProfil("bare"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentStatus st;
        {
            // The limit lives only in this inner block, so the readFile checks after it run
            // without the limit.
            test::FileSizeLimit full(64);  // the disk fills up during the write
            st = c.run();
        }
        EXPECT_EQ(st.code, DocumentStatus::Code::WriteFailed);
        // The German message must tell the user the file stays unchanged, whichever command
        // failed.
        EXPECT_NE(st.message("de").find("bleibt unverändert"), std::string::npos) << st.message("de");
        EXPECT_EQ(readFile(file()), kFile);
        // What the editor shows next is the file, not the change that failed.
        EXPECT_EQ(doc.profileNames(), (std::vector<std::string>{"default", "bare"}));
        TMotorProfilTabelle shown;
        MotorProfileDocument::XMLProfilLaden(doc.Finde_XML_ProfilByName("default"), shown);
        EXPECT_EQ(shown.MotorProfile[0].Differenz[9], 255);
    }
}

TEST_F(ProfileDocument, SaveOfAnUnknownNameWritesNothing) {
    TMotorProfilTabelle table;
    // An empty or unknown name is reported as ok yet changes nothing on disk, as the final byte
    // comparison checks.
    EXPECT_TRUE(doc.saveProfile("", table, "1", "1").ok());
    EXPECT_TRUE(doc.saveProfile("nobody", table, "1", "1").ok());
    EXPECT_EQ(readFile(file()), kFile);
}

// A file without the motorprofile container opens with no profiles and is not rewritten by open
// alone; the first saveProfileAs adds the container.
TEST(ProfileDocumentShape, MissingContainerIsAddedWithTheFirstWrite) {
    TempFolder folder;
    writeFile(folder / "p.mp", "<root/>\n");
    MotorProfileDocument doc;
    ASSERT_TRUE(doc.open(folder / "p.mp").ok());
    EXPECT_TRUE(doc.profileNames().empty());
    EXPECT_EQ(readFile(folder / "p.mp"), "<root/>\n");
    ASSERT_TRUE(doc.saveProfileAs("eins", TMotorProfilTabelle{}, "100", "100", false).ok());
    EXPECT_EQ(doc.profileNames(), std::vector<std::string>{"eins"});
}

// Saving over a profile again and again writes the same file each time,
// also where the container holds stray text next to the profiles.
TEST(ProfileDocumentShape, SavingOverAProfileAgainWritesTheSameFile) {
    // The inputs vary line endings (LF, CRLF, mixed, lone CR), layout (one line, empty container,
    // uneven indentation), stray text before or after profiles, and a non-UTF-8 encoding
    // declaration.
    const char* const files[] = {
        "<r>\n  <motorprofile>\n    <profil name=\"a\"/>stray\n  </motorprofile>\n</r>\n",
        "<r>\n  <motorprofile>stray\n    <profil name=\"a\"/>\n  </motorprofile>\n</r>\n",
        "<r>\r\n  <motorprofile>\r\n    <profil name=\"a\"/>stray  \r\n\r\n  </motorprofile>\r\n</r>\r\n",
        "<r><motorprofile><profil name=\"a\"/>stray</motorprofile></r>",
        "<r>\n  <motorprofile>\n    <profil name=\"a\"/>stray\r\r\n  </motorprofile>\n</r>\n",
        "<r>\n  <motorprofile>\n    <profil name=\"a\"/>\n  </motorprofile>\n</r>\n",
        "<r>\n  <motorprofile></motorprofile>\n</r>\n",
        "<r>\n <motorprofile>stray\n      <profil name=\"a\"/>\n    <profil name=\"x\"/>\n "
        "</motorprofile>\n</r>\n",
        // Stray text in front of the profile that is replaced, a line break
        // of LF alone inside a closing tag, the rest CRLF.
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<korvane>\r\n  <motorprofile>\r\n  '  "
        "<profil name=\"a\">\r\n  &   <fader9>9</fader9>\r\n      <tFactor>x</tFactor>\r\n    </profil \n "
        "\r>  "
        "<profil name=\"sanft \xe4\">\r\n   \x1a   <tConst>6</tConst>\r\n    </profil>\r\n  "
        "</motorprofile>\r\n"
        "</korvane>\r\n",
    };
    for (const char* original : files) {
        SCOPED_TRACE(original);
        TempFolder folder;
        writeFile(folder / "p.mp", original);
        MotorProfileDocument doc;
        ASSERT_TRUE(doc.open(folder / "p.mp").ok());
        TMotorProfilTabelle table;
        // The first save may reformat the file. Only the result of this first save is the
        // reference the repeated saves must match.
        ASSERT_TRUE(doc.saveProfileAs("a", table, "1", "2", true).ok());
        const std::string first = readFile(folder / "p.mp");
        // Stray text survives the save exactly when the original had it; the first save neither
        // drops it nor introduces it.
        EXPECT_EQ(first.find("stray") != std::string::npos,
                  std::string(original).find("stray") != std::string::npos);
        // Two more identical saves must not shift whitespace or line breaks any further, so
        // repeated saving reaches a fixed point after one write.
        for (int again = 0; again < 2; ++again) {
            ASSERT_TRUE(doc.saveProfileAs("a", table, "1", "2", true).ok());
            EXPECT_EQ(readFile(folder / "p.mp"), first);
        }
    }
}

// profileNameProblem returns an empty string for an acceptable name, otherwise a message key.
// Blank names, leading or trailing whitespace (including multi-byte spaces) and control characters
// are refused. Inner spaces and other multi-byte characters are accepted.
TEST(ProfileNames, WhichNamesAProfileCannotBeStoredUnder) {
    const struct {
        const char* name;
        std::string_view problem;
    } cases[] = {
        {"", "profile.name.empty"},
        {"   ", "profile.name.empty"},
        {" S1", "profile.name.spaces"},
        {"S1 ", "profile.name.spaces"},
        {"S1\t", "profile.name.spaces"},
        {"\xC2\xA0S1", "profile.name.spaces"},      // no-break space
        {"S1\xE3\x80\x80", "profile.name.spaces"},  // ideographic space
        {"S\n1", "profile.name.control"},
        {"S1\x7F", "profile.name.control"},
        {"S1", ""},
        {"sanft und leise", ""},
        {"Fader \xC3\xBC", ""},
        {"\xE2\x80\x9E"
         "Zitat\xE2\x80\x9C",
         ""},
    };
    // The name is printed in brackets so leading and trailing whitespace stays visible in a
    // failure message.
    for (const auto& c : cases) EXPECT_EQ(profileNameProblem(c.name), c.problem) << '[' << c.name << ']';
}

}  // namespace
}  // namespace korvane
