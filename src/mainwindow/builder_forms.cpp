/*
 * Works out what the message builder offers for each message kind: the value forms to choose from,
 * the number field's text in both directions, the message after a change of kind, and series of
 * messages. formsFor builds a fixed list per kind. formIndex and formOf find a message's place in
 * that list, with formOf folding every jog-wheel message into one entry whatever its fixed value.
 * changeKind keeps the channel and, where they fit, the number and form, using maxNumber and
 * formsFor, then writes the result through withForm. series and seriesName turn one chosen message
 * into several named ones.
 */
#include "builder_forms.h"

#include <algorithm>
#include <charconv>

#include "message_words.h"
#include "texts.h"

namespace korvane::builder {

using message::Kind;
using message::TypedMessage;

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Only a string that is wholly one decimal int passes: "12a" and the empty string give nullopt. A
// leading '-' parses, so negative numbers reach the callers' range checks.
std::optional<int> wholeNumber(std::string_view s) {
    int n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

bool isNoteKind(Kind kind) {
    return kind == Kind::NoteOn || kind == Kind::NoteOff || kind == Kind::PolyPressure;
}

std::string valueText(int value) {
    // The variable placeholder is shown as "F1"; any other value is shown in decimal.
    return value == message::kVariable ? std::string("F1") : std::to_string(value);
}

}  // namespace

const std::vector<Kind>& offeredKinds() {
    static const std::vector<Kind> kinds = {
        Kind::ControlChange, Kind::Controller14, Kind::NoteOn,    Kind::NoteOff,       Kind::PolyPressure,
        Kind::Nrpn,          Kind::Rpn,          Kind::PitchBend, Kind::ProgramChange, Kind::ChannelPressure};
    return kinds;
}

// NRPN and RPN numbers join MSB and LSB, so the top is 127 * 128 + 127 = 16383. Kinds without a
// number get 0.
int maxNumber(Kind kind) {
    if (kind == Kind::Controller14) return 31;
    if (kind == Kind::Nrpn || kind == Kind::Rpn) return 16383;
    return message::hasNumber(kind) ? 127 : 0;
}

int maxValue(Kind kind) { return message::isFourteenBit(kind) ? 16383 : 127; }

ValueForm formOf(const TypedMessage& typed) {
    // A fixed jog-wheel value is chosen beside the list, not in it.
    if (typed.mode == MODE_Jogwheel) return {MODE_Jogwheel, 0, message::kNothing, false};
    return {typed.mode, typed.value, typed.second, typed.secondIsNoteOff};
}

// The order matters, because changeKind falls back to the first form, the variable one. For
// ControlChange the list is: variable, 127/0, 127/–, 127/1, jog wheel. NoteOn adds 127/note-off.
// Fourteen-bit kinds use 16383 as the top and get no 127/1 form.
std::vector<ValueForm> formsFor(Kind kind, const TypedMessage* typed) {
    const bool fourteen = message::isFourteenBit(kind);
    const int top = maxValue(kind);
    std::vector<ValueForm> forms;
    forms.push_back({fourteen ? MODE_14Bit : MODE_7Bit, message::kVariable, message::kNothing, false});
    forms.push_back({MODE_Taster, top, 0, false});
    forms.push_back({MODE_Taster, top, message::kNothing, false});
    if (kind == Kind::NoteOn) forms.push_back({MODE_Taster, top, 0, true});
    // Relative encoders send one step left as 127 (-1) and one right as 1.
    if (!fourteen) forms.push_back({MODE_Taster, 127, 1, false});
    forms.push_back({MODE_Jogwheel, 0, message::kNothing, false});
    // The typed form is looked up before it is appended, so it is added at most once, and only
    // when it is of the listed kind.
    if (typed && typed->kind == kind && formIndex(forms, *typed) < 0) forms.push_back(formOf(*typed));
    return forms;
}

int formIndex(const std::vector<ValueForm>& forms, const TypedMessage& typed) {
    const auto it = std::find(forms.begin(), forms.end(), formOf(typed));
    return it == forms.end() ? -1 : static_cast<int>(it - forms.begin());
}

std::string formText(const ValueForm& form, Kind kind, std::string_view language) {
    const bool variable = form.value == message::kVariable;
    switch (form.mode) {
        case MODE_14Bit:
            // A fixed value in 14-bit mode leaves the switch and gets the "fixed in mode" text
            // below. A 14-bit form shown for a kind that is not 14-bit is called coarse.
            if (!variable) break;
            return std::string(text(
                message::isFourteenBit(kind) ? "builder.form.fourteen" : "builder.form.coarse", language));
        case MODE_7Bit:
            if (!variable) break;
            return std::string(text("builder.form.seven", language));
        case MODE_Jogwheel:
            return std::string(text("builder.form.fixed", language));
        case MODE_Taster: {
            const std::string second = form.secondIsNoteOff
                                           ? std::string(text("builder.form.note_off", language))
                                       : form.second == message::kNothing ? std::string("–")
                                                                          : valueText(form.second);
            return textWithAll("builder.form.pair", language, {valueText(form.value), second});
        }
        case MODE_INVAL:
            break;
    }
    // A fixed value in a mode that fills placeholders: shown as typed.
    const std::string_view modeKey = form.mode == MODE_14Bit ? "message.mode.14" : "message.mode.7";
    // MODE_INVAL and a fixed 7-bit value both end here. Every mode but MODE_14Bit is named with
    // the 7-bit key.
    return textWithAll("builder.form.fixed_in", language,
                       {valueText(form.value), std::string(text(modeKey, language))});
}

std::string numberText(Kind kind, int number, std::string_view language) {
    if (isNoteKind(kind)) return message::noteName(number, language);
    if (kind == Kind::ControlChange || kind == Kind::Controller14) {
        const std::string name = message::controllerName(number, language);
        return name.empty() ? std::to_string(number) : std::to_string(number) + " " + name;
    }
    if (kind == Kind::Nrpn || kind == Kind::Rpn)
        return std::to_string(number / 128) + "/" + std::to_string(number % 128);
    return {};
}

std::optional<int> numberFromText(Kind kind, std::string_view typed, std::string_view language) {
    if (!message::hasNumber(kind)) return std::nullopt;
    std::string_view s = trimmed(typed);
    std::optional<int> n;
    if (kind == Kind::Nrpn || kind == Kind::Rpn) {
        // "2/44" gives 2 * 128 + 44 = 300, and "300" gives the same number. In the slash form each
        // half must lie in 0..127, or n stays empty.
        const std::size_t slash = s.find('/');
        if (slash == std::string_view::npos) {
            n = wholeNumber(s);
        } else {
            const auto msb = wholeNumber(trimmed(s.substr(0, slash)));
            const auto lsb = wholeNumber(trimmed(s.substr(slash + 1)));
            if (msb && lsb && *msb >= 0 && *msb <= 127 && *lsb >= 0 && *lsb <= 127) n = *msb * 128 + *lsb;
        }
    } else {
        // The list shows "7 Volume": the name after the number is ignored.
        const std::string_view first = s.substr(0, s.find(' '));
        n = wholeNumber(first);
        // A note name is tried only when the first word is not a number.
        if (!n && isNoteKind(kind)) n = message::noteFromName(first, language);
    }
    // For example, "40" for Controller14 is refused, because its numbers end at 31.
    if (!n || *n < 0 || *n > maxNumber(kind)) return std::nullopt;
    return n;
}

TypedMessage withForm(TypedMessage m, const ValueForm& form, int fixedValue) {
    m.mode = form.mode;
    // Only a jog-wheel form takes fixedValue, clamped to the kind: 200 becomes 127 for a 7-bit
    // kind.
    m.value = form.mode == MODE_Jogwheel ? std::clamp(fixedValue, 0, maxValue(m.kind)) : form.value;
    m.second = form.second;
    m.secondIsNoteOff = form.secondIsNoteOff;
    return m;
}

TypedMessage changeKind(const TypedMessage& from, Kind to, int element) {
    const TypedMessage start = message::startFor(element);
    // Raw bytes carry no usable kind data, so the element's start message serves as the base.
    const TypedMessage& base = from.kind == Kind::Raw ? start : from;
    TypedMessage t;
    t.kind = to;
    t.channel = base.channel;
    if (message::hasNumber(to)) {
        // For example, CC 40 changed to Controller14 does not fit under 31. It takes the start's
        // number if the start is Controller14, otherwise 0, or 60 for note kinds.
        if (message::hasNumber(base.kind) && base.number <= maxNumber(to))
            t.number = base.number;
        else if (start.kind == to)
            t.number = start.number;
        else
            t.number = isNoteKind(to) ? 60 : 0;
    }
    const std::vector<ValueForm> forms = formsFor(to);
    const auto offered = [&forms](const TypedMessage& m) {
        return std::find(forms.begin(), forms.end(), formOf(m)) != forms.end();
    };
    // The fixed value of a jog-wheel form is kept as far as the kind allows.
    if (offered(base)) return withForm(t, formOf(base), base.value);
    if (offered(start)) return withForm(t, formOf(start), start.value);
    return withForm(t, forms.front(), 0);
}

std::vector<TypedMessage> series(const TypedMessage& first, SeriesStep step, int count) {
    std::vector<TypedMessage> out;
    TypedMessage m = first;
    for (int i = 0; i < count; ++i) {
        // The loop stops before leaving the range. Starting on channel 15 with a Channel step and
        // count 4 yields only channels 15 and 16.
        if (m.channel > 16 || m.number > maxNumber(m.kind)) break;
        out.push_back(m);
        if (step == SeriesStep::Channel)
            ++m.channel;
        else
            ++m.number;
    }
    return out;
}

std::string seriesName(const TypedMessage& m, std::string_view language) {
    // Controllers with a known name get that name with the channel. Every other message falls back
    // to its short label.
    if (m.kind == Kind::ControlChange || m.kind == Kind::Controller14) {
        const std::string name = message::controllerName(m.number, language);
        if (!name.empty())
            return textWithAll("builder.series.name", language, {name, std::to_string(m.channel)});
    }
    return message::label(m, language);
}

}  // namespace korvane::builder
