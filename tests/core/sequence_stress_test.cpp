// Random events through the window's own handlers, on every screen, with the
// state's invariants checked after every main-loop pass. A failure names its
// seed and writes a qtr5-run script that replays the events up to it.
//
// QTR5_STRESS_SEED and QTR5_STRESS_EVENTS choose another seed or a longer run
// than the suite's million events.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/sequence.h"
#include "core/state.h"
#include "frames/disk_files.h"
#include "scenario/model_host.h"
#include "scenario/script.h"
#include "screens/screens.h"
#include "screens/setup_common.h"

namespace {

constexpr uint64_t kDefaultSeed = 20240610;
constexpr uint64_t kDefaultEvents = 1000000;

// Values a setting keeps whatever the user does; a debugger stores values
// from the same ranges. A QNH step that would reach a limit is refused.
struct Range {
    const char* field;
    int64_t lowest;
    int64_t highest;
};
const Range kRanges[] = {
    {"contrast", 0, 57},
    {"backlight", 0, 1},
    {"altUnit", 0, 1},
    {"qnhUnit", 0, 1},
    {"asiTas", 0, 1},
    {"lowAlarmOn", 0, 1},
    {"highAlarmOn", 0, 1},
    {"asiFilter", 0, 2},
    {"asiUnit", 0, 2},
    {"distZeroAuto", 0, 1},
    {"hourFractDecimal", 0, 1},
    {"flightAutoDetect", 0, 1},
    {"asiCalPercent", 50, 150},
    {"altCalOffset", -125, 125},
    {"asiZero", 0, 4096},
    {"qnh", 940251, 1080249},
    {"altitudeOnTop", 0, 1},
    {"editMode", 0, 1},
    {"pendingKey", KeyNone, KeyRight},
    {"menuTimeout", 0, 30},
    {"flightPassCount", 0, 59},
    {"flightMinutes", 0, 59},
    {"flightHours", 0, 99},
};
constexpr int kRangeCount = static_cast<int>(sizeof kRanges / sizeof kRanges[0]);

// Held within the limits of the speed unit; a unit change leaves them as they
// are until the airspeed setup draws again and clamps them.
const char* const kSpeeds[] = {"takeoffSpeed", "lowAlarmSpeed", "highAlarmSpeed"};
constexpr int kSpeedCount = 3;

// The last row of each screen's cursor. A confirmation or message screen
// keeps the cursor of the list it belongs to; the main display and the
// start/stop question keep whatever cursor a time-out left behind.
struct Rows {
    ScreenFn screen;
    int lastRow;
};
const Rows kRows[] = {
    {ScreenMainMenu, 7},  {ScreenMaxValues, 1},    {ScreenFlightInfo, 1}, {ScreenLogMenu, 5},
    {ScreenLogView, 3},   {ScreenDisplaySetup, 2}, {ScreenContrast, 0},   {ScreenAltSetup, 3},
    {ScreenAsiSetup, 10}, {ScreenCalibrate, 2},    {ScreenAdcValues, 0},
};

int LastRowOf(ScreenFn screen) {
    if (screen == ScreenZeroAsiConfirm) screen = ScreenAsiSetup;
    if (screen == ScreenLogErase) screen = ScreenLogMenu;
    if (screen == ScreenMessageDone || screen == ScreenLogBlocked) screen = inst.returnScreen;
    int largest = 0;
    for (const Rows& r : kRows) {
        if (r.screen == screen) return r.lastRow;
        largest = std::max(largest, r.lastRow);
    }
    return largest;
}

enum class Kind : uint8_t { Key, Slider, Box, Tick, Step, On, Off, Set };

struct Event {
    Kind kind;
    uint8_t which;  // key code, slider, box, or the field: kRanges, then kSpeeds
    int32_t value;
};

const char* const kKeyWords[] = {"", "enter", "cw", "ccw", "left", "right"};

std::string Line(const Event& e) {
    switch (e.kind) {
    case Kind::Key: return std::string("key ") + kKeyWords[e.which];
    case Kind::Slider:
        return std::string("slider ") + (e.which == 0 ? "asi " : "alt ") + std::to_string(e.value);
    case Kind::Box:
        return std::string("box ") + (e.which == 0 ? "calibrate " : "keyfast ") +
               (e.value ? "on" : "off");
    case Kind::Tick: return "tick";
    case Kind::Step: return "step";
    case Kind::On: return "on";
    case Kind::Off: return "off";
    case Kind::Set: {
        const char* field =
            e.which < kRangeCount ? kRanges[e.which].field : kSpeeds[e.which - kRangeCount];
        return std::string("set ") + field + " " + std::to_string(e.value);
    }
    }
    return "";
}

// The events as a script; runs of ticks and steps are written as counts.
std::string Script(uint64_t seed, const std::vector<Event>& events,
                   const std::vector<std::string>& expects) {
    std::ostringstream s;
    s << "# Stress run, seed " << seed << ": " << events.size()
      << " events, then the invariant that broke.\n";
    for (std::size_t i = 0; i < events.size();) {
        std::size_t j = i + 1;
        const bool counted = events[i].kind == Kind::Tick || events[i].kind == Kind::Step;
        while (counted && j < events.size() && events[j].kind == events[i].kind) ++j;
        s << Line(events[i]);
        if (j - i > 1) s << " " << (j - i);
        s << "\n";
        i = j;
    }
    for (const std::string& e : expects) s << e << "\n";
    return s.str();
}

// A whole number from the environment; a bad one fails the test rather than
// quietly running fewer events.
uint64_t FromEnvironment(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const uint64_t value = std::strtoull(text, &end, 10);
    if (*end != '\0' || value == 0 || text[0] == '-') {
        ADD_FAILURE() << name << " must be a whole number above 0, not '" << text << "'";
        return fallback;
    }
    return value;
}

class Stress {
public:
    explicit Stress(uint64_t seed) : random_(seed) {}

