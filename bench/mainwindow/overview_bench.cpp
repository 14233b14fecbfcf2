// What the overview of the elements costs per edit on the large library
// (1000 configurations of 64 assignments, 10 000 messages): reading the
// configuration's 64 rows again and showing them, and a whole assignment
// edit with the overview open. Each figure is the time the window thread is
// busy until it is back in its event loop.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <memory>

#include "configuration_overview.h"
#include "form_main.h"
#include "form_main_access.h"
#include "form_overview.h"
#include "midi_in.h"
#include "midi_out.h"
#include "window_bench_support.h"

namespace {

std::unique_ptr<TFormMain> gWindow;

TFormMain& window() {
    std::unique_ptr<TFormMain>& w = gWindow;
    if (!w) {
        korvane::bench::writeLargeLibrary();
        w = std::make_unique<TFormMain>();
        w->setBackgroundSaving(true);
        w->setPortFactories([] { return std::unique_ptr<korvane::TMidiInput>(); },
                            [] { return std::unique_ptr<korvane::TMidiOutput>(); });
        w->show();
        QApplication::processEvents();
        w->Menu_Overview_Click();
        // The last configuration of the list: the set lookup walks the most.
        parts(*w).CB_Set->setCurrentIndex(parts(*w).CB_Set->count() - 1);
        w->CB_SetChange();
        QApplication::processEvents();
    }
    return *w;
}

// The overview's own share of an edit: after fader 6 got another message
// (not timed), the 64 rows read again, the changed one shown and painted.
void BM_OverviewUpdate(benchmark::State& state) {
    TFormMain& w = window();
    w.ElementClicked(parts(w).EingabeElemente[5]);
    if (parts(w).CB_MessageName->count() < 2) {
        state.SkipWithError("the group has fewer than two messages");
        return;
    }
    int index = 0;
    for (auto _ : state) {
        state.PauseTiming();
        index = 1 - index;
        parts(w).CB_MessageName->setCurrentIndex(index);
        w.CB_MessageNameChange();
        state.ResumeTiming();
        QApplication::processEvents();
    }
    state.SetLabel("1000 configurations, 10000 messages");
}
BENCHMARK(BM_OverviewUpdate)->Unit(benchmark::kMillisecond)->Iterations(40);

// The part without a window: the 64 rows read from the document.
void BM_SummarizeConfiguration(benchmark::State& state) {
    TFormMain& w = window();
    const std::string name = parts(w).CB_Set->currentText().toStdString();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            korvane::message::summarizeConfiguration(TFormMainTestAccess::document(w), name, "en"));
}
BENCHMARK(BM_SummarizeConfiguration)->Unit(benchmark::kMillisecond);

// A whole edit with the overview open: fader 6 switched between two
// messages of its group, saved, map and overview updated.
void BM_AssignmentWithOverview(benchmark::State& state) {
    TFormMain& w = window();
    w.ElementClicked(parts(w).EingabeElemente[5]);
    if (parts(w).CB_MessageName->count() < 2) {
        state.SkipWithError("the group has fewer than two messages");
        return;
    }
    int index = 0;
    for (auto _ : state) {
        index = 1 - index;
        parts(w).CB_MessageName->setCurrentIndex(index);
        w.CB_MessageNameChange();
        QApplication::processEvents();
    }
    if (!w.OverviewWindow()->isVisible()) state.SkipWithError("the overview is not shown");
}
BENCHMARK(BM_AssignmentWithOverview)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    return korvane::bench::runWindowBenchmarks(argc, argv, [] { gWindow.reset(); });
}
