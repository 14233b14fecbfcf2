// What a template means: reading templates as typed messages, writing them
// back, their words, the checks beside the template field, and the matcher.
//
// Input: the first byte chooses the mode and the element, the rest is the
// left template, then (after the first '|') the right one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "message_matcher.h"
#include "message_words.h"
#include "sysex.h"
#include "template_checks.h"
#include "typed_message.h"

using namespace korvane;
using namespace korvane::message;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr TMode modes[] = {MODE_14Bit, MODE_7Bit, MODE_Taster, MODE_Jogwheel, MODE_INVAL};
    const TMode mode = modes[data[0] % 5];
    const int element = data[0] % kElementCount;
    const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t bar = all.find('|');
    const std::string_view left = all.substr(0, bar);
    const std::string_view right = bar == std::string_view::npos ? std::string_view() : all.substr(bar + 1);

    for (std::string_view text : {left, right}) {
        const HexScan scan = scanHexText(text);
        const auto parsed = ParseHexText(text);
        FUZZ_CHECK(scan.ok() == parsed.has_value(), "the scan refuses exactly what the parser refuses");
        FUZZ_CHECK(!parsed || scan.values() == *parsed, "the scan reads the parser's bytes");
        for (const TemplateProblem& p : checkTemplate(text, mode)) {
            FUZZ_CHECK(p.byte >= 1, "a problem names a byte");
            FUZZ_CHECK(!describe(p, mode, "de").empty() && !describe(p, mode, "en").empty(),
                       "a problem has words");
        }
    }

    const TypedMessage t = readTemplates(left, right, mode);
    FUZZ_CHECK(!label(t, "en").empty() && !sentence(t, element, "de").empty(), "every reading has words");
    if (t.kind != Kind::Raw) {
        const WrittenTemplates w = writeTemplates(t);
        FUZZ_CHECK(w.mode == mode, "the mode is written as read");
        FUZZ_CHECK(readTemplates(w.left, w.right, w.mode) == t,
                   "a written template reads as the same message");
    }

    // The matcher takes whatever the templates say and whatever arrives.
    ElementMessage e;
    e.element = element;
    e.message.MessageLeft = std::string(left);
    e.message.MessageRight = std::string(right);
    e.message.Mode = mode;
    MessageMatcher matcher(std::span(&e, 1));
    const Bytes bytes = scanHexText(left).values();
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        const Match m = matcher.feed(std::span(bytes.data() + i, n));
        FUZZ_CHECK(m.status != Match::Status::Ambiguous, "one element is never ambiguous with itself");
        FUZZ_CHECK(m.status == Match::Status::None || m.element == element, "only the element is matched");
    }
    return 0;
}
