/*
 * Parses the altitude, airspeed and fly commands into a FlyRequest and moves the sliders.
 * StartGlide plans from what the ADC inputs read now. The caller then calls FollowGlide with the
 * elapsed time, and it moves only the sliders in the glide, each through PlaceSlider.
 */
#include "scenario/fly_commands.h"

#include "core/state.h"
#include "fly/inverse.h"
#include "scenario/clock.h"
#include "scenario/probe.h"

bool ParseMoveNow(Quantity quantity, const std::vector<std::string>& args, FlyRequest& request,
                  std::string& error) {
    RealValue value;
    // args.at(0) throws on an empty list; only the slot for `quantity` is written.
    if (!ParseRealValue(quantity, args.at(0), value, error)) return false;
    (quantity == Quantity::Altitude ? request.altitude : request.airspeed) = value;
    return true;
}

bool ParseFly(const std::vector<std::string>& args, FlyRequest& request, std::string& error) {
    std::size_t at = 0;
    // Reads word pairs until "over". For example, "altitude 3000ft airspeed 95kt over 120s 20" has
    // pairs at 0 and 2, "over" at 4, and timing {"120s", "20"}.
    for (; at < args.size() && args[at] != "over"; at += 2) {
        const std::string& word = args[at];
        int64_t ms = 0;
        // A duration where a quantity name belongs means "over" was left out.
        if (ParseDuration(word, ms)) {
            error = "fly needs over before the duration: over " + word;
            return false;
        }
        if (word != "altitude" && word != "airspeed") {
            error = "fly takes altitude X, airspeed Y or both, then over DURATION; not '" +
                    Excerpt(word) + "'";
            return false;
        }
        const Quantity quantity = word == "altitude" ? Quantity::Altitude : Quantity::Airspeed;
        std::optional<RealValue>& slot =
            quantity == Quantity::Altitude ? request.altitude : request.airspeed;
        if (slot) {
            error = "fly names the " + word + " twice";
            return false;
        }
        // A quantity name as the last word has no value after it.
        if (at + 1 == args.size()) {
            error = "fly: " + word + " what? e.g. " +
                    (quantity == Quantity::Altitude ? "altitude 3000ft" : "airspeed 95kt");
            return false;
        }
        RealValue value;
        if (!ParseRealValue(quantity, args[at + 1], value, error)) return false;
        slot = value;
    }
    if (!request.altitude && !request.airspeed) {
        error = "fly needs altitude X, airspeed Y or both before over";
        return false;
    }
    // The loop ended without finding "over".
    if (at == args.size()) {
        error = "fly needs over DURATION at the end, e.g. over 120s";
        return false;
    }
    request.timing.assign(args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
    // One or two timing words are accepted here; their content is checked elsewhere.
    if (request.timing.empty() || request.timing.size() > 2) {
        error = "fly: over DURATION [PACE], e.g. over 120s or over 120s 20";
        return false;
    }
    return true;
}

Glide StartGlide(const FlyRequest& request, int64_t durationUs) {
    // The glide starts from the channels' current readings, not from the slider positions.
    return PlanGlide(request.altitude, request.airspeed, {inst.altAdcInput, inst.asiAdcInput},
                     durationUs);
}

void FollowGlide(const Glide& glide, int64_t elapsedUs, ScenarioHost& host) {
    const SliderCounts at = GlideAt(glide, elapsedUs);
    // Only quantities the glide moves are touched.
    if (glide.altitude) PlaceSlider(host, Slider::Alt, at.alt);
    if (glide.airspeed) PlaceSlider(host, Slider::Asi, at.asi);
}

void PlaceSlider(ScenarioHost& host, Slider slider, int32_t count) {
    const bool asi = slider == Slider::Asi;
    const int32_t standing = host.SliderPosition(slider);
    const int32_t channel = asi ? inst.asiAdcInput : inst.altAdcInput;
    // For example, a slider at 500 whose channel reads 0 after ON, with target 500, moves to 501
    // and then to 500. At kSliderMax the nudge goes down instead, to stay in range.
    if (standing == count && channel != count)
        host.MoveSlider(slider, count == kSliderMax ? count - 1 : count + 1);
    host.MoveSlider(slider, count);
}
