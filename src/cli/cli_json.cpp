/*
 * Builds JSON text for the tool's --json output. jsonString escapes one string, using utf8Sequence
 * to tell each valid UTF-8 sequence from a bad byte. JsonWriter appends tokens to one string and
 * keeps a stack with one flag per open object or array to place the commas. The afterKey_ flag
 * lets a value follow its key without a comma, and begin and end calls must pair for the commas to
 * come out right.
 */
#include "cli_json.h"

#include <cstdint>
#include <cstdio>

namespace korvane::cli {
namespace {

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not one
// (a stray continuation byte, a cut sequence, an overlong or surrogate form).
std::size_t utf8Sequence(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    // An ASCII byte is a sequence of its own.
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // The smallest code point each length may hold; e.g. C0 80 decodes to 0 in two bytes, below
    // 0x80, so it is overlong and refused.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t n = utf8Sequence(text, i);
        // One bad byte becomes one U+FFFD, and the scan resumes at the very next byte.
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        // Valid multibyte sequences are copied as they are.
        if (n > 1) {
            out.append(text.substr(i, n));
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
        i += n;
    }
    out += '"';
    return out;
}

// A value right after a key takes no comma; otherwise each entry after the first in its container
// gets one, and an entry outside every container gets none.
void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (hasEntry_.empty()) return;
    if (hasEntry_.back()) out_ += ',';
    hasEntry_.back() = true;
}

void JsonWriter::open(char bracket) {
    separate();
    out_ += bracket;
    hasEntry_.push_back(false);
}

void JsonWriter::close(char bracket) {
    // The bracket is written even when nothing is open, but the stack is never popped below empty.
    if (!hasEntry_.empty()) hasEntry_.pop_back();
    out_ += bracket;
}

void JsonWriter::key(std::string_view name) {
    separate();
    out_ += jsonString(name);
    out_ += ':';
    afterKey_ = true;
}

void JsonWriter::value(std::string_view text) {
    separate();
    out_ += jsonString(text);
}

void JsonWriter::value(long long number) {
    separate();
    out_ += std::to_string(number);
}

void JsonWriter::value(bool flag) {
    separate();
    out_ += flag ? "true" : "false";
}

void JsonWriter::null() {
    separate();
    out_ += "null";
}

}  // namespace korvane::cli
