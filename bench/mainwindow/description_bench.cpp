// Choosing a configuration whose description is one long line without a
// blank (8 KB, the most the memo edits whole, then 1 MB and 20 MB): the time
// until the window has painted the choice, and the memory the editor holds.
// Counters: file_MB the library's size; load_MB what the process grew by from
// before the window to the window showing the library; choice_MB what showing
// the long description added; peak_choice_MB the highest point during the
// choice above the state before it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <fstream>
#include <memory>
#include <string>

#include "form_main.h"
#include "form_main_access.h"
#include "midi_in.h"
#include "midi_out.h"
#include "panel_logic.h"
#include "window_bench_support.h"

namespace {

// Resident and peak resident size of this process in MB (Linux).
double statusMB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
    return 0;
}
// Starts a new peak from the present size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double writeLibrary(std::size_t descriptionBytes) {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Pellux3");
    QDir().mkpath(folder);
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<korvane>\n  <sets>\n"
        "    <set name=\"Kurz\" description=\"kurz\"/>\n    <set name=\"Lang\" description=\"";
    xml.append(descriptionBytes, 'x');
    xml +=
        "\"/>\n  </sets>\n  <messagegroups>\n    <messagegroup name=\"G\"><message "
        "name=\"M\"/></messagegroup>\n"
        "  </messagegroups>\n</korvane>\n";
    QFile f(folder + QStringLiteral("/korvane.xml"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(xml.data(), static_cast<qint64>(xml.size()));
    return static_cast<double>(xml.size()) / (1024.0 * 1024.0);
}

void BM_ChooseLongDescription(benchmark::State& state) {
    const double fileMB = writeLibrary(static_cast<std::size_t>(state.range(0)));
    const double before = statusMB("VmRSS");
    auto w = std::make_unique<TFormMain>();
    w->setPortFactories([] { return std::unique_ptr<korvane::TMidiInput>(); },
                        [] { return std::unique_ptr<korvane::TMidiOutput>(); });
    w->show();
    QApplication::processEvents();
    QComboBox* list = parts(*w).CB_Set;
    const double loaded = statusMB("VmRSS");
    double chosen = loaded;
    double peak = loaded;
    for (auto _ : state) {
        state.PauseTiming();
        list->setCurrentIndex(list->findText(QStringLiteral("Kurz")));
        w->CB_SetChange();
        w->repaint();
        const double start = statusMB("VmRSS");
        resetPeak();
        state.ResumeTiming();
        // The choice as a click makes it, until the window has painted it.
        list->setCurrentIndex(list->findText(QStringLiteral("Lang")));
        w->CB_SetChange();
        w->repaint();
        state.PauseTiming();
        chosen = statusMB("VmRSS") - start;
        peak = statusMB("VmHWM") - start;
        state.ResumeTiming();
    }
    state.counters["file_MB"] = fileMB;
    state.counters["load_MB"] = loaded - before;
    state.counters["choice_MB"] = chosen;
    state.counters["peak_choice_MB"] = peak;
    w.reset();
}
BENCHMARK(BM_ChooseLongDescription)
    ->Arg(korvane::panel::kEditableDescriptionBytes)
    ->Arg(1024 * 1024)
    ->Arg(20 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return korvane::bench::runWindowBenchmarks(argc, argv); }
