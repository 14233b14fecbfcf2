// One look of the port watch at one port, on both sides, over the loopback
// switchboard: a device that left, one that restarted between two looks
// under the same name, and a look whose listing failed.
#include "port_watch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

#include "midi_in.h"
#include "midi_out.h"
#include "midi_service.h"

using namespace korvane;

namespace {

// The loopback switchboard whose listings can be made to fail, as a MIDI
// system does when its server does not answer the listing client.
class FailingListings : public MidiService {
public:
    std::unique_ptr<MidiService> inner = createLoopbackService();
    bool failing = false;

    std::vector<std::string> inputPortNames() override { return listInputPorts().names; }
    std::vector<std::string> outputPortNames() override { return listOutputPorts().names; }
    PortListing listInputPorts() override {
        if (failing) return {{}, true};
        return {inner->inputPortNames(), false};
    }
    PortListing listOutputPorts() override {
        if (failing) return {{}, true};
        return {inner->outputPortNames(), false};
    }
    std::unique_ptr<MidiInputConnection> openInput(const std::string& name, MidiInputCallback callback,
                                                   std::string& error, std::size_t occurrence) override {
        return inner->openInput(name, std::move(callback), error, occurrence);
    }
    std::unique_ptr<MidiOutputConnection> openOutput(const std::string& name, std::string& error,
                                                     std::size_t occurrence) override {
        return inner->openOutput(name, error, occurrence);
    }
    std::unique_ptr<MidiInputConnection> openVirtualInput(const std::string& portName,
                                                          MidiInputCallback callback,
                                                          std::string& error) override {
        return inner->openVirtualInput(portName, std::move(callback), error);
    }
    std::unique_ptr<MidiOutputConnection> openVirtualOutput(const std::string& portName,
                                                            std::string& error) override {
        return inner->openVirtualOutput(portName, error);
    }
    void setErrorHandler(MidiErrorHandler handler) override { inner->setErrorHandler(std::move(handler)); }
    std::vector<std::string> backendNames() const override { return {"failing loopback"}; }
};

// The device's port on one side, under a name: for our input a port that
// sends, for our output a port that counts what it receives.
struct DevicePort {
    std::unique_ptr<MidiOutputConnection> sends;
    std::unique_ptr<MidiInputConnection> receives;
    std::shared_ptr<int> received = std::make_shared<int>(0);

    DevicePort(MidiService& service, const std::string& name, bool forOurInput) {
        std::string error;
        if (forOurInput) {
            sends = service.openVirtualOutput(name, error);
        } else {
            receives = service.openVirtualInput(
                name, [count = received](std::span<const std::uint8_t>, double) { ++*count; }, error);
        }
    }
};

// Our port of one side, with what the watch and the test need of it.
class OurPort {
public:
    OurPort(MidiService& service, bool input) {
        if (input) {
            port_ = std::make_unique<TMidiInput>(service);
        } else {
            port_ = std::make_unique<TMidiOutput>(service);
        }
    }
    bool input() const { return std::holds_alternative<std::unique_ptr<TMidiInput>>(port_); }

