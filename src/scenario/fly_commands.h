// The runner's commands in real units: `altitude 3000ft` and `airspeed 95kt`
// move a slider there now; `fly [altitude X] [airspeed Y] over DURATION
// [PACE]` glides them while time passes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fly/glide.h"
#include "fly/units.h"
#include "scenario/scenario_host.h"

struct FlyRequest {
    std::optional<RealValue> altitude;
    std::optional<RealValue> airspeed;
    std::vector<std::string> timing;  // fly: DURATION [PACE], checked as `run` checks them
};

// `altitude X` or `airspeed Y`: one value of that quantity.
bool ParseMoveNow(Quantity quantity, const std::vector<std::string>& args, FlyRequest& request,
                  std::string& error);

// The words of `fly`: altitude and airspeed in either order, each at most
// once, at least one of them, then `over` and the timing.
bool ParseFly(const std::vector<std::string>& args, FlyRequest& request, std::string& error);

// A glide from what the channels read now; durationUs 0 for at once.
Glide StartGlide(const FlyRequest& request, int64_t durationUs);

// The gliding sliders to where the glide stands `elapsedUs` after its start.
void FollowGlide(const Glide& glide, int64_t elapsedUs, ScenarioHost& host);

// Drags a slider so that its channel reads `count`. A slider already standing
// there while its channel reads otherwise (ON zeroes the airspeed channel and
// leaves the slider) sends no change of its own: it is nudged one count and
// back, as a user would.
void PlaceSlider(ScenarioHost& host, Slider slider, int32_t count);
