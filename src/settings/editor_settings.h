#pragma once
// The editor's settings store: the language, the two MIDI interfaces and the
// last motor profile, in ~/.config/vandrell/Korvane.conf here and under the
// registry key Software\vandrell\Korvane on Windows.
//
// Qt opens and reads the settings files while the settings object is made.
// A named pipe in their place would make that wait for a writer that never
// comes, and the editor would hang before its window is painted; a folder or
// a device there can never hold settings either. So every file behind the
// store is looked at first, and one that is not a plain file is refused:
// the editor then works with its defaults and keeps nothing.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QSettings;

namespace korvane {

// What stands at path when it is something other than a plain file ("a
// folder", "a named pipe", ...), followed through symbolic links; nothing when
// it is a plain file or when there is nothing there (a missing file only
// means the defaults apply).
std::optional<std::string> refusedSettingsFile(const std::filesystem::path& path);

// The files Qt reads for the editor's settings, the user's own file first,
// then the shared fallbacks. Empty where the store is not made of files.
QStringList editorSettingsFiles();

// Keys of the values the command-line tool shares with the editor: the two
// interfaces chosen in the interface dialog, and the pacing of transfers
// (milliseconds; missing means the program's own pace).
inline constexpr const char* kInterfaceInKey = "MIDI/InterfaceIn";
inline constexpr const char* kInterfaceOutKey = "MIDI/InterfaceOut";
inline constexpr const char* kPacketPauseKey = "MIDI/PacketPauseMs";
inline constexpr const char* kQueryIntervalKey = "MIDI/QueryIntervalMs";

class EditorSettings {
public:
    // Looks at the files and opens the store when they can be read; a
    // refused file is written to the log.
    EditorSettings();
    ~EditorSettings();
    EditorSettings(const EditorSettings&) = delete;
    EditorSettings& operator=(const EditorSettings&) = delete;

    // The stored value, or fallback when there is none or the store was refused.
    QVariant value(const QString& key, const QVariant& fallback = QVariant()) const;
    // Stores value at once. False, with a log line that names the key and the
    // reason, when it could not be kept.
    bool setValue(const QString& key, const QVariant& value);

    // Empty when the store could be opened; otherwise the refused file, for
    // the user to be told.
    const QString& refusedFile() const { return refusedFile_; }

private:
    std::unique_ptr<QSettings> store_;
    QString refusedFile_;
};

}  // namespace korvane
