/*
 * Finds which elements of a configuration an incoming MIDI short message belongs to.
 * configurationMessages gathers the readable messages of a set, and the MessageMatcher constructor
 * indexes them by kind, channel and number in table_. feed looks up each incoming message there
 * and keeps per-channel controller and NRPN/RPN state in channels_, so pairs and parameter
 * sequences spread over several messages can still be matched. collect decides which candidates
 * match and fills the Match.
 */
#include "message_matcher.h"

#include <algorithm>

#include "config_document.h"

namespace korvane::message {
namespace {

// Look-up keys: what kind of event, channel 0..15, number (note,
// controller, parameter 0..16383, or 0 for kinds without a number).
enum Tag : std::uint32_t { Notes = 1, Poly, Controller, Pair, NrpnTag, RpnTag, Program, Pressure, Bend };

// Packs the tag from bit 20 up, the channel into bits 16..19 and the number into the low 16 bits.
// Example: Controller (3), channel 0, number 7 gives 3 << 20 | 7 = 3145735.
std::uint32_t key(std::uint32_t tag, int channel, int number) {
    return tag << 20 | static_cast<std::uint32_t>(channel) << 16 | static_cast<std::uint32_t>(number);
}

// NoteOn and NoteOff share one tag, so either spelling of a note off finds both kinds. Raw never
// reaches the table because the constructor skips it.
Tag tagOf(Kind kind) {
    switch (kind) {
        case Kind::NoteOn:
        case Kind::NoteOff:
            return Notes;
        case Kind::PolyPressure:
            return Poly;
        case Kind::ControlChange:
            return Controller;
        case Kind::Controller14:
            return Pair;
        case Kind::Nrpn:
            return NrpnTag;
        case Kind::Rpn:
            return RpnTag;
        case Kind::ProgramChange:
            return Program;
        case Kind::ChannelPressure:
            return Pressure;
        case Kind::PitchBend:
            return Bend;
        case Kind::Raw:
            break;
    }
    return Notes;
}

constexpr int kNrpnMsb = 99, kNrpnLsb = 98, kRpnMsb = 101, kRpnLsb = 100, kDataMsb = 6, kDataLsb = 38;

}  // namespace

// Unassigned, dangling and unreadable elements are left out, so the list may be shorter than
// kElementCount.
std::vector<ElementMessage> configurationMessages(const ConfigDocument& document,
                                                  std::string_view configuration) {
    std::vector<ElementMessage> out;
    const pugi::xml_node set = document.Finde_XML_SetByName(configuration);
    if (!set) return out;
    // The set is looked up once, not once per element: a large library holds
    // a thousand of them.
    for (int element = 0; element < kElementCount; ++element) {
        const pugi::xml_node node =
            ConfigDocument::Finde_XML_Element(Wie_lautet_EingabeElementName(element), set);
        if (!node) continue;
        const pugi::xml_node group = document.Finde_XML_MessageGroup(node);
        const pugi::xml_node message =
            group ? ConfigDocument::Finde_XML_Message(node, group) : pugi::xml_node();
        if (!message) continue;
        ElementMessage em;
        em.element = element;
        if (readMessageRecord(message, em.message)) continue;
        out.push_back(std::move(em));
    }
    return out;
}

MessageMatcher::MessageMatcher(std::span<const ElementMessage> messages) {
    for (const ElementMessage& em : messages) {
        const TypedMessage t = readRecord(em.message);
        if (t.kind == Kind::Raw) continue;
        Candidate c;
        c.element = em.element;
        c.kind = t.kind;
        c.mode = t.mode;
        c.value = t.value;
        c.second = t.second;
        c.secondIsNoteOff = t.secondIsNoteOff;
        // A variable NRPN value outside 14-bit mode sends only the data MSB.
        c.expectsLsb = !(t.value == kVariable && t.mode != MODE_14Bit);
        const int number = hasNumber(t.kind) ? t.number : 0;
        table_[key(tagOf(t.kind), t.channel - 1, number)].push_back(c);
    }
}

// Clears only the running per-channel state; the table built from the configuration stays.
void MessageMatcher::reset() { channels_ = {}; }

const MessageMatcher::Candidates* MessageMatcher::find(int tag, int channel, int number) const {
    const auto it = table_.find(key(static_cast<std::uint32_t>(tag), channel, number));
    return it == table_.end() ? nullptr : &it->second;
}

void MessageMatcher::collect(const Candidates* found, int incoming, int value, int bits, bool lsbStage,
                             Match& m) const {
    if (!found) return;
    const bool note = incoming == 0x80 || incoming == 0x90;
    const bool incomingOff = incoming == 0x80 || (incoming == 0x90 && value == 0);
    // Exact: the same spelling and value. Loose: a note off spelt the other
    // way (8n, or 9n with velocity 0), tried only when neither side of the
    // element matches exactly, so a pair of two note offs keeps its sides.
    const auto matches = [&](Kind kind, int expected, bool loose) {
        // kVariable accepts any value; otherwise the incoming value must equal the expected one. A
        // message that is not a note matches only in the exact pass.
        const bool valueOk = expected == kVariable || expected == value;
        if (!note) return !loose && valueOk;
        const bool sameSpelling = (kind == Kind::NoteOff) == (incoming == 0x80);
        if (!loose) return sameSpelling && valueOk;
        const bool expectedOff = kind == Kind::NoteOff || (kind == Kind::NoteOn && expected == 0);
        return !sameSpelling && expectedOff && incomingOff;
    };
    for (const Candidate& c : *found) {
        if ((c.kind == Kind::Nrpn || c.kind == Kind::Rpn) && c.expectsLsb != lsbStage) continue;
        const bool pair = c.mode == MODE_Taster && c.second != kNothing;
        const Kind secondKind = c.secondIsNoteOff ? Kind::NoteOff : c.kind;
        Match::Side side = Match::Side::First;
        int expected = kNothing;
        // The exact pass runs first for both sides; the loose pass is reached only when neither
        // side matched exactly.
        for (const bool loose : {false, true}) {
            if (matches(c.kind, c.value, loose)) {
                expected = c.value;
                // Button mode reports which side of a pair matched. Otherwise a variable value
                // reports Value and a fixed one Fixed.
                side = c.mode == MODE_Taster  ? Match::Side::First
                       : c.value == kVariable ? Match::Side::Value
                                              : Match::Side::Fixed;
            } else if (pair && matches(secondKind, c.second, loose)) {
                expected = c.second;
                side = Match::Side::Second;
            } else {
                continue;
            }
            break;
        }
        if (expected == kNothing) continue;
        // The Match fields are taken from the first candidate of a new element; further candidates
        // of the element just recorded only add to the list.
        if (m.elements.empty() || m.element != c.element) {
            m.element = c.element;
            m.side = side;
            m.value = value;
            m.bits = bits;
            // A 14-bit value outside 14-bit mode carries only its high 7 bits.
            if (expected == kVariable && bits == 14 && c.mode != MODE_14Bit) {
                // Example: pitch bend 8192 for an element in 7-bit mode gives 8192 >> 7 = 64, with
                // 7 bits.
                m.value = value >> 7;
                m.bits = 7;
            }
        }
        m.elements.push_back(c.element);
    }
}

Match MessageMatcher::feed(std::span<const std::uint8_t> bytes) {
    Match m;
    if (bytes.empty() || bytes[0] < 0x80 || bytes[0] >= 0xF0) return m;
    const int type = bytes[0] & 0xF0;
    const int ch = bytes[0] & 0x0F;
    // One data byte for program change and channel pressure, two otherwise; system messages match
    // nothing.
    const std::size_t need = type == 0xC0 || type == 0xD0 ? 2 : 3;
    if (bytes.size() < need) return m;
    for (std::size_t i = 1; i < need; ++i)
        if (bytes[i] >= 0x80) return m;
    const int d1 = bytes[1];
    const int d2 = need == 3 ? bytes[2] : 0;

    switch (type) {
        case 0x80:
        case 0x90:
            collect(find(Notes, ch, d1), type, d2, 7, false, m);
            break;
        case 0xA0:
            // Incoming 0 marks a message that is not a note, so collect applies no note spelling
            // rules.
            collect(find(Poly, ch, d1), 0, d2, 7, false, m);
            break;
        case 0xC0:
            collect(find(Program, ch, 0), 0, d1, 7, false, m);
            break;
        case 0xD0:
            collect(find(Pressure, ch, 0), 0, d1, 7, false, m);
            break;
        case 0xE0:
            // Pitch bend sends its LSB first: E0 00 40 gives 64 << 7 | 0 = 8192.
            collect(find(Bend, ch, 0), 0, d2 << 7 | d1, 14, false, m);
            break;
        case 0xB0: {
            // The plain controller match is tried for every controller number, even one that also
            // feeds a pair or a parameter sequence.
            collect(find(Controller, ch, d1), 0, d2, 7, false, m);
            ChannelState& s = channels_[static_cast<std::size_t>(ch)];
            if (d1 < 32) s.controllerMsb[static_cast<std::size_t>(d1)] = d2;
            if (d1 >= 32 && d1 < 64)
                collect(find(Pair, ch, d1 - 32), 0,
                        s.controllerMsb[static_cast<std::size_t>(d1 - 32)] << 7 | d2, 14, false, m);
            if (d1 == kNrpnMsb || d1 == kRpnMsb) {
                s.rpn = d1 == kRpnMsb;
                s.parameterMsb = d2;
            } else if (d1 == kNrpnLsb || d1 == kRpnLsb) {
                s.rpn = d1 == kRpnLsb;
                s.parameterLsb = d2;
            } else if ((d1 == kDataMsb || d1 == kDataLsb) && s.parameterMsb >= 0 && s.parameterLsb >= 0) {
                const Candidates* found =
                    find(s.rpn ? RpnTag : NrpnTag, ch, s.parameterMsb << 7 | s.parameterLsb);
                if (d1 == kDataMsb) {
                    s.dataMsb = d2;
                    collect(found, 0, d2, 7, false, m);
                } else {
                    // The data LSB completes the value with the data MSB remembered from the
                    // earlier message.
                    collect(found, 0, s.dataMsb << 7 | d2, 14, true, m);
                }
            }
            break;
        }
        default:
            break;
    }
    if (m.elements.empty()) return m;
    // An element reached through several candidates counts once.
    std::sort(m.elements.begin(), m.elements.end());
    m.elements.erase(std::unique(m.elements.begin(), m.elements.end()), m.elements.end());
    m.status = m.elements.size() == 1 ? Match::Status::One : Match::Status::Ambiguous;
    // When more than one element matches, the result is ambiguous and no single element is
    // reported.
    if (m.status == Match::Status::Ambiguous) m.element = -1;
    return m;
}

}  // namespace korvane::message
