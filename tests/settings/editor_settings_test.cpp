// The settings store refuses what is not a plain file before Qt opens it:
// a named pipe there would hang the editor at its start.

#include "editor_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "process.h"
#include "program_log.h"

namespace {

namespace fs = std::filesystem;

// Points XDG_CONFIG_HOME and XDG_CONFIG_DIRS at a fresh temporary folder while the object lives,
// so the settings store reads and writes only there. The destructor restores each variable, or
// unsets it if it had no value before, then deletes the folder.
struct ConfigHome {
    ConfigHome() : root(korvane::testing::makeTempDir("korvane-settings")) {
        // A variable that was unset leaves saved empty, so the destructor unsets it rather than
        // setting it to an empty string.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old) saved = old;
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        // The shared fallbacks are looked up too; keep them inside the test.
        const char* oldDirs = std::getenv("XDG_CONFIG_DIRS");
        if (oldDirs) savedDirs = oldDirs;
        ::setenv("XDG_CONFIG_DIRS", (root / "system").c_str(), 1);
        // Both vandrell folders exist up front, so make() can put a file, folder or pipe straight
        // at own() and at the shared fallback.
        fs::create_directories(root / "vandrell");
        fs::create_directories(root / "system" / "vandrell");
    }
    ~ConfigHome() {
        if (saved)
            ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        if (savedDirs)
            ::setenv("XDG_CONFIG_DIRS", savedDirs->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_DIRS");
        // The error_code overload reports failure instead of throwing, which a destructor must not
        // do.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path own() const { return root / "vandrell" / "Korvane.conf"; }
    fs::path root;
    std::optional<std::string> saved, savedDirs;
};

// The Link kinds point at a sibling named path plus ".target"; DanglingLink points there without
// creating it.
enum class Make { Nothing, File, Folder, Fifo, LinkToFile, LinkToFifo, DanglingLink };

// ASSERT_EQ in a void helper only returns from make() on failure, so the calling test carries on
// with its next row.
void make(const fs::path& at, Make what) {
    // Built by string concatenation, e.g. case3 gives case3.target in the same folder, so it is
    // removed along with the root.
    const fs::path target = at.string() + ".target";
    switch (what) {
        case Make::Nothing:
            break;
        case Make::File:
            std::ofstream(at) << "[Prefs]\nlanguage=en\n";
            break;
        case Make::Folder:
            fs::create_directory(at);
            break;
        case Make::Fifo:
            ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
            break;
        case Make::LinkToFile:
            std::ofstream(target) << "[Prefs]\nlanguage=en\n";
            fs::create_symlink(target, at);
            break;
        case Make::LinkToFifo:
            ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
            fs::create_symlink(target, at);
            break;
        case Make::DanglingLink:
            fs::create_symlink(target, at);
            break;
    }
}

// Links are judged by what they lead to: a link to a file and a dangling link pass like a missing
// file, while a link to a pipe is refused as a pipe. nullopt means accepted; otherwise the text
// names what was found.
TEST(SettingsFile, OnlyAPlainFileOrNothingIsAccepted) {
    const struct Row {
        Make what;
        std::optional<std::string> refusal;
    } rows[] = {
        {Make::Nothing, std::nullopt},
        {Make::File, std::nullopt},
        {Make::LinkToFile, std::nullopt},
        {Make::DanglingLink, std::nullopt},
        {Make::Folder, "a folder"},
        {Make::Fifo, "a named pipe (FIFO)"},
        {Make::LinkToFifo, "a named pipe (FIFO)"},
    };
    const ConfigHome home;
    int n = 0;
    for (const Row& row : rows) {
        // All rows share one ConfigHome and earlier paths stay on disk, so each row gets its own
        // name, case0 to case6.
        const fs::path at = home.root / ("case" + std::to_string(n++));
        make(at, row.what);
        EXPECT_EQ(korvane::refusedSettingsFile(at), row.refusal) << at;
    }
    // /dev/null covers the device case without having to create a device node.
    EXPECT_EQ(korvane::refusedSettingsFile("/dev/null"), "a device");
}

// What the store reads and whether it keeps a change, with odd things at the
// user's file, at the lock file Qt writes beside it, or at a shared fallback.
// A change that is not kept is said in the log.
TEST(EditorSettings, RefusedFilesGiveDefaultsAndNoBlockedStart) {
    // The log is read back from logHome/Pellux3/logs/Korvane.log, so XDG_DATA_HOME must point here
    // before the log starts.
    const fs::path logHome = korvane::testing::makeTempDir("korvane-settings-log");
    ::setenv("XDG_DATA_HOME", logHome.c_str(), 1);
    korvane::startProgramLog();
    // Counts the rows that expect a refused change; the log must hold exactly that many "not kept"
    // lines.
    int notKept = 0;
    const struct Row {
        const char* name;
        Make own;
        Make lock;
        Make fallback;
        const char* language;  // read back, "de" when the defaults apply
        // Covers three checks: refusedFile() is empty, setValue succeeds, and a fresh
        // EditorSettings reads the change back.
        bool kept;
    } rows[] = {
        {"plain file", Make::File, Make::Nothing, Make::Nothing, "en", true},
        {"no file yet", Make::Nothing, Make::Nothing, Make::Nothing, "de", true},
        {"folder", Make::Folder, Make::Nothing, Make::Nothing, "de", false},
        {"pipe", Make::Fifo, Make::Nothing, Make::Nothing, "de", false},
        {"pipe as lock file", Make::File, Make::Fifo, Make::Nothing, "de", false},
        {"pipe as shared file", Make::File, Make::Nothing, Make::Fifo, "en", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new ConfigHome per row, so files made for one row never reach the next.
        const ConfigHome home;
        make(home.own(), row.own);
        make(home.own().string() + ".lock", row.lock);
        // The shared fallback lies under root/system, where XDG_CONFIG_DIRS points. A pipe there
        // still leaves the user's own "en" readable and the change kept.
        make(home.root / "system" / "vandrell.conf", row.fallback);

        korvane::EditorSettings settings;
        // The default "de" tells a refused or missing file apart from the "en" that make() writes.
        EXPECT_EQ(settings.value("Prefs/language", "de").toString().toStdString(), row.language);
        EXPECT_EQ(settings.refusedFile().isEmpty(), row.kept);
        EXPECT_EQ(settings.setValue("Motorprofil/Motorprofil", "sanft"), row.kept);
        // A second, fresh store reads from disk, so this shows the change was written and not only
        // held in memory.
        EXPECT_EQ(korvane::EditorSettings().value("Motorprofil/Motorprofil").toString() == "sanft", row.kept);
        if (!row.kept) ++notKept;
    }
    korvane::stopProgramLog();
    std::ifstream in(logHome / "Pellux3" / "logs" / "Korvane.log");
    int logged = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("Motorprofil/Motorprofil not kept") != std::string::npos) ++logged;
    // With the folder, pipe and lock-pipe rows refused, notKept is 3, so exactly three lines must
    // match.
    EXPECT_EQ(logged, notKept);
    std::error_code ec;
    fs::remove_all(logHome, ec);
}

}  // namespace
