/*
 * Holds the panel's stateless rules, with no widgets. It picks which captions the template fields
 * get and checks that template text is pairs of hex digits. It parses typed whole and
 * locale-decimal numbers. planApply turns the panel's edits into an ordered list of named children
 * to write, or into a problem naming the first bad field. descriptionForMemo decides whether a
 * stored description is edited whole or only previewed.
 */
#include "panel_logic.h"

#include <algorithm>
#include <charconv>

#include "description_codec.h"
#include "element_catalogue.h"

namespace korvane::panel {
namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Only spaces and tabs count as blanks; a line break is refused like any other character.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A typed whole number: blanks around decimal digits, nothing else (no sign:
// none of the range values can be negative).
std::optional<int> parseTypedWhole(std::string_view text, int highest) {
    // More than nine characters are refused before parsing, so the int cannot overflow. from_chars
    // accepts a leading minus, so "-5" parses and is then refused by the lower bound. With highest
    // 127, " 127 " gives 127 and "128" gives nothing.
    text = trimBlanks(text);
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    if (value < 0 || value > highest) return std::nullopt;
    return value;
}

}  // namespace

// Returns the text keys for the left and right captions, with an empty key meaning no caption.
// Mode item 3 always gets the jogwheel caption. Items 0 and 1 caption faders and encoders, and
// item 2 captions buttons and encoders with two keys. Any other pairing, such as a fader with item
// 2, gets none.
TemplateCaptions templateCaptions(int modeItem, int elementNumber) {
    if (modeItem == 3) return {"panel.caption.jogwheel", ""};
    if (elementNumber < 0 || elementNumber >= kElementCount) return {"", ""};
    const ElementKind kind = elementKind(elementNumber);
    switch (modeItem) {
        case 0:
            if (kind == ElementKind::Fader) return {"panel.caption.fader14", ""};
            if (kind == ElementKind::Encoder) return {"panel.caption.encoder14", ""};
            break;
        case 1:
            if (kind == ElementKind::Fader) return {"panel.caption.fader7", ""};
            if (kind == ElementKind::Encoder) return {"panel.caption.encoder7", ""};
            break;
        case 2:
            if (kind == ElementKind::Button) return {"panel.caption.pressed", "panel.caption.released"};
            if (kind == ElementKind::Encoder) return {"panel.caption.turn_left", "panel.caption.turn_right"};
            break;
        default:
            break;
    }
    return {"", ""};
}

// Digits must come in pairs, and a run of four ("9040") counts as two bytes. Commas and blanks
// separate runs, and empty text is accepted. A refusal gives the 1-based byte where it happened
// and the offending character. For example, "9G" refuses 'G' at byte 1, and "90 4" refuses '4' at
// byte 2.
std::optional<TemplateRefusal> templateRefusal(std::string_view text) {
    std::size_t run = 0;
    int bytes = 0;  // complete bytes before the current run of digits
    const auto refuse = [&](char shown) {
        return TemplateRefusal{bytes + static_cast<int>(run / 2) + 1, std::string(1, shown)};
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isHexDigit(c)) {
            ++run;
            continue;
        }
        if (c != ',' && !isBlank(c)) return refuse(c);
        // An odd run before a separator is blamed on its last digit.
        if (run % 2 != 0) return refuse(text[i - 1]);
        bytes += static_cast<int>(run / 2);
        run = 0;
    }
    if (run % 2 != 0) return refuse(text.back());
    return std::nullopt;
}

bool isValidTemplateText(std::string_view text) { return !templateRefusal(text); }

// Accepts digits and at most one decimal point string. Signs and grouping are refused, and an
// empty decimalPoint allows no fraction at all. With "," as the point, "12,5" becomes "12.5" and
// gives 12.5; "," alone has no digit and gives nothing.
std::optional<double> parseLocaleDecimal(std::string_view text, std::string_view decimalPoint) {
    text = trimBlanks(text);
    std::string plain;
    bool separatorSeen = false;
    bool digitSeen = false;
    while (!text.empty()) {
        if (text.front() >= '0' && text.front() <= '9') {
            plain.push_back(text.front());
            digitSeen = true;
            text.remove_prefix(1);
        } else if (!separatorSeen && !decimalPoint.empty() && text.starts_with(decimalPoint)) {
            plain.push_back('.');
            separatorSeen = true;
            text.remove_prefix(decimalPoint.size());
        } else {
            return std::nullopt;
        }
    }
    if (!digitSeen) return std::nullopt;
    // from_chars ignores the C locale, so "12.5" here means twelve and a half
    // whatever the process locale says.
    double value = 0;
    auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc{} || ptr != plain.data() + plain.size()) return std::nullopt;
    return value;
}

