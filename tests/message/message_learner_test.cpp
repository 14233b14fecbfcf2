#include "message_learner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "typed_message.h"

namespace korvane::message {
namespace {

// Messages fed 10 ms apart, then the clock runs on to `pollAt`; each row
// names the template text and mode learned (empty: nothing learned).
TEST(MessageLearner, LearnsTheNextMessageWithItsValueAsPlaceholder) {
    struct Row {
        std::vector<std::vector<std::uint8_t>> messages;
        std::int64_t pollAt;
        std::string left;
        TMode mode;
    };
    const Row rows[] = {
        {{{0x91, 0x3C, 0x64}}, 0, "91,3C,F1", MODE_7Bit},
        {{{0x80, 0x3C, 0x00}}, 0, "80,3C,F1", MODE_7Bit},
        {{{0xE0, 0x12, 0x40}}, 0, "E0,F2,F1", MODE_14Bit},
        {{{0xC2, 0x05}}, 0, "C2,F1", MODE_7Bit},
        {{{0xB0, 0x50, 0x10}}, 0, "B0,50,F1", MODE_7Bit},  // no partner possible: at once
        // A controller below 32 waits for its LSB; it never comes.
        {{{0xB0, 0x07, 0x10}}, 49, "", MODE_7Bit},
        {{{0xB0, 0x07, 0x10}}, 70, "B0,07,F1", MODE_7Bit},
        {{{0xB0, 0x07, 0x10}, {0xB0, 0x27, 0x01}}, 0, "B0,07,F1,B0,27,F2", MODE_14Bit},
        // Another message ends the wait: the first one is learned.
        {{{0xB0, 0x07, 0x10}, {0xB1, 0x27, 0x01}}, 0, "B0,07,F1", MODE_7Bit},
        {{{0xB0, 0x63, 0x00}, {0xB0, 0x62, 0x05}, {0xB0, 0x06, 0x10}, {0xB0, 0x26, 0x01}},
         0,
         "B0,63,00,B0,62,05,B0,06,F1,B0,26,F2",
         MODE_14Bit},
        {{{0xB3, 0x65, 0x00}, {0xB3, 0x64, 0x00}, {0xB3, 0x06, 0x10}},
         200,
         "B3,65,00,B3,64,00,B3,06,F1",
         MODE_7Bit},
        {{{0xF8}, {0xFE}, {0x3C, 0x40}}, 500, "", MODE_7Bit},  // clock, active sensing, a lone data pair
    };
    for (const Row& row : rows) {
        MessageLearner learner;
        std::optional<TypedMessage> learned;
        std::int64_t t = 0;
        for (const auto& m : row.messages) {
            if (!learned) learned = learner.feed(m, t);
            t += 10;
        }
        if (!learned) learned = learner.poll(t + row.pollAt);
        const std::string where = "row " + std::to_string(&row - rows);
        if (row.left.empty()) {
            EXPECT_FALSE(learned) << where;
            continue;
        }
        ASSERT_TRUE(learned) << where;
        const WrittenTemplates written = writeTemplates(*learned);
        EXPECT_EQ(written.left, row.left) << where;
        EXPECT_EQ(written.mode, row.mode) << where;
        EXPECT_TRUE(written.right.empty()) << where;
    }
}

}  // namespace
}  // namespace korvane::message
