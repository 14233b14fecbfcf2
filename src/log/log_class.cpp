/*
 * Routes log lines from any thread to one of several log files, each written by its own background
 * writer. TLogClass holds the files in a list guarded by FLock. Every Append overload picks a file
 * and a thread label under that lock, then TLogfile::Append filters by level and queues a TLogLine
 * for its TLogThread. Threads register a label per file, kept sorted by thread id for binary
 * search. A two-level cache of the last file and thread found speeds up repeated lookups. Problems
 * go to stderr and to an optional notice handler.
 */
#include "log_class.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "program_log.h"

namespace korvane {
namespace {

// The library's own error reporting stays silent until the first log file
// exists: before that there is nowhere a report could matter.
std::atomic<bool> gReportErrors{false};

// Builds the label "[id] [name]" with the id right-aligned in five columns: id 42 and name
// "worker" give "[   42] [worker]". UnregisterThread(ThreadName) relies on the "] [" between the
// two parts.
std::string makeLabel(TThreadID id, std::string_view name) {
    char num[16];
    std::snprintf(num, sizeof num, "%5u", static_cast<unsigned>(id));
    std::string label;
    label.reserve(name.size() + 12);
    label += '[';
    label += num;
    label += "] [";
    label += name;
    label += ']';
    return label;
}

// Names longer than 32 characters keep their first and last 15 characters,
// joined by "..". Counted in characters, so no UTF-8 sequence is split.
std::string shortenName(std::string_view name) {
    // A 40-character name keeps characters 0 to 14 and 25 to 39, so the result has 15 + 2 + 15 =
    // 32 characters, the same length the test lets through unchanged.
    if (utf8Length(name) <= 32) return std::string(name);
    // Gives the byte offset where character number chars (counted from 0) starts; a byte starts a
    // character unless its top two bits are 10. Past the last character it gives the name's byte
    // length.
    auto byteOfChar = [&](std::size_t chars) {
        std::size_t seen = 0;
        for (std::size_t i = 0; i < name.size(); ++i) {
            if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) {
                if (seen == chars) return i;
                ++seen;
            }
        }
        return name.size();
    };
    std::size_t total = utf8Length(name);
    std::size_t headEnd = byteOfChar(15);
    std::size_t tailStart = byteOfChar(total - 15);
    return std::string(name.substr(0, headEnd)) + ".." + std::string(name.substr(tailStart));
}

// Binary search by ThreadID, so the list must stay sorted by id, as RegisterThread keeps it;
// returns list.size() when the id is absent.
std::size_t findThread(const std::vector<std::unique_ptr<TRegisteredThread>>& list, TThreadID id) {
    auto it = std::lower_bound(
        list.begin(), list.end(), id,
        [](const std::unique_ptr<TRegisteredThread>& e, TThreadID v) { return e->ThreadID < v; });
    if (it != list.end() && (*it)->ThreadID == id) return static_cast<std::size_t>(it - list.begin());
    return list.size();
}

}  // namespace

// ---------------------------------------------------------------- TLogfile

TLogfile::TLogfile(TLogClass* LogClass, std::int32_t Index, const std::string& LogfileName,
                   const std::string& LogfileExtension, std::int32_t LogfileMaxSize,
                   std::int32_t LogfileMaxGenerations, std::int32_t MaxMemoLines, std::int32_t CustomColumns)
    : Index(Index), FLogClass(LogClass) {
    (void)CustomColumns;
    // Turns on ReportError for the whole program from the first log file on; nothing in this code
    // turns it off again.
    gReportErrors.store(true);
    // The sixth writer argument is MaxMemoLines times 0.05, truncated: the default 1000 gives 50.
    FLogThread =
        std::make_unique<TLogThread>(LogfileName, LogfileExtension, LogfileMaxSize, LogfileMaxGenerations,
                                     MaxMemoLines, static_cast<std::int32_t>(MaxMemoLines * 0.05), this);
    FLogThread->Start();
    // Lines may be logged as soon as the file exists; the writer must run.
    WaitThreadRunning();
}

