/*
 * Tests for reading and writing .syx configuration files. The round-trip test takes three
 * libraries and, for each of their configurations, encodes it, exports and writes it, reads it
 * back and imports it under a new name. It then encodes the import again and also reads a device
 * dump built from the same packets. The other two tests give readConfigurationSyx hand-built byte
 * strings. One checks that each malformed input is refused with the right key and offset. The
 * other checks which flags and elements each accepted shape yields. The helpers edit copies of
 * packets, so the shared constants never change.
 */
#include "syx_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "byte_strings.h"
#include "config_document.h"
#include "config_encoder.h"
#include "element_catalogue.h"
#include "generated_library.h"
#include "test_platform.h"
#include "texts.h"

namespace korvane {
namespace {

using testing::B;
using testing::joined;

// Folder of the shipped data files, set at build time through the KORVANE_DATA_DIR macro; the
// shipped library korvane.def is read from it.
const std::filesystem::path kData = KORVANE_DATA_DIR;

// Notices of a zero send factor are ignored, but any refusal fails the running test with its
// English message, so a configuration that cannot be encoded shows its reasons.
struct SilentReport : EncoderReport {
    void sendFactorZero(int) override {}
    void refused(const std::vector<EncodeProblem>& problems) override {
        ADD_FAILURE() << refusalMessage(problems, "en");
    }
};

// Returns the result even when it is not ok, after recording a failure that names the
// configuration, so callers can still compare its packets.
EncodeResult encode(const ConfigDocument& doc, const std::string& name) {
    SilentReport report;
    EncodeResult r = KonfigurationSenden(doc, name, report);
    EXPECT_TRUE(r.ok()) << name;
    return r;
}

// Each instance owns a fresh private folder and removes it recursively, with every file written
// into it, when it goes out of scope.
class TempFolder {
public:
    TempFolder() { path_ = testing::makePrivateFolder("syx-test"); }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Binary mode keeps bytes such as 0x0A exactly as they are in the file, with no line-end
// translation.
std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives the file's bytes as a ByteString so they compare directly with what configurationSyx
// produced.
ByteString readBytes(const std::filesystem::path& p) {
    const std::string s = readText(p);
    return ByteString(s.begin(), s.end());
}

// The device's echo of sent packets: command 02, then the end marker.
ByteString dumpOf(const std::vector<ByteString>& packets) {
    // Each packet is taken by value, so the caller's packets stay unchanged; index 2 is the
    // command byte after F0 and the manufacturer byte, as in kStore's F0 7D 03 F7.
    ByteString out;
    for (ByteString p : packets) {
        p[2] = sysex::kCmdRequestConfig;
        out.insert(out.end(), p.begin(), p.end());
    }
    // The end marker is the bare command packet with that same command, the bytes of kEnd below.
    const ByteString end = CommandPacket(sysex::kCmdRequestConfig);
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

// Every configuration of a library: exported to a .syx file, read back,
// imported as a new configuration of the same library (saved like any
// change) and encoded again gives the same packets, and its export the same
// file, byte for byte. The device's dump of the same packets reads the same.
TEST(SyxFile, ExportImportEncodeGivesTheSameBytes) {
    // One empty set and one set with a single element, so the round trip also covers a
    // configuration with no packets at all.
    const std::string withEmpty =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<korvane>\n  <sets>\n    <set name=\"Leer\"/>\n"
        "    <set name=\"Eins\"><element name=\"Taste 1\"><group>G</group><name>N</name></element></set>\n"
        "  </sets>\n  <messagegroups>\n    <messagegroup name=\"G\"><message name=\"N\"><left>90,3C,7F</left>"
        "<right>90,3C,00</right><mode>1</mode><range>full</range></message></messagegroup>\n"
        "  </messagegroups>\n</korvane>\n";
    const struct {
        const char* what;
        std::string xml;
    } libraries[] = {
        {"shipped library", readText(kData / "korvane.def")},
        {"generated library", testing::generatedLibraryXml()},
        {"an empty configuration", withEmpty},
    };
    for (const auto& library : libraries) {
        SCOPED_TRACE(library.what);
        TempFolder folder;
        // The temporary stream is flushed and closed at the end of this statement, before load
        // reads the file on the next line.
        std::ofstream(folder / "library.xml", std::ios::binary) << library.xml;
        ConfigDocument doc;
        ASSERT_TRUE(doc.load(folder / "library.xml").ok());
        const auto names = doc.setNames();
        // Guards against a loop that passes without checking anything.
        ASSERT_FALSE(names.empty());
        for (const auto& name : names) {
            SCOPED_TRACE(name);
            const EncodeResult sent = encode(doc, name);
            const ByteString exported = configurationSyx(sent);
            // An empty string means the write succeeded; any other text is the error, shown in the
            // failure.
            ASSERT_EQ(writeSyxFile(folder / "out.syx", exported), "");
            ASSERT_EQ(readBytes(folder / "out.syx"), exported);

            const SyxReading reading = readConfigurationSyxFile(folder / "out.syx");
            ASSERT_TRUE(reading.ok()) << reading.refusal->text("en");
            // An export ends with the store command, so reading it back marks storeCommand.
            EXPECT_TRUE(reading.configuration->storeCommand);
            EXPECT_EQ(reading.configuration->packets, sent.packets);

            // A prefixed name, so the import goes next to the original instead of under the
            // original's name.
            const std::string imported = "Syx " + name;
            const LibraryOutcome outcome =
                importConfiguration(doc, imported, reading.configuration->plan, "syx.label.import");
            ASSERT_EQ(outcome.result, LibraryOutcome::Result::Changed) << outcome.problem("en");
            EXPECT_EQ(outcome.label.text("en"),
                      "import of configuration '" + imported + "' from a .syx file");
            // Equal packets and an equal export show that import and encode together lost nothing.
            EXPECT_EQ(encode(doc, imported).packets, sent.packets);
            EXPECT_EQ(configurationSyx(encode(doc, imported)), exported);

            // The dump is read as a dump and gives the packets in their sent form, with command
            // byte 01 again, so they compare equal to sent.packets.
            const ByteString dump = dumpOf(sent.packets);
            const SyxReading fromDump = readConfigurationSyx(dump);
            ASSERT_TRUE(fromDump.ok()) << fromDump.refusal->text("en");
            EXPECT_TRUE(fromDump.configuration->dump);
            EXPECT_EQ(fromDump.configuration->packets, sent.packets);
        }
    }
}

// A configuration packet as the encoder makes it (a knob, 7-bit, limited
// range) and its echo in a dump.
const ByteString kPacket = BuildDataPacket(0x01, B({29, 7, 0, 10, 0, 20, 0, 3, 0, 15, 0xFE, 0xFE}));
// Differs from kPacket only in the first body value, 30 instead of 29, which is the element number
// (see the expected elements in AcceptedShapes).
const ByteString kOther = BuildDataPacket(0x01, B({30, 7, 0, 10, 0, 20, 0, 3, 0, 15, 0xFE, 0xFE}));
// The store command (03) and the end marker of a dump (02).
const ByteString kStore = B({0xF0, 0x7D, 0x03, 0xF7});
const ByteString kEnd = B({0xF0, 0x7D, 0x02, 0xF7});
// A version reply may stand around the packets of a dump but is refused among sent packets.
const ByteString kVersion = MakeVersionReply("03.04");

// Turns a sent packet into its echo in a dump by setting the command byte to 02.
ByteString echoed(ByteString p) {
    p[2] = 0x02;
    return p;
}

// Plants one bad byte at a known offset in a copy.
ByteString with(ByteString bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
}

// Drops the last count bytes of a copy; a count of 1 removes the closing F7.
ByteString without(ByteString bytes, std::size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

// Whatever is not one of the two shapes is refused as a whole, with what
// was found and the offset where it stands.
TEST(SyxFile, RefusalsSayWhatAndWhere) {
    // A fault in the second message stands at n plus its place in that message; for example, the
    // version query's command byte is at n + 2.
    const std::size_t n = kPacket.size();
    const struct {
        const char* what;
        ByteString bytes;
        const char* key;
        std::size_t offset;
    } cases[] = {
        {"empty file", {}, "syx.refuse.empty", 0},
        {"no F0 first", joined({B({0x90, 0x3C, 0x7F}), kPacket}), "syx.refuse.outside", 0},
        {"stray byte between", joined({kPacket, B({0x00}), kOther}), "syx.refuse.outside", n},
        {"trailing bytes", joined({kPacket, kStore, B({0x0A, 0x0A})}), "syx.refuse.trailing", n + 4},
        {"cut off", joined({kPacket, without(kOther, 1)}), "syx.refuse.truncated", n},
        {"next message before F7", joined({without(kPacket, 1), kOther}), "syx.refuse.interrupted", n - 1},
        {"real-time byte inside", with(kPacket, 5, 0xF8), "syx.refuse.interrupted", 5},
        {"other manufacturer", with(kPacket, 1, 0x41), "syx.refuse.manufacturer", 1},
        {"F0 F7", B({0xF0, 0xF7}), "syx.refuse.noCommand", 0},
        {"no command", joined({kPacket, B({0xF0, 0x7D, 0xF7})}), "syx.refuse.noCommand", n},
        {"version query", joined({kPacket, B({0xF0, 0x7D, 0x07, 0xF7})}), "syx.refuse.command", n + 2},
        {"unknown command", with(kPacket, 2, 0x09), "syx.refuse.command", 2},
        {"motor profile packet", with(kPacket, 2, 0x04), "syx.refuse.motor", 2},
        {"sent and dumped mixed", joined({kPacket, echoed(kOther), kEnd}), "syx.refuse.mixed", n + 2},
        {"end marker after sent packets", joined({kPacket, kEnd}), "syx.refuse.mixed", n + 2},
        {"store command in a dump", joined({echoed(kPacket), kStore}), "syx.refuse.mixed", n + 2},
        {"packet after the store command", joined({kPacket, kStore, kOther}), "syx.refuse.afterStore", n + 4},
        {"packet after the end marker", joined({echoed(kPacket), kEnd, echoed(kOther)}),
         "syx.refuse.afterEnd", n + 4},
        {"dump without end marker", joined({echoed(kPacket), echoed(kOther)}), "syx.refuse.noEndMarker",
         2 * n},
        {"version reply among sent packets", joined({kPacket, kVersion, kOther}), "syx.refuse.versionReply",
         n},
        {"only a version reply", kVersion, "syx.refuse.versionReply", 0},
        {"too short for a checksum", B({0xF0, 0x7D, 0x01, 0x00, 0xF7}), "syx.refuse.shortPacket", 0},
        {"odd body", joined({kPacket, B({0xF0, 0x7D, 0x01, 0x00, 0x00, 0x00, 0xF7})}), "syx.refuse.oddBody",
         n},
        {"byte above a nibble", with(kPacket, 7, 0x10), "syx.refuse.nibble", 7},
        {"wrong checksum", joined({kPacket, with(kOther, 4, 0x0F)}), "syx.refuse.checksum", n},
        {"unknown mode code", BuildDataPacket(0x01, B({29, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFE})),
         "syx.refuse.unreadable", 0},
        {"element beyond the surface", BuildDataPacket(0x01, B({70, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFE})),
         "syx.refuse.unreadable", 0},
        {"one template only", BuildDataPacket(0x01, B({29, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0xB0, 0xFE})),
         "syx.refuse.unreadable", 0},
        {"two packets for one element", joined({kPacket, kOther, kPacket}), "syx.refuse.duplicate", 2 * n},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SyxReading r = readConfigurationSyx(c.bytes);
        ASSERT_FALSE(r.ok());
        // A refusal covers the whole input: no partial configuration comes with it.
        EXPECT_FALSE(r.configuration);
        EXPECT_EQ(r.refusal->key, c.key);
        EXPECT_EQ(r.refusal->offset, c.offset);
        // Both languages name the place; no placeholder or key is left over.
        for (const char* language : {"de", "en"}) {
            const std::string shown = r.refusal->text(language);
            // rfind at position 0 tests for a prefix: the text must start with the decimal offset
            // followed by its hexadecimal form.
            EXPECT_EQ(shown.rfind("Byte " + std::to_string(c.offset) + " (0x", 0), 0u) << shown;
            EXPECT_EQ(shown.find("%s"), std::string::npos) << shown;
            EXPECT_EQ(shown.find("syx."), std::string::npos) << shown;
        }
    }
    // The element a refused packet is for is named in the user's language.
    ASSERT_EQ(n, 30u);
    // The element's name is translated, so the English text names the element in English.
    EXPECT_EQ(
        readConfigurationSyx(joined({kPacket, kOther, kPacket})).refusal->text("en"),
        "Byte 60 (0x3C): A second packet for " + Translate(Wie_lautet_EingabeElementName(29), "en") + ".");
}

// The two shapes a file may have, with what may stand around them.
TEST(SyxFile, AcceptedShapes) {
    const struct {
        const char* what;
        ByteString bytes;
        bool dump;
        bool store;
        std::vector<int> elements;
    } cases[] = {
        {"sent packets without the store command", joined({kOther, kPacket}), false, false, {29, 30}},
        {"sent packets and the store command", joined({kPacket, kStore}), false, true, {29}},
        {"the store command alone (an empty configuration)", kStore, false, true, {}},
        {"a dump with version replies",
         joined({kVersion, echoed(kPacket), kVersion, kEnd, kVersion}),
         true,
         false,
         {29}},
        {"an empty dump", kEnd, true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SyxReading r = readConfigurationSyx(c.bytes);
        ASSERT_TRUE(r.ok()) << r.refusal->text("en");
        EXPECT_EQ(r.configuration->dump, c.dump);
        EXPECT_EQ(r.configuration->storeCommand, c.store);
        std::vector<int> elements;
        // Element numbers come out in ascending order: the first case expects {29, 30} although
        // kOther (element 30) comes first in the bytes.
        for (const auto& e : r.configuration->plan.elements) elements.push_back(e.element);
        EXPECT_EQ(elements, c.elements);
    }
}

}  // namespace
}  // namespace korvane
