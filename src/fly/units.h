// Altitudes and airspeeds as a pilot writes them: 3000ft, 900m, 95kt,
// 110mph, 180km/h. The unit codes are the instrument's own (altUnit, asiUnit).
#pragma once

#include <cstdint>
#include <string>

enum class Quantity : uint8_t { Altitude, Airspeed };

struct RealValue {
    Quantity quantity = Quantity::Altitude;
    int64_t amount = 0;
    uint8_t unit = 0;  // altitude: 0 ft, 1 m; airspeed: 0 mph, 1 km/h, 2 kt
};

// The largest amount written; beyond it a value is surely a typing slip.
constexpr int64_t kMaxAmount = 999999;

// A whole number and its unit, without a space. Altitudes may be negative
// (below the QNH reference). False with a message saying what is expected.
bool ParseRealValue(Quantity quantity, const std::string& token, RealValue& value,
                    std::string& error);

// "ft", "m", "mph", "km/h", "kt".
const char* UnitName(Quantity quantity, uint8_t unit);

// "3000 ft", "95 kt".
std::string FormatAmount(Quantity quantity, int64_t amount, uint8_t unit);
