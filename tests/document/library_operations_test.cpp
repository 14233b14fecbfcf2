/*
 * Checks the library operations on a ConfigDocument against the exact bytes they leave on disk.
 * Each test writes a small XML library into a temporary folder and loads it. It then runs
 * operations such as create, duplicate, rename, delete, move, copy, export, open, fill and assign.
 * Most tests are tables of rows, each pairing an operation lambda with the result it must report
 * and the file text it must leave. That expected text is built from the starting library by a few
 * targeted string replacements. Other checks cover refusal reasons, the before/after history,
 * usage counts, export contents and that failed or refused calls leave every file untouched.
 */
#include "library_operations.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "file_size_limit.h"
#include "temp_folder.h"
#include "test_platform.h"

namespace korvane {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;
using Result = LibraryOutcome::Result;

// Group G and group H both hold a message M, so every rewrite of references
// has a same-named neighbour it must leave alone.
const std::string kLibrary = R"(<?xml version="1.0" encoding="UTF-8"?>
<lib>
  <!-- kept -->
  <sets>
    <set name="A" description="d">
      <element name="Fader 1"><group>G</group><name>M</name></element>
      <element name="Taste 1"><group>H</group><name>M</name></element>
    </set>
    <set name="B">
      <element name="Fader 2"><group>G</group><name>N</name></element>
    </set>
  </sets>
  <messagegroups>
    <messagegroup name="G">
      <message name="M"><left>B0,07,F1</left></message>
      <message name="N"/>
    </messagegroup>
    <messagegroup name="H">
      <message name="M"/>
    </messagegroup>
  </messagegroups>
</lib>
)";

// kLibrary with each (from, to) replaced once, in order; a from that is not
// found fails the test, so a mistyped expectation cannot pass silently.
std::string editedFrom(std::string s, std::initializer_list<std::pair<std::string, std::string>> edits) {
    // Edits apply one after another to the running result, so a later from must match the text as
    // earlier edits left it; only the first occurrence is replaced. For example, in the group
    // rename row, "<group>G</group><name>M" first matches Fader 1 in set A, and H's Taste 1 is
    // never reached.
    for (const auto& [from, to] : edits) {
        const auto at = s.find(from);
        // EXPECT instead of ASSERT, because an ASSERT cannot be used in a function returning a
        // value; the failure is recorded with the missing text and the edit is skipped.
        EXPECT_NE(at, std::string::npos) << from;
        // The guard keeps npos away from replace, which would throw std::out_of_range for a
        // position past the end.
        if (at != std::string::npos) s.replace(at, from.size(), to);
    }
    return s;
}

// Shorthand for edits on kLibrary, the file every Library test starts from.
std::string edited(std::initializer_list<std::pair<std::string, std::string>> edits) {
    return editedFrom(kLibrary, edits);
}

// The fixture writes kLibrary to lib.xml in a fresh TempFolder and loads it, so each test begins
// with doc bound to that file. Members are destroyed in reverse order, so doc goes before the
// folder that holds its file.
class Library : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(file(), kLibrary);
        // ASSERT inside SetUp stops the test, so no test body runs against a document that failed
        // to load.
        ASSERT_TRUE(doc.load(file()).ok());
    }
    // The library's path; tests place out.xml, e.xml, link.xml and other.xml beside it in the same
    // folder.
    std::filesystem::path file() const { return tmp / "lib.xml"; }

    TempFolder tmp;
    ConfigDocument doc;
};

using Operation = std::function<LibraryOutcome(ConfigDocument&)>;

