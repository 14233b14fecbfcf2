/*
 * Supplies the tool's defaults from where the editor keeps them. toolPaths names the working
 * library, motor profiles, log folder and settings location, the first three under the program's
 * data folder. readEditorChoices reads the chosen ports and pacing from the editor's settings
 * store. takeEditorPorts, libraryOrDefault and withDefaultLibrary fill in what the command line
 * left out, writing the reason to standard error when they cannot. Builds with
 * KORVANE_CLI_WITHOUT_EVENT_LOOP defined read no settings, so the settings path stays empty and
 * the choices keep their defaults.
 */
#include "cli_defaults.h"

#include <iostream>
#include <system_error>

#include "data_files.h"
#include "program_log.h"
#include "texts.h"
// The editor's settings store is Qt's; a build without Qt has no editor to
// take choices from, so the ports and the pause must be given.
#ifndef KORVANE_CLI_WITHOUT_EVENT_LOOP
#include <QSettings>

#include "editor_settings.h"
#include "transfer_pacing_settings.h"
#endif

namespace korvane::cli {
namespace {

constexpr std::string_view kLanguage = "en";

// True also for an empty end; a string shorter than end is rejected first, so the offset s.size()
// - end.size() never underflows.
bool endsWith(const std::string& s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

ToolPaths toolPaths() {
    ToolPaths p;
    const std::filesystem::path data = programDataFolder();
    p.library = data / kWorkingConfigFile;
    p.motorProfiles = data / kWorkingMotorProfileFile;
    p.logFolder = data / "logs";
#ifndef KORVANE_CLI_WITHOUT_EVENT_LOOP
    const QStringList files = editorSettingsFiles();
    // When the store is made of files, the first one listed is reported as the settings file.
    if (!files.isEmpty()) {
        p.settings = files.front().toStdString();
    } else {
        // Not made of files here (the registry on Windows): Qt names the place.
        p.settings = QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("vandrell"),
                               QStringLiteral("Korvane"))
                         .fileName()
                         .toStdString();
    }
#endif
    return p;
}

EditorChoices readEditorChoices() {
    EditorChoices c;
#ifndef KORVANE_CLI_WITHOUT_EVENT_LOOP
    const EditorSettings settings;
    // A refused store stops the read at once, so in, out and pacing keep their defaults and only
    // refusal is set.
    if (!settings.refusedFile().isEmpty()) {
        const std::string file = settings.refusedFile().toStdString();
        // refusedSettingsFile may give no reason, and "not a plain file" is said then.
        const std::string what = refusedSettingsFile(file).value_or("not a plain file");
        c.refusal = textWithAll("cli2.settingsRefused", kLanguage, {file, what});
        return c;
    }
    c.in = settings.value(QString::fromLatin1(kInterfaceInKey)).toString().toStdString();
    c.out = settings.value(QString::fromLatin1(kInterfaceOutKey)).toString().toStdString();
    c.pacing = storedTransferPacing(settings);
#endif
    return c;
}

bool takeEditorPorts(std::string& outName, bool& haveOut, std::string& inName, bool& haveIn) {
    // When both ports were given on the command line, the settings are never opened, so an
    // unreadable store cannot fail a call that needs nothing from it.
    if (haveOut && haveIn) return true;
    const EditorChoices choices = readEditorChoices();
    if (!choices.refusal.empty()) {
        std::cerr << "korvane: " << choices.refusal << "\n";
        return false;
    }
    // A port given on the command line always wins; an empty editor choice leaves its flag false
    // for the caller to ask for.
    if (!haveOut && !choices.out.empty()) {
        outName = choices.out;
        haveOut = true;
    }
    if (!haveIn && !choices.in.empty()) {
        inName = choices.in;
        haveIn = true;
    }
    return true;
}

std::optional<std::string> libraryOrDefault(const std::optional<std::string>& given) {
    if (given) return given;
    const std::filesystem::path library = toolPaths().library;
    std::error_code ec;
    // The error_code overload keeps a failed check from throwing; a path that cannot be examined
    // then counts as missing.
    if (!std::filesystem::exists(library, ec)) {
        std::cerr << "korvane: " << textWith("cli2.noWorkingLibrary", kLanguage, library.string()) << "\n";
        return std::nullopt;
    }
    return library.string();
}

std::optional<int> withDefaultLibrary(std::vector<std::string>& positional, std::size_t wanted,
                                      const std::filesystem::path& library) {
    // The library is inserted only when exactly one argument is missing; any other count is left
    // for the caller to reject. E.g. wanted 2 and [Live] becomes [library, Live].
    if (positional.size() + 1 != wanted) return std::nullopt;
    // A single argument that looks like a library means the configuration was forgotten, so
    // nothing is inserted and 1 is returned.
    if (wanted == 2 && looksLikeLibrary(positional.front())) {
        std::cerr << "korvane: " << textWith("cli2.needsConfiguration", kLanguage, positional.front()) << "\n"
                  << text("cli.seeHelp", kLanguage) << "\n";
        return 1;
    }
    std::error_code ec;
    if (!std::filesystem::exists(library, ec)) {
        std::cerr << "korvane: " << textWith("cli2.noWorkingLibrary", kLanguage, library.string()) << "\n";
        return 2;
    }
    positional.insert(positional.begin(), library.string());
    return std::nullopt;
}

bool looksLikeLibrary(const std::string& argument) {
    if (endsWith(argument, ".xml") || endsWith(argument, ".def")) return true;
    std::error_code ec;
    // A name without those endings still counts when a regular file of that name exists.
    return std::filesystem::is_regular_file(argument, ec);
}

std::optional<int> packetPauseValue(std::string_view text) {
    // Four digits at most bound the value to 9999, so value * 10 never overflows an int; signs,
    // spaces and every other non-digit are refused. E.g. "250" builds 2, 25, then 250.
    if (text.empty() || text.size() > 4) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // The range check comes after conversion, with TransferPacing::kMaxPacketPauseMs as the upper
    // bound.
    if (value > TransferPacing::kMaxPacketPauseMs) return std::nullopt;
    return value;
}

}  // namespace korvane::cli
