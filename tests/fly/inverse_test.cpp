#include "fly/inverse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/state.h"
#include "fake_host.h"
#include "fly/glide.h"
#include "hashing_host.h"
#include "sensors/sensors.h"

namespace {

// The settings that shape the altitude chain.
struct AltSettings {
    uint32_t qnh;
    int8_t offset;
    uint8_t unit;
};

// The settings that shape the airspeed chain; altCount is where the altitude
// slider stands, for the true-airspeed correction.
struct AsiSettings {
    const char* what;
    uint32_t zero;
    uint8_t percent;
    uint8_t unit;
    uint8_t tas;
    int32_t altCount;
    uint32_t qnh;
    int8_t altOffset;
};

// The knob's QNH ends in both units (millibar and inch steps from 1013250)
// and the default, with the calibration offset at both ends and none.
std::vector<AltSettings> AltitudeTable() {
    std::vector<AltSettings> rows;
    for (uint32_t qnh : {940580u, 941250u, 1013250u, 1079250u, 1080174u})
        for (int8_t offset : {int8_t{-125}, int8_t{0}, int8_t{125}})
            for (uint8_t unit : {uint8_t{0}, uint8_t{1}}) rows.push_back({qnh, offset, unit});
    return rows;
}

const AsiSettings kAsiTable[] = {
    {"mph", 0, 100, 0, 0, 0, 1013250, 0},
    {"km/h", 0, 100, 1, 0, 0, 1013250, 0},
    {"knots", 0, 100, 2, 0, 0, 1013250, 0},
    {"50 %", 0, 50, 0, 0, 0, 1013250, 0},
    {"150 %, held at 250 mph", 0, 150, 2, 0, 0, 1013250, 0},
    {"zero 300", 300, 100, 0, 0, 0, 1013250, 0},
    {"zero 4000 at 150 %", 4000, 150, 1, 0, 0, 1013250, 0},
    {"zero at the top: every count reads 0", 4096, 100, 2, 0, 0, 1013250, 0},
    {"TAS at 52005 ft", 0, 100, 0, 1, 0, 1080174, 0},
    {"TAS at 11348 ft in knots", 0, 100, 2, 1, 2048, 1013250, 0},
    {"TAS at 150 % and 52005 ft", 0, 150, 2, 1, 0, 1080174, 0},
    {"TAS near sea level in km/h", 0, 100, 1, 1, 3720, 1013250, 0},
    {"TAS at -8110 ft", 0, 100, 0, 1, 4096, 940252, 125},
    // No knob reaches this QNH: the correction takes the whole speed.
    {"TAS at about -60000 ft", 0, 100, 0, 1, 4096, 200000, 0},
};

void Apply(const AltSettings& s) {
    inst.qnh = s.qnh;
    inst.altCalOffset = s.offset;
    inst.altUnit = s.unit;
}

void Apply(const AsiSettings& s) {
    inst.asiZero = s.zero;
    inst.asiCalPercent = s.percent;
    inst.asiUnit = s.unit;
    inst.asiTas = s.tas;
    inst.qnh = s.qnh;
    inst.altCalOffset = s.altOffset;
}

std::string Describe(const AltSettings& s) {
    return "qnh " + std::to_string(s.qnh) + ", offset " + std::to_string(s.offset) +
           (s.unit ? ", metres" : ", feet");
}

// A running instrument with odd filter states and maxima, so that a search
// that leaked into the live state would show.
class FlyInverseTest : public InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        PowerOnThroughSplash();
        inst.asiAdcInput = 1234;
        inst.altAdcInput = 2345;
        inst.altFilterAcc = 8 * 777 + 5;
        inst.asiFilterAcc = 999;
        inst.asiFilter = 2;
        inst.distanceSum = 4321;
        inst.alarmActive = 1;
    }
};

