// The instrument in plain words: each state is reached by playing a script on
// the real instrument, from program start, and then described.
#include "scenario/explain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sequence.h"
#include "core/state.h"
#include "hashing_host.h"

namespace {

using Lines = std::vector<std::string>;

// Running, the main display after its first pass, the airspeed unsmoothed so
// a slider reads at once.
const std::string kRunning = "on\npass\nset asiFilter 0\n";
// The take-off detection on, 29 mph read, no slow tick yet.
const std::string kWaiting = kRunning + "set flightAutoDetect 1\nslider asi 59\npass\n";
// 30 mph read after a slow tick; the next pass starts the flight.
const std::string kReady = kWaiting + "tick 20\nslider asi 60\npass\n";
// A flight at 77 mph with a slow tick every 20 passes: its first minute
// ends on its 60th pass, then 5 more passes.
const std::string kLogged = kRunning +
                            "set flightAutoDetect 1\nslider asi 400\npass\ntick 20\npass\n"
                            "pass 19\ntick 20\npass 20\ntick 20\npass 20\ntick 20\npass 5\n";
// 122 mph, above the high limit of 80 mph.
const std::string kOverspeed = kRunning + "slider asi 1000\npass\n";

// The ground line for cases with no flight begun and no last flight to report; once a flight has
// ended, the landed case expects a line that also gives the last flight's length.
const char kOnGround[] = "On the ground.";
// Cases that never set flightAutoDetect to 1 expect this line where a Take-off line would stand;
// the cases built on kWaiting, kReady and kLogged turn detection on and see a Take-off or Landing
// line instead.
const char kDetectionOff[] =
    "Take-off detection is off: a flight starts by hand (the left key on the main display, then "
    "START).";
// Ending joined onto a High- or Low-speed alarm line while the alarm is up and no key has yet
// acknowledged it; the acknowledged case spells out its own ending instead.
const char kRaised[] =
    "; not acknowledged: the lamp blinks until the first key on the main display acknowledges it.";

// One scenario: a label for the trace, a script played from program start, and the exact lines the
// explanation must give.
struct Case {
    const char* what;
    // Commands for the headless player; an empty script plays nothing, so the instrument is still
    // off, as in the program-start case.
    std::string script;
    // Compared as a whole vector, so the count and order of lines matter: off gives one line,
    // running gives four (pass and screen, ground or flight, take-off or landing or detection,
    // speed alarm).
    Lines lines;
};

// Worked figures in the expected lines: 29 of 30 mph is 96.7 %, shown as 96 %; 15 of the 20 timer
// ticks between slow ticks leave 5; the 1000-count slider reads 122 mph, which is 196 km/h; the
// 50-count slider reads 27 mph, shown as 23 kt. The landing count starts at 30 on the flight's
// first pass and on the pass after a slow tick, and each later pass takes one, so five passes
// after the last tick leave 26 and 26 more passes land.
TEST(ExplainInstrument, SaysWhatTheInstrumentIsDoing) {
    // Pass counts follow the script: kRunning's pass is pass 1, so kOverspeed's extra pass is pass
    // 2, and kLogged's passes add up to 1 + 1 + 1 + 19 + 20 + 20 + 5 = 67.
    const Case cases[] = {
        {"program start", "", {"Off: nothing runs until ON."}},
        {"splash", "on\nstep 23\n", {"Splash: 23 of 80 frames drawn, then the main loop."}},
        {"off after a run", kOverspeed + "off\n", {"Off: nothing runs until ON."}},
        {"first pass, default settings",
         kRunning,
         {"Running: pass 1 since ON, on ScreenMain.", kOnGround, kDetectionOff,
          "No speed alarm: 0 mph, not above the high limit of 80 mph, the low limit of 30 mph "
          "counts only in flight."}},
        {"another screen, both limits off",
         kRunning + "set highAlarmOn 0\nset lowAlarmOn 0\nkey left\npass\n",
         {"Running: pass 2 since ON, on ScreenFlightStartStop.", kOnGround, kDetectionOff,
          "No speed alarm: 0 mph, the high limit is off, the low limit is off."}},
        {"below the take-off speed, no slow tick yet",
         kWaiting + "tick 15\n",
         {"Running: pass 2 since ON, on ScreenMain.", kOnGround,
          "Take-off: waiting for 30 mph, now 29 mph (96 %), and for the next slow tick, in 5 "
          "timer ticks; the flight starts on the pass after both.",
          "No speed alarm: 29 mph, not above the high limit of 80 mph, the low limit of 30 mph "
          "counts only in flight."}},
        {"below the take-off speed after a slow tick",
         kWaiting + "tick 20\npass\n",
         {"Running: pass 3 since ON, on ScreenMain.", kOnGround,
          "Take-off: waiting for 30 mph, now 29 mph (96 %); the flight starts on the pass after "
          "the one that reads it.",
          "No speed alarm: 29 mph, not above the high limit of 80 mph, the low limit of 30 mph "
          "counts only in flight."}},
        {"the take-off speed read",
         kReady,
         {"Running: pass 3 since ON, on ScreenMain.", kOnGround,
          "Take-off: 30 mph reaches the 30 mph it needs; the flight starts on the next pass.",
          "No speed alarm: 30 mph, not above the high limit of 80 mph, the low limit of 30 mph "
          "counts only in flight."}},
        {"the first pass of a flight",
         kReady + "pass\n",
         {"Running: pass 4 since ON, on ScreenMain.",
          "In flight for 0 h 00 min and 1 pass (60 passes make a flight minute); the log hears "
          "of it once its first minute is full.",
          "Landing: the flight ends after 30 more passes without a slow tick; the next slow "
          "tick, in 20 timer ticks, starts the count again.",
          "No speed alarm: 30 mph, not above the high limit of 80 mph, not below the low limit "
          "of 30 mph."}},
        {"past the first flight minute",
         kLogged,
         {"Running: pass 67 since ON, on ScreenMain.",
          "In flight for 0 h 01 min and 5 passes (60 passes make a flight minute); logged, the "
          "log hears of every minute.",
          "Landing: the flight ends after 26 more passes without a slow tick; the next slow "
          "tick, in 20 timer ticks, starts the count again.",
          "No speed alarm: 77 mph, not above the high limit of 80 mph, not below the low limit "
          "of 30 mph."}},
        {"a slow tick in flight",
         kLogged + "tick 20\n",
         {"Running: pass 67 since ON, on ScreenMain.",
          "In flight for 0 h 01 min and 5 passes (60 passes make a flight minute); logged, the "
          "log hears of every minute.",
          "Landing: a slow tick has come; the next pass starts the count of 30 passes without "
          "one again.",
          "No speed alarm: 77 mph, not above the high limit of 80 mph, not below the low limit "
          "of 30 mph."}},
        {"landed, fast enough to take off again",
         kLogged + "pass 26\n",
         {"Running: pass 93 since ON, on ScreenMain.",
          "On the ground; the last flight lasted 0 h 01 min.",
          "Take-off: 77 mph reaches the 30 mph it needs; waiting for the next slow tick, in 20 "
          "timer ticks, then the flight starts on the next pass.",
          "No speed alarm: 77 mph, not above the high limit of 80 mph, the low limit of 30 mph "
          "counts only in flight."}},
        {"overspeed",
         kOverspeed,
         {"Running: pass 2 since ON, on ScreenMain.", kOnGround, kDetectionOff,
          std::string("High-speed alarm: 122 mph is above the high limit of 80 mph") + kRaised}},
        {"overspeed acknowledged",
         kOverspeed + "key enter\npass\n",
         {"Running: pass 3 since ON, on ScreenMain.", kOnGround, kDetectionOff,
          "High-speed alarm: 122 mph is above the high limit of 80 mph; acknowledged: the lamp "
          "stays dark, the figure blinks until the speed is back within the limit."}},
        {"overspeed in km/h",
         kRunning + "set asiUnit 1\nslider asi 1000\npass\n",
         {"Running: pass 2 since ON, on ScreenMain.", kOnGround, kDetectionOff,
          std::string("High-speed alarm: 196 km/h is above the high limit of 80 km/h") + kRaised}},
        {"a limit raised after the reading",
         kOverspeed + "set highAlarmSpeed 200\n",
         {"Running: pass 2 since ON, on ScreenMain.", kOnGround, kDetectionOff,
          "Speed alarm raised by the last reading; 122 mph crosses no limit now, so the next "
          "pass clears it."}},
        {"a limit switched on after the reading",
         kRunning + "set highAlarmOn 0\nslider asi 1000\npass\nset highAlarmOn 1\n",
         {"Running: pass 2 since ON, on ScreenMain.", kOnGround, kDetectionOff,
          "High-speed alarm due: 122 mph is above the high limit of 80 mph; the next pass raises "
          "it."}},
        {"too slow in flight, in knots",
         kReady + "set asiUnit 2\nslider asi 50\npass 2\n",
         {"Running: pass 5 since ON, on ScreenMain.",
          "In flight for 0 h 00 min and 2 passes (60 passes make a flight minute); the log hears "
          "of it once its first minute is full.",
          "Landing: the flight ends after 29 more passes without a slow tick; the next slow "
          "tick, in 20 timer ticks, starts the count again.",
          std::string("Low-speed alarm: 23 kt is below the low limit of 30 kt in flight") +
              kRaised}},
        {"too slow, then the flight stopped by hand",
         // START, the key that acknowledges the low-speed alarm, STOP.
         kRunning + "slider asi 50\npass\n" + "key left\npass\nkey left\npass\n" +
             "key left\npass\n" + "key left\npass\nkey left\npass\n",
         {"Running: pass 7 since ON, on ScreenMain.", kOnGround, kDetectionOff,
          "Speed alarm raised by the last reading; 27 mph crosses no limit now, so the next pass "
          "clears it."}},
    };
    // An ASSERT that fails returns from the whole test, so the cases after a script that does not
    // play are not checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The script is played headless under the name explain.qtr; the Played result carries the
        // exit status and the error text.
        const Played played = PlayHeadless({"explain.qtr", "", c.script});
        ASSERT_EQ(played.status, kExitPassed) << played.err;
        // ExplainInstrument reads only the global instrument and sequence state the play left
        // behind, so it is called after the play has finished and sees the state after the
        // script's last command.
        EXPECT_EQ(ExplainInstrument(inst, seq), c.lines);
    }
}

}  // namespace
