// `save state FILE` and `load state FILE`: the runner's whole run, its
// modelled window and simulated clock included, as a snapshot file.
#pragma once

#include <cstdint>
#include <string>

#include "run/pacing.h"
#include "run/runner_host.h"

// Writes the snapshot whole or not at all; false with a message naming the
// path.
bool SaveStateFile(const std::string& path, const RunnerHost& host, int64_t nowUs,
                   const StepSchedule& schedule, std::string& error);

// Reads and checks the whole file first; only a good one changes the program
// state, the host, the clock and the schedule. False with a message naming
// the path and the field.
bool LoadStateFile(const std::string& path, RunnerHost& host, int64_t& nowUs,
                   StepSchedule& schedule, std::string& error);
