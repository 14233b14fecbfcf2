// The message panel's rules without a window: template captions, what a typed
// template or percentage may look like, what the range edits should read, and
// what an apply writes. The window test keeps only the roads a user walks.

#include "panel_logic.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "builder_forms.h"

namespace korvane::panel {
namespace {

using Children = std::vector<std::pair<std::string, std::string>>;

// Each row pairs a template text with whether it passes; refused rows also give the 1-based byte
// position and the offending text, so "B0077" splits into B0, 07 and a lone 7 at byte 3. Commas,
// spaces, tabs and doubled separators between pairs are all accepted, and an empty or blank text
// counts as valid.
TEST(PanelTemplateText, AcceptsPairsOfHexDigitsOnly) {
    // byte and bad: where a refused text is refused, as the error box names it.
    const struct {
        const char* text;
        bool valid;
        int byte = 0;
        const char* bad = "";
    } cases[] = {
        {"", true},
        {"   ", true},
        {"B0,07,7F", true},
        {"b0 07  7f", true},
        {"B0077F", true},
        {"B0,,07", true},
        {"B0,\t07", true},
        {"B0,7,FE", false, 2, "7"},  // a lone digit would be dropped
        {"B0,7", false, 2, "7"},
        {"B0077", false, 3, "7"},
        {"B", false, 1, "B"},
        {"B0,GG", false, 2, "G"},
        {"90;3C", false, 2, ";"},
        {"0x90", false, 1, "x"},
        {"B0,07,-1", false, 3, "-"},
    };
    // templateRefusal must yield nullopt for every valid row and exactly the byte and text pair
    // for every refused one, so the error box can point at the spot.
    for (const auto& c : cases) {
        const auto refusal = templateRefusal(c.text);
        EXPECT_EQ(refusal, c.valid ? std::nullopt : std::optional(TemplateRefusal{c.byte, c.bad})) << c.text;
    }
    // isValidTemplateText is checked against the same table, so it has to agree with
    // templateRefusal row for row.
    for (const auto& c : cases) EXPECT_EQ(isValidTemplateText(c.text), c.valid) << '"' << c.text << '"';
}

// Only unsigned digits with at most one separator are read, and that separator must be the one
// passed in. Signs, exponents, inner spaces, a percent sign, a lone separator and empty text all
// give nullopt; surrounding spaces are trimmed.
TEST(PanelLocaleDecimal, ReadsDigitsWithTheLocalesSeparatorOnly) {
    const struct {
        const char* text;
        const char* point;
        std::optional<double> value;
    } cases[] = {
        {"50", ".", 50.0},
        {" 50 ", ".", 50.0},
        {"12,5", ",", 12.5},
        {"12.5", ".", 12.5},
        {"100,5", ",", 100.5},
        {".5", ".", 0.5},
        {"5.", ".", 5.0},
        {"12.5", ",", std::nullopt},  // the other locale's separator
        {"1.2.3", ".", std::nullopt},
        {"1,2,3", ",", std::nullopt},
        {".", ".", std::nullopt},
        {"", ".", std::nullopt},
        {"  ", ".", std::nullopt},
        {"-1", ".", std::nullopt},
        {"+1", ".", std::nullopt},
        {"1e3", ".", std::nullopt},
        {"1 000", ".", std::nullopt},
        {"12%", ".", std::nullopt},
    };
    // The point argument is the separator of the current locale, so "12.5" reads as 12.5 with "."
    // but is refused with ",".
    for (const auto& c : cases)
        EXPECT_EQ(parseLocaleDecimal(c.text, c.point), c.value) << '"' << c.text << "\" with " << c.point;
}

// The first number selects the mode, the second the element, and each row gives the caption keys
// for the left and right template edits. An empty view means no caption.
TEST(PanelTemplateCaptions, FollowModeAndElementKind) {
    const struct {
        // In these rows item 0 gives 14-bit, 1 gives 7-bit, 2 gives button and 3 gives jog wheel
        // captions. Item 3 yields the jog wheel caption even for element -1.
        int item;
        int element;
        std::string_view left;
        std::string_view right;
    } cases[] = {
        {0, 0, "panel.caption.fader14", ""},
        {0, 8, "panel.caption.fader14", ""},  // the master fader
        {1, 3, "panel.caption.fader7", ""},
        {2, 3, "", ""},   // a fader has no button mode captions
        {0, 12, "", ""},  // nor a button a 14-bit one
        {2, 9, "panel.caption.pressed", "panel.caption.released"},
        {2, 28, "panel.caption.pressed", "panel.caption.released"},
        {0, 29, "panel.caption.encoder14", ""},
        {1, 46, "panel.caption.encoder7", ""},
        {2, 40, "panel.caption.turn_left", "panel.caption.turn_right"},
        {2, 47, "", ""},  // the jog shuttle
        {0, 63, "", ""},  // a jog wheel position
        {3, 0, "panel.caption.jogwheel", ""},
        {3, 15, "panel.caption.jogwheel", ""},
        {3, 48, "panel.caption.jogwheel", ""},
        {3, -1, "panel.caption.jogwheel", ""},
        {0, -1, "", ""},
        {2, 64, "", ""},
        {-1, 0, "", ""},
    };
    // Out-of-range items or elements, such as item -1 or element 64, must give two empty captions
    // rather than fail.
    for (const auto& c : cases) {
        const TemplateCaptions captions = templateCaptions(c.item, c.element);
        EXPECT_EQ(captions.left, c.left) << "item " << c.item << ", element " << c.element;
        EXPECT_EQ(captions.right, c.right) << "item " << c.item << ", element " << c.element;
    }
}

// Builds a stored message record from plain numbers so that each case can state the raw Minimum,
// Maximum, Step and Start that loading starts from.
TMessageRecord record(TMode mode, TRange range, int min, int max, int step, int start) {
    TMessageRecord r;
    r.Mode = mode;
    r.Range = range;
    r.Minimum = min;
    r.Maximum = max;
    r.Step = step;
    r.Start = start;
    return r;
}

// expectedRangeTexts turns stored values into what the Max, Min, Step and Start edits show for a
// chosen mode and range. 7-bit values are divided by 129, and percent values are taken relative to
// 16383 and rounded to the nearest whole number.
TEST(PanelExpectedRangeTexts, AreWhatTheEditsShowAfterLoading) {
    const TMessageRecord fader14 = record(MODE_14Bit, RANGE_ABS, 0, 16383, 1, 0);
    // 16383 / 129 = 127 and 8256 / 129 = 64, so this record shows 0..127 with start 64 in 7-bit
    // mode, and 50 as a percent.
    const TMessageRecord seven = record(MODE_7Bit, RANGE_ABS, 0, 16383, 129, 8256);
    // As percent, 2047 / 16383 is about 12.49 %, which shows 12. As 7-bit, 2047 / 129 ≈ 15.9 shows
    // 16 and 8191 / 129 ≈ 63.5 shows 63.
    const TMessageRecord percent = record(MODE_7Bit, RANGE_PERCENT, 2047, 16383, 163, 8191);
    const TMessageRecord button = record(MODE_Taster, RANGE_FULL, 3, 400, 5, 6);
    // A stored maximum of 0 shows the defaults 16383, 0, 64 and 0 instead of the stored zeros.
    const TMessageRecord maxZero = record(MODE_14Bit, RANGE_ABS, 0, 0, 0, 0);
    const struct {
        const char* what;
        const TMessageRecord& loaded;
        TMode mode;
        TRange range;
        RangeTexts texts;  // Max, Min, Step, Start
    } cases[] = {
        {"14 bit as stored", fader14, MODE_14Bit, RANGE_ABS, {"16383", "0", "1", "0"}},
        {"7 bit divides by 129", seven, MODE_7Bit, RANGE_ABS, {"127", "0", "1", "64"}},
        {"7 bit as percent", seven, MODE_7Bit, RANGE_PERCENT, {"100", "0", "1", "50"}},
        {"percent rounds half up", percent, MODE_7Bit, RANGE_PERCENT, {"100", "12", "1", "50"}},
        {"percent as 7 bit", percent, MODE_7Bit, RANGE_ABS, {"127", "16", "1", "63"}},
        {"full range is empty", seven, MODE_7Bit, RANGE_FULL, {"", "", "", ""}},
        {"maximum 0 shows the defaults", maxZero, MODE_14Bit, RANGE_ABS, {"16383", "0", "64", "0"}},
        // A mode without range values leaves the edits as the last display
        // left them: the stored values.
        {"button mode", button, MODE_Taster, RANGE_ABS, {"400", "3", "5", "6"}},
        {"button mode as percent", button, MODE_Taster, RANGE_PERCENT, {"400", "3", "5", "6"}},
    };
    // RangeTexts compares all four strings in the order Max, Min, Step, Start.
    for (const auto& c : cases) EXPECT_EQ(expectedRangeTexts(c.loaded, c.mode, c.range), c.texts) << c.what;
}

// Every input carries the same valid left template and an empty right one, so these two always
// come last in a planned apply.
ApplyInput input(TMode mode, TRange range, RangeTexts edits, std::string point = ".") {
    ApplyInput in;
    in.left = "B0,07,F1";
    in.right = "";
    in.mode = mode;
    in.range = range;
    in.edits = std::move(edits);
    in.decimalPoint = std::move(point);
    return in;
}

// planApply turns the typed texts into name/value children in a fixed order: range, min, max,
// step, start, mode, right, left. Blank edits are left out, and 7-bit values are multiplied by
// 129, so 64 × 129 = 8256. Percent values scale 16383; the cases drop the fraction, so 12,5 %
// gives 2047.875 and is written as 2047.
TEST(PanelPlanApply, WritesConvertedValuesInTheirOrder) {
    const struct {
        const char* what;
        ApplyInput in;
        Children children;
    } cases[] = {
        {"7 bit 64 -> 8256",
         input(MODE_7Bit, RANGE_ABS, {"64", "0", "1", "64"}),
         {{"range", "absolute"},
          {"min", "0"},
          {"max", "8256"},
          {"step", "129"},
          {"start", "8256"},
          {"mode", "7"},
          {"right", ""},
          {"left", "B0,07,F1"}}},
        {"7 bit 127 -> 16383",
         input(MODE_7Bit, RANGE_ABS, {"127", "1", "", ""}),
         {{"range", "absolute"},
          {"min", "129"},
          {"max", "16383"},
          {"mode", "7"},
          {"right", ""},
          {"left", "B0,07,F1"}}},
        {"14 bit stored as typed, blanks dropped",
         input(MODE_14Bit, RANGE_ABS, {"300", " 20", "", ""}),
         {{"range", "absolute"},
          {"min", "20"},
          {"max", "300"},
          {"mode", "14"},
          {"right", ""},
          {"left", "B0,07,F1"}}},
        {"percent 50 -> 8191",
         input(MODE_7Bit, RANGE_PERCENT, {"50", "", "", ""}),
         {{"range", "percent"}, {"max", "8191"}, {"mode", "7"}, {"right", ""}, {"left", "B0,07,F1"}}},
        {"percent 12,5 with a German separator",
         input(MODE_7Bit, RANGE_PERCENT, {"100", "12,5", "", ""}, ","),
         {{"range", "percent"},
          {"min", "2047"},
          {"max", "16383"},
          {"mode", "7"},
          {"right", ""},
          {"left", "B0,07,F1"}}},
        {"percent 0.5 -> 81",
         input(MODE_14Bit, RANGE_PERCENT, {"", "0.5", "", ""}),
         {{"range", "percent"}, {"min", "81"}, {"mode", "14"}, {"right", ""}, {"left", "B0,07,F1"}}},
        {"full range empties all four",
         input(MODE_7Bit, RANGE_FULL, {"1", "2", "3", "4"}),
         {{"range", "full"},
          {"min", ""},
          {"max", ""},
          {"step", ""},
          {"start", ""},
          {"mode", "7"},
          {"right", ""},
          {"left", "B0,07,F1"}}},
        {"button mode keeps no absolute values",
         input(MODE_Taster, RANGE_ABS, {"x", "y", "", ""}),
         {{"range", "absolute"}, {"mode", "1"}, {"right", ""}, {"left", "B0,07,F1"}}},
    };
    // A plan with no problem must list exactly these children in this order; full range writes all
    // four names with empty values, and button mode writes none of them.
    for (const auto& c : cases) {
        const ApplyPlan plan = planApply(c.in);
        EXPECT_EQ(plan.problem, ApplyProblem::None) << c.what;
        EXPECT_EQ(plan.children, c.children) << c.what;
    }
}

// A refused apply names the problem and, for range values, the field that failed, and plans no
// children at all, so nothing is half written.
TEST(PanelPlanApply, RefusesTheFirstBadValueAndPlansNothing) {
    auto withLeft = [](std::string left) {
        ApplyInput in = input(MODE_7Bit, RANGE_ABS, {"", "", "", ""});
        in.left = std::move(left);
        return in;
    };
    // The right template is built in button mode with full range, so only the right text can fail.
    // The editable flag decides whether that text is read at all.
    auto withRight = [](std::string right, bool editable) {
        ApplyInput in = input(MODE_Taster, RANGE_FULL, {"", "", "", ""});
        in.right = std::move(right);
        in.rightEditable = editable;
        return in;
    };
    const struct {
        const char* what;
        ApplyInput in;
        ApplyProblem problem;
        RangeField field;
    } cases[] = {
        {"lone digit on the left", withLeft("B0,7,FE"), ApplyProblem::LeftTemplate, kMin},
        {"not hex on the left", withLeft("B0,GG"), ApplyProblem::LeftTemplate, kMin},
        {"right in button mode", withRight("90;3C", true), ApplyProblem::RightTemplate, kMin},
        {"14 bit too big", input(MODE_14Bit, RANGE_ABS, {"16384", "", "", ""}), ApplyProblem::Value14Bit,
         kMax},
        {"14 bit negative", input(MODE_14Bit, RANGE_ABS, {"", "-1", "", ""}), ApplyProblem::Value14Bit, kMin},
        {"14 bit not a number", input(MODE_14Bit, RANGE_ABS, {"", "", "1e3", ""}), ApplyProblem::Value14Bit,
         kStep},
        {"7 bit too big", input(MODE_7Bit, RANGE_ABS, {"", "", "", "128"}), ApplyProblem::Value7Bit, kStart},
        {"7 bit decimal", input(MODE_7Bit, RANGE_ABS, {"12.5", "", "", ""}), ApplyProblem::Value7Bit, kMax},
        {"min is checked before max", input(MODE_7Bit, RANGE_ABS, {"200", "300", "", ""}),
         ApplyProblem::Value7Bit, kMin},
        {"percent too big", input(MODE_7Bit, RANGE_PERCENT, {"100,5", "", "", ""}, ","),
         ApplyProblem::Percent, kMax},
        {"percent with the wrong separator", input(MODE_7Bit, RANGE_PERCENT, {"", "12.5", "", ""}, ","),
         ApplyProblem::Percent, kMin},
        {"percent with two separators", input(MODE_7Bit, RANGE_PERCENT, {"", "1.2.3", "", ""}),
         ApplyProblem::Percent, kMin},
    };
    for (const auto& c : cases) {
        const ApplyPlan plan = planApply(c.in);
        EXPECT_EQ(plan.problem, c.problem) << c.what;
        // Template refusals carry no range field, so the field is checked only for value problems.
        if (c.problem != ApplyProblem::LeftTemplate && c.problem != ApplyProblem::RightTemplate) {
            EXPECT_EQ(plan.field, c.field) << c.what;
        }
        // Even when a later field is valid, the first bad one stops the plan; for example Min 300
        // is refused before Max 200 is read.
        EXPECT_TRUE(plan.children.empty()) << c.what;
    }
}

// The right template is only read while its edit can be typed into; outside
// button mode it holds the stored text, which is written back untouched.
TEST(PanelPlanApply, RightTemplateOutsideButtonModeIsWrittenBackAsItWas) {
    // In 14-bit mode the right edit cannot be typed into, so a text that is not hex must still
    // pass.
    ApplyInput in = input(MODE_14Bit, RANGE_FULL, {"", "", "", ""});
    in.right = "not hex at all";
    const ApplyPlan plan = planApply(in);
    ASSERT_EQ(plan.problem, ApplyProblem::None);
    // Right is the second-to-last child because left is always written last.
    ASSERT_GE(plan.children.size(), 2u);
    EXPECT_EQ(plan.children[plan.children.size() - 2],
              (std::pair<std::string, std::string>{"right", "not hex at all"}));
}

// A description is shown whole up to the limit; above it only its beginning,
// cut on a whole character, so the memo never has to lay out the whole text.
TEST(PanelDescriptionForMemo, ShowsTheWholeTextOnlyUpToTheLimit) {
    // The limits passed below are 20 bytes for showing the whole text and 8 bytes for the cut. A
    // "#" splits stored lines, and a quoted line loses its quotes.
    const std::string longLine(100, 'x');
    const struct {
        const char* what;
        std::string stored;
        bool whole;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty", "", true, {}},
        {"two lines at the limit",
         std::string(15, 'a') + "#" + std::string(4, 'b'),
         true,
         {std::string(15, 'a'), std::string(4, 'b')}},
        {"one line above the limit", longLine, false, {std::string(8, 'x')}},
        {"beginning of a quoted line", "\"a b\"#" + longLine, false, {"a b", "xx"}},
        // "ü" is two bytes; the cut at 8 would fall into the third one.
        {"cut backs off to a whole character",
         "xxx\xc3\xbc\xc3\xbc\xc3\xbc" + longLine,
         false,
         {"xxx\xc3\xbc\xc3\xbc"}},
    };
    for (const auto& c : cases) {
        // The two cases at the limit sum to 15 + 1 + 4 = 20 bytes, so they are shown whole. In the
        // quoted case, the 6 bytes of "\"a b\"#" plus 2 of the long line fill the 8-byte cut.
        const DescriptionShown shown = descriptionForMemo(c.stored, 20, 8);
        EXPECT_EQ(shown.whole, c.whole) << c.what;
        EXPECT_EQ(shown.lines, c.lines) << c.what;
    }
}

}  // namespace
}  // namespace korvane::panel

