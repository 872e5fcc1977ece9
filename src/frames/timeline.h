// LCD frames over time, for recordings and the rolling history: only frames
// that differ from the one before are kept, each with the time it was first
// shown. Times are milliseconds on the host's clock, passed in; nothing here
// reads a clock.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "core/state.h"

// One frame buffer in the instrument's page layout.
using LcdFrame = std::array<uint8_t, kFrameBytes>;

// A frame and how long it stayed on the screen.
struct ShownFrame {
    LcdFrame frame;
    int64_t durationMs;
};

class FrameTimeline {
public:
    // Frames closer together than this replace one another: no viewer shows
    // them apart, and it bounds the memory an unpaced run can take.
    static constexpr int64_t kMinSpacingMs = 20;

    // keepMs 0 keeps everything; otherwise only what was on the screen
    // during the last keepMs.
    explicit FrameTimeline(int64_t keepMs = 0) : keepMs_(keepMs) {}

    // Forgets every frame; the next one presented starts the timeline.
    void Clear() { entries_.clear(); }
    // A frame on the screen from nowMs on. A time earlier than the last one
    // counts as the last one.
    void Present(const uint8_t* frame, int64_t nowMs);
    bool Empty() const { return entries_.empty(); }
    std::size_t Size() const { return entries_.size(); }
    // When the first frame kept was shown; 0 when empty.
    int64_t StartMs() const { return entries_.empty() ? 0 : entries_.front().shownMs; }
    // The frames up to nowMs, each with its time on the screen; the last one
    // lasts until nowMs. With keepMs, the first starts no earlier than
    // nowMs - keepMs. The durations add up to nowMs minus the start.
    std::vector<ShownFrame> Shown(int64_t nowMs) const;
    // For a recording written as it goes, on a timeline that keeps
    // everything and is presented times that never go back: hands over,
    // oldest first, the frames nothing presented later can change (all but
    // the last two) with their durations, and forgets them. Shown then gives
    // the rest.
    void Settle(const std::function<void(const ShownFrame&)>& take);

private:
    struct Entry {
        LcdFrame frame;
        int64_t shownMs;
    };
    std::deque<Entry> entries_;
    int64_t keepMs_;
};
