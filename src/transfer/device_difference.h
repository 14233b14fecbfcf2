#pragma once
// What each side sends, element by element, when the device's stored packets
// are compared with the library's: the labels of the overview, read from the
// packets themselves, so the line says what the device really holds.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "configuration_overview.h"
#include "device_dump.h"
#include "sysex.h"

namespace korvane {

// The label of what one configuration packet (command 01 or 02) makes its
// element send; "" when the packet cannot be read.
std::string packetLabel(const ByteString& packet, std::string_view language);

// The comparison's states with both labels (library first, device second).
// A packet with a wrong checksum differs, its side labelled as damaged.
std::array<message::ElementDifference, 64> deviceDifferences(const std::vector<ByteString>& libraryPackets,
                                                             const DeviceDump& dump,
                                                             const ConfigComparison& comparison,
                                                             std::string_view language);

// The line for one element of a device comparison: "Library: CC 7 · ch 1 —
// device: CC 11 · ch 2"; "" where both sides agree.
std::string deviceDifferenceLine(const message::ElementDifference& difference, std::string_view language);

}  // namespace korvane
