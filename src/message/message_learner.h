#pragma once
// Learn: the next message that arrives on MIDI In, taken as a typed message
// whose value is the placeholder, so that its template texts can be written
// the way a user would type them.
//
// A 14-bit controller pair and an NRPN or RPN sequence arrive as several
// messages; the learner waits for the rest of them. A controller 0..31 may be
// the MSB of a pair and an NRPN/RPN data MSB may be followed by its LSB: the
// learner waits kPartnerWaitMs for the partner and then takes what it has.
// Time comes from outside, so tests drive it with a fake clock.

#include <cstdint>
#include <optional>
#include <span>

#include "typed_message.h"

namespace korvane::message {

class MessageLearner {
public:
    static constexpr std::int64_t kPartnerWaitMs = 60;

    // One complete short message at nowMs; the learned message when it is
    // complete (then the learner starts afresh).
    std::optional<TypedMessage> feed(std::span<const std::uint8_t> bytes, std::int64_t nowMs);
    // A message held back for its partner, once the partner is overdue.
    std::optional<TypedMessage> poll(std::int64_t nowMs);
    // Whether a message is held back (poll again after kPartnerWaitMs).
    bool waiting() const { return held_.has_value(); }
    void reset();

private:
    std::optional<TypedMessage> finish(const TypedMessage& m);

    std::optional<TypedMessage> held_;  // a controller or an NRPN/RPN waiting for its partner
    std::int64_t heldSince_ = 0;
    int channel_ = -1;  // channel of the parameter selection seen (0..15)
    int parameterMsb_ = -1, parameterLsb_ = -1;
    bool rpn_ = false;
};

}  // namespace korvane::message
