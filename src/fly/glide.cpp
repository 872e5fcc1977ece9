/*
 * Plans and plays a glide of the sliders. PlanGlide clamps the present counts and takes their
 * settled readings as the start. It aims each wanted value, and one beyond reach is replaced by
 * the nearest reading, with a note. GlideAt interpolates the readings in real units and asks the
 * aiming functions for counts. It does altitude first, because the airspeed count is found at the
 * altitude count.
 */
#include "fly/glide.h"

#include <algorithm>

#include "fly/inverse.h"

namespace {

// A count outside 0 to kSliderMax, a negative one for example, is pulled to the nearest end.
int32_t Clamped(int32_t count) { return std::clamp(count, 0, kSliderMax); }

std::string OutOfReach(const RealValue& wanted, const Aim& aim) {
    const char* what = wanted.quantity == Quantity::Altitude ? "altitude " : "airspeed ";
    return what + FormatAmount(wanted.quantity, wanted.amount, wanted.unit) +
           " is out of reach: " + FormatAmount(wanted.quantity, aim.reading, wanted.unit) +
           " (slider " + std::to_string(aim.count) + ") is the nearest";
}

// Linear in time: from 100 to 300, 250000 us of 1000000 us gives 150. The end is tested first, so
// a zero duration gives to at once, even at elapsed 0.
double Along(double from, double to, int64_t elapsedUs, int64_t durationUs) {
    if (elapsedUs >= durationUs) return to;
    if (elapsedUs <= 0) return from;
    return from + (to - from) * static_cast<double>(elapsedUs) / static_cast<double>(durationUs);
}

}  // namespace

Glide PlanGlide(const std::optional<RealValue>& altitude, const std::optional<RealValue>& airspeed,
                SliderCounts present, int64_t durationUs) {
    Glide g;
    g.from = {Clamped(present.alt), Clamped(present.asi)};
    // A negative duration becomes 0, which means at once.
    g.durationUs = std::max<int64_t>(durationUs, 0);
    // This is the altitude count the airspeed's reach is judged at: the start count, unless
    // altitude glides too.
    int32_t altEnd = g.from.alt;
    if (altitude) {
        g.altitude = true;
        g.altUnit = altitude->unit;
        g.altFrom = SettledAltitude(g.from.alt, g.altUnit);
        const Aim aim = AimAltitude(static_cast<double>(altitude->amount), g.altUnit);
        // Ending on the nearest reachable reading keeps every interpolated value within what the
        // sliders can show.
        g.altTo = aim.outOfReach ? static_cast<double>(aim.reading)
                                 : static_cast<double>(altitude->amount);
        if (aim.outOfReach) g.notes.push_back(OutOfReach(*altitude, aim));
        altEnd = aim.count;
    }
    if (airspeed) {
        g.airspeed = true;
        g.asiUnit = airspeed->unit;
        g.asiFrom = SettledAirspeed(g.from.asi, g.asiUnit, g.from.alt);
        const Aim aim = AimAirspeed(static_cast<double>(airspeed->amount), g.asiUnit, altEnd);
        g.asiTo = aim.outOfReach ? static_cast<double>(aim.reading)
                                 : static_cast<double>(airspeed->amount);
        if (aim.outOfReach) g.notes.push_back(OutOfReach(*airspeed, aim));
    }
    return g;
}

// A slider that already reads the value stays: on a run of counts that read
// alike, the lowest is only the choice for a slider that has to move.
SliderCounts GlideAt(const Glide& glide, int64_t elapsedUs) {
    SliderCounts at = glide.from;
    if (glide.altitude) {
        const Aim aim = AimAltitude(Along(glide.altFrom, glide.altTo, elapsedUs, glide.durationUs),
                                    glide.altUnit);
        // Altitude moves only once the interpolated value reads differently from the start.
        if (static_cast<double>(aim.reading) != glide.altFrom) at.alt = aim.count;
    }
    if (glide.airspeed) {
        const Aim aim = AimAirspeed(Along(glide.asiFrom, glide.asiTo, elapsedUs, glide.durationUs),
                                    glide.asiUnit, at.alt);
        // Airspeed is aimed again whenever altitude moved, because its count is taken at the
        // altitude count.
        if (at.alt != glide.from.alt || static_cast<double>(aim.reading) != glide.asiFrom)
            at.asi = aim.count;
    }
    return at;
}