// Every row must report Changed, leave exactly its expected bytes, record the file before and
// after in the outcome and carry a label. Any stray byte elsewhere, such as a lost comment or
// reindented line, fails the row.
TEST_F(Library, EachOperationWritesItsChangeAndNothingElse) {
    // Expected text of the copy of set A, indented like kLibrary so it can be spliced in before
    // the closing "  </sets>".
    const std::string copyOfA = R"(    <set name="A2" description="d">
      <element name="Fader 1"><group>G</group><name>M</name></element>
      <element name="Taste 1"><group>H</group><name>M</name></element>
    </set>
)";
    struct Row {
        const char* what;
        Operation op;
        std::string expected;
    };
    // The anchor "    </set>\n  </sets>" matches only the last set's closing tag, so new and
    // duplicated sets are expected after B. Likewise "    </messagegroup>\n  </messagegroups>"
    // places new groups after H.
    const Row rows[] = {
        {"new configuration is appended", [](auto& d) { return newConfiguration(d, "C"); },
         edited({{"    </set>\n  </sets>", "    </set>\n    <set name=\"C\"/>\n  </sets>"}})},
        {"duplicate copies description and assignments",
         [](auto& d) { return duplicateConfiguration(d, "A", "A2"); },
         edited({{"    </set>\n  </sets>", "    </set>\n" + copyOfA + "  </sets>"}})},
        {"rename configuration", [](auto& d) { return renameConfiguration(d, "A", "Z"); },
         edited({{"<set name=\"A\"", "<set name=\"Z\""}})},
        {"delete configuration", [](auto& d) { return deleteConfiguration(d, "B"); },
         edited({{"\n    <set name=\"B\">\n      <element name=\"Fader "
                  "2\"><group>G</group><name>N</name></element>\n"
                  "    </set>",
                  ""}})},
        {"new group, same name in other case", [](auto& d) { return newGroup(d, "g"); },
         edited({{"    </messagegroup>\n  </messagegroups>",
                  "    </messagegroup>\n    <messagegroup name=\"g\"/>\n  </messagegroups>"}})},
        {"duplicate group leaves the references", [](auto& d) { return duplicateGroup(d, "H", "H2"); },
         edited({{"    </messagegroup>\n  </messagegroups>",
                  "    </messagegroup>\n    <messagegroup name=\"H2\">\n      <message name=\"M\"/>\n"
                  "    </messagegroup>\n  </messagegroups>"}})},
        {"rename group: its references follow, H's stay", [](auto& d) { return renameGroup(d, "G", "X"); },
         edited({{"<group>G</group><name>M", "<group>X</group><name>M"},
                 {"<group>G</group><name>N", "<group>X</group><name>N"},
                 {"<messagegroup name=\"G\">", "<messagegroup name=\"X\">"}})},
        {"delete group", [](auto& d) { return deleteGroup(d, "H"); },
         edited({{"\n    <messagegroup name=\"H\">\n      <message name=\"M\"/>\n    </messagegroup>", ""}})},
        {"new message in its group", [](auto& d) { return newMessage(d, "H", "P"); },
         edited({{"<message name=\"M\"/>\n", "<message name=\"M\"/>\n      <message name=\"P\"/>\n"}})},
        {"duplicate message copies its contents", [](auto& d) { return duplicateMessage(d, "G", "M", "M2"); },
         edited({{"<message name=\"N\"/>\n",
                  "<message name=\"N\"/>\n      <message name=\"M2\"><left>B0,07,F1</left></message>\n"}})},
        {"rename message: (G,M) follows, (H,M) stays",
         [](auto& d) { return renameMessage(d, "G", "M", "Q"); },
         edited({{"<group>G</group><name>M", "<group>G</group><name>Q"},
                 {"<message name=\"M\"><left>", "<message name=\"Q\"><left>"}})},
        {"delete message", [](auto& d) { return deleteMessage(d, "G", "N"); },
         edited({{"\n      <message name=\"N\"/>", ""}})},
        {"move message: elements follow it", [](auto& d) { return moveMessage(d, "G", "N", "H"); },
         edited({{"<group>G</group><name>N", "<group>H</group><name>N"},
                 {"\n      <message name=\"N\"/>", ""},
                 {"<message name=\"M\"/>\n", "<message name=\"M\"/>\n      <message name=\"N\"/>\n"}})},
        {"move into its own group puts it last", [](auto& d) { return moveMessage(d, "G", "M", "G"); },
         edited({{"      <message name=\"M\"><left>B0,07,F1</left></message>\n", ""},
                 {"<message name=\"N\"/>\n",
                  "<message name=\"N\"/>\n      <message name=\"M\"><left>B0,07,F1</left></message>\n"}})},
        {"copy message", [](auto& d) { return copyMessage(d, "G", "N", "H"); },
         edited({{"<message name=\"M\"/>\n", "<message name=\"M\"/>\n      <message name=\"N\"/>\n"}})},
    };
    // Each row rewrites and reloads the library, so every operation starts from kLibrary rather
    // than from the previous row's result.
    for (const auto& r : rows) {
        writeFile(file(), kLibrary);
        ASSERT_TRUE(doc.load(file()).ok());
        // The operation saves as part of the call; the file is read back below without any
        // separate save.
        const LibraryOutcome o = r.op(doc);
        // problem("en") is printed so a wrong result shows the operation's own explanation.
        EXPECT_EQ(o.result, Result::Changed) << r.what << ": " << o.problem("en");
        EXPECT_EQ(readFile(file()), r.expected) << r.what;
        // The history gets the file as it was and as it is now.
        EXPECT_EQ(o.before.value_or(""), kLibrary) << r.what;
        // The after snapshot must equal the bytes on disk, not just some representation of the
        // change.
        EXPECT_EQ(o.after.value_or(""), r.expected) << r.what;
        // Every changing operation must carry a non-empty English label.
        EXPECT_FALSE(o.label.text("en").empty()) << r.what;
    }
}

