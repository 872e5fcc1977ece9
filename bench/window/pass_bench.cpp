// A main-loop pass in the window, beside a headless one: the window's own
// share of a pass (hiding, painting and showing the view, the communication
// line, the lamp), what repainting every pass would add, and a pass as the
// unpaced window runs it, in slices. Offscreen: no display server's share.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSlider>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/pcmain.h"
#include "app/step_scheduler.h"
#include "app/window_host.h"
#include "core/host.h"
#include "core/sequence.h"
#include "core/state.h"
#include "power_on.h"
#include "summary.h"

namespace {

std::unique_ptr<TForm1> form;

// A shown window, powered on through the splash, unpaced, in its main loop;
// the main display with no alarm, as the headless pass shows it.
void OpenWindow() {
    form.reset();
    ResetProgram();
    ResetSequence();
    form = std::make_unique<TForm1>();
    form->scheduler().setPace(0);
    form->show();
    form->TrackBar2->setValue(3200);
    form->powerOn();
    while (seq.power != Power::Running) QCoreApplication::processEvents();
    // Past the first thousand lines the pane drops one a pass, as in a long run.
    while (seq.passes < 1100) QCoreApplication::processEvents();
}

void CloseWindow() {
    form.reset();
    SetHost(nullptr);
}

void OpenStopped() {
    OpenWindow();
    // Only the benchmark runs steps: the next one is due a second after each.
    form->scheduler().setPace(1);
    form->scheduler().stepTimer()->stop();
}

// One step with no event processed: what the pass itself costs the window.
void WindowStep() { form->scheduler().runStep(); }

// One step and then the event loop's turn: every pass repainted.
void WindowStepRepainted() {
    form->scheduler().runStep();
    QCoreApplication::processEvents();
}

// One slice of 1000 passes, as the unpaced window runs them, and the event
// loop's turn after it, which repaints.
constexpr int kSlicePasses = 1000;
void WindowSlice() {
    const uint64_t last = seq.passes + kSlicePasses;
    // A new pace ends the slice after the pass that sets it.
    const auto stop = QObject::connect(&form->host(), &WindowHost::framePresented, [last] {
        if (seq.passes + 1 == last) form->scheduler().setPace(1);
    });
    form->scheduler().runSlice(1 << 30);
    QObject::disconnect(stop);
    form->scheduler().setPace(0);
    QCoreApplication::processEvents();
}

void HeadlessPass() { InstrumentStep(); }

void OpenHeadless() {
    CloseWindow();
    PowerOnThroughSplash(1, 0);
}

void BM_WindowStep(benchmark::State& state) {
    OpenStopped();
    for (auto _ : state) WindowStep();
    CloseWindow();
}
BENCHMARK(BM_WindowStep);

void BM_WindowStepRepainted(benchmark::State& state) {
    OpenStopped();
    for (auto _ : state) WindowStepRepainted();
    CloseWindow();
}
BENCHMARK(BM_WindowStepRepainted);

void BM_WindowSlice1000(benchmark::State& state) {
    OpenWindow();
    for (auto _ : state) WindowSlice();
    state.SetItemsProcessed(state.iterations() * kSlicePasses);
    CloseWindow();
}
BENCHMARK(BM_WindowSlice1000)->Unit(benchmark::kMillisecond);

void BM_HeadlessPass(benchmark::State& state) {
    OpenHeadless();
    for (auto _ : state) HeadlessPass();
}
BENCHMARK(BM_HeadlessPass);

void PrintRatios(const Results& results) {
    const auto headless = results.find("BM_HeadlessPass");
    if (headless == results.end()) return;
    const double h = headless->second.cpu;
    std::printf("\nA main-loop pass in the window against one headless (CPU time a pass):\n");
    std::printf("  headless, no host: %.2f us\n", h * 1e6);
    const struct {
        const char* name;
        const char* what;
        double passes;
    } rows[] = {
        {"BM_WindowStep", "window, the step alone", 1},
        {"BM_WindowStepRepainted", "window, repainted every pass", 1},
        {"BM_WindowSlice1000", "window unpaced, a slice of 1000 passes and its repaint",
         kSlicePasses},
    };
    for (const auto& row : rows) {
        const auto found = results.find(row.name);
        if (found == results.end()) continue;
        const double pass = found->second.cpu / row.passes;
        std::printf("  %s: %.2f us, %.1f x headless; %.3f of the headless rate\n", row.what,
                    pass * 1e6, pass / h, h / pass);
    }
}

[[maybe_unused]] const bool registered = [] {
    AddSummary(PrintRatios);
    AddCountable("window-step", OpenStopped, WindowStep, CloseWindow);
    AddCountable("window-step-repainted", OpenStopped, WindowStepRepainted, CloseWindow);
    AddCountable("window-slice-1000", OpenWindow, WindowSlice, CloseWindow);
    AddCountable("headless-pass-no-host", OpenHeadless, HeadlessPass);
    return true;
}();

}  // namespace
