/*
 * Checks the program log kept in the data folder. startProgramLog opens it once, and while it runs
 * the Log procedures write lines marked with their level and labelled by thread; nothing is
 * written before the start or after the stop. The formatted procedures turn a format that does not
 * fit its arguments into a diagnostic line. The fixture stops the log after every test, and each
 * test reads the file back with readLines. Platform-specific cases check how programDataFolder is
 * found: from the common application data folder or its override on Windows, and from the XDG
 * rules elsewhere.
 */
#include "program_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "log_class.h"
#include "log_test_support.h"
#include "test_platform.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::readLines;

class ProgramLogTest : public testing::TempFolderTest {
protected:
    void TearDown() override {
        // The log is stopped before the base tear-down, so a test that ends early through a failed
        // ASSERT leaves no log open for the next one; the first test shows that a second stop is
        // harmless.
        stopProgramLog();
        TempFolderTest::TearDown();
    }
    // The file the log writes, under the data folder that the first test expects to lie in the
    // fixture's folder.
    fs::path logFile() const { return dir_ / "Pellux3" / "logs" / "Korvane.log"; }
    // The lines' texts behind the label of the main thread.
    static std::string textOf(const std::string& line) {
        auto at = line.find("] [Main] ");
        // 9 is the length of "] [Main] ", so only the text after the label remains; a line without
        // that label is returned whole.
        return at == std::string::npos ? line : line.substr(at + 9);
    }
};

TEST_F(ProgramLogTest, StartsInTheDataFolderAndEndsWithClose) {
    EXPECT_EQ(programDataFolder(), dir_ / "Pellux3");
    LogInfo("before the start goes nowhere");
    startProgramLog();
    ASSERT_NE(programLog(), nullptr);
    startProgramLog();  // a second start changes nothing
    LogInfo("info");
    std::thread([] { LogWarning("from elsewhere"); }).join();
    LogError("error");
    // The ANSI-coded bytes must come out as the eleventh expected text.
    LogInfoAnsi(
        "Gr\xF6\xDF"
        "e \x80");
    stopProgramLog();
    EXPECT_EQ(programLog(), nullptr);
    // After the stop nothing more reaches the file, and the second stop below changes nothing.
    LogError("after the end goes nowhere");
    stopProgramLog();

    auto lines = readLines(logFile());
    const std::string stars(73, '*');
    const std::vector<std::string> expected = {stars,     stars,  stars,  "Started",        stars,
                                               stars,     stars,  "info", "from elsewhere", "error",
                                               "Größe €", "Close"};
    ASSERT_EQ(lines.size(), expected.size() + 1);
    EXPECT_NE(lines[0].find("didn't exist -> created"), std::string::npos);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string& line = lines[i + 1];
        if (expected[i] == "from elsewhere") {
            // A line from another thread is not labelled Main, so only its end is checked.
            EXPECT_TRUE(line.ends_with(" ????] from elsewhere")) << line;
        } else {
            EXPECT_EQ(textOf(line), expected[i]) << line;
        }
    }
    // expected[7] is "info", so lines[8], [9] and [10] are the info, warning and error lines.
    EXPECT_NE(lines[8].find("[info]"), std::string::npos);
    EXPECT_NE(lines[9].find("[warning]"), std::string::npos);
    EXPECT_NE(lines[10].find("[error]"), std::string::npos);
}

TEST_F(ProgramLogTest, FormattedProceduresLogFormatMismatches) {
    startProgramLog();
    struct Case {
        std::function<void()> log;
        std::string expected;
    };
    // Both level labels fill eleven characters up to the next bracket: "[error]" with three
    // blanks, "[warning]" with one.
    const std::vector<Case> cases = {
        {[] { LogErrorFmt("port %s failed with %d", "In", 3); }, "[error]   ["},
        {[] { LogErrorFmt("port %d", "In"); }, "[error]   ["},
        {[] { LogWarningFmt("%s of %d", "one"); }, "[warning] ["},
        {[] { LogWarningFmt("plain"); }, "[warning] ["},
    };
    const std::vector<std::string> texts = {
        "port In failed with 3",
        "lib_logfile: Error('port %d'): conversion 1 \"%d\" does not fit argument 1, which is a text",
        "lib_logfile: Warning('%s of %d'): conversion 2 needs an integer but only 1 argument(s) were given",
        "plain",
    };
    for (const auto& c : cases) c.log();
    // Flush(0) puts the lines on disk before the file is read back.
    programLog()->Flush(0);
    auto lines = readLines(logFile());
    // The folder-created line and the seven start lines (six star rows around "Started") come
    // before the four cases, which begin at lines[8].
    ASSERT_EQ(lines.size(), 1 + 7 + cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string& line = lines[8 + i];
        EXPECT_NE(line.find(cases[i].expected), std::string::npos) << line;
        EXPECT_EQ(textOf(line), texts[i]);
    }
}

#ifdef _WIN32
TEST_F(ProgramLogTest, DataFolderIsTheCommonApplicationDataFolder) {
    // The shell's common application data folder is what the system also
    // hands every program as %ProgramData%; the override is for tests and
    // copies that must keep off the machine's folder.
    // Copied at once: changing the environment may move what getenv gave.
    const char* found = std::getenv("ProgramData");
    ASSERT_NE(found, nullptr);
    const std::string common = found;
    const char* saved = std::getenv("KORVANE_COMMON_DATA");
    const std::string keep = saved ? saved : "";
    testing::unsetEnv("KORVANE_COMMON_DATA");
    EXPECT_EQ(programDataFolder(), fs::path(common) / "Pellux3");
    testing::setEnv("KORVANE_COMMON_DATA", "D:\\portable");
    EXPECT_EQ(programDataFolder(), fs::path("D:\\portable") / "Pellux3");
    // Puts back the value saved above; one that was unset comes back as empty.
    testing::setEnv("KORVANE_COMMON_DATA", keep);
}
#else
TEST_F(ProgramLogTest, DataFolderFollowsXdgRules) {
    struct Case {
        const char* xdg;  // nullptr: unset
        fs::path expected;
    };
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const Case cases[] = {
        {"/srv/data", fs::path("/srv/data/Pellux3")},
        {"", fs::path(home) / ".local/share/Pellux3"},
        {"relative/data", fs::path("relative/data/Pellux3")},
        {nullptr, fs::path(home) / ".local/share/Pellux3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        if (c.xdg) {
            testing::setEnv("XDG_DATA_HOME", c.xdg);
        } else {
            testing::unsetEnv("XDG_DATA_HOME");
        }
        EXPECT_EQ(programDataFolder(), c.expected);
    }
}
#endif

}  // namespace
}  // namespace korvane
