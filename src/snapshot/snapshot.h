// Snapshots: the whole of a run in one readable JSON file, so that a run can
// stop, be looked at or passed on, and go on later in another program
// exactly where it stopped. Both hosts use it: the runner's `save state` and
// `load state`, and the window's Save and Load snapshot.
#pragma once

#include <cstdint>
#include <string>

#include "core/sequence.h"
#include "core/state.h"

inline constexpr char kSnapshotFormat[] = "qtr5-snapshot";
inline constexpr int64_t kSnapshotVersion = 1;

// The window as both hosts model it; the runner's start values are the
// window's at creation.
struct HostModel {
    bool lampBright = true;
    uint64_t commLines = 0;  // lines appended to the communication pane
    int32_t asiSlider = 1;
    int32_t altSlider = 1;
    std::string asiLabel = "0";
    std::string altLabel = "0";
    bool calibrate = false;
    bool keyFast = false;
    bool viewVisible = true;
};

// Where the host's time stands: microseconds since program start (timer
// ticks fall on every multiple of 100 ms), and the step schedule, the k-th
// step at anchor + k s / rate.
struct SimClock {
    int64_t nowUs = 0;
    bool stepsActive = false;
    int64_t anchorUs = 0;
    int64_t rate = 25;
    int64_t count = 0;
};

// Limits that keep the schedule's arithmetic within 64 bits.
inline constexpr int64_t kMaxClockUs = (int64_t{1} << 53) - 1;  // 285 years
inline constexpr int64_t kMaxStepCount = 9000000000000;
inline constexpr int64_t kMaxStepRate = 1000;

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