// Notifies after releasing the mutex, so woken waiters do not contend for it. The flag stays true,
// so any later WaitThreadRunning returns at once.
void TLogfile::SetThreadRunning() {
    {
        std::lock_guard lock(FRunningMutex);
        FThreadRunning = true;
    }
    FRunningCv.notify_all();
}

void TLogfile::WaitThreadRunning() {
    std::unique_lock lock(FRunningMutex);
    // The predicate covers a notify that arrives before the wait starts, as well as spurious
    // wakeups.
    FRunningCv.wait(lock, [this] { return FThreadRunning; });
}

// Only asks the writer to stop; the facade must not touch this file afterwards.
TLogfile::~TLogfile() { FLogThread->Terminate(); }

bool TLogfile::Append(std::string_view Logtext, TVerboseLevel VerboseLevel, const std::string& ThreadName,
                      bool SuppressTime) {
    // Returns false, meaning no pause, when there is no writer or the line is below the file
    // level. The check comes before the line is built, so filtered lines cost no allocation.
    if (!FLogThread || VerboseLevel < FvFileVerbose.load(std::memory_order_relaxed)) return false;
    auto item = std::make_unique<TLogLine>();
    item->PerfCount = perfCounter();
    item->DateTime = std::chrono::system_clock::now();
    item->VerboseLevel = VerboseLevel;
    item->ThreadName = ThreadName;
    item->Text.assign(Logtext.data(), Logtext.size());
    // Estimates the line's size: a 100-byte text with a 14-byte label counts 164. The cap keeps it
    // within the int32 field.
    item->caBytes =
        static_cast<std::int32_t>(std::min<std::size_t>(Logtext.size() + ThreadName.size() + 50, 0x7fffffff));
    item->SuppressTimeStamp = SuppressTime;
    // A false from the queue is passed on as no pause; only a true signals the writer and makes
    // the caller pause.
    if (!FLogThread->FileLogItemAdd(std::move(item))) return false;
    // A backlog this large makes every further call pause; the writer starts
    // at once instead of finishing its 10 ms wait. Each such early cycle has
    // more than the throttle's worth to write, which keeps the file openings
    // as rare as the disk allows.
    FTenMilliseconds.Set();
    return true;
}

// Runs with FLock held by TLogClass::RegisterThread. Registering again from the same thread
// renames the entry and cancels any pending unregistration.
void TLogfile::RegisterThread(std::string_view Name) {
    TThreadID id = currentThreadId();
    std::size_t pos = findThread(FRegisteredThreads, id);
    if (pos < FRegisteredThreads.size()) {
        FRegisteredThreads[pos]->DeleteCounter = 0;
        FRegisteredThreads[pos]->Name = makeLabel(id, Name);
        return;
    }
    auto entry = std::make_unique<TRegisteredThread>();
    entry->ThreadID = id;
    entry->Logfile = this;
    entry->Name = makeLabel(id, Name);
    // Inserted at its sorted place so that findThread's binary search stays valid.
    auto it = std::lower_bound(
        FRegisteredThreads.begin(), FRegisteredThreads.end(), id,
        [](const std::unique_ptr<TRegisteredThread>& e, TThreadID v) { return e->ThreadID < v; });
    FRegisteredThreads.insert(it, std::move(entry));
}

void TLogfile::SetFileVerboseLevel(TVerboseLevel VerboseLevel) {
    FvFileVerbose.store(VerboseLevel);
    // Kept in two places: FvFileVerbose filters in Append before a line is built, and the writer
    // holds its own copy.
    FLogThread->FFileVerboseLevel.store(VerboseLevel);
}

bool TLogfile::SilentExceptions() const { return FLogClass->SilentExceptions(); }
void TLogfile::ReportError(const std::string& text) const { FLogClass->ReportError(text); }

