#pragma once
// What the tool takes from the editor when the command line leaves it out:
// the working library in the editor's data folder, the two MIDI interfaces
// chosen in the editor and the pacing set there, all read from the same
// places the editor uses (read only: the tool never writes them).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transfer_state_machine.h"

namespace korvane::cli {

struct ToolPaths {
    std::filesystem::path library;        // the working library (korvane.xml)
    std::filesystem::path motorProfiles;  // the working motor profile document
    std::filesystem::path logFolder;      // the editor's log files
    std::string settings;                 // the settings file (or where the store lives)
};
ToolPaths toolPaths();

// What the user chose in the editor. refusal is set when the settings store
// could not be read (a folder, a named pipe ... in place of its file); the
// other fields then hold the defaults.
struct EditorChoices {
    std::string in, out;
    TransferPacing pacing;
    std::string refusal;  // a sentence for the user, or empty
};
EditorChoices readEditorChoices();

// Fills the ports the command line did not give with the editor's choice.
// False, with the reason on standard error, when one was needed and the
// settings store could not be read. A port the editor has no choice for
// stays empty (the caller asks for the option).
bool takeEditorPorts(std::string& outName, bool& haveOut, std::string& inName, bool& haveIn);

// The library a command works on: the one given, or the working library.
// Nothing when the working library does not exist (said on standard error).
std::optional<std::string> libraryOrDefault(const std::optional<std::string>& given);

// Puts the working library in front of the arguments of "COMMAND [LIBRARY]
// CONFIGURATION" when the library was left out (wanted is the count with
// it). The exit code, said on standard error, when that cannot be: a lone
// argument that looks like a library (1), no working library (2).
std::optional<int> withDefaultLibrary(std::vector<std::string>& positional, std::size_t wanted,
                                      const std::filesystem::path& library);

// Whether a lone argument where a configuration name belongs looks like a
// library instead (an existing file, or a name ending in .xml or .def): the
// user then forgot the configuration.
bool looksLikeLibrary(const std::string& argument);

// The milliseconds of --packet-pause: a whole number 0..1000, else nothing.
std::optional<int> packetPauseValue(std::string_view text);

}  // namespace korvane::cli
