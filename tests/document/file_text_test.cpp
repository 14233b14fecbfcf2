/*
 * Tests FileText, a text held as shared read-only string parts. Equality and size follow only the
 * joined bytes, not where the parts break, and empty or null parts count for nothing. Written
 * through its views with writeFileAtomically, the file holds exactly the joined text. A write cut
 * short by a file size limit leaves the old file unchanged.
 */
#include "file_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_io.h"
#include "file_size_limit.h"
#include "temp_folder.h"

namespace korvane {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

FileText::Part part(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

TEST(FileText, EqualityFollowsTheBytesWhereverThePartsEnd) {
    const FileText::Part shared = part("<set name=\"A\"/>");
    struct Case {
        const char* what;
        FileText a;
        FileText b;
        bool equal;
    };
    const Case cases[] = {
        {"same parts", FileText({part("ab"), shared}), FileText({part("ab"), shared}), true},
        {"other boundaries", FileText({part("a"), part("bc"), part("d")}), FileText({part("abc"), part("d")}),
         true},
        {"empty parts ignored", FileText({part(""), part("ab"), nullptr, part("")}), FileText("ab"), true},
        {"shared part, other text beside it", FileText({part("x"), shared}), FileText({part("y"), shared}),
         false},
        {"difference in the last byte", FileText({part("abc"), part("d")}),
         FileText({part("ab"), part("ce")}), false},
        {"longer", FileText("abc"), FileText("ab"), false},
        {"both empty", FileText(), FileText(std::vector<FileText::Part>{part("")}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is checked in both directions and against the joined string, so equality is
        // symmetric and agrees with plain comparison.
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
        EXPECT_EQ(c.a == c.b.joined(), c.equal);
        EXPECT_EQ(c.a.size(), c.a.joined().size());
    }
}

TEST(FileText, WrittenInPartsTheFileHoldsTheJoinedText) {
    TempFolder tmp;
    // More parts than one system call takes, some empty, some large.
    std::vector<FileText::Part> parts;
    // Every 7th part is empty, including i = 0. Every 50th part that is not also a multiple of 7
    // holds 70000 bytes; the rest hold 3. For example, i = 50 gives 70000 bytes of 'y', and i =
    // 350 is empty.
    for (int i = 0; i < 700; ++i)
        parts.push_back(
            part(i % 7 == 0 ? std::string() : std::string(i % 50 == 0 ? 70000 : 3, char('a' + i % 26))));
    const FileText text(parts);
    const auto views = text.views();
    ASSERT_EQ(detail::writeFileAtomically(tmp / "f.xml", views), "");
    EXPECT_EQ(readFile(tmp / "f.xml"), text.joined());

    KORVANE_NEEDS_FILE_SIZE_LIMIT();
    // A disk that fills up half way leaves the old file as it was.
    writeFile(tmp / "g.xml", "old");
    {
        // Twelve parts of 70000 bytes make over 840000 bytes, far past the 100000 limit, so the
        // write fails part way.
        const test::FileSizeLimit full(100000);
        EXPECT_NE(detail::writeFileAtomically(tmp / "g.xml", views), "");
    }
    // The limit ends with the block above, so reading is no longer restricted.
    EXPECT_EQ(readFile(tmp / "g.xml"), "old");
}

}  // namespace
}  // namespace korvane
