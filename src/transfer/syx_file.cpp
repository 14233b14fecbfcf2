/*
 * Writes configurations as .syx byte streams and reads such files back into a configuration that
 * can be sent or imported. Reading first cuts the bytes into F0..F7 messages. It then checks each
 * message's manufacturer, command and packet integrity, accepting a send-shaped file (config
 * packets closed by a store command) or a dump-shaped one (request packets closed by a bare
 * request), never a mix. Each accepted packet is kept in both send form and dump form, and the
 * dump form goes through readDump and planImport, so a file is read the same way as a device dump.
 * Any failure returns a SyxRefusal with a text key, values and the byte offset.
 */
#include "syx_file.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "config_encoder.h"
#include "device_dump.h"
#include "element_catalogue.h"
#include "file_io.h"
#include "texts.h"

namespace korvane {
namespace {

std::string hexByte(std::uint8_t b) { return HexBytes(ByteString{b}); }

// Unlike the read-back's version, numbers at or past kElementCount also give the unknown-element
// text.
std::string elementLabel(int element, std::string_view language) {
    if (element < 0 || element >= kElementCount)
        return std::string(text("readback.unknownElement", language));
    return Translate(Wie_lautet_EingabeElementName(element), language);
}

// Builds a reading that carries only a refusal. offset is the file position the text points to,
// and element is set when the refusal concerns one element.
SyxReading refuse(std::size_t offset, std::string key, std::vector<std::string> values = {},
                  std::optional<int> element = std::nullopt) {
    SyxReading r;
    r.refusal = SyxRefusal{std::move(key), std::move(values), offset, element};
    return r;
}

// One SysEx message of the file and where it starts.
struct Message {
    std::size_t offset = 0;
    ByteString bytes;
};

}  // namespace

// A send-shaped stream: the encoded packets followed by one store command, the shape
// readConfigurationSyx accepts.
ByteString configurationSyx(const EncodeResult& encoded) {
    ByteString out = encoded.stream;
    const ByteString store = CommandPacket(sysex::kCmdStoreConfig);
    out.insert(out.end(), store.begin(), store.end());
    return out;
}

// The packets are concatenated unchanged, with no store command appended.
ByteString packetsSyx(const std::vector<ByteString>& packets) {
    ByteString out;
    for (const auto& p : packets) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string writeSyxFile(const std::filesystem::path& path, const ByteString& bytes) {
    return detail::writeFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string SyxRefusal::text(std::string_view language) const {
    std::vector<std::string> shown;
    // The element's label, when there is one, fills the first placeholder and the values fill the
    // rest. Placeholders beyond the values stay as %s, and extra values are dropped.
    if (element) shown.push_back(elementLabel(*element, language));
    shown.insert(shown.end(), values.begin(), values.end());
    std::string body(korvane::text(key, language));
    // The placeholders of the body are filled in order; a value is never
    // searched for placeholders of its own.
    std::size_t from = 0;
    for (const auto& v : shown) {
        const auto at = body.find("%s", from);
        if (at == std::string::npos) break;
        body.replace(at, 2, v);
        from = at + v.size();
    }
    char hex[32];
    // Example: offset 300 appears as "300" and "12C", both placed before the body in the at-text.
    std::snprintf(hex, sizeof hex, "%zX", offset);
    return textWithAll("syx.refuse.at", language, {std::to_string(offset), hex, body});
}

SyxReading readConfigurationSyx(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return refuse(0, "syx.refuse.empty");

    // Cut the file into messages: every byte belongs to one F0 .. F7 frame.
    std::vector<Message> messages;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // A byte outside any frame: after the first byte, with no F0 anywhere after it, it is
        // reported as trailing; otherwise it is reported as a stray byte with its value.
        if (bytes[pos] != sysex::kStart) {
            const bool anyMore = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end(),
                                           sysex::kStart) != bytes.end();
            if (pos > 0 && !anyMore) return refuse(pos, "syx.refuse.trailing");
            return refuse(pos, "syx.refuse.outside", {hexByte(bytes[pos])});
        }
        std::size_t end = pos + 1;
        // Inside a SysEx message only data bytes may stand; any other status
        // byte than its closing F7 means the message was cut off.
        while (end < bytes.size() && bytes[end] < 0x80) ++end;
        // Running off the end without meeting any status byte means the last message lacks its F7.
        if (end == bytes.size()) return refuse(pos, "syx.refuse.truncated");
        if (bytes[end] != sysex::kEnd)
            return refuse(end, "syx.refuse.interrupted", {hexByte(bytes[end]), std::to_string(pos)});
        Message m;
        m.offset = pos;
        m.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                       bytes.begin() + static_cast<std::ptrdiff_t>(end) + 1);
        messages.push_back(std::move(m));
        // Each frame begins right after the previous one's F7, so the messages cover the file
        // without gaps.
        pos = end + 1;
    }

