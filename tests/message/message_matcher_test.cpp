/*
 * Checks how a MessageMatcher maps incoming MIDI messages to the element whose templates send
 * them. The matcher is built from a list of ElementMessage entries, each an element number with
 * its left and right templates and mode, and is then fed one message at a time. Each feed returns
 * a Match giving a status, an element, a side, a value and a bit count. The matcher keeps state
 * between feeds, such as a selected parameter or a first byte that is still waiting, until reset()
 * clears it. The tests use fixed cases, random round trips through writeTemplates and the library
 * shipped with the program.
 */
#include "message_matcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "config_document.h"
#include "random_message.h"

namespace korvane::message {
namespace {

// Builds an entry whose range is always RANGE_FULL, so limits never affect a match here; only the
// element, the templates and the mode vary.
ElementMessage entry(int element, const char* left, const char* right, TMode mode) {
    ElementMessage e;
    e.element = element;
    e.message.MessageLeft = left;
    e.message.MessageRight = right;
    e.message.Mode = mode;
    e.message.Range = RANGE_FULL;
    return e;
}

// Elements 4 and 5 have the same template, so that message is ambiguous. Element numbers that do
// not appear simply have no entry.
const std::vector<ElementMessage>& configuration() {
    static const std::vector<ElementMessage> c = {
        entry(0, "B0,07,F1", "", MODE_7Bit),
        entry(1, "B0,63,00,B0,62,01,B0,06,F1,B0,26,F2", "", MODE_14Bit),
        entry(2, "B1,07,F1,B1,27,F2", "", MODE_14Bit),
        entry(3, "E0,F2,F1", "", MODE_14Bit),
        entry(4, "B3,07,F1", "", MODE_7Bit),
        entry(5, "B3,07,F1", "", MODE_7Bit),
        entry(6, "B0,63,00,B0,62,02,B0,06,F1", "", MODE_7Bit),
        entry(7, "F0,7D,01,F7", "", MODE_7Bit),
        entry(9, "90,20,7F", "90,20,00", MODE_Taster),
        entry(10, "90,21,7F", "80,21,00", MODE_Taster),
        entry(11, "B4,65,00,B4,64,00,B4,06,F1,B4,26,F2", "", MODE_14Bit),
        entry(29, "B0,10,7F", "B0,10,01", MODE_Taster),
        entry(48, "B0,3C,7A", "", MODE_Jogwheel),
        entry(49, "B0,3C,05", "", MODE_Jogwheel),
    };
    return c;
}

using Event = std::vector<std::uint8_t>;
using S = Match::Status;
using Side = Match::Side;

TEST(MessageMatcher, MapsIncomingMessagesToTheElementThatSendsThem) {
    // Built once and copied for each case at the top of the loop, so a parameter selected in one
    // case cannot leak into the next.
    const MessageMatcher built(configuration());
    const struct {
        const char* what;
        std::vector<Event> events;  // all but the last match nothing
        S status;
        int element;
        Side side;
        int value;
        int bits;
    } cases[] = {
        {"7-bit controller", {{0xB0, 0x07, 100}}, S::One, 0, Side::Value, 100, 7},
        {"another channel", {{0xB2, 0x07, 100}}, S::None, -1, Side::Value, 0, 7},
        {"jog-wheel position", {{0xB0, 0x3C, 0x7A}}, S::One, 48, Side::Fixed, 122, 7},
        {"a position no element sends", {{0xB0, 0x3C, 0x7B}}, S::None, -1, Side::Value, 0, 7},
        {"button pressed", {{0x90, 0x20, 0x7F}}, S::One, 9, Side::First, 127, 7},
        {"button released", {{0x90, 0x20, 0x00}}, S::One, 9, Side::Second, 0, 7},
        {"released, spelt as note off", {{0x80, 0x20, 0x40}}, S::One, 9, Side::Second, 64, 7},
        {"note-off release", {{0x80, 0x21, 0x00}}, S::One, 10, Side::Second, 0, 7},
        {"other velocity", {{0x90, 0x21, 0x50}}, S::None, -1, Side::Value, 0, 7},
        {"encoder to the right", {{0xB0, 0x10, 0x01}}, S::One, 29, Side::Second, 1, 7},
        {"two elements send it", {{0xB3, 0x07, 0x10}}, S::Ambiguous, -1, Side::Value, 0, 7},
        {"14-bit pair", {{0xB1, 0x07, 0x40}, {0xB1, 0x27, 0x01}}, S::One, 2, Side::Value, 8193, 14},
        {"NRPN",
         {{0xB0, 0x63, 0}, {0xB0, 0x62, 1}, {0xB0, 0x06, 0x10}, {0xB0, 0x26, 0x05}},
         S::One,
         1,
         Side::Value,
         2053,
         14},
        {"NRPN, 7 bit",
         {{0xB0, 0x63, 0}, {0xB0, 0x62, 2}, {0xB0, 0x06, 0x33}},
         S::One,
         6,
         Side::Value,
         0x33,
         7},
        {"NRPN of another parameter",
         {{0xB0, 0x63, 0}, {0xB0, 0x62, 5}, {0xB0, 0x06, 0x10}, {0xB0, 0x26, 0x05}},
         S::None,
         -1,
         Side::Value,
         0,
         7},
        {"RPN",
         {{0xB4, 0x65, 0}, {0xB4, 0x64, 0}, {0xB4, 0x06, 0x02}, {0xB4, 0x26, 0x00}},
         S::One,
         11,
         Side::Value,
         256,
         14},
        {"RPN of the same number",
         {{0xB0, 0x65, 0}, {0xB0, 0x64, 1}, {0xB0, 0x06, 0x10}, {0xB0, 0x26, 0x05}},
         S::None,
         -1,
         Side::Value,
         0,
         7},
        {"data without a parameter",
         {{0xB0, 0x06, 0x10}, {0xB0, 0x26, 0x05}},
         S::None,
         -1,
         Side::Value,
         0,
         7},
        {"pitch bend", {{0xE0, 0x05, 0x40}}, S::One, 3, Side::Value, 8197, 14},
        {"system exclusive", {{0xF0, 0x7D, 0x01, 0xF7}}, S::None, -1, Side::Value, 0, 7},
        {"a short message cut off", {{0xB0, 0x07}}, S::None, -1, Side::Value, 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageMatcher m = built;
        // Every event before the last must match nothing; only the final message of a sequence
        // completes the match.
        for (std::size_t i = 0; i + 1 < c.events.size(); ++i)
            EXPECT_EQ(m.feed(c.events[i]).status, S::None) << "event " << i;
        const Match got = m.feed(c.events.back());
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.element, c.element);
        // For an ambiguous message the senders are listed in ascending order, and the element
        // stays -1.
        if (c.status == S::Ambiguous) {
            EXPECT_EQ(got.elements, (std::vector<int>{4, 5}));
        }
        // Side, value and bit count are only defined when exactly one element matched.
        if (c.status != S::One) continue;
        EXPECT_EQ(got.side, c.side);
        EXPECT_EQ(got.value, c.value);
        EXPECT_EQ(got.bits, c.bits);
    }
}

// What the device sends for a template: placeholders filled as the mode
// says, cut into single messages as a MIDI input delivers them.
std::vector<Event> sent(const std::string& text, int high, int low) {
    // The first byte, and each byte from 0x80 up that is not a placeholder, opens a new message;
    // data bytes go on the current one. Placeholders are excluded explicitly because they would
    // otherwise open a message of their own. The high placeholder is replaced by `high` and the
    // low one by `low`.
    std::vector<Event> out;
    for (std::uint8_t b : scanHexText(text).values()) {
        if (out.empty() || (b >= 0x80 && b != kPlaceholderHigh && b != kPlaceholderLow)) {
            out.push_back({b});
            continue;
        }
        out.back().push_back(b == kPlaceholderHigh ? high : b == kPlaceholderLow ? low : b);
    }
    return out;
}

// Whatever a well-formed message's templates send is matched to its element.
TEST(MessageMatcher, FindsTheElementOfEveryWrittenTemplate) {
    // The fixed seed makes the 5000 random messages the same on every run.
    std::mt19937 random(1312);
    for (int i = 0; i < 5000; ++i) {
        const TypedMessage t = randomMessage(random);
        const WrittenTemplates w = writeTemplates(t);
        const ElementMessage e = entry(12, w.left.c_str(), w.right.c_str(), w.mode);
        // A matcher over a span of this one entry, so any match must name element 12.
        MessageMatcher m(std::span(&e, 1));
        SCOPED_TRACE(w.left + " / " + w.right);
        Match got;
        for (const Event& event : sent(w.left, 0x55, 0x2A)) got = m.feed(event);
        ASSERT_EQ(got.status, S::One);
        ASSERT_EQ(got.element, 12);
        if (t.value == kVariable) {
            const bool fine = isFourteenBit(t.kind) && t.mode == MODE_14Bit;
            // With 0x55 and 0x2A, a fine 14-bit value is 85 << 7 | 42 = 10922; otherwise only the
            // high byte counts, giving 85.
            EXPECT_EQ(got.value, fine ? 0x55 << 7 | 0x2A : 0x55);
            EXPECT_EQ(got.bits, fine ? 14 : 7);
        } else {
            EXPECT_EQ(got.value, t.value);
        }
        if (w.right.empty()) continue;
        for (const Event& event : sent(w.right, 0x55, 0x2A)) got = m.feed(event);
        ASSERT_EQ(got.status, S::One);
        // When both templates are the same, the second send cannot be told apart from the first
        // and reports First.
        EXPECT_EQ(got.side, w.right == w.left ? Side::First : Side::Second);
    }
}

// The top of a 7-bit and of a 14-bit value both put a picture at the top.
TEST(MessageMatcher, ValuesOnTheFourteenBitScale) {
    MessageMatcher m(configuration());
    // The top 7-bit value 127 is spread to 16383, not 127 << 7 = 16256, so it reaches the same top
    // as the 14-bit 0x7F,0x7F.
    EXPECT_EQ(m.feed(Event{0xB0, 0x07, 0x7F}).onFourteenBitScale(), 16383);
    EXPECT_EQ(m.feed(Event{0xE0, 0x7F, 0x7F}).onFourteenBitScale(), 16383);
    EXPECT_EQ(m.feed(Event{0xB0, 0x07, 0x00}).onFourteenBitScale(), 0);
}

TEST(MessageMatcher, KeepsTheSelectedParameterAndForgetsItOnReset) {
    MessageMatcher m(configuration());
    // Selects NRPN 0/1 and sets the coarse byte 0x10; the fine byte 5 then gives 0x10 << 7 | 5 =
    // 2053.
    for (const Event& e : {Event{0xB0, 0x63, 0}, Event{0xB0, 0x62, 1}, Event{0xB0, 0x06, 0x10}}) m.feed(e);
    EXPECT_EQ(m.feed(Event{0xB0, 0x26, 0x05}).value, 2053);
    // A sender that moves only the fine byte after the first value.
    EXPECT_EQ(m.feed(Event{0xB0, 0x26, 0x06}).value, 2054);
    // Reset forgets the selected parameter and the coarse byte, so a lone fine byte matches
    // nothing afterwards.
    m.reset();
    EXPECT_EQ(m.feed(Event{0xB0, 0x26, 0x06}).status, S::None);
}

// The shipped library's two configurations, as the map follows the device.
TEST(MessageMatcher, FollowsTheShippedConfigurations) {
    ConfigDocument doc;
    ASSERT_TRUE(doc.load(KORVANE_DATA_DIR "/korvane.def").ok());
    // An unknown configuration name yields an empty list rather than a failure.
    EXPECT_TRUE(configurationMessages(doc, "no such configuration").empty());
    const struct {
        const char* configuration;
        std::vector<Event> events;
        int element;
        Side side;
        int value;
    } cases[] = {
        {"Standard Tarvok NRPN",
         {{0xB0, 0x63, 0}, {0xB0, 0x62, 3}, {0xB0, 0x06, 0x7F}, {0xB0, 0x26, 0x7F}},
         3,
         Side::Value,
         16383},
        {"Standard Tarvok NRPN",
         {{0xB0, 0x63, 2}, {0xB0, 0x62, 0}, {0xB0, 0x06, 0x40}, {0xB0, 0x26, 0x00}},
         47,
         Side::Value,
         8192},
        {"Standard Tarvok NRPN", {{0x90, 0x20, 0x7F}}, 9, Side::First, 127},
        {"Standard Tarvok NRPN", {{0x90, 0x33, 0x00}}, 28, Side::Second, 0},
        {"Standard Tarvok NRPN", {{0xB0, 0x3C, 0x7A}}, 48, Side::Fixed, 122},
        {"Standard Tarvok NRPN", {{0xB0, 0x3C, 0x00}}, 63, Side::Fixed, 0},
        {"CC Standard", {{0xB1, 0x07, 0x40}}, 1, Side::Value, 64},
        {"CC Standard", {{0xB8, 0x50, 0x7F}}, 17, Side::First, 127},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configuration + std::string(" ") + std::to_string(c.element));
        const std::vector<ElementMessage> messages = configurationMessages(doc, c.configuration);
        // The two shipped configurations assign 27 and 64 elements respectively.
        ASSERT_EQ(messages.size(), std::string_view(c.configuration) == "CC Standard" ? 27u : 64u);
        MessageMatcher m(messages);
        Match got;
        // Only the match returned for the last event of each case is checked; for the NRPN cases,
        // 0x40 << 7 | 0 = 8192 and 0x7F << 7 | 0x7F = 16383.
        for (const Event& e : c.events) got = m.feed(e);
        EXPECT_EQ(got.status, S::One);
        EXPECT_EQ(got.element, c.element);
        EXPECT_EQ(got.side, c.side);
        EXPECT_EQ(got.value, c.value);
    }
}

}  // namespace
}  // namespace korvane::message
