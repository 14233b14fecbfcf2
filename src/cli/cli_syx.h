#pragma once
// korvane export-syx DOCUMENT CONFIGURATION --out FILE.syx
// korvane export-syx --motor MOTORDOC PROFILE --out FILE.syx
// korvane import-syx FILE.syx --into DOCUMENT [--name NAME]
//
// .syx files for other MIDI tools: a configuration as the SysEx a send
// hands to the device, a motor profile as its nine packets, and a .syx file
// (sent packets or a device dump) made a new configuration of a library.

#include <string>
#include <variant>
#include <vector>

#include "sysex.h"

namespace korvane::cli {

// argv[1] is "export-syx" / "import-syx". Each returns the tool's exit code.
int runExportSyx(int argc, char** argv);
int runImportSyx(int argc, char** argv);

// The nine packets of a profile of a motor profile document, as the editor
// sends them right after loading it; else the exit code (2 document or
// profile unknown, 3 a value outside a byte), said on standard error.
std::variant<std::vector<ByteString>, int> motorProfilePackets(const std::string& document,
                                                               const std::string& profileName);

}  // namespace korvane::cli
