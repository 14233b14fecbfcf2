/*
 * Checks the conversion between template text and TypedMessage in both directions. readTemplates
 * turns left and right hex texts plus a mode into a typed message, or into raw bytes when the text
 * matches no kind. For cases marked written, writeTemplates must give back the exact texts. A
 * seeded sweep checks that writing and then reading gives back the same message. Further tests fix
 * isWellFormed's limits, the 91 messages of the shipped library, the agreement between scanHexText
 * and ParseHexText, each element's starting message, and note and controller names.
 */
#include "typed_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <pugixml.hpp>
#include <random>
#include <string>

#include "random_message.h"
#include "sysex.h"

namespace korvane::message {
namespace {

// second defaults to kNothing, which means no right template; isWellFormed refuses any other value
// outside button mode.
TypedMessage typed(Kind kind, int channel, int number, TMode mode, int value, int second = kNothing,
                   bool secondIsNoteOff = false) {
    TypedMessage t;
    t.kind = kind;
    t.channel = channel;
    t.number = number;
    t.mode = mode;
    t.value = value;
    t.second = second;
    t.secondIsNoteOff = secondIsNoteOff;
    return t;
}

// Only the mode and the raw byte lists are set, so the expected raw message relies on
// TypedMessage's own defaults for kind, channel, number and value.
TypedMessage raw(Bytes left, TMode mode, Bytes right = {}) {
    TypedMessage t;
    t.mode = mode;
    t.rawLeft = std::move(left);
    t.rawRight = std::move(right);
    return t;
}

struct TemplateCase {
    const char* left;
    const char* right;
    TMode mode;
    TypedMessage expected;
    // When false, the case checks reading only, because the writer produces its own spelling of
    // the text.
    bool written;  // the writer produces exactly these texts
};

TEST(TypedMessage, ReadsAndWritesEveryKind) {
    const TypedMessage v7 = typed(Kind::ControlChange, 1, 7, MODE_7Bit, kVariable);
    // The channel is the status low nibble plus one (99 → 10, BF → 16). Paired numbers combine as
    // MSB·128 + LSB: the NRPN bytes 63=01, 62=10 give 1·128 + 16 = 144, and the RPN data 06=02,
    // 26=00 gives 256. Pitch bend sends its LSB first, so E0,00,40 is 64·128 = 8192.
    const TemplateCase cases[] = {
        {"90,3C,7F", "90,3C,00", MODE_Taster, typed(Kind::NoteOn, 1, 60, MODE_Taster, 127, 0), true},
        {"99,24,7F", "89,24,00", MODE_Taster, typed(Kind::NoteOn, 10, 36, MODE_Taster, 127, 0, true), true},
        {"80,3C,40", "", MODE_Jogwheel, typed(Kind::NoteOff, 1, 60, MODE_Jogwheel, 64), true},
        {"A1,3C,F1", "", MODE_7Bit, typed(Kind::PolyPressure, 2, 60, MODE_7Bit, kVariable), true},
        {"B0,07,F1", "", MODE_7Bit, v7, true},
        {"B0,07,F1", "", MODE_14Bit, typed(Kind::ControlChange, 1, 7, MODE_14Bit, kVariable), true},
        {"B0,3C,7A", "", MODE_Jogwheel, typed(Kind::ControlChange, 1, 60, MODE_Jogwheel, 122), true},
        {"B0,10,7F", "B0,10,01", MODE_Taster, typed(Kind::ControlChange, 1, 16, MODE_Taster, 127, 1), true},
        {"B0,07,F1,B0,27,F2", "", MODE_14Bit, typed(Kind::Controller14, 1, 7, MODE_14Bit, kVariable), true},
        {"B1,07,F1,B1,27,00", "", MODE_7Bit, typed(Kind::Controller14, 2, 7, MODE_7Bit, kVariable), true},
        {"B2,01,40,B2,21,00", "", MODE_Jogwheel, typed(Kind::Controller14, 3, 1, MODE_Jogwheel, 8192), true},
        {"B0,63,00,B0,62,00,B0,06,F1,B0,26,F2", "", MODE_14Bit,
         typed(Kind::Nrpn, 1, 0, MODE_14Bit, kVariable), true},
        {"B0,63,01,B0,62,10,B0,06,F1", "", MODE_7Bit, typed(Kind::Nrpn, 1, 144, MODE_7Bit, kVariable), true},
        {"BF,65,00,BF,64,00,BF,06,02,BF,26,00", "", MODE_Jogwheel,
         typed(Kind::Rpn, 16, 0, MODE_Jogwheel, 256), true},
        {"C4,F1", "", MODE_7Bit, typed(Kind::ProgramChange, 5, 0, MODE_7Bit, kVariable), true},
        {"C0,05", "", MODE_Taster, typed(Kind::ProgramChange, 1, 0, MODE_Taster, 5), true},
        {"D0,F1", "", MODE_7Bit, typed(Kind::ChannelPressure, 1, 0, MODE_7Bit, kVariable), true},
        {"E0,F2,F1", "", MODE_14Bit, typed(Kind::PitchBend, 1, 0, MODE_14Bit, kVariable), true},
        {"E0,00,F1", "", MODE_7Bit, typed(Kind::PitchBend, 1, 0, MODE_7Bit, kVariable), true},
        {"E0,00,40", "", MODE_Jogwheel, typed(Kind::PitchBend, 1, 0, MODE_Jogwheel, 8192), true},
        // Read, but written in the document's own style.
        {"b0, 07 ,f1", "", MODE_7Bit, v7, false},
        {"B0077F", "", MODE_Jogwheel, typed(Kind::ControlChange, 1, 7, MODE_Jogwheel, 127), false},
        {"B0,07,F1", "B0,08,00", MODE_7Bit, v7, false},  // the right template is sent in button mode only
        {"B0,63,00,B0,62,00,B0,06,F1,B0,26,F2", "", MODE_7Bit, typed(Kind::Nrpn, 1, 0, MODE_7Bit, kVariable),
         false},
        {"B0,63,00,B0,62,00,B0,06,40", "", MODE_Jogwheel, typed(Kind::Nrpn, 1, 0, MODE_Jogwheel, 8192),
         false},
        // Raw: whatever is not one of the kinds, with its bytes.
        {"F0,7D,01,F7", "", MODE_7Bit, raw({0xF0, 0x7D, 0x01, 0xF7}, MODE_7Bit), true},
        {"B0,07,F2", "", MODE_7Bit, raw({0xB0, 0x07, 0xF2}, MODE_7Bit), true},
        {"B0,87,F1", "", MODE_7Bit, raw({0xB0, 0x87, 0xF1}, MODE_7Bit), true},
        {"B0,07", "", MODE_7Bit, raw({0xB0, 0x07}, MODE_7Bit), true},
        {"F1,10", "", MODE_7Bit, raw({0xF1, 0x10}, MODE_7Bit), true},
        {"07,F1", "", MODE_7Bit, raw({0x07, 0xF1}, MODE_7Bit), true},
        {"B0,F1,10", "", MODE_7Bit, raw({0xB0, 0xF1, 0x10}, MODE_7Bit), true},
        {"B0,07,F1,C0,01", "", MODE_7Bit, raw({0xB0, 0x07, 0xF1, 0xC0, 0x01}, MODE_7Bit), true},
        {"B0,07,10,20", "", MODE_7Bit, raw({0xB0, 0x07, 0x10, 0x20}, MODE_7Bit), true},
        {"B0,63,00,B0,62,00,B0,26,F2", "", MODE_14Bit,
         raw({0xB0, 0x63, 0, 0xB0, 0x62, 0, 0xB0, 0x26, 0xF2}, MODE_14Bit), true},
        {"90,3C,7F", "90,3D,00", MODE_Taster, raw({0x90, 0x3C, 0x7F}, MODE_Taster, {0x90, 0x3D, 0x00}), true},
        {"90,3C,7F", "B0,3C,00", MODE_Taster, raw({0x90, 0x3C, 0x7F}, MODE_Taster, {0xB0, 0x3C, 0x00}), true},
        {"B0,G7,F1", "", MODE_7Bit, raw({}, MODE_7Bit), false},
        {"", "", MODE_14Bit, raw({}, MODE_14Bit), true},
    };
    for (const TemplateCase& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " / " + c.right);
        // Templates that fit no kind read as raw with their bytes. These include SysEx, a
        // placeholder the mode doesn't fill, a non-data byte, missing data, two messages in one
        // text, and a release on another note or status. Unreadable hex such as "B0,G7,F1" gives
        // empty raw bytes.
        EXPECT_EQ(readTemplates(c.left, c.right, c.mode), c.expected);
        if (!c.written) continue;
        // The writer also chooses the mode, so it must give back the case's mode along with both
        // texts.
        const WrittenTemplates w = writeTemplates(c.expected);
        EXPECT_EQ(w.left, c.left);
        EXPECT_EQ(w.right, c.right);
        EXPECT_EQ(w.mode, c.mode);
    }
}

// Any well-formed typed message written as templates reads back as itself.
TEST(TypedMessage, WrittenTemplatesReadBackAsTheSameMessage) {
    // A fixed seed makes a failing message repeat.
    std::mt19937 random(20261213);
    for (int i = 0; i < 20000; ++i) {
        const TypedMessage t = randomMessage(random);
        // This assertion checks the generator first, so a failure here points at randomMessage
        // rather than at the writer.
        ASSERT_TRUE(isWellFormed(t)) << i;
        const WrittenTemplates w = writeTemplates(t);
        ASSERT_EQ(w.mode, t.mode);
        // The whole TypedMessage is compared, and both written texts are printed on failure.
        ASSERT_EQ(readTemplates(w.left, w.right, w.mode), t) << w.left << " / " << w.right;
        // What is written is hex text the device's parser takes as it stands.
        ASSERT_TRUE(ParseHexText(w.left).has_value());
    }
}

TEST(TypedMessage, WellFormedRefusesValuesTheModeCannotSend) {
    // The baseline is accepted; each lambda changes one field of a copy, so only that change is
    // judged.
    TypedMessage t = typed(Kind::ControlChange, 1, 7, MODE_7Bit, kVariable);
    EXPECT_TRUE(isWellFormed(t));
    const auto changed = [&](auto change) {
        TypedMessage c = t;
        change(c);
        return isWellFormed(c);
    };
    EXPECT_FALSE(changed([](TypedMessage& c) { c.channel = 17; }));
    EXPECT_FALSE(changed([](TypedMessage& c) { c.number = 128; }));
    EXPECT_FALSE(changed([](TypedMessage& c) { c.mode = MODE_Taster; }));  // a placeholder nothing fills
    EXPECT_FALSE(changed([](TypedMessage& c) { c.second = 0; }));  // a right template outside button mode
    EXPECT_FALSE(changed([](TypedMessage& c) { c.value = 128; }));
    // Number 32 is outside the 0–31 range that Controller14 accepts.
    EXPECT_FALSE(changed([](TypedMessage& c) {
        c.kind = Kind::Controller14;
        c.number = 32;
    }));
    // NRPN takes a 14-bit parameter number, so 16383 is its highest accepted value.
    EXPECT_TRUE(changed([](TypedMessage& c) {
        c.kind = Kind::Nrpn;
        c.number = 16383;
    }));
    EXPECT_FALSE(
        changed([](TypedMessage& c) { c.kind = Kind::PitchBend; }));  // number 7 on a kind without one
}

// Every message of the shipped library reads as the kind it was made as, and
// is written back exactly as the library holds it.
TEST(TypedMessage, ShippedLibraryReadsAsItsKinds) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(KORVANE_DATA_DIR "/korvane.def"));
    const struct {
        std::string_view prefix;
        Kind kind;
    } kinds[] = {{"NRPN ", Kind::Nrpn},
                 {"Note ", Kind::NoteOn},
                 {"Position ", Kind::ControlChange},
                 {"Volume ", Kind::ControlChange},
                 {"Pan ", Kind::ControlChange},
                 {"Mute ", Kind::ControlChange}};
    int seen = 0;
    for (const pugi::xpath_node& n : doc.select_nodes("//messagegroup/message")) {
        const pugi::xml_node m = n.node();
        const std::string name = m.attribute("name").value();
        SCOPED_TRACE(name);
        // value_or gives MODE_14Bit when the mode text is absent or not recognised.
        const TMode mode = modeFromText(m.child_value("mode")).value_or(MODE_14Bit);
        const TypedMessage t = readTemplates(m.child_value("left"), m.child_value("right"), mode);
        const auto* expected = std::find_if(std::begin(kinds), std::end(kinds),
                                            [&](const auto& k) { return name.starts_with(k.prefix); });
        // ASSERT ends the test at the first message whose name has no known prefix.
        ASSERT_NE(expected, std::end(kinds));
        EXPECT_EQ(t.kind, expected->kind);
        EXPECT_TRUE(isWellFormed(t));
        const WrittenTemplates w = writeTemplates(t);
        // The comparison is exact, so the library must already be in the writer's spelling.
        EXPECT_EQ(w.left, m.child_value("left"));
        EXPECT_EQ(w.right, m.child_value("right"));
        ++seen;
    }
    // The count fails the test if the XPath matched fewer nodes; otherwise an empty loop would
    // pass without checking anything.
    EXPECT_EQ(seen, 91);
}