// A file edited by hand: notes of other tags carry the names of entries and
// stand in front of them, in the lists and inside a group. They are no
// entries; every operation passes them by and leaves them as they are.
const std::string kHandEdited = R"(<lib>
  <sets>
    <note name="A"/>
    <set name="A">
      <element name="Fader 1"><group>G</group><name>M</name></element>
    </set>
    <note name="B"/>
  </sets>
  <messagegroups>
    <info name="G"><message name="M"/></info>
    <messagegroup name="G">
      <note name="N"/>
      <message name="M"><left>B0,07,F1</left></message>
    </messagegroup>
    <info name="K"/>
    <messagegroup name="H"/>
  </messagegroups>
</lib>
)";

// Uses the hand-edited library, where <note> and <info> elements share names with real entries.
// Each operation must pick the real <set>, <messagegroup> or <message> and pass the others by. The
// exports must write only real entries.
TEST_F(Library, NotesOfOtherTagsAreNoEntries) {
    // Same replacement helper as edited, but based on kHandEdited.
    auto hand = [](std::initializer_list<std::pair<std::string, std::string>> e) {
        return editedFrom(kHandEdited, e);
    };
    // Set A exactly as it appears in kHandEdited, reused for deletion, duplication and the
    // export's expected text.
    const std::string setA =
        "    <set name=\"A\">\n      <element name=\"Fader 1\"><group>G</group><name>M</name></element>\n    "
        "</set>\n";
    // Message M of group G with its six-space indent, reused wherever a row moves, copies or
    // removes it.
    const std::string messageM = "      <message name=\"M\"><left>B0,07,F1</left></message>\n";
    struct Row {
        const char* what;
        Operation op;
        Result result;
        // For Exported rows this is compared with the export file; for the rest, with the library
        // file.
        std::string expected;  // the library file, or the export file
    };
    // Export rows write here; the lambdas capture it by reference, which is why they use [&].
    const std::filesystem::path out = tmp / "out.xml";
    // Appended items are expected after the last note or group, not beside a note of the same
    // name. In the delete configuration row, the notes named A and B stay in place.
    const Row rows[] = {
        {"new configuration beside a note of its name", [](auto& d) { return newConfiguration(d, "B"); },
         Result::Changed, hand({{"<note name=\"B\"/>\n", "<note name=\"B\"/>\n    <set name=\"B\"/>\n"}})},
        {"duplicate configuration", [](auto& d) { return duplicateConfiguration(d, "A", "A2"); },
         Result::Changed,
         hand({{"<note name=\"B\"/>\n", "<note name=\"B\"/>\n" + editedFrom(setA, {{"\"A\"", "\"A2\""}})}})},
        {"rename configuration", [](auto& d) { return renameConfiguration(d, "A", "Z"); }, Result::Changed,
         hand({{"<set name=\"A\">", "<set name=\"Z\">"}})},
        {"delete configuration", [](auto& d) { return deleteConfiguration(d, "A"); }, Result::Changed,
         hand({{setA, ""}})},
        {"new group beside a note of its name", [](auto& d) { return newGroup(d, "K"); }, Result::Changed,
         hand({{"<messagegroup name=\"H\"/>\n",
                "<messagegroup name=\"H\"/>\n    <messagegroup name=\"K\"/>\n"}})},
        {"duplicate group", [](auto& d) { return duplicateGroup(d, "G", "G2"); }, Result::Changed,
         hand({{"<messagegroup name=\"H\"/>\n",
                "<messagegroup name=\"H\"/>\n    <messagegroup name=\"G2\">\n"
                "      <note name=\"N\"/>\n" +
                    messageM + "    </messagegroup>\n"}})},
        {"rename group: the references follow the group", [](auto& d) { return renameGroup(d, "G", "X"); },
         Result::Changed,
         hand({{"<group>G</group>", "<group>X</group>"},
               {"<messagegroup name=\"G\">", "<messagegroup name=\"X\">"}})},
        {"delete group", [](auto& d) { return deleteGroup(d, "G"); }, Result::Changed,
         hand({{"    <messagegroup name=\"G\">\n      <note name=\"N\"/>\n" + messageM +
                    "    </messagegroup>\n",
                ""}})},
        {"new message beside a note of its name", [](auto& d) { return newMessage(d, "G", "N"); },
         Result::Changed, hand({{messageM, messageM + "      <message name=\"N\"/>\n"}})},
        {"duplicate message", [](auto& d) { return duplicateMessage(d, "G", "M", "M2"); }, Result::Changed,
         hand({{messageM, messageM + editedFrom(messageM, {{"\"M\"", "\"M2\""}})}})},
        {"rename message", [](auto& d) { return renameMessage(d, "G", "M", "Q"); }, Result::Changed,
         hand({{"<name>M</name>", "<name>Q</name>"},
               {"<message name=\"M\"><left>", "<message name=\"Q\"><left>"}})},
        {"delete message", [](auto& d) { return deleteMessage(d, "G", "M"); }, Result::Changed,
         hand({{messageM, ""}})},
        {"move message", [](auto& d) { return moveMessage(d, "G", "M", "H"); }, Result::Changed,
         hand({{"<group>G</group>", "<group>H</group>"},
               {messageM, ""},
               {"<messagegroup name=\"H\"/>",
                "<messagegroup name=\"H\">\n" + messageM + "    </messagegroup>"}})},
        {"copy message", [](auto& d) { return copyMessage(d, "G", "M", "H"); }, Result::Changed,
         hand({{"<messagegroup name=\"H\"/>",
                "<messagegroup name=\"H\">\n" + messageM + "    </messagegroup>"}})},
        {"a note is no target group", [](auto& d) { return moveMessage(d, "G", "M", "K"); },
         Result::Unchanged, kHandEdited},
        {"export configuration", [&](auto& d) { return exportConfiguration(d, "A", out); }, Result::Exported,
         "<lib>\n  <sets>\n" + setA + "  </sets>\n  <messagegroups>\n    <messagegroup name=\"G\">\n" +
             messageM + "    </messagegroup>\n  </messagegroups>\n</lib>\n"},
        {"export group", [&](auto& d) { return exportGroup(d, "G", out); }, Result::Exported,
         "<lib>\n  <messagegroups>\n    <messagegroup name=\"G\">\n      <note name=\"N\"/>\n" + messageM +
             "    </messagegroup>\n  </messagegroups>\n</lib>\n"},
    };
    // Each row restarts from kHandEdited, since most rows change the file.
    for (const auto& r : rows) {
        writeFile(file(), kHandEdited);
        ASSERT_TRUE(doc.load(file()).ok());
        const LibraryOutcome o = r.op(doc);
        EXPECT_EQ(o.result, r.result) << r.what << ": " << o.problem("en");
        // Picks the file to compare by the expected result, so export rows check out.xml and leave
        // lib.xml unchecked.
        EXPECT_EQ(readFile(r.result == Result::Exported ? out : file()), r.expected) << r.what;
    }
    // Reloads the untouched hand-edited file so the usage counts see none of the rows' changes.
    writeFile(file(), kHandEdited);
    ASSERT_TRUE(doc.load(file()).ok());
    // Only Fader 1 in set A refers to G, so the counts are one element and one configuration. The
    // <info> and <note> entries add nothing.
    EXPECT_EQ(groupUsage(doc, "G"), (Usage{1, 1}));
    EXPECT_EQ(messageUsage(doc, "G", "M"), (Usage{1, 1}));
}

