/*
 * Tests of the file log, each run against the fixture's private data root. The fixture builds its
 * log with a base path several folders below that root and sets file 0 to debug level, so that any
 * info line reaches the file. Tests queue lines with Append and call Flush(0), or destroy the log,
 * before they read the file back with readLines, which also checks that every line ends in CR LF.
 * The cases cover time stamp text, the notice a new file starts with, rotation, lines held while
 * the file cannot be written, a disk that fills partway through a batch, backlog trimming, thread
 * order and shutdown.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <fcntl.h>
#include <stdio.h>
#endif

#include "file_size_limit.h"
#include "log_class.h"
#include "log_test_support.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::numbered;
using testing::readFile;
using testing::readLines;
using testing::writeFile;

// Matches the date-and-time stamp, for example "08.12.26, 10:38:01.123".
const char* const kStamp = R"(\d\d\.\d\d\.\d\d, \d\d:\d\d:\d\d\.\d{3})";

// Restores the C locale however the test ends.
class LocaleGuard {
public:
    // The old locale's name is copied into a string, because the pointer setlocale returns may be
    // overwritten by the next call.
    explicit LocaleGuard(const char* name) : old_(std::setlocale(LC_ALL, nullptr)) {
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleGuard() { std::setlocale(LC_ALL, old_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

TEST(LogTimeStamps, EachFormatWithDotDecimalsInAGermanLocale) {
#ifdef _WIN32
    LocaleGuard german("German_Germany.1252");  // Windows names its locales so
#else
    LocaleGuard german("de_DE.UTF-8");
#endif
    ASSERT_TRUE(german.ok()) << "no German locale";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // Without a decimal comma, the dot checks below would pass whatever the log code does.
    ASSERT_STREQ(probe, "1,5") << "the locale does not use a decimal comma, so the test would prove nothing";

    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 8;
    tm.tm_hour = 10;
    tm.tm_min = 38;
    tm.tm_sec = 1;
    tm.tm_isdst = -1;
    TLogLine item;
    // mktime reads tm as local time and tm_isdst -1 lets it work out daylight saving, so the stamp
    // reads back as 10:38:01 local time; the 123 ms add ".123".
    item.DateTime = std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(123);
    // At one million ticks a second, a tick difference prints with six decimals, as in 12.345678.
    const std::int64_t freq = 1000000;
    const std::int64_t start = 5000000;
    item.PerfCount = start + 12345678;  // 12.345678 s after the start

    struct Case {
        TTimeFormat format;
        const char* expected;
    };
    const Case cases[] = {
        {tfDateTime, "08.12.26, 10:38:01.123"},
        {tfTime, "10:38:01.123"},
        {tfSeconds, "12.345678"},
        {tfTimeAndSeconds, "10:38:01.123 (12.345678)"},
        {tfDateTimeAndSeconds, "08.12.26, 10:38:01.123 (12.345678)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        EXPECT_EQ(item.Zeit(c.format, start, freq), c.expected);
    }

    // The notices carry a time stamp in every format; those without a date
    // still name the day.
    struct NoticeCase {
        TTimeFormat format;
        std::string pattern;
    };
    const NoticeCase notices[] = {
        {tfDateTime, kStamp},
        {tfTime, kStamp},
        {tfSeconds, R"(-?\d+\.\d{6})"},
        {tfTimeAndSeconds, std::string(kStamp) + R"( \(-?\d+\.\d{6}\))"},
        {tfDateTimeAndSeconds, std::string(kStamp) + R"( \(-?\d+\.\d{6}\))"},
    };
    for (const auto& n : notices) {
        SCOPED_TRACE(static_cast<int>(n.format));
        // These stamps come from the live counter, so only their shape can be checked, not their
        // text.
        std::string got = noticeTimeStamp(n.format, perfCounter(), perfFrequency());
        EXPECT_TRUE(std::regex_match(got, std::regex(n.pattern))) << got;
    }
}

class LogWriterTest : public testing::TempFolderTest {
protected:
    // Defaults are a 10000000-byte limit and 10 generations; the debug level on file 0 lets every
    // info line through.
    std::unique_ptr<TLogClass> makeLog(std::int32_t maxSize = 10000000, std::int32_t generations = 10) {
        auto log = std::make_unique<TLogClass>();
        log->Init(0, base(), "log", maxSize, generations, 1000, 0);
        log->SetFileVerboseLevel(0, vlDebug);
        return log;
    }
    // None of these folders exist at first, so the first write must create the whole chain.
    std::string base() const { return (dir_ / "deep" / "er" / "logs" / "Korvane").string(); }
    fs::path working() const { return base() + ".log"; }
    fs::path generation(int n) const {
        char buf[8];
        // Generation n gets a three-digit suffix, so generation(2) ends in ".002".
        std::snprintf(buf, sizeof buf, ".%.3d", n);
        return base() + buf;
    }
};

TEST_F(LogWriterTest, FirstLineCreatesFolderAndNotice) {
    auto log = makeLog();
    log->SetTimeFormat(0, tfTime);
    log->Append("one", vlInfo, false);
    log->Append("two", vlInfo, true);  // without time stamp
    log->Append("three", vlInfo, false);
    log->Flush(0);
    auto lines = readLines(working());
    // The creation notice, then the three appended lines.
    ASSERT_EQ(lines.size(), 4u);
    // Every regex special character in the path is given a backslash, so dots and brackets in the
    // path match literally.
    EXPECT_TRUE(std::regex_match(
        lines[0],
        std::regex(std::string(kStamp) + "  -  LOG: logfile \"" +
                   std::regex_replace(working().string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                   "\" didn't exist -> created")))
        << lines[0];
    EXPECT_TRUE(
        std::regex_match(lines[1], std::regex(R"(\d\d:\d\d:\d\d\.\d{3} \[info\]    \[ *\d+ \?\?\?\?\] one)")))
        << lines[1];
    // A line appended with the flag set keeps its level and thread columns but has no time.
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(\[info\]    \[ *\d+ \?\?\?\?\] two)"))) << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(\d\d:\d\d:\d\d\.\d{3} \[info\] .* three)")))
        << lines[3];
}

TEST_F(LogWriterTest, TextIsWrittenAsUtf8AndBlocksAreIndented) {
    auto log = makeLog();
    log->Logfile(0)->ShowTimestamps(false);
    log->Append("Größe ✓", vlInfo, 0, "W");
    auto block = std::make_unique<TLogBlock>();
    block->VerboseLevel = vlWarning;
    block->ThreadName = "[ä]";
    block->Text = {"first", "second"};
    // The byte counts make the check at the end meaningful: the total falls back to 0 only if both
    // blocks, the empty one too, are counted out once written.
    block->caBytes = 70;
    log->Logfile(0)->LogThread()->FileLogItemAdd(std::move(block));
    auto empty = std::make_unique<TLogBlock>();
    empty->caBytes = 50;
    log->Logfile(0)->LogThread()->FileLogItemAdd(std::move(empty));
    log->Flush(0);
    auto lines = readLines(working());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[1].ends_with(" W] Größe ✓")) << lines[1];
    EXPECT_EQ(lines[2], "[warning] [ä] first");
    // Later lines of a block carry neither level nor thread, only a 14-space indent.
    EXPECT_EQ(lines[3], std::string(14, ' ') + "second");
    EXPECT_EQ(log->Logfile(0)->LogThread()->LogItemBytesTotal.load(), 0);
}

TEST_F(LogWriterTest, RotatesAtTheExactSize) {
    struct Case {
        const char* name;
        std::int32_t maxSize;
        std::uintmax_t existingSize;
        bool rotates;
    };
    // A 256-byte limit rotates a 384-byte file but not a 383-byte one, a 300-byte limit also
    // rotates at 384, and the default limit rotates at 128 bytes above itself.
    const Case cases[] = {
        {"small, one byte short", 256, 383, false},
        {"small, exact", 256, 384, true},
        {"small limit not a block multiple", 300, 384, true},
        {"default, one byte short", 10000000, 10000127, false},
        {"default, exact", 10000000, 10000128, true},
    };
    const int kGenerations = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "deep");
        fs::create_directories(working().parent_path());
        writeFile(working(), "old working\r\n");
        // Pads with zero bytes up to the exact size and keeps the known first line, so generation
        // 1 can be recognised after it moves.
        fs::resize_file(working(), c.existingSize);
        for (int n = 1; n <= kGenerations; ++n) writeFile(generation(n), numbered("generation ", n));

        auto log = makeLog(c.maxSize, kGenerations);
        log->Append("fresh", vlInfo, false);
        log->Flush(0);
        // Destroying the log writes whatever is queued before the files are checked.
        log.reset();

        if (!c.rotates) {
            // Without rotation, generation 1 is untouched and the working file grew.
            EXPECT_EQ(fs::file_size(generation(1)), std::string("generation 1").size());
            EXPECT_GT(fs::file_size(working()), c.existingSize);
            continue;
        }
        // Each generation moved up by one; the oldest is gone.
        EXPECT_EQ(fs::file_size(generation(1)), c.existingSize);
        EXPECT_EQ(readFile(generation(1)).substr(0, 13), "old working\r\n");
        EXPECT_EQ(readFile(generation(2)), "generation 1");
        EXPECT_EQ(readFile(generation(3)), "generation 2");
        EXPECT_FALSE(fs::exists(generation(4)));
        auto lines = readLines(working());
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(std::regex_match(
            lines[0], std::regex(std::string(kStamp) + "  -  LOG: created new logfile \\[rotation\\]")))
            << lines[0];
        EXPECT_TRUE(lines[1].ends_with(" fresh"));
    }
}

TEST_F(LogWriterTest, RotationHappensOnlyAtTheStartOfACycle) {
#ifndef __linux__
    GTEST_SKIP() << "needs an atomic exchange of a folder and a file";
#else
    auto log = makeLog(256, 2);
    // While a folder blocks the file, the lines gather in one batch; once the
    // way is free they all go into the one file, far past its limit.
    fs::create_directories(working());
    for (int i = 0; i < 20; ++i) log->Append(numbered("line ", i), vlInfo, false);
    log->Flush(0);
    // The file below the limit takes the folder's place in one step: a writer
    // cycle that ran between a removal and a write would find no file and
    // start one of its own.
    const fs::path staged = working().string() + ".staged";
    writeFile(staged, "below the limit\r\n");
    // The exchange swaps the staged file and the folder in one step; afterwards the empty folder
    // sits at the staged path and is removed.
    ASSERT_EQ(renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, working().c_str(), RENAME_EXCHANGE), 0)
        << std::strerror(errno);
    fs::remove(staged);
    log->Flush(0);
    EXPECT_FALSE(fs::exists(generation(1)));
    // The blocked file's one line plus all 20 queued lines land in one file past its limit, and no
    // rotation happens in that cycle.
    EXPECT_EQ(readLines(working()).size(), 21u);
    log->Append("next cycle", vlInfo, false);
    log->Flush(0);
    // The next cycle rotates first: the 21 lines become generation 1 and the new file holds the
    // notice and "next cycle".
    EXPECT_EQ(readLines(generation(1)).size(), 21u);
    EXPECT_EQ(readLines(working()).size(), 2u);
#endif
}

TEST_F(LogWriterTest, UnwritableFileKeepsItsLinesUntilItCanBeWritten) {
    auto log = makeLog();
    std::vector<TLogNotice> notices;
    std::mutex m;
    log->SetNoticeHandler([&](const TLogNotice& n) {
        std::lock_guard lock(m);
        notices.push_back(n);
    });
    fs::create_directories(working());  // a folder where the file should be
    for (int i = 0; i < 3; ++i) log->Append(numbered("early ", i), vlInfo, false);
    log->Flush(0);
    // Two flushes keep the lines queued across more than one failed cycle.
    log->Flush(0);
    EXPECT_TRUE(fs::is_directory(working()));
    {
        std::lock_guard lock(m);
        EXPECT_TRUE(notices.empty()) << "write failures stay silent by default";
    }
    // From here on a failed write raises a notice that names the path and carries the German text.
    log->SetSilentExceptions(false);
    log->Append("early 3", vlInfo, false);
    log->Flush(0);
    {
        std::lock_guard lock(m);
        ASSERT_FALSE(notices.empty());
        EXPECT_EQ(notices.back().key, "log.cannotWrite");
        EXPECT_EQ(notices.back().value, working().string());
        EXPECT_TRUE(notices.back().text.starts_with("Kann nicht in Logdatei \"" + working().string() +
                                                    "\" schreiben: "));
    }
    fs::remove(working());
    log->Append("late", vlInfo, false);
    log->Flush(0);
    auto lines = readLines(working());
    // The creation notice, early 0 to 3 and late, with none lost or repeated.
    ASSERT_EQ(lines.size(), 6u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(lines[1 + i].ends_with(numbered("early ", i))) << lines[1 + i];
    EXPECT_TRUE(lines[5].ends_with("late"));
    EXPECT_EQ(log->Logfile(0)->LogThread()->LogItemBytesTotal.load(), 0);
}

// The disk fills up while a batch larger than one write chunk goes out: the
// chunks already in the file must not be written again, and the chunk that
// went out in part must not leave its beginning behind twice.
TEST_F(LogWriterTest, DiskFullHalfWayThroughABatchNeitherLosesNorDoublesLines) {
    KORVANE_NEEDS_FILE_SIZE_LIMIT();
    auto log = makeLog();
    log->SetTimeFormat(0, tfTime);
    log->Append("before", vlInfo, false);
    log->Flush(0);
    const auto start = fs::file_size(working());
    const std::string filler(80, 'x');
    constexpr int kLines = 2000;  // about 240 KB, four write chunks
    {
        // The limit holds only inside this scope, so writes fail partway through the roughly 240
        // KB batch; the flush after the scope writes the rest.
        test::FileSizeLimit limit(start + 100000);
        for (int i = 0; i < kLines; ++i) log->Append(numbered("line ", i) + filler, vlInfo, false);
        log->Flush(0);
        EXPECT_LE(fs::file_size(working()), start + 100000);
    }
    log->Flush(0);
    const auto lines = readLines(working());
    std::vector<int> seen;
    for (const auto& line : lines) {
        const auto at = line.find("line ");
        if (at == std::string::npos) continue;
        ASSERT_TRUE(line.ends_with(filler)) << "a line cut short: " << line;
        seen.push_back(std::stoi(line.substr(at + 5)));
    }
    ASSERT_EQ(seen.size(), std::size_t(kLines));
    // Each number must appear once and in order, so a chunk written twice or skipped fails here.
    for (int i = 0; i < kLines; ++i) ASSERT_EQ(seen[i], i);
    EXPECT_EQ(log->Logfile(0)->LogThread()->LogItemBytesTotal.load(), 0);
}

TEST_F(LogWriterTest, BacklogAboveThirtyMillionIsTrimmedFromTheOldestEnd) {
    auto log = makeLog();
    // The folder blocks the file, so all 34 lines of about 1 MB each pile up, well past the trim
    // limit.
    fs::create_directories(working());
    const std::string big(1000000, 'x');
    const int kLines = 34;
    for (int i = 0; i < kLines; ++i) log->Append(std::to_string(i) + ":" + big, vlInfo, false);
    log->Flush(0);
    const std::int64_t waiting = log->Logfile(0)->LogThread()->LogItemBytesTotal.load();
    EXPECT_LE(waiting, TLogThread::kTrimAboveBytes);
    fs::remove(working());
    log->Flush(0);
    auto lines = readLines(working());
    ASSERT_GE(lines.size(), 2u);
    // One line is the creation notice, so it is not counted among the kept lines.
    const std::size_t kept = lines.size() - 1;
    EXPECT_LT(kept, static_cast<std::size_t>(kLines));
    EXPECT_GE(kept, 27u);
    // What survived is the newest lines, in order.
    for (std::size_t k = 0; k < kept; ++k) {
        // The kept lines must be the newest in order: with 30 kept, the first carries "] 4:".
        std::string number = numbered("] ", static_cast<long long>(kLines - kept + k)) + ":";
        EXPECT_NE(lines[1 + k].find(number), std::string::npos) << k;
    }
}

TEST_F(LogWriterTest, LinesOfEachThreadKeepTheirOrder) {
    auto log = makeLog();
    const int kThreads = 4;
    const int kPerThread = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread logs under its own name, T0 to T3, which the pattern below reads back from
        // each line.
        threads.emplace_back([&, t] {
            log->RegisterThread(numbered("T", t), 0);
            for (int i = 0; i < kPerThread; ++i) log->Append(std::to_string(i), vlInfo, false);
            log->UnregisterThread();
        });
    }
    for (auto& th : threads) th.join();
    log.reset();  // destruction writes everything queued

    auto lines = readLines(working());
    // The creation notice plus 4 × 2000 lines.
    ASSERT_EQ(lines.size(), 1u + kThreads * kPerThread);
    std::vector<int> next(kThreads, 0);
    std::regex pattern(R"(.*\] \[T(\d)\] (\d+))");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, pattern)) << lines[i];
        int t = std::stoi(m[1]);
        // Threads may interleave, but within one thread the numbers must rise by exactly one.
        EXPECT_EQ(std::stoi(m[2]), next[t]) << "thread " << t;
        next[t] = std::stoi(m[2]) + 1;
    }
}

TEST_F(LogWriterTest, DestructionWritesEverythingQueued) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Each round starts without the folder, so each log creates its own new file.
        fs::remove_all(dir_ / "deep");
        auto log = makeLog();
        for (int i = 0; i < 5000; ++i) log->Append(numbered("n", i), vlInfo, false);
        log.reset();
        auto lines = readLines(working());
        ASSERT_EQ(lines.size(), 5001u);
        EXPECT_TRUE(lines.back().ends_with(" n4999"));
    }
}

}  // namespace
}  // namespace korvane
