#include "scenario/pacer.h"

#include <algorithm>
#include <limits>

#include "core/sequence.h"

ScheduleStop RunSchedule(ScenarioHost& host, SimClock& clock, int64_t pace, int64_t limitUs,
                         const ScheduleHooks& hooks) {
    for (;;) {
        if (seq.power == Power::Off) clock.stepsActive = false;
        const int64_t tickUs = NextTickAfter(clock.nowUs);
        const int64_t stepUs = clock.stepsActive ? std::max(clock.NextStepUs(), clock.nowUs)
                                                 : std::numeric_limits<int64_t>::max();
        const int64_t atUs = std::min(tickUs, stepUs);
        if (atUs > limitUs) break;
        if (hooks.spend && !hooks.spend()) return ScheduleStop::Spent;
        clock.nowUs = atUs;
        if (tickUs <= stepUs) {
            host.Tick();
        } else {
            if (hooks.beforeStep) hooks.beforeStep(atUs);
            host.Step();
            clock.Stepped(atUs, seq.power == Power::Splash ? kSplashRate : pace);
            if (hooks.until && hooks.until()) return ScheduleStop::Until;
        }
    }
    // Nothing falls between the last event and the limit: the clock moves on to it.
    clock.nowUs = std::max(clock.nowUs, limitUs);
    return ScheduleStop::Reached;
}

void MoveClock(SimClock& clock, int64_t atUs) {
    clock.nowUs = atUs;
    if (clock.stepsActive && clock.NextStepUs() < atUs)
        clock.count = ((atUs - clock.anchorUs) * clock.rate + 999999) / 1000000;
}

void Pacer::SetPace(int64_t pace) {
    if (pace == pace_) return;
    pace_ = pace;
    // A new pace takes effect from now, not at the next step.
    if (clock_.stepsActive && seq.power == Power::Running && pace != 0) {
        clock_.anchorUs = clock_.nowUs;
        clock_.rate = pace;
        clock_.count = 1;
    }
}

void Pacer::PowerOn() {
    host_.PowerOn();
    clock_.StartSteps();
}

void Pacer::PowerOff() {
    host_.PowerOff();
    if (seq.power == Power::Off) clock_.stepsActive = false;
}

int64_t Pacer::Advance(int64_t untilUs, const std::function<bool()>& more) {
    int64_t steps = 0;
    if (pace_ != 0) {
        RunSchedule(host_, clock_, pace_, untilUs,
                    {[&] { return more(); }, [&](int64_t) { ++steps; }, nullptr});
        return steps;
    }
    // Unpaced, only the ticks keep to the clock; the steps fill the time between.
    const bool stepping = clock_.stepsActive;
    clock_.stepsActive = false;
    RunSchedule(host_, clock_, pace_, untilUs);
    while (seq.power != Power::Off && more() && host_.Step()) ++steps;
    clock_.stepsActive = stepping && seq.power != Power::Off;
    // Paced again, the next step falls one interval of the new pace from then.
    clock_.anchorUs = clock_.nowUs;
    clock_.rate = seq.power == Power::Splash ? kSplashRate : kMaxStepRate;
    clock_.count = 1;
    return steps;
}
