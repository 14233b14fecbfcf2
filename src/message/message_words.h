#pragma once
// What a typed message sends, in words of the interface language: a short
// label for the map, the overview and the comparison ("CC 7 · ch 1",
// "C3 · ch 10", "NRPN 0/0 · ch 1", "Pitch bend · ch 1"; a fixed value is
// added as "CC 60 = 122 · ch 1") and one sentence for hints and the sheet.
// Every word and format comes from the text table, so the two languages may
// order them differently.

#include <string>
#include <string_view>

#include "typed_message.h"

namespace korvane::message {

std::string label(const TypedMessage& message, std::string_view language);

// The shortest form, for a label drawn on the map beside a small element:
// "CC 7 · 1", "C3", "NRPN 1/0", "PB · 1", "CC 60=122 · 1". Notes and
// parameter numbers leave out the channel (a button or strip has no room
// for it; the hint and the sheet's table say it), a raw template shows its
// first two bytes.
std::string shortLabel(const TypedMessage& message, std::string_view language);

// element: the element that sends it (its kind names the two values of
// button mode: pressed/released for a button, left/right for an encoder);
// -1 when none.
std::string sentence(const TypedMessage& message, int element, std::string_view language);

}  // namespace korvane::message
