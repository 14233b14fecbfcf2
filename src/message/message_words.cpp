/*
 * Turns a typed message into the words the map, the hints and the sheet show. `label` and
 * `shortLabel` build a head from the kind and number, then add a fixed value and the channel.
 * `sentence` joins a longer description, the channel and a value part. Raw messages skip the head
 * and show their bytes in hex. Every word and format is looked up by key in the text table, and
 * `textWith`/`textWithAll` place the pieces where the language's format puts them.
 */
#include "message_words.h"

#include "texts.h"

namespace korvane::message {
namespace {

std::string num(int v) { return std::to_string(v); }

// `hexText` joins bytes with commas; swapping them for blanks makes {0xB0, 0x07} read "B0 07".
std::string hexSpaced(const Bytes& bytes) {
    std::string s = hexText(bytes);
    for (char& c : s)
        if (c == ',') c = ' ';
    return s;
}

// "CC 7", "C3", "NRPN 0/0", "Pitch bend": the label without the channel.
std::string head(const TypedMessage& m, std::string_view lang) {
    switch (m.kind) {
        case Kind::NoteOn:
            return noteName(m.number, lang);
        case Kind::NoteOff:
            return textWith("message.head.note_off", lang, noteName(m.number, lang));
        case Kind::PolyPressure:
            return textWith("message.head.poly", lang, noteName(m.number, lang));
        case Kind::ControlChange:
            return textWith("message.head.cc", lang, num(m.number));
        case Kind::Controller14:
            return textWithAll("message.head.cc14", lang, {num(m.number), num(m.number + 32)});
        case Kind::Nrpn:
        case Kind::Rpn:
            // The parameter number keeps the MSB above the low 7 bits: 130 >> 7 = 1 and 130 & 0x7F
            // = 2 give "1/2".
            return textWithAll(m.kind == Kind::Nrpn ? "message.head.nrpn" : "message.head.rpn", lang,
                               {num(m.number >> 7), num(m.number & 0x7F)});
        case Kind::ProgramChange:
            return std::string(text("message.head.program", lang));
        case Kind::ChannelPressure:
            return std::string(text("message.head.pressure", lang));
        case Kind::PitchBend:
            return std::string(text("message.head.pitchbend", lang));
        case Kind::Raw:
            break;
    }
    // Raw gives an empty head. `label` sends raw messages to `rawHead`, and `shortLabel` and
    // `sentence` treat them before asking for a head.
    return {};
}

std::string rawHead(const TypedMessage& m, std::string_view lang) {
    // Only the left template is shown. An empty one, a system exclusive one (counted by its bytes)
    // and any other bytes each get their own wording.
    if (m.rawLeft.empty()) return std::string(text("message.head.empty", lang));
    if (m.rawLeft.front() == 0xF0) return textWith("message.head.sysex", lang, num(int(m.rawLeft.size())));
    // The first bytes tell enough on a map; the sentence has them all.
    constexpr std::size_t kShown = 4;
    // Six bytes B0 07 F1 B0 08 F1 show as "B0 07 F1 B0 …". The ellipsis marks that bytes were cut.
    Bytes shown(m.rawLeft.begin(), m.rawLeft.begin() + std::min(m.rawLeft.size(), kShown));
    std::string bytes = hexSpaced(shown);
    if (m.rawLeft.size() > kShown) bytes += " …";
    return textWith("message.head.raw", lang, bytes);
}

// The note name is built for every kind but used only by the three note kinds. A controller
// without a name in the table is described by its number alone.
std::string what(const TypedMessage& m, std::string_view lang) {
    const std::string note = noteName(m.number, lang);
    switch (m.kind) {
        case Kind::NoteOn:
            return textWithAll("message.what.note_on", lang, {note, num(m.number)});
        case Kind::NoteOff:
            return textWithAll("message.what.note_off", lang, {note, num(m.number)});
        case Kind::PolyPressure:
            return textWithAll("message.what.poly", lang, {note, num(m.number)});
        case Kind::ControlChange: {
            const std::string name = controllerName(m.number, lang);
            if (name.empty()) return textWith("message.what.cc", lang, num(m.number));
            return textWithAll("message.what.cc_named", lang, {num(m.number), name});
        }
        case Kind::Controller14: {
            const std::string name = controllerName(m.number, lang);
            if (name.empty())
                return textWithAll("message.what.cc14", lang, {num(m.number), num(m.number + 32)});
            return textWithAll("message.what.cc14_named", lang, {num(m.number), num(m.number + 32), name});
        }
        case Kind::Nrpn:
        case Kind::Rpn:
            return textWithAll(m.kind == Kind::Nrpn ? "message.what.nrpn" : "message.what.rpn", lang,
                               {num(m.number >> 7), num(m.number & 0x7F), num(m.number)});
        case Kind::ProgramChange:
            return std::string(text("message.what.program", lang));
        case Kind::ChannelPressure:
            return std::string(text("message.what.pressure", lang));
        case Kind::PitchBend:
            return std::string(text("message.what.pitchbend", lang));
        case Kind::Raw:
            break;
    }
    return {};
}

// `one` words a single value: kNothing, a fixed number, or the variable value by mode. In 14-bit
// mode a 14-bit kind carries the full value, while a 7-bit kind carries only the coarse part. Any
// other mode gets the unfilled wording.
std::string valuePart(const TypedMessage& m, int element, std::string_view lang) {
    const auto one = [&](int v) -> std::string {
        if (v == kNothing) return std::string(text("message.value.nothing", lang));
        if (v != kVariable) return num(v);
        if (m.mode == MODE_14Bit)
            return std::string(
                text(isFourteenBit(m.kind) ? "message.value.fourteen" : "message.value.coarse", lang));
        if (m.mode == MODE_7Bit) return std::string(text("message.value.seven", lang));
        return std::string(text("message.value.unfilled", lang));
    };
    // Button mode describes both templates, marking a note-off second. The element's kind picks
    // the wording; an unknown element (-1) or any kind other than button or encoder gets the
    // neutral pair wording.
    if (m.mode == MODE_Taster) {
        std::string second = one(m.second);
        if (m.secondIsNoteOff) second = textWith("message.value.note_off", lang, second);
        const ElementInfo* info = elementInfo(element);
        const char* key = !info                                ? "message.value.pair"
                          : info->kind == ElementKind::Button  ? "message.value.button"
                          : info->kind == ElementKind::Encoder ? "message.value.encoder"
                                                               : "message.value.pair";
        return textWithAll(key, lang, {one(m.value), second});
    }
    // A variable value outside button mode needs no element: the mode alone says how wide it is.
    if (m.value == kVariable) return one(m.value);
    // A jog-wheel position element sends when the wheel reaches it.
    if (const std::optional<int> position = jogWheelPosition(element); position && m.mode == MODE_Jogwheel)
        return textWithAll("message.value.position", lang,
                           {num(m.value), *position > 0 ? "+" + num(*position) : num(*position)});
    return textWith("message.value.fixed", lang, num(m.value));
}

}  // namespace

// Raw messages get only their bytes and no channel. Every typed message ends with its channel.
std::string label(const TypedMessage& m, std::string_view lang) {
    if (m.kind == Kind::Raw) return rawHead(m, lang);
    std::string h = head(m, lang);
    // A fixed value in a mode that sends only it (jog-wheel positions) is
    // what tells the elements apart.
    if (m.mode != MODE_Taster && m.value != kVariable)
        h = textWithAll("message.label.fixed", lang, {h, num(m.value)});
    return textWithAll("message.label", lang, {h, num(m.channel)});
}

// `channel` starts true and is cleared for notes and parameter numbers, whose short form has no
// room for it.
std::string shortLabel(const TypedMessage& m, std::string_view lang) {
    std::string h;
    bool channel = true;
    switch (m.kind) {
        case Kind::Raw: {
            // Raw templates return early: two bytes at most, and never a channel.
            if (m.rawLeft.empty()) return std::string(text("sheet.short.empty", lang));
            if (m.rawLeft.front() == 0xF0) return std::string(text("sheet.short.sysex", lang));
            constexpr std::size_t kShown = 2;
            Bytes shown(m.rawLeft.begin(), m.rawLeft.begin() + std::min(m.rawLeft.size(), kShown));
            h = hexSpaced(shown);
            if (m.rawLeft.size() > kShown) h += "…";
            return h;
        }
        case Kind::NoteOn:
        case Kind::NoteOff:
        case Kind::PolyPressure:
        case Kind::Nrpn:
        case Kind::Rpn:
            h = head(m, lang);
            channel = false;
            break;
        case Kind::ControlChange:
        case Kind::Controller14:
            h = head(m, lang);
            break;
        case Kind::ProgramChange:
            h = std::string(text("sheet.short.program", lang));
            break;
        case Kind::ChannelPressure:
            h = std::string(text("sheet.short.pressure", lang));
            break;
        case Kind::PitchBend:
            h = std::string(text("sheet.short.pitchbend", lang));
            break;
    }
    // The fixed value is added under the same rule as in `label`, before the channel.
    if (m.mode != MODE_Taster && m.value != kVariable)
        h = textWithAll("sheet.short.fixed", lang, {h, num(m.value)});
    if (!channel) return h;
    return textWithAll("sheet.short.channel", lang, {h, num(m.channel)});
}

// Four raw cases, tested in this order: both templates empty; a left system exclusive with no
// right; left only; and two templates. An empty left with a non-empty right falls through to the
// two-template wording.
std::string sentence(const TypedMessage& m, int element, std::string_view lang) {
    if (m.kind == Kind::Raw) {
        if (m.rawLeft.empty() && m.rawRight.empty()) return std::string(text("message.sentence.empty", lang));
        if (!m.rawLeft.empty() && m.rawLeft.front() == 0xF0 && m.rawRight.empty())
            return textWith("message.sentence.sysex", lang, hexSpaced(m.rawLeft));
        if (m.rawRight.empty()) return textWith("message.sentence.raw", lang, hexSpaced(m.rawLeft));
        return textWithAll("message.sentence.raw_two", lang, {hexSpaced(m.rawLeft), hexSpaced(m.rawRight)});
    }
    return textWithAll("message.sentence", lang,
                       {what(m, lang), num(m.channel), valuePart(m, element, lang)});
}

}  // namespace korvane::message
