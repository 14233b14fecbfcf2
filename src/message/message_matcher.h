#pragma once
// Which element of a configuration sent an incoming MIDI message, and with
// what value.
//
// Built once per configuration (and again after each change of it) from the
// element -> message list; each incoming message then costs one or two hash
// look-ups, never a walk of the document. Placeholders match any value,
// fixed values only themselves. A 14-bit controller pair, an NRPN and an RPN
// arrive as several messages: the matcher keeps per channel the little it
// needs (the last controller MSBs, the selected parameter, the data MSB) and
// reports the element when the sequence is complete. Two elements that send
// the same are reported as ambiguous, never one chosen of them.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "message_record.h"
#include "typed_message.h"

namespace korvane {
class ConfigDocument;
}

namespace korvane::message {

struct ElementMessage {
    int element = -1;  // 0..63
    TMessageRecord message;
};

// The messages of a configuration of the document, one per assigned element
// in ascending element number, read as the panel reads them. Elements whose
// group or message is missing, or whose range values are no whole numbers,
// send nothing the editor can know and are left out.
std::vector<ElementMessage> configurationMessages(const ConfigDocument& document,
                                                  std::string_view configuration);

struct Match {
    enum class Status { None, One, Ambiguous };
    enum class Side {
        Value,   // the element's variable value (a fader's position)
        Fixed,   // the element's one fixed value (a jog-wheel position)
        First,   // button mode, left template: pressed, turned left
        Second,  // button mode, right template: released, turned right
    };
    Status status = Status::None;
    int element = -1;  // One: the element
    Side side = Side::Value;
    int value = 0;              // the value as it arrived; bits says its width
    int bits = 7;               // 14 for a 14-bit value in 14-bit mode, else 7
    std::vector<int> elements;  // every element that sends it, ascending (One: just element)

    // The value on the library's 14-bit scale, where a 7-bit value v stands
    // for v * 129 (so 127 is the top, 16383), for pictures that show a position.
    int onFourteenBitScale() const { return bits == 14 ? value : value * 129; }
};

class MessageMatcher {
public:
    MessageMatcher() = default;
    // Raw messages (system exclusive, several unrelated messages) are left
    // out: nothing is matched to them.
    explicit MessageMatcher(std::span<const ElementMessage> messages);

    // One complete short message as it arrived (status byte first). Anything
    // else (system messages, a lone data byte) matches nothing.
    Match feed(std::span<const std::uint8_t> bytes);

    // Forgets the parts of pairs and parameter sequences seen so far (after
    // the input was reopened, say).
    void reset();

private:
    struct Candidate {
        int element = -1;
        Kind kind = Kind::Raw;
        TMode mode = MODE_7Bit;
        int value = kVariable;
        int second = kNothing;
        bool secondIsNoteOff = false;
        bool expectsLsb = true;  // NRPN/RPN: reported at the data LSB, else at the data MSB
    };
    struct ChannelState {
        std::array<int, 32> controllerMsb{};  // last MSB of controllers 0..31
        int parameterMsb = -1;
        int parameterLsb = -1;
        bool rpn = false;  // the parameter selected last is an RPN
        int dataMsb = 0;
    };
    using Candidates = std::vector<Candidate>;

    const Candidates* find(int tag, int channel, int number) const;
    void collect(const Candidates* found, int incomingKind, int value, int bits, bool lsbStage,
                 Match& m) const;

    std::unordered_map<std::uint32_t, Candidates> table_;
    std::array<ChannelState, 16> channels_{};
};

}  // namespace korvane::message
