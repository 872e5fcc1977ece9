// Replaying a script headless and keeping a hash of every frame presented,
// so a run can be compared frame by frame with another (a window, a replay,
// the same script played in pieces).
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/state.h"
#include "frames/disk_files.h"
#include "scenario/model_host.h"
#include "scenario/script.h"
#include "scenario/state_json.h"

// FNV-1a over the frame buffer.
inline uint64_t FrameHash() {
    uint64_t h = 14695981039346656037ull;
    for (const uint8_t byte : inst.frameBuffer) h = (h ^ byte) * 1099511628211ull;
    return h;
}

struct HashingHost : ModelHost {
    std::vector<uint64_t> frames;
    void PresentFrame() override { frames.push_back(FrameHash()); }
};

struct Played {
    int status = 0;
    std::vector<uint64_t> frames;
    std::string state;  // dump state at the end
    std::vector<PlayFailure> failures;
    std::string err;
    int64_t nowUs = 0;
};

// Plays a script from program start as the runner does, files on disk; with
// sliceUs, in pieces of that much simulated time and at most `budget` events
// a piece, as the window feeds the player. `after` is the host put back.
inline Played PlayHeadless(const ScriptSource& script, int64_t sliceUs = 0, int64_t budget = 0,
                           Host* after = nullptr) {
    ResetProgram();
    HashingHost host;
    SetHost(&host);
    std::ostringstream out, err;
    DiskFiles files;
    RunOptions options;
    options.quiet = true;
    options.files = &files;
    ScenarioPlayer player(host, options, out, err);
    if (player.Load({script})) {
        if (sliceUs == 0) {
            player.Advance(INT64_MAX);
        } else {
            for (int64_t until = sliceUs; player.Advance(until, budget);)
                if (player.NowUs() >= until) until += sliceUs;
        }
    }
    SetHost(after);
    return {player.Status(),   host.frames, StateJson(host),
            player.Failures(), err.str(),   player.NowUs()};
}
