// Snapshots: the whole of a run in one readable JSON file, so that a run can
// stop, be looked at or passed on, and go on later in another program
// exactly where it stopped. Both hosts use it: the runner's `save state` and
// `load state`, and the window's Save and Load snapshot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/sequence.h"
#include "core/state.h"
#include "scenario/clock.h"
#include "scenario/scenario_host.h"

inline constexpr char kSnapshotFormat[] = "qtr5-snapshot";
inline constexpr int64_t kSnapshotVersion = 1;
// A real snapshot is about 10 KB and three levels deep: far larger or deeper
// text is refused before it is parsed.
inline constexpr std::size_t kMaxSnapshotBytes = std::size_t{1} << 20;
inline constexpr int kMaxSnapshotDepth = 16;
// What a message says after the file's name, at most.
inline constexpr std::size_t kMaxSnapshotMessage = 200;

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
// that names no screen, or anything ParseSnapshot would refuse (a clock
// beyond its limit), so that every file written can be read.
bool SnapshotText(const Snapshot& snapshot, std::string& text, std::string& error);

// Reads a snapshot from a file's text into `out`. False with a message
// "FILE: field NAME: what is wrong" (or "FILE: not JSON: ..." with the
// parser's position) when any part of it is bad; `out` is then unspecified.
// The message is one line whatever the file holds: bytes that are not
// printable are escaped, values are quoted in short excerpts, and what
// follows FILE is at most about kMaxSnapshotMessage bytes. Text over
// kMaxSnapshotBytes or nested deeper than kMaxSnapshotDepth is not parsed.
bool ParseSnapshot(const std::string& text, const std::string& file, Snapshot& out,
                   std::string& error);
