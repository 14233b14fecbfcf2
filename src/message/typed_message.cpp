/*
 * Reads and writes the typed form of an element's message. `scanHexText` turns hex text into
 * bytes, and `readTemplates` splits them into channel messages and recognises one known kind:
 * note, controller, 14-bit controller pair, NRPN/RPN, program, pressure or pitch bend. A text that
 * is refused or matches none of these is kept as Raw bytes. `writeTemplates` goes the other way
 * through `bytesOf`. F1 and F2 stand for the variable high and low parts, read as kVariable. The
 * file also names notes and controllers from the text table and gives each element kind a starting
 * message.
 */
#include "typed_message.h"

#include <array>
#include <cctype>
#include <charconv>

#include "texts.h"

namespace korvane::message {
namespace {

// Returns -1 for any other character; `scanHexText` skips such a character between pairs and
// refuses it right after a first digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// MIDI controller numbers: NRPN select 99/98, RPN select 101/100, data entry MSB 6 and LSB 38.
constexpr std::uint8_t kNrpnMsb = 99, kNrpnLsb = 98, kRpnMsb = 101, kRpnLsb = 100;
constexpr std::uint8_t kDataMsb = 6, kDataLsb = 38;

// One MIDI message inside a template: its status and data bytes (which may
// be placeholders).
struct Msg {
    std::uint8_t status = 0;
    std::array<std::uint8_t, 2> data{};
    int count = 0;
    int type() const { return status & 0xF0; }
    int channel() const { return (status & 0x0F) + 1; }
};

// Only channel statuses reach this, because `splitMessages` refuses F0 and above first.
int dataCount(std::uint8_t status) {
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0:
            return 1;
        default:
            return 2;
    }
}

bool isDataSlot(std::uint8_t b) { return b < 0x80 || b == kPlaceholderHigh || b == kPlaceholderLow; }

// Splits template bytes into channel messages; nullopt for anything else
// (system messages, a data byte without status, a status without its data,
// a byte >= 0x80 where data belongs).
std::optional<std::vector<Msg>> splitMessages(const Bytes& bytes) {
    std::vector<Msg> out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        Msg m;
        m.status = bytes[i++];
        if (m.status < 0x80 || m.status >= 0xF0) return std::nullopt;
        m.count = dataCount(m.status);
        for (int k = 0; k < m.count; ++k) {
            if (i >= bytes.size() || !isDataSlot(bytes[i])) return std::nullopt;
            m.data[k] = bytes[i++];
        }
        out.push_back(m);
    }
    return out;
}

// A 7-bit value slot: a fixed value, or F1 the mode fills. F2 alone in a
// 7-bit slot sends only a low byte, which is no musical value: not read.
std::optional<int> sevenBitSlot(std::uint8_t b) {
    if (b < 0x80) return b;
    if (b == kPlaceholderHigh) return kVariable;
    return std::nullopt;
}

// A 14-bit value from its MSB slot and its LSB slot (negative: not sent).
std::optional<int> fourteenBitSlots(std::uint8_t msb, int lsb) {
    if (msb == kPlaceholderHigh) {
        if (lsb < 0 || lsb == kPlaceholderLow || lsb < 0x80) return kVariable;
        return std::nullopt;
    }
    if (msb >= 0x80) return std::nullopt;
    if (lsb < 0) return msb << 7;
    if (lsb >= 0x80) return std::nullopt;
    return msb << 7 | lsb;
}

bool isController(const Msg& m, int controller) { return m.type() == 0xB0 && m.data[0] == controller; }

