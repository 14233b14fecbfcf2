// How fast the map follows the device on a large library (1000
// configurations of 64 assignments): from a fader's MIDI message handed over
// by the monitor until the map is painted again, on the window thread; and
// one turn of the event loop during a sweep of 1000 fader messages a second
// (16 messages arrive between two frames of 16 ms), where only the newest
// position is shown.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "form_main.h"
#include "form_main_access.h"
#include "form_midimon.h"
#include "message_matcher.h"
#include "midi_in.h"
#include "midi_out.h"
#include "midi_service.h"
#include "template_checks.h"
#include "window_bench_support.h"

namespace {

std::unique_ptr<TFormMain> gWindow;

TFormMain& window() {
    if (!gWindow) {
        korvane::bench::writeLargeLibrary();
        gWindow = std::make_unique<TFormMain>();
        gWindow->setBackgroundSaving(true);
        gWindow->setPortFactories([] { return std::unique_ptr<korvane::TMidiInput>(); },
                                  [] { return std::unique_ptr<korvane::TMidiOutput>(); });
        gWindow->show();
        QApplication::processEvents();
        // Every message of the generated library sends the same: fader 1's
        // message gets a parameter of its own, so that it is the one element
        // that sends it (in memory only, as an edit before its save would).
        const pugi::xpath_node left = TFormMainTestAccess::document(*gWindow).root().select_node(
            "//message[@name='Message 00000']/left");
        left.node().text().set("B0,63,00,B0,62,07,B0,06,F1,B0,26,F2");
        gWindow->FollowConfigurationChanged();
    }
    return *gWindow;
}

using Message = std::vector<std::uint8_t>;

// What fader 1 of the current configuration sends at value, one MIDI
// message each (a parameter sequence is several).
std::vector<Message> faderMessages(TFormMain& w, int value) {
    const auto messages = korvane::message::configurationMessages(
        TFormMainTestAccess::document(w), TFormMainTestAccess::configurationName(w).toStdString());
    for (const auto& m : messages) {
        if (m.element != 0) continue;
        std::vector<Message> out;
        for (std::uint8_t b :
             korvane::message::filledTemplate(m.message.MessageLeft, m.message.Mode, value)) {
            if (b >= 0x80 || out.empty()) out.emplace_back();
            out.back().push_back(b);
        }
        return out;
    }
    return {};
}

// The posted showing runs, then the map paints what changed.
void showAndPaint(TFormMain& w) {
    QApplication::processEvents();
    parts(w).GroupBoxMap->repaint();
}

void BM_FollowEventToPaintedMap(benchmark::State& state) {
    TFormMain& w = window();
    const auto low = faderMessages(w, 1000), high = faderMessages(w, 15000);
    if (low.empty()) {
        state.SkipWithError("fader 1 sends nothing in the first configuration");
        return;
    }
    bool up = false;
    for (auto _ : state) {
        up = !up;
        for (const Message& m : up ? high : low) w.FollowShortMessage(m);
        showAndPaint(w);
    }
    if (TFormMainTestAccess::selectedElement(w) != 0) state.SkipWithError("fader 1 was not selected");
}
BENCHMARK(BM_FollowEventToPaintedMap)->Unit(benchmark::kMicrosecond);

void BM_FollowSweepTurn(benchmark::State& state) {
    TFormMain& w = window();
    // A sweep over the whole travel in steps of 64: 256 positions.
    std::vector<std::vector<Message>> sweep;
    for (int v = 0; v < 16384; v += 64) sweep.push_back(faderMessages(w, v));
    if (sweep.front().empty()) {
        state.SkipWithError("fader 1 sends nothing in the first configuration");
        return;
    }
    std::size_t at = 0;
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i, at = (at + 1) % sweep.size())
            for (const Message& m : sweep[at]) w.FollowShortMessage(m);
        showAndPaint(w);
    }
    state.SetLabel("16 fader positions per turn (1000/s at 60 frames/s)");
}
BENCHMARK(BM_FollowSweepTurn)->Unit(benchmark::kMicrosecond);

// The whole road during a sweep: a MIDI system (the in-process loopback)
// hands over 1000 fader messages a second in bursts of 5 every 5 ms for two
// seconds; the driver thread queues them, the monitor records them and
// hands each to the main window, which follows. Reported: messages the
// monitor lost, the longest turn of the window thread's event loop (the
// longest time nothing could be repainted), and whether the fader picture
// ended where the sweep did.
void BM_FollowSweepThroughTheMonitor(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    TFormMain& w = window();
    std::vector<std::vector<Message>> sweep;
    for (int v = 0; v < 16384; v += 32) sweep.push_back(faderMessages(w, v));
    std::vector<Message> flat;
    for (const auto& position : sweep)
        for (const Message& m : position) flat.push_back(m);
    flat.resize(2000);
    double stall = 0, lost = 0;
    bool followed = true;
    for (auto _ : state) {
        auto service = korvane::createLoopbackService();
        std::string error;
        auto device = service->openVirtualOutput("Sweep Out", error);
        korvane::TMidiInput input(*service);
        input.SetProductName("Sweep Out");
        input.Open();
        input.Start();
        TFormMIDIMon mon;
        mon.MIDIinput1 = &input;
        mon.BindInput();
        mon.chkTrennlinie->setChecked(false);
        mon.OnShortReceived = [&w](std::span<const std::uint8_t> bytes) { w.FollowShortMessage(bytes); };
        std::atomic<bool> done{false};
        std::thread sender([&] {
            auto next = Clock::now();
            for (std::size_t i = 0; i < flat.size(); ++i) {
                device->send(flat[i]);
                if ((i + 1) % 5 == 0) std::this_thread::sleep_until(next += std::chrono::milliseconds(5));
            }
            done.store(true, std::memory_order_release);
        });
        double longest = 0;
        const auto giveUp = Clock::now() + std::chrono::seconds(30);
        for (;;) {
            const auto t0 = Clock::now();
            QApplication::processEvents();
            const auto t1 = Clock::now();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(t1 - t0).count());
            if ((done.load(std::memory_order_acquire) && input.MessageCount() == 0) || t1 > giveUp) break;
        }
        sender.join();
        QApplication::processEvents();
        std::size_t received = 0;
        const auto& h = mon.history();
        for (auto s = h.firstSeq(); s < h.endSeq(); ++s)
            if (h.at(s).kind == korvane::monitor::LineKind::Short) ++received;
        stall = std::max(stall, longest);
        lost = std::max(lost, double(flat.size()) - double(received));
        followed = followed && TFormMainTestAccess::selectedElement(w) == 0;
        input.Close();
    }
    state.counters["lost"] = lost;
    state.counters["max_stall_ms"] = stall;
    if (!followed) state.SkipWithError("fader 1 was not followed");
}
BENCHMARK(BM_FollowSweepThroughTheMonitor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return korvane::bench::runWindowBenchmarks(argc, argv, [] { gWindow.reset(); });
}