// The nearest reading to every value a search can be asked for, by brute
// force over a table of all 4097 readings, and what the search answers: the
// lowest count that reads it, or with `second` the next one when it reads
// the same (and the lowest is not 0).
void CheckEveryWantedValue(const std::vector<int64_t>& readings,
                           Aim (*aim)(double wanted, void* context), void* context,
                           const std::string& what, bool second = false) {
    // The lowest count of each reading, whatever order the readings come in.
    std::map<int64_t, int32_t> first;
    for (int32_t c = 0; c <= kSliderMax; ++c) first.emplace(readings[c], c);
    const auto countOf = [&](int64_t reading) {
        const int32_t c = first.at(reading);
        return second && c > 0 && c < kSliderMax && readings[c + 1] == reading ? c + 1 : c;
    };
    const auto expect = [&](double wanted, int64_t reading, bool outOfReach) {
        const Aim a = aim(wanted, context);
        ASSERT_EQ(a.reading, reading) << what << ", wanted " << wanted;
        ASSERT_EQ(a.count, countOf(reading)) << what << ", wanted " << wanted;
        ASSERT_EQ(a.outOfReach, outOfReach) << what << ", wanted " << wanted;
    };
    // Each reading itself, then the values between two neighbours: nearer to
    // one of them, and midway, where the lower count wins.
    for (auto it = first.begin(); it != first.end(); ++it) {
        expect(static_cast<double>(it->first), it->first, false);
        const auto next = std::next(it);
        if (next == first.end()) break;
        const double low = static_cast<double>(it->first), high = static_cast<double>(next->first);
        const double mid = (low + high) / 2;
        expect(mid - 0.25, it->first, false);
        expect(mid + 0.25, next->first, false);
        expect(mid, it->second < next->second ? it->first : next->first, false);
    }
    const int64_t lowest = first.begin()->first, highest = first.rbegin()->first;
    expect(static_cast<double>(lowest) - 0.5, lowest, true);
    expect(static_cast<double>(lowest) - 100000, lowest, true);
    expect(static_cast<double>(highest) + 0.5, highest, true);
    expect(static_cast<double>(highest) + 100000, highest, true);
}

TEST_F(FlyInverseTest, AltitudeSearchFindsTheNearestReadingOverEveryCount) {
    for (const AltSettings& s : AltitudeTable()) {
        Apply(s);
        std::vector<int64_t> readings;
        for (int32_t c = 0; c <= kSliderMax; ++c) readings.push_back(SettledAltitude(c, s.unit));
        // The search relies on it: more pressure, never more altitude.
        for (int32_t c = 1; c <= kSliderMax; ++c)
            ASSERT_LE(readings[c], readings[c - 1]) << Describe(s) << ", count " << c;
        uint8_t unit = s.unit;
        CheckEveryWantedValue(
            readings,
            [](double wanted, void* u) { return AimAltitude(wanted, *static_cast<uint8_t*>(u)); },
            &unit, Describe(s));
    }
}

TEST_F(FlyInverseTest, AirspeedSearchFindsTheNearestReadingOverEveryCount) {
    for (const AsiSettings& s : kAsiTable)
        for (uint8_t filter : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
            Apply(s);
            inst.asiFilter = filter;
            std::vector<int64_t> readings;
            for (int32_t c = 0; c <= kSliderMax; ++c)
                readings.push_back(SettledAirspeed(c, s.unit, s.altCount));
            // The search relies on it: more pitot counts, never less speed.
            for (int32_t c = 1; c <= kSliderMax; ++c)
                ASSERT_GE(readings[c], readings[c - 1]) << s.what << ", count " << c;
            CheckEveryWantedValue(
                readings,
                [](double wanted, void* row) {
                    const auto* r = static_cast<const AsiSettings*>(row);
                    return AimAirspeed(wanted, r->unit, r->altCount);
                },
                const_cast<AsiSettings*>(&s),
                s.what + std::string(", filter ") + std::to_string(filter), filter != 0);
        }
}

// The settled reading is where the live chain ends up when the slider comes
// down to the count from a little above the reading (less pressure, higher
// altitude; more pitot counts, higher speed), through the smoothing rather
// than its restart.
TEST_F(FlyInverseTest, SettledReadingsAreWhereTheLiveFiltersSettle) {
    for (const AltSettings& s : AltitudeTable()) {
        Apply(s);
        for (int32_t c = 3; c <= kSliderMax; c += 97) {
            const int32_t settled = SettledAltitude(c, s.unit);
            inst.altAdcInput = c - 2;
            for (int i = 0; i < 3; ++i) UpdateAltitude();
            inst.altAdcInput = c;
            for (int i = 0; i < 100; ++i) UpdateAltitude();
            ASSERT_EQ(inst.altitude, settled) << Describe(s) << ", count " << c;
        }
    }
    for (const AsiSettings& s : kAsiTable) {
        Apply(s);
        for (uint8_t filter : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
            inst.asiFilter = filter;
            inst.altAdcInput = s.altCount;
            for (int i = 0; i < 3; ++i) UpdateAltitude();
            for (int32_t c = 0; c <= kSliderMax - 3; c += 89) {
                const uint32_t settled = SettledAirspeed(c, s.unit, s.altCount);
                inst.asiAdcInput = c + 3;
                for (int i = 0; i < 30; ++i) UpdateAirspeed();
                inst.asiAdcInput = c;
                for (int i = 0; i < 60; ++i) UpdateAirspeed();
                ASSERT_EQ(inst.airspeed, settled)
                    << s.what << ", filter " << int{filter} << ", count " << c;
            }
        }
    }
}

