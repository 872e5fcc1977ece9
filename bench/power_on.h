// The state most benchmarks start from: powered on, altitude slider at 3200,
// through the splash, and `passes` main-loop passes run.
#pragma once

#include "core/sequence.h"
#include "core/state.h"

inline void PowerOnThroughSplash(int passes = 0) {
    ResetProgram();
    ResetSequence();
    TrackBar2Change(3200);
    Button1Click();
    for (int i = 0; i < 80 + passes; ++i) InstrumentStep();
    TrackBar1Change(1000);
}