// The scan keeps the positions but reads exactly what the device's parser reads.
TEST(TypedMessage, HexScanAgreesWithTheParserAndNamesTheRefusedByte) {
    // refusedByte is the 1-based index of the byte the scan refuses, or 0 when it accepts.
    // refusedOffset is a character offset and is checked only on failure. "B0,7" is accepted, with
    // the dropped digit's offset 3 kept in loneDigitOffset.
    const struct {
        const char* text;
        int refusedByte;
        std::size_t refusedOffset;
    } cases[] = {
        {"B0,07,F1", 0, 0}, {"b0 07 f1", 0, 0}, {"B0077F", 0, 0}, {"B0,7", 0, 0}, {"G1", 0, 0},
        {"B0,G7,F1", 2, 4}, {"B0,7,FE", 2, 3},  {"7 0", 1, 0},    {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const HexScan scan = scanHexText(c.text);
        const auto parsed = ParseHexText(c.text);
        EXPECT_EQ(scan.ok(), parsed.has_value());
        EXPECT_EQ(scan.refusedByte, c.refusedByte);
        if (parsed) {
            // Equal values keep the scan and the parser from reading the same text differently.
            EXPECT_EQ(scan.values(), *parsed);
        }
        if (!scan.ok()) {
            EXPECT_EQ(scan.refusedOffset, c.refusedOffset);
        }
    }
    EXPECT_EQ(scanHexText("B0,7").loneDigitOffset, std::optional<std::size_t>(3));
    // Each scanned byte keeps the offset where its text starts: the second byte of "B0,07" starts
    // at character 3.
    EXPECT_EQ(scanHexText("B0,07").bytes[1].offset, 3u);
}

TEST(TypedMessage, StartsFromWhatEachElementKindSends) {
    const struct {
        int element;
        const char* left;
        const char* right;
        TMode mode;
    } cases[] = {
        {0, "B0,07,F1", "", MODE_7Bit},             // fader
        {9, "90,3C,7F", "90,3C,00", MODE_Taster},   // button: C3 pressed / released
        {29, "B0,10,7F", "B0,10,01", MODE_Taster},  // encoder: relative, left -1, right +1
        {47, "B0,11,F1", "", MODE_7Bit},            // jog shuttle
        {48, "B0,3C,7A", "", MODE_Jogwheel},        // JogWheel -6, as the shipped library
        {55, "B0,3C,07", "", MODE_Jogwheel},        // JogWheel +7
        {63, "B0,3C,00", "", MODE_Jogwheel},        // JogWheel 00
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        // Each starting message must be well formed and write out as the templates that element
        // kind sends.
        const TypedMessage t = startFor(c.element);
        EXPECT_TRUE(isWellFormed(t));
        const WrittenTemplates w = writeTemplates(t);
        EXPECT_EQ(w.left, c.left);
        EXPECT_EQ(w.right, c.right);
        EXPECT_EQ(w.mode, c.mode);
    }
}

TEST(TypedMessage, NoteAndControllerNames) {
    const struct {
        int note;
        const char* de;
        const char* en;
    } notes[] = {
        {60, "C3", "C3"}, {0, "C-2", "C-2"}, {127, "G8", "G8"}, {59, "H2", "B2"}, {61, "C#3", "C#3"}};
    for (const auto& n : notes) {
        EXPECT_EQ(noteName(n.note, "de"), n.de);
        EXPECT_EQ(noteName(n.note, "en"), n.en);
    }
    // Every note from 0 to 127 must read back from its own name in both languages.
    for (const char* lang : {"de", "en"})
        for (int note = 0; note < 128; ++note)
            EXPECT_EQ(noteFromName(noteName(note, lang), lang), note) << lang;
    EXPECT_EQ(noteFromName("c#3", "en"), 61);
    // These names are refused: an unknown letter, a missing octave, G#8 (which would be 128), C-3
    // (below 0), trailing text, German H in English, and the empty name.
    for (const char* bad : {"X3", "C", "G#8", "C-3", "C3x", "H2", ""})
        EXPECT_EQ(noteFromName(bad, "en"), std::nullopt) << bad;
    EXPECT_EQ(noteName(128, "en"), "");

    EXPECT_EQ(controllerName(7, "en"), "Volume");
    EXPECT_EQ(controllerName(7, "de"), "Lautstärke");
    // 39 is 7 + 32, named as the low byte of Volume.
    EXPECT_EQ(controllerName(39, "en"), "Volume LSB");
    EXPECT_EQ(controllerName(64, "en"), "Sustain");
    EXPECT_EQ(controllerName(3, "en"), "");
    EXPECT_EQ(controllerName(35, "en"), "");  // the low byte of an unnamed controller
}

}  // namespace
}  // namespace korvane::message
