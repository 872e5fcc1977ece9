// The runner's window that also keeps a hash of every frame presented, so a
// run can be compared frame by frame with another (a window, a replay).
#pragma once

#include <cstdint>
#include <vector>

#include "core/state.h"
#include "scenario/model_host.h"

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
