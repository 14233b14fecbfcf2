/*
 * Runs the writer of one log file: a thread wakes every 10 ms or when signalled, takes everything
 * queued under the queue lock into its own batch, and writes that batch to the working file
 * outside the lock, so callers that log never wait on file I/O. Each line gets an optional stamp,
 * level tag and thread label. The file is rotated into numbered generations once it grows past its
 * limit. Flush requests are numbered tickets that a cycle marks done once it has written
 * everything queued before them. On a failed write the unwritten items stay for the next cycle,
 * and the oldest are dropped when the backlog grows too large. Start must run before Flush or
 * Terminate have any effect.
 */
#include "log_thread.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include "log_class.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace korvane {
namespace fs = std::filesystem;

namespace {

// Fills a caller's own struct instead of using the shared buffer of std::localtime, since the
// writers of several log files run at the same time.
std::tm localTime(std::chrono::system_clock::time_point t) {
    std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &secs);
#else
    localtime_r(&secs, &tm);
#endif
    return tm;
}

// Seconds since the start counter with six decimals and always a "." before
// them: the log is read by tools and people in every locale alike.
void appendSeconds(std::string& out, std::int64_t count, std::int64_t start, std::int64_t frequency) {
    // A frequency of zero or less gives 0.0. With a frequency of 1,000,000,000 and count - start =
    // 1,500,000,000, the text is "1.500000"; std::to_chars ignores the locale.
    double seconds =
        frequency > 0 ? static_cast<double>(count - start) / static_cast<double>(frequency) : 0.0;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 6);
    out.append(buf, res.ptr);
}

}  // namespace

// Keeps the formatted date and time of the last whole second, so items within one second only
// rebuild their milliseconds.
void StampCache::Append(std::string& out, TTimeFormat TimeFormat,
                        std::chrono::system_clock::time_point DateTime, std::int64_t PerfCount,
                        std::int64_t StartPerfCount, std::int64_t FrequencyPerfCount) {
    if (TimeFormat == tfSeconds) {
        appendSeconds(out, PerfCount, StartPerfCount, FrequencyPerfCount);
        return;
    }
    std::int64_t ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(DateTime.time_since_epoch()).count();
    // Rounds down for times before the epoch: ms = -1 gives second = -1 and milli = 999, never a
    // negative millisecond.
    std::int64_t second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    int milli = static_cast<int>(ms - second * 1000);
    if (second != second_) {
        std::tm tm = localTime(std::chrono::system_clock::time_point(std::chrono::seconds(second)));
        // The % 100 keeps each field at two digits, so both texts always have the same width.
        std::snprintf(date_, sizeof date_, "%.2d.%.2d.%.2d", tm.tm_mday % 100, (tm.tm_mon + 1) % 100,
                      (tm.tm_year + 1900 - 2000) % 100);
        std::snprintf(time_, sizeof time_, "%.2d:%.2d:%.2d", tm.tm_hour % 100, tm.tm_min % 100,
                      tm.tm_sec % 100);
        second_ = second;
    }
    // tfTime and tfTimeAndSeconds leave out the date; the other clock formats write it first,
    // followed by ", ".
    const bool withDate = TimeFormat != tfTime && TimeFormat != tfTimeAndSeconds;
    if (withDate) {
        out += date_;
        out += ", ";
    }
    out += time_;
    // Always three digits: 7 ms becomes ".007".
    const char digits[4] = {'.', static_cast<char>('0' + milli / 100),
                            static_cast<char>('0' + milli / 10 % 10), static_cast<char>('0' + milli % 10)};
    out.append(digits, 4);
    if (TimeFormat == tfTimeAndSeconds || TimeFormat == tfDateTimeAndSeconds) {
        out += " (";
        appendSeconds(out, PerfCount, StartPerfCount, FrequencyPerfCount);
        out += ')';
    }
}

// A fresh cache on each call, so the stamp is always formatted in full.
std::string TLogItem::Zeit(TTimeFormat TimeFormat, std::int64_t StartPerfCount,
                           std::int64_t FrequencyPerfCount) const {
    std::string out;
    StampCache cache;
    cache.Append(out, TimeFormat, DateTime, PerfCount, StartPerfCount, FrequencyPerfCount);
    return out;
}

