// How soon the editor is connected again to a device that restarted, over a
// private JACK server, against the simulated device:
//
//   device_restart  the simulator killed and started again under its names
//                   at once, the port watch running as in the program; the
//                   time from the kill until both of the editor's ports are
//                   connected to the new device's ports (the restart itself
//                   included, shown apart as restart_s)
//   watch_look      one look of the port watch with nothing changed: both
//                   listings and the connection checks
//
// The restart is quicker than one period of the watch, so the names never
// leave the listing; only the lost connections tell.

#include <benchmark/benchmark.h>
#include <signal.h>

#include <QApplication>
#include <QSettings>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor_rig.h"
#include "form_main.h"
#include "form_midimon.h"
#include "jack_server.h"
#include "midi_in.h"
#include "midi_out.h"
#include "process.h"

namespace {

using namespace std::chrono_literals;
using korvane::e2e::EditorSession;
using korvane::e2e::SimulatedDevice;
using Clock = std::chrono::steady_clock;

const std::filesystem::path kBin = KORVANE_BIN_DIR;

struct Rig {
    std::filesystem::path home;
    std::unique_ptr<korvane::testing::JackServer> jack;
    std::unique_ptr<SimulatedDevice> sim;
    std::unique_ptr<EditorSession> editor;
    std::vector<double> reconnectTimes;
};

Rig* gRig = nullptr;

bool bothConnected() {
    TFormMIDIMon& monitor = gRig->editor->monitor();
    return monitor.MIDIinput1->Connected() && monitor.MIDIoutput1->Connected();
}

void deviceRestart(benchmark::State& state) {
    double restartTotal = 0;
    for (auto _ : state) {
        const std::string name = gRig->sim->name();
        const auto kill = Clock::now();
        gRig->sim->signal(SIGKILL);
        gRig->sim.reset();
        std::string why;
        gRig->sim = SimulatedDevice::start(kBin, gRig->home / "device.json", {}, why, name);
        if (!gRig->sim) {
            state.SkipWithError(why.c_str());
            break;
        }
        const std::chrono::duration<double> restart = Clock::now() - kill;
        restartTotal += restart.count();
        // The new device's ports exist now; until the watch looks, ours
        // still hold the old connections (or none).
        if (!korvane::e2e::runUntil(bothConnected, 20s)) {
            state.SkipWithError("the editor was not connected again within 20 s");
            break;
        }
        const std::chrono::duration<double> took = Clock::now() - kill;
        state.SetIterationTime(took.count());
        gRig->reconnectTimes.push_back(took.count());
    }
    state.counters["restart_s"] = benchmark::Counter(restartTotal, benchmark::Counter::kAvgIterations);
}

void watchLook(benchmark::State& state) {
    TFormMain& w = gRig->editor->main();
    for (auto _ : state) w.TimerPortWatchTimer();
    if (!bothConnected()) state.SkipWithError("a look lost the connection");
}

int fail(const std::string& why) {
    std::fprintf(stderr, "reconnect_bench: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    Rig rig;
    gRig = &rig;
    rig.home = korvane::testing::makeTempDir("korvane-reconnect-bench");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((rig.home / "data").string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((rig.home / "config").string()));
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((rig.home / "config").string()));

    std::string why;
    rig.jack = korvane::testing::JackServer::start(why);
    if (!rig.jack) return fail(why);
    rig.sim = SimulatedDevice::start(kBin, rig.home / "device.json", {}, why);
    if (!rig.sim) return fail(why);
    korvane::e2e::rememberInterfaces(rig.sim->outputPort(), rig.sim->inputPort());
    rig.editor = std::make_unique<EditorSession>(QString::fromStdString(kBin.string()));
    if (rig.editor->boxes().count() != 0)
        return fail("the editor's start-up showed: " +
                    rig.editor->boxes().shown().front().text.toStdString());
    if (!bothConnected()) return fail("the editor did not connect to the device");

    benchmark::RegisterBenchmark("device_restart", deviceRestart)
        ->Iterations(6)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("watch_look", watchLook)->Iterations(50)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();

    int result = 0;
    if (!rig.reconnectTimes.empty()) {
        const auto [lo, hi] = std::minmax_element(rig.reconnectTimes.begin(), rig.reconnectTimes.end());
        std::printf("\nkill to connected again: fastest %.3f s, slowest %.3f s over %zu restarts\n", *lo, *hi,
                    rig.reconnectTimes.size());
    } else {
        result = 1;
    }
    rig.editor.reset();
    rig.sim.reset();
    rig.jack.reset();
    std::error_code ec;
    std::filesystem::remove_all(rig.home, ec);
    benchmark::Shutdown();
    return result;
}