    ModelHost host;
    std::vector<Event> events;
    std::set<ScreenFn> screensSeen;
    uint64_t passes = 0;

    // One random event, done and recorded; a step only while the instrument
    // is on, as the runner's step requires.
    void Next() {
        const int roll = Uniform(0, 9999);
        Event e{Kind::Tick, 0, 0};
        if (roll < 3800 && seq.power != Power::Off) {
            e.kind = Kind::Step;
        } else if (roll < 3800) {
            e.kind = Kind::On;
        } else if (roll < 7200) {
            e.kind = Kind::Key;
            e.which = static_cast<uint8_t>(Uniform(KeyEnter, KeyRight));
        } else if (roll < 8700) {
            e.kind = Kind::Tick;
        } else if (roll < 9200) {
            e.kind = Kind::Slider;
            e.which = static_cast<uint8_t>(Uniform(0, 1));
            e.value = Extreme(0, 4096);
        } else if (roll < 9500) {
            e.kind = Kind::Box;
            e.which = static_cast<uint8_t>(Uniform(0, 1));
            e.value = Uniform(0, 1);
        } else if (roll < 9990) {
            e.kind = Kind::Set;
            e.which = static_cast<uint8_t>(Uniform(0, kRangeCount + kSpeedCount - 1));
            if (e.which < kRangeCount) {
                e.value = Extreme(kRanges[e.which].lowest, kRanges[e.which].highest);
            } else {
                const SpeedLimits limits = SpeedLimitsOf(inst.asiUnit);
                e.value = Extreme(limits.lowest, limits.highest);
            }
        } else if (roll < 9995) {
            e.kind = Kind::On;  // also while running: a restart in place
        } else {
            e.kind = Kind::Off;
        }
        events.push_back(e);
        Do(e);
    }

    // What broke after the last pass, and an expect line for each that
    // fails in the runner too.
    void Check(std::vector<std::string>& faults, std::vector<std::string>& expects) const {
        for (const Range& r : kRanges) {
            const int64_t v = ReadField(*FindField(r.field), 0);
            if (v < r.lowest || v > r.highest) {
                faults.push_back(std::string(r.field) + " is " + std::to_string(v) + ", not " +
                                 std::to_string(r.lowest) + " to " + std::to_string(r.highest));
                expects.push_back(std::string("expect ") + r.field +
                                  " >= " + std::to_string(r.lowest));
                expects.push_back(std::string("expect ") + r.field +
                                  " <= " + std::to_string(r.highest));
            }
        }
        if (speedsClamped_) {
            const SpeedLimits limits = SpeedLimitsOf(inst.asiUnit);
            for (const char* name : kSpeeds) {
                const int64_t v = ReadField(*FindField(name), 0);
                if (v < limits.lowest || v > limits.highest) {
                    faults.push_back(std::string(name) + " is " + std::to_string(v) +
                                     ", outside the unit's " + std::to_string(limits.lowest) +
                                     " to " + std::to_string(limits.highest));
                    expects.push_back(std::string("expect ") + name +
                                      " >= " + std::to_string(limits.lowest));
                    expects.push_back(std::string("expect ") + name +
                                      " <= " + std::to_string(limits.highest));
                }
            }
        }
        if (NameOfScreen(inst.currentScreen) == nullptr) {
            faults.push_back("currentScreen is not a screen");
            expects.push_back("expect currentScreen != null");
        } else if (inst.menuItem > LastRowOf(inst.currentScreen)) {
            const int last = LastRowOf(inst.currentScreen);
            faults.push_back("menuItem is " + std::to_string(inst.menuItem) + " on " +
                             NameOfScreen(inst.currentScreen) + ", whose last row is " +
                             std::to_string(last));
            expects.push_back(std::string("expect currentScreen == ") +
                              NameOfScreen(inst.currentScreen));
            expects.push_back("expect menuItem <= " + std::to_string(last));
        }
    }