// One template read on its own (the mode does not change what it is).
std::optional<TypedMessage> readOne(const Bytes& bytes) {
    const auto split = splitMessages(bytes);
    if (!split || split->empty()) return std::nullopt;
    const std::vector<Msg>& ms = *split;
    const Msg& m = ms[0];
    TypedMessage t;
    t.channel = m.channel();
    for (const Msg& other : ms)
        if (other.status != m.status) return std::nullopt;

    std::optional<int> value;
    if (ms.size() == 1) {
        switch (m.type()) {
            case 0x80:
            case 0x90:
            case 0xA0:
            case 0xB0:
                // A placeholder where the note or controller number belongs is refused, because a
                // number must be fixed.
                if (m.data[0] >= 0x80) return std::nullopt;
                t.kind = m.type() == 0x80   ? Kind::NoteOff
                         : m.type() == 0x90 ? Kind::NoteOn
                         : m.type() == 0xA0 ? Kind::PolyPressure
                                            : Kind::ControlChange;
                t.number = m.data[0];
                value = sevenBitSlot(m.data[1]);
                break;
            case 0xC0:
            case 0xD0:
                t.kind = m.type() == 0xC0 ? Kind::ProgramChange : Kind::ChannelPressure;
                value = sevenBitSlot(m.data[0]);
                break;
            case 0xE0:
                t.kind = Kind::PitchBend;
                // Pitch bend sends its low byte first.
                value = fourteenBitSlots(m.data[1], m.data[0]);
                break;
            default:
                return std::nullopt;
        }
    } else if (ms.size() == 2 && m.type() == 0xB0 && m.data[0] < 32 && isController(ms[1], m.data[0] + 32)) {
        t.kind = Kind::Controller14;
        t.number = m.data[0];
        value = fourteenBitSlots(m.data[1], ms[1].data[1]);
    } else if ((ms.size() == 3 || ms.size() == 4) && m.type() == 0xB0) {
        const bool nrpn = isController(ms[0], kNrpnMsb) && isController(ms[1], kNrpnLsb);
        const bool rpn = isController(ms[0], kRpnMsb) && isController(ms[1], kRpnLsb);
        if (!(nrpn || rpn) || !isController(ms[2], kDataMsb)) return std::nullopt;
        if (ms.size() == 4 && !isController(ms[3], kDataLsb)) return std::nullopt;
        if (ms[0].data[1] >= 0x80 || ms[1].data[1] >= 0x80) return std::nullopt;
        t.kind = nrpn ? Kind::Nrpn : Kind::Rpn;
        t.number = ms[0].data[1] << 7 | ms[1].data[1];
        value = fourteenBitSlots(ms[2].data[1], ms.size() == 4 ? ms[3].data[1] : -1);
    } else {
        return std::nullopt;
    }
    if (!value) return std::nullopt;
    t.value = *value;
    return t;
}

// The bytes are kept as scanned; the side whose text was refused is passed in empty.
TypedMessage raw(const Bytes& left, const Bytes& right, TMode mode) {
    TypedMessage t;
    t.kind = Kind::Raw;
    t.mode = mode;
    t.rawLeft = left;
    t.rawRight = right;
    return t;
}

// Control change and the controller-based kinds (14-bit pair, NRPN, RPN) all use B0, which the
// default supplies.
std::uint8_t statusOf(Kind kind) {
    switch (kind) {
        case Kind::NoteOff:
            return 0x80;
        case Kind::NoteOn:
            return 0x90;
        case Kind::PolyPressure:
            return 0xA0;
        case Kind::ProgramChange:
            return 0xC0;
        case Kind::ChannelPressure:
            return 0xD0;
        case Kind::PitchBend:
            return 0xE0;
        default:
            return 0xB0;
    }
}

