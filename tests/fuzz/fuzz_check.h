#pragma once
// What every fuzz target needs: a broken property stops the run like a
// crash, with a line that says which property, so the input that found it
// is kept as an artifact.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#define FUZZ_CHECK(condition, what)                                                          \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            std::fprintf(stderr, "property broken: %s (%s:%d)\n", what, __FILE__, __LINE__); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

// The path of a file named name in a folder of this run's own, removed when
// the run ends. Memory-backed where there is such a place: every round
// saves with fsync. scripts/fuzz.sh names a folder it removes afterwards, so
// that a run that ends without its exit handlers (a crash, a kill) leaves
// nothing behind either.
inline const std::filesystem::path& fuzzWorkFile(const char* name) {
    static const std::filesystem::path folder = [] {
        const char* given = std::getenv("KORVANE_FUZZ_WORK");
        const std::filesystem::path base = given && *given ? std::filesystem::path(given)
                                           : std::filesystem::exists("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "korvane-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        return std::filesystem::path(pattern);
    }();
    static const std::filesystem::path file = folder / name;
    return file;
}
