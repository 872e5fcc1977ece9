/*
 * Tests the airspeed setup page and its zero confirmation. Most tests press keys into the screen
 * functions through the SetupScreenTest fixture and check inst and the hook counts; the last one
 * runs through the main loop with SetupRunTest. Row 0 leaves the page, row 1 opens the zero
 * confirmation, and rows 2 to 10 edit values. The alarm speeds step by adjustStep and wrap only
 * when a step passes the unit's limit. Switches and choices step by one, and the unit row also
 * resets the maxima. Speeds keep their number when the unit changes and are clamped by
 * ClampAsiLimits on the page's next pass.
 */
#include <gtest/gtest.h>

#include "core/state.h"
#include "screens/screens.h"
#include "setup_fixture.h"

using AsiSetupTest = SetupScreenTest;

// The rows run from 0 to 10. Clockwise and Right move down, counter-clockwise and Left move up,
// and the cursor stops at both ends.
TEST_F(AsiSetupTest, CursorKeysMoveThroughElevenRowsWithoutWrapping) {
    ExpectCursorMoves(ScreenAsiSetup, {{0, KeyKnobCw, 1},
                                       {0, KeyRight, 1},
                                       {6, KeyKnobCw, 7},
                                       {9, KeyRight, 10},
                                       {10, KeyKnobCw, 10},
                                       {10, KeyRight, 10},
                                       {10, KeyKnobCcw, 9},
                                       {7, KeyLeft, 6},
                                       {1, KeyKnobCcw, 0},
                                       {0, KeyKnobCcw, 0},
                                       {0, KeyLeft, 0}});
}

// Row 1 opens the zero confirmation and keeps the cursor on row 1 for the return.
TEST_F(AsiSetupTest, EnterLeavesOpensTheZeroOrEditsByRow) {
    inst.menuItem = 0;
    Press(ScreenAsiSetup, KeyEnter);
    EXPECT_EQ(inst.currentScreen, ScreenMainMenu);
    EXPECT_EQ(inst.menuItem, 5) << "back on AIRSPEED SETUP";
    EXPECT_EQ(inst.editMode, 0);

    inst.menuItem = 1;
    Press(ScreenAsiSetup, KeyEnter);
    EXPECT_EQ(inst.currentScreen, ScreenZeroAsiConfirm);
    EXPECT_EQ(inst.menuItem, 1);
    EXPECT_EQ(inst.editMode, 0);

    // Rows 2 to 10 all edit in place, so Enter toggles edit mode on each of them.
    for (uint8_t row = 2; row <= 10; ++row) ExpectEnterTogglesEdit(ScreenAsiSetup, row);
    EXPECT_EQ(hookCalls[HookSaveSettings], 0u) << "the setup page leaves storing to EXIT MENU";
}

namespace {
// One press on a speed row: the row, the key, the adjustStep, the speed before the press and the
// speed expected after it.
struct ValueCase {
    uint8_t row;
    uint8_t key;
    uint8_t step;
    uint32_t before;
    uint32_t after;
};

// The field each row edits, widened for the table.
uint32_t& Speed(uint8_t row) { return row == 3 ? inst.lowAlarmSpeed : inst.highAlarmSpeed; }
}  // namespace

// In mph the limits are 16 and 250, and Left raises the value like clockwise. A step that lands
// exactly on a limit stays there, as in 240+10=250 or 26-10=16. A step that would pass a limit
// jumps to the opposite limit, as in 245+10 giving 16 or 20-10 giving 250; the overshoot is not
// carried over.
TEST_F(AsiSetupTest, AlarmSpeedsStepByAdjustStepAndWrapOnlyPastALimit) {
    const ValueCase cases[] = {
        // mph, step 1: a step may land on a limit; past it jumps to the other end.
        {3, KeyKnobCw, 1, 30, 31},
        {3, KeyLeft, 1, 30, 31},
        {3, KeyKnobCcw, 1, 30, 29},
        {3, KeyRight, 1, 30, 29},
        {3, KeyKnobCcw, 1, 17, 16},
        {3, KeyKnobCcw, 1, 16, 250},
        {3, KeyKnobCw, 1, 249, 250},
        {5, KeyKnobCw, 1, 250, 16},
        {5, KeyRight, 1, 16, 250},
        // step 10 (KeyFast)
        {5, KeyKnobCw, 10, 80, 90},
        {5, KeyLeft, 10, 240, 250},
        {5, KeyKnobCw, 10, 245, 16},
        {5, KeyKnobCw, 10, 250, 16},
        {3, KeyKnobCcw, 10, 26, 16},
        {3, KeyKnobCcw, 10, 20, 250},
        {3, KeyRight, 10, 25, 250},
        {3, KeyRight, 10, 16, 250},
    };
    for (const ValueCase& c : cases) {
        Editing(c.row);
        inst.adjustStep = c.step;
        Speed(c.row) = c.before;
        Press(ScreenAsiSetup, c.key);
        EXPECT_EQ(Speed(c.row), c.after) << "row " << int{c.row} << " from " << c.before << " key "
                                         << KeyName(c.key) << " step " << int{c.step};
        EXPECT_EQ(inst.menuItem, c.row) << "editing never moves the cursor";
        EXPECT_EQ(inst.editMode, 1);
    }
}

