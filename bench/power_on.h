// The state most benchmarks start from: powered on, altitude slider at 3200,
// through the splash, `passes` main-loop passes run, then the airspeed slider
// at `airspeed` (1000 is above the default high alarm, 0 shows no alarm).
#pragma once

#include "core/sequence.h"
#include "core/state.h"

inline void PowerOnThroughSplash(int passes = 0, int airspeed = 1000) {
    ResetProgram();
    ResetSequence();
    TrackBar2Change(3200);
    Button1Click();
    for (int i = 0; i < 80 + passes; ++i) InstrumentStep();
    TrackBar1Change(airspeed);
}
