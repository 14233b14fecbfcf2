#pragma once
// .syx files: SysEx messages stored back to back as raw bytes, the form other
// MIDI tools load and send.
//
// A configuration is written as exactly the SysEx a send hands to the
// device: its element packets (command 01) in ascending element number, then
// the store command F0 7D 03 F7, so that a tool that plays the file leaves
// the device holding the configuration as the editor would. The restart
// that ends the editor's send is a lone FF byte, no SysEx message, and is not
// written. A motor profile is written as its nine packets (command 04), like
// the profile send; storing them is a button of its own and not part of it.
//
// Reading a file back into a configuration takes two shapes:
//   - what a send produces: packets 01, one per element, optionally closed
//     by the store command;
//   - a dump as the device answers the configuration request: packets 02
//     with the request frame F0 7D 02 F7 as the last message (version
//     replies in between are skipped, as when the dump arrives over MIDI).
// Everything else is refused as a whole, naming what was found and the byte
// offset where it starts, so nothing half-read reaches the library. The
// packets become messages the way the read-back makes them (planImport).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device_reading.h"
#include "sysex.h"

namespace korvane {

struct EncodeResult;

// The bytes of a .syx file of a configuration that encoded: its packets,
// then the store command.
ByteString configurationSyx(const EncodeResult& encoded);

// The bytes of a .syx file of motor profile packets: the packets joined.
ByteString packetsSyx(const std::vector<ByteString>& packets);

// Writes bytes to path through the program's atomic write: the file is
// either the old one or the whole new one. "" on success, else the reason.
std::string writeSyxFile(const std::filesystem::path& path, const ByteString& bytes);

// Why a file was refused: a text of the table with its values, and the byte
// offset (0-based) of what did not fit.
struct SyxRefusal {
    std::string key;
    std::vector<std::string> values;  // the text's placeholders, after the element's name
    std::size_t offset = 0;
    // The element the refused packet is for (-1: a number beyond the
    // surface's), named first in the text; none when no packet is concerned.
    std::optional<int> element;
    // "Byte N: ..." in the language given.
    std::string text(std::string_view language) const;
};

struct SyxConfiguration {
    bool dump = false;          // read as a device dump (02 packets, end marker)
    bool storeCommand = false;  // a send-shaped file closed by the store command
    // The data packets as the editor sends them (command 01), in file order.
    std::vector<ByteString> packets;
    ImportPlan plan;  // every packet read; no faulty or unreadable ones
};

struct SyxReading {
    std::optional<SyxConfiguration> configuration;
    std::optional<SyxRefusal> refusal;
    bool ok() const { return configuration.has_value(); }
};

// Reads a configuration .syx file (see above). Exactly one of the two
// results is set.
SyxReading readConfigurationSyx(std::span<const std::uint8_t> bytes);

// The same for a file on disk; a file that cannot be read is refused at
// offset 0 with the system's reason.
SyxReading readConfigurationSyxFile(const std::filesystem::path& path);

// A name for the configuration made of a file: its base name without the
// extension.
std::string syxConfigurationName(const std::filesystem::path& path);

}  // namespace korvane
