// What one step of the instrument costs without a window: the upper bound
// of the pass rate the window's unpaced mode can reach. One pass on every
// screen the dispatcher knows (setup rows being edited and the speed alarm
// among them), with a host that does nothing, and a splash frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/sequence.h"
#include "core/state.h"
#include "lcd/observer.h"
#include "power_on.h"
#include "screens/screens.h"
#include "summary.h"

namespace {

void BM_MainLoopPass(benchmark::State& state) {
    PowerOnThroughSplash();
    for (auto _ : state) InstrumentStep();
    benchmark::DoNotOptimize(inst.frameBuffer[0]);
}
BENCHMARK(BM_MainLoopPass);

void BM_WholeSplash(benchmark::State& state) {
    for (auto _ : state) {
        ResetProgram();
        Button1Click();
        for (int i = 0; i < 80; ++i) InstrumentStep();
    }
    benchmark::DoNotOptimize(inst.frameBuffer[0]);
}
BENCHMARK(BM_WholeSplash);

// The instrument's own cost: every host call returns at once.
class IdleHost : public Host {
public:
    void AppendCommLine(const char*) override {}
    bool CalibrateTicked() override { return false; }
    bool KeyFastTicked() override { return false; }
    void SetLamp(bool) override {}
    void SetViewVisible(bool) override {}
    void PresentFrame() override {}
    void PumpMessages() override {}
};
IdleHost idleHost;

struct ScreenCase {
    std::string name;
    ScreenFn screen;
    uint8_t menuItem;
    bool editing;
    bool alarm;  // the speed alarm active and not yet acknowledged, lamp lit
};

std::vector<ScreenCase> ScreenCases() {
    std::vector<ScreenCase> cases;
    for (int i = 0; i < kScreenNameCount; ++i)
        cases.push_back({kScreenNames[i].name, kScreenNames[i].fn, 0, false, false});
    // A setting row of each list with one, its value being changed.
    cases.push_back({"ScreenAsiSetup/editing", ScreenAsiSetup, 2, true, false});
    cases.push_back({"ScreenAltSetup/editing", ScreenAltSetup, 1, true, false});
    cases.push_back({"ScreenDisplaySetup/editing", ScreenDisplaySetup, 2, true, false});
    cases.push_back({"ScreenLogMenu/editing", ScreenLogMenu, 3, true, false});
    cases.push_back({"ScreenCalibrate/editing", ScreenCalibrate, 1, true, false});
    cases.push_back({"ScreenMain/alarm", ScreenMain, 0, false, true});
    return cases;
}

// Powers on through the splash and opens the case's screen; false when the
// instrument did not stay there, so the figure would belong to another screen.
bool EnterCase(const ScreenCase& c) {
    SetHost(&idleHost);
    PowerOnThroughSplash();
    InstrumentStep();  // the main loop's start opens the main screen
    inst.currentScreen = c.screen;
    inst.menuTimeout = 30;  // no tick runs here, so it stays: no return to the main screen
    inst.menuItem = c.menuItem;
    inst.editMode = c.editing ? 1 : 0;
    // The default high limit, 80 mph, lies below this airspeed: the alarm is
    // on unless the case turns it off.
    inst.highAlarmOn = c.alarm ? 1 : 0;
    inst.lowAlarmOn = 0;
    inst.blinkPhase = 1;
    InstrumentStep();
    return inst.currentScreen == c.screen && inst.editMode == (c.editing ? 1 : 0) &&
           (inst.alarmActive != 0 && inst.alarmAcknowledged == 0) == c.alarm;
}

// With the text observer on, as a scenario or a host reading the screen's text has it.
void BM_Pass(benchmark::State& state, const ScreenCase& c, bool observed) {
    SwitchTextObserver(observed);
    if (!EnterCase(c)) {
        state.SkipWithError("the instrument left the screen before the first timed pass");
        SetHost(nullptr);
        return;
    }
    for (auto _ : state) InstrumentStep();
    benchmark::DoNotOptimize(inst.frameBuffer[0]);
    if (inst.currentScreen != c.screen) state.SkipWithError("the instrument left the screen");
    if (observed && lcdText.count == 0) state.SkipWithError("the observer recorded no text");
    SwitchTextObserver(false);
    SetHost(nullptr);
}

// Each screen's pass with the observer off and on, side by side.
void PrintObserved(const Results& results) {
    bool header = false;
    for (const ScreenCase& c : ScreenCases()) {
        const auto off = results.find("Pass/" + c.name);
        const auto on = results.find("PassObserved/" + c.name);
        if (off == results.end() || on == results.end()) continue;
        if (!header)
            std::printf("\nOne pass, text observer off and on (CPU time):\n  %-28s %9s %9s %7s\n",
                        "screen", "off", "on", "on/off");
        header = true;
        std::printf("  %-28s %7.2f us %7.2f us %6.2fx\n", c.name.c_str(), off->second.cpu * 1e6,
                    on->second.cpu * 1e6, on->second.cpu / off->second.cpu);
    }
}

// One splash frame; every 80 frames a new power-on, as ON would give.
void SplashStep() {
    if (seq.power != Power::Splash || seq.splashFrames == 80) Button1Click();
    InstrumentStep();
}

void BM_SplashFrame(benchmark::State& state) {
    SetHost(&idleHost);
    ResetProgram();
    TrackBar2Change(3200);
    for (auto _ : state) SplashStep();
    benchmark::DoNotOptimize(inst.frameBuffer[0]);
    SetHost(nullptr);
}
BENCHMARK(BM_SplashFrame);

void PrintSlowest(const Results& results) {
    constexpr double kGoal = 10e-6;
    std::string slowest;
    double worst = 0.0;
    bool all = true;
    for (const ScreenCase& c : ScreenCases()) {
        const auto found = results.find("Pass/" + c.name);
        if (found == results.end()) {
            all = false;
            continue;
        }
        if (found->second.cpu > worst) {
            worst = found->second.cpu;
            slowest = c.name;
        }
    }
    if (slowest.empty()) return;
    std::printf("\nOne main-loop pass, host doing nothing (CPU time, goal under %.0f us):\n",
                kGoal * 1e6);
    std::printf("  slowest of %s screens: %s, %.2f us (%s)\n", all ? "all" : "the measured",
                slowest.c_str(), worst * 1e6, worst < kGoal ? "goal met" : "GOAL MISSED");
    const auto splash = results.find("BM_SplashFrame");
    if (splash != results.end())
        std::printf("  splash frame: %.2f us (%s)\n", splash->second.cpu * 1e6,
                    splash->second.cpu < kGoal ? "goal met" : "GOAL MISSED");
}

[[maybe_unused]] const bool registered = [] {
    for (const ScreenCase& c : ScreenCases()) {
        benchmark::RegisterBenchmark(("Pass/" + c.name).c_str(), BM_Pass, c, false);
        benchmark::RegisterBenchmark(("PassObserved/" + c.name).c_str(), BM_Pass, c, true);
        AddCountable(
            "pass/" + c.name, [c] { EnterCase(c); }, [] { InstrumentStep(); });
    }
    AddSummary(PrintSlowest);
    AddSummary(PrintObserved);
    AddCountable(
        "splash-frame",
        [] {
            SetHost(&idleHost);
            ResetProgram();
        },
        SplashStep);
    return true;
}();

}  // namespace
