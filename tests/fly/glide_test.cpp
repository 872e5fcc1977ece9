/*
 * Checks two things: how a pilot's written altitude or airspeed becomes a RealValue, and how
 * PlanGlide and GlideAt move the two sliders over time from their present counts to target values.
 * The glide tests check the slider counts against SettledAltitude, SettledAirspeed, AimAltitude
 * and AimAirspeed. Their fixture loads the default settings and resets the calibration before each
 * test, so the counts and readings quoted here hold for those defaults.
 */
#include "fly/glide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/state.h"
#include "fake_host.h"
#include "fly/inverse.h"
#include "fly/units.h"

namespace {

// Each case pairs a token with its expected amount and unit code. For altitude the codes are 0 for
// ft and 1 for m; for airspeed they are 0 for mph, 1 for km/h (both spellings) and 2 for kt.
// Leading zeros are dropped, a minus sign is accepted for altitude, and 999999 ft is the largest
// altitude accepted.
TEST(FlyUnits, ValuesAsAPilotWritesThem) {
    const struct {
        Quantity quantity;
        const char* token;
        int64_t amount;
        uint8_t unit;
    } cases[] = {
        {Quantity::Altitude, "3000ft", 3000, 0},
        {Quantity::Altitude, "900m", 900, 1},
        {Quantity::Altitude, "-500ft", -500, 0},
        {Quantity::Altitude, "0m", 0, 1},
        {Quantity::Altitude, "007ft", 7, 0},
        {Quantity::Altitude, "999999ft", 999999, 0},
        {Quantity::Airspeed, "95kt", 95, 2},
        {Quantity::Airspeed, "120mph", 120, 0},
        {Quantity::Airspeed, "180kmh", 180, 1},
        {Quantity::Airspeed, "180km/h", 180, 1},
        {Quantity::Airspeed, "0000000000095kt", 95, 2},
    };
    for (const auto& c : cases) {
        RealValue v;
        std::string error;
        // ASSERT stops at the first token that fails, since v would then hold nothing to compare;
        // the parser's error is printed beside the token.
        ASSERT_TRUE(ParseRealValue(c.quantity, c.token, v, error)) << c.token << ": " << error;
        EXPECT_EQ(v.amount, c.amount) << c.token;
        EXPECT_EQ(v.unit, c.unit) << c.token;
        EXPECT_EQ(v.quantity, c.quantity) << c.token;
    }
}

// Malformed tokens get the quantity's description followed by the token quoted back, including the
// empty token. Unit spelling is case-sensitive, and spaces, decimals, a plus sign and the other
// quantity's units are all refused. Out-of-range values and negative airspeeds get their own
// messages instead, and an overlong token is quoted cut short with "...".
TEST(FlyUnits, WhatIsNotAValueSaysWhatIs) {
    const std::string altitude = "an altitude is a whole number and ft or m, e.g. 3000ft or 900m";
    const std::string airspeed =
        "an airspeed is a whole number and kt, mph or km/h, e.g. 95kt, 110mph or 180km/h";
    const struct {
        Quantity quantity;
        const char* token;
        std::string message;
    } cases[] = {
        {Quantity::Altitude, "3000", altitude + ", not '3000'"},
        {Quantity::Altitude, "3000 ft", altitude + ", not '3000 ft'"},
        {Quantity::Altitude, "3000FT", altitude + ", not '3000FT'"},
        {Quantity::Altitude, "3000kt", altitude + ", not '3000kt'"},
        {Quantity::Altitude, "ft", altitude + ", not 'ft'"},
        {Quantity::Altitude, "-ft", altitude + ", not '-ft'"},
        {Quantity::Altitude, "3.5m", altitude + ", not '3.5m'"},
        {Quantity::Altitude, "", altitude + ", not ''"},
        {Quantity::Altitude, "1000000ft",
         "'1000000ft' is too far for the instrument (at most "
         "999999 ft)"},
        {Quantity::Airspeed, "95", airspeed + ", not '95'"},
        {Quantity::Airspeed, "95kts", airspeed + ", not '95kts'"},
        {Quantity::Airspeed, "95ft", airspeed + ", not '95ft'"},
        {Quantity::Airspeed, "+95kt", airspeed + ", not '+95kt'"},
        {Quantity::Airspeed, "-5kt", "an airspeed is not below zero: '-5kt'"},
        {Quantity::Airspeed, "99999999999999999999999kt",
         "'99999999999999999999999k...' is too far for the instrument (at most 999999 kt)"},
    };
    for (const auto& c : cases) {
        RealValue v;
        std::string error;
        EXPECT_FALSE(ParseRealValue(c.quantity, c.token, v, error)) << c.token;
        EXPECT_EQ(error, c.message) << c.token;
    }
}

class FlyGlideTest : public InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        LoadDefaultSettings();
        ResetCalibration();
    }
    // These helpers use the unit codes from the parse table: 0 for feet and 2 for knots.
    static RealValue Feet(int64_t ft) { return {Quantity::Altitude, ft, 0}; }
    static RealValue Knots(int64_t kt) { return {Quantity::Airspeed, kt, 2}; }
};