// All rows run against the same loaded document without reloading. That is sound only because each
// must leave the file byte-identical; a row that changed it would also fail every later row.
TEST_F(Library, RefusalsAndNoOpsLeaveTheFileByteIdentical) {
    struct Row {
        const char* what;
        Operation op;
        Result result;
        const char* reasonKey;
    };
    // Rows expecting Unchanged carry an empty reason key; the refused rows name the localisation
    // key of their reason. The trailing no-break space is the UTF-8 encoding of U+00A0, refused
    // like an ASCII space. Moving N, already last in G, into G is Unchanged, whereas moving M
    // there changes the file in the first test. Copying into a message's own group is refused
    // because the name is already taken there.
    const Row rows[] = {
        {"empty name", [](auto& d) { return newConfiguration(d, ""); }, Result::Refused,
         "library.name.unusable"},
        {"blank name", [](auto& d) { return newGroup(d, "   "); }, Result::Refused, "library.name.unusable"},
        {"control character", [](auto& d) { return newMessage(d, "G", "a\tb"); }, Result::Refused,
         "library.name.unusable"},
        {"leading space", [](auto& d) { return newConfiguration(d, " S1"); }, Result::Refused,
         "library.name.edge_space"},
        {"trailing space", [](auto& d) { return renameConfiguration(d, "A", "S1 "); }, Result::Refused,
         "library.name.edge_space"},
        {"trailing no-break space", [](auto& d) { return duplicateConfiguration(d, "A", "S1\xC2\xA0"); },
         Result::Refused, "library.name.edge_space"},
        {"group with a leading space", [](auto& d) { return newGroup(d, " G"); }, Result::Refused,
         "library.name.edge_space"},
        {"group renamed with a trailing space", [](auto& d) { return renameGroup(d, "G", "G "); },
         Result::Refused, "library.name.edge_space"},
        {"group copied with a leading space", [](auto& d) { return duplicateGroup(d, "G", " G2"); },
         Result::Refused, "library.name.edge_space"},
        {"message with a trailing space", [](auto& d) { return newMessage(d, "G", "P "); }, Result::Refused,
         "library.name.edge_space"},
        {"message renamed with a leading space", [](auto& d) { return renameMessage(d, "G", "M", " Q"); },
         Result::Refused, "library.name.edge_space"},
        {"message copied with a trailing space", [](auto& d) { return duplicateMessage(d, "G", "M", "Q "); },
         Result::Refused, "library.name.edge_space"},
        {"configuration exists", [](auto& d) { return newConfiguration(d, "A"); }, Result::Refused,
         "library.config.exists"},
        {"copy onto a configuration", [](auto& d) { return duplicateConfiguration(d, "A", "B"); },
         Result::Refused, "library.config.exists"},
        {"rename onto a configuration", [](auto& d) { return renameConfiguration(d, "A", "B"); },
         Result::Refused, "library.config.exists"},
        {"delete the default configuration",
         [](auto& d) { return deleteConfiguration(d, kProtectedDefaultName); }, Result::Refused,
         "library.config.delete_default"},
        {"group exists", [](auto& d) { return newGroup(d, "G"); }, Result::Refused, "library.group.exists"},
        {"group named like no assignment", [](auto& d) { return newGroup(d, "keine Zuordnung"); },
         Result::Refused, "library.group.reserved"},
        {"rename group to no assignment", [](auto& d) { return renameGroup(d, "G", "not in use"); },
         Result::Refused, "library.group.reserved"},
        {"copy onto a group", [](auto& d) { return duplicateGroup(d, "G", "H"); }, Result::Refused,
         "library.group.copy_exists"},
        {"rename onto a group", [](auto& d) { return renameGroup(d, "G", "H"); }, Result::Refused,
         "library.group.rename_exists"},
        {"delete the default group", [](auto& d) { return deleteGroup(d, kProtectedDefaultName); },
         Result::Refused, "library.group.delete_default"},
        {"message without group", [](auto& d) { return newMessage(d, "nope", "P"); }, Result::Refused,
         "library.message.no_group"},
        {"message exists", [](auto& d) { return newMessage(d, "G", "M"); }, Result::Refused,
         "library.message.exists"},
        {"copy onto a message", [](auto& d) { return duplicateMessage(d, "G", "M", "N"); }, Result::Refused,
         "library.message.copy_exists"},
        {"rename onto a message", [](auto& d) { return renameMessage(d, "G", "M", "N"); }, Result::Refused,
         "library.message.rename_exists"},
        {"delete from the default group",
         [](auto& d) { return deleteMessage(d, kProtectedDefaultName, "M"); }, Result::Refused,
         "library.message.delete_default"},
        {"move into a group holding the name", [](auto& d) { return moveMessage(d, "G", "M", "H"); },
         Result::Refused, "library.message.move_exists"},
        {"copy into a group holding the name", [](auto& d) { return copyMessage(d, "G", "M", "H"); },
         Result::Refused, "library.message.copy_target_exists"},
        {"copy into its own group", [](auto& d) { return copyMessage(d, "G", "M", "G"); }, Result::Refused,
         "library.message.copy_target_exists"},
        {"rename to the same name", [](auto& d) { return renameGroup(d, "G", "G"); }, Result::Unchanged, ""},
        {"delete an unknown group", [](auto& d) { return deleteGroup(d, "nope"); }, Result::Unchanged, ""},
        {"move into an unknown group", [](auto& d) { return moveMessage(d, "G", "N", "nope"); },
         Result::Unchanged, ""},
        {"move the last message to its own group", [](auto& d) { return moveMessage(d, "G", "N", "G"); },
         Result::Unchanged, ""},
    };
    // The same doc is reused by every row, so a refusal must leave the document in memory
    // untouched as well as the file.
    for (const auto& r : rows) {
        const LibraryOutcome o = r.op(doc);
        EXPECT_EQ(o.result, r.result) << r.what;
        EXPECT_EQ(o.reason.key, r.reasonKey) << r.what;
        // kLibrary is the content SetUp wrote, so this checks for byte identity with the file as
        // first loaded.
        EXPECT_EQ(readFile(file()), kLibrary) << r.what;
    }
    // The document's groups are still G and H after all refusals, so nothing was added in memory
    // either.
    EXPECT_EQ(doc.groupNames(), (std::vector<std::string>{"G", "H"}));
    // The box names the clash.
    EXPECT_EQ(renameGroup(doc, "G", "H").problem("en"),
              "There is already a group \"H\". Choose another name; nothing was changed.");
}