// Writer failures are never silenced by gReportErrors; they always reach stderr and Notify.
void TLogfile::ReportWriterFailure(const std::string& text) const {
    std::cerr << text << std::endl;
    FLogClass->Notify({"log.writerFailure", text, "", text});
}

// The notice carries the file and the message separately, plus the full text shown on stderr.
void TLogfile::ReportCannotWrite(const std::string& file, const std::string& message) const {
    std::string text = "Kann nicht in Logdatei \"" + file + "\" schreiben: " + message;
    std::cerr << text << std::endl;
    FLogClass->Notify({"log.cannotWrite", file, message, text});
}

void TLogfile::DebugOutput(const std::string& text) const { std::cerr << text << std::endl; }

// --------------------------------------------------------------- TLogClass

TLogClass::TLogClass() = default;

TLogClass::~TLogClass() {
    // The files are taken out under the lock but destroyed outside it: a
    // writer's last cycle may report a problem, and a notice handler that
    // logs must find an empty facade rather than wait for this lock forever.
    std::vector<std::unique_ptr<TLogfile>> files;
    {
        std::lock_guard lock(FLock);
        files.swap(FLogsThreadlist);
        // The sentinel is beyond any list size, so GetRegisteredThreadAndLock finds no cached file
        // in the emptied list.
        FLastAppendLogfileIndex = 2147483647;
    }
    files.clear();
}

TLogfile* TLogClass::Init(std::int32_t Index, const std::string& LogfileName,
                          const std::string& LogfileExtension, std::int32_t LogfileMaxSize,
                          std::int32_t LogfileMaxGenerations, std::int32_t MaxMemoLines,
                          std::int32_t CustomColumns) {
    // Built before FLock is taken, because the constructor blocks until the writer thread runs.
    auto file = std::make_unique<TLogfile>(this, Index, LogfileName, LogfileExtension, LogfileMaxSize,
                                           LogfileMaxGenerations, MaxMemoLines, CustomColumns);
    std::lock_guard lock(FLock);
    FLogsThreadlist.push_back(std::move(file));
    // The list keeps ownership; the pointer is valid only while the file stays in it.
    return FLogsThreadlist.back().get();
}

TLogfile* TLogClass::Init(TLogfileDestination Destination, const std::string& CompanyName,
                          const std::string& ApplicationName, const std::string& LogfileName) {
    // Registers the file under Index 0.
    return Init(0, Destination, CompanyName, ApplicationName, LogfileName);
}

std::string TLogClass::LogfilePath(TLogfileDestination Destination, const std::string& CompanyName,
                                   const std::string& ApplicationName, const std::string& LogfileName) {
    // Any destination other than the two folder kinds throws std::invalid_argument before a path
    // is built.
    if (Destination != ldAppFolder && Destination != ldUserFolder) {
        throw std::invalid_argument("Aufruf von TLogClass.Init ohne gültige Angabe einer Destination");
    }
    // Empty company or application names are skipped: company "" and application "Tool" with name
    // "main" give folder/Tool/logs/main.
    std::filesystem::path path = destinationFolder(Destination);
    if (!CompanyName.empty()) path /= utf8Path(CompanyName);
    if (!ApplicationName.empty()) path /= utf8Path(ApplicationName);
    path /= "logs";
    path /= utf8Path(LogfileName);
    return pathUtf8(path);
}

TLogfile* TLogClass::Init(std::int32_t Index, TLogfileDestination Destination, const std::string& CompanyName,
                          const std::string& ApplicationName, const std::string& LogfileName) {
    // Defaults: extension "log", files up to 10000000 bytes, 10 generations, 1000 memo lines and
    // no custom columns.
    return Init(Index, LogfilePath(Destination, CompanyName, ApplicationName, LogfileName), "log", 10000000,
                10, 1000, 0);
}