// A plain item has no text: it takes back the prefix just written, so it leaves no line in the
// file.
void TLogItem::AppendLines(std::string& out, std::size_t prefixStart) const { out.resize(prefixStart); }

void TLogLine::AppendLines(std::string& out, std::size_t) const {
    out += Text;
    out += "\r\n";
}

// The first line follows the prefix. Each later line is indented by the prefix's width in
// characters rather than bytes, so a 20-character prefix gives 20 spaces and the text stays in one
// column. An empty block leaves no line, like a plain item.
void TLogBlock::AppendLines(std::string& out, std::size_t prefixStart) const {
    if (Text.empty()) {
        out.resize(prefixStart);
        return;
    }
    const std::size_t indent = utf8Length(std::string_view(out).substr(prefixStart));
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (i > 0) out.append(indent, ' ');
        out += Text[i];
        out += "\r\n";
    }
}

// Stamps the writer's own notice lines. Only tfSeconds stays seconds-only; any format with the
// counter becomes date-time with the counter, and every other format becomes date-time, so a
// notice always carries its date unless the log shows only seconds.
std::string noticeTimeStamp(TTimeFormat TimeFormat, std::int64_t StartPerfCount,
                            std::int64_t FrequencyPerfCount) {
    TLogItem now;
    now.DateTime = std::chrono::system_clock::now();
    now.PerfCount = perfCounter();
    TTimeFormat form = tfDateTime;
    if (TimeFormat == tfSeconds) form = tfSeconds;
    if (TimeFormat == tfTimeAndSeconds || TimeFormat == tfDateTimeAndSeconds) form = tfDateTimeAndSeconds;
    return now.Zeit(form, StartPerfCount, FrequencyPerfCount);
}

// The flag is set under the mutex before the notify, so a waiter that has not reached its wait yet
// still sees it.
void AutoResetEvent::Set() {
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    cv_.notify_one();
}

// Returns true if Set came before or during the wait. It clears the flag either way, so one Set
// releases one wait.
bool AutoResetEvent::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    bool wasSet = cv_.wait_for(lock, timeout, [this] { return set_; });
    set_ = false;
    return wasSet;
}

// The working file is name + "." + extension. The generations hang off the name without the
// extension. The name's parent folder is created when the file is missing.
TLogThread::TLogThread(std::string LogFileName, std::string LogFileExtension, std::int32_t LogFileMaxSize,
                       std::int32_t LogFileMaxGenerations, std::int32_t MaxMemoLines,
                       std::int32_t DeleteHowManyMemoLines, TLogfile* LogFile)
    : qpStartTime(perfCounter()),
      qpFrequency(perfFrequency()),
      FParent(LogFile),
      FWorkingLogFileName(LogFileName + "." + LogFileExtension),
      FWorkingLogDirName(pathUtf8(utf8Path(LogFileName).parent_path())),
      FLogFilename(std::move(LogFileName)),
      FLogFileExtension(std::move(LogFileExtension)),
      FLogFileMaxSize(LogFileMaxSize),
      FLogFileMaxGenerations(LogFileMaxGenerations),
      FMaxMemoLines(MaxMemoLines),
      FDeleteHowManyMemoLines(DeleteHowManyMemoLines),
      FLogFile(LogFile) {}

TLogThread::~TLogThread() { Terminate(); }

// Does nothing while a thread is already running.
void TLogThread::Start() {
    if (!thread_.joinable()) thread_ = std::thread([this] { Execute(); });
}

// The signal spares the writer the rest of its 10 ms wait. The join returns after the final cycle
// in Execute. Does nothing if the writer was never started.
void TLogThread::Terminate() {
    if (!thread_.joinable()) return;
    terminated_.store(true);
    FParent->FTenMilliseconds.Set();
    thread_.join();
}

// The size is read before the item is moved away. The total counts every queued byte that has not
// been written yet, and exceeding kThrottleBytes asks the caller to pause.
bool TLogThread::FileLogItemAdd(std::unique_ptr<TLogItem> LogItem) {
    std::int64_t bytes = LogItem->caBytes;
    std::int64_t total;
    {
        std::lock_guard lock(FQueueLock);
        FFileLogItems.push_back(std::move(LogItem));
        total = LogItemBytesTotal.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    }
    return total > kThrottleBytes;
}

