#pragma once
// The few calls tests need that differ between POSIX and Windows: a fresh
// private folder and changing the environment.

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

namespace korvane::testing {

// A new, empty folder under the system's temporary folder whose name starts
// with stem; aborts when none can be made (a test without its folder would
// write somewhere it must not).
inline std::filesystem::path makePrivateFolder(std::string_view stem) {
    std::random_device seed;
    std::mt19937_64 pick(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            base / (std::string(stem) + "-" + std::to_string(pick() % 1000000000));
        std::error_code ec;
        // create_directory says false for a name that already exists.
        if (std::filesystem::create_directory(candidate, ec)) {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, ec);
            return candidate;
        }
    }
    std::abort();
}

inline void setEnv(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

inline void unsetEnv(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");  // an empty value removes the variable there
#else
    ::unsetenv(name);
#endif
}

}  // namespace korvane::testing

namespace korvane::testing {

// Whether symbolic links can be made in folder: Windows allows them only to
// administrators and in developer mode, and Wine has none.
inline bool symlinksAvailable(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / ".symlink-probe";
    std::error_code ec;
    std::filesystem::create_symlink("nowhere", probe, ec);
    if (ec) return false;
    std::filesystem::remove(probe, ec);
    return true;
}

}  // namespace korvane::testing
