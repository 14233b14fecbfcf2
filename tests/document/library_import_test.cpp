#include "library_import.h"

#include <gtest/gtest.h>

#include "library_history.h"
#include "temp_folder.h"

namespace korvane {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;
using Action = ImportReport::Action;
using Result = LibraryOutcome::Result;

// The working library: two-space indentation, elements on one line.
const std::string kWorking = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<lib>
  <sets>
    <set name="A">
      <element name="Fader 1"><group>G</group><name>M</name></element>
    </set>
    <set name="B"/>
  </sets>
  <messagegroups>
    <messagegroup name="G">
      <message name="M"><left>B0,07,F1</left><mode>7</mode></message>
      <message name="D"><left>B0,0A,F1</left></message>
    </messagegroup>
  </messagegroups>
</lib>
)xml";

// The other library, written by another hand: tabs, CRLF, a note of its own
// under the root, a comment inside a configuration. (G, M) is the working
// library's message with its default range written out: the same message.
// (G, D) sends something else under a name the working library uses. An
// element of A refers to a message the file does not hold.
const std::string kOther =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<other>\r\n"
    "\t<note>kept there</note>\r\n"
    "\t<sets>\r\n"
    "\t\t<set name=\"A\" description=\"from O\">\r\n"
    "\t\t\t<!-- hand note -->\r\n"
    "\t\t\t<element name=\"Fader 1\">\r\n"
    "\t\t\t\t<group>G</group>\r\n"
    "\t\t\t\t<name>M</name>\r\n"
    "\t\t\t</element>\r\n"
    "\t\t\t<element name=\"Fader 2\">\r\n"
    "\t\t\t\t<group>G</group>\r\n"
    "\t\t\t\t<name>D</name>\r\n"
    "\t\t\t</element>\r\n"
    "\t\t\t<element name=\"Taste 1\">\r\n"
    "\t\t\t\t<group>K</group>\r\n"
    "\t\t\t\t<name>Kick</name>\r\n"
    "\t\t\t</element>\r\n"
    "\t\t\t<element name=\"Taste 2\"><group>K</group><name>Gone</name></element>\r\n"
    "\t\t</set>\r\n"
    "\t\t<set name=\"C\">\r\n"
    "\t\t\t<element name=\"Fader 3\"><group>G</group><name>M</name></element>\r\n"
    "\t\t</set>\r\n"
    "\t</sets>\r\n"
    "\t<messagegroups>\r\n"
    "\t\t<messagegroup name=\"G\">\r\n"
    "\t\t\t<message name=\"M\"><left>B0,07,F1</left><mode>7</mode><range>full</range></message>\r\n"
    "\t\t\t<message name=\"D\"><left>B0,0B,F1</left></message>\r\n"
    "\t\t</messagegroup>\r\n"
    "\t\t<messagegroup name=\"K\">\r\n"
    "\t\t\t<message name=\"Kick\">\r\n"
    "\t\t\t\t<left>99,24,7F</left>\r\n"
    "\t\t\t\t<right>\r\n</right>\r\n"
    "\t\t\t\t<mode>1</mode>\r\n"
    "\t\t\t</message>\r\n"
    "\t\t\t<message name=\"Unused\"/>\r\n"
    "\t\t</messagegroup>\r\n"
    "\t</messagegroups>\r\n"
    "</other>\r\n";

// O's configuration A as the working library writes it, under name.
std::string importedA(const std::string& name) {
    return "    <set name=\"" + name + R"xml(" description="from O">
      <!-- hand note -->
      <element name="Fader 1">
        <group>G</group>
        <name>M</name>
      </element>
      <element name="Fader 2">
        <group>G</group>
        <name>D (2)</name>
      </element>
      <element name="Taste 1">
        <group>K</group>
        <name>Kick</name>
      </element>
    </set>
)xml";
}

const std::string kImportedC = R"xml(    <set name="C">
      <element name="Fader 3"><group>G</group><name>M</name></element>
    </set>
)xml";

