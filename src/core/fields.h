// The state record described field by field, in record order, so that the
// runner can set, compare and dump any field by its name.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Element `index` of a numeric field, widened; index 0 for a scalar.
int64_t ReadField(const FieldInfo& field, std::size_t index);
// Stores value into element `index`; false when it does not fit the type.
bool WriteField(const FieldInfo& field, std::size_t index, int64_t value);
