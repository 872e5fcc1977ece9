/*
 * Saves and restores the runner's state as snapshot text. Saving captures the host and a clock
 * built from the time and step schedule, then writes the text whole. Loading reads, parses and
 * applies a snapshot, then copies its host part and clock back into the caller's objects.
 */
#include "run/state_file.h"

#include "run/frame_io.h"
#include "snapshot/snapshot.h"

bool SaveStateFile(const std::string& path, const RunnerHost& host, int64_t nowUs,
                   const StepSchedule& schedule, std::string& error) {
    // The clock takes the current time and the schedule's fields in this order.
    const SimClock clock{nowUs, schedule.active, schedule.anchorUs, schedule.rate, schedule.count};
    std::string text;
    if (!SnapshotText(CaptureSnapshot(host, clock), text, error)) {
        error = "cannot save " + path + ": " + error;
        return false;
    }
    // No directories are created, so the file's directory must already exist.
    return WriteWholeFile(path, text, false, error);
}

bool LoadStateFile(const std::string& path, RunnerHost& host, int64_t& nowUs,
                   StepSchedule& schedule, std::string& error) {
    std::string text, why;
    if (!ReadWholeFile(path, text, why)) {
        error = "cannot read " + path + ": " + why;
        return false;
    }
    Snapshot s;
    // A read or parse failure returns before anything is applied, leaving the host and schedule
    // unchanged.
    if (!ParseSnapshot(text, path, s, error)) return false;
    ApplySnapshot(s);
    // Assigns only the HostModel part of the host, the controls a snapshot holds.
    static_cast<HostModel&>(host) = s.host;
    nowUs = s.clock.nowUs;
    schedule.active = s.clock.stepsActive;
    schedule.anchorUs = s.clock.anchorUs;
    schedule.rate = s.clock.rate;
    schedule.count = s.clock.count;
    return true;
}
