#include <gtest/gtest.h>

#include <string>

#include "runner/run_script.h"
#include "scenario/clock.h"

namespace {

// What `dump state` says of one number, e.g. "passes".
int64_t Dumped(const std::string& json, const std::string& name) {
    const std::size_t at = json.find("\"" + name + "\": ");
    EXPECT_NE(at, std::string::npos) << name;
    return at == std::string::npos ? -1 : std::stoll(json.substr(at + name.size() + 4));
}

TEST(FlyCommands, BadLinesNameTheirLineAndNothingRuns) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"altitude 3000",
         "an altitude is a whole number and ft or m, e.g. 3000ft or 900m, not "
         "'3000'"},
        {"altitude 95kt", "an altitude is a whole number and ft or m"},
        {"airspeed 95",
         "an airspeed is a whole number and kt, mph or km/h, e.g. 95kt, 110mph or "
         "180km/h, not '95'"},
        {"airspeed -5kt", "an airspeed is not below zero: '-5kt'"},
        {"altitude", "wrong number of arguments; usage: altitude X"},
        {"airspeed 95 kt", "wrong number of arguments; usage: airspeed Y"},
        {"fly", "wrong number of arguments; usage: fly WHAT over DURATION [PACE]"},
        {"fly altitude 3000ft", "fly needs over DURATION at the end, e.g. over 120s"},
        {"fly altitude 3000ft 120s", "fly needs over before the duration: over 120s"},
        {"fly altitude 3000ft over", "fly: over DURATION [PACE], e.g. over 120s or over 120s 20"},
        {"fly altitude 3000ft over 10s 20 5", "fly: over DURATION [PACE]"},
        {"fly over 10s", "fly needs altitude X, airspeed Y or both before over"},
        {"fly speed 95kt over 10s",
         "fly takes altitude X, airspeed Y or both, then over DURATION; not 'speed'"},
        {"fly altitude 1000ft altitude 2000ft over 10s", "fly names the altitude twice"},
        {"fly airspeed", "fly: airspeed what? e.g. airspeed 95kt"},
        {"fly altitude over 10s",
         "an altitude is a whole number and ft or m, e.g. 3000ft or "
         "900m, not 'over'"},
        {"fly airspeed 95kt over 2m", "bad duration '2m': write whole seconds or milliseconds"},
        {"fly airspeed 95kt over 0s", "duration 0s is too short (at least 1ms)"},
        {"fly airspeed 95kt over 86401s", "duration 86401s is too long (at most 86400s, one day)"},
        {"fly airspeed 95kt over 10s 2000", "pace 2000 is out of range (1 to 1000)"},
        // A message is one readable line, whatever the token holds.
        {"altitude 300\x01\x7f\xc3\xa9"
         "ft",
         "an altitude is a whole number and ft or m, e.g. 3000ft or 900m, not "
         "'300\\x01\\x7f\\xc3\\xa9ft'"},
        {"altitude 12345678901234567890123456789ft", "'123456789012345678901234...' is too far"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunText(std::string("on\n") + c.line + "\ndump state\n");
        EXPECT_EQ(r.status, kExitError) << c.line;
        EXPECT_NE(r.err.find(std::string("t1.qtr:2: ") + c.message), std::string::npos)
            << c.line << "\n"
            << r.err;
        EXPECT_EQ(r.out, "") << c.line;
    }
}

// The figures the sensor chains are known by, asked for in real units: the
// slider goes to the lowest count that reads them, and once the instrument
// has run, it shows them in its display unit.
TEST(FlyCommands, MoveNowPutsTheSliderWhereTheInstrumentReadsTheValue) {
    const struct {
        const char* lines;
        const char* slider;
        int64_t count;
        const char* field;
        int64_t shown;
    } cases[] = {
        {"altitude 1100ft", "altSlider", 3200, "altitude", 1100},
        {"altitude 11348ft", "altSlider", 2048, "altitude", 11348},
        {"set altUnit 1\naltitude 335m", "altSlider", 3200, "altitude", 335},
        {"set altUnit 1\naltitude 1100ft", "altSlider", 3200, "altitude", 335},
        // 993 to 1008 counts all read 122 mph.
        {"airspeed 122mph", "asiSlider", 993, "airspeed", 122},
        {"set asiUnit 2\nairspeed 106kt", "asiSlider", 993, "airspeed", 106},
        {"airspeed 106kt", "asiSlider", 993, "airspeed", 122},
        {"set asiUnit 1\nairspeed 196km/h", "asiSlider", 993, "airspeed", 196},
        // ON zeroed the channel but left the slider at 993: it is nudged.
        {"slider asi 993\non\npass\nset asiFilter 0\nairspeed 122mph", "asiSlider", 993, "airspeed",
         122},
        // The zero and the calibration shift the count, not the reading.
        {"set asiZero 100\nairspeed 122mph", "asiSlider", 1093, "airspeed", 122},
        {"set altCalOffset -100\naltitude 1100ft", "altSlider", 3300, "altitude", 1100},
    };
    for (const auto& c : cases) {
        const RunResult r = RunText(std::string("on\npass\nset asiFilter 0\n") + c.lines +
                                    "\npass 2\ndump state\n");
        ASSERT_EQ(r.status, kExitPassed) << c.lines << "\n" << r.err;
        EXPECT_EQ(Dumped(r.out, c.slider), c.count) << c.lines;
        EXPECT_EQ(Dumped(r.out, c.field), c.shown) << c.lines;
    }
}

