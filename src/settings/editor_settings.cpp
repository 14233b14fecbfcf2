#include "editor_settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <mutex>
#include <set>
#include <system_error>

#include "log_class.h"

namespace korvane {

std::optional<std::string> refusedSettingsFile(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    // A file that cannot be looked at (a folder on the way that may not be
    // entered) cannot block either: Qt finds it unreadable and says so.
    if (ec) return std::nullopt;
    switch (st.type()) {
        case std::filesystem::file_type::not_found:
        case std::filesystem::file_type::regular:
            return std::nullopt;
        case std::filesystem::file_type::directory:
            return "a folder";
        case std::filesystem::file_type::fifo:
            return "a named pipe (FIFO)";
        case std::filesystem::file_type::block:
        case std::filesystem::file_type::character:
            return "a device";
        case std::filesystem::file_type::socket:
            return "a socket";
        default:
            return "not a plain file";
    }
}

namespace {

const QString kOrganisation = QStringLiteral("vandrell");
const QString kApplication = QStringLiteral("Korvane");

// The user's own file and the lock file Qt takes beside it while writing.
constexpr int kOwnFiles = 2;

// The store is opened often (the port watch reads the chosen interfaces every
// second); a refused file is logged the first time only, and again when what
// stands there changes.
void logRefusalOnce(const std::string& line) {
    static std::mutex mutex;
    static std::set<std::string> logged;
    {
        const std::lock_guard lock(mutex);
        if (!logged.insert(line).second) return;
    }
    LogWarning(line);
}

}  // namespace

QStringList editorSettingsFiles() {
    QStringList files;
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The folders Qt reads the settings from, the user's own first: the
    // program's file, then the organisation's file shared by its programs,
    // in each of them.
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    if (folders.isEmpty()) return files;
    const QString own = folders.front() + QLatin1Char('/') + kOrganisation + QLatin1Char('/') + kApplication +
                        QStringLiteral(".conf");
    files << own << own + QStringLiteral(".lock");
    for (const QString& folder : folders) {
        if (folder != folders.front())
            files << folder + QLatin1Char('/') + kOrganisation + QLatin1Char('/') + kApplication +
                         QStringLiteral(".conf");
        files << folder + QLatin1Char('/') + kOrganisation + QStringLiteral(".conf");
    }
#endif
    return files;
}

EditorSettings::EditorSettings() {
    const QStringList files = editorSettingsFiles();
    bool fallbackRefused = false;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const std::optional<std::string> what = refusedSettingsFile(files[i].toStdString());
        if (!what) continue;
        if (i < kOwnFiles) {
            logRefusalOnce("settings: " + files[i].toStdString() + " is " + *what +
                           ", not a settings file; the defaults are used and no setting is kept");
            refusedFile_ = files[i];
            return;
        }
        logRefusalOnce("settings: " + files[i].toStdString() + " is " + *what +
                       ", not a settings file; left out");
        fallbackRefused = true;
    }
    if (fallbackRefused) {
        // The user's own file alone, in the format the store has here anyway.
        store_ = std::make_unique<QSettings>(files.front(), QSettings::IniFormat);
    } else {
        store_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, kOrganisation,
                                             kApplication);
    }
}

EditorSettings::~EditorSettings() = default;

QVariant EditorSettings::value(const QString& key, const QVariant& fallback) const {
    return store_ ? store_->value(key, fallback) : fallback;
}

bool EditorSettings::setValue(const QString& key, const QVariant& value) {
    if (!store_) {
        LogWarning("settings: " + key.toStdString() + " not kept: " + refusedFile_.toStdString() +
                   " is not a settings file");
        return false;
    }
    store_->setValue(key, value);
    store_->sync();
    if (store_->status() != QSettings::NoError) {
        LogWarning("settings: " + key.toStdString() + " not kept: " + store_->fileName().toStdString() +
                   " cannot be written");
        return false;
    }
    return true;
}

}  // namespace korvane