// In km/h (unit 1) the limits are 26 to 402, and in knots (unit 2) they are 14 to 217. Passing
// either end wraps to the other end, just as in mph.
TEST_F(AsiSetupTest, AlarmSpeedLimitsFollowTheUnit) {
    struct Case {
        uint8_t unit;
        uint8_t key;
        uint32_t before;
        uint32_t after;
    } const cases[] = {
        {1, KeyKnobCw, 401, 402}, {1, KeyKnobCw, 402, 26},  {1, KeyKnobCcw, 26, 402},
        {2, KeyKnobCw, 217, 14},  {2, KeyKnobCcw, 14, 217}, {2, KeyKnobCcw, 15, 14},
    };
    for (const Case& c : cases) {
        inst.asiUnit = c.unit;
        Editing(5);
        inst.highAlarmSpeed = c.before;
        Press(ScreenAsiSetup, c.key);
        EXPECT_EQ(inst.highAlarmSpeed, c.after) << "unit " << int{c.unit} << " from " << c.before;
    }
}

// Two-state switches flip on any edit key. asiTas at 7 goes to 0. asiFilter goes round 0, 1, 2 in
// both directions. An adjustStep of 10 changes none of this.
TEST_F(AsiSetupTest, SwitchesFlipOnEveryEditKeyAndChoicesGoRound) {
    struct Case {
        uint8_t row;
        uint8_t* field;
        uint8_t before;
        uint8_t key;
        uint8_t after;
    } const cases[] = {
        {2, &inst.asiTas, 0, KeyKnobCw, 1},        {2, &inst.asiTas, 1, KeyRight, 0},
        {2, &inst.asiTas, 7, KeyLeft, 0},          {4, &inst.lowAlarmOn, 1, KeyKnobCcw, 0},
        {4, &inst.lowAlarmOn, 0, KeyLeft, 1},      {6, &inst.highAlarmOn, 1, KeyRight, 0},
        {6, &inst.highAlarmOn, 0, KeyKnobCw, 1},   {8, &inst.asiFilter, 0, KeyKnobCw, 1},
        {8, &inst.asiFilter, 2, KeyLeft, 0},       {8, &inst.asiFilter, 0, KeyKnobCcw, 2},
        {8, &inst.asiFilter, 2, KeyRight, 1},      {9, &inst.distZeroAuto, 0, KeyKnobCw, 1},
        {9, &inst.distZeroAuto, 1, KeyKnobCcw, 0}, {10, &inst.altitudeOnTop, 0, KeyLeft, 1},
        {10, &inst.altitudeOnTop, 1, KeyRight, 0},
    };
    for (uint8_t step : {1, 10}) {
        for (const Case& c : cases) {
            Editing(c.row);
            inst.adjustStep = step;
            *c.field = c.before;
            Press(ScreenAsiSetup, c.key);
            EXPECT_EQ(*c.field, c.after) << "row " << int{c.row} << " from " << int{c.before}
                                         << " key " << KeyName(c.key) << " step " << int{step};
            EXPECT_EQ(inst.menuItem, c.row);
        }
    }
    EXPECT_EQ(hookCalls[HookMaxValuesReset], 0u) << "only the unit row resets the maxima";
}

// Edit mode on row 0 or row 1 gives the edit keys nothing to change, and the sensor zero stays 0.
TEST_F(AsiSetupTest, EditKeysOnTheDoneAndZeroRowsDoNothing) {
    for (uint8_t row : {0, 1}) {
        for (uint8_t key : {KeyKnobCw, KeyKnobCcw, KeyLeft, KeyRight}) {
            Editing(row);
            Press(ScreenAsiSetup, key);
            EXPECT_EQ(inst.menuItem, row);
            EXPECT_EQ(inst.currentScreen, ScreenAsiSetup);
            EXPECT_EQ(inst.asiZero, 0u);
        }
    }
}

// With adjustStep 10 the unit still moves by one: clockwise goes 0→1→2→0, and Right goes the other
// way. There are six changes, so the reset hook runs six times and the maxima restart from the
// present airspeed 57 and altitude 1200.
TEST_F(AsiSetupTest, UnitStepsOneAtATimeWhateverTheStepAndResetsTheMaxima) {
    inst.adjustStep = 10;
    Editing(7);
    inst.airspeed = 57;
    inst.altitude = 1200;
    inst.maxAirspeed = 180;
    inst.maxAltitude = 9000;
    ExpectPresses<uint8_t>(ScreenAsiSetup, KeyKnobCw, inst.asiUnit, {1, 2, 0});
    ExpectPresses<uint8_t>(ScreenAsiSetup, KeyRight, inst.asiUnit, {2, 1, 0});
    EXPECT_EQ(hookCalls[HookMaxValuesReset], 6u);
    EXPECT_EQ(inst.maxAirspeed, 57u) << "the maxima restart from the present values";
    EXPECT_EQ(inst.maxAltitude, 1200);
}