// Returns at once when the writer never ran or has stopped. Otherwise it waits until a cycle that
// read the counter after this request has finished, or until the writer stops. Two callers holding
// tickets 3 and 4 are both released when such a cycle sets flushDone_ to 4.
void TLogThread::Flush() {
    std::unique_lock lock(flushMutex_);
    if (stopped_ || !thread_.joinable()) return;
    std::uint64_t ticket = ++flushRequested_;
    lock.unlock();
    FParent->FTenMilliseconds.Set();
    lock.lock();
    flushCv_.wait(lock, [&] { return flushDone_ >= ticket || stopped_; });
}

void TLogThread::Execute() {
    try {
        FLogFile->SetThreadRunning();
#ifndef _WIN32
        // A little above the normal priority, where the system allows it, so
        // that a busy program does not starve its own log.
        setpriority(PRIO_PROCESS, static_cast<id_t>(currentThreadId()), -1);
#endif
        setCurrentThreadName("TLogThread");
        FFileTempLogList.reserve(256);

        // Reads the requested count before Work, so only requests made before the batch was taken
        // are marked done. A request made during Work waits for the next cycle.
        auto cycle = [this](const char* failurePrefix) {
            std::uint64_t serving;
            {
                std::lock_guard lock(flushMutex_);
                serving = flushRequested_;
            }
            try {
                Work();
            } catch (const std::exception& e) {
                FParent->ReportWriterFailure(std::string(failurePrefix) + e.what());
            }
            {
                std::lock_guard lock(flushMutex_);
                flushDone_ = serving;
            }
            flushCv_.notify_all();
        };

        // A cycle runs after every wake-up, whether it was signalled or timed out.
        while (!terminated_.load()) {
            FParent->FTenMilliseconds.WaitFor(std::chrono::milliseconds(10));
            cycle("TLogThread.Execute: ");
        }
        // One last cycle writes what was queued by the time the loop ended.
        cycle("TLogThread.Execute after Terminate: ");
        FFileTempLogList.clear();
    } catch (const std::exception& e) {
        FParent->ReportError(std::string("Exception in Outer Handler TLogThread.Execute: ") + e.what());
    }
    {
        std::lock_guard lock(flushMutex_);
        stopped_ = true;
    }
    flushCv_.notify_all();
}

// Queued items go behind any items a failed cycle kept, so the batch stays oldest first.
void TLogThread::Work() {
    try {
        {
            std::lock_guard lock(FQueueLock);
            for (auto& item : FFileLogItems) FFileTempLogList.push_back(std::move(item));
            FFileLogItems.clear();
        }
        if (!FFileTempLogList.empty()) WriteLinesToFile();
    } catch (const std::exception& e) {
        FParent->ReportError(std::string("Exception in TLogThread.Work: ") + e.what());
    }
}

namespace {

// A file closed on every way out of a cycle.
struct File {
    std::FILE* f = nullptr;
    ~File() { close(); }
    // Returns false only when fclose fails, which can mean that buffered text never reached the
    // file. Returns true when nothing is open.
    bool close() {
        if (!f) return true;
        bool ok = std::fclose(f) == 0;
        f = nullptr;
        return ok;
    }
};

std::FILE* openAppend(const std::string& name) {
#ifdef _WIN32
    // The UTF-8 name is widened so that non-ASCII paths open. Binary append writes "\r\n"
    // unchanged.
    return _wfopen(utf8Path(name).c_str(), L"ab");
#else
    return std::fopen(name.c_str(), "ab");
#endif
}

[[noreturn]] void fail(const std::string& what, const std::string& name) {
    // Takes errno at the moment of the failure and throws "what \"name\": system message".
    std::error_code ec(errno, std::generic_category());
    throw std::runtime_error(what + " \"" + name + "\": " + ec.message());
}

void writeAll(std::FILE* f, const std::string& data, const std::string& name) {
    if (std::fwrite(data.data(), 1, data.size(), f) != data.size()) fail("cannot write", name);
}

}  // namespace

// Generation 2 becomes name + ".002"; the extension is not part of it.
std::string TLogThread::GenerationName(int n) const {
    char num[16];
    std::snprintf(num, sizeof num, "%.3d", n);
    return FLogFilename + "." + num;
}