// What A brings besides itself: D under a free name in G, and the group K
// with the one message A uses. The line break inside <right> is its value,
// not layout, and stays as the other library wrote it.
const std::string kMessagesOfA = R"xml(      <message name="D"><left>B0,0A,F1</left></message>
      <message name="D (2)"><left>B0,0B,F1</left></message>
    </messagegroup>
    <messagegroup name="K">
      <message name="Kick">
        <left>99,24,7F</left>
        <right>)xml"
                                 "\r\n"
                                 R"xml(</right>
        <mode>1</mode>
      </message>
    </messagegroup>
)xml";

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

const std::string kSetA = R"xml(    <set name="A">
      <element name="Fader 1"><group>G</group><name>M</name></element>
    </set>
)xml";
const std::string kMessageD =
    "      <message name=\"D\"><left>B0,0A,F1</left></message>\n    </messagegroup>\n";

class Import : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(working(), kWorking);
        writeFile(tmp / "other.xml", kOther);
        ASSERT_TRUE(doc.load(working()).ok());
        ASSERT_TRUE(other.load(tmp / "other.xml").ok());
    }
    std::filesystem::path working() const { return tmp / "lib.xml"; }

    TempFolder tmp;
    ConfigDocument doc;
    ConfigDocument other;
};

TEST_F(Import, EachClashChoiceLeavesTheExpectedFile) {
    struct Row {
        const char* what;
        std::vector<std::string> names;
        std::optional<ClashChoice> choice;  // for every clash; nothing cancels
        Result result;
        std::string expected;
        std::vector<std::pair<std::string, Action>> configurations;  // imported as, action
    };
    const std::string setsEnd = "    <set name=\"B\"/>\n";
    const Row rows[] = {
        {"keep both: a free name, D renamed, M shared, K made",
         {"A", "C"},
         ClashChoice::KeepBoth,
         Result::Changed,
         replaced(replaced(kWorking, setsEnd, setsEnd + importedA("A (2)") + kImportedC), kMessageD,
                  kMessagesOfA),
         {{"A (2)", Action::KeptBoth}, {"C", Action::Added}}},
        {"skip: only C, whose message is shared",
         {"A", "C"},
         ClashChoice::Skip,
         Result::Changed,
         replaced(kWorking, setsEnd, setsEnd + kImportedC),
         {{"", Action::Skipped}, {"C", Action::Added}}},
        {"replace: A takes the old A's place",
         {"C", "A"},
         ClashChoice::Replace,
         Result::Changed,
         replaced(replaced(replaced(kWorking, kSetA, importedA("A")), setsEnd, setsEnd + kImportedC),
                  kMessageD, kMessagesOfA),
         {{"C", Action::Added}, {"A", Action::Replaced}}},
        {"skipping everything changes nothing",
         {"A"},
         ClashChoice::Skip,
         Result::Unchanged,
         kWorking,
         {{"", Action::Skipped}}},
        {"cancelled at the clash: nothing, though C came first",
         {"C", "A"},
         std::nullopt,
         Result::Unchanged,
         kWorking,
         {}},
        {"a name the other library lacks is refused",
         {"C", "Z"},
         ClashChoice::KeepBoth,
         Result::Refused,
         kWorking,
         {}},
    };
    for (const Row& r : rows) {
        writeFile(working(), kWorking);
        ASSERT_TRUE(doc.load(working()).ok());
        std::vector<std::string> asked;
        const ImportOutcome o = importConfigurations(doc, other, r.names, [&](const ImportClash& clash) {
            asked.push_back(clash.name + " -> " + clash.freeName);
            return r.choice;
        });
        EXPECT_EQ(o.outcome.result, r.result) << r.what << ": " << o.outcome.problem("en");
        EXPECT_EQ(readFile(working()), r.expected) << r.what;
        std::vector<std::pair<std::string, Action>> got;
        for (const auto& c : o.report.configurations) got.emplace_back(c.importedAs, c.action);
        EXPECT_EQ(got, r.configurations) << r.what;
        if (r.result != Result::Refused) {
            EXPECT_EQ(asked, std::vector<std::string>{"A -> A (2)"}) << r.what;
        }
        // Memory holds what the file holds.
        ConfigDocument fresh;
        ASSERT_TRUE(fresh.load(working()).ok());
        EXPECT_EQ(doc.setNames(), fresh.setNames()) << r.what;
        EXPECT_EQ(doc.groupNames(), fresh.groupNames()) << r.what;
    }
}

