// The everyday commands of the tool without a device: port names found by a
// part, the library taken from the editor's data folder, list, describe and
// their JSON form.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>

#include "cli_json.h"
#include "cli_port_match.h"
#include "data_files.h"
#include "sim_fixture.h"

namespace korvane {
namespace {

using testing::ProcessResult;
using testing::runProcess;

// The folder the tool is started from and the data folder is provisioned from; `korvane.def` is
// also read from it further down.
const std::filesystem::path& kBin = testing::binDir();

// Matching ignores case. A wanted text that is a whole port name wins outright. Otherwise it must
// be part of exactly one distinct name: "Korvane" is part of two names, so it gives Ambiguous with
// both listed in port order. An empty wanted text gives Missing rather than matching every port.
TEST(PortMatch, WholeNamesWinPartsMustBeUnique) {
    const std::vector<std::string> ports = {"Korvane:Korvane", "Korvane-01:Korvane", "Midi Through:Port-0",
                                            "USB Uno:USB Uno MIDI 1", "USB Uno:USB Uno MIDI 1"};
    using O = cli::PortMatch::Outcome;
    // Per the rows, `name` is filled only for Found and `candidates` only for Ambiguous; the other
    // outcomes leave both empty.
    struct Case {
        std::string wanted;
        O outcome;
        std::string name;
        std::vector<std::string> candidates;
    };
    const Case cases[] = {
        {"Korvane:Korvane", O::Found, "Korvane:Korvane", {}},  // whole, though also part of no other
        {"korvane:KORVANE", O::Found, "Korvane:Korvane", {}},  // whole, in another case
        {"-01", O::Found, "Korvane-01:Korvane", {}},
        {"through", O::Found, "Midi Through:Port-0", {}},
        {"uno", O::Found, "USB Uno:USB Uno MIDI 1", {}},  // two ports of one name are one choice
        {"Korvane", O::Ambiguous, "", {"Korvane:Korvane", "Korvane-01:Korvane"}},
        {"nowhere", O::Missing, "", {}},
        {"", O::Missing, "", {}},
    };
    // The trace labels each failure with its wanted text, so the row for the empty name can still
    // be told apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        const cli::PortMatch m = cli::matchPort(ports, c.wanted);
        EXPECT_EQ(m.outcome, c.outcome);
        EXPECT_EQ(m.name, c.name);
        EXPECT_EQ(m.candidates, c.candidates);
    }
    // A whole name wins over the longer names that hold it.
    EXPECT_EQ(cli::matchPort({"Out", "Out 2"}, "Out").name, "Out");
}

TEST(JsonWriter, StringsAreEscapedAndAlwaysWellFormed) {
    struct Case {
        std::string in;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"a \"b\" \\ c", R"("a \"b\" \\ c")"},
        {"line\nend\ttab\x01", R"("line\nend\ttab\u0001")"},
        {"Lautstärke · ch 1", "\"Lautstärke · ch 1\""},
        {"bad \xFF byte \xC3", R"("bad \ufffd byte \ufffd")"},
        {"\xC0\xAF overlong", R"("\ufffd\ufffd overlong")"},
    };
    for (const Case& c : cases) EXPECT_EQ(cli::jsonString(c.in), c.expected) << c.in;

    // The writer places the commas and colons itself; the caller only opens, names and closes.
    // member() is key() plus a value in one call.
    cli::JsonWriter j;
    j.beginObject();
    j.member("a", 1);
    j.key("b");
    j.beginArray();
    j.value("x");
    j.beginObject();
    j.endObject();
    j.value(true);
    j.null();
    j.endArray();
    j.endObject();
    // The output is compact, with no spaces, and an empty nested object comes out as {}.
    EXPECT_EQ(j.text(), R"({"a":1,"b":["x",{},true,null]})");
}

// A home of the editor's, as it is after the first start: the working
// library copied from the shipped default into the data folder.
class EverydayTool : public ::testing::Test {
protected:
    // Both variables are set before provisioning and before any tool run, so the helper here and
    // every child process find their folders under the temporary home. A fresh home must get the
    // shipped library copied, or every test would run on nothing.
    void SetUp() override {
        home_ = testing::makeTempDir("korvane-everyday");
        ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        const ProvisionReport report = provisionDataFolder(home_ / "data" / kDataFolderName, kBin);
        ASSERT_EQ(report.configuration.outcome, ProvisionOutcome::Copied);
    }
    // This removes the whole home, together with the folders and files the tests add.
    void TearDown() override { std::filesystem::remove_all(home_); }

