/*
 * A folder made by makePrivateFolder lives as long as the object and is removed with its contents
 * on destruction; readFile and writeFile move raw bytes.
 */
#pragma once
// A private folder under the system's temporary folder, removed at the end.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "test_platform.h"

namespace korvane::testing {

class TempFolder {
public:
    // Not copyable, so only one object removes the folder.
    TempFolder() : path_(makePrivateFolder("korvane-doc")) {}
    ~TempFolder() {
        std::error_code ec;
        // Owner permissions are added back before removal; errors are ignored, so a destructor
        // never throws.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }

private:
    std::filesystem::path path_;
};

// Truncates or creates the file, writing in binary so line endings stay exact.
inline void writeFile(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads every byte; a missing file yields an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace korvane::testing