// Changing mph to knots leaves 250 untouched until the KeyNone pass. That pass clamps the high
// alarm and takeoff speeds to 217, while the low alarm of 30 already lies in 14 to 217. Back in
// mph, 217 lies inside 16 to 250 and is kept.
TEST_F(AsiSetupTest, SpeedsKeepTheirNumberAndAreClampedOnTheNextPass) {
    inst.highAlarmSpeed = 250;
    inst.lowAlarmSpeed = 30;
    inst.takeoffSpeed = 240;
    Editing(7);
    Press(ScreenAsiSetup, KeyKnobCcw);  // mph to knots
    ASSERT_EQ(inst.asiUnit, 2);
    EXPECT_EQ(inst.highAlarmSpeed, 250u) << "the new limits apply from the next pass";
    Press(ScreenAsiSetup, KeyNone);
    EXPECT_EQ(inst.highAlarmSpeed, 217u);
    EXPECT_EQ(inst.lowAlarmSpeed, 30u);
    EXPECT_EQ(inst.takeoffSpeed, 217u);

    Press(ScreenAsiSetup, KeyLeft);  // knots to mph
    Press(ScreenAsiSetup, KeyNone);
    ASSERT_EQ(inst.asiUnit, 0);
    EXPECT_EQ(inst.highAlarmSpeed, 217u) << "217 knots stays 217, now mph";
}

// All three speeds are clamped to the same range for the unit, and even the largest uint32 value
// comes down to 250. No order between the low and high alarms is enforced.
TEST_F(AsiSetupTest, ClampHoldsEachSpeedInTheUnitLimitsAndNothingElse) {
    struct Case {
        uint8_t unit;
        uint32_t high, low, takeoff;
        uint32_t wantHigh, wantLow, wantTakeoff;
    } const cases[] = {
        {0, 251, 15, 4294967295u, 250, 16, 250},
        {1, 16, 403, 30, 26, 402, 30},
        {2, 0, 300, 14, 14, 217, 14},
        // The low alarm may lie above the high one.
        {0, 40, 200, 30, 40, 200, 30},
    };
    for (const Case& c : cases) {
        inst.asiUnit = c.unit;
        inst.highAlarmSpeed = c.high;
        inst.lowAlarmSpeed = c.low;
        inst.takeoffSpeed = c.takeoff;
        ClampAsiLimits();
        EXPECT_EQ(inst.highAlarmSpeed, c.wantHigh) << "unit " << int{c.unit};
        EXPECT_EQ(inst.lowAlarmSpeed, c.wantLow) << "unit " << int{c.unit};
        EXPECT_EQ(inst.takeoffSpeed, c.wantTakeoff) << "unit " << int{c.unit};
    }
}

// Only Left confirms the zero: it stores the present asiAdc of 412 as the zero, saves once, and
// shows the done message, which returns to row 1 of the setup page. Every other key goes straight
// back and changes nothing.
TEST_F(AsiSetupTest, OnlyTheLeftKeyZeroesTheSensor) {
    for (uint8_t key : {KeyEnter, KeyKnobCw, KeyKnobCcw, KeyRight}) {
        inst.menuItem = 1;
        inst.asiAdc = 412;
        Press(ScreenZeroAsiConfirm, key);
        EXPECT_EQ(inst.currentScreen, ScreenAsiSetup) << KeyName(key);
        EXPECT_EQ(inst.asiZero, 0u) << KeyName(key);
        EXPECT_EQ(inst.menuItem, 1);
    }
    EXPECT_EQ(hookCalls[HookSaveSettings], 0u);

    inst.asiAdc = 412;
    Press(ScreenZeroAsiConfirm, KeyLeft);
    EXPECT_EQ(inst.asiZero, 412u);
    EXPECT_EQ(hookCalls[HookSaveSettings], 1u);
    EXPECT_EQ(inst.returnScreen, ScreenAsiSetup);
    EXPECT_EQ(inst.currentScreen, ScreenMessageDone);
    EXPECT_EQ(inst.menuItem, 1) << "back on ZERO ASI after the message";
}

// Through the main loop, with the speeds clamped by the page's next pass.
using AsiSetupRunTest = SetupRunTest;

// The unit changes on the step after the click, and the clamp follows one step later. 250 lies in
// the km/h range of 26 to 402 and is kept; in knots it becomes 217 only on the second step.
TEST_F(AsiSetupRunTest, KnotsClampTheHighAlarmOnThePassAfterTheKey) {
    RunEditing(ScreenAsiSetup, 7);
    inst.highAlarmSpeed = 250;
    Button3Click();
    InstrumentStep();  // mph to km/h: 250 is inside 26 to 402
    EXPECT_EQ(inst.asiUnit, 1);
    InstrumentStep();
    EXPECT_EQ(inst.highAlarmSpeed, 250u);
    Button3Click();
    InstrumentStep();  // km/h to knots
    EXPECT_EQ(inst.asiUnit, 2);
    EXPECT_EQ(inst.highAlarmSpeed, 250u);
    InstrumentStep();
    EXPECT_EQ(inst.highAlarmSpeed, 217u);
    EXPECT_EQ(inst.lowAlarmSpeed, 30u);
}
