#pragma once
// What the message builder offers for a kind of message, without a window:
// the value forms to choose from, the number as text and back, and what
// is kept when the user picks another kind. The builder widget only shows
// these; every template it writes comes from writeTemplates.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "typed_message.h"

namespace korvane::builder {

// One entry of the value-form list: the mode and the values it writes.
// In jog-wheel mode the left value is fixed and chosen by the user, so any
// fixed value matches that entry.
struct ValueForm {
    TMode mode = MODE_7Bit;
    int value = message::kVariable;
    int second = message::kNothing;
    bool secondIsNoteOff = false;
    bool operator==(const ValueForm&) const = default;
};

// The kinds the builder offers, in the order of its list (Raw is not
// among them: raw bytes are typed).
const std::vector<message::Kind>& offeredKinds();

// The forms offered for a kind, and, when typed is of that kind and its form
// is none of them, the typed form last, so the list can show what was typed.
std::vector<ValueForm> formsFor(message::Kind kind, const message::TypedMessage* typed = nullptr);
ValueForm formOf(const message::TypedMessage& typed);
// The index of typed's form in forms, or -1.
int formIndex(const std::vector<ValueForm>& forms, const message::TypedMessage& typed);
// The short text of a form in the list ("7-bit value", "127 / 0").
std::string formText(const ValueForm& form, message::Kind kind, std::string_view language);

// The number as the builder's field shows it: a note by name ("C3"), a
// controller with its common name ("7 Volume"), a parameter as MSB/LSB
// ("0/0"); empty for kinds without a number.
std::string numberText(message::Kind kind, int number, std::string_view language);
// What the user typed into the number field: a note name or number, a
// controller number (a name after it is ignored), a parameter as MSB/LSB or
// as one number. nullopt when it is none or out of range for the kind.
std::optional<int> numberFromText(message::Kind kind, std::string_view text, std::string_view language);
int maxNumber(message::Kind kind);
int maxValue(message::Kind kind);

// The message after the user chose another kind: channel kept, number kept
// where it fits (otherwise the element's start number or 0), the form kept
// where the new kind offers it (otherwise its first form). From raw bytes
// the element's start is the base.
message::TypedMessage changeKind(const message::TypedMessage& from, message::Kind to, int element);

// The message with another form; fixedValue is used for a jog-wheel form.
message::TypedMessage withForm(message::TypedMessage m, const ValueForm& form, int fixedValue);

// A series for several elements: the first message as chosen, each next
// one a channel or a number higher. It ends early where the channel or
// number would leave its range.
enum class SeriesStep { Channel, Number };
std::vector<message::TypedMessage> series(const message::TypedMessage& first, SeriesStep step, int count);
// The name a message of a series gets: the controller's common name and the
// channel ("Volume ch 1"), else its short label ("C3 · ch 1").
std::string seriesName(const message::TypedMessage& m, std::string_view language);

}  // namespace korvane::builder
