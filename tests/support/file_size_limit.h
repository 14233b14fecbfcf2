#pragma once
// A disk that fills up in the middle of a write, for tests that must show a
// failed save leaves the old file alone. Permissions cannot do this for root
// (CI runs as root), but the file size limit applies to everyone: writes past
// it fail with EFBIG once SIGXFSZ is ignored.

#ifdef _WIN32
// Windows has no per-process file size limit, so there is no way here to make
// a write fail half-way: a test that needs one skips itself there.
#define KORVANE_NEEDS_FILE_SIZE_LIMIT() GTEST_SKIP() << "no per-process file size limit on Windows"

namespace korvane::test {
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long) {}
};
}  // namespace korvane::test
#else
#define KORVANE_NEEDS_FILE_SIZE_LIMIT() static_cast<void>(0)

#include <signal.h>
#include <sys/resource.h>

namespace korvane::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &oldAction_);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit tiny = saved_;
        tiny.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        sigaction(SIGXFSZ, &oldAction_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct sigaction oldAction_ {};
    rlimit saved_{};
};

}  // namespace korvane::test
#endif
