#include "frames/timeline.h"

#include <algorithm>
#include <cstring>

void FrameTimeline::Present(const uint8_t* frame, int64_t nowMs) {
    if (!entries_.empty()) {
        Entry& last = entries_.back();
        nowMs = std::max(nowMs, last.shownMs);
        if (std::memcmp(last.frame.data(), frame, kFrameBytes) == 0) return;
        if (nowMs - last.shownMs < kMinSpacingMs) {
            // Too brief to keep: the new picture takes over the last one's
            // start, and a flicker back to the picture before vanishes.
            if (entries_.size() > 1 &&
                std::memcmp(entries_[entries_.size() - 2].frame.data(), frame, kFrameBytes) == 0)
                entries_.pop_back();
            else
                std::memcpy(last.frame.data(), frame, kFrameBytes);
            return;
        }
    }
    Entry entry;
    std::memcpy(entry.frame.data(), frame, kFrameBytes);
    entry.shownMs = nowMs;
    entries_.push_back(entry);
    // The front is the frame that was showing when the kept span began.
    if (keepMs_ > 0)
        while (entries_.size() > 1 && entries_[1].shownMs <= nowMs - keepMs_) entries_.pop_front();
}

std::vector<ShownFrame> FrameTimeline::Shown(int64_t nowMs) const {
    std::vector<ShownFrame> shown;
    if (entries_.empty()) return shown;
    nowMs = std::max(nowMs, entries_.back().shownMs);
    const int64_t from = keepMs_ > 0 ? nowMs - keepMs_ : INT64_MIN;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const int64_t end = i + 1 < entries_.size() ? entries_[i + 1].shownMs : nowMs;
        if (end <= from) continue;
        const int64_t start = std::max(entries_[i].shownMs, from);
        shown.push_back({entries_[i].frame, end - start});
    }
    return shown;
}

void FrameTimeline::Settle(const std::function<void(const ShownFrame&)>& take) {
    // Only the last frame is ever replaced or dropped, and that only within
    // kMinSpacingMs of its start, so the one before it still waits for its
    // end.
    while (entries_.size() > 2) {
        take({entries_[0].frame, entries_[1].shownMs - entries_[0].shownMs});
        entries_.pop_front();
    }
}