    SyxConfiguration config;
    bool sendShape = false;
    std::optional<std::size_t> closedAt;   // store command or end marker seen here
    std::optional<std::size_t> versionAt;  // first version reply
    std::set<int> seen;
    std::vector<ByteString> dumpMessages;  // what the read-back's dump reader is given
    for (const Message& m : messages) {
        const ByteString& b = m.bytes;
        // Three bytes can only be F0, a second byte and F7. A manufacturer mismatch is reported at
        // offset + 1, where that byte stands.
        if (b.size() < 3) return refuse(m.offset, "syx.refuse.noCommand");
        if (b[1] != sysex::kManufacturer)
            return refuse(m.offset + 1, "syx.refuse.manufacturer", {hexByte(b[1])});
        // A command needs a fourth byte: F0, manufacturer, command, F7.
        if (b.size() < 4) return refuse(m.offset, "syx.refuse.noCommand");
        const std::uint8_t command = b[2];
        // Version replies are skipped wherever they stand, even after the closing message, and
        // only the first one's offset is kept.
        if (IsVersionReply(b)) {
            // The device's acknowledgement: part of the traffic around a
            // dump, never of a configuration.
            if (!versionAt) versionAt = m.offset;
            continue;
        }
        // Nothing but version replies may follow the closing message.
        if (closedAt) {
            return refuse(m.offset, config.dump ? "syx.refuse.afterEnd" : "syx.refuse.afterStore");
        }
        // Bare means exactly F0, manufacturer, command and F7, with no body.
        const bool bare = b.size() == 4;
        if (bare && command == sysex::kCmdStoreConfig) {
            if (config.dump) return refuse(m.offset + 2, "syx.refuse.mixed");
            sendShape = true;
            config.storeCommand = true;
            closedAt = m.offset;
            continue;
        }
        // The bare request ends a dump and is handed to readDump, which needs it as the end
        // marker.
        if (bare && command == sysex::kCmdRequestConfig) {
            if (sendShape) return refuse(m.offset + 2, "syx.refuse.mixed");
            config.dump = true;
            closedAt = m.offset;
            dumpMessages.push_back(b);
            continue;
        }
        if (command == sysex::kCmdMotorProfile || command == sysex::kCmdStoreProfiles ||
            command == sysex::kCmdRequestProfiles)
            return refuse(m.offset + 2, "syx.refuse.motor", {hexByte(command)});
        const bool sendPacket = command == sysex::kCmdConfigPacket;
        const bool dumpPacket = command == sysex::kCmdRequestConfig;
        if (!sendPacket && !dumpPacket) return refuse(m.offset + 2, "syx.refuse.command", {hexByte(command)});
        // The first packet fixes the file's shape, and any later packet of the other shape is
        // refused here.
        if ((sendPacket && config.dump) || (dumpPacket && sendShape))
            return refuse(m.offset + 2, "syx.refuse.mixed");
        (sendPacket ? sendShape : config.dump) = true;

        const DecodedPacket decoded = DecodeDataPacket(b);
        switch (decoded.fault) {
            case PacketFault::None:
                break;
            case PacketFault::Frame:
                return refuse(m.offset, "syx.refuse.shortPacket");
            case PacketFault::OddBody:
                return refuse(m.offset, "syx.refuse.oddBody");
            case PacketFault::NibbleRange: {
                // The search for the first body byte above 0x0F starts after the command, so the
                // offset points at the byte that is no nibble; the final F7 bounds the search.
                std::size_t at = 3;
                while (at + 1 < b.size() && b[at] <= 0x0F) ++at;
                return refuse(m.offset + at, "syx.refuse.nibble", {hexByte(b[at])});
            }
            case PacketFault::Checksum:
                return refuse(m.offset, "syx.refuse.checksum");
        }
        const ElementReading reading = readConfigPayload(decoded.payload);
        if (!reading.ok())
            return refuse(m.offset, "syx.refuse.unreadable", {reading.problem}, reading.element);
        // Each element may appear only once; set::insert reports false on the second.
        if (!seen.insert(reading.element).second)
            return refuse(m.offset, "syx.refuse.duplicate", {}, reading.element);
        ByteString sendable = b;
        // Whatever the file's shape, config.packets hold the send command and dumpMessages hold
        // the request command, so each consumer gets its own form.
        sendable[2] = sysex::kCmdConfigPacket;
        config.packets.push_back(sendable);
        ByteString echoed = b;
        echoed[2] = sysex::kCmdRequestConfig;
        dumpMessages.push_back(std::move(echoed));
    }
    // A dump without its end marker is refused at the offset of the file's end.
    if (config.dump && !closedAt) return refuse(bytes.size(), "syx.refuse.noEndMarker");
    // A version reply is accepted only with a dump; in a send-shaped file the first one is
    // refused.
    if (!config.dump && versionAt) return refuse(*versionAt, "syx.refuse.versionReply");

    // The packets are read the one way the read-back reads a dump: a
    // send-shaped file is handed over as the device would echo it.
    if (!config.dump) dumpMessages.push_back(CommandPacket(sysex::kCmdRequestConfig));
    DeviceDump dump;
    std::string problem;
    // For a send-shaped file, the appended bare request completes the dump. Any outcome other than
    // Complete is refused with readDump's problem text, headed by the unknown-element label
    // because the element is -1.
    if (readDump(DumpKind::Configuration, dumpMessages, dump, &problem) != DumpReader::Step::Complete)
        return refuse(0, "syx.refuse.unreadable", {problem}, -1);
    config.plan = planImport(dump);
    SyxReading r;
    r.configuration = std::move(config);
    return r;
}

SyxReading readConfigurationSyxFile(const std::filesystem::path& path) {
    std::string error;
    const auto bytes = detail::readWholeFile(path, error);
    // A failed read is refused at offset 0, with the file error as its value.
    if (!bytes) return refuse(0, "syx.refuse.file", {error});
    return readConfigurationSyx(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
}

// The file name without its extension: "Live Set.syx" gives "Live Set".
std::string syxConfigurationName(const std::filesystem::path& path) { return path.stem().string(); }

}  // namespace korvane
