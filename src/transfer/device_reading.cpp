/*
 * Reads configuration packet payloads back into library message records and writes a whole dump
 * into the configuration document as a new set plus message group. readConfigPayload splits a
 * payload into element number, mode code, four 16-bit words and two FE-closed templates. It then
 * decides between full and absolute range, rebuilding a fader's maximum by trying spans with the
 * encoder's own elementWords. payloadOfReading re-encodes a reading so that decision can be
 * checked. planImport sorts a dump into readable, unreadable and faulty lists, importNotesText
 * turns their notes into one text, and importConfiguration checks the name, picks a free group
 * name, calls writeImport and saves.
 */
#include "device_reading.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "config_document.h"
#include "config_encoder.h"
#include "element_catalogue.h"
#include "texts.h"
#include "xml_layout.h"

namespace korvane {
namespace {

constexpr std::uint8_t kTemplateEnd = 0xFE;
// Element number, mode code and four words come before the templates.
constexpr std::size_t kHeaderLength = 10;

// These are the codes the payload's second byte may hold; any other code makes the packet
// unreadable.
std::optional<TMode> modeFromCode(std::uint8_t code) {
    switch (code) {
        case 14:
            return MODE_14Bit;
        case 7:
            return MODE_7Bit;
        case 1:
            return MODE_Taster;
        case 2:
            return MODE_Jogwheel;
        default:
            return std::nullopt;
    }
}

// A word as it travels: its low 16 bits, read back as the signed value the
// encoder's two's complement came from.
std::int32_t signedWord(std::uint16_t w) { return static_cast<std::int16_t>(w); }

// The four words exactly as the payload carries them, compared as a whole to tell a full-range
// packet from a limited one.
struct Words {
    std::uint16_t a, b, c, d;
    bool operator==(const Words&) const = default;
};

// Keeps only the low 16 bits of each word, the part a payload carries, so encoder output can be
// compared with what was read.
Words travelling(const ElementWords& w) {
    return {static_cast<std::uint16_t>(w.a & 0xFFFF), static_cast<std::uint16_t>(w.b & 0xFFFF),
            static_cast<std::uint16_t>(w.c & 0xFFFF), static_cast<std::uint16_t>(w.d & 0xFFFF)};
}

// These are the words the encoder produces for this element from the full-range constants; a
// payload holding exactly these is read as full range.
Words fullWords(int element) {
    return travelling(elementWords(element, kFullMinimum, kFullMaximum, kFullStep, kFullStart));
}

// Each kind of note is recorded at most once per element, in the order it was first raised.
void note(ElementReading& r, ReadingNote n) {
    if (std::find(r.notes.begin(), r.notes.end(), n) == r.notes.end()) r.notes.push_back(n);
}

// The fader's maximum from its minimum and the two factors. Every span from
// -16383 to 16383 is tried with the encoder's own arithmetic, so whatever is
// found gives the same words again.
void readFaderRange(ElementReading& r, const Words& w) {
    const std::int32_t minimum = signedWord(w.a);
    std::vector<std::int32_t> matches;
    // Only words b and c, the factors, are compared, so step and start are passed as 0. The loop
    // runs elementWords once per candidate span.
    for (std::int32_t span = -kFullMaximum; span <= kFullMaximum; ++span) {
        const Words t = travelling(elementWords(r.element, minimum, minimum + span, 0, 0));
        if (t.b == w.b && t.c == w.c) matches.push_back(span);
    }
    std::int32_t span = 0;
    if (!matches.empty()) {
        // A rising range before a falling one, and a real range before the
        // empty one (minimum = maximum) that the device gets as factor 256.
        auto rank = [](std::int32_t s) { return std::tuple(s <= 0, s == 0, std::abs(s)); };
        // Example: the matches {-5, 0, 7, 3} rank as (true,false,5), (true,true,0),
        // (false,false,7) and (false,false,3), so 3 is taken: rising, not empty, and the smallest.
        span = *std::min_element(matches.begin(), matches.end(),
                                 [&](std::int32_t x, std::int32_t y) { return rank(x) < rank(y); });
        if (matches.size() > 1) note(r, ReadingNote::FaderMaximumAmbiguous);
    } else {
        // No span reproduces both factors, so the closest fit on word b alone is searched, over
        // rising spans only. The first smallest distance wins, so ties go to the shorter span.
        int best = 1 << 30;
        for (std::int32_t s = 1; s <= kFullMaximum; ++s) {
            const Words t = travelling(elementWords(r.element, minimum, minimum + s, 0, 0));
            const int distance = std::abs(static_cast<int>(t.b) - static_cast<int>(w.b));
            if (distance < best) {
                best = distance;
                span = s;
            }
        }
        note(r, ReadingNote::FaderMaximumNearest);
    }
    // A fader's reading keeps no step or start, so a non-zero fourth word cannot be carried over
    // and is reported as left out.
    if (w.d != 0) note(r, ReadingNote::ValuesLeftOut);
    r.message.Minimum = minimum;
    r.message.Maximum = minimum + span;
    // Step and start get the library defaults only so the record is complete; with hasStepStart
    // false, writeImport leaves them empty.
    r.message.Step = kDefaultStep;
    r.message.Start = kDefaultStart;
    r.hasStepStart = false;
}

// The status stays Unreadable by default. The element is set when it is known (-1 otherwise), and
// the reason is kept in English.
ElementReading unreadable(int element, std::string why) {
    ElementReading r;
    r.element = element;
    r.problem = std::move(why);
    return r;
}

// The empty key after the switch is reached only by a value outside the listed enumerators.
std::string_view noteKey(ReadingNote n) {
    switch (n) {
        case ReadingNote::RangeReadAsAbsolute:
            return "readback.note.absolute";
        case ReadingNote::FaderMaximumAmbiguous:
            return "readback.note.faderAmbiguous";
        case ReadingNote::FaderMaximumNearest:
            return "readback.note.faderNearest";
        case ReadingNote::TemplateSplitChosen:
            return "readback.note.templateSplit";
        case ReadingNote::ValuesLeftOut:
            return "readback.note.valuesLeftOut";
    }
    return "";
}

std::string elementLabel(int element, std::string_view language) {
    // -1 marks a packet whose element number could not be read.
    if (element < 0) return std::string(text("readback.unknownElement", language));
    return Translate(Wie_lautet_EingabeElementName(element), language);
}

std::string joinLabels(const std::vector<int>& elements, std::string_view language) {
    std::string out;
    for (int e : elements) {
        if (!out.empty()) out += ", ";
        out += elementLabel(e, language);
    }
    return out;
}

}  // namespace

// Each byte becomes its own hex text and the texts are joined by commas without spaces, the form
// payloadOfReading parses back after appending ",FE". An empty template gives "".
std::string templateText(const ByteString& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ',';
        out += HexBytes(ByteString{bytes[i]});
    }
    return out;
}