// What is asked for is what the instrument shows once it has settled,
// whichever filter smooths the speed and whichever side the slider comes from.
TEST(FlyCommands, TheSpeedAskedForIsShownUnderEveryFilterFromBelowAndAbove) {
    const char* const speeds[] = {"45kt", "95kt", "16mph", "122mph", "180km/h", "397km/h"};
    for (const char* filter : {"0", "1", "2"})
        for (const char* from : {"0", "4096"})
            for (const char* speed : speeds) {
                const std::string unit = std::string(speed).find("kt") != std::string::npos   ? "2"
                                         : std::string(speed).find("km") != std::string::npos ? "1"
                                                                                              : "0";
                const std::string script = "on\npass\nset asiFilter " + std::string(filter) +
                                           "\nset asiUnit " + unit + "\nslider asi " + from +
                                           "\nrun 10s\nairspeed " + speed +
                                           "\nrun 20s\ndump state\n";
                const RunResult r = RunText(script);
                ASSERT_EQ(r.status, kExitPassed) << script << r.err;
                EXPECT_EQ(Dumped(r.out, "airspeed"), std::stoll(speed)) << script;
            }
}

// Time passes as `run` passes it; the glide is linear in mph, so the air
// distance, the sum of the speeds of every pass, is half what the end speed
// would have given all along (below 16 mph the nearest reading is 0 or 16:
// what one half of that stretch loses, the other gains).
TEST(FlyCommands, AGlidePassesTimeAsRunDoesAndRisesLinearly) {
    const RunResult ran = RunText("on\npass\nrun 65s 20\ndump state\n");
    const RunResult flew = RunText(
        "on\npass\nset asiFilter 0\nfly airspeed 100mph altitude 1100ft over 65s 20\n"
        "dump state\n");
    ASSERT_EQ(flew.status, kExitPassed) << flew.err;
    EXPECT_EQ(Dumped(flew.out, "passes"), Dumped(ran.out, "passes"));
    EXPECT_EQ(Dumped(flew.out, "commLines"), Dumped(ran.out, "commLines"));
    EXPECT_EQ(Dumped(flew.out, "asiSlider"), 667);  // 100 mph: 10000 / 15 rounded up
    EXPECT_EQ(Dumped(flew.out, "altSlider"), 3200);
    EXPECT_EQ(Dumped(flew.out, "airspeed"), 100);
    // 1300 passes from 0 to 100 mph.
    const int64_t distance = Dumped(flew.out, "distanceSum");
    EXPECT_GT(distance, 64000);
    EXPECT_LT(distance, 66000);
}

// With the instrument off no step falls, yet the glide still ends where it
// was going when its time is up. Before the first ON the settings are all
// zero, and the calibration of 0 % makes every speed read 0.
TEST(FlyCommands, AGlideEndsOnItsTargetWithoutSteps) {
    const RunResult r = RunText("on\npass\noff\nfly airspeed 100mph over 5s\ndump state\n");
    ASSERT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Dumped(r.out, "asiSlider"), 668);  // 667 is the lowest of 100 mph; FAST takes 668
    EXPECT_EQ(Dumped(r.out, "passes"), 1);
    const RunResult before = RunText("airspeed 100mph\n");
    EXPECT_EQ(before.err,
              "t1.qtr:1: airspeed 100 mph is out of reach: 0 mph (slider 0) is the nearest\n");
}

TEST(FlyCommands, ValuesBeyondReachGoToTheNearestAndSaySoEvenWhenQuiet) {
    const RunResult r = RunText(
        "on\npass\nairspeed 300kt\nfly altitude 60000ft over 1s\npass\nexpect airspeed > 0\n");
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_EQ(r.err,
              "t1.qtr:3: airspeed 300 kt is out of reach: 214 kt (slider 4069) is the nearest\n"
              "t1.qtr:4: altitude 60000 ft is out of reach: 50860 ft (slider 0) is the nearest\n");
}

}  // namespace
