// What the instrument is doing, in plain words, for whoever watches it: the
// window's inspector, the runner, a browser page. Worked out from the state
// record and the run's progress alone, so every host says the same.
#pragma once

#include <string>
#include <vector>

#include "core/sequence.h"
#include "core/state.h"

// One sentence a line. Off or the splash: one line. Running: the pass and
// screen, the flight clock, the take-off detection while on the ground, and
// the speed alarm, speeds in the display's unit.
std::vector<std::string> ExplainInstrument(const InstrumentState& st, const Sequence& run);
