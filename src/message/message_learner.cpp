/*
 * Turns incoming MIDI short messages into one learned TypedMessage with a placeholder value. A
 * single message finishes at once. A controller below 32, or an NRPN/RPN data MSB, is held in
 * held_, while the parameter selection in channel_, parameterMsb_, parameterLsb_ and rpn_ persists
 * across feeds. The next feed either completes the held message as a 14-bit pair or finishes it as
 * it is, and poll finishes it after kPartnerWaitMs.
 */
#include "message_learner.h"

namespace korvane::message {
namespace {

// Standard MIDI controller numbers: NRPN and RPN parameter select MSB and LSB, then data entry MSB
// and LSB.
constexpr int kNrpnMsb = 99, kNrpnLsb = 98, kRpnMsb = 101, kRpnLsb = 100, kDataMsb = 6, kDataLsb = 38;

TypedMessage variable(Kind kind, int channel, int number, TMode mode) {
    TypedMessage m;
    m.kind = kind;
    // Channels arrive as 0..15 and are stored as 1..16.
    m.channel = channel + 1;
    m.number = number;
    m.mode = mode;
    m.value = kVariable;
    return m;
}

}  // namespace

void MessageLearner::reset() { *this = MessageLearner(); }

// A learned message clears all state, the parameter selection included.
std::optional<TypedMessage> MessageLearner::finish(const TypedMessage& m) {
    reset();
    return m;
}

std::optional<TypedMessage> MessageLearner::poll(std::int64_t nowMs) {
    if (!held_ || nowMs - heldSince_ < kPartnerWaitMs) return std::nullopt;
    return finish(*held_);
}

std::optional<TypedMessage> MessageLearner::feed(std::span<const std::uint8_t> bytes, std::int64_t nowMs) {
    if (bytes.empty() || bytes[0] < 0x80 || bytes[0] >= 0xF0)
        return std::nullopt;  // system messages teach nothing
    const int type = bytes[0] & 0xF0, channel = bytes[0] & 0x0F;
    // Program change and channel pressure carry one data byte; the other channel messages carry
    // two.
    const int size = type == 0xC0 || type == 0xD0 ? 2 : 3;
    if (static_cast<int>(bytes.size()) < size || bytes[1] > 0x7F || (size == 3 && bytes[2] > 0x7F))
        return std::nullopt;
    const int d1 = bytes[1];

    // A held message whose partner this is not is complete as it is; the
    // message that came after it is not learned (learn takes one message).
    if (held_) {
        const bool sameChannel = held_->channel == channel + 1;
        // Example: controller 7 is held on channel 1. B0 27 xx (controller 39 = 7 + 32) on the
        // same channel then completes it as a 14-bit Controller14 number 7.
        const bool partner = sameChannel && type == 0xB0 &&
                             ((held_->kind == Kind::ControlChange && d1 == held_->number + 32) ||
                              ((held_->kind == Kind::Nrpn || held_->kind == Kind::Rpn) && d1 == kDataLsb));
        if (partner) {
            TypedMessage m = *held_;
            if (m.kind == Kind::ControlChange) m.kind = Kind::Controller14;
            m.mode = MODE_14Bit;
            return finish(m);
        }
        return finish(*held_);
    }

    switch (type) {
        case 0x90:
            return finish(variable(Kind::NoteOn, channel, d1, MODE_7Bit));
        case 0x80:
            return finish(variable(Kind::NoteOff, channel, d1, MODE_7Bit));
        case 0xA0:
            return finish(variable(Kind::PolyPressure, channel, d1, MODE_7Bit));
        case 0xC0:
            return finish(variable(Kind::ProgramChange, channel, 0, MODE_7Bit));
        case 0xD0:
            return finish(variable(Kind::ChannelPressure, channel, 0, MODE_7Bit));
        case 0xE0:
            return finish(variable(Kind::PitchBend, channel, 0, MODE_14Bit));
        default:
            break;
    }
    // Controllers.
    const int value = bytes[2];
    if (d1 == kNrpnMsb || d1 == kRpnMsb) {
        channel_ = channel;
        parameterMsb_ = value;
        rpn_ = d1 == kRpnMsb;
        return std::nullopt;
    }
    // The LSB counts only on the channel of the MSB and of the same kind, NRPN after NRPN or RPN
    // after RPN.
    if ((d1 == kNrpnLsb || d1 == kRpnLsb) && channel_ == channel && rpn_ == (d1 == kRpnLsb)) {
        parameterLsb_ = value;
        return std::nullopt;
    }
    if (d1 == kDataMsb && channel_ == channel && parameterMsb_ >= 0 && parameterLsb_ >= 0) {
        // Example: MSB 1 and LSB 5 give parameter 1 * 128 + 5 = 133.
        const int parameter = parameterMsb_ * 128 + parameterLsb_;
        held_ = variable(rpn_ ? Kind::Rpn : Kind::Nrpn, channel, parameter, MODE_7Bit);
        heldSince_ = nowMs;
        return std::nullopt;
    }
    if (d1 < 32) {
        held_ = variable(Kind::ControlChange, channel, d1, MODE_7Bit);
        heldSince_ = nowMs;
        return std::nullopt;
    }
    // Controllers 32 and up that neither select nor complete anything are learned at once as 7-bit
    // controllers.
    return finish(variable(Kind::ControlChange, channel, d1, MODE_7Bit));
}

}  // namespace korvane::message
