#include "file_io.h"

// The Windows way; file_io.cpp holds the POSIX one. Windows has no file
// without a name and no hard link that refuses an existing name the way
// link() does, but a rename can be told to replace or not to replace, and to
// return only once it is on disk: that is enough for both kinds of save.
#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "memory_pages.h"

namespace korvane::detail {
namespace {

std::string systemText(DWORD err) {
    return std::error_code(static_cast<int>(err), std::system_category()).message();
}

// Owns one handle.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    // Closes now; false when closing failed (the last data may be lost).
    bool close() {
        if (!valid()) return true;
        const bool ok = CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

std::filesystem::path folderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// The same names as on the other systems: a dot, the target's name, ".tmp",
// the process and a counter, so a later run can tell whose file it was.
std::string temporaryPrefix(const std::filesystem::path& target) {
    std::string stem = target.filename().string();
    if (stem.size() > 200) stem = "korvane";
    return "." + stem + ".tmp";
}

std::filesystem::path nextTemporaryName(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    return folderOf(target) / (temporaryPrefix(target) + std::to_string(GetCurrentProcessId()) + '_' +
                               std::to_string(counter.fetch_add(1)));
}

// Writes every part; false with the system's error left in GetLastError.
bool writeAll(HANDLE h, Parts parts) {
    for (std::string_view part : parts) {
        while (!part.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(part.size(), 1u << 30));
            DWORD written = 0;
            if (!WriteFile(h, part.data(), chunk, &written, nullptr)) return false;
            if (written == 0) {
                SetLastError(ERROR_WRITE_FAULT);
                return false;
            }
            part.remove_prefix(written);
        }
    }
    return true;
}

// Writes bytes into a fresh temporary file beside target, flushed to disk;
// "" on success. On failure the temporary is gone again.
std::string writeTemporary(const std::filesystem::path& target, Parts bytes, std::filesystem::path& tmpPath) {
    DWORD err = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && err == ERROR_FILE_EXISTS; ++attempt) {
        tmpPath = nextTemporaryName(target);
        Handle h(CreateFileW(tmpPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr));
        if (!h.valid()) {
            err = GetLastError();
            continue;
        }
        bool ok = writeAll(h.get(), bytes) && FlushFileBuffers(h.get());
        if (!ok) err = GetLastError();
        if (!h.close() && ok) {
            ok = false;
            err = GetLastError();
        }
        if (ok) return {};
        DeleteFileW(tmpPath.c_str());
        return systemText(err);
    }
    return systemText(err);
}

// Renames from over to, replacing to when asked. A program that holds the
// target open without letting others delete it (a reader, a virus scanner,
// an indexer) makes the rename fail for as long as it holds it; that is
// mostly a moment, so the rename is tried again for up to about two seconds
// before the save is given up.
bool renameOver(const std::filesystem::path& from, const std::filesystem::path& to, DWORD flags, DWORD& err) {
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH)) return true;
        err = GetLastError();
        const bool held =
            err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION;
        if (!held || attempt >= 100) return false;
        Sleep(attempt < 20 ? 1 : 20);
    }
}

unsigned long processIdIn(std::string_view text) {
    if (text.empty() || text.size() > 9) return 0;
    unsigned long pid = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + static_cast<unsigned long>(c - '0');
    }
    return pid;
}

// Whether the process pid has ended. One that cannot be asked (another
// user's) counts as running: its file is left alone.
bool processEnded(unsigned long pid) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!h) return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    CloseHandle(h);
    return ended;
}

}  // namespace

std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string& error,
                                         bool* notRegular) {
    if (notRegular) *notRegular = false;
    // Others may go on reading, writing and renaming while the file is read.
    Handle h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid()) {
        error = systemText(GetLastError());
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // A named pipe, a console or a folder is no document.
    if (GetFileType(h.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = kNotRegularFile;
        if (notRegular) *notRegular = true;
        return std::nullopt;
    }
    const std::uintmax_t size = (std::uintmax_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if (size > kMaxReadBytes) {
        error = std::strerror(EFBIG);
        return std::nullopt;
    }
    // One byte more than told, so that a file that grew meanwhile is read on.
    std::string bytes;
    std::size_t have = 0;
    const std::size_t told = static_cast<std::size_t>(size) + 1;
    bytes.reserve(told);
    prefault(bytes.data(), told);
    bytes.resize(told);
    for (;;) {
        if (have == bytes.size()) {
            if (have > kMaxReadBytes) {
                error = std::strerror(EFBIG);
                return std::nullopt;
            }
            bytes.resize(std::min(kMaxReadBytes + 1, std::max<std::size_t>(have * 2, 65536)));
        }
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - have, 1u << 30));
        if (!ReadFile(h.get(), bytes.data() + have, want, &n, nullptr)) {
            error = systemText(GetLastError());
            return std::nullopt;
        }
        if (n == 0) break;
        have += n;
    }
    if (have > kMaxReadBytes) {
        error = std::strerror(EFBIG);
        return std::nullopt;
    }
    bytes.resize(have);
    return bytes;
}

