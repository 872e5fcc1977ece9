// Ticks and steps in time order: the one schedule every host runs, whether
// a script's `run` plays it at once or a page plays it in real time.
#pragma once

#include <cstdint>
#include <functional>

#include "scenario/clock.h"
#include "scenario/scenario_host.h"

struct ScheduleHooks {
    // Asked before each event; false stops there (a player's budget).
    std::function<bool()> spend;
    // Hears the time of each step first (a glide moves its sliders).
    std::function<void(int64_t atUs)> beforeStep;
    // Asked after each step; true ends the time early (a wait that holds).
    std::function<bool()> until;
};

enum class ScheduleStop : uint8_t { Reached, Spent, Until };

// Runs the ticks and steps due up to limitUs, a tick first when both fall on
// one instant; steps come 25 a second during the splash and `pace` a second
// after it. Reached, the clock stands at limitUs (or where it was, if later).
ScheduleStop RunSchedule(ScenarioHost& host, SimClock& clock, int64_t pace, int64_t limitUs,
                         const ScheduleHooks& hooks = {});

// The clock moves on to atUs without a step: steps the schedule had due
// before it are passed over, so the next one falls at or after atUs, on the
// schedule's own instants.
void MoveClock(SimClock& clock, int64_t atUs);

// Real time turned into ticks and steps for a host that runs live, as the
// window's timers do: the 100 ms tick, steps at the pace (passes a second),
// a new pace taking over from now, and unpaced steps back to back between
// the ticks.
class Pacer {
public:
    explicit Pacer(ScenarioHost& host) : host_(host) {}

    // Passes a second, 1 to kMaxPace, or 0 unpaced.
    int64_t Pace() const { return pace_; }
    void SetPace(int64_t pace);
    // ON and OFF, with the step schedule they start or end.
    void PowerOn();
    void PowerOff();

    // Real time has come to untilUs: paced, every tick and step due by then;
    // unpaced, the ticks due, then steps back to back while `more` allows.
    // Returns the steps run.
    int64_t Advance(int64_t untilUs, const std::function<bool()>& more);

    SimClock& Clock() { return clock_; }
    const SimClock& Clock() const { return clock_; }

private:
    ScenarioHost& host_;
    SimClock clock_;
    int64_t pace_ = kDefaultPace;
};