    bool PassRan() const { return passRan_; }

private:
    std::mt19937_64 random_;
    bool passRan_ = false;
    bool speedsClamped_ = false;

    int32_t Uniform(int64_t lowest, int64_t highest) {
        return static_cast<int32_t>(
            std::uniform_int_distribution<int64_t>(lowest, highest)(random_));
    }
    // A third of the time one end of the range.
    int32_t Extreme(int64_t lowest, int64_t highest) {
        switch (Uniform(0, 5)) {
        case 0: return static_cast<int32_t>(lowest);
        case 1: return static_cast<int32_t>(highest);
        default: return Uniform(lowest, highest);
        }
    }

    void Do(const Event& e) {
        static void (*const kKeys[])() = {nullptr,      Image5Click, Button3Click,
                                          Button4Click, Image3Click, Image6Click};
        const uint8_t unitBefore = inst.asiUnit;
        passRan_ = false;
        switch (e.kind) {
        case Kind::Key: kKeys[e.which](); break;
        case Kind::Slider:
            host.MoveSlider(e.which == 0 ? Slider::Asi : Slider::Alt, e.value);
            break;
        case Kind::Box: (e.which == 0 ? host.calibrate : host.keyFast) = e.value != 0; break;
        case Kind::Tick: Timer1Timer(); break;
        case Kind::Step: {
            const bool running = seq.power == Power::Running;
            // The airspeed setup clamps the speeds to the unit as it draws,
            // unless the menu time-out sends the pass to the main display.
            const bool clamps =
                running && inst.currentScreen == ScreenAsiSetup && inst.menuTimeout != 0;
            InstrumentStep();
            passRan_ = running || seq.passes > 0;
            if (passRan_) {
                ++passes;
                screensSeen.insert(inst.currentScreen);
            }
            if (passRan_ && clamps && inst.asiUnit == unitBefore) speedsClamped_ = true;
            break;
        }
        case Kind::On:
            Button1Click();
            speedsClamped_ = true;  // the defaults lie within the mph limits
            break;
        case Kind::Off: Button2Click(); break;
        case Kind::Set: {
            const char* field =
                e.which < kRangeCount ? kRanges[e.which].field : kSpeeds[e.which - kRangeCount];
            WriteField(*FindField(field), 0, e.value);
            break;
        }
        }
        if (inst.asiUnit != unitBefore) speedsClamped_ = false;
    }
};

TEST(StressTest, InvariantsHoldAfterEveryPassOfRandomEvents) {
    const uint64_t seed = FromEnvironment("QTR5_STRESS_SEED", kDefaultSeed);
    const uint64_t count = FromEnvironment("QTR5_STRESS_EVENTS", kDefaultEvents);
    ResetProgram();
    Stress stress(seed);
    SetHost(&stress.host);
    std::vector<std::string> faults, expects;
    for (uint64_t i = 0; i < count && faults.empty(); ++i) {
        stress.Next();
        if (stress.PassRan()) stress.Check(faults, expects);
    }
    SetHost(nullptr);
    if (!faults.empty()) {
        const std::string script = Script(seed, stress.events, expects);
        const std::string path =
            testing::TempDir() + "qtr5-stress-" + std::to_string(seed) + ".qtr";
        std::ofstream(path) << script;
        // The runner replays the events from program start, as this test does.
        std::ostringstream out, err;
        DiskFiles files;
        RunOptions quiet;
        quiet.quiet = true;
        quiet.files = &files;
        const int status = RunScripts({{path, "", script}}, quiet, out, err);
        std::string message = "seed " + std::to_string(seed) + ", after event " +
                              std::to_string(stress.events.size()) + " (" +
                              Line(stress.events.back()) + "):\n";
        for (const std::string& f : faults) message += "  " + f + "\n";
        message += "replay: qtr5-run " + path + " (runner exit " + std::to_string(status) +
                   (status == kExitFailed ? ", reproduced" : ", NOT reproduced") + ")\n" +
                   err.str();
        FAIL() << message;
    }
    // The fixed run in the suite must reach every screen, or it checks less
    // than it seems to.
    if (seed == kDefaultSeed && count == kDefaultEvents) {
        for (int i = 0; i < kScreenNameCount; ++i)
            EXPECT_TRUE(stress.screensSeen.count(kScreenNames[i].fn))
                << kScreenNames[i].name << " was never reached";
    }
    std::printf("seed %llu: %llu events, %llu passes, %zu of %d screens reached\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(stress.passes), stress.screensSeen.size(),
                kScreenNameCount);
}

}  // namespace
