/*
 * Tests reading configuration packets back from the device and importing them into the library.
 * Packets encoded from a loaded document are echoed as the device would send them, turned into an
 * ImportPlan by planImport, written with writeImport or importConfiguration, and encoded again;
 * the second encoding must give the same bytes. Single payloads that the encoder never makes check
 * which notes readConfigPayload attaches and whether re-encoding still returns the payload.
 * Documents are loaded from temporary copies, and the copy's bytes are compared to check that
 * refused imports change nothing and that undo restores it.
 */
#include "device_reading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config_document.h"
#include "config_encoder.h"
#include "element_catalogue.h"
#include "generated_library.h"
#include "library_history.h"
#include "texts.h"

namespace korvane {
namespace {

// Directory of the shipped data, given to the build through KORVANE_DATA_DIR.
const std::filesystem::path kData = KORVANE_DATA_DIR;

// An encoder report that ignores sendFactorZero and turns any refusal into a test failure carrying
// its English message.
struct SilentReport : EncoderReport {
    void sendFactorZero(int) override {}
    void refused(const std::vector<EncodeProblem>& problems) override {
        ADD_FAILURE() << refusalMessage(problems, "en");
    }
};

// Returns the packets even when encoding failed (after recording the failure), so callers compare
// whatever was produced.
std::vector<ByteString> encode(const ConfigDocument& doc, const std::string& name) {
    SilentReport report;
    EncodeResult r = KonfigurationSenden(doc, name, report);
    EXPECT_TRUE(r.ok()) << name;
    return r.packets;
}

// What the device sends back for packets it has stored: each echoed with
// command 02, then the end marker.
DeviceDump dumpOf(const std::vector<ByteString>& packets) {
    std::vector<ByteString> messages;
    for (ByteString p : packets) {
        // Byte 2 is the command. Stored packets come back with 0x02 in place of the sending
        // command, and a configuration dump refuses them otherwise.
        p[2] = 0x02;
        messages.push_back(p);
    }
    messages.push_back(CommandPacket(0x02));
    DeviceDump dump;
    EXPECT_EQ(readDump(DumpKind::Configuration, messages, dump), DumpReader::Step::Complete);
    return dump;
}

// A temporary file holding the given content, removed in the destructor. The process id and a
// counter shared by all instances keep the names apart across processes and within one run.
class TempFile {
public:
    explicit TempFile(const std::string& content) {
        path_ = std::filesystem::temp_directory_path() /
                ("readback_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++) + ".xml");
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~TempFile() { std::filesystem::remove(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reading back what the encoder made, importing it and encoding the import
// again gives every packet byte for byte.
void expectImportRoundTrip(ConfigDocument& doc, const std::string& configuration) {
    // Encodes the configuration, reads it back as the device would echo it, imports it, and
    // encodes the import; the two encodings must be equal.
    const std::vector<ByteString> packets = encode(doc, configuration);
    const ImportPlan plan = planImport(dumpOf(packets));
    // A dump built from the encoder's own packets must have nothing damaged or unreadable.
    EXPECT_TRUE(plan.faultyElements.empty());
    EXPECT_TRUE(plan.unreadable.empty());
    for (const auto& e : plan.elements) {
        // ValuesLeftOut and FaderMaximumNearest go with readings whose re-encoding differs from
        // the payload (sameAgain is false in PacketsThatCannotSayEverything), so encoder output
        // must never get them.
        for (ReadingNote n : e.notes) {
            EXPECT_NE(n, ReadingNote::ValuesLeftOut) << configuration << " element " << e.element;
            EXPECT_NE(n, ReadingNote::FaderMaximumNearest) << configuration << " element " << e.element;
        }
    }
    const std::string imported = "Imported " + configuration;
    // Imported as a new configuration with a group name not yet taken, next to the original.
    ASSERT_TRUE(writeImport(doc, imported, unusedGroupName(doc, imported), plan));
    EXPECT_EQ(encode(doc, imported), packets) << configuration;
}

TEST(DeviceReading, ShippedLibraryComesBackByteForByte) {
    ConfigDocument doc;
    // Copied to a temporary file, so saveAndReload below writes to the copy.
    TempFile file(readFile(kData / "korvane.def"));
    ASSERT_TRUE(doc.load(file.path()).ok());
    const auto names = doc.setNames();
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // Each payload on its own: reading it and turning the reading back into a payload must
        // leave it unchanged.
        for (const ByteString& packet : encode(doc, name)) {
            const DecodedPacket d = DecodeDataPacket(packet);
            const ElementReading r = readConfigPayload(d.payload);
            ASSERT_TRUE(r.ok()) << r.problem;
            EXPECT_EQ(payloadOfReading(r), d.payload) << HexBytes(packet);
        }
        expectImportRoundTrip(doc, name);
    }
    // The import is written, saved and read back like any change.
    ASSERT_TRUE(doc.saveAndReload().ok());
    for (const auto& name : names) EXPECT_EQ(encode(doc, "Imported " + name), encode(doc, name));
}

// Messages of every mode and range on elements of every kind.
TEST(DeviceReading, GeneratedMessagesComeBackByteForByte) {
    TempFile file(testing::generatedLibraryXml());
    ConfigDocument doc;
    ASSERT_TRUE(doc.load(file.path()).ok());
    for (int k = 0; k < testing::kGeneratedConfigurations; ++k)
        expectImportRoundTrip(doc, testing::generatedConfigurationName(k));
}

// Converts ints to bytes; a value above 255 keeps only its low byte.
ByteString payload(std::initializer_list<int> bytes) {
    ByteString out;
    for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// Packets the encoder never makes: read the nearest faithful way, with the
// choice named, or refused.
TEST(DeviceReading, PacketsThatCannotSayEverything) {
    // range is checked only for readable cases, and min and max only when range is RANGE_ABS.
    // sameAgain says whether payloadOfReading returns the payload unchanged.
    struct Case {
        const char* what;
        ByteString payload;
        bool readable;
        std::vector<ReadingNote> notes;
        std::string left, right;
        TRange range = RANGE_FULL;
        std::int32_t min = 0, max = 0;
        bool sameAgain = true;  // re-encoding gives the payload back
    };
    using N = ReadingNote;
    // Templates end at each 0xFE. In "a button", 90 3C FE 80 FE reads as left 90,3C and right 80.
    // In "an FE inside a template", 90 FE 3C FE FE is read as left 90 and right 3C,FE, and the
    // reader names that choice with TemplateSplitChosen.
    const Case cases[] = {
        {"empty", payload({}), false, {}, "", ""},
        {"element beyond the surface",
         payload({64, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFE}),
         false,
         {},
         "",
         ""},
        {"no templates", payload({0, 14, 0, 0, 0xFF, 0xFF, 1, 0, 0, 0}), false, {}, "", ""},
        {"mode code 0", payload({9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFE}), false, {}, "", ""},
        {"mode code 3", payload({9, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFE}), false, {}, "", ""},
        {"templates not closed", payload({9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0x90}), false, {}, "", ""},
        {"one template", payload({9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x90, 0xFE}), false, {}, "", ""},
        {"a button",
         payload({9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x90, 0x3C, 0xFE, 0x80, 0xFE}),
         true,
         {},
         "90,3C",
         "80"},
        {"an FE inside a template",
         payload({9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x90, 0xFE, 0x3C, 0xFE, 0xFE}),
         true,
         {N::TemplateSplitChosen},
         "90",
         "3C,FE"},
        {"a button with range values",
         payload({9, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0xFE, 0xFE}),
         true,
         {N::ValuesLeftOut},
         "",
         "",
         RANGE_FULL,
         0,
         0,
         false},
        {"an encoder in button mode with values",
         payload({29, 1, 0, 1, 0, 2, 0, 3, 0, 4, 0xFE, 0xFE}),
         true,
         {N::ValuesLeftOut},
         "",
         "",
         RANGE_FULL,
         0,
         0,
         false},
        {"an encoder with a range",
         payload({29, 7, 0, 10, 0, 20, 0, 3, 0, 15, 0xFE, 0xFE}),
         true,
         {N::RangeReadAsAbsolute},
         "",
         "",
         RANGE_ABS,
         10,
         20},
        {"a fader from 1000 to 9000",
         payload({0, 14, 0x03, 0xE8, 0x7D, 0x01, 0x02, 0x0C, 0, 0, 0xFE, 0xFE}),
         true,
         {N::RangeReadAsAbsolute},
         "",
         "",
         RANGE_ABS,
         1000,
         9000},
        {"a fader with an empty range",
         payload({0, 14, 0x01, 0xF4, 0x01, 0x00, 0xFF, 0xFF, 0, 0, 0xFE, 0xFE}),
         true,
         {N::RangeReadAsAbsolute, N::FaderMaximumAmbiguous},
         "",
         "",
         RANGE_ABS,
         500,
         564},
        {"a fader factor no maximum gives",
         payload({0, 14, 0, 0, 0x7D, 0x02, 0x02, 0x0C, 0, 0, 0xFE, 0xFE}),
         true,
         {N::RangeReadAsAbsolute, N::FaderMaximumNearest},
         "",
         "",
         RANGE_ABS,
         0,
         8000,
         false},
        {"a fader with a fourth word",
         payload({0, 14, 0x03, 0xE8, 0x7D, 0x01, 0x02, 0x0C, 0, 1, 0xFE, 0xFE}),
         true,
         {N::RangeReadAsAbsolute, N::ValuesLeftOut},
         "",
         "",
         RANGE_ABS,
         1000,
         9000,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ElementReading r = readConfigPayload(c.payload);
        EXPECT_EQ(r.ok(), c.readable) << r.problem;
        // A refused payload must say why; nothing else about it is checked.
        if (!c.readable) {
            EXPECT_FALSE(r.problem.empty());
            continue;
        }
        EXPECT_EQ(r.notes, c.notes);
        EXPECT_EQ(r.message.MessageLeft, c.left);
        EXPECT_EQ(r.message.MessageRight, c.right);
        EXPECT_EQ(r.message.Range, c.range);
        if (c.range == RANGE_ABS) {
            EXPECT_EQ(r.message.Minimum, c.min);
            EXPECT_EQ(r.message.Maximum, c.max);
        }
        // Checked both ways: a case marked as lossy also fails if its payload does come back
        // unchanged.
        EXPECT_EQ(payloadOfReading(r) == c.payload, c.sameAgain) << HexBytes(payloadOfReading(r));
    }
}

TEST(DeviceReading, TheBoxNamesEveryApproximationAndWhatIsLeftOut) {
    DeviceDump dump;
    // Builds the packets by hand. The index is the first payload byte, or -1 for an empty payload,
    // and a damaged packet gets a checksum fault and no payload.
    auto add = [&](ByteString p, bool damaged = false) {
        DumpPacket packet;
        packet.index = p.empty() ? -1 : p[0];
        if (damaged) {
            packet.fault = PacketFault::Checksum;
        } else {
            packet.payload = std::move(p);
        }
        dump.packets.push_back(std::move(packet));
    };
    add(payload({30, 7, 0, 10, 0, 20, 0, 3, 0, 15, 0xFE, 0xFE}));     // "Drehregler 1 oben": limited range
    add(payload({9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x90, 0xFE, 0xFE}));   // plain button: nothing to say
    add(payload({5, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFE}), true);  // damaged
    add(payload({10, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFE}));        // unknown mode

    const ImportPlan plan = planImport(dump);
    // Only the readable elements 30 and 9 become plan elements; the damaged element 5 and the
    // unreadable element 10 are listed apart.
    ASSERT_EQ(plan.elements.size(), 2u);
    EXPECT_EQ(plan.elements[0].element, 9);  // in element order
    EXPECT_EQ(plan.faultyElements, std::vector<int>{5});
    ASSERT_EQ(plan.unreadable.size(), 1u);
    EXPECT_TRUE(plan.hasNotes());

    // One line per note, joined by newlines: the absolute-range note of element 30, then the
    // damaged element 5 under its display name, then the unreadable element 10. The plain button
    // adds no line.
    const std::string en = importNotesText(plan, "en");
    EXPECT_EQ(
        en,
        textWith("readback.note.absolute", "en", Translate(Wie_lautet_EingabeElementName(30), "en")) + "\n" +
            textWith("readback.note.faulty", "en", "Fader 6") + "\n" +
            textWith("readback.note.unreadable", "en", Translate(Wie_lautet_EingabeElementName(10), "en")));
    EXPECT_NE(importNotesText(plan, "de"), en);

    // A plan holding only the plain button has nothing to report, so its text is empty.
    ImportPlan clean;
    clean.elements.push_back(plan.elements[0]);
    EXPECT_FALSE(clean.hasNotes());
    EXPECT_EQ(importNotesText(clean, "en"), "");
}

// unusedGroupName returns a free name as it is and otherwise appends the first free number in
// brackets; with Dev and Dev (2) taken, Dev gives Dev (3).
TEST(DeviceReading, GroupNamesAreNotTakenTwice) {
    TempFile file(
        "<korvane><sets/><messagegroups><messagegroup name=\"Dev\"/><messagegroup name=\"Dev (2)\"/>"
        "</messagegroups></korvane>");
    ConfigDocument doc;
    ASSERT_TRUE(doc.load(file.path()).ok());
    EXPECT_EQ(unusedGroupName(doc, "Other"), "Other");
    EXPECT_EQ(unusedGroupName(doc, "Dev"), "Dev (3)");

    // A document without the two lists is left alone.
    TempFile bare("<korvane/>");
    ConfigDocument empty;
    ASSERT_TRUE(empty.load(bare.path()).ok());
    // writeImport fails on a document without the sets and messagegroups lists, and adds nothing
    // to its root.
    EXPECT_FALSE(writeImport(empty, "X", "X", ImportPlan{}));
    EXPECT_FALSE(empty.root().first_child());
}

// The import is one change of the library: checked before anything is
// written, saved at once, and undone as a whole.
TEST(DeviceReading, ImportIsOneCheckedChange) {
    TempFile file(readFile(kData / "korvane.def"));
    ConfigDocument doc;
    ASSERT_TRUE(doc.load(file.path()).ok());
    // The file's bytes before any import; each refusal and the last undo must leave exactly these.
    const std::string original = readFile(file.path());
    const std::vector<ByteString> packets = encode(doc, "CC Standard");
    const ImportPlan plan = planImport(dumpOf(packets));

    struct Case {
        const char* name;
        LibraryOutcome::Result result;
        std::string reasonKey;
    };
    // Blank, whitespace-only and multi-line names are unusable, the name of an existing
    // configuration is taken, and a leading space is refused under its own key.
    const Case refusals[] = {
        {"", LibraryOutcome::Result::Refused, "library.name.unusable"},
        {"   ", LibraryOutcome::Result::Refused, "library.name.unusable"},
        {"Zeile\nZwei", LibraryOutcome::Result::Refused, "library.name.unusable"},
        {"CC Standard", LibraryOutcome::Result::Refused, "library.config.exists"},
        {" S1", LibraryOutcome::Result::Refused, "library.name.edge_space"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const LibraryOutcome o = importConfiguration(doc, c.name, plan);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.reason.key, c.reasonKey);
        EXPECT_EQ(readFile(file.path()), original);
    }

    // The new group is named like the configuration.
    LibraryHistory history;
    // The name contains a non-ASCII letter. The import must encode back to the same packets, and
    // element 0 must land in a new group of the same name.
    const LibraryOutcome o = importConfiguration(doc, "Standard Tarvok NRPN (Gerät)", plan);
    EXPECT_EQ(o.label.key, "readback.label.import");
    ASSERT_TRUE(o.changed()) << o.problem("en");
    // Each change is recorded in the history in order, so the undos below can take them back.
    history.record(file.path(), o);
    EXPECT_EQ(encode(doc, "Standard Tarvok NRPN (Gerät)"), packets);
    const ElementResolution r = doc.resolveElement("Standard Tarvok NRPN (Gerät)", 0);
    EXPECT_EQ(r.groupName, "Standard Tarvok NRPN (Gerät)");
    EXPECT_EQ(r.messageName, "Fader 1");

    // Where a group has that name already, the new group takes the next free one.
    const LibraryOutcome group = newGroup(doc, "Zweiter");
    ASSERT_TRUE(group.changed());
    history.record(file.path(), group);
    // Imports only the first packet, so the new configuration encodes to that single packet.
    const LibraryOutcome second = importConfiguration(doc, "Zweiter", planImport(dumpOf({packets.front()})));
    ASSERT_TRUE(second.changed());
    history.record(file.path(), second);
    EXPECT_EQ(doc.resolveElement("Zweiter", 0).groupName, "Zweiter (2)");
    EXPECT_EQ(encode(doc, "Zweiter"), std::vector<ByteString>{packets.front()});

    // Undo runs in reverse order: the second import, then the group, then the first import, after
    // which the file is byte for byte as it was loaded.
    ASSERT_TRUE(history.undo(doc).done);
    EXPECT_FALSE(doc.Finde_XML_SetByName("Zweiter"));
    EXPECT_TRUE(doc.Finde_XML_SetByName("Standard Tarvok NRPN (Gerät)"));
    ASSERT_TRUE(history.undo(doc).done);  // the group
    ASSERT_TRUE(history.undo(doc).done);
    EXPECT_EQ(readFile(file.path()), original);
    EXPECT_FALSE(doc.Finde_XML_SetByName("Standard Tarvok NRPN (Gerät)"));
}

}  // namespace
}  // namespace korvane
