/*
 * Tests the low-level file helpers. Leftover temporaries are named after the library and a process
 * id, and only exact matches whose process has ended are removed. Opening a document clears such
 * leftovers. Whole files are read whatever size they report. Atomic and exclusive writes leave
 * nothing beside their target. Bringing memory pages in changes no byte. The helpers give a dead
 * and a live process id to build names from, and list a folder sorted so whole listings can be
 * compared exactly.
 */
#include "file_io.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config_document.h"
#include "memory_pages.h"
#include "temp_folder.h"

namespace korvane {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

#ifdef _WIN32
// A process id that belonged to a process that has ended.
unsigned long endedProcess() {
    // CreateProcessW only accepts the structure when cb holds its size.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    // CreateProcessW may write into its command line, so it gets a writable array rather than a
    // string literal.
    wchar_t command[] = L"cmd.exe /c exit 0";
    // On failure 0 is returned, which the test rejects with ASSERT_NE against "0".
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &child))
        return 0;
    // Waiting for the exit before returning makes the id one whose process has ended.
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    // The id is a plain number copied into the structure, so it stays readable after both handles
    // are closed.
    return child.dwProcessId;
}
unsigned long ownProcess() { return GetCurrentProcessId(); }
#else
// A process id that belonged to a process that has ended.
pid_t endedProcess() {
    // The child leaves at once with _exit, so the forked copy runs none of the parent's exit
    // handlers or test state.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // waitpid has reaped the child, so its pid names no running process, not even a zombie.
    return child;
}
pid_t ownProcess() { return ::getpid(); }
#endif

// The names are sorted so the comparison with the sorted expected list does not depend on the
// order directory_iterator yields.
std::vector<std::string> entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileIo, OnlyOurOwnLeftoversOfEndedSavesAreRemoved) {
    // Every name meant to be removed is built from this id.
    const std::string dead = std::to_string(endedProcess());
    ASSERT_NE(dead, "0");
    const std::string alive = std::to_string(ownProcess());
    struct Case {
        std::string name;
        bool removed;
    };
    // removed true means removeStaleTemporaries must delete that name; every other name must
    // survive.
    const std::vector<Case> cases = {
        {".korvane.xml.tmp" + dead + "_0", true},
        {".korvane.xml.tmp" + dead + "_123456", true},
        // A save still running in a live process must keep its file.
        {".korvane.xml.tmp" + alive + "_7", false},
#ifndef _WIN32
        {".korvane.xml.tmp1_7", false},  // process 1 is always there
#endif
        // Look-alikes that we never make.
        {"korvane.xml.tmp" + dead + "_0", false},
        {".korvane.xml.tmp" + dead + "_", false},
        {".korvane.xml.tmp" + dead + "_0.bak", false},
        {".korvane.xml.tmp_" + dead + "_0", false},
        {".korvane.xml.tmpx_0", false},
        {".other.xml.tmp" + dead + "_0", false},
#ifndef _WIN32  // names differing only in case are one file there
        {".korvane.xml.TMP" + dead + "_0", false},
#endif
        // The copy of the library an export of an earlier version made.
        {".korvane.xml.export-" + dead + "-3", true},
        {".korvane.xml.export-" + alive + "-3", false},
        {".korvane.xml.export-" + dead + "_3", false},
        {".other.xml.export-" + dead + "-3", false},
    };
    TempFolder tmp;
    writeFile(tmp / "korvane.xml", "<lib/>");
    // The library itself must always survive, so it starts the expected list.
    std::vector<std::string> kept = {"korvane.xml"};
    for (const Case& c : cases) {
        writeFile(tmp / c.name, "partial");
        if (!c.removed) kept.push_back(c.name);
    }
    // A folder of that name is nothing we made either.
    std::filesystem::create_directory(tmp / (".korvane.xml.tmp" + dead + "_9"));
    // A directory with a matching name is still expected to stay.
    kept.push_back(".korvane.xml.tmp" + dead + "_9");
    std::sort(kept.begin(), kept.end());

    // Only the library path is passed; the leftovers are found beside it by name.
    detail::removeStaleTemporaries(tmp / "korvane.xml");
    EXPECT_EQ(entries(tmp.path()), kept);
    EXPECT_EQ(readFile(tmp / "korvane.xml"), "<lib/>");
}

