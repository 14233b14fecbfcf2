#pragma once
// One look of the port watch at one port: whether the port the user chose is
// still there and still connected, and opening it again when it came back.
//
// The rules of a look:
//   - a listing that failed is no news: nothing is closed, opened or asked,
//     and the next look tries again;
//   - open on the chosen port, listed and still connected: nothing to do;
//   - open on the chosen port that is no longer listed: the port is closed,
//     so that a later look opens it when the device is back;
//   - open on the chosen port, listed, but the connection is lost: the
//     device restarted between two looks under the same name, and our port
//     hears the port that ended; it is closed and opened on the new one;
//   - closed, or open on a stand-in because the chosen port was missing,
//     and the chosen port listed: opened on it (an input is started too).
//     Of two ports with the chosen name the last listed is taken, as at
//     start-up.

#include <string>

namespace korvane {

class TMidiInput;
class TMidiOutput;

enum class PortWatchOutcome {
    Unchanged,      // nothing changed
    Gone,           // the chosen port left and ours was closed
    Reopened,       // ours is open on the chosen port again
    ListingFailed,  // the look failed; nothing was touched
};

// A look at the input or the output port; chosen is the saved name and not
// empty. Selection errors of a port that vanished mid-look are raised as the
// ports raise them.
PortWatchOutcome watchPort(TMidiInput& port, const std::string& chosen);
PortWatchOutcome watchPort(TMidiOutput& port, const std::string& chosen);

}  // namespace korvane
