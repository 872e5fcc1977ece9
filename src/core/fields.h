// The state record described field by field, in record order, so that the
// runner can set, compare and dump any field by its name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/state.h"

enum class FieldType : uint8_t { U8, I8, U32, I32, Screen, Text };

// What a number of the type can hold; 0 to 0 for screens and text.
constexpr void FieldTypeRange(FieldType type, int64_t& min, int64_t& max) {
    switch (type) {
    case FieldType::U8: min = 0, max = 255; return;
    case FieldType::I8: min = -128, max = 127; return;
    case FieldType::U32: min = 0, max = 0xFFFFFFFFll; return;
    case FieldType::I32: min = INT32_MIN, max = INT32_MAX; return;
    case FieldType::Screen:
    case FieldType::Text: min = max = 0; return;
    }
}

struct FieldInfo {
    const char* name;
    FieldType type;
    std::size_t offset;  // within InstrumentState
    std::size_t count;   // elements; 1 for a scalar, the size for arrays and text
};

extern const FieldInfo kFields[];
extern const int kFieldCount;

const FieldInfo* FindField(const char* name);

// The frame buffer is written down as a picture, not as numbers.
inline bool IsFrameBuffer(const FieldInfo& field) {
    return field.offset == offsetof(InstrumentState, frameBuffer);
}

// Element `index` of a numeric field of `st`, widened; index 0 for a scalar.
int64_t ReadField(const InstrumentState& st, const FieldInfo& field, std::size_t index);
// Stores value into element `index`; false when it does not fit the type.
bool WriteField(InstrumentState& st, const FieldInfo& field, std::size_t index, int64_t value);
// A Screen field's slot, and a Text field's bytes (field.count of them).
ScreenFn& ScreenField(InstrumentState& st, const FieldInfo& field);
ScreenFn ScreenField(const InstrumentState& st, const FieldInfo& field);
char* TextField(InstrumentState& st, const FieldInfo& field);
const char* TextField(const InstrumentState& st, const FieldInfo& field);

// The same on the instrument's own record, inst.
int64_t ReadField(const FieldInfo& field, std::size_t index);
bool WriteField(const FieldInfo& field, std::size_t index, int64_t value);