TEST(FileIo, OpeningADocumentClearsLeftoversOfSavesThatWereKilled) {
    TempFolder tmp;
    writeFile(tmp / "korvane.xml", "<lib/>");
    const std::string dead = std::to_string(endedProcess());
    // One leftover is cut short and one is complete; both must go, so removal does not depend on
    // content.
    writeFile(tmp / (".korvane.xml.tmp" + dead + "_0"), "<li");
    writeFile(tmp / (".korvane.xml.tmp" + dead + "_1"), "<lib/>");
    ConfigDocument doc;
    // Loading alone has to trigger the cleanup; nothing else is called.
    ASSERT_TRUE(doc.load(tmp / "korvane.xml").ok());
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"korvane.xml"});
}

TEST(FileIo, ReadingGivesEveryByteWhateverTheSizeSaid) {
    TempFolder tmp;
    // The sizes are empty, one byte, a power of two, and a size that is no multiple of it.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65536}, std::size_t{200001}}) {
        SCOPED_TRACE(size);
        std::string text(size, 'x');
        // Every 97th byte gets a letter, so a chunk read twice or out of place differs from the
        // source.
        for (std::size_t i = 0; i < size; i += 97) text[i] = static_cast<char>('a' + i % 26);
        writeFile(tmp / "f.xml", text);
        std::string error;
        // error is filled only on failure and is printed by the assertion.
        const auto read = detail::readWholeFile(tmp / "f.xml", error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(*read, text);
    }
#ifdef __linux__
    // A file whose size says 0 but that has content (as those the system
    // makes up) is read to its end.
    std::string error;
    // Files under /proc report size 0 yet have content, so a reader that trusted the size would
    // return nothing.
    const auto status = detail::readWholeFile("/proc/self/status", error);
    ASSERT_TRUE(status) << error;
    EXPECT_NE(status->find("Name:"), std::string::npos);
#endif
}

TEST(FileIo, WritesLeaveOnlyTheirTarget) {
    TempFolder tmp;
    struct Case {
        const char* what;
        std::string (*write)(const std::filesystem::path& target);
        std::string content;
    };
    // Each case returns an error text that is empty on success, then the file must hold content
    // and stand alone in the folder.
    const std::vector<Case> cases = {
        {"replace", [](const std::filesystem::path& t) { return detail::writeFileAtomically(t, "new"); },
         "new"},
        {"create",
         [](const std::filesystem::path& t) {
             bool existed = false;
             std::filesystem::remove(t);
             // The target is removed first, so the exclusive create has nothing in its way.
             return detail::createFileExclusively(t, "made", existed);
         },
         "made"},
        {"create refused",
         [](const std::filesystem::path& t) {
             bool existed = false;
             // This runs after "create", so the file already holds "made"; the call must report
             // existed, and the content stays "made".
             std::string err = detail::createFileExclusively(t, "other", existed);
             // If existed stayed false, a non-empty message is returned so that the EXPECT_EQ
             // against "" fails.
             return existed ? err : std::string("created over an existing file");
         },
         "made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.write(tmp / "f.xml"), "");
        EXPECT_EQ(readFile(tmp / "f.xml"), c.content);
        EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"f.xml"});
    }
}

// Bringing pages in ahead must leave every byte as it was, wherever the
// range starts and ends; the parser, taking its memory that way, reads a
// document as it always did.
TEST(MemoryPages, BringingPagesInChangesNoByte) {
    std::vector<unsigned char> block(300000);
    // i * 7 + 3, cut to a byte, gives a varying pattern, so a page that was zeroed or rewritten
    // would not compare equal.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 7 + 3);
    const std::vector<unsigned char> before = block;
    // The ranges are empty, small and unaligned, crossing the 4096 boundary, and nearly the whole
    // block.
    const std::pair<std::size_t, std::size_t> ranges[] = {{0, 0}, {1, 100}, {4095, 5000}, {100, 299900}};
    for (const auto& [from, size] : ranges) {
        prefault(block.data() + from, size);
        ASSERT_EQ(block, before) << from << "+" << size;
    }
    // A null start with a nonzero size must return without a fault.
    prefault(nullptr, 4096);

    // After this, pugixml must parse the document and write it back byte for byte (raw format, no
    // declaration) as it does without it.
    prefaultXmlMemory();
    std::string xml = "<lib>";
    for (int i = 0; i < 5000; ++i) xml += "<set name=\"S" + std::to_string(i) + "\"><element/></set>";
    xml += "</lib>";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    EXPECT_STREQ(doc.child("lib").last_child().attribute("name").value(), "S4999");
    std::ostringstream written;
    doc.save(written, "", pugi::format_raw | pugi::format_no_declaration);
    EXPECT_EQ(written.str(), xml);
}

}  // namespace
}  // namespace korvane
