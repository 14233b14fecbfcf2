// How fast the map follows the device on a large library (1000
// configurations of 64 assignments): from a fader's MIDI message handed over
// by the monitor until the map is painted again, on the window thread; and
// one turn of the event loop during a sweep of 1000 fader messages a second
// (16 messages arrive between two frames of 16 ms), where only the newest
// position is shown.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGroupBox>
#include <memory>
#include <vector>

#include "form_main.h"
#include "form_main_access.h"
#include "message_matcher.h"
#include "midi_in.h"
#include "midi_out.h"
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

}  // namespace

int main(int argc, char** argv) {
    return korvane::bench::runWindowBenchmarks(argc, argv, [] { gWindow.reset(); });
}
