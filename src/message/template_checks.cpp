/*
 * Checks and fills device templates written as hex text. `checkTemplate` and `filledTemplate` walk
 * the bytes the same way: a status byte with its data bytes, running status, and system exclusive
 * up to F7. As a result, F1 and F2 count as placeholders only where a data byte belongs.
 * `checkTemplate` gathers warnings with 1-based byte positions, `describe` puts one of them into
 * words, and `filledTemplate` writes a value into the placeholders the mode fills.
 */
#include "template_checks.h"

#include <algorithm>
#include <cctype>

#include "texts.h"
#include "typed_message.h"

namespace korvane::message {
namespace {

constexpr std::uint8_t kSysExStart = 0xF0, kSysExEnd = 0xF7, kTemplateEnd = 0xFE;

// Data bytes after a status byte; system exclusive is handled apart.
int dataCount(std::uint8_t status) {
    // Channel statuses C0 (program) and D0 (pressure) take one data byte and the rest take two.
    // Among system statuses, F1 and F3 take one, F2 takes two, and all others, real-time included,
    // take none.
    if (status < 0xF0) return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
    switch (status) {
        case 0xF1:
        case 0xF3:
            return 1;
        case 0xF2:
            return 2;
        default:
            return 0;
    }
}

std::string hexByte(std::uint8_t b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Upper nibble first: 0x87 gives "87".
    return {kDigits[b >> 4], kDigits[b & 0x0F]};
}

bool isSeparator(char c) { return c == ',' || c == ';' || std::isspace(static_cast<unsigned char>(c)); }

// The characters around a refused byte, up to the separators on each side,
// so the warning shows what was typed ("G7" of "B0,G7,F1").
std::string writtenAround(std::string_view text, std::size_t offset) {
    std::size_t from = offset, to = offset;
    while (from > 0 && !isSeparator(text[from - 1])) --from;
    while (to < text.size() && !isSeparator(text[to])) ++to;
    return std::string(text.substr(from, to - from));
}

}  // namespace

// Jog-wheel and button modes fill neither placeholder, and every byte other than F1 and F2 is
// filled by no mode.
bool modeFills(TMode mode, std::uint8_t b) {
    if (b == kPlaceholderHigh) return mode == MODE_14Bit || mode == MODE_7Bit;
    if (b == kPlaceholderLow) return mode == MODE_14Bit;
    return false;
}

std::vector<TemplateProblem> checkTemplate(std::string_view text, TMode mode) {
    using K = TemplateProblem::Kind;
    std::vector<TemplateProblem> out;
    const HexScan scan = scanHexText(text);
    // A refused text stops here with one problem; the scan already counts `refusedByte` from 1.
    if (!scan.ok()) {
        out.push_back({K::NotHex, scan.refusedByte, 0, writtenAround(text, scan.refusedOffset)});
        return out;
    }
    const Bytes b = scan.values();
    const int n = static_cast<int>(b.size());
    // Turns the 0-based index into the 1-based position the warnings show.
    const auto add = [&](K kind, int at) {
        out.push_back({kind, at + 1, b[static_cast<std::size_t>(at)], {}});
    };
    // A byte where a data byte belongs.
    const auto dataByte = [&](int at) {
        // Values below 0x80 are ordinary data and draw no warning. FE, an unfilled placeholder and
        // any other byte ≥ 0x80 each get their own kind.
        const std::uint8_t v = b[static_cast<std::size_t>(at)];
        if (v < 0x80) return;
        if (v == kTemplateEnd)
            add(K::EndsTemplate, at);
        else if (v == kPlaceholderHigh || v == kPlaceholderLow) {
            if (!modeFills(mode, v)) add(K::Unfilled, at);
        } else
            add(K::NotDataByte, at);
    };

    // Running status (a channel status reused by the data bytes after a
    // complete message) is valid MIDI, so data bytes there are no fault.
    std::uint8_t running = 0;
    int i = 0;
    while (i < n) {
        const std::uint8_t s = b[static_cast<std::size_t>(i)];
        // FE is reported wherever it stands, then skipped as a one-byte message, so the walk goes
        // on.
        if (s == kTemplateEnd) {
            add(K::EndsTemplate, i++);
            continue;
        }
        int first = i + 1;  // the first data byte
        std::uint8_t status = s;
        // A data byte that follows a complete channel message reuses that message's status, and
        // becomes the first data byte itself. In "90 3C 7F 3E 7F" the 3E starts a second note-on.
        if (s < 0x80) {
            if (!running) {
                add(K::NoStatus, i++);
                continue;
            }
            status = running;
            first = i;
        } else if (s == kSysExStart) {
            // Every byte up to F7 must be a data byte. Without F7, the warning names the F0, and i
            // = j + 1 then steps past the F7 or past the end.
            int j = i + 1;
            while (j < n && b[static_cast<std::size_t>(j)] != kSysExEnd) dataByte(j++);
            if (j == n) add(K::SysExNotClosed, i);
            running = 0;
            i = j + 1;
            continue;
        } else if (s < 0xF0) {
            running = s;
        } else if (s < 0xF8) {
            running = 0;  // system common ends running status; real-time leaves it
        }
        const int count = dataCount(status);
        // `available` clamps to the bytes left. "B0 07" has count 2 and available 1, so
        // MissingData names byte 1, value B0. When running status is in use, `i + 1` is the
        // position of the first data byte instead.
        const int available = std::min(count, n - first);
        for (int k = 0; k < available; ++k) dataByte(first + k);
        if (available < count) out.push_back({K::MissingData, i + 1, status, {}});
        i = first + available;
    }
    // A lone digit is reported after every byte, at position n + 1, since it never became a byte.
    if (scan.loneDigitOffset)
        out.push_back({K::LoneDigit, n + 1, 0, std::string(1, text[*scan.loneDigitOffset])});
    return out;
}

std::vector<std::uint8_t> filledTemplate(std::string_view text, TMode mode, int value) {
    const HexScan scan = scanHexText(text);
    if (!scan.ok()) return {};
    Bytes b = scan.values();
    // In 14-bit mode, 16383 gives high 127 and low 127, and 8192 gives 64 and 0. In 7-bit mode F1
    // takes the value converted to the 7-bit scale, capped at 127.
    value = std::clamp(value, 0, 16383);
    const auto high = static_cast<std::uint8_t>(
        mode == MODE_14Bit ? value >> 7 : std::min<std::int32_t>(storedToSevenBit(value), 127));
    const auto low = static_cast<std::uint8_t>(value & 0x7F);
    const auto fill = [&](std::size_t at) {
        if (!modeFills(mode, b[at])) return;
        // Only filled placeholders change: F1 takes the high byte and F2 the low one.
        b[at] = b[at] == kPlaceholderHigh ? high : low;
    };
    // The same walk as the checks: only where a data byte belongs is F1/F2 a placeholder.
    std::uint8_t running = 0;
    std::size_t i = 0;
    // Unlike `checkTemplate`, the walk records nothing. A data byte without status is passed over,
    // and FE (≥ F8, so running status stays) is given no data bytes.
    while (i < b.size()) {
        const std::uint8_t s = b[i];
        std::size_t first = i + 1;
        std::uint8_t status = s;
        if (s < 0x80) {
            if (!running) {
                ++i;
                continue;
            }
            status = running;
            first = i;
        } else if (s == kSysExStart) {
            std::size_t j = i + 1;
            for (; j < b.size() && b[j] != kSysExEnd; ++j) fill(j);
            running = 0;
            i = j + 1;
            continue;
        } else if (s < 0xF0) {
            running = s;
        } else if (s < 0xF8) {
            running = 0;
        }
        const std::size_t count = static_cast<std::size_t>(s == kTemplateEnd ? 0 : dataCount(status));
        const std::size_t available = std::min(count, b.size() - first);
        for (std::size_t k = 0; k < available; ++k) fill(first + k);
        i = first + available;
    }
    return b;
}

// Positions are shown in decimal and byte values in two hex digits. For Unfilled, any mode other
// than 14-bit, 7-bit or jog wheel is named as button mode.
std::string describe(const TemplateProblem& p, TMode mode, std::string_view lang) {
    using K = TemplateProblem::Kind;
    const std::string at = std::to_string(p.byte);
    const std::string value = hexByte(p.value);
    switch (p.kind) {
        case K::NotHex:
            return textWithAll("message.check.not_hex", lang, {at, p.text});
        case K::LoneDigit:
            return textWithAll("message.check.lone_digit", lang, {at, p.text});
        case K::NoStatus:
            return textWithAll("message.check.no_status", lang, {at, value});
        case K::NotDataByte:
            return textWithAll("message.check.not_data", lang, {at, value});
        case K::MissingData:
            return textWithAll("message.check.missing_data", lang, {at, value});
        case K::SysExNotClosed:
            return textWith("message.check.sysex_open", lang, at);
        case K::EndsTemplate:
            return textWith("message.check.ends_template", lang, at);
        case K::Unfilled: {
            const char* name = mode == MODE_14Bit      ? "message.mode.14"
                               : mode == MODE_7Bit     ? "message.mode.7"
                               : mode == MODE_Jogwheel ? "message.mode.jog"
                                                       : "message.mode.button";
            return textWithAll("message.check.unfilled", lang, {at, value, text(name, lang)});
        }
    }
    return {};
}

}  // namespace korvane::message
