#pragma once
// Finding a MIDI port from what the user typed: the whole name, or any part
// of it that only one port's name holds ("--out Korvane" for
// "Korvane:Korvane"), without regard to upper and lower case. A name typed
// exactly always wins, even where it is also part of a longer name.

#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {

struct PortMatch {
    enum class Outcome { Found, Missing, Ambiguous };
    Outcome outcome = Outcome::Missing;
    std::string name;                     // Found: the port's full name
    std::vector<std::string> candidates;  // Ambiguous: every name that holds the part, in listing order
};

PortMatch matchPort(const std::vector<std::string>& names, std::string_view wanted);

}  // namespace korvane::cli
