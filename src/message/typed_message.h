#pragma once
// What a message's templates send, read the way a musician reads them, and
// written back the way a user would type them.
//
// A message holds two templates of hex byte text ("B0,07,F1") and a mode.
// The device sends the left template (in button mode: on press or on a turn
// to the left) and the right one (in button mode only: on release or on a
// turn to the right), and fills two placeholder bytes as the mode says:
//   14-bit mode  F1 the high 7 bits of the value, F2 the low 7 bits;
//   7-bit mode   F1 the value, F2 nothing;
//   button and jog-wheel mode  nothing (the values are written as they are).
// A placeholder is a placeholder only where a data byte belongs; F1 or F2
// where a status byte belongs is the status byte of that name.
//
// This is the one place that knows this. The panel's builder, learn, the map
// labels, the overview, the comparison details and the command line all ask
// here instead of looking into template bytes themselves.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "element_catalogue.h"
#include "message_record.h"

namespace korvane::message {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kPlaceholderHigh = 0xF1;  // F1: the value, or its high 7 bits
inline constexpr std::uint8_t kPlaceholderLow = 0xF2;   // F2: the low 7 bits of a 14-bit value

enum class Kind : std::uint8_t {
    NoteOn,           // 9n note velocity
    NoteOff,          // 8n note velocity
    PolyPressure,     // An note pressure
    ControlChange,    // Bn controller value
    Controller14,     // Bn c MSB, Bn c+32 LSB (c 0..31)
    Nrpn,             // Bn 63 msb, Bn 62 lsb, Bn 06 data MSB [, Bn 26 data LSB]
    Rpn,              // Bn 65 msb, Bn 64 lsb, Bn 06 data MSB [, Bn 26 data LSB]
    ProgramChange,    // Cn program
    ChannelPressure,  // Dn pressure
    PitchBend,        // En LSB MSB
    Raw,              // anything else: system exclusive, several messages, faulty bytes
};

// A value the element sends: the placeholder(s) its mode fills, or a fixed
// number. Fixed values of the 14-bit kinds (Controller14, Nrpn, Rpn,
// PitchBend) run 0..16383, of the others 0..127.
inline constexpr int kVariable = -1;
// The right template is empty: nothing is sent on release / turn right.
inline constexpr int kNothing = -2;

struct TypedMessage {
    Kind kind = Kind::Raw;
    int channel = 1;  // 1..16 (not used by Raw)
    // Note (0..127), controller (0..127; Controller14: the MSB controller
    // 0..31), parameter (Nrpn, Rpn: 0..16383, MSB * 128 + LSB). Not used by
    // ProgramChange, ChannelPressure and PitchBend, which carry only a value.
    int number = 0;
    TMode mode = MODE_7Bit;
    // The value of the left template: kVariable or a fixed value.
    int value = kVariable;
    // Button mode only: the value of the right template (a fixed value,
    // kVariable, or kNothing for an empty right template). Outside button
    // mode the device never sends the right template; it stays kNothing.
    int second = kNothing;
    // NoteOn in button mode: the right template is a note off (8n) rather
    // than a note on with the second value as velocity.
    bool secondIsNoteOff = false;
    // Raw only: the bytes of both templates as written.
    Bytes rawLeft;
    Bytes rawRight;

    bool operator==(const TypedMessage&) const = default;
};

// Kinds whose value has 14 bits (two data bytes).
bool isFourteenBit(Kind kind);
// Kinds that address a number (note, controller, parameter).
bool hasNumber(Kind kind);

// One byte of hex byte text with where it stands in the text.
struct ScannedByte {
    std::uint8_t value = 0;
    std::size_t offset = 0;  // of its first digit
};

// Hex byte text read the way the device's parser reads it (any non-hex
// character separates, the two digits of a byte stand together, a trailing
// lone digit is dropped), keeping where each byte stands. When the parser
// refuses the text, refusedByte is the 1-based number of the byte being
// written when a separator came between its two digits, and refusedOffset
// where its first digit stands; bytes then holds what came before.
struct HexScan {
    std::vector<ScannedByte> bytes;
    int refusedByte = 0;  // 0: the text is accepted
    std::size_t refusedOffset = 0;
    // A digit left alone at the end, which the parser drops without a word.
    std::optional<std::size_t> loneDigitOffset;
    bool ok() const { return refusedByte == 0; }
    Bytes values() const;
};
HexScan scanHexText(std::string_view text);

// Reads a message's two templates under its mode. Every template that is not
// one of the kinds above reads as Raw with its bytes (a text the parser
// refuses has none). The right template is read in button mode only. The
// element kind changes no byte's meaning, only how the values are named (a
// button's pressed/released, an encoder's left/right): see sentence().
TypedMessage readTemplates(std::string_view left, std::string_view right, TMode mode);
TypedMessage readRecord(const TMessageRecord& record);

// The template texts and the mode that send a typed message, in the
// document's style: upper-case two-digit bytes separated by commas. Written
// templates read back as the same typed message wherever the typed message
// is well formed (see isWellFormed).
struct WrittenTemplates {
    std::string left;
    std::string right;
    TMode mode = MODE_7Bit;
};
WrittenTemplates writeTemplates(const TypedMessage& message);

// Whether every field lies in its range and the values fit the mode: a
// variable value needs the 14-bit or 7-bit mode (a 14-bit mode on a 7-bit
// kind sends the high 7 bits), a second value needs button mode, and Raw
// holds bytes. Only such messages are promised to round-trip.
bool isWellFormed(const TypedMessage& message);

// Hex byte text of bytes in the document's style ("B0,07,F1").
std::string hexText(const Bytes& bytes);

// Where the builder starts for an element: a fader sends a 7-bit controller,
// a button a note pressed 127 / released 0, an encoder a relative controller
// (127 to the left, 1 to the right), the jog shuttle a 7-bit controller, a
// jog-wheel position controller 60 with its position as the value (as
// two's complement, -6 as 122), the way the shipped library does it.
TypedMessage startFor(int element);

// The wheel position of a jog-wheel position element (-8..+7), read from its
// name; nullopt for every other element.
std::optional<int> jogWheelPosition(int element);

// Note names with 60 = C3 (middle C), so note 0 is C-2 and 127 is G8: the
// numbering many sequencers and controller editors show (others call 60
// C4). German names the B natural "H" ("H2" is 59). The names come from the
// text table.
std::string noteName(int note, std::string_view language);
// The note of a name in that language ("C3", "c#3", "F#-1", "H2" in German,
// "B2" in English); nullopt when it is none or outside 0..127.
std::optional<int> noteFromName(std::string_view name, std::string_view language);

// The common name of controller 0..127 in the language ("Volume" /
// "Lautstärke" for 7); empty where a controller has none. 32..63 are named
// after the controller whose low byte they carry ("Volume LSB").
std::string controllerName(int controller, std::string_view language);

}  // namespace korvane::message
