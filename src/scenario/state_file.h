// `save state FILE` and `load state FILE`: a whole run, the host's controls
// and the simulated clock included, as a snapshot file.
#pragma once

#include <string>

#include "scenario/clock.h"
#include "scenario/files.h"
#include "scenario/scenario_host.h"

// Writes the snapshot whole or not at all; false with a message naming the
// path.
bool SaveStateFile(const std::string& path, const ScenarioHost& host, const SimClock& clock,
                   ScenarioFiles& files, std::string& error);

// Reads and checks the whole file first; only a good one changes the program
// state, the host and the clock. False with a message naming the path and
// the field.
bool LoadStateFile(const std::string& path, ScenarioHost& host, SimClock& clock,
                   ScenarioFiles& files, std::string& error);