    void openOn(const std::string& name) {
        std::visit(
            [&](auto& p) {
                p->SetProductName(name);
                ASSERT_TRUE(p->Open()) << p->LastErrorText();
                if constexpr (requires { p->Start(); }) p->Start();
            },
            port_);
    }
    PortWatchOutcome look(const std::string& chosen) {
        return std::visit([&](auto& p) { return watchPort(*p, chosen); }, port_);
    }
    bool open() const {
        return std::visit(
            [](const auto& p) {
                if constexpr (std::is_same_v<std::decay_t<decltype(*p)>, TMidiInput>) {
                    return p->State() == misOpen;
                } else {
                    return p->State() == mosOpen;
                }
            },
            port_);
    }
    bool connected() const {
        return std::visit([](const auto& p) { return p->Connected(); }, port_);
    }
    std::string name() const {
        return std::visit([](const auto& p) { return p->ProductName(); }, port_);
    }
    // One Note On through the connection, in the direction of the side.
    bool reaches(DevicePort& device) {
        if (input()) {
            auto& in = *std::get<std::unique_ptr<TMidiInput>>(port_);
            const std::uint32_t before = in.MessageCount();
            const std::uint8_t note[3] = {0x90, 0x3C, 0x40};
            if (!device.sends || !device.sends->send(note)) return false;
            return in.MessageCount() == before + 1;
        }
        auto& out = *std::get<std::unique_ptr<TMidiOutput>>(port_);
        const int before = *device.received;
        try {
            out.PutShort(0x90, 0x3C, 0x40);
        } catch (const std::exception&) {
            return false;
        }
        return *device.received == before + 1;
    }

private:
    std::variant<std::unique_ptr<TMidiInput>, std::unique_ptr<TMidiOutput>> port_;
};

enum class Before { Open, Closed, OpenOnStandIn };
enum class Device { Stays, Leaves, Restarts };

TEST(PortWatch, OneLookAtOnePort) {
    const std::string kChosen = "Korvane", kOther = "Other";
    const struct Case {
        const char* name;
        Before before;
        Device device;
        bool listingFails;
        PortWatchOutcome outcome;
        bool openAfter;
    } cases[] = {
        {"open and there", Before::Open, Device::Stays, false, PortWatchOutcome::Unchanged, true},
        {"open, device left", Before::Open, Device::Leaves, false, PortWatchOutcome::Gone, false},
        // Closed and opened again between two looks: the name is listed
        // all along, but our port is connected to the port that ended.
        {"open, device restarted", Before::Open, Device::Restarts, false, PortWatchOutcome::Reopened, true},
        {"closed, device there", Before::Closed, Device::Stays, false, PortWatchOutcome::Reopened, true},
        {"closed, device away", Before::Closed, Device::Leaves, false, PortWatchOutcome::Unchanged, false},
        {"on a stand-in, chosen there", Before::OpenOnStandIn, Device::Stays, false,
         PortWatchOutcome::Reopened, true},
        {"on a stand-in, chosen away", Before::OpenOnStandIn, Device::Leaves, false,
         PortWatchOutcome::Unchanged, true},
        // A failed listing is no news: the open port is kept, whatever
        // happened meanwhile, and a closed one is not opened.
        {"open, listing fails", Before::Open, Device::Stays, true, PortWatchOutcome::ListingFailed, true},
        {"open, listing fails, device restarted", Before::Open, Device::Restarts, true,
         PortWatchOutcome::ListingFailed, true},
        {"closed, listing fails", Before::Closed, Device::Stays, true, PortWatchOutcome::ListingFailed,
         false},
    };
    for (const bool input : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(input ? "input: " : "output: ") + c.name);
            FailingListings service;
            auto device = std::make_unique<DevicePort>(service, kChosen, input);
            DevicePort standIn(service, kOther, input);
            OurPort port(service, input);
            if (c.before == Before::Open) port.openOn(kChosen);
            if (c.before == Before::OpenOnStandIn) port.openOn(kOther);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());

            if (c.device != Device::Stays) device.reset();
            if (c.device == Device::Restarts) device = std::make_unique<DevicePort>(service, kChosen, input);
            service.failing = c.listingFails;

            EXPECT_EQ(port.look(kChosen), c.outcome);
            EXPECT_EQ(port.open(), c.openAfter);
            if (c.outcome == PortWatchOutcome::Reopened ||
                (c.outcome == PortWatchOutcome::Unchanged && c.before == Before::Open)) {
                // Open on the chosen port means reaching the device behind it now.
                EXPECT_EQ(port.name(), kChosen);
                EXPECT_TRUE(port.connected());
                EXPECT_TRUE(port.reaches(*device));
            }
            if (c.outcome == PortWatchOutcome::ListingFailed && c.openAfter) {
                EXPECT_EQ(port.name(), kChosen);
                // Untouched: still on the connection it had, which reaches
                // the device only if the device did not restart.
                EXPECT_EQ(port.connected(), c.device == Device::Stays);
                EXPECT_EQ(port.reaches(*device), c.device == Device::Stays);
                // Once the listing works again, the next look mends it.
                service.failing = false;
                EXPECT_EQ(port.look(kChosen), c.device == Device::Stays ? PortWatchOutcome::Unchanged
                                                                        : PortWatchOutcome::Reopened);
                EXPECT_TRUE(port.reaches(*device));
            }
        }
    }
}

}  // namespace
