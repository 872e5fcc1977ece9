// From real units to slider counts: which position of a slider makes the
// instrument read a wanted altitude or airspeed with its present settings.
//
// Every reading here comes from the instrument's own chain (UpdateAltitude,
// UpdateAirspeed) run on the state record, which is put back afterwards: the
// live state is never changed and the chain is never copied.
#pragma once

#include <cstdint>
#include <string>

// The slider's travel; both channels read 0 to 4096.
constexpr int32_t kSliderMax = 4096;

// The altitude shown once the filter has settled with the altitude slider at
// `count`, in `altUnit` (0 feet, 1 metres), with the present QNH and offset.
int32_t SettledAltitude(int32_t count, uint8_t altUnit);

// The altitude in feet that goes with it: what the true-airspeed correction
// works from.
int32_t SettledAltitudeFeet(int32_t count);

// The airspeed shown once the filter has settled with the airspeed slider at
// `count` and the altitude slider at `altCount`, in `asiUnit` (0 mph, 1 km/h,
// 2 knots), with the present zero, calibration and IAS or TAS.
uint32_t SettledAirspeed(int32_t count, uint8_t asiUnit, int32_t altCount);

// A slider position found for a wanted value.
struct Aim {
    int32_t count = 0;        // the lowest count whose reading is nearest
    int64_t reading = 0;      // what that count reads
    bool outOfReach = false;  // the wanted value lies beyond every reading
};

// The count whose settled reading is nearest to `wanted`; between two equally
// near, the lower count. A value beyond reach gets the nearest end.
Aim AimAltitude(double wanted, uint8_t altUnit);

// The same for the airspeed, with one exception: under the FAST and SLOW
// filters a slider approached from below settles one count under, so of a
// run of counts that read alike the second is taken, which reads the same
// from either side (the lowest stays when it is 0 or alone).
Aim AimAirspeed(double wanted, uint8_t asiUnit, int32_t altCount);

// What a pair of slider counts settles on in the present display units, as
// the window's status bar and the page word it: "1100 ft", "122 mph".
std::string AltitudeReading(int32_t altCount);
std::string AirspeedReading(int32_t asiCount, int32_t altCount);
