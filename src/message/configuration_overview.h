#pragma once
// A configuration read as a whole: what each of its 64 elements sends (for
// the overview table), where a group or message is used across the library,
// and how two configurations differ element by element.
//
// All of it is read from the document on demand; nothing is cached here, so
// the caller decides when to read again (after an edit, another choice of
// configuration, a language switch).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "message_record.h"

namespace korvane {
class ConfigDocument;
}

namespace korvane::message {

// One element of a configuration as the overview shows it.
struct ElementSummary {
    enum class State {
        Unassigned,  // no element node
        Assigned,    // its group and message exist and can be read
        Dangling,    // its group or message does not exist
        Unreadable,  // the message exists but a range value is no whole number
    };
    int element = -1;
    State state = State::Unassigned;
    std::string group;  // as the element node names them (empty when unassigned)
    std::string message;
    TMessageRecord record;  // Assigned only
    std::string label;      // Assigned only: "CC 7 · ch 1"
    std::string sentence;   // Assigned only
    std::string mode;       // Assigned only: "7-bit", "button", ...
    std::string range;      // Assigned only: "full", "10–100", "5–95 %"
};

using ConfigurationSummary = std::array<ElementSummary, 64>;

// The 64 elements of a configuration in element order; every element is
// Unassigned when there is no such configuration.
ConfigurationSummary summarizeConfiguration(const ConfigDocument& document, std::string_view configuration,
                                            std::string_view language);

// The range of a message as the overview writes it: the word for full, or
// the limits in the units the panel shows them (7-bit values in 7-bit mode,
// percent for a range in percent).
std::string rangeText(const TMessageRecord& record, std::string_view language);

// One element of one configuration that uses a group (or one message of it).
struct Use {
    std::string configuration;
    int element = -1;
    std::string message;  // the message it names
    bool operator==(const Use&) const = default;
};

// Every element node of every configuration naming group (and, when message
// is not empty, that message of it), in document order of the
// configurations and element order within one. Dangling references count:
// they name the group all the same.
std::vector<Use> whereUsed(const ConfigDocument& document, std::string_view group, std::string_view message);

// How one element compares between two configurations (or the library and
// the device): the labels say what each side sends.
struct ElementDifference {
    enum class State {
        Neither,     // both sides leave it unassigned
        Same,        // both send the same
        Differs,     // both assign it, but not the same
        OnlyFirst,   // only the first side assigns it
        OnlySecond,  // only the second side assigns it
    };
    State state = State::Neither;
    std::string first;   // label of the first side ("" when it assigns nothing)
    std::string second;  // label of the second side
};

struct ConfigurationDifference {
    std::array<ElementDifference, 64> elements{};
    int differing() const;
    bool equal() const { return differing() == 0; }
};

// Whether two readable messages make the element send the same: the same
// typed message, mode and range (the limits only where the range is limited).
bool sendsTheSame(const TMessageRecord& a, const TMessageRecord& b);

// The two configurations of a document compared element by element. Two
// dangling references are the same when they name the same group and
// message; a dangling one is never the same as a readable one.
ConfigurationDifference compareConfigurations(const ConfigDocument& document, std::string_view first,
                                              std::string_view second, std::string_view language);

// The one line that says what differs, the two sides named by firstName and
// secondName ("Library: CC 7 · ch 1 — device: CC 11 · ch 2"). A side that
// assigns nothing says so; where both labels read the same, the line adds
// that mode, range or bytes differ. Empty for Same and Neither.
std::string differenceLine(const ElementDifference& d, std::string_view firstName,
                           std::string_view secondName, std::string_view language);

// The label a side shows for an element whose reference is dangling.
std::string danglingLabel(std::string_view language);

}  // namespace korvane::message