std::string writeFileAtomically(const std::filesystem::path& requested, Parts bytes) {
    // A symbolic link is followed, as on the other systems: the file it
    // points to gets the new contents and the link stays.
    std::error_code ec;
    std::filesystem::path target = requested;
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(target, ec); ++hops) {
        const std::filesystem::path to = std::filesystem::read_symlink(target, ec);
        if (ec) return ec.message();
        target = to.is_absolute() ? to : target.parent_path() / to;
    }

    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return std::strerror(EISDIR);
        if (attributes & FILE_ATTRIBUTE_DEVICE) return std::string(kNotRegularFile);
        // A rename would replace a read-only file only after its attribute
        // is cleared; the user set it, so the save is refused.
        if (attributes & FILE_ATTRIBUTE_READONLY) return systemText(ERROR_ACCESS_DENIED);
    }

    std::filesystem::path tmp;
    if (auto err = writeTemporary(target, bytes, tmp); !err.empty()) return err;
    // Write-through: the call returns once the new name is on disk, which
    // stands in for flushing the folder on the other systems.
    DWORD err = 0;
    if (!renameOver(tmp, target, MOVEFILE_REPLACE_EXISTING, err)) {
        DeleteFileW(tmp.c_str());
        return systemText(err);
    }
    return {};
}

std::string writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    return writeFileAtomically(target, Parts(&bytes, 1));
}

std::string createFileExclusively(const std::filesystem::path& target, std::string_view whole,
                                  bool& alreadyExists) {
    alreadyExists = false;
    std::filesystem::path tmp;
    if (auto err = writeTemporary(target, Parts(&whole, 1), tmp); !err.empty()) return err;
    // Without MOVEFILE_REPLACE_EXISTING the rename refuses an existing
    // target, also one another process created a moment ago.
    if (!MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD err = GetLastError();
        DeleteFileW(tmp.c_str());
        if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) {
            alreadyExists = true;
            return {};
        }
        return systemText(err);
    }
    return {};
}

void removeStaleTemporaries(const std::filesystem::path& target) {
    struct Kind {
        std::string prefix;
        char separator;
    };
    const Kind kinds[] = {{temporaryPrefix(target), '_'},
                          {"." + target.filename().string() + ".export-", '-'}};
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folderOf(target), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        for (const Kind& kind : kinds) {
            const std::string& prefix = kind.prefix;
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string_view rest = std::string_view(name).substr(prefix.size());
            const auto separator = rest.find(kind.separator);
            if (separator == std::string_view::npos) continue;
            const unsigned long pid = processIdIn(rest.substr(0, separator));
            const std::string_view counter = rest.substr(separator + 1);
            if (pid == 0 || counter.empty() ||
                counter.find_first_not_of("0123456789") != std::string_view::npos)
                continue;
            if (pid == GetCurrentProcessId() || !processEnded(pid)) continue;
            std::error_code typeError;
            if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(it->path(), typeError)))
                continue;
            DeleteFileW(it->path().c_str());
        }
    }
}

// Windows has no per-process limit on the size of a file.
std::optional<std::uintmax_t> fileSizeLimit() { return std::nullopt; }

std::optional<FileStamp> fileStamp(const std::filesystem::path& path) {
    // Only the attributes are read; a file open elsewhere can still be asked.
    Handle h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid()) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h.get(), &info)) return std::nullopt;
    FileStamp stamp;
    // The volume and the file's index on it name the file as device and
    // inode do elsewhere: a rename over it brings another index.
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = static_cast<long long>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) |
                                        info.nFileSizeLow);
    // Hundreds of nanoseconds since 1601, counted from 1970 so that the
    // nanoseconds fit; only equality counts.
    constexpr unsigned long long kTicksTo1970 = 116444736000000000ULL;
    const unsigned long long ticks =
        (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime;
    stamp.modifiedNs = (static_cast<long long>(ticks) - static_cast<long long>(kTicksTo1970)) * 100;
    return stamp;
}

}  // namespace korvane::detail

#endif  // _WIN32
