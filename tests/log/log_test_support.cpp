/*
 * Gives each log test a private folder that the log takes as its data root, through an environment
 * variable, and helpers that read, write and split files byte for byte. SetUp keeps any earlier
 * value of the variable before it overrides it, and TearDown puts that value back or unsets the
 * variable, so the two must run as a pair. readLines also enforces the log's line endings: every
 * line ends in CR LF, and the CR is dropped from what it returns.
 */
#include "log_test_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "test_platform.h"

namespace korvane::testing {
namespace {
// Where the log's data folder lies for the tests: the user's data home on
// Linux, the folder that stands in for the common data folder on Windows.
#ifdef _WIN32
constexpr const char* kDataRootVariable = "KORVANE_COMMON_DATA";
#else
constexpr const char* kDataRootVariable = "XDG_DATA_HOME";
#endif
}  // namespace

void TempFolderTest::SetUp() {
    dir_ = makePrivateFolder("korvane-log");
    if (const char* old = std::getenv(kDataRootVariable)) {
        hadXdg_ = true;
        oldXdg_ = old;
    }
    setEnv(kDataRootVariable, dir_.string());
}

void TempFolderTest::TearDown() {
    if (hadXdg_) {
        setEnv(kDataRootVariable, oldXdg_);
    } else {
        unsetEnv(kDataRootVariable);
    }
    std::error_code ec;
    // Owner rights are added back first, so a test that took rights away inside the folder cannot
    // stop the removal; errors from both calls are ignored through ec.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(dir_, ec);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::vector<std::string> readLines(const std::filesystem::path& path) {
    std::string all = readFile(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "unterminated last line in " << path;
            lines.push_back(all.substr(start));
            break;
        }
        // A bare LF, or an empty line, is reported as a failure, but the line is still returned
        // without its CR so that later checks can run.
        EXPECT_TRUE(end > start && all[end - 1] == '\r') << "line without CR in " << path;
        lines.push_back(all.substr(start, end - start - (end > start && all[end - 1] == '\r' ? 1 : 0)));
        start = end + 1;
    }
    return lines;
}

std::string numbered(const char* prefix, long long n) {
    std::string s = prefix;
    s += std::to_string(n);
    return s;
}

std::string paddedId(TThreadID id) {
    std::string n = std::to_string(id);
    // Right-aligns to five characters, so 42 becomes "   42"; longer numbers are kept whole.
    return n.size() < 5 ? std::string(5 - n.size(), ' ') + n : n;
}

}  // namespace korvane::testing