// Another writer replaces the file after the load; the next change must fail with ChangedOnDisk
// rather than overwrite it.
TEST_F(Library, ChangeRefusedByTheDiskLeavesTheOtherProgramsFile) {
    // The other writer's version renames set B to B2 and is otherwise kLibrary.
    const std::string other = edited({{"<set name=\"B\">", "<set name=\"B2\">"}});
    writeFile(file(), other);
    const LibraryOutcome o = newConfiguration(doc, "C");
    EXPECT_EQ(o.result, Result::Failed);
    EXPECT_EQ(o.status.code, DocumentStatus::Code::ChangedOnDisk);
    // The other program's bytes survive unchanged.
    EXPECT_EQ(readFile(file()), other);
    // The document shows the file as it is, without the refused change.
    EXPECT_EQ(doc.setNames(), (std::vector<std::string>{"A", "B2"}));
}

// In kLibrary, G is used by Fader 1 in set A and Fader 2 in set B, giving Usage{2, 2}. H is used
// only by Taste 1 in A. (G,M) is referenced only by Fader 1.
TEST_F(Library, UsageCountsElementsAndConfigurations) {
    EXPECT_EQ(groupUsage(doc, "G"), (Usage{2, 2}));
    EXPECT_EQ(groupUsage(doc, "H"), (Usage{1, 1}));
    EXPECT_EQ(messageUsage(doc, "G", "M"), (Usage{1, 1}));
    // An unknown message compares equal to a default Usage.
    EXPECT_EQ(messageUsage(doc, "G", "nope"), (Usage{}));
    ASSERT_TRUE(duplicateMessage(doc, "G", "N", "N2").changed());
    // Duplicating copies the message but no references, so the copy starts unused.
    EXPECT_EQ(messageUsage(doc, "G", "N2"), (Usage{}));
}