TEST_F(FlyInverseTest, ReadingAndSearchingLeaveTheLiveStateAsItWas) {
    inst.asiTas = 1;
    InstrumentState before;
    std::memcpy(&before, &inst, sizeof inst);
    const uint64_t writes = hookCalls[HookWriteFlightLog];
    SettledAltitude(100, 1);
    SettledAltitudeFeet(100);
    SettledAirspeed(2000, 2, 100);
    AimAltitude(3000, 0);
    AimAirspeed(95, 2, 100);
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldInfo& f = kFields[i];
        const std::size_t width = f.type == FieldType::U32 || f.type == FieldType::I32 ? 4
                                  : f.type == FieldType::Screen ? sizeof(ScreenFn)
                                                                : 1;
        EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&before) + f.offset,
                              reinterpret_cast<const char*>(&inst) + f.offset, f.count * width),
                  0)
            << f.name;
    }
    EXPECT_EQ(hookCalls[HookWriteFlightLog], writes);
}

// The worked figures of the chains, found from the other end.
TEST_F(FlyInverseTest, KnownFiguresMapBackToTheirCounts) {
    LoadDefaultSettings();
    ResetCalibration();
    inst.asiFilter = 0;
    const Aim fast = [] {
        inst.asiFilter = 1;
        const Aim a = AimAirspeed(122, 0, 3200);
        inst.asiFilter = 0;
        return a;
    }();
    const struct {
        const char* what;
        Aim aim;
        int32_t count;
        int64_t reading;
    } cases[] = {
        {"1100 ft", AimAltitude(1100, 0), 3200, 1100},
        {"335 m", AimAltitude(335, 1), 3200, 335},
        {"11348 ft", AimAltitude(11348, 0), 2048, 11348},
        // 122 mph is every count from 993 (14895 / 15) to 1008: the lowest.
        {"122 mph", AimAirspeed(122, 0, 3200), 993, 122},
        {"106 kt", AimAirspeed(106, 2, 3200), 993, 106},
        {"196 km/h", AimAirspeed(196, 1, 3200), 993, 196},
        // FAST rests one count under a slider approached from below.
        {"122 mph under FAST", fast, 994, 122},
        // Below 16 mph the instrument reads 0; 18 counts read 16.
        {"7 mph", AimAirspeed(7, 0, 3200), 0, 0},
        {"9 mph", AimAirspeed(9, 0, 3200), 18, 16},
        {"8 mph, midway: the lower count", AimAirspeed(8, 0, 3200), 0, 0},
        {"300 mph, beyond the 247 from 4068 (61009 / 15) up", AimAirspeed(300, 0, 3200), 4068, 247},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.aim.count, c.count) << c.what;
        EXPECT_EQ(c.aim.reading, c.reading) << c.what;
    }
}

// The ground counts read 0 ft and 0 kt once an ON has loaded the settings,
// in feet and in knots alike; finding them leaves the state and the hook
// counts as they were.
TEST(GroundCounts, ReadZeroFeetAndZeroKnotsAndLeaveTheStateAlone) {
    ResetProgram();
    inst.qnh = 1;
    inst.asiUnit = 1;
    hookCalls[HookSaveSettings] = 7;
    const InstrumentState before = inst;
    const SliderCounts ground = GroundCounts();
    EXPECT_EQ(std::memcmp(&before, &inst, sizeof inst), 0);
    EXPECT_EQ(hookCalls[HookSaveSettings], 7u);
    EXPECT_EQ(hookCalls[HookApplyContrast], 0u);
    // Raw 0 would read 50,860 ft.
    EXPECT_GT(ground.alt, 0);
    for (const char* unit : {"0", "2"}) {
        SCOPED_TRACE(std::string("asiUnit ") + unit);
        const Played p =
            PlayHeadless({"ground.qtr", "",
                          "slider alt " + std::to_string(ground.alt) + "\nslider asi " +
                              std::to_string(ground.asi) + "\non\npass\nset asiUnit " + unit +
                              "\nrun 5s\nexpect altitude == 0\nexpect airspeed == 0\n"});
        EXPECT_EQ(p.status, kExitPassed) << p.err;
    }
    ResetProgram();
}

}  // namespace