ElementReading readConfigPayload(const ByteString& payload) {
    if (payload.empty()) return unreadable(-1, "empty payload");
    const int element = payload[0];
    // A byte at or past kElementCount names no element, so the reading carries -1.
    if (element >= kElementCount) return unreadable(-1, "element number " + std::to_string(element));
    // Two templates, each at least its closing FE.
    if (payload.size() < kHeaderLength + 2) return unreadable(element, "payload too short");
    const auto mode = modeFromCode(payload[1]);
    if (!mode) return unreadable(element, "unknown mode code " + std::to_string(payload[1]));

    const auto first = payload.begin() + kHeaderLength;
    // The last byte must close the right template. The left template ends at the first FE found
    // from index 10 on.
    if (payload.back() != kTemplateEnd) return unreadable(element, "templates not closed by FE");
    const auto leftEnd = std::find(first, payload.end(), kTemplateEnd);
    // If that first FE is the final byte, there is no second template.
    if (leftEnd == payload.end() - 1) return unreadable(element, "only one template");

    ElementReading r;
    r.status = ElementReading::Status::Read;
    r.element = element;
    r.message.Mode = *mode;
    // The templates keep their bytes without the closing FE. Any further FE bytes end up inside
    // the right template, which the TemplateSplitChosen note records.
    r.message.MessageLeft = templateText(ByteString(first, leftEnd));
    r.message.MessageRight = templateText(ByteString(leftEnd + 1, payload.end() - 1));
    if (std::count(first, payload.end(), kTemplateEnd) > 2) note(r, ReadingNote::TemplateSplitChosen);

    auto word = [&](std::size_t at) {
        // Words are big-endian byte pairs at indices 2–3, 4–5, 6–7 and 8–9; bytes 01 02 give
        // 0x0102.
        return static_cast<std::uint16_t>(payload[at] << 8 | payload[at + 1]);
    };
    const Words w{word(2), word(4), word(6), word(8)};
    // Full range is recognised only when all four words equal the encoder's full-range words for
    // this element.
    const bool full = w == fullWords(element);
    const bool rangeApplies = *mode == MODE_14Bit || *mode == MODE_7Bit;
    // Range starts as full; only the absolute path below changes it.
    r.message.Range = RANGE_FULL;
    const ElementKind kind = elementKind(element);
    if (kind == ElementKind::Button || kind == ElementKind::JogWheel) {
        // These carry no range at all.
        if (!full) note(r, ReadingNote::ValuesLeftOut);
        return r;
    }
    if (full) return r;
    if (!rangeApplies) {
        // A button or jog-wheel mode always sends the full range.
        note(r, ReadingNote::ValuesLeftOut);
        return r;
    }
    r.message.Range = RANGE_ABS;
    note(r, ReadingNote::RangeReadAsAbsolute);
    if (kind == ElementKind::Fader) {
        readFaderRange(r, w);
    } else {
        // The words are read back as signed 16-bit values, so 0xFFFF gives -1.
        r.message.Minimum = signedWord(w.a);
        r.message.Maximum = signedWord(w.b);
        r.message.Step = signedWord(w.c);
        r.message.Start = signedWord(w.d);
    }
    // Words the range cannot hold (left out above) may leave a range that
    // sends exactly what the full one sends: it is the full range then, as a
    // second reading of the same element would say.
    ElementReading asFull = r;
    asFull.message.Range = RANGE_FULL;
    // Both variants are re-encoded with the same templates, so only the words decide. When they
    // match, the absolute reading is dropped together with its note.
    if (payloadOfReading(asFull) == payloadOfReading(r)) {
        r.message.Range = RANGE_FULL;
        std::erase(r.notes, ReadingNote::RangeReadAsAbsolute);
    }
    return r;
}

