/*
 * Sets up the data folder by copying each default shipped beside the program into that folder
 * under its working name, unless something already holds that name. provisionDataFolder creates
 * the folder and runs provisionOne for the configuration and for the motor profiles, collecting
 * each outcome in a ProvisionReport. provisionMessage and provisionFolderMessage then turn
 * failures in that report into user text in the given language, and give empty text when nothing
 * went wrong.
 */
#include "data_files.h"

#include <system_error>

#include "file_io.h"
#include "texts.h"

namespace korvane {
namespace {

ProvisionedFile provisionOne(const std::filesystem::path& programFolder, std::string_view defaultName,
                             const std::filesystem::path& dataFolder, std::string_view workingName) {
    ProvisionedFile f;
    f.source = programFolder / std::string(defaultName);
    f.target = dataFolder / std::string(workingName);
    std::error_code ec;
    // symlink_status: a dangling link still occupies the name and is left
    // alone like any other existing working document.
    if (std::filesystem::exists(std::filesystem::symlink_status(f.target, ec))) {
        f.outcome = ProvisionOutcome::AlreadyPresent;
        return f;
    }
    // Checked only after the target, so an existing working document counts as AlreadyPresent even
    // when its default is gone.
    if (!std::filesystem::exists(f.source, ec)) {
        f.outcome = ProvisionOutcome::DefaultMissing;
        return f;
    }
    std::string error;
    auto bytes = detail::readWholeFile(f.source, error);
    if (!bytes) {
        f.outcome = ProvisionOutcome::CopyFailed;
        f.error = std::move(error);
        return f;
    }
    bool existed = false;
    // Another process may create the target after the check above; createFileExclusively then
    // leaves it alone and sets existed, which is reported as AlreadyPresent rather than Copied.
    error = detail::createFileExclusively(f.target, *bytes, existed);
    if (!error.empty()) {
        f.outcome = ProvisionOutcome::CopyFailed;
        f.error = std::move(error);
        // Size and limit are kept only when the default exceeds the process's file size limit. For
        // example, a 2 MB default under a 1 MB limit lets the message name both numbers.
        if (const auto limit = detail::fileSizeLimit(); limit && bytes->size() > *limit) {
            f.size = bytes->size();
            f.sizeLimit = limit;
        }
    } else {
        f.outcome = existed ? ProvisionOutcome::AlreadyPresent : ProvisionOutcome::Copied;
    }
    return f;
}

}  // namespace

ProvisionReport provisionDataFolder(const std::filesystem::path& dataFolder,
                                    const std::filesystem::path& programFolder) {
    ProvisionReport report;
    std::error_code ec;
    std::filesystem::create_directories(dataFolder, ec);
    // is_directory decides, not ec: a folder that already exists leaves ec clear, and a plain file
    // at that path fails here with ec still clear, so not_a_directory supplies the text.
    report.folderReady = std::filesystem::is_directory(dataFolder);
    if (!report.folderReady) {
        report.folderError = ec ? ec.message() : std::make_error_code(std::errc::not_a_directory).message();
    }
    // Even without the folder both files are tried, so that each reports its
    // own state to the caller.
    report.configuration = provisionOne(programFolder, kDefaultConfigFile, dataFolder, kWorkingConfigFile);
    report.motorProfiles =
        provisionOne(programFolder, kDefaultMotorProfileFile, dataFolder, kWorkingMotorProfileFile);
    return report;
}

std::string provisionMessage(const ProvisionedFile& file, std::string_view language) {
    switch (file.outcome) {
        case ProvisionOutcome::DefaultMissing:
            return textWithAll("document.default_missing", language,
                               {file.source.string(), file.target.string()});
        case ProvisionOutcome::CopyFailed:
            // sizeLimit is set only in the size case, so its presence selects the size text over
            // the system's error text.
            if (file.sizeLimit) {
                return textWithAll("library.provision.size_limit", language,
                                   {std::to_string(*file.sizeLimit), file.source.string(),
                                    std::to_string(file.size), file.target.string()});
            }
            return textWithAll("document.copy_failed", language,
                               {file.source.string(), file.target.string(), file.error});
        case ProvisionOutcome::Copied:
        case ProvisionOutcome::AlreadyPresent:
            break;
    }
    // Copied and AlreadyPresent end here with empty text.
    return {};
}

std::string provisionFolderMessage(const ProvisionReport& report, const std::filesystem::path& dataFolder,
                                   std::string_view language) {
    if (report.folderReady) return {};
    return textWithAll("document.folder_failed", language, {dataFolder.string(), report.folderError});
}

}  // namespace korvane
