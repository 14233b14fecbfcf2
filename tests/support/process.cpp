/*
 * Runs child programs for tests. spawnProcess starts a program with its standard output and error
 * sent to files. runProcess runs one to its end under a time limit and returns the exit code and
 * both outputs. BackgroundProcess keeps one running, can feed its standard input through a pipe,
 * and lets tests poll its output file. The outputs go to files in a fresh folder from makeTempDir
 * rather than to pipes, so a child that writes a lot cannot block on a full pipe, and the files
 * are read whole whenever asked.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

// Children are given this environment, so any setenv or unsetenv a test did beforehand reaches
// them.
extern char** environ;

namespace korvane::testing {
namespace {

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// -1 marks an end that was not a normal exit, such as death by a signal, so it cannot be mistaken
// for an exit code from 0 to 255.
int decode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

// Without stdinFd the child reads /dev/null and gets end of input at once instead of waiting on
// the test's terminal. When err equals out, stderr is a dup of the one open stdout, so both
// streams share one offset and neither overwrites the other. posix_spawnp searches PATH, which
// lets callers pass bare names such as "sh". The result is the pid, or -1 when the spawn fails.
pid_t spawnProcess(const std::vector<std::string>& argv, const std::filesystem::path& out,
                   const std::filesystem::path& err, int stdinFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (err == out) {
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    std::vector<char*> args;
    // The pointers refer into argv's strings, which outlive the spawn call; the const_cast only
    // meets posix_spawnp's signature.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

namespace {

// Waits for pid up to limit; true and the exit code when it ended.
bool waitFor(pid_t pid, std::chrono::milliseconds limit, int& exitCode) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        // WNOHANG turns this into a poll every 5 ms. A negative result, for example for a pid that
        // is already reaped, ends the wait with exit code -1 rather than looping until the limit.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            exitCode = decode(status);
            return true;
        }
        if (r < 0) {
            exitCode = -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

// The pid and a per-process counter make each name distinct, e.g. korvane-run-4242-0 and then
// korvane-run-4242-1, so concurrent test programs and repeated calls get separate folders. A
// leftover of the same name is removed first.
std::filesystem::path makeTempDir(const std::string& stem) {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               (stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

ProcessResult runProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    ProcessResult result;
    const auto dir = makeTempDir("korvane-run");
    const pid_t pid = spawnProcess(argv, dir / "out", dir / "err");
    if (pid > 0) {
        // On timeout the child is killed and reaped for up to 5 s so no zombie is left behind, and
        // timedOut is set.
        if (!waitFor(pid, limit, result.exitCode)) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            waitFor(pid, std::chrono::seconds(5), result.exitCode);
            // Forced to -1 whatever the reap found, so a timed-out run never reads as a normal
            // exit.
            result.exitCode = -1;
        }
    }
    result.out = slurp(dir / "out");
    result.err = slurp(dir / "err");
    std::filesystem::remove_all(dir);
    return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, bool withInput)
    : dir_(makeTempDir("korvane-bg")) {
    // Both ends close on exec: only the child's standard input (a dup2 of
    // the read end) survives, so no other child keeps the pipe open.
    int fds[2] = {-1, -1};
    // If pipe2 fails, both ends stay -1: the child then reads /dev/null and writeInput returns
    // false.
    if (withInput && pipe2(fds, O_CLOEXEC) != 0) fds[0] = fds[1] = -1;
    pid_ = spawnProcess(argv, dir_ / "out", dir_ / "err", fds[0]);
    // The parent's copy of the read end is closed, so once the child ends no reader is left and
    // writes fail instead of filling the pipe.
    if (fds[0] >= 0) close(fds[0]);
    input_ = fds[1];
}

bool BackgroundProcess::writeInput(const std::string& text) {
    if (input_ < 0) return false;
    // A child that has ended must fail the write, not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(input_, text.data() + done, text.size() - done);
        // A failing write, such as EPIPE after the child ended, returns false. Partial writes loop
        // until every byte is out.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

BackgroundProcess::~BackgroundProcess() {
    // Closing the input first gives the child end of input before stop() sends SIGTERM.
    if (input_ >= 0) close(input_);
    stop();
    std::filesystem::remove_all(dir_);
}

// The whole output is reread on every poll, and the rest of the first line that starts with prefix
// is returned; for example, prefix "port " and line "port 5000" give "5000". Repeated calls with
// one prefix therefore return the same first match. Once the child has ended, the output gets one
// last scan and then nullopt.
std::optional<std::string> BackgroundProcess::waitForLine(const std::string& prefix,
                                                          std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::istringstream lines(output());
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        }
        if (!running() || std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string BackgroundProcess::output() const { return slurp(dir_ / "out"); }
std::string BackgroundProcess::errors() const { return slurp(dir_ / "err"); }

// Reaps the child the first time it is seen to have ended and keeps its exit code, which stop()
// then returns without signalling again.
bool BackgroundProcess::running() {
    if (pid_ <= 0 || reaped_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        exitCode_ = decode(status);
        return false;
    }
    return true;
}

int BackgroundProcess::stop() {
    // SIGTERM first with 5 s to exit, then SIGKILL. reaped_ is set even when both waits time out,
    // so later calls never signal this pid again.
    if (pid_ <= 0 || reaped_) return exitCode_;
    kill(pid_, SIGTERM);
    if (!waitFor(pid_, std::chrono::seconds(5), exitCode_)) {
        kill(pid_, SIGKILL);
        waitFor(pid_, std::chrono::seconds(5), exitCode_);
    }
    reaped_ = true;
    return exitCode_;
}

}  // namespace korvane::testing
