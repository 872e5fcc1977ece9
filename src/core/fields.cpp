/*
 * Describes the instrument record as a table of name, type, byte offset and element count, and
 * reads and writes fields through those offsets. FindField looks an entry up by name, and
 * ReadField and WriteField reach element index at offset plus index times the type's width. They
 * copy with memcpy, so no alignment is assumed. Screen and Text fields are reached through
 * ScreenField and TextField. The last two overloads act on the global record inst.
 */
#include "core/fields.h"

#include <cstring>

#include "core/state.h"

// One entry a line reads as the table it builds.
// clang-format off
#define QTR5_FIELD(name, type) \
    { #name, FieldType::type, offsetof(InstrumentState, name), 1 }
// count is the array's size over one element's size, so each element has its own index.
#define QTR5_ARRAY(name, type) \
    { #name, FieldType::type, offsetof(InstrumentState, name), \
      sizeof(InstrumentState::name) / sizeof(InstrumentState::name[0]) }
// clang-format on

const FieldInfo kFields[] = {
    QTR5_FIELD(menuItem, U8),
    QTR5_FIELD(editMode, U8),
    QTR5_ARRAY(logHours, U8),
    QTR5_ARRAY(logMinutes, U8),
    QTR5_ARRAY(frameBuffer, U8),
    QTR5_FIELD(pendingKey, U8),
    QTR5_FIELD(adjustStep, U8),
    QTR5_FIELD(altAdc, U32),
    QTR5_FIELD(asiAdc, U32),
    QTR5_FIELD(airspeed, U32),
    QTR5_FIELD(maxAirspeed, U32),
    QTR5_FIELD(distanceSum, U32),
    QTR5_FIELD(asiFilterAcc, U32),
    QTR5_FIELD(pressure, U32),
    QTR5_FIELD(altitude, I32),
    QTR5_FIELD(altitudeFt, I32),
    QTR5_FIELD(maxAltitude, I32),
    QTR5_FIELD(altFilterAcc, I32),
    QTR5_FIELD(asiAdcInput, I32),
    QTR5_FIELD(altAdcInput, I32),
    QTR5_FIELD(contrast, U8),
    QTR5_FIELD(backlight, U8),
    QTR5_FIELD(takeoffSpeed, U32),
    QTR5_FIELD(altUnit, U8),
    QTR5_FIELD(qnhUnit, U8),
    QTR5_FIELD(asiTas, U8),
    QTR5_FIELD(lowAlarmSpeed, U32),
    QTR5_FIELD(lowAlarmOn, U8),
    QTR5_FIELD(highAlarmSpeed, U32),
    QTR5_FIELD(highAlarmOn, U8),
    QTR5_FIELD(asiFilter, U8),
    QTR5_FIELD(asiUnit, U8),
    QTR5_FIELD(distZeroAuto, U8),
    QTR5_FIELD(hourFractDecimal, U8),
    QTR5_FIELD(flightAutoDetect, U8),
    QTR5_FIELD(asiCalPercent, U8),
    QTR5_FIELD(altCalOffset, I8),
    QTR5_FIELD(asiZero, U32),
    QTR5_FIELD(qnh, U32),
    QTR5_FIELD(altitudeOnTop, U8),
    QTR5_FIELD(currentScreen, Screen),
    QTR5_FIELD(returnScreen, Screen),
    QTR5_FIELD(menuTimeout, U8),
    QTR5_FIELD(slowTickCount, U8),
    QTR5_FIELD(blinkPhase, U8),
    QTR5_FIELD(blinkCount, U8),
    QTR5_FIELD(slowTick, U8),
    QTR5_FIELD(alarmActive, U8),
    QTR5_FIELD(calibrateEnabled, U8),
    QTR5_FIELD(alarmAcknowledged, U8),
    QTR5_FIELD(flightPassCount, U8),
    QTR5_FIELD(flightHours, U8),
    QTR5_FIELD(flightMinutes, U8),
    QTR5_FIELD(logMinuteCount, U8),
    QTR5_FIELD(logPending, U8),
    QTR5_FIELD(inFlight, U8),
    QTR5_FIELD(flightLogged, U8),
    QTR5_FIELD(landingCountdown, U8),
    QTR5_FIELD(logIndex, U8),
    QTR5_ARRAY(commLine, Text),
    QTR5_FIELD(powerOffRequest, U8),
};
// Derived from the table's size, so a line added to kFields counts itself.
const int kFieldCount = static_cast<int>(sizeof kFields / sizeof kFields[0]);

#undef QTR5_FIELD
#undef QTR5_ARRAY

// A linear strcmp scan, so name must not be null; the first entry with the name wins, and an
// unknown name gives null.
const FieldInfo* FindField(const char* name) {
    for (const FieldInfo& f : kFields)
        if (std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

namespace {
// Width is one element's size in bytes: 1 for U8, I8 and Text, and 4 for U32 and I32.
unsigned char* At(InstrumentState& st, const FieldInfo& field, std::size_t index,
                  std::size_t width) {
    return reinterpret_cast<unsigned char*>(&st) + field.offset + index * width;
}
const unsigned char* At(const InstrumentState& st, const FieldInfo& field, std::size_t index,
                        std::size_t width) {
    return reinterpret_cast<const unsigned char*>(&st) + field.offset + index * width;
}
}  // namespace

int64_t ReadField(const InstrumentState& st, const FieldInfo& field, std::size_t index) {
    switch (field.type) {
    case FieldType::U8: return *At(st, field, index, 1);
    // A stored byte 0xFF reads as -1 here but as 255 under U8.
    case FieldType::I8: {
        int8_t v;
        std::memcpy(&v, At(st, field, index, 1), 1);
        return v;
    }
    case FieldType::U32: {
        uint32_t v;
        std::memcpy(&v, At(st, field, index, 4), 4);
        return v;
    }
    case FieldType::I32: {
        int32_t v;
        std::memcpy(&v, At(st, field, index, 4), 4);
        return v;
    }
    // A text element reads as one unsigned byte; a Screen slot holds no number, so it reads 0.
    case FieldType::Text: return *At(st, field, index, 1);
    case FieldType::Screen: return 0;
    }
    return 0;
}

bool WriteField(InstrumentState& st, const FieldInfo& field, std::size_t index, int64_t value) {
    // An index at or past count is refused before anything is written.
    if (index >= field.count) return false;
    int64_t min = 0, max = 0;
    // Text elements take the U8 range, 0 to 255; Screen is refused on the next line whatever its
    // range.
    FieldTypeRange(field.type == FieldType::Text ? FieldType::U8 : field.type, min, max);
    // For example, 256 into a U8 field or -129 into an I8 one returns false and stores nothing.
    if (field.type == FieldType::Screen || value < min || value > max) return false;
    switch (field.type) {
    case FieldType::I8: {
        const int8_t v = static_cast<int8_t>(value);
        std::memcpy(At(st, field, index, 1), &v, 1);
        return true;
    }
    case FieldType::U32: {
        const uint32_t v = static_cast<uint32_t>(value);
        std::memcpy(At(st, field, index, 4), &v, 4);
        return true;
    }
    case FieldType::I32: {
        const int32_t v = static_cast<int32_t>(value);
        std::memcpy(At(st, field, index, 4), &v, 4);
        return true;
    }
    // U8 and Text land here: one byte, already checked to be 0 to 255.
    default: *At(st, field, index, 1) = static_cast<unsigned char>(value); return true;
    }
}

// The slot holds a function pointer, not a number, so it is read and assigned through this
// reference rather than through WriteField.
ScreenFn& ScreenField(InstrumentState& st, const FieldInfo& field) {
    return *reinterpret_cast<ScreenFn*>(At(st, field, 0, 1));
}

ScreenFn ScreenField(const InstrumentState& st, const FieldInfo& field) {
    return *reinterpret_cast<const ScreenFn*>(At(st, field, 0, 1));
}

// Points at the first of the text's field.count bytes.
char* TextField(InstrumentState& st, const FieldInfo& field) {
    return reinterpret_cast<char*>(At(st, field, 0, 1));
}

const char* TextField(const InstrumentState& st, const FieldInfo& field) {
    return reinterpret_cast<const char*>(At(st, field, 0, 1));
}

int64_t ReadField(const FieldInfo& field, std::size_t index) {
    return ReadField(inst, field, index);
}

bool WriteField(const FieldInfo& field, std::size_t index, int64_t value) {
    return WriteField(inst, field, index, value);
}