    // The arguments are taken by value so the binary path can be put in front as the first
    // argument without touching the caller's list.
    static ProcessResult tool(std::vector<std::string> args) {
        args.insert(args.begin(), (kBin / "korvane").string());
        return runProcess(args);
    }
    // A parse failure is reported together with the raw output, but an object is still returned
    // (an empty one), so the test goes on and reports its own checks.
    static QJsonObject json(const ProcessResult& r) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                         << r.out;
        EXPECT_TRUE(doc.isObject());
        return doc.object();
    }
    std::filesystem::path library() const { return home_ / "data" / kDataFolderName / kWorkingConfigFile; }

    std::filesystem::path home_;
};

// Lists and describes in both text and JSON form. The two forms must agree: --names prints one
// configuration per line, so its line count equals the JSON's configuration count.
TEST_F(EverydayTool, ListAndDescribeTheWorkingLibrary) {
    const ProcessResult list = tool({"list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    const auto lines = testing::lines(list.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Configurations:");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  CC Standard"), lines.end()) << list.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Message groups:"), lines.end()) << list.out;

    const ProcessResult names = tool({"list", "--names"});
    EXPECT_EQ(testing::lines(names.out).front(), "Standard Tarvok NRPN") << names.out;

    const QJsonObject listed = json(tool({"list", library().string(), "--json"}));
    EXPECT_EQ(listed["library"].toString().toStdString(), library().string());
    QStringList configurations;
    for (const auto& c : listed["configurations"].toArray())
        configurations << c.toObject()["name"].toString();
    EXPECT_TRUE(configurations.contains("CC Standard"));
    EXPECT_EQ(configurations.size(), static_cast<qsizetype>(testing::lines(names.out).size()));
    const QJsonArray groups = listed["groups"].toArray();
    ASSERT_FALSE(groups.isEmpty());
    EXPECT_FALSE(groups.first().toObject()["messages"].toArray().isEmpty());

    const ProcessResult text = tool({"describe", "CC Standard"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const auto described = testing::lines(text.out);
    EXPECT_EQ(described.front(), "CC Standard");
    // rfind with position 0 is a starts-with test.
    const auto fader1 = std::find_if(described.begin(), described.end(),
                                     [](const std::string& l) { return l.rfind("Fader 1: ", 0) == 0; });
    ASSERT_NE(fader1, described.end()) << text.out;

    const QJsonObject d = json(tool({"describe", "CC Standard", "--json"}));
    const QJsonArray elements = d["elements"].toArray();
    // All 64 elements are described, assigned or not; only assigned ones must say what they send.
    ASSERT_EQ(elements.size(), 64);
    int assigned = 0;
    for (const auto& e : elements) {
        const QJsonObject o = e.toObject();
        if (o["state"] != "assigned") continue;
        ++assigned;
        EXPECT_FALSE(o["sends"].toString().isEmpty());
        EXPECT_FALSE(o["message"].toString().isEmpty());
    }
    EXPECT_GT(assigned, 0);
    // What the text form says of an element is what the JSON form says.
    const QJsonObject first = elements.first().toObject();
    // The first JSON element is the one the text form calls Fader 1, so its line is built here
    // from group, message and sends.
    EXPECT_EQ(*fader1, "Fader 1: " + first["group"].toString().toStdString() + " / " +
                           first["message"].toString().toStdString() + " — " +
                           first["sends"].toString().toStdString());
}

// The commands on files take the working library (and the working motor
// profile document) when it is left out, one after the other on one home.
TEST_F(EverydayTool, FileCommandsTakeTheWorkingLibrary) {
    // The same .syx path is written by the first export and read by the import, so the order of
    // the rows matters.
    const std::string syx = (home_ / "cc.syx").string(), csv = (home_ / "cc.csv").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string inOutput;  // standard output and error together
    };
    // The rows run in order on one home: the import adds "CC copy" to the working library, and
    // compare and overview then rely on it. The last row passes a file name alone and is refused
    // for want of a configuration name.
    const Case cases[] = {
        {{"export-syx", "CC Standard", "--out", syx}, 0, "28 SysEx messages"},
        {{"export-syx", "--motor", "sanft", "--out", (home_ / "m.syx").string()}, 0, "9 SysEx messages"},
        {{"import-syx", syx, "--name", "CC copy"}, 0, "into " + library().string()},
        {{"compare", "CC Standard", "--with", "CC copy"}, 0, "are the same"},
        {{"overview", "CC copy", "--out", csv}, 0, "wrote"},
        {{"export-syx", "korvane.xml", "--out", syx}, 1, "configuration name after it is missing"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = tool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.front() << "\n" << r.out << r.err;
        // Success notes and errors may go to either stream, so both are searched together.
        EXPECT_NE((r.out + r.err).find(c.inOutput), std::string::npos) << r.out << r.err;
    }
    EXPECT_TRUE(std::filesystem::exists(csv));
}

// Names with quotes and backslashes come through as they are.
TEST_F(EverydayTool, JsonKeepsAwkwardNames) {
    // In the file the quotes are written as &quot; and the backslash as it is; the JSON must give
    // back the plain name, escaped only as JSON.
    const std::string name = "Say \"hi\" \\ back";
    const auto file = home_ / "awkward.xml";
    // The stream is a temporary, so the file is closed and complete before the tool reads it.
    std::ofstream(file) << "<korvane><sets><set name=\"Say &quot;hi&quot; \\ back\"/></sets>"
                           "<messagegroups/></korvane>";
    const ProcessResult r = tool({"list", file.string(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonArray configurations = json(r)["configurations"].toArray();
    ASSERT_EQ(configurations.size(), 1);
    EXPECT_EQ(configurations.first().toObject()["name"].toString().toStdString(), name);
}

TEST_F(EverydayTool, WhereAndWhatIsRefused) {
    const ProcessResult where = tool({"where"});
    EXPECT_EQ(where.exitCode, 0);
    const auto lines = testing::lines(where.out);
    ASSERT_GE(lines.size(), 4u) << where.out;
    EXPECT_EQ(lines[0], "library: " + library().string());
    EXPECT_EQ(lines[2], "settings: " + (home_ / "config" / "vandrell" / "Korvane.conf").string());
    EXPECT_EQ(lines[3], "logs: " + (home_ / "data" / kDataFolderName / "logs").string());

    const std::string other = (home_ / "other.xml").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string inErr;
    };
    // Per these rows, wrong use exits with 1. An unknown configuration for encode exits with 2 and
    // names the configurations of the working library. Send without chosen interfaces is refused
    // with 1.
    const Case cases[] = {
        {{"describe", other}, 1, "configuration name after it is missing"},
        {{"send", "CC Standard", "--json"}, 1, "--json"},
        {{"send", "CC Standard", "--packet-pause", "1001"}, 1, "'1001' is no pause"},
        {{"encode", "No such one"}, 2, "CC Standard"},  // the configurations of the working library
        {{"send", "CC Standard"}, 1, "choose the MIDI interfaces in the editor"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = tool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << r.err;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
    }

    // Without a working library, and with a settings "file" that is a folder.
    std::filesystem::remove(library());
    // Making a folder where the settings file belongs tests the settings check, which is only
    // reached by the send below.
    std::filesystem::create_directories(home_ / "config" / "vandrell" / "Korvane.conf");
    const ProcessResult noLibrary = tool({"list"});
    // With the working library gone, list fails with 2 and names where it looked.
    EXPECT_EQ(noLibrary.exitCode, 2);
    EXPECT_NE(noLibrary.err.find("no working library at " + library().string()), std::string::npos)
        << noLibrary.err;
    // The library is given explicitly, from the shipped file, so the missing working library is
    // not what stops send; the refusal must come from the settings path being a folder.
    const ProcessResult refused = tool({"send", (kBin / "korvane.def").string(), "CC Standard"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("Korvane.conf is a folder, not a settings file"), std::string::npos)
        << refused.err;
}

}  // namespace
}  // namespace korvane
