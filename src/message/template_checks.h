#pragma once
// Checks of one template as the panel shows them beside the field. None of
// them stops Apply: the device takes whatever bytes it is given, so these
// are warnings, each naming the byte ("byte 2: 87 is not a data byte").

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "message_record.h"

namespace korvane::message {

struct TemplateProblem {
    enum class Kind {
        NotHex,          // the parser refuses the text here (text: the characters written)
        LoneDigit,       // a digit left alone at the end is dropped (text: the digit)
        NoStatus,        // a data byte with no status byte before it
        NotDataByte,     // a byte >= 0x80 where a data byte belongs, not a placeholder
        MissingData,     // a status byte without all its data bytes
        SysExNotClosed,  // F0 without its F7
        Unfilled,        // F1 or F2 where the mode fills no such placeholder
        EndsTemplate,    // FE: the device takes it as the end of the template
    };
    Kind kind = Kind::NotHex;
    int byte = 0;  // 1-based position among the template's bytes
    std::uint8_t value = 0;
    std::string text;
    bool operator==(const TemplateProblem&) const = default;
};

// Every problem of the template text under mode, in the order of the bytes.
// A text the parser refuses yields that one problem only.
std::vector<TemplateProblem> checkTemplate(std::string_view text, TMode mode);

// The warning in the interface language; mode names the mode for Unfilled.
std::string describe(const TemplateProblem& problem, TMode mode, std::string_view language);

// Whether the mode fills placeholder byte b (F1 in 14- and 7-bit mode, F2 in
// 14-bit mode only).
bool modeFills(TMode mode, std::uint8_t b);

// The bytes the device sends for a template under mode when the element
// stands at value (the library's 14-bit scale, 0..16383): in 14-bit mode F1
// carries the high and F2 the low 7 bits, in 7-bit mode F1 the value on the
// 7-bit scale; placeholders the mode does not fill, and F1/F2 where no data
// byte belongs, go out as written. Empty when the parser refuses the text.
std::vector<std::uint8_t> filledTemplate(std::string_view text, TMode mode, int value);

}  // namespace korvane::message
