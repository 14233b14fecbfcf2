/*
 * Tests provisionDataFolder, which creates the data folder with any missing parent levels and
 * copies each default document from the program folder to its working name there: korvane.def to
 * korvane.xml and motorprofile.def to motorprofile.mp. A copy happens only when the working
 * document is absent. Each test starts from fresh defaults written in SetUp and calls
 * provisionDataFolder. It then checks the per-document outcome in the ProvisionReport against what
 * is on disk. provisionMessage and provisionFolderMessage turn a report into user text, which is
 * empty for a plain copy.
 */
#include "data_files.h"

#include <gtest/gtest.h>

#include "file_size_limit.h"
#include "temp_folder.h"
#include "test_platform.h"

namespace korvane {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

class Provisioning : public ::testing::Test {
protected:
    // Every test starts with both defaults in place; a test removes or rewrites one to set up its
    // case.
    void SetUp() override {
        std::filesystem::create_directory(program());
        writeFile(program() / "korvane.def", "<lib>default</lib>");
        writeFile(program() / "motorprofile.def", "<mp>default</mp>");
    }
    std::filesystem::path program() const { return tmp / "program"; }
    // Deliberately several levels that do not exist yet.
    std::filesystem::path data() const { return tmp / "common" / "appdata" / "Pellux3"; }

    // Every path the tests touch lies under this folder, so each test runs in its own directory
    // tree.
    TempFolder tmp;
};

TEST_F(Provisioning, FirstRunCreatesFolderAndBothDocuments) {
    const ProvisionReport r = provisionDataFolder(data(), program());
    EXPECT_TRUE(r.folderReady);
    EXPECT_EQ(r.configuration.outcome, ProvisionOutcome::Copied);
    EXPECT_EQ(r.motorProfiles.outcome, ProvisionOutcome::Copied);
    EXPECT_EQ(r.configuration.target, data() / "korvane.xml");
    EXPECT_EQ(readFile(data() / "korvane.xml"), "<lib>default</lib>");
    EXPECT_EQ(readFile(data() / "motorprofile.mp"), "<mp>default</mp>");
    EXPECT_TRUE(provisionMessage(r.configuration, "de").empty());
    // Only the two documents: no temporary files are left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data()), {}), 2);
}

TEST_F(Provisioning, LaterRunsNeverOverwriteWorkingDocuments) {
    // The first run copies both defaults; then the user edits the working copy and both defaults
    // get newer content.
    provisionDataFolder(data(), program());
    writeFile(data() / "korvane.xml", "<lib>edited by the user</lib>");
    writeFile(program() / "korvane.def", "<lib>newer default</lib>");
    writeFile(program() / "motorprofile.def", "<mp>newer default</mp>");

    const ProvisionReport r = provisionDataFolder(data(), program());
    EXPECT_EQ(r.configuration.outcome, ProvisionOutcome::AlreadyPresent);
    EXPECT_EQ(r.motorProfiles.outcome, ProvisionOutcome::AlreadyPresent);
    EXPECT_EQ(readFile(data() / "korvane.xml"), "<lib>edited by the user</lib>");
    // The motor profiles keep the old default, so newer defaults never flow into an existing
    // document.
    EXPECT_EQ(readFile(data() / "motorprofile.mp"), "<mp>default</mp>");

    // Only a missing document is made again; the other stays as it is.
    std::filesystem::remove(data() / "motorprofile.mp");
    const ProvisionReport again = provisionDataFolder(data(), program());
    EXPECT_EQ(again.configuration.outcome, ProvisionOutcome::AlreadyPresent);
    // Only the removed document is copied again, and it now gets the newer default.
    EXPECT_EQ(again.motorProfiles.outcome, ProvisionOutcome::Copied);
    EXPECT_EQ(readFile(data() / "motorprofile.mp"), "<mp>newer default</mp>");
    EXPECT_EQ(readFile(data() / "korvane.xml"), "<lib>edited by the user</lib>");
}

TEST_F(Provisioning, MissingDefaultIsReportedNotInvented) {
    // Without its default, the configuration is reported and not made up, while the motor profiles
    // still copy independently.
    std::filesystem::remove(program() / "korvane.def");
    const ProvisionReport r = provisionDataFolder(data(), program());
    EXPECT_EQ(r.configuration.outcome, ProvisionOutcome::DefaultMissing);
    EXPECT_EQ(r.motorProfiles.outcome, ProvisionOutcome::Copied);
    EXPECT_FALSE(std::filesystem::exists(data() / "korvane.xml"));
    const std::string msg = provisionMessage(r.configuration, "en");
    // The message must name both the source and the target path so the user can find them.
    EXPECT_NE(msg.find((program() / "korvane.def").string()), std::string::npos) << msg;
    EXPECT_NE(msg.find((data() / "korvane.xml").string()), std::string::npos) << msg;
}

TEST_F(Provisioning, DataFolderBlockedByAFile) {
    std::filesystem::create_directories(data().parent_path());
    // A plain file sits where the data folder should be, so the folder cannot be created and no
    // copy can succeed.
    writeFile(data(), "not a folder");
    const ProvisionReport r = provisionDataFolder(data(), program());
    EXPECT_FALSE(r.folderReady);
    EXPECT_FALSE(provisionFolderMessage(r, data(), "de").empty());
    EXPECT_EQ(r.configuration.outcome, ProvisionOutcome::CopyFailed);
    EXPECT_FALSE(r.configuration.error.empty());
    // Provisioning must leave the blocking file's content untouched.
    EXPECT_EQ(readFile(data()), "not a folder");
}

TEST_F(Provisioning, FileSizeLimitIsNamedAsTheCause) {
    KORVANE_NEEDS_FILE_SIZE_LIMIT();
    // Room for the motor profiles (16 bytes), not for the library (18).
    ProvisionReport r;
    {
        // The block ends the limit object's lifetime before the checks below read any files.
        const test::FileSizeLimit limit(17);
        r = provisionDataFolder(data(), program());
    }
    EXPECT_EQ(r.configuration.outcome, ProvisionOutcome::CopyFailed);
    EXPECT_EQ(r.motorProfiles.outcome, ProvisionOutcome::Copied);
    // A copy that fails leaves no partial working document behind.
    EXPECT_FALSE(std::filesystem::exists(data() / "korvane.xml"));
    // The English text states the limit, the default's size of 18 bytes and both paths, and it
    // names ulimit as the cause.
    EXPECT_EQ(provisionMessage(r.configuration, "en"),
              "The editor may write no file larger than 17 bytes (the file size limit of this process, "
              "ulimit -f). " +
                  (program() / "korvane.def").string() + " has 18 bytes and so was not copied to " +
                  (data() / "korvane.xml").string() + ". Raise the limit and start the editor again.");
}

TEST_F(Provisioning, ExistingEvenIfBrokenLinkCountsAsPresent) {
    std::filesystem::create_directories(data());
    if (!testing::symlinksAvailable(data())) GTEST_SKIP() << "no symbolic links on this system";
    // The link's target never exists, so the link is present but broken.
    std::filesystem::create_symlink(tmp / "nowhere.xml", data() / "korvane.xml");
    const ProvisionReport r = provisionDataFolder(data(), program());
    EXPECT_EQ(r.configuration.outcome, ProvisionOutcome::AlreadyPresent);
    EXPECT_TRUE(std::filesystem::is_symlink(data() / "korvane.xml"));
    // Provisioning neither replaces the link nor writes through it to create its target.
    EXPECT_FALSE(std::filesystem::exists(tmp / "nowhere.xml"));
}

}  // namespace
}  // namespace korvane
