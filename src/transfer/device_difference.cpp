/*
 * Builds, for each of the 64 elements, a pair of labels saying what the library's packet and the
 * device's stored packet make that element send, plus a difference state taken from an existing
 * comparison. packetLabel decodes a packet, reads its payload and turns the record into a label,
 * giving an empty string when any of these steps fails. deviceDifferences fills the library labels
 * first, then the device labels, then the states, and deviceDifferenceLine formats one entry.
 */
#include "device_difference.h"

#include "device_reading.h"
#include "message_words.h"
#include "texts.h"
#include "typed_message.h"

namespace korvane {

std::string packetLabel(const ByteString& packet, std::string_view language) {
    const DecodedPacket decoded = DecodeDataPacket(packet);
    if (decoded.fault != PacketFault::None) return {};
    const ElementReading reading = readConfigPayload(decoded.payload);
    if (!reading.ok()) return {};
    return message::label(message::readRecord(reading.message), language);
}

std::array<message::ElementDifference, 64> deviceDifferences(const std::vector<ByteString>& libraryPackets,
                                                             const DeviceDump& dump,
                                                             const ConfigComparison& comparison,
                                                             std::string_view language) {
    using D = message::ElementDifference;
    std::array<D, 64> out{};
    for (const ByteString& packet : libraryPackets) {
        const DecodedPacket d = DecodeDataPacket(packet);
        // The payload's first byte is the element number. Packets that fail to decode, are empty
        // or name an element past 63 are skipped, leaving that slot's label empty. A later library
        // packet for the same element overwrites an earlier one's label.
        if (d.fault != PacketFault::None || d.payload.empty() || d.payload[0] > 63) continue;
        out[d.payload[0]].first = packetLabel(packet, language);
    }
    for (const DumpPacket& p : dump.packets) {
        // Dump packets whose index is unknown (negative) or out of range get no slot.
        if (p.index < 0 || p.index > 63) continue;
        out[static_cast<std::size_t>(p.index)].second =
            p.ok() ? packetLabel(p.packet, language) : std::string(text("overview.compare.faulty", language));
    }
    for (std::size_t n = 0; n < out.size(); ++n) {
        switch (comparison.states[n]) {
            case ElementState::Unassigned:
                out[n].state = D::State::Neither;
                break;
            case ElementState::Same:
                out[n].state = D::State::Same;
                break;
            case ElementState::Different:
            // A packet marked faulty is treated as a difference, like Different.
            case ElementState::Faulty:
                out[n].state = D::State::Differs;
                break;
            case ElementState::OnlyInLibrary:
                out[n].state = D::State::OnlyFirst;
                break;
            case ElementState::OnlyOnDevice:
                out[n].state = D::State::OnlySecond;
                break;
        }
    }
    return out;
}

std::string deviceDifferenceLine(const message::ElementDifference& difference, std::string_view language) {
    // The library side comes first and the device side second, matching the order of first and
    // second in the entry.
    return message::differenceLine(difference, text("overview.compare.library", language),
                                   text("overview.compare.device", language), language);
}

}  // namespace korvane