// The bytes of one template of kind with value v under mode.
Bytes bytesOf(Kind kind, int channel, int number, int v, TMode mode) {
    const auto st = static_cast<std::uint8_t>(statusOf(kind) | ((channel - 1) & 0x0F));
    const auto b = [](int x) { return static_cast<std::uint8_t>(x & 0xFF); };
    const std::uint8_t seven = v == kVariable ? kPlaceholderHigh : b(v & 0x7F);
    // The MSB and LSB of a 14-bit value; lsb -1: the mode fills only F1, so
    // the low byte is not sent where it can be left out.
    std::uint8_t msb = b((v >> 7) & 0x7F);
    int lsb = v & 0x7F;
    if (v == kVariable) {
        msb = kPlaceholderHigh;
        lsb = mode == MODE_14Bit ? kPlaceholderLow : -1;
    }
    switch (kind) {
        case Kind::NoteOn:
        case Kind::NoteOff:
        case Kind::PolyPressure:
        case Kind::ControlChange:
            return {st, b(number), seven};
        case Kind::ProgramChange:
        case Kind::ChannelPressure:
            return {st, seven};
        case Kind::PitchBend:
            return {st, b(lsb < 0 ? 0 : lsb), msb};
        case Kind::Controller14:
            return {st, b(number), msb, st, b(number + 32), b(lsb < 0 ? 0 : lsb)};
        case Kind::Nrpn:
        case Kind::Rpn: {
            const bool n = kind == Kind::Nrpn;
            Bytes out{st,
                      n ? kNrpnMsb : kRpnMsb,
                      b(number >> 7 & 0x7F),
                      st,
                      n ? kNrpnLsb : kRpnLsb,
                      b(number & 0x7F),
                      st,
                      kDataMsb,
                      msb};
            if (lsb >= 0) out.insert(out.end(), {st, kDataLsb, b(lsb)});
            return out;
        }
        case Kind::Raw:
            break;
    }
    return {};
}

// kVariable fits any kind; otherwise the range is 0..16383 for 14-bit kinds and 0..127 for the
// rest.
bool valueFits(Kind kind, int v) {
    if (v == kVariable) return true;
    return v >= 0 && v <= (isFourteenBit(kind) ? 16383 : 127);
}

}  // namespace

bool isFourteenBit(Kind kind) {
    return kind == Kind::Controller14 || kind == Kind::Nrpn || kind == Kind::Rpn || kind == Kind::PitchBend;
}

// The kinds that carry a note, controller or parameter number.
bool hasNumber(Kind kind) {
    return kind != Kind::ProgramChange && kind != Kind::ChannelPressure && kind != Kind::PitchBend &&
           kind != Kind::Raw;
}

Bytes HexScan::values() const {
    Bytes out;
    out.reserve(bytes.size());
    for (const ScannedByte& b : bytes) out.push_back(b.value);
    return out;
}

// Reads pairs of hex digits and skips any other character between pairs. "B0,07" gives two bytes,
// and "B07" gives one byte with a lone 7. A non-hex character right after a first digit refuses
// the text: "B,07" is refused at byte 1, offset 0.
HexScan scanHexText(std::string_view text) {
    HexScan scan;
    bool expectLow = false;
    int high = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int d = hexDigit(text[i]);
        if (!expectLow) {
            if (d >= 0) {
                high = d * 16;
                start = i;
                expectLow = true;
            }
        } else if (d >= 0) {
            scan.bytes.push_back({static_cast<std::uint8_t>(high + d), start});
            expectLow = false;
        } else {
            // The parser goes on after this, but refuses the whole text:
            // the first such byte is the one to name.
            scan.refusedByte = static_cast<int>(scan.bytes.size()) + 1;
            scan.refusedOffset = start;
            return scan;
        }
    }
    // A first digit still waiting at the end is dropped as a byte and only noted by its offset.
    if (expectLow) scan.loneDigitOffset = start;
    return scan;
}

// Either text being refused makes the whole message Raw, with the refused side empty. Outside
// button mode the right template is not read into the typed form. In button mode the right
// template must have the same channel and number, and either the same kind or a note-off answering
// a note-on.
TypedMessage readTemplates(std::string_view left, std::string_view right, TMode mode) {
    const HexScan l = scanHexText(left);
    const HexScan r = scanHexText(right);
    const Bytes lb = l.ok() ? l.values() : Bytes{};
    const Bytes rb = r.ok() ? r.values() : Bytes{};
    if (!l.ok() || !r.ok()) return raw(lb, rb, mode);

    std::optional<TypedMessage> t = readOne(lb);
    if (!t) return raw(lb, rb, mode);
    t->mode = mode;
    if (mode != MODE_Taster) return *t;
    if (rb.empty()) return *t;
    const std::optional<TypedMessage> second = readOne(rb);
    if (!second || second->channel != t->channel || second->number != t->number) return raw(lb, rb, mode);
    if (second->kind == Kind::NoteOff && t->kind == Kind::NoteOn)
        t->secondIsNoteOff = true;
    else if (second->kind != t->kind)
        return raw(lb, rb, mode);
    t->second = second->value;
    return *t;
}

