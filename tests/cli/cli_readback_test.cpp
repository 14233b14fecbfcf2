// Reading the simulated device back with "korvane fetch" and "korvane
// compare" over a private JACK server.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim_fixture.h"

namespace korvane {
namespace {

using testing::ProcessResult;
using testing::runProcess;

using testing::lines;

const std::filesystem::path& kBin = testing::binDir();
const std::string kTool = (kBin / "korvane").string();
const std::string kDocument = (kBin / "korvane.def").string();
const std::string kStandard = "Standard Tarvok NRPN";

// The fixture provides startSim, tool, dir and state, which run the simulated device and the tool
// against it.
class ReadbackOverJack : public testing::SimulatorTest {
protected:
    // Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a
    // value. If the text does not parse, the result is an empty object, so the field checks that
    // follow fail instead of crashing.
    static QJsonObject parsed(const std::string& out) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
        return doc.object();
    }

    // The shipped library with one message changed: fader 3 sends another NRPN.
    std::string changedDocument() {
        std::ifstream in(kDocument);
        std::ostringstream s;
        s << in.rdbuf();
        std::string xml = s.str();
        // Only the first place this text occurs is changed. Its last byte goes from 02 to 7F
        // (127), which compare reports as "NRPN 0/2" on the device against "NRPN 0/127" in the
        // library.
        const std::string from = "B0,63,00,B0,62,02,";
        const auto at = xml.find(from);
        EXPECT_NE(at, std::string::npos);
        xml.replace(at, from.size(), "B0,63,00,B0,62,7F,");
        // Written into the fixture's folder. Both calls write the same file, so the second call
        // overwrites the first.
        const auto path = dir() / "changed.xml";
        std::ofstream(path) << xml;
        return path.string();
    }
};

TEST_F(ReadbackOverJack, SendThenFetchAndCompare) {
    ASSERT_NO_FATAL_FAILURE(startSim({}));

    // An empty device: every assigned element is only in the library.
    const ProcessResult before = tool({"compare", kDocument, kStandard});
    // Status 6 means the device and the library differ. Nothing has been sent yet, so all 64
    // elements of the configuration count as differences.
    EXPECT_EQ(before.exitCode, 6) << before.err;
    EXPECT_EQ(lines(before.out).back(), "64 elements differ") << before.out;

    // Everything below reads back what this send stored; if the send fails, the test stops here.
    ASSERT_EQ(tool({"send", kDocument, kStandard}).exitCode, 0);

    // The device's packets are exactly what encode prints.
    const ProcessResult encoded = runProcess({kTool, "encode", kDocument, kStandard});
    const ProcessResult fetched = tool({"fetch"});
    ASSERT_EQ(fetched.exitCode, 0) << fetched.err;
    // Fetch prints the device's packets one per line, in the same form encode prints them, so the
    // two outputs can be compared line by line.
    EXPECT_EQ(lines(fetched.out), lines(encoded.out));

    const ProcessResult same = tool({"compare", kDocument, kStandard});
    EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
    // When nothing differs there is one line and status 0, with no count line.
    EXPECT_EQ(lines(same.out), std::vector<std::string>{"The device holds this configuration"});

    const ProcessResult changed = tool({"compare", changedDocument(), kStandard});
    EXPECT_EQ(changed.exitCode, 6) << changed.err;
    // Each differing element is followed by what each side sends.
    EXPECT_EQ(lines(changed.out),
              (std::vector<std::string>{"Fader 3: differs",
                                        "Fader 3: Library: NRPN 0/127 · ch 1 — device: NRPN 0/2 · ch 1",
                                        "1 element differs"}));

    // The JSON forms say the same, with the same exit codes.
    const ProcessResult fetchedJson = tool({"fetch", "--json"});
    ASSERT_EQ(fetchedJson.exitCode, 0) << fetchedJson.err;
    const QJsonObject f = parsed(fetchedJson.out);
    EXPECT_EQ(f["kind"].toString(), "configuration");
    std::vector<std::string> packets;
    for (const auto& p : f["packets"].toArray()) packets.push_back(p.toString().toStdString());
    EXPECT_EQ(packets, lines(encoded.out));
    EXPECT_TRUE(f["faulty"].toArray().isEmpty());

    const ProcessResult changedJson = tool({"compare", changedDocument(), kStandard, "--json"});
    EXPECT_EQ(changedJson.exitCode, 6) << changedJson.err;
    const QJsonObject c = parsed(changedJson.out);
    EXPECT_FALSE(c["equal"].toBool());
    EXPECT_EQ(c["differing"].toInt(), 1);
    const QJsonArray elements = c["elements"].toArray();
    ASSERT_EQ(elements.size(), 1);
    // Element numbers start at zero: 'Fader 3' is number 2.
    EXPECT_EQ(elements.first().toObject()["number"].toInt(), 2);
    EXPECT_EQ(elements.first().toObject()["state"].toString(), "different");
    EXPECT_EQ(elements.first().toObject()["library"].toString(), "NRPN 0/127 · ch 1");
    EXPECT_EQ(elements.first().toObject()["device"].toString(), "NRPN 0/2 · ch 1");
}

// The motor profiles come back as the packets profile-send sent, and a
// device that holds none says so instead of printing an empty profile.
TEST_F(ReadbackOverJack, FetchMotorProfilesAfterProfileSend) {
    ASSERT_NO_FATAL_FAILURE(startSim({}));
    // A device that holds no motor profiles gives status 7 and a message, not an empty profile.
    const ProcessResult none = tool({"fetch", "--motor"});
    EXPECT_EQ(none.exitCode, 7) << none.err;
    EXPECT_NE(none.err.find("The device holds no motor profiles."), std::string::npos) << none.err;

    // --commit adds a final permanent store, which prints the last of the ten lines below.
    const ProcessResult sent =
        tool({"profile-send", (kBin / "motorprofile.def").string(), "sanft", "--commit"});
    ASSERT_EQ(sent.exitCode, 0) << sent.out << sent.err;
    // One line for each of the nine faders, 1 to 8 and M, in this order.
    EXPECT_EQ(lines(sent.out),
              (std::vector<std::string>{"Fader 1 sent", "Fader 2 sent", "Fader 3 sent", "Fader 4 sent",
                                        "Fader 5 sent", "Fader 6 sent", "Fader 7 sent", "Fader 8 sent",
                                        "Fader M sent", "profiles stored permanently"}));
    const ProcessResult fetched = tool({"fetch", "--motor"});
    ASSERT_EQ(fetched.exitCode, 0) << fetched.err;
    // The packets the simulator actually stored, taken from its state file rather than from what
    // the tool printed.
    const std::vector<std::string> stored =
        testing::statePackets(testing::readTextFile(state()), "motorprofiles");
    ASSERT_EQ(stored.size(), 9u);
    EXPECT_EQ(lines(fetched.out), stored);
}

TEST_F(ReadbackOverJack, ADeviceThatDoesNotFinishEndsInATimeOut) {
    struct Case {
        std::vector<std::string> options;
        std::string inErr;
    };
    // One device never answers, the other never ends its reply. Both must end with status 4, like
    // a send to a silent device.
    const Case cases[] = {
        {{"--no-reply"}, "The device did not answer."},
        {{"--no-end-marker"}, "the end marker is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.front());
        ASSERT_NO_FATAL_FAILURE(startSim(c.options));
        // Fetch and compare read the device the same way, so both are run against each kind of
        // faulty device.
        for (const auto& args : {std::vector<std::string>{"fetch"}, {"compare", kDocument, kStandard}}) {
            const ProcessResult r = tool(args);
            EXPECT_EQ(r.exitCode, 4) << args[0];
            EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
            // Nothing partial is printed when the read does not finish.
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
    }
}

TEST(ReadbackCli, RefusedBeforeAnyPortIsOpened) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string inErr;
    };
    // No simulator is started. Each case must be refused from its arguments alone: status 1 for a
    // missing or disallowed option, status 2 for an unknown configuration, with the available
    // names, such as kStandard, listed. In the last case the ports 'x' and 'y' do not exist, yet
    // the unknown configuration is what gets reported.
    const Case cases[] = {
        {{"fetch"}, 1, "--out"},
        {{"compare", kDocument, kStandard, "--motor", "--out", "x", "--in", "y"}, 1, "--motor"},
        {{"compare", kDocument, kStandard, "--out", "x"}, 1, "--out"},
        {{"compare", kDocument, "no such configuration", "--out", "x", "--in", "y"}, 2, kStandard},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{kTool};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProcessResult r = runProcess(argv);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << r.err;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
        // Refusals write only to standard error.
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

}  // namespace
}  // namespace korvane
