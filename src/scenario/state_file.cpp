/*
 * Saves and loads a whole run as snapshot text through ScenarioFiles, and changes the program
 * state, the host and the clock only once a file has parsed.
 */
#include "scenario/state_file.h"

#include "scenario/snapshot.h"

bool SaveStateFile(const std::string& path, const ScenarioHost& host, const SimClock& clock,
                   ScenarioFiles& files, std::string& error) {
    std::string text;
    if (!SnapshotText(CaptureSnapshot(host.Model(), clock), text, error)) {
        error = "cannot save " + path + ": " + error;
        return false;
    }
    return files.Write(path, text, false, error);
}

bool LoadStateFile(const std::string& path, ScenarioHost& host, SimClock& clock,
                   ScenarioFiles& files, std::string& error) {
    std::string text, why;
    // One byte past the limit is enough for the reader to refuse the file.
    if (!files.ReadUpTo(path, kMaxSnapshotBytes + 1, text, why)) {
        error = "cannot read " + path + ": " + why;
        return false;
    }
    Snapshot s;
    // Nothing has been applied yet, so a bad file leaves the state, host and clock as they were;
    // ParseSnapshot's message already starts with the path.
    if (!ParseSnapshot(text, path, s, error)) return false;
    ApplySnapshot(s);
    host.RestoreModel(s.host);
    clock = s.clock;
    return true;
}