// Takes no lock, so callers must hold FLock. Position is an index into the list, not a file's
// Index field; out of range it gives nullptr.
TLogfile* TLogClass::LogfileAt(std::int32_t Position) const {
    if (Position < 0 || static_cast<std::size_t>(Position) >= FLogsThreadlist.size()) return nullptr;
    return FLogsThreadlist[static_cast<std::size_t>(Position)].get();
}

// The pointer is returned after the lock is released and is usable only while the file stays in
// the list.
TLogfile* TLogClass::Logfile(std::int32_t Position) const {
    std::lock_guard lock(FLock);
    return LogfileAt(Position);
}

std::int32_t TLogClass::LogfileCount() const {
    std::lock_guard lock(FLock);
    return static_cast<std::int32_t>(FLogsThreadlist.size());
}

std::string TLogClass::UnregisteredLabel(TThreadID id) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "[%5u ????]", static_cast<unsigned>(id));
    return buf;
}

// Shortens the name before taking the lock. LogIndex is compared with each file's Index, whereas
// the Append overloads take a list position. When no file matches, nothing is registered.
void TLogClass::RegisterThread(std::string_view Name, std::int32_t LogIndex) {
    std::string name = shortenName(Name);
    std::lock_guard lock(FLock);
    for (auto& file : FLogsThreadlist) {
        if (file->Index == LogIndex) {
            file->RegisterThread(name);
            return;
        }
    }
}

TRegisteredThread* TLogClass::GetRegisteredThreadAndLock(TThreadID id) {
    // Caller holds FLock.
    TRegisteredThread* found = nullptr;
    // Fast path: the file and slot of the last hit. The 2147483647 sentinel fails the size check,
    // so after a reset the cache is skipped.
    if (TLogfile* cached = FLastAppendLogfileIndex < FLogsThreadlist.size()
                               ? FLogsThreadlist[FLastAppendLogfileIndex].get()
                               : nullptr) {
        if (cached->FLastAppendThreadIndex < cached->FRegisteredThreads.size() &&
            cached->FRegisteredThreads[cached->FLastAppendThreadIndex]->ThreadID == id) {
            found = cached->FRegisteredThreads[cached->FLastAppendThreadIndex].get();
        }
    }
    if (!found) {
        // Slow path: each file in list order, trying its own cached slot before a binary search.
        // The first file holding the thread wins, and both caches are updated.
        for (std::size_t f = 0; f < FLogsThreadlist.size() && !found; ++f) {
            TLogfile* file = FLogsThreadlist[f].get();
            auto& list = file->FRegisteredThreads;
            std::size_t pos = file->FLastAppendThreadIndex;
            if (pos >= list.size() || list[pos]->ThreadID != id) pos = findThread(list, id);
            if (pos < list.size()) {
                found = list[pos].get();
                FLastAppendLogfileIndex = f;
                file->FLastAppendThreadIndex = pos;
            }
        }
    }
    // A thread that logs after its unregistration starts its grace period anew.
    if (found && found->DeleteCounter > 0) found->DeleteCounter = 1;
    return found;
}

// Gives the calling thread's label as Append would use it, without logging anything.
std::string TLogClass::CurrentLabel() {
    TThreadID id = currentThreadId();
    std::lock_guard lock(FLock);
    TRegisteredThread* reg = GetRegisteredThreadAndLock(id);
    return reg ? reg->Name : UnregisteredLabel(id);
}