TypedMessage readRecord(const TMessageRecord& record) {
    return readTemplates(record.MessageLeft, record.MessageRight, record.Mode);
}

// Upper-case digits, comma-joined, no blanks: {0xB0, 0x07} → "B0,07".
std::string hexText(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ',';
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out;
}

// A typed message gets a right template only in button mode with a second value; a note-off flag
// writes that second as a note-off.
WrittenTemplates writeTemplates(const TypedMessage& m) {
    WrittenTemplates w;
    w.mode = m.mode;
    if (m.kind == Kind::Raw) {
        w.left = hexText(m.rawLeft);
        w.right = hexText(m.rawRight);
        return w;
    }
    w.left = hexText(bytesOf(m.kind, m.channel, m.number, m.value, m.mode));
    if (m.mode == MODE_Taster && m.second != kNothing) {
        const Kind k = m.secondIsNoteOff ? Kind::NoteOff : m.kind;
        w.right = hexText(bytesOf(k, m.channel, m.number, m.second, m.mode));
    }
    return w;
}

// The mode must be one of the four known ones, and Raw needs left bytes while typed kinds carry
// none. The channel must be 1..16 and the number within its kind's range. A variable value is
// allowed only in 14-bit or 7-bit mode. The second value exists only in button mode, and must be
// fixed or kNothing there. The note-off flag needs a note-on that has a second value.
bool isWellFormed(const TypedMessage& m) {
    if (m.mode != MODE_14Bit && m.mode != MODE_7Bit && m.mode != MODE_Taster && m.mode != MODE_Jogwheel)
        return false;
    if (m.kind == Kind::Raw) return !m.rawLeft.empty();
    if (!m.rawLeft.empty() || !m.rawRight.empty()) return false;
    if (m.channel < 1 || m.channel > 16) return false;
    const int maxNumber = m.kind == Kind::Controller14                    ? 31
                          : (m.kind == Kind::Nrpn || m.kind == Kind::Rpn) ? 16383
                          : hasNumber(m.kind)                             ? 127
                                                                          : 0;
    if (m.number < 0 || m.number > maxNumber) return false;
    const bool continuous = m.mode == MODE_14Bit || m.mode == MODE_7Bit;
    if (!valueFits(m.kind, m.value) || (m.value == kVariable && !continuous)) return false;
    if (m.mode != MODE_Taster) return m.second == kNothing && !m.secondIsNoteOff;
    if (m.second == kVariable || (m.second != kNothing && !valueFits(m.kind, m.second))) return false;
    return !m.secondIsNoteOff || (m.kind == Kind::NoteOn && m.second != kNothing);
}

// Reads the number after the first blank of the element's name. A leading '+' is dropped because
// `from_chars` does not take it, and a failed parse leaves 0.
std::optional<int> jogWheelPosition(int element) {
    const ElementInfo* info = elementInfo(element);
    if (!info || info->kind != ElementKind::JogWheel) return std::nullopt;
    // "JogWheel -6" -> -6, "JogWheel +5" -> 5, "JogWheel 00" -> 0.
    std::string_view name = info->germanName;
    name.remove_prefix(name.find(' ') + 1);
    if (!name.empty() && name.front() == '+') name.remove_prefix(1);
    int position = 0;
    std::from_chars(name.data(), name.data() + name.size(), position);
    return position;
}