TEST_F(Import, ReportsSharedRenamedAndLeftOut) {
    const ImportOutcome o = importConfigurations(
        doc, other, {"A"}, [](const ImportClash&) { return std::optional(ClashChoice::KeepBoth); });
    ASSERT_TRUE(o.outcome.changed());
    EXPECT_EQ(o.report.messagesShared, 1);
    EXPECT_EQ(o.report.messagesAdded, 2);
    EXPECT_EQ(o.report.groupsAdded, 1);
    ASSERT_EQ(o.report.renamedMessages.size(), 1u);
    EXPECT_EQ(o.report.renamedMessages[0].to, "D (2)");
    EXPECT_EQ(o.report.leftOut, std::vector<std::string>{"A: Taste 2"});
    EXPECT_EQ(o.report.summary("en", "other.xml"),
              "1 configuration(s) imported from other.xml (A (2)), 1 of them under a new name; 2 message(s) "
              "added, 1 "
              "shared; 1 element(s) without a message left out");
    // The other library is read, never written.
    EXPECT_EQ(readFile(tmp / "other.xml"), kOther);
}

// A free name is free among the names being imported too: "A (2)" of the
// other library must not meet the A kept beside the working one.
TEST_F(Import, AFreeNameAvoidsTheNamesBeingImported) {
    const std::string otherWithA2 = replaced(kOther, "\t\t<set name=\"C\">", "\t\t<set name=\"A (2)\">");
    writeFile(tmp / "other.xml", otherWithA2);
    ASSERT_TRUE(other.load(tmp / "other.xml").ok());
    const ImportOutcome o = importConfigurations(
        doc, other, {"A", "A (2)"}, [](const ImportClash&) { return std::optional(ClashChoice::KeepBoth); });
    ASSERT_TRUE(o.outcome.changed());
    EXPECT_EQ(doc.setNames(), (std::vector<std::string>{"A", "B", "A (3)", "A (2)"}));
}

TEST_F(Import, OneUndoRestoresTheExactFile) {
    LibraryHistory history;
    const ImportOutcome o = importConfigurations(
        doc, other, {"A", "C"}, [](const ImportClash&) { return std::optional(ClashChoice::Replace); });
    ASSERT_TRUE(o.outcome.changed());
    history.record(doc.fileName(), o.outcome);
    EXPECT_EQ(history.undoCount(), 1u);
    ASSERT_TRUE(history.undo(doc).done);
    EXPECT_EQ(readFile(working()), kWorking);
    EXPECT_EQ(doc.setNames(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(Import, RefusalsChangeNothing) {
    const auto keepBoth = [](const ImportClash&) { return std::optional(ClashChoice::KeepBoth); };
    // The working library itself.
    ImportOutcome o = importConfigurations(doc, doc, {"A"}, keepBoth);
    EXPECT_EQ(o.outcome.reason.key, "import.same_file");
    // A file whose names use an entity of its own: the copy would hold the
    // reference as plain text.
    writeFile(tmp / "entity.xml",
              "<!DOCTYPE lib [<!ENTITY co \"Vandrell\">]><lib><sets><set name=\"&co;\"/></sets></lib>");
    ConfigDocument entity;
    ASSERT_TRUE(entity.load(tmp / "entity.xml").ok());
    o = importConfigurations(doc, entity, {"&co;"}, keepBoth);
    EXPECT_EQ(o.outcome.reason.key, "import.custom_entity");
    EXPECT_EQ(readFile(working()), kWorking);
}

}  // namespace
}  // namespace korvane