// ---------------------------------------------------------------- message builder

namespace {

using korvane::message::Kind;
using korvane::message::TypedMessage;
namespace builder = korvane::builder;
using korvane::MODE_14Bit;
using korvane::MODE_7Bit;
using korvane::MODE_Taster;
using korvane::TMode;

// numberFromText reads a note name, a plain number or a "high/low" pair. It depends on the
// language: "H2" in German and "B2" in English both give 59, and "1/2" gives 1 × 128 + 2 = 130.
// Text after a number, as in "7 Volume", is accepted, while "128/0", "128" for a controller, "32"
// for Controller14 and any number for pitch bend are refused.
TEST(BuilderForms, NumberFromTheTypedText) {
    struct Row {
        Kind kind;
        const char* text;
        const char* language;
        std::optional<int> number;
    };
    const Row rows[] = {
        {Kind::NoteOn, "C3", "en", 60},
        {Kind::NoteOn, " c#3 ", "de", 61},
        {Kind::NoteOn, "H2", "de", 59},
        {Kind::NoteOn, "B2", "en", 59},
        {Kind::NoteOn, "64", "en", 64},
        {Kind::NoteOn, "X3", "en", std::nullopt},
        {Kind::ControlChange, "7 Volume", "en", 7},
        {Kind::ControlChange, "127", "en", 127},
        {Kind::ControlChange, "128", "en", std::nullopt},
        {Kind::ControlChange, "", "en", std::nullopt},
        {Kind::Controller14, "32", "en", std::nullopt},
        {Kind::Nrpn, "1/2", "en", 130},
        {Kind::Rpn, "16383", "en", 16383},
        {Kind::Nrpn, "128/0", "en", std::nullopt},
        {Kind::PitchBend, "0", "en", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(builder::numberFromText(row.kind, row.text, row.language), row.number) << row.text;
    // What the field shows is read back as the same number.
    for (const Kind kind : builder::offeredKinds())
        for (const int n : {0, 31, 60}) {
            // Only kinds that carry a number and can hold n are round-tripped, so 60 is skipped
            // where the maximum is lower.
            if (n <= builder::maxNumber(kind) && korvane::message::hasNumber(kind)) {
                EXPECT_EQ(builder::numberFromText(kind, builder::numberText(kind, n, "de"), "de"), n);
            }
        }
}

// Every form the builder offers writes templates that read back as the
// same message and are found again in the list.
TEST(BuilderForms, EveryOfferedFormReadsBackAsItself) {
    // Each offered kind is tried with each of its forms on channel 5 and a number halfway to its
    // maximum.
    for (const Kind kind : builder::offeredKinds()) {
        const std::vector<builder::ValueForm> forms = builder::formsFor(kind);
        for (std::size_t i = 0; i < forms.size(); ++i) {
            TypedMessage m;
            m.kind = kind;
            m.channel = 5;
            m.number = builder::maxNumber(kind) / 2;
            // The form is applied with 100 as its value argument; the result must be well formed
            // before it is written.
            m = builder::withForm(m, forms[i], 100);
            ASSERT_TRUE(korvane::message::isWellFormed(m)) << static_cast<int>(kind) << " form " << i;
            const auto written = korvane::message::writeTemplates(m);
            const TypedMessage read =
                korvane::message::readTemplates(written.left, written.right, written.mode);
            EXPECT_EQ(read, m) << written.left << " | " << written.right;
            // formIndex must find form i again from the read-back message, so no two offered forms
            // of a kind may read back as the same message.
            EXPECT_EQ(builder::formIndex(forms, read), static_cast<int>(i)) << written.left;
        }
    }
}

// changeKind keeps the channel and number when they fit the new kind and otherwise falls back, as
// with number 100 becoming 0 for Controller14. A raw message takes the element's proposal instead;
// for the button element that is channel 1, number 60, button mode, and values 127 and 0.
TEST(BuilderForms, ChangingTheKindKeepsWhatFits) {
    TypedMessage cc;
    cc.kind = Kind::ControlChange;
    cc.channel = 3;
    cc.number = 100;
    TypedMessage raw;
    raw.rawLeft = {0xF0, 0x00, 0xF7};
    // Element 0 is used as a fader and element 9 as a button, matching the caption cases above.
    const int fader = 0, button = 9;
    struct Row {
        const char* name;
        TypedMessage from;
        Kind to;
        int element;
        int channel, number;
        TMode mode;
        int value, second;
    };
    const Row rows[] = {
        {"cc to note keeps number and form", cc, Kind::NoteOn, fader, 3, 100, MODE_7Bit, -1, -2},
        {"number too big for cc14", cc, Kind::Controller14, fader, 3, 0, MODE_14Bit, -1, -2},
        {"7-bit form is not offered for pitch bend", cc, Kind::PitchBend, fader, 3, 0, MODE_14Bit, -1, -2},
        {"raw starts from the button's proposal", raw, Kind::NoteOn, button, 1, 60, MODE_Taster, 127, 0},
        {"raw to cc from a button", raw, Kind::ControlChange, button, 1, 60, MODE_Taster, 127, 0},
    };
    for (const Row& row : rows) {
        // The result must also stay well formed, so a mode that the new kind does not offer, such
        // as 7-bit for pitch bend, is replaced.
        const TypedMessage t = builder::changeKind(row.from, row.to, row.element);
        EXPECT_EQ(t.kind, row.to) << row.name;
        EXPECT_EQ(t.channel, row.channel) << row.name;
        EXPECT_EQ(t.number, row.number) << row.name;
        EXPECT_EQ(t.mode, row.mode) << row.name;
        EXPECT_EQ(t.value, row.value) << row.name;
        EXPECT_EQ(t.second, row.second) << row.name;
        EXPECT_TRUE(korvane::message::isWellFormed(t)) << row.name;
    }
}

// series steps either the channel or the number from the first message and ends at the last valid
// value instead of producing count entries.
TEST(BuilderForms, SeriesStepsChannelOrNumberAndStopsAtTheEnd) {
    TypedMessage volume;
    volume.kind = Kind::ControlChange;
    volume.number = 7;
    TypedMessage note;
    note.kind = Kind::NoteOn;
    note.number = 60;
    note.channel = 10;
    // Starting at channel 15 and asking for 4 yields only channels 15 and 16.
    TypedMessage high = volume;
    high.channel = 15;
    struct Row {
        TypedMessage first;
        builder::SeriesStep step;
        int count;
        std::vector<std::string> names;
    };
    const Row rows[] = {
        {volume, builder::SeriesStep::Channel, 3, {"Volume ch 1", "Volume ch 2", "Volume ch 3"}},
        {note, builder::SeriesStep::Number, 2, {"C3 · ch 10", "C#3 · ch 10"}},
        {high, builder::SeriesStep::Channel, 4, {"Volume ch 15", "Volume ch 16"}},
    };
    for (const Row& row : rows) {
        std::vector<std::string> names;
        // seriesName builds each entry's name from the message in English, as the expected names
        // show.
        for (const TypedMessage& m : builder::series(row.first, row.step, row.count))
            names.push_back(builder::seriesName(m, "en"));
        EXPECT_EQ(names, row.names);
    }
}

}  // namespace