// Opens, writes one stamped line and closes on its own. A failure throws into the caller's
// handler.
void TLogThread::WriteNotice(const std::string& text) {
    File file;
    file.f = openAppend(FWorkingLogFileName);
    if (!file.f) fail("cannot create", FWorkingLogFileName);
    writeAll(file.f, noticeTimeStamp(TimeFormat.load(), qpStartTime.load(), qpFrequency) + text + "\r\n",
             FWorkingLogFileName);
    if (!file.close()) fail("cannot close", FWorkingLogFileName);
}

// With 3 generations: .003 is deleted, .002 becomes .003, .001 becomes .002, and the working file
// becomes .001. The new working file then starts with a notice.
void TLogThread::Rotate() {
    // Failures of the deletions and renames are not fatal: a generation that
    // stays where it was is overwritten or deleted by a later rotation.
    std::error_code ec;
    fs::remove(utf8Path(GenerationName(FLogFileMaxGenerations)), ec);
    for (int n = FLogFileMaxGenerations - 1; n >= 1; --n) {
        fs::path from = utf8Path(GenerationName(n));
        if (fs::exists(from, ec)) fs::rename(from, utf8Path(GenerationName(n + 1)), ec);
    }
    fs::rename(utf8Path(FWorkingLogFileName), utf8Path(GenerationName(1)), ec);
    WriteNotice("  -  LOG: created new logfile [rotation]");
}

