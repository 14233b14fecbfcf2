// A configuration read as a whole: the overview's rows, where a group or
// message is used, and two configurations compared element by element.

#include "configuration_overview.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config_document.h"
#include "element_catalogue.h"
#include "test_platform.h"

using namespace korvane;
using namespace korvane::message;

namespace {

std::string message(const char* name, const char* left, const char* mode, const char* range = "full",
                    const char* min = "", const char* max = "") {
    return std::string("<message name=\"") + name + "\"><left>" + left + "</left><right></right><mode>" +
           mode + "</mode><range>" + range + "</range><min>" + min + "</min><max>" + max +
           "</max><step>1</step><start>0</start></message>";
}

std::string element(int n, const char* group, const char* name) {
    return std::string("<element name=\"") + std::string(Wie_lautet_EingabeElementName(n)) + "\"><group>" +
           group + "</group><name>" + name + "</name></element>";
}

// Two configurations A and B, element by element what the table below expects.
class TwoConfigurations : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = korvane::testing::makePrivateFolder("korvane-overview");
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><korvane><sets>"
            "<set name=\"A\">" +
            element(0, "G", "Vol") + element(1, "G", "Vol") + element(2, "G", "Vol") +
            element(5, "G", "Lim") + element(6, "G", "Gone") + element(7, "G", "Gone") +
            element(8, "G", "Vol full limits") + element(9, "Lost group", "Vol") + "</set><set name=\"B\">" +
            element(0, "G", "Vol spelt otherwise") + element(1, "G", "Vol 2") + element(3, "G", "Vol") +
            element(5, "G", "Lim 2") + element(6, "G", "Gone") + element(7, "G", "Vol") +
            element(8, "G", "Vol") + element(9, "G", "Vol") +
            "</set></sets><messagegroups><messagegroup name=\"G\">" + message("Vol", "B0,07,F1", "7") +
            message("Vol spelt otherwise", "b0 07 f1", "7") + message("Vol 2", "B1,0B,F1", "7") +
            message("Lim", "B0,07,F1", "7", "absolute", "0", "8000") +
            message("Lim 2", "B0,07,F1", "7", "absolute", "0", "9030") +
            message("Vol full limits", "B0,07,F1", "7", "full", "5", "77") +
            "</messagegroup></messagegroups></korvane>";
        std::ofstream(folder_ / "doc.xml") << xml;
        ASSERT_TRUE(doc_.load(folder_ / "doc.xml").ok());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
    ConfigDocument doc_;
};

TEST_F(TwoConfigurations, ComparesElementByElementAndSaysWhatEachSideSends) {
    using S = ElementDifference::State;
    struct Row {
        int element;
        S state;
        const char* line;  // as differenceLine writes it, "" for Same and Neither
    };
    const Row rows[] = {
        // The same bytes written another way send the same.
        {0, S::Same, ""},
        {1, S::Differs, "A: CC 7 · ch 1 — B: CC 11 · ch 2"},
        {2, S::OnlyFirst, "A: CC 7 · ch 1 — B: nothing"},
        {3, S::OnlySecond, "A: nothing — B: CC 7 · ch 1"},
        {4, S::Neither, ""},
        // Same label, other limits: the line says the difference lies beyond the label.
        {5, S::Differs, "A: CC 7 · ch 1 — B: CC 7 · ch 1 (mode, range or bytes differ)"},
        // Two references to the same missing message are the same.
        {6, S::Same, ""},
        {7, S::Differs, "A: message missing — B: CC 7 · ch 1"},
        // The limits of a full range are never sent.
        {8, S::Same, ""},
        // A missing group is as missing as a missing message.
        {9, S::Differs, "A: message missing — B: CC 7 · ch 1"},
    };
    const ConfigurationDifference d = compareConfigurations(doc_, "A", "B", "en");
    for (const Row& row : rows) {
        const ElementDifference& e = d.elements[static_cast<std::size_t>(row.element)];
        EXPECT_EQ(e.state, row.state) << row.element;
        EXPECT_EQ(differenceLine(e, "A", "B", "en"), row.line) << row.element;
    }
    EXPECT_EQ(d.differing(), 6);
    EXPECT_TRUE(compareConfigurations(doc_, "A", "A", "en").equal());
    // An unknown configuration assigns nothing: every element of A is only in A.
    EXPECT_EQ(compareConfigurations(doc_, "A", "no such", "en").differing(), 8);
}

TEST_F(TwoConfigurations, OverviewRowsAndWhereUsed) {
    using St = ElementSummary::State;
    const ConfigurationSummary a = summarizeConfiguration(doc_, "A", "en");
    struct Row {
        int element;
        St state;
        const char* label;
        const char* mode;
        const char* range;
    };
    const Row rows[] = {
        {0, St::Assigned, "CC 7 · ch 1", "7-bit", "full"},
        {3, St::Unassigned, "", "", ""},
        // Limits shown in the 7-bit units of the panel (8000 / 129 rounds to 62).
        {5, St::Assigned, "CC 7 · ch 1", "7-bit", "0–62"},
        {6, St::Dangling, "", "", ""},
        {9, St::Dangling, "", "", ""},
    };
    for (const Row& row : rows) {
        const ElementSummary& e = a[static_cast<std::size_t>(row.element)];
        EXPECT_EQ(e.element, row.element);
        EXPECT_EQ(e.state, row.state) << row.element;
        EXPECT_EQ(e.label, row.label) << row.element;
        EXPECT_EQ(e.mode, row.mode) << row.element;
        EXPECT_EQ(e.range, row.range) << row.element;
    }
    EXPECT_EQ(a[6].group, "G");
    EXPECT_EQ(a[6].message, "Gone");

    // By message, and by group (every message of it, dangling ones too), in
    // configuration then element order.
    EXPECT_EQ(whereUsed(doc_, "G", "Vol"), (std::vector<Use>{{"A", 0, "Vol"},
                                                             {"A", 1, "Vol"},
                                                             {"A", 2, "Vol"},
                                                             {"B", 3, "Vol"},
                                                             {"B", 7, "Vol"},
                                                             {"B", 8, "Vol"},
                                                             {"B", 9, "Vol"}}));
    EXPECT_EQ(whereUsed(doc_, "G", "Gone"),
              (std::vector<Use>{{"A", 6, "Gone"}, {"A", 7, "Gone"}, {"B", 6, "Gone"}}));
    EXPECT_EQ(whereUsed(doc_, "G", "").size(), 15u);
    EXPECT_EQ(whereUsed(doc_, "Lost group", ""), (std::vector<Use>{{"A", 9, "Vol"}}));
    EXPECT_TRUE(whereUsed(doc_, "G", "Nothing of that name").empty());
}

}  // namespace