// Gives the four texts the range edits should hold after a display, in the order max, min, step,
// start. Clear gives empty texts.
RangeTexts expectedRangeTexts(const TMessageRecord& loaded, TMode currentMode, TRange currentRange) {
    const RangeDisplay shown = rangeDisplay(loaded, currentMode, currentRange);
    switch (shown.action) {
        case RangeDisplay::Action::Clear:
            return {};
        case RangeDisplay::Action::Show:
            return shown.maxMinStepStart;
        case RangeDisplay::Action::Unchanged:
            break;
    }
    // Edits that were left as they stood hold whatever the last display put
    // there; the stored values are the best guess of what that was.
    return {std::to_string(loaded.Maximum), std::to_string(loaded.Minimum), std::to_string(loaded.Step),
            std::to_string(loaded.Start)};
}

// Checks the templates first, and the right one only when it can be edited. On a bad value the
// children are cleared, and field names the edit. On success the order is range, the values, mode,
// right, left.
ApplyPlan planApply(const ApplyInput& input) {
    ApplyPlan plan;
    if (!isValidTemplateText(input.left)) {
        plan.problem = ApplyProblem::LeftTemplate;
        return plan;
    }
    if (input.rightEditable && !isValidTemplateText(input.right)) {
        plan.problem = ApplyProblem::RightTemplate;
        return plan;
    }

    // The children are written in the order min, max, step, start, and the
    // values are checked in that order too, so the first error named is the
    // first field the user reads in a write-up of the message.
    static constexpr std::array<std::pair<RangeField, const char*>, 4> kOrder = {{
        {kMin, "min"},
        {kMax, "max"},
        {kStep, "step"},
        {kStart, "start"},
    }};

    std::vector<std::pair<std::string, std::string>> values;
    switch (input.range) {
        case RANGE_PERCENT:
            plan.children.emplace_back("range", "percent");
            for (const auto& [field, child] : kOrder) {
                const std::string& typed = input.edits[field];
                // An empty edit writes no child, so that value keeps whatever is stored.
                if (trimBlanks(typed).empty()) continue;
                auto percent = parseLocaleDecimal(typed, input.decimalPoint);
                std::optional<std::int32_t> stored;
                // Anything outside 0 to 100 percent, or not a number, is refused before
                // conversion.
                if (percent && *percent >= 0.0 && *percent <= 100.0) stored = percentToStored(*percent);
                if (!stored) {
                    plan.problem = ApplyProblem::Percent;
                    plan.field = field;
                    plan.children.clear();
                    return plan;
                }
                values.emplace_back(child, std::to_string(*stored));
            }
            break;
        case RANGE_ABS:
            plan.children.emplace_back("range", "absolute");
            // Outside the 7-bit and 14-bit modes, an absolute range writes only its range child.
            if (input.mode != MODE_14Bit && input.mode != MODE_7Bit) break;
            for (const auto& [field, child] : kOrder) {
                const std::string& typed = input.edits[field];
                if (trimBlanks(typed).empty()) continue;
                const bool sevenBit = input.mode == MODE_7Bit;
                auto value = parseTypedWhole(typed, sevenBit ? 127 : 16383);
                if (!value) {
                    plan.problem = sevenBit ? ApplyProblem::Value7Bit : ApplyProblem::Value14Bit;
                    plan.field = field;
                    plan.children.clear();
                    return plan;
                }
                // 7-bit values are scaled by 129, so 127 gives 16383, the 14-bit top, and 64 gives
                // 8256.
                values.emplace_back(child, std::to_string(sevenBit ? *value * 129 : *value));
            }
            break;
        case RANGE_FULL:
        case RANGE_INVAL:
            // Full range keeps no values: empty children read back as the
            // defaults 0, 16383, 1, 0.
            plan.children.emplace_back("range", "full");
            for (const auto& entry : kOrder) values.emplace_back(entry.second, "");
            break;
    }
    for (auto& v : values) plan.children.push_back(std::move(v));

    const std::string_view modeText = modeToText(input.mode);
    // A mode with no text is written as "14".
    plan.children.emplace_back("mode", modeText.empty() ? std::string("14") : std::string(modeText));
    plan.children.emplace_back("right", input.right);
    plan.children.emplace_back("left", input.left);
    return plan;
}

DescriptionShown descriptionForMemo(std::string_view stored, std::size_t editableLimit,
                                    std::size_t previewLimit) {
    // A description that fits editableLimit is returned whole and editable; a longer one only gets
    // a read-only preview.
    if (stored.size() <= editableLimit) return {true, decodeDescription(stored)};
    // Back off to the first byte of a UTF-8 sequence, so the beginning shown
    // ends on a whole character.
    std::size_t cut = std::min(previewLimit, stored.size());
    while (cut > 0 && cut < stored.size() && (static_cast<unsigned char>(stored[cut]) & 0xC0) == 0x80) --cut;
    return {false, decodeDescription(stored.substr(0, cut))};
}

}  // namespace korvane::panel
