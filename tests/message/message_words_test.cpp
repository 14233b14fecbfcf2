/*
 * Checks the readable words made from typed messages and the warnings for faulty templates. Each
 * table case is first read with readTemplates from its left and right texts and a mode. Then
 * label, sentence or shortLabel is compared with the expected German or English text. The sentence
 * also takes an element index, which picks wordings such as pressed/released or turned left/right.
 * A seeded random sweep checks that no output still holds a table key, and checkTemplate cases pin
 * each problem's kind, its 1-based byte position and the first problem's wording.
 */
#include "message_words.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "random_message.h"
#include "template_checks.h"

namespace korvane::message {
namespace {

// The same template can give different words per mode and language: "B0,07,F1" is a 7-bit value in
// MODE_7Bit but the upper 7 bits of a 14-bit value in MODE_14Bit, and note 59 is H2 in German
// where English says B2.
TEST(MessageWords, LabelsAndSentencesInBothLanguages) {
    const struct {
        const char* left;
        // Only MODE_Taster cases carry a right template here; every other case leaves it empty.
        const char* right;
        TMode mode;
        // Element 9 makes a two-template message read as pressed/released, while element 29 turns
        // the same shape into turned left/right.
        int element;
        const char* language;
        const char* label;
        // The jogwheel position in the sentence follows the value read as a signed 7-bit step:
        // "B0,3C,7A" holds 122, and 122 − 128 = −6, while "B0,3C,05" stays +5.
        const char* sentence;
    } cases[] = {
        {"B0,07,F1", "", MODE_7Bit, 0, "en", "CC 7 · ch 1",
         "Controller 7 (Volume) on channel 1, 7-bit value 0–127 (F1)."},
        {"B0,07,F1", "", MODE_7Bit, 0, "de", "CC 7 · Kan. 1",
         "Controller 7 (Lautstärke) auf Kanal 1, 7-Bit-Wert 0–127 (F1)."},
        {"B0,07,F1", "", MODE_14Bit, 0, "en", "CC 7 · ch 1",
         "Controller 7 (Volume) on channel 1, the upper 7 bits of the 14-bit value (F1)."},
        {"99,3C,7F", "99,3C,00", MODE_Taster, 9, "en", "C3 · ch 10",
         "Note C3 (60) on channel 10, pressed 127, released 0."},
        {"90,3B,7F", "80,3B,00", MODE_Taster, 9, "de", "H2 · Kan. 1",
         "Note H2 (59) auf Kanal 1, gedrückt 127, losgelassen Note-Off 0."},
        {"90,3C,7F", "", MODE_Taster, 9, "en", "C3 · ch 1",
         "Note C3 (60) on channel 1, pressed 127, released nothing."},
        {"B0,10,7F", "B0,10,01", MODE_Taster, 29, "en", "CC 16 · ch 1",
         "Controller 16 (General Purpose 1) on channel 1, turned left 127, turned right 1."},
        {"B0,63,00,B0,62,00,B0,06,F1,B0,26,F2", "", MODE_14Bit, 0, "en", "NRPN 0/0 · ch 1",
         "NRPN 0/0 (parameter 0) on channel 1, 14-bit value 0–16383 (high: F1, low: F2)."},
        {"B1,65,00,B1,64,02,B1,06,F1", "", MODE_7Bit, 0, "en", "RPN 0/2 · ch 2",
         "RPN 0/2 (parameter 2) on channel 2, 7-bit value 0–127 (F1)."},
        {"B0,07,F1,B0,27,F2", "", MODE_14Bit, 0, "de", "CC 7/39 · Kan. 1",
         "14-Bit-Controller 7/39 (Lautstärke) auf Kanal 1, 14-Bit-Wert 0–16383 (High: F1, Low: F2)."},
        {"E0,F2,F1", "", MODE_14Bit, 8, "en", "Pitch bend · ch 1",
         "Pitch bend on channel 1, 14-bit value 0–16383 (high: F1, low: F2)."},
        {"E0,F2,F1", "", MODE_14Bit, 8, "de", "Pitch Bend · Kan. 1",
         "Pitch Bend auf Kanal 1, 14-Bit-Wert 0–16383 (High: F1, Low: F2)."},
        {"B0,3C,7A", "", MODE_Jogwheel, 48, "en", "CC 60 = 122 · ch 1",
         "Controller 60 on channel 1, fixed value 122 (at position -6)."},
        {"B0,3C,05", "", MODE_Jogwheel, 49, "de", "CC 60 = 5 · Kan. 1",
         "Controller 60 auf Kanal 1, fester Wert 5 (bei Position +5)."},
        {"C2,05", "", MODE_Jogwheel, 47, "en", "Program change = 5 · ch 3",
         "Program change on channel 3, fixed value 5."},
        {"DF,F1", "", MODE_7Bit, 47, "de", "Kanaldruck · Kan. 16",
         "Kanaldruck auf Kanal 16, 7-Bit-Wert 0–127 (F1)."},
        {"A0,3C,F1", "", MODE_7Bit, 0, "en", "Poly C3 · ch 1",
         "Polyphonic pressure on note C3 (60) on channel 1, 7-bit value 0–127 (F1)."},
        {"F0,7D,01,F7", "", MODE_7Bit, 0, "en", "SysEx (4 bytes)", "System exclusive: F0 7D 01 F7."},
        {"B0,07,F1,C0,01", "", MODE_7Bit, 0, "en", "Bytes B0 07 F1 C0 …",
         "Bytes as written: B0 07 F1 C0 01."},
        {"", "", MODE_7Bit, 0, "de", "(nichts)", "Sendet nichts."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " " + c.language);
        // The message is read once and shared by label and sentence, so a reader change that
        // alters the kind shows up here as a wrong label.
        const TypedMessage t = readTemplates(c.left, c.right, c.mode);
        EXPECT_EQ(label(t, c.language), c.label);
        EXPECT_EQ(sentence(t, c.element, c.language), c.sentence);
    }
}

// The map's short form: the channel only where the kind has room for it.
TEST(MessageWords, ShortLabelsForTheMap) {
    const struct {
        const char* left;
        const char* right;
        TMode mode;
        const char* language;
        // Notes, NRPN, RPN, SysEx and raw bytes get no channel, while CC, PB, PC and AT keep it; a
        // note-off adds "off", and raw bytes are cut to the first two with an ellipsis, unless
        // only one byte exists, as with "C0".
        const char* label;
    } cases[] = {
        {"B0,07,F1", "", MODE_7Bit, "en", "CC 7 · 1"},
        {"BF,07,F1,BF,27,F2", "", MODE_14Bit, "de", "CC 7/39 · 16"},
        {"90,3C,7F", "90,3C,00", MODE_Taster, "en", "C3"},
        {"90,3B,7F", "80,3B,00", MODE_Taster, "de", "H2"},
        {"90,3B,7F", "80,3B,00", MODE_Taster, "en", "B2"},
        {"80,3C,F1", "", MODE_7Bit, "en", "C3 off"},
        {"B0,63,01,B0,62,00,B0,06,F1,B0,26,F2", "", MODE_14Bit, "en", "NRPN 1/0"},
        {"B2,65,00,B2,64,02,B2,06,F1", "", MODE_7Bit, "de", "RPN 0/2"},
        {"E0,F2,F1", "", MODE_14Bit, "en", "PB · 1"},
        {"C2,05", "", MODE_Jogwheel, "en", "PC=5 · 3"},
        {"DF,F1", "", MODE_7Bit, "de", "AT · 16"},
        {"B0,3C,7A", "", MODE_Jogwheel, "en", "CC 60=122 · 1"},
        {"B0,10,7F", "B0,10,01", MODE_Taster, "en", "CC 16 · 1"},
        {"F0,7D,01,F7", "", MODE_7Bit, "en", "SysEx"},
        {"B0,07,F1,C0,01", "", MODE_7Bit, "en", "B0 07…"},
        {"C0", "", MODE_7Bit, "en", "C0"},
        {"", "", MODE_7Bit, "de", "–"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " " + c.language);
        EXPECT_EQ(shortLabel(readTemplates(c.left, c.right, c.mode), c.language), c.label);
    }
}

// A key missing from the text table would show as the key itself.
TEST(MessageWords, EveryWordComesFromTheTable) {
    // A fixed seed makes any failing message repeat on the next run.
    std::mt19937 random(77);
    for (int i = 0; i < 3000; ++i) {
        TypedMessage t = randomMessage(random);
        // Button and jogwheel modes with kVariable are not well formed, but their words must still
        // resolve every key.
        if (i % 7 == 0) t.value = kVariable;  // also the placeholders no mode fills
        for (const char* lang : {"de", "en"}) {
            const std::string words =
                label(t, lang) + sentence(t, i % kElementCount, lang) + shortLabel(t, lang);
            // ASSERT stops at the first offending message and prints its full text.
            ASSERT_EQ(words.find("message."), std::string::npos) << words;
            ASSERT_EQ(words.find("sheet."), std::string::npos) << words;
        }
    }
    // The texts mix an end byte FE, placeholders, an unclosed F0, the non-data 87, a non-hex G1
    // and lone digits. Run across all four modes, they make describe word many problem kinds in
    // both languages.
    for (const char* text : {"B0,07,F1,FE,F2,F0,87", "G1,2", "07,7"}) {
        for (const TMode mode : {MODE_14Bit, MODE_7Bit, MODE_Taster, MODE_Jogwheel}) {
            for (const TemplateProblem& p : checkTemplate(text, mode)) {
                EXPECT_EQ(describe(p, mode, "de").find("message."), std::string::npos);
                EXPECT_EQ(describe(p, mode, "en").find("message."), std::string::npos);
            }
        }
    }
}

// Each problem carries a kind and the 1-based position of its byte in the template.
TEST(TemplateChecks, NameEachProblemByItsByte) {
    using K = TemplateProblem::Kind;
    const struct {
        const char* text;
        TMode mode;
        // These are the expected (kind, byte) pairs in the order checkTemplate reports them. An
        // empty list asserts a clean text, as for the full NRPN in 14-bit mode, a note in button
        // mode and the empty text. One byte can raise several problems: "07,F1" gives NoStatus at
        // 1 and MissingData at 2.
        std::vector<std::pair<K, int>> problems;
        const char* en;  // the first problem's warning
        // nullptr skips the check for that language; every case that gives an English warning also
        // lists at least one problem.
        const char* de;
    } cases[] = {
        {"B0,87,F1",
         MODE_7Bit,
         {{K::NotDataByte, 2}},
         "byte 2: 87 is not a data byte",
         "Byte 2: 87 ist kein Datenbyte"},
        {"B0,G7,F1",
         MODE_7Bit,
         {{K::NotHex, 2}},
         "byte 2: \"G7\" is not a hex byte",
         "Byte 2: \"G7\" ist kein Hex-Byte"},
        {"B0,07",
         MODE_7Bit,
         {{K::MissingData, 1}},
         "byte 1: B0 is missing its data bytes",
         "Byte 1: B0 fehlen Datenbytes"},
        {"B0,07,F2",
         MODE_7Bit,
         {{K::Unfilled, 3}},
         "byte 3: F2 is not filled in 7-bit mode",
         "Byte 3: F2 wird im Modus 7 Bit nicht gefüllt"},
        {"90,3C,F1", MODE_Taster, {{K::Unfilled, 3}}, "byte 3: F1 is not filled in button mode", nullptr},
        {"B0,63,00,B0,62,00,B0,06,F1,B0,26,F2", MODE_7Bit, {{K::Unfilled, 12}}, nullptr, nullptr},
        {"07,F1",
         MODE_7Bit,
         {{K::NoStatus, 1}, {K::MissingData, 2}},
         "byte 1: 07 has no status byte before it",
         nullptr},
        {"B0,07,F1,FE",
         MODE_7Bit,
         {{K::EndsTemplate, 4}},
         "byte 4: FE ends the template on the device",
         nullptr},
        {"F0,7D,01", MODE_7Bit, {{K::SysExNotClosed, 1}}, "byte 1: F0 is not closed by F7", nullptr},
        {"F0,7D,87,F7", MODE_7Bit, {{K::NotDataByte, 3}}, nullptr, nullptr},
        {"B0,07,10,7", MODE_7Bit, {{K::LoneDigit, 4}}, "byte 4: the lone digit \"7\" is dropped", nullptr},
        {"B0,07,10,08,20,C0", MODE_7Bit, {{K::MissingData, 6}}, nullptr, nullptr},  // running status is fine
        {"B0,63,00,B0,62,00,B0,06,F1,B0,26,F2", MODE_14Bit, {}, nullptr, nullptr},
        {"90,20,7F", MODE_Taster, {}, nullptr, nullptr},
        {"", MODE_7Bit, {}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto found = checkTemplate(c.text, c.mode);
        std::vector<std::pair<K, int>> got;
        // Reducing each problem to (kind, byte) lets the whole list compare with ==, so extra or
        // missing problems fail as well.
        for (const auto& p : found) got.emplace_back(p.kind, p.byte);
        EXPECT_EQ(got, c.problems);
        if (c.en) {
            // at(0) throws instead of reading past the end if a case expects a warning but none
            // was found.
            EXPECT_EQ(describe(found.at(0), c.mode, "en"), c.en);
        }
        if (c.de) {
            EXPECT_EQ(describe(found.at(0), c.mode, "de"), c.de);
        }
    }
}

}  // namespace
}  // namespace korvane::message