// An element without information starts as a fader.
TypedMessage startFor(int element) {
    TypedMessage t;
    const ElementInfo* info = elementInfo(element);
    const ElementKind kind = info ? info->kind : ElementKind::Fader;
    switch (kind) {
        case ElementKind::Fader:
            t.kind = Kind::ControlChange;
            t.number = 7;
            t.mode = MODE_7Bit;
            break;
        case ElementKind::Button:
            t.kind = Kind::NoteOn;
            t.number = 60;
            t.mode = MODE_Taster;
            t.value = 127;
            t.second = 0;
            break;
        // 127 is 128 − 1, so a left step sends -1 and a right step sends +1.
        case ElementKind::Encoder:
            // Relative: one step to the left is -1 as a 7-bit two's complement.
            t.kind = Kind::ControlChange;
            t.number = 16;
            t.mode = MODE_Taster;
            t.value = 127;
            t.second = 1;
            break;
        case ElementKind::JogShuttle:
            t.kind = Kind::ControlChange;
            t.number = 17;
            t.mode = MODE_7Bit;
            break;
        case ElementKind::JogWheel: {
            const int position = jogWheelPosition(element).value_or(0);
            t.kind = Kind::ControlChange;
            t.number = 60;
            t.mode = MODE_Jogwheel;
            // Negative positions wrap into 7 bits: -6 & 0x7F = 122.
            t.value = position & 0x7F;
            break;
        }
    }
    return t;
}

namespace {

// The twelve names of an octave from the text table, blank-separated.
std::array<std::string, 12> octaveNames(std::string_view language) {
    std::array<std::string, 12> names;
    const std::string_view all = text("message.note_names", language);
    std::size_t i = 0, n = 0;
    while (n < 12 && i < all.size()) {
        const std::size_t end = std::min(all.find(' ', i), all.size());
        names[n++] = std::string(all.substr(i, end - i));
        i = end + 1;
    }
    return names;
}

// Compares letters case-insensitively, one byte at a time, and requires equal lengths.
bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Note 60 takes octave name 0 and octave 60 / 12 − 2 = 3; note 0 is in octave -2.
std::string noteName(int note, std::string_view language) {
    if (note < 0 || note > 127) return {};
    return octaveNames(language)[static_cast<std::size_t>(note % 12)] + std::to_string(note / 12 - 2);
}

// A name must be strictly longer than its note name, because the octave number is required.
// Octaves run from -2 to 8. Octave 8 with name index 8 gives (8 + 2) × 12 + 8 = 128 and is
// refused.
std::optional<int> noteFromName(std::string_view name, std::string_view language) {
    const auto names = octaveNames(language);
    // The longest name that begins the text: "C#" before "C".
    int best = -1;
    std::size_t bestLength = 0;
    for (int i = 0; i < 12; ++i) {
        const std::string& n = names[static_cast<std::size_t>(i)];
        if (n.size() > bestLength && name.size() > n.size() && sameLetters(name.substr(0, n.size()), n)) {
            best = i;
            bestLength = n.size();
        }
    }
    if (best < 0) return std::nullopt;
    const std::string_view octaveText = name.substr(bestLength);
    int octave = 0;
    const auto [end, ec] = std::from_chars(octaveText.data(), octaveText.data() + octaveText.size(), octave);
    if (ec != std::errc() || end != octaveText.data() + octaveText.size() || octave < -2 || octave > 8)
        return std::nullopt;
    const int note = (octave + 2) * 12 + best;
    if (note > 127) return std::nullopt;
    return note;
}

// Controllers 32..63 without their own entry take their MSB partner's name in LSB wording, so 39
// borrows the name of 7.
std::string controllerName(int controller, std::string_view language) {
    if (controller < 0 || controller > 127) return {};
    const std::string key = "message.cc." + std::to_string(controller);
    if (hasText(key)) return std::string(text(key, language));
    if (controller >= 32 && controller < 64) {
        const std::string base = controllerName(controller - 32, language);
        if (!base.empty()) return textWith("message.cc_lsb", language, base);
    }
    return {};
}

}  // namespace korvane::message