void TLogClass::Append(std::string_view LogText, TVerboseLevel VerboseLevel, std::int32_t LogfileIndex,
                       bool SuppressTime) {
    TThreadID id = currentThreadId();
    bool pause = false;
    {
        std::lock_guard lock(FLock);
        TRegisteredThread* reg = GetRegisteredThreadAndLock(id);
        // The label comes from the thread's registration in whichever file holds it, even when
        // LogfileIndex names another file.
        std::string label = reg ? reg->Name : UnregisteredLabel(id);
        TLogfile* file = LogfileAt(LogfileIndex);
        // An unknown index is reported through ReportError, which stays silent until a log file
        // exists, and the line is dropped.
        if (!file) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "TLogClass.Append: LogfileIndex %d ist ungültig/nicht vorhanden",
                          static_cast<int>(LogfileIndex));
            ReportError(buf);
            return;
        }
        pause = file->Append(LogText, VerboseLevel, label, SuppressTime);
    }
    // The pause happens after FLock is released, so other threads can log meanwhile.
    if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TLogClass::Append(std::string_view LogText, TVerboseLevel VerboseLevel, bool SuppressTime) {
    TThreadID id = currentThreadId();
    bool pause = false;
    {
        std::lock_guard lock(FLock);
        // A registered thread logs to the file it registered with, others go to the file at
        // position 0, and with no file at all the line is dropped silently.
        if (TRegisteredThread* reg = GetRegisteredThreadAndLock(id)) {
            pause = reg->Logfile->Append(LogText, VerboseLevel, reg->Name, SuppressTime);
        } else if (TLogfile* file = LogfileAt(0)) {
            pause = file->Append(LogText, VerboseLevel, UnregisteredLabel(id), SuppressTime);
        }
    }
    if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TLogClass::Append(std::string_view LogText, TVerboseLevel VerboseLevel, std::int32_t LogfileIndex,
                       std::string_view ThreadName) {
    TThreadID id = currentThreadId();
    std::string label;
    // The label is built here rather than looked up: a name gives "[   42 name]", a format unlike
    // registered labels, and nothing is registered.
    if (ThreadName.empty()) {
        label = UnregisteredLabel(id);
    } else {
        char num[16];
        std::snprintf(num, sizeof num, "[%5u ", static_cast<unsigned>(id));
        label = std::string(num) + std::string(ThreadName) + "]";
    }
    bool pause = false;
    {
        std::lock_guard lock(FLock);
        // An unknown index drops the line with no report, unlike the overload that takes
        // SuppressTime.
        if (TLogfile* file = LogfileAt(LogfileIndex))
            pause = file->Append(LogText, VerboseLevel, label, false);
    }
    if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TLogClass::AppendFmt(TVerboseLevel VerboseLevel, std::string_view FailurePrefix, std::string_view Format,
                          std::span<const LogArg> Args) {
    std::string text;
    try {
        // A format error does not escape; the line logged in its place holds the prefix, the
        // format and the error text, as "prefix('fmt'): what".
        text = formatChecked(Format, Args);
    } catch (const FormatError& e) {
        text = std::string(FailurePrefix) + "('" + std::string(Format) + "'): " + e.what();
    }
    // Goes through the thread-based Append, so the line lands in the calling thread's file.
    Append(text, VerboseLevel, false);
}

void TLogClass::UnregisterThread() {
    TThreadID id = currentThreadId();
    std::lock_guard lock(FLock);
    for (auto& file : FLogsThreadlist) {
        auto& list = file->FRegisteredThreads;
        // Walks backwards so that erasing entry i leaves the indices still to visit unchanged.
        for (std::size_t i = list.size(); i-- > 0;) {
            TRegisteredThread& e = *list[i];
            // The calling thread's entry is only marked (counter 1). Other marked entries age by
            // one per call, so an entry marked at 1 is erased on the fourth later call from
            // another thread (2, 3, 4, then 5 > 4), unless it logs or registers again first.
            if (e.ThreadID == id) {
                if (e.DeleteCounter == 0) e.DeleteCounter = 1;
            } else if (e.DeleteCounter > 0) {
                if (++e.DeleteCounter > 4) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        // Erasures shift slots, so each file's cached thread slot is reset.
        file->FLastAppendThreadIndex = 2147483647;
    }
}

void TLogClass::UnregisterThread(std::string_view ThreadName) {
    std::lock_guard lock(FLock);
    for (auto& file : FLogsThreadlist) {
        auto& list = file->FRegisteredThreads;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string& label = list[i]->Name;
            // The label is "[id] [name]": match it whole or by the name alone.
            std::size_t open = label.find("] [");
            // For "[   42] [worker]", "] [" is at 6 and the bare name runs from byte 9 for 16 - 6
            // - 4 = 6 bytes, giving "worker"; without "] [" it is empty.
            std::string_view bare = open == std::string::npos
                                        ? std::string_view()
                                        : std::string_view(label).substr(open + 3, label.size() - open - 4);
            // The non-empty check keeps an empty ThreadName from matching labels without "] [".
            // Only the first match is erased, at once and without a grace period.
            if (label == ThreadName || (!ThreadName.empty() && bare == ThreadName)) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                file->FLastAppendThreadIndex = 2147483647;
                return;
            }
        }
    }
}

// Returns false for a position outside the list.
bool TLogClass::SetFileVerboseLevel(std::int32_t Index, TVerboseLevel Level) {
    std::lock_guard lock(FLock);
    TLogfile* file = LogfileAt(Index);
    if (!file) return false;
    file->SetFileVerboseLevel(Level);
    return true;
}

bool TLogClass::SetScreenVerboseLevel(std::int32_t Index, TVerboseLevel Level) {
    std::lock_guard lock(FLock);
    TLogfile* file = LogfileAt(Index);
    if (!file) return false;
    // The screen level is kept by the file as its memo level.
    file->SetMemoVerboseLevel(Level);
    return true;
}

void TLogClass::SetFileLogLevel(std::string_view LogLevel, std::int32_t Index) {
    static constexpr std::pair<std::string_view, TVerboseLevel> kLevels[] = {
        {"debug", vlDebug},         {"verbose", vlVerbose}, {"success", vlSuccess}, {"info", vlInfo},
        {"important", vlImportant}, {"warning", vlWarning}, {"error", vlError},     {"critical", vlCritical}};
    // Lowers ASCII letters only, so "Warning" and "WARNING" both match; other bytes stay as they
    // are.
    std::string lower(LogLevel);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& [name, level] : kLevels) {
        if (lower == name) {
            SetFileVerboseLevel(Index, level);
            return;
        }
    }
    // An unknown name is logged as an error through the calling thread's file, and then the file's
    // level is set to vlDebug.
    const LogArg args[] = {LogArg(LogLevel)};
    AppendFmt(vlError, "lib_logfile: Error",
              "SetLogLevel(): Unknown LogLevel-Text \"%s\", use debug/verbose/success/info/warning/error",
              args);
    SetFileVerboseLevel(Index, vlDebug);
}

bool TLogClass::SetTimeFormat(std::int32_t Index, TTimeFormat TimeFormat) {
    std::lock_guard lock(FLock);
    TLogfile* file = LogfileAt(Index);
    if (!file) return false;
    file->FLogThread->TimeFormat.store(TimeFormat);
    return true;
}

bool TLogClass::RestartTime(std::int32_t Index) {
    {
        std::lock_guard lock(FLock);
        TLogfile* file = LogfileAt(Index);
        if (!file) return false;
        // Stores a new start count in the writer. The notice follows after the lock is released,
        // since Append takes FLock itself, and it goes to the calling thread's file, which need
        // not be Index.
        file->FLogThread->qpStartTime.store(perfCounter());
    }
    Append("Setting Log-Time to 0.000000", vlImportant, false);
    return true;
}

void TLogClass::SetMaxLogFileSize(std::int32_t LogfileIndex, std::int32_t MaxLogFileSize) {
    std::lock_guard lock(FLock);
    if (TLogfile* file = LogfileAt(LogfileIndex)) file->FLogThread->SetLogFileMaxSize(MaxLogFileSize);
}

namespace {

// The start banner: the start text framed by rows of stars, coloured by level
// from the outside in, so it stands out in a viewer that colours by level.
template <class WriteLine>
void writeStartBanner(std::string_view StartText, WriteLine writeLine) {
    // Writes seven lines in all: three star rows coloured error, warning and success, the text at
    // success, then the rows mirrored.
    const std::string stars(73, '*');
    const TVerboseLevel frame[] = {vlError, vlWarning, vlSuccess};
    for (TVerboseLevel level : frame) writeLine(std::string_view(stars), level);
    writeLine(StartText, vlSuccess);
    for (auto it = std::rbegin(frame); it != std::rend(frame); ++it) writeLine(std::string_view(stars), *it);
}

}  // namespace

void TLogClass::Started(std::int32_t Index, std::string_view StartText) {
    writeStartBanner(StartText,
                     [&](std::string_view line, TVerboseLevel level) { Append(line, level, Index, false); });
}

void TLogClass::Started(std::int32_t Index, std::string_view ThreadName, std::string_view StartText) {
    writeStartBanner(StartText, [&](std::string_view line, TVerboseLevel level) {
        Append(line, level, Index, ThreadName);
    });
}

void TLogClass::LogWaitFor(TThreadID Thread, const std::function<bool(std::chrono::milliseconds)>& WaitEnded,
                           std::int32_t IntervalMs, std::string_view DebugText, bool RepeatWarning) {
    std::string label = "????";
    {
        std::lock_guard lock(FLock);
        for (auto& file : FLogsThreadlist) {
            std::size_t pos = findThread(file->FRegisteredThreads, Thread);
            if (pos < file->FRegisteredThreads.size()) {
                label = file->FRegisteredThreads[pos]->Name;
                break;
            }
        }
    }
    const auto start = std::chrono::steady_clock::now();
    int intervals = 0;
    // A negative interval is clamped to 0.
    const auto interval = std::chrono::milliseconds(std::max<std::int32_t>(IntervalMs, 0));
    // WaitEnded is called with the interval until it returns true. Each false counts one interval,
    // and only the first logs a warning unless RepeatWarning is set.
    while (!WaitEnded(interval)) {
        ++intervals;
        if (intervals == 1 || RepeatWarning) {
            const LogArg args[] = {LogArg(label), LogArg(DebugText)};
            AppendFmt(vlWarning, "lib_logfile: Warning", "Waiting for Thread \"%s\" (DebugText = \"%s\")",
                      args);
        }
    }
    // The closing line appears only after at least one warning; an immediate success logs nothing.
    if (intervals > 0) {
        auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        const LogArg args[] = {LogArg(label), LogArg(static_cast<std::int64_t>(took.count()))};
        AppendFmt(vlWarning, "lib_logfile: Warning", "Waiting for Thread \"%s\" done. Took %d ms", args);
    }
}

void TLogClass::SetNoticeHandler(TLogNoticeHandler Handler) {
    std::lock_guard lock(handlerLock_);
    handler_ = std::move(Handler);
}

void TLogClass::Notify(const TLogNotice& notice) const {
    // The handler is copied under handlerLock_ and called outside it, so a handler may call
    // SetNoticeHandler without blocking on that lock.
    TLogNoticeHandler handler;
    {
        std::lock_guard lock(handlerLock_);
        handler = handler_;
    }
    if (handler) handler(notice);
}

void TLogClass::ReportError(const std::string& text) const {
    // Stays silent until the first TLogfile has been constructed.
    if (!gReportErrors.load()) return;
    std::string full = "Fehlermeldung: " + text;
    std::cerr << full << std::endl;
    Notify({"log.errorMessage", text, "", full});
}

bool TLogClass::Flush(std::int32_t Index) {
    TLogThread* writer = nullptr;
    {
        std::lock_guard lock(FLock);
        TLogfile* file = LogfileAt(Index);
        if (!file) return false;
        writer = file->FLogThread.get();
    }
    // Waited for outside the facade lock, so that logging goes on meanwhile.
    writer->Flush();
    return true;
}

}  // namespace korvane
