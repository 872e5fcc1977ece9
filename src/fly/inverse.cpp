#include "fly/inverse.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include "core/sequence.h"
#include "core/state.h"
#include "fly/glide.h"
#include "fly/units.h"
#include "sensors/sensors.h"

namespace {

// The chain runs on the one state record; this puts every field back, so a
// search leaves the instrument exactly as it found it.
class Scratch {
public:
    Scratch() : saved_(inst) {}
    ~Scratch() { inst = saved_; }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

private:
    InstrumentState saved_;
};

// An accumulator standing for 200000 ft. The raw altitude never passes the
// formula's scale, 145441 ft at zero pressure, so the filter restarts at the
// reading h with the accumulator at 8 h, which is where smoothing settles:
// (7 x 8h + 8h) / 8 = 8h.
constexpr int32_t kRestartAcc = 8 * 200000;

// On the scratch record only.
int32_t ReadAltitude(int32_t count, uint8_t altUnit) {
    inst.altAdcInput = count;
    inst.altUnit = altUnit;
    inst.altFilterAcc = kRestartAcc;
    UpdateAltitude();
    return inst.altitude;
}

// On the scratch record, after ReadAltitude has set the altitude the
// true-airspeed correction uses. FAST and SLOW settle with their accumulator
// at 2 and 4 times the count and from there pass the count on unchanged, as
// NONE does; so NONE gives the settled reading without waiting for it.
uint32_t ReadAirspeed(int32_t count, uint8_t asiUnit) {
    inst.asiAdcInput = count;
    inst.asiUnit = asiUnit;
    inst.asiFilter = 0;
    UpdateAirspeed();
    return inst.airspeed;
}

using Reading = std::function<int64_t(int32_t)>;

// Readings that never fall as the count rises, once multiplied by `sign` (the
// altitude falls as the pressure count rises): a binary search, 13 readings
// for each bound instead of all 4097.
Aim NearestMonotone(double wanted, const Reading& read, int sign) {
    const auto g = [&](int32_t count) { return sign * read(count); };
    const double target = sign * wanted;
    // The lowest count whose reading, times sign, is at least v.
    const auto lowerBound = [&](double v) {
        int32_t lo = 0, hi = kSliderMax + 1;
        while (lo < hi) {
            const int32_t mid = (lo + hi) / 2;
            if (static_cast<double>(g(mid)) >= v)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    const auto at = [&](int32_t count, bool outOfReach) {
        return Aim{count, read(count), outOfReach};
    };

    const int32_t above = lowerBound(target);
    if (above > kSliderMax) {
        const int64_t top = g(kSliderMax);
        return at(lowerBound(static_cast<double>(top)), true);
    }
    if (above == 0) return at(0, static_cast<double>(g(0)) > target);
    const int64_t gBelow = g(above - 1);
    const int64_t gAbove = g(above);
    // Nearer below, or as near: the lower counts win. Doubling the target is
    // exact, so a value midway is a tie, not a rounding accident.
    if (2 * target <= static_cast<double>(gBelow + gAbove))
        return at(lowerBound(static_cast<double>(gBelow)), false);
    return at(above, false);
}

}  // namespace

int32_t SettledAltitude(int32_t count, uint8_t altUnit) {
    Scratch scratch;
    return ReadAltitude(count, altUnit);
}

int32_t SettledAltitudeFeet(int32_t count) {
    Scratch scratch;
    ReadAltitude(count, 0);
    return inst.altitudeFt;
}

uint32_t SettledAirspeed(int32_t count, uint8_t asiUnit, int32_t altCount) {
    Scratch scratch;
    ReadAltitude(altCount, 0);
    return ReadAirspeed(count, asiUnit);
}

Aim AimAltitude(double wanted, uint8_t altUnit) {
    Scratch scratch;
    // More counts, more pressure, less altitude: falling all the way.
    return NearestMonotone(
        wanted, [altUnit](int32_t count) { return int64_t{ReadAltitude(count, altUnit)}; }, -1);
}

Aim AimAirspeed(double wanted, uint8_t asiUnit, int32_t altCount) {
    const bool smoothed = inst.asiFilter == 1 || inst.asiFilter == 2;
    Scratch scratch;
    ReadAltitude(altCount, 0);
    const auto read = [asiUnit](int32_t count) { return int64_t{ReadAirspeed(count, asiUnit)}; };
    // Every step of the chain keeps the order of the counts, the true-airspeed
    // correction too: it adds (altitudeFt / 100) x 175 / 100000 of the speed,
    // toward zero, so while that share is above -1 one more mph never reads
    // less, and from -1 down (about -57000 ft) every speed reads 0.
    Aim aim = NearestMonotone(wanted, read, 1);
    // FAST and SLOW round down: coming up to a steady count they rest one
    // count under it, so the lowest count of a run that reads alike would
    // show the reading below. The next one reads the same from either side.
    if (smoothed && aim.count > 0 && aim.count < kSliderMax && read(aim.count + 1) == aim.reading)
        ++aim.count;
    return aim;
}

std::string AltitudeReading(int32_t altCount) {
    return FormatAmount(Quantity::Altitude, SettledAltitude(altCount, inst.altUnit),
                        inst.altUnit == 1 ? 1 : 0);
}

std::string AirspeedReading(int32_t asiCount, int32_t altCount) {
    // A unit code the instrument does not know shows as its first, mph.
    const uint8_t unit = inst.asiUnit <= 2 ? inst.asiUnit : 0;
    return FormatAmount(Quantity::Airspeed, SettledAirspeed(asiCount, inst.asiUnit, altCount),
                        unit);
}

SliderCounts GroundCounts() {
    const Scratch scratch;
    uint64_t hooks[kHookCount];
    std::copy(std::begin(hookCalls), std::end(hookCalls), hooks);
    PowerOnReset();
    std::copy(std::begin(hooks), std::end(hooks), hookCalls);
    SliderCounts counts;
    counts.alt = AimAltitude(0, 0).count;
    counts.asi = AimAirspeed(0, 2, counts.alt).count;
    return counts;
}