// A mode without range, or RANGE_FULL, always encodes the full-range constants, so the stored
// Minimum to Start values are ignored in that case.
ByteString payloadOfReading(const ElementReading& reading) {
    const TMessageRecord& m = reading.message;
    const bool rangeApplies = m.Mode == MODE_14Bit || m.Mode == MODE_7Bit;
    const bool full = !rangeApplies || m.Range == RANGE_FULL;
    const ElementWords words =
        full ? elementWords(reading.element, kFullMinimum, kFullMaximum, kFullStep, kFullStart)
             : elementWords(reading.element, m.Minimum, m.Maximum, m.Step, m.Start);
    // The closing FE is appended to the hex text before parsing. A template text that does not
    // parse contributes no bytes.
    const auto left = ParseHexText(m.MessageLeft + ",FE");
    const auto right = ParseHexText(m.MessageRight + ",FE");
    return configPayload(reading.element, ModeToInt(m.Mode), words, left.value_or(ByteString{}),
                         right.value_or(ByteString{}));
}

bool ImportPlan::hasNotes() const {
    // True when there is anything to tell the user: a faulty or unreadable packet, or a note on
    // any read element.
    if (!faultyElements.empty() || !unreadable.empty()) return true;
    return std::any_of(elements.begin(), elements.end(), [](const auto& e) { return !e.notes.empty(); });
}

ImportPlan planImport(const DeviceDump& dump) {
    ImportPlan plan;
    for (const auto& p : dump.packets) {
        // Packets that fail their check are kept only by index and are never read.
        if (!p.ok()) {
            plan.faultyElements.push_back(p.index);
            continue;
        }
        ElementReading r = readConfigPayload(p.payload);
        if (r.ok())
            plan.elements.push_back(std::move(r));
        else
            plan.unreadable.push_back(std::move(r));
    }
    // Sorting puts the elements in ascending order whatever order the dump delivered. The sort is
    // not stable, so equal numbers keep no fixed order.
    std::sort(plan.elements.begin(), plan.elements.end(),
              [](const auto& x, const auto& y) { return x.element < y.element; });
    return plan;
}

std::string importNotesText(const ImportPlan& plan, std::string_view language) {
    // std::map orders the lines by the enum's order. Under each note, the elements follow
    // plan.elements, which is ascending.
    std::map<ReadingNote, std::vector<int>> byNote;
    for (const auto& e : plan.elements)
        for (ReadingNote n : e.notes) byNote[n].push_back(e.element);
    std::string out;
    auto line = [&](std::string_view key, const std::vector<int>& elements) {
        if (elements.empty()) return;
        if (!out.empty()) out += "\n";
        // textWith fills the key's first %s with the comma-separated element labels.
        out += textWith(key, language, joinLabels(elements, language));
    };
    for (const auto& [n, elements] : byNote) line(noteKey(n), elements);
    // Faulty elements may include -1, which is shown as the unknown-element text.
    line("readback.note.faulty", plan.faultyElements);
    std::vector<int> unreadableElements;
    for (const auto& u : plan.unreadable) unreadableElements.push_back(u.element);
    line("readback.note.unreadable", unreadableElements);
    return out;
}

