// Moving the sliders in real units: at once, or gliding linearly from what
// the instrument reads now to a wanted altitude and airspeed over a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fly/units.h"

struct SliderCounts {
    int32_t alt = 0;
    int32_t asi = 0;
};

// The counts that read 0 ft and 0 kt with the settings an ON loads: where a
// host puts its sliders for an aircraft on the ground (raw 0 reads 50,860 ft).
SliderCounts GroundCounts();

struct Glide {
    bool altitude = false;  // which channels move; the other stays
    bool airspeed = false;
    uint8_t altUnit = 0;
    uint8_t asiUnit = 0;
    double altFrom = 0, altTo = 0;  // in altUnit
    double asiFrom = 0, asiTo = 0;  // in asiUnit
    int64_t durationUs = 0;         // 0: at once
    SliderCounts from;              // the channels when it began
    // One line for each wanted value beyond reach, naming what it goes to.
    std::vector<std::string> notes;
};

// A glide from the channels' present counts. Each wanted value beyond reach
// is replaced by the nearest reachable one, with a note. With true airspeed
// the airspeed's reach is taken at the altitude the glide ends at.
Glide PlanGlide(const std::optional<RealValue>& altitude, const std::optional<RealValue>& airspeed,
                SliderCounts present, int64_t durationUs);

// Where the sliders stand `elapsedUs` into the glide: the counts that read
// the values interpolated linearly in real units, the end counts from the
// duration on. A channel that does not glide keeps its count from `from`.
SliderCounts GlideAt(const Glide& glide, int64_t elapsedUs);