// A climb from the slider's present reading: it starts where it stands,
// rises steadily, passes half way at half time and ends on the target.
TEST_F(FlyGlideTest, AClimbRisesLinearlyInFeetFromWhereTheSliderStands) {
    const SliderCounts present{3200, 0};  // 1100 ft
    const int64_t duration = 100000000;   // 100 s
    // No airspeed target means the airspeed count stays at its present 0, and empty notes mean
    // 3100 ft is within reach.
    const Glide g = PlanGlide(Feet(3100), std::nullopt, present, duration);
    EXPECT_TRUE(g.notes.empty());
    EXPECT_EQ(GlideAt(g, 0).alt, 3200);
    // A time before the start clamps to the start count.
    EXPECT_EQ(GlideAt(g, -5).alt, 3200);
    // The reading must never fall, so the first comparison is against the start count's own
    // reading.
    int32_t previous = SettledAltitude(3200, 0);
    // Samples every 2 s, 51 in all, including both ends.
    for (int64_t t = 0; t <= duration; t += duration / 50) {
        const SliderCounts at = GlideAt(g, t);
        EXPECT_EQ(at.asi, 0) << "the airspeed does not glide";
        const int32_t reading = SettledAltitude(at.alt, 0);
        EXPECT_GE(reading, previous) << t;
        // One count is 7 to 8 ft here: the reading stays within half of it.
        const double wanted = 1100 + 2000.0 * static_cast<double>(t) / duration;
        EXPECT_LE(std::fabs(reading - wanted), 4.0) << t;
        previous = reading;
    }
    // The end count is the one AimAltitude picks, and it holds after the end too.
    EXPECT_EQ(GlideAt(g, duration).alt, AimAltitude(3100, 0).count);
    EXPECT_EQ(GlideAt(g, duration * 3).alt, AimAltitude(3100, 0).count);
}

TEST_F(FlyGlideTest, AtOnceIsTheEndOfAGlideOfNoTime) {
    // A zero duration gives the end counts at t = 0. The airspeed count is aimed for the altitude
    // count the glide ends on.
    const Glide g = PlanGlide(Feet(3000), Knots(95), {4096, 0}, 0);
    const SliderCounts at = GlideAt(g, 0);
    EXPECT_EQ(at.alt, AimAltitude(3000, 0).count);
    EXPECT_EQ(at.asi, AimAirspeed(95, 2, at.alt).count);
    EXPECT_EQ(SettledAirspeed(at.asi, 2, at.alt), 95u);
}

// 1000 counts read 122 mph, and so do 993 to 1008: a slider that already
// reads the value is left alone; one that moves goes to 994, which FAST
// (the default filter) holds at 122 from below too.
TEST_F(FlyGlideTest, ASliderThatReadsTheValueStays) {
    // Unit 0 is mph. A slider that already reads the target keeps its count of 1000.
    const Glide g = PlanGlide(std::nullopt, RealValue{Quantity::Airspeed, 122, 0}, {3200, 1000}, 0);
    EXPECT_EQ(GlideAt(g, 0).asi, 1000);
    const Glide moved =
        PlanGlide(std::nullopt, RealValue{Quantity::Airspeed, 122, 0}, {3200, 1100}, 0);
    EXPECT_EQ(GlideAt(moved, 0).asi, 994);
}

TEST_F(FlyGlideTest, ValuesBeyondReachGoToTheNearestWithANote) {
    // Both targets lie beyond the sliders' range. The notes come altitude first, each naming the
    // nearest reachable value and its slider count.
    const Glide g = PlanGlide(Feet(60000), Knots(300), {3200, 1000}, 10000000);
    ASSERT_EQ(g.notes.size(), 2u);
    EXPECT_EQ(g.notes[0], "altitude 60000 ft is out of reach: 50860 ft (slider 0) is the nearest");
    EXPECT_EQ(g.notes[1], "airspeed 300 kt is out of reach: 214 kt (slider 4069) is the nearest");
    // altTo and asiTo hold the reachable values, not the ones asked for.
    EXPECT_EQ(g.altTo, 50860);
    EXPECT_EQ(g.asiTo, 214);
    const SliderCounts end = GlideAt(g, 10000000);
    EXPECT_EQ(end.alt, 0);
    EXPECT_EQ(end.asi, 4069);
}

// With true airspeed the speed depends on the altitude: the glide aims the
// airspeed slider at each moment for the altitude of that moment, and the
// end for the altitude it ends at.
TEST_F(FlyGlideTest, TrueAirspeedIsAimedAtTheAltitudeOfTheMoment) {
    // Turns true airspeed on, so the airspeed reading also depends on the altitude count.
    inst.asiTas = 1;
    const Glide g = PlanGlide(Feet(10000), Knots(120), {3720, 0}, 60000000);
    for (int64_t t = 0; t <= 60000000; t += 6000000) {
        const SliderCounts at = GlideAt(g, t);
        // The wanted airspeed runs linearly from asiFrom to 120 kt. Each 6 s sample must read
        // within 1 kt of it at that moment's altitude count.
        const double wanted = g.asiFrom + (120 - g.asiFrom) * static_cast<double>(t) / 60000000;
        EXPECT_LE(std::fabs(SettledAirspeed(at.asi, 2, at.alt) - wanted), 1.0) << t;
    }
    const SliderCounts end = GlideAt(g, 60000000);
    EXPECT_EQ(SettledAirspeed(end.asi, 2, end.alt), 120u);
    // The same slider read at the start's altitude is slower.
    EXPECT_LT(SettledAirspeed(end.asi, 2, 3720), 120u);
}

}  // namespace