std::string importedMessageName(int element) { return std::string(Wie_lautet_EingabeElementName(element)); }

std::string unusedGroupName(const ConfigDocument& doc, const std::string& wanted) {
    if (!doc.Finde_XML_MessageGroupByName(wanted)) return wanted;
    // The candidates are wanted, then "wanted (2)", "wanted (3)" and so on, until a free one is
    // found; the loop has no upper bound.
    for (int i = 2;; ++i) {
        std::string candidate = wanted + " (" + std::to_string(i) + ")";
        if (!doc.Finde_XML_MessageGroupByName(candidate)) return candidate;
    }
}

bool writeImport(ConfigDocument& doc, const std::string& setName, const std::string& groupName,
                 const ImportPlan& plan) {
    pugi::xml_node sets = doc.sets();
    pugi::xml_node groups = doc.messagegroups();
    // This is checked before anything is appended, so a false return leaves the document
    // unchanged.
    if (!sets || !groups) return false;

    pugi::xml_node set = appendElementIndented(sets, "set");
    set.append_attribute("name").set_value(setName.c_str());
    pugi::xml_node group = appendElementIndented(groups, "messagegroup");
    group.append_attribute("name").set_value(groupName.c_str());

    // Each element gets an entry in the set that names, through its group and name children, a
    // message of the same name in the new group. Both names are the element's name.
    for (const auto& e : plan.elements) {
        const std::string messageName = importedMessageName(e.element);
        pugi::xml_node element = appendElementIndented(set, "element");
        element.append_attribute("name").set_value(messageName.c_str());
        setChildText(element, "group", groupName);
        setChildText(element, "name", messageName);

        const TMessageRecord& m = e.message;
        // Limits are written only for absolute ranges; for full range, min, max, step and start
        // are written empty. Step and start are also empty when hasStepStart is false, as for
        // faders.
        const bool limited = m.Range == RANGE_ABS;
        pugi::xml_node message = appendElementIndented(group, "message");
        message.append_attribute("name").set_value(messageName.c_str());
        setChildText(message, "left", m.MessageLeft);
        setChildText(message, "right", m.MessageRight);
        setChildText(message, "mode", modeToText(m.Mode));
        setChildText(message, "range", rangeToText(m.Range));
        setChildText(message, "min", limited ? std::to_string(m.Minimum) : "");
        setChildText(message, "max", limited ? std::to_string(m.Maximum) : "");
        setChildText(message, "step", limited && e.hasStepStart ? std::to_string(m.Step) : "");
        setChildText(message, "start", limited && e.hasStepStart ? std::to_string(m.Start) : "");
    }
    return true;
}

LibraryOutcome importConfiguration(ConfigDocument& doc, std::string_view setName, const ImportPlan& plan,
                                   std::string_view labelKey) {
    const std::string name(setName);
    // The name checks run before any change, so a refused name leaves the document untouched.
    if (auto refused = nameRefusal(name)) return *refused;
    if (doc.Finde_XML_SetByName(name)) return refusal("library.config.exists", {name});
    // A group named like a "no assignment" entry could never be chosen.
    std::string group = unusedGroupName(doc, name);
    // The search restarts from name + " (2)", giving "name (2)" if that is free, otherwise "name
    // (2) (2)" and so on.
    if (isNoAssignmentText(group)) group = unusedGroupName(doc, name + " (2)");
    if (!doc.sets() || !doc.messagegroups()) {
        // A library file without its lists gets them, as a new configuration would.
        if (!doc.sets()) appendElementIndented(doc.root(), "sets");
        if (!doc.messagegroups()) appendElementIndented(doc.root(), "messagegroups");
    }
    // An empty outcome is returned when writeImport finds no lists to add to.
    if (!writeImport(doc, name, group, plan)) return {};
    // The configuration name fills the label text's one placeholder.
    return saveChange(doc, TableText{std::string(labelKey), {name}});
}

}  // namespace korvane
