/*
 * Parses and prints altitudes and airspeeds written as a whole number and a unit. ParseRealValue
 * splits a token into an optional leading minus, a run of digits and a unit suffix. It matches the
 * suffix against kSpellings for the asked quantity, rejects a negative airspeed and any amount
 * longer than six significant digits, and only then fills the RealValue. UnitName and FormatAmount
 * go the other way through the same table, so a unit code always prints as the first spelling
 * listed for it.
 */
#include "fly/units.h"

#include <algorithm>
#include <cctype>

namespace {

// One written form of a unit code; several forms may share a code, as "km/h" and "kmh" do.
struct Spelling {
    Quantity quantity;
    const char* written;
    uint8_t unit;
};

// Every spelling a value's unit may take; the first of each unit is its name.
constexpr Spelling kSpellings[] = {
    {Quantity::Altitude, "ft", 0},   {Quantity::Altitude, "m", 1},   {Quantity::Airspeed, "mph", 0},
    {Quantity::Airspeed, "km/h", 1}, {Quantity::Airspeed, "kmh", 1}, {Quantity::Airspeed, "kt", 2},
};

std::string Expected(Quantity quantity) {
    return quantity == Quantity::Altitude
               ? "an altitude is a whole number and ft or m, e.g. 3000ft or 900m"
               : "an airspeed is a whole number and kt, mph or km/h, e.g. 95kt, 110mph or "
                 "180km/h";
}

// Long tokens are cut and bytes that are not printable ASCII written as
// \xNN, so a message stays one readable line.
std::string Quoted(const std::string& token) {
    static const char kHex[] = "0123456789abcdef";
    std::string s = "'";
    // At most 24 bytes are shown; any byte outside 0x20 to 0x7e becomes \x and two lowercase hex
    // digits, so a tab shows as \x09.
    for (std::size_t i = 0; i < token.size() && i < 24; ++i) {
        const auto c = static_cast<unsigned char>(token[i]);
        if (c >= 0x20 && c < 0x7f) {
            s += static_cast<char>(c);
        } else {
            s += "\\x";
            s += kHex[c >> 4];
            s += kHex[c & 15];
        }
    }
    if (token.size() > 24) s += "...";
    return s + "'";
}

}  // namespace

bool ParseRealValue(Quantity quantity, const std::string& token, RealValue& value,
                    std::string& error) {
    // Only a minus is taken as a sign: "+5ft" has no leading digits and fails as unexpected.
    const bool negative = !token.empty() && token[0] == '-';
    const std::size_t start = negative ? 1 : 0;
    std::size_t end = start;
    while (end < token.size() && std::isdigit(static_cast<unsigned char>(token[end]))) ++end;
    const std::string digits = token.substr(start, end - start);
    // The unit is everything after the digits and must match exactly, so "3000 ft" and "3000FT"
    // are rejected.
    const std::string unit = token.substr(end);
    const Spelling* spelling = nullptr;
    for (const Spelling& s : kSpellings)
        if (s.quantity == quantity && unit == s.written) spelling = &s;
    if (digits.empty() || spelling == nullptr) {
        error = Expected(quantity) + ", not " + Quoted(token);
        return false;
    }
    if (negative && quantity == Quantity::Airspeed) {
        error = "an airspeed is not below zero: " + Quoted(token);
        return false;
    }
    // Leading zeros are not counted: "0001000ft" has four significant digits. An all-zero run
    // makes find return npos, which clamps to the size. Six digits let 999999 through and stop
    // 1000000, which matches kMaxAmount.
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    if (digits.size() - first > 6) {
        error = Quoted(token) + " is too far for the instrument (at most " +
                std::to_string(kMaxAmount) + " " + spelling->written + ")";
        return false;
    }
    value.quantity = quantity;
    value.unit = spelling->unit;
    // All zeros give 0 without stoll. Otherwise at most six digits reach stoll, so it cannot
    // overflow, and "-0ft" is 0.
    value.amount = first == digits.size() ? 0 : std::stoll(digits.substr(first));
    if (negative) value.amount = -value.amount;
    return true;
}

const char* UnitName(Quantity quantity, uint8_t unit) {
    for (const Spelling& s : kSpellings)
        if (s.quantity == quantity && s.unit == unit) return s.written;
    return "?";
}

std::string FormatAmount(Quantity quantity, int64_t amount, uint8_t unit) {
    return std::to_string(amount) + " " + UnitName(quantity, unit);
}