// Names of the children of the root and of the groups and messages of an
// export file, read back as a document.
std::string shape(const std::filesystem::path& file) {
    ConfigDocument d;
    if (!d.load(file).ok()) return "unreadable";
    std::string s;
    // Other node kinds, such as whitespace text or processing instructions, add nothing to the
    // shape.
    for (pugi::xml_node c : d.root().children()) {
        if (c.type() == pugi::node_comment) s += "<!-->";
        if (c.type() == pugi::node_element) s += std::string("<") + c.name() + ">";
    }
    for (const std::string& set : d.setNames()) s += " set:" + set;
    for (pugi::xml_node g : d.messagegroups().children("messagegroup")) {
        s += std::string(" ") + g.attribute("name").value() + "(";
        for (const std::string& m : ConfigDocument::messageNames(g)) s += m + ";";
        s += ")";
    }
    return s;
}

// The export of set E must hold only the groups and messages E refers to, in first-reference
// order. Each pair appears once, and elements pointing at no group or message are reported in
// leftOut.
TEST_F(Library, ExportsHoldWhatIsUsedInFirstReferenceOrder) {
    // Set E uses (H,M) first, then (G,M) twice, then a vanished group and a
    // vanished message.
    const std::string withE = edited({{"  </sets>", R"(    <set name="E">
      <element name="Taste 2"><group>H</group><name>M</name></element>
      <element name="Fader 3"><group>G</group><name>M</name></element>
      <element name="Fader 4"><group>G</group><name>M</name></element>
      <element name="Fader 5"><group>gone</group><name>M</name></element>
      <element name="Fader 6"><group>G</group><name>gone</name></element>
    </set>
    <set name="Empty"/>
  </sets>)"}});
    // Loads the extended library; the later check compares the file with withE to prove exports
    // left it alone.
    writeFile(file(), withE);
    ASSERT_TRUE(doc.load(file()).ok());
    struct Row {
        const char* what;
        std::function<LibraryOutcome(const ConfigDocument&, const std::filesystem::path&)> op;
        std::string shape;
        std::vector<std::string> leftOut;
    };
    // H comes before G in E's export because Taste 2 is E's first element. G's M is listed once
    // despite two references. The empty set still gets its containers but no groups, and the group
    // export has no sets container at all.
    const Row rows[] = {
        {"configuration",
         [](auto& d, auto& p) { return exportConfiguration(d, "A", p); },
         "<!--><sets><messagegroups> set:A G(M;) H(M;)",
         {}},
        {"groups in first-reference order, messages once, dangling left out",
         [](auto& d, auto& p) { return exportConfiguration(d, "E", p); },
         "<!--><sets><messagegroups> set:E H(M;) G(M;)",
         {"Fader 5", "Fader 6"}},
        {"configuration without assignments",
         [](auto& d, auto& p) { return exportConfiguration(d, "Empty", p); },
         "<!--><sets><messagegroups> set:Empty",
         {}},
        {"group with all its messages, no sets",
         [](auto& d, auto& p) { return exportGroup(d, "G", p); },
         "<!--><messagegroups> G(M;N;)",
         {}},
    };
    for (const auto& r : rows) {
        const auto target = tmp / "out.xml";
        // The target already holds unrelated text, so each export must replace an existing file.
        writeFile(target, "old export, replaced");
        const LibraryOutcome o = r.op(doc, target);
        EXPECT_EQ(o.result, Result::Exported) << r.what << ": " << o.problem("en");
        EXPECT_EQ(shape(target), r.shape) << r.what;
        EXPECT_EQ(o.leftOut, r.leftOut) << r.what;
    }
    // The exported set has no element that points nowhere.
    ASSERT_EQ(exportConfiguration(doc, "E", tmp / "e.xml").result, Result::Exported);
    // Reads the export back as a document to check how its elements resolve.
    ConfigDocument e;
    ASSERT_TRUE(e.load(tmp / "e.xml").ok());
    // Fader 5 referred to the missing group "gone" and was dropped, so it resolves to no
    // assignment.
    EXPECT_EQ(e.resolveElement("E", "Fader 5").state, ElementResolution::State::NoAssignment);
    EXPECT_EQ(e.resolveElement("E", "Fader 4").state, ElementResolution::State::Resolved);
    // The exports never wrote to the library.
    EXPECT_EQ(readFile(file()), withE);
}

TEST_F(Library, ExportNeverReplacesTheLibraryNorLeavesHalfAFile) {
    KORVANE_NEEDS_FILE_SIZE_LIMIT();
    // The symlink row needs symbolic links, so the test is skipped where they cannot be made.
    if (!testing::symlinksAvailable(tmp.path())) GTEST_SKIP() << "no symbolic links on this system";
    std::filesystem::create_symlink(file(), tmp / "link.xml");
    // Three spellings of the library's path: the plain one, one with a "." component and one
    // through a symlink. Each must be recognised as the library and refused.
    for (const auto& target : {file(), tmp / "." / "lib.xml", tmp / "link.xml"}) {
        const LibraryOutcome o = exportGroup(doc, "G", target);
        EXPECT_EQ(o.result, Result::Refused) << target;
        EXPECT_EQ(o.reason.key, "library.export.same_file");
    }
    EXPECT_EQ(readFile(file()), kLibrary);

    // Nothing but the export is written: it fits where a second copy of the
    // library would not, and no other file is left in the folder, after
    // the export nor after one that failed.
    const auto target = tmp / "out.xml";
    // Lists the folder's file names, so any leftover temporary or backup file shows up.
    auto names = [&] {
        std::set<std::string> in;
        for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
            in.insert(e.path().filename().string());
        return in;
    };
    const std::set<std::string> expected{"lib.xml", "link.xml", "out.xml"};
    {
        // The size limit is half the library's length. The small group export fits, but a second
        // copy of the library would not. The export therefore must write only its own bytes beside
        // lib.xml.
        const test::FileSizeLimit room(kLibrary.size() / 2);
        EXPECT_EQ(exportGroup(doc, "H", target).result, Result::Exported);
    }
    // The export keeps the library's XML declaration and comment, but carries only group H.
    EXPECT_EQ(readFile(target),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lib>\n  <!-- kept -->\n"
              "  <messagegroups>\n    <messagegroup name=\"H\">\n      <message name=\"M\"/>\n"
              "    </messagegroup>\n  </messagegroups>\n</lib>\n");
    EXPECT_EQ(names(), expected);
    writeFile(target, "earlier export");
    {
        // A 64-byte limit makes the configuration export fail partway. The earlier content must
        // survive whole, with no temporary file left.
        const test::FileSizeLimit full(64);
        EXPECT_EQ(exportConfiguration(doc, "A", target).result, Result::Failed);
    }
    EXPECT_EQ(readFile(target), "earlier export");
    EXPECT_EQ(names(), expected);
}

// A failed or refused open keeps the document on lib.xml with sets A and B. The problem text must
// contain the given fragment, such as the position of the XML error or of the foreign root
// element.
TEST_F(Library, OpeningSomethingElseKeepsTheWorkingLibrary) {
    struct Row {
        const char* what;
        std::string content;  // empty: no such file
        Result result;
        std::string problem;
    };
    const auto other = tmp / "other.xml";
    const Row rows[] = {
        {"missing file", "", Result::Failed, ""},
        {"broken XML", "<lib>\n  <sets>\n</lib>\n", Result::Failed, "line 3, column"},
        {"another kind of document",
         "<?xml version=\"1.0\"?>\n<motorprofiles>\n  <profile/>\n</motorprofiles>\n", Result::Refused,
         "its root element <motorprofiles> (line 2, column 1)"},
    };
    // The file is removed before each row, and written only if the row has content.
    for (const auto& r : rows) {
        std::filesystem::remove(other);
        if (!r.content.empty()) writeFile(other, r.content);
        const LibraryOutcome o = openLibrary(doc, other);
        EXPECT_EQ(o.result, r.result) << r.what;
        EXPECT_NE(o.problem("en").find(r.problem), std::string::npos) << r.what << ": " << o.problem("en");
        EXPECT_EQ(doc.fileName(), file()) << r.what;
        EXPECT_EQ(doc.setNames(), (std::vector<std::string>{"A", "B"})) << r.what;
    }
    // A root with another name that holds <sets> is accepted as a library and switched to.
    writeFile(other, "<x><sets><set name=\"O\"/></sets></x>");
    const LibraryOutcome o = openLibrary(doc, other);
    EXPECT_EQ(o.result, Result::Switched);
    // The outcome names the file that was open before the switch.
    EXPECT_EQ(o.previousFile, file());
    EXPECT_EQ(doc.fileName(), other);
    // A library without groups gets its container with the first group.
    ASSERT_TRUE(newGroup(doc, "K").changed());
    EXPECT_EQ(readFile(other),
              "<x><sets><set name=\"O\"/></sets>\n  <messagegroups>\n    <messagegroup name=\"K\"/>\n  "
              "</messagegroups>\n</x>");
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// A fill makes the messages it needs, reuses one that sends the same bytes
// however typed, never takes an existing name, and is one save; a paste
// gives several elements one assignment.
TEST_F(Library, FillAndPasteAssignInOneSave) {
    // Each FillEntry gives an element, a wished message name, left and right bytes and a mode.
    // Taste 1 asks for M, but G's M sends other bytes, so a new message "M (2)" is made. Taste 2
    // sends the same bytes typed with spaces and lower case, so it reuses "M (2)" instead of
    // making "Same".
    const std::vector<FillEntry> entries = {
        {"Fader 3", "Volume ch 1", "B0,07,F1", "", MODE_7Bit},
        {"Fader 4", "Volume ch 2", "B1,07,F1", "", MODE_7Bit},
        {"Taste 1", "M", "90,3C,7F", "90,3C,00", MODE_Taster},
        {"Taste 2", "Same", "90 3c 7f", "90,3C,00", MODE_Taster},  // the message just made
    };
    // The fill makes all messages and assignments in a single save, and returns Changed.
    LibraryOutcome o = fillElements(doc, "A", "G", entries);
    ASSERT_EQ(o.result, Result::Changed);
    const struct {
        const char* element;
        const char* message;
    } expected[] = {{"Fader 3", "Volume ch 1"},
                    {"Fader 4", "Volume ch 2"},
                    {"Taste 1", "M (2)"},
                    {"Taste 2", "M (2)"},
                    {"Fader 1", "M"}};
    // Fader 1 is listed to show the fill left the untouched element's old assignment in place.
    for (const auto& e : expected) {
        const ElementResolution r = doc.resolveElement("A", e.element);
        EXPECT_EQ(r.state, ElementResolution::State::Resolved) << e.element;
        EXPECT_EQ(r.groupName, "G") << e.element;
        EXPECT_EQ(r.messageName, e.message) << e.element;
    }
    // The right-hand bytes of an entry are stored in the message's <right> child.
    EXPECT_STREQ(doc.resolveElement("A", "Taste 1").message.child_value("right"), "90,3C,00");
    EXPECT_STREQ(doc.resolveElement("A", "Fader 4").message.child_value("mode"), "7");

    // The same fill again finds every message and changes nothing.
    const std::string filled = readFile(file());
    // A repeated fill finds every message by its bytes, so nothing is added.
    EXPECT_EQ(fillElements(doc, "A", "G", entries).result, Result::Unchanged);
    // An empty group name is refused.
    EXPECT_EQ(fillElements(doc, "A", "", entries).result, Result::Refused);
    EXPECT_EQ(readFile(file()), filled);
    // A new group is made in the same step.
    ASSERT_EQ(fillElements(doc, "A", "New", {entries[0]}).result, Result::Changed);
    EXPECT_EQ(doc.resolveElement("A", "Fader 3").groupName, "New");

    // Fader 5 is not in set B beforehand, yet resolves afterwards, so the paste adds missing
    // elements as well as reassigning existing ones.
    o = assignElements(doc, "B", {"Fader 2", "Fader 5"}, "G", "Volume ch 2");
    ASSERT_EQ(o.result, Result::Changed);
    EXPECT_EQ(doc.resolveElement("B", "Fader 5").messageName, "Volume ch 2");
    EXPECT_EQ(doc.resolveElement("B", "Fader 2").messageName, "Volume ch 2");
    // A message name that does not exist in the group leaves everything Unchanged.
    EXPECT_EQ(assignElements(doc, "B", {"Fader 5"}, "G", "gone").result, Result::Unchanged);
}

}  // namespace
}  // namespace korvane
