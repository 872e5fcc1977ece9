// Snapshots: the whole of a run in one readable JSON file, so that a run can
// stop, be looked at or passed on, and go on later in another program
// exactly where it stopped. Both hosts use it: the runner's `save state` and
// `load state`, and the window's Save and Load snapshot.
#pragma once

#include <cstdint>
#include <string>

#include "core/sequence.h"
#include "core/state.h"
#include "scenario/clock.h"
#include "scenario/scenario_host.h"

inline constexpr char kSnapshotFormat[] = "qtr5-snapshot";
inline constexpr int64_t kSnapshotVersion = 1;

struct Snapshot {
    InstrumentState inst{};
    Sequence seq{};
    uint64_t hooks[kHookCount]{};
    HostModel host;
    SimClock clock;
};

// The program's state now (inst, seq, hookCalls) with the host's part.
Snapshot CaptureSnapshot(const HostModel& host, const SimClock& clock);

// Puts inst, seq and hookCalls in place; the host applies its own part.
void ApplySnapshot(const Snapshot& snapshot);

// The snapshot as indented JSON with a final newline. False with a message
// ("field NAME: ...") when it cannot be written down: a screen reference
// that names no screen.
bool SnapshotText(const Snapshot& snapshot, std::string& text, std::string& error);

// Reads a snapshot from a file's text into `out`. False with a message
// "FILE: field NAME: what is wrong" (or "FILE: not JSON: ..." with the
// parser's position) when any part of it is bad; `out` is then unspecified.
bool ParseSnapshot(const std::string& text, const std::string& file, Snapshot& out,
                   std::string& error);
