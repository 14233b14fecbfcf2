/*
 * Makes one look of the port watch: it reads the current listing, compares it with the chosen name
 * and the port's state, then leaves, closes or reopens the port. A single template serves input
 * and output through the overloads of isOpen and listing.
 */
#include "port_watch.h"

#include <algorithm>

#include "midi_in.h"
#include "midi_out.h"
#include "midi_service.h"

namespace korvane {

namespace {

bool isOpen(const TMidiInput& port) { return port.State() == misOpen; }
bool isOpen(const TMidiOutput& port) { return port.State() == mosOpen; }
PortListing listing(TMidiInput& port) { return port.Service().listInputPorts(); }
PortListing listing(TMidiOutput& port) { return port.Service().listOutputPorts(); }

template <class Port>
PortWatchOutcome look(Port& port, const std::string& chosen) {
    const PortListing now = listing(port);
    if (now.failed) return PortWatchOutcome::ListingFailed;
    const bool present = std::find(now.names.begin(), now.names.end(), chosen) != now.names.end();
    const bool open = isOpen(port);
    if (open && port.ProductName() == chosen) {
        if (!present) {
            port.Close();
            return PortWatchOutcome::Gone;
        }
        if (port.Connected()) return PortWatchOutcome::Unchanged;
    } else if (!present) {
        return PortWatchOutcome::Unchanged;
    }
    if (open) port.Close();
    // The device number is chosen on the port's own listing, taken now that
    // it is closed.
    const int count = int(port.Numdevs());
    int match = -1;
    // The loop goes on after a match, so of several equally named devices the last one is taken.
    for (int i = 0; i < count; ++i)
        if (port.deviceNames().at(std::size_t(i)) == chosen) match = i;
    if (match >= 0) {
        port.SetDeviceID(match);
        if (port.Open()) {
            // Only a port type that has Start, the input, is started.
            if constexpr (requires { port.Start(); }) port.Start();
            return PortWatchOutcome::Reopened;
        }
    }
    // If a reopen after closing fails, the result is Gone; if nothing was open before, it is
    // Unchanged.
    return open ? PortWatchOutcome::Gone : PortWatchOutcome::Unchanged;
}

}  // namespace

PortWatchOutcome watchPort(TMidiInput& port, const std::string& chosen) { return look(port, chosen); }
PortWatchOutcome watchPort(TMidiOutput& port, const std::string& chosen) { return look(port, chosen); }

}  // namespace korvane
