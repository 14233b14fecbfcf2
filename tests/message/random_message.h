/*
 * Builds one random TypedMessage whose fields stay inside the ranges isWellFormed accepts. Every
 * draw comes from the caller's seeded engine.
 */
#pragma once
// Random well-formed typed messages for the property tests, from a seeded
// generator so a failure can be repeated.

#include <random>

#include "typed_message.h"

namespace korvane::message {

inline TypedMessage randomMessage(std::mt19937& random) {
    // Bounds are inclusive at both ends.
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    constexpr Kind kinds[] = {Kind::NoteOn,          Kind::NoteOff,  Kind::PolyPressure, Kind::ControlChange,
                              Kind::Controller14,    Kind::Nrpn,     Kind::Rpn,          Kind::ProgramChange,
                              Kind::ChannelPressure, Kind::PitchBend};
    constexpr TMode modes[] = {MODE_14Bit, MODE_7Bit, MODE_Taster, MODE_Jogwheel};
    TypedMessage t;
    t.kind = kinds[pick(0, 9)];
    t.channel = pick(1, 16);
    // Controller14 stops at 31 because its partner controller is the number plus 32, as 7 pairs
    // with 39; kinds without a number get 0.
    t.number = t.kind == Kind::Controller14                    ? pick(0, 31)
               : (t.kind == Kind::Nrpn || t.kind == Kind::Rpn) ? pick(0, 16383)
               : hasNumber(t.kind)                             ? pick(0, 127)
                                                               : 0;
    t.mode = modes[pick(0, 3)];
    const int top = isFourteenBit(t.kind) ? 16383 : 127;
    const bool continuous = t.mode == MODE_14Bit || t.mode == MODE_7Bit;
    // kVariable appears only in the two continuous modes, half the time. Fixed modes always get a
    // concrete value up to 127, or up to 16383 for 14-bit kinds.
    t.value = continuous && pick(0, 1) ? kVariable : pick(0, top);
    // pick(0, 3) is non-zero three times in four. secondIsNoteOff can only be set for NoteOn.
    if (t.mode == MODE_Taster && pick(0, 3)) {
        t.second = pick(0, top);
        t.secondIsNoteOff = t.kind == Kind::NoteOn && pick(0, 1);
    }
    return t;
}

}  // namespace korvane::message