void TLogThread::WriteLinesToFile() {
    File file;
    // What of this batch is known to be in the file: the items before
    // `itemsWritten` and the bytes before `goodSize`. After a failure the
    // file is cut back to `goodSize` and only the rest is kept for the next
    // cycle, so a batch that fails half way is neither lost nor doubled.
    std::size_t itemsWritten = 0;
    // Stays empty until the file is open, which tells the handler whether anything can be cut
    // back.
    std::optional<long> goodSize;
    std::string out;
    try {
        const fs::path working = utf8Path(FWorkingLogFileName);
        std::error_code ec;
        if (fs::exists(working, ec)) {
            file.f = openAppend(FWorkingLogFileName);
            if (!file.f) fail("cannot open", FWorkingLogFileName);
            std::uintmax_t size = fs::file_size(working, ec);
            if (ec)
                throw std::runtime_error("cannot read the size of \"" + FWorkingLogFileName +
                                         "\": " + ec.message());
            // Whole 128-byte blocks against the limit in whole blocks: the
            // file is rotated once it holds the limit plus one block.
            std::int64_t maxBlocks = FLogFileMaxSize.load() / 128;
            // With a limit of 1000, maxBlocks is 7. A 1023-byte file (7 blocks) is kept, and a
            // 1024-byte file (8 blocks) is rotated.
            if (static_cast<std::int64_t>(size / 128) > maxBlocks) {
                // Closed first so the working file can be renamed. The null handle makes the code
                // below open the new file.
                file.close();
                Rotate();
            }
        }
        // Also true right after a rotation. The notice creates the file, after the folder if that
        // is missing.
        if (!fs::exists(working, ec)) {
            if (!FWorkingLogDirName.empty()) {
                fs::path dir = utf8Path(FWorkingLogDirName);
                if (!fs::exists(dir, ec)) {
                    fs::create_directories(dir, ec);
                    if (ec)
                        throw std::runtime_error("cannot create the folder \"" + FWorkingLogDirName +
                                                 "\": " + ec.message());
                }
            }
            WriteNotice("  -  LOG: logfile \"" + FWorkingLogFileName + "\" didn't exist -> created");
        }
        if (!file.f) {
            file.f = openAppend(FWorkingLogFileName);
            if (!file.f) fail("cannot open", FWorkingLogFileName);
        }
        // The size before this batch, which a failure cuts the file back to.
        if (std::fseek(file.f, 0, SEEK_END) != 0) fail("cannot open", FWorkingLogFileName);
        goodSize = std::ftell(file.f);
        if (*goodSize < 0) fail("cannot open", FWorkingLogFileName);
        // The fflush hands the text to the system before ftell, so goodSize and itemsWritten only
        // ever cover text that left the program.
        auto flushChunk = [&](std::size_t itemsThrough) {
            writeAll(file.f, out, FWorkingLogFileName);
            if (std::fflush(file.f) != 0) fail("cannot write", FWorkingLogFileName);
            out.clear();
            itemsWritten = itemsThrough;
            goodSize = std::ftell(file.f);
        };

        // The settings are read once per batch, so a change during the write cannot mix two
        // layouts in one batch.
        const TVerboseLevel threshold = FFileVerboseLevel.load();
        const bool showStamp = FShowTimestamps.load();
        const bool showLevel = FShowVerboseLevels.load();
        const bool showName = FShowThreadNames.load();
        const TTimeFormat format = TimeFormat.load();
        const std::int64_t start = qpStartTime.load();
        out.reserve(64 * 1024);
        StampCache stamps;
        for (std::size_t index = 0; index < FFileTempLogList.size(); ++index) {
            const auto& item = FFileTempLogList[index];
            // Skipped items still count as written and are removed with the batch.
            if (item->VerboseLevel < threshold) continue;
            const std::size_t prefixStart = out.size();
            if (showStamp && !item->SuppressTimeStamp) {
                stamps.Append(out, format, item->DateTime, item->PerfCount, start, qpFrequency);
                out += ' ';
            }
            if (showLevel) {
                out += levelTag(item->VerboseLevel);
                out += ' ';
            }
            if (showName) {
                out += item->ThreadName;
                out += ' ';
            }
            item->AppendLines(out, prefixStart);
            // Chunks of about 60 KiB bound what a failure cuts back. index + 1 also counts skipped
            // items before it.
            if (out.size() >= 60 * 1024) flushChunk(index + 1);
        }
        flushChunk(FFileTempLogList.size());
        if (!file.close()) fail("cannot write", FWorkingLogFileName);

        // The whole batch's bytes leave the backlog, the skipped items' too.
        std::int64_t written = 0;
        for (const auto& item : FFileTempLogList) written += item->caBytes;
        LogItemBytesTotal.fetch_sub(written, std::memory_order_relaxed);
        FFileTempLogList.clear();
    } catch (const std::exception& e) {
        if (goodSize) {
            // A chunk that went out only in part would be written again whole
            // next time: cut it off. Should even that fail, the lines of that
            // chunk may appear twice; none is lost.
            file.close();
            std::error_code ec;
            fs::resize_file(utf8Path(FWorkingLogFileName), static_cast<std::uintmax_t>(*goodSize), ec);
        }
        // The items of chunks already in the file leave the batch, so they are not written again.
        if (itemsWritten > 0) {
            std::int64_t done = 0;
            for (std::size_t i = 0; i < itemsWritten; ++i) done += FFileTempLogList[i]->caBytes;
            FFileTempLogList.erase(FFileTempLogList.begin(),
                                   FFileTempLogList.begin() + static_cast<std::ptrdiff_t>(itemsWritten));
            LogItemBytesTotal.fetch_sub(done, std::memory_order_relaxed);
        }
        std::int64_t total = LogItemBytesTotal.load();
        // Above kReportBytes the failure also goes to the debug output.
        if (total > kReportBytes) {
            FParent->DebugOutput(std::string("Exception in TLogThread.WriteLinesToFile: ") + e.what());
        }
        if (total > kTrimAboveBytes) {
            // The oldest lines go first; the newest are the likelier to
            // explain why the program is in trouble.
            std::size_t drop = 0;
            std::int64_t dropped = 0;
            // Drops the oldest items of the batch until the backlog is at most kTrimToBytes. With
            // a total of 10, a target of 6 and items of 3, 3 and 4, the first two are dropped and
            // 4 remains. Items still in the queue cannot be dropped here.
            while (drop < FFileTempLogList.size() && total - dropped > kTrimToBytes) {
                dropped += FFileTempLogList[drop]->caBytes;
                ++drop;
            }
            FFileTempLogList.erase(FFileTempLogList.begin(),
                                   FFileTempLogList.begin() + static_cast<std::ptrdiff_t>(drop));
            LogItemBytesTotal.fetch_sub(dropped, std::memory_order_relaxed);
        }
        // The user hears of it only when silent mode is off. The items that remain are tried again
        // in the next cycle.
        if (!FParent->SilentExceptions()) FParent->ReportCannotWrite(FWorkingLogFileName, e.what());
        file.close();
    }
}

}  // namespace korvane
