#include <cstddef>
#include <cstdint>

#include "lcd/lcd.h"
#include "lcd/observer.h"
#include "lcd/work_text.h"

namespace {

constexpr uint8_t kFirstCode = 32;
constexpr uint8_t kLast8x8Code = 131;
constexpr uint8_t kLastSmallCode = 127;

// The glyph of a character, or nullptr for a code the font does not hold.
const uint8_t* Glyph8x8(char c) {
    const auto code = static_cast<uint8_t>(c);
    if (code < kFirstCode || code > kLast8x8Code) return nullptr;
    return &font8x8[8 * (code - kFirstCode)];
}

const uint8_t* GlyphSmall(char c) {
    const auto code = static_cast<uint8_t>(c);
    if (code < kFirstCode || code > kLastSmallCode) return nullptr;
    return &smallFont[5 * (code - kFirstCode)];
}

// Writes the rows `cell` of one screen column from `dark`, both bit masks
// with bit 0 at row `page` * 8: rows of `cell` dark where `dark` says, light
// elsewhere, or (transparent) dark dots added and nothing else touched.
void WriteColumn(uint8_t x, int page, uint32_t cell, uint32_t dark, bool transparent) {
    for (; cell != 0 && page < kLcdHeight / 8; ++page, cell >>= 8, dark >>= 8) {
        uint8_t& byte = inst.frameBuffer[page * kLcdWidth + x];
        const auto rows = static_cast<uint8_t>(cell);
        const auto set = static_cast<uint8_t>(dark & cell);
        byte = transparent ? static_cast<uint8_t>(byte | set)
                           : static_cast<uint8_t>((byte & ~rows) | set);
    }
}

// Transparent: only glyph dots are set. Inverse: the whole cell is rewritten,
// glyph light on dark.
void Cell8x8(uint8_t x, uint8_t y, const uint8_t* glyph, bool inverse) {
    if (y + 8 <= kLcdHeight) {
        // Every row on the screen: a column at a time, whole bytes.
        const int shift = y % 8;
        for (uint8_t i = 0; i < 8; ++i) {
            const auto px = static_cast<uint8_t>(x + i);
            if (px >= kLcdWidth) continue;
            const uint32_t dark = inverse ? ~uint32_t{glyph[i]} : glyph[i];
            WriteColumn(px, y / 8, 0xffu << shift, dark << shift, !inverse);
        }
        return;
    }
    for (uint8_t i = 0; i < 8; ++i)
        for (uint8_t k = 0; k < 8; ++k) {
            const auto px = static_cast<uint8_t>(x + i);
            const auto py = static_cast<uint8_t>(y + k);
            if (glyph[i] & bitMask[k])
                LcdPutPixel(px, py, inverse ? 0 : 1);
            else if (inverse)
                LcdPutPixel(px, py, 1);
        }
}

// Each bit of a glyph column twice: bit k to bits 2k and 2k + 1.
uint32_t Doubled(uint8_t column) {
    uint32_t doubled = 0;
    for (int k = 0; k < 8; ++k)
        if (column & (1u << k)) doubled |= 3u << (2 * k);
    return doubled;
}

// Each glyph row becomes two screen rows; light glyph dots are never touched.
void CellDoubleHeight(uint8_t x, uint8_t y, const uint8_t* glyph, DrawMode mode) {
    if (y + 16 <= kLcdHeight && (mode == 0 || mode == 1)) {
        // Every row on the screen: only the glyph's dots change, to `mode`.
        const int shift = y % 8;
        for (uint8_t i = 0; i < 8; ++i) {
            const auto px = static_cast<uint8_t>(x + i);
            if (px >= kLcdWidth || glyph[i] == 0) continue;
            const uint32_t dots = Doubled(glyph[i]) << shift;
            WriteColumn(px, y / 8, dots, mode == 1 ? dots : 0, false);
        }
        return;
    }
    for (uint8_t i = 0; i < 8; ++i)
        for (uint8_t k = 0; k < 8; ++k) {
            if (!(glyph[i] & bitMask[k])) continue;
            const auto px = static_cast<uint8_t>(x + i);
            LcdPutPixel(px, static_cast<uint8_t>(y + 2 * k), mode);
            LcdPutPixel(px, static_cast<uint8_t>(y + 2 * k + 1), mode);
        }
}

// Six columns (the sixth blank) by eight rows from the row above the glyph.
// Inverted, the light dots are set and the glyph's own dots left alone.
void CellSmall(uint8_t x, uint8_t y, const uint8_t* glyph, bool inverted) {
    for (uint8_t i = 0; i < 6; ++i) {
        const uint8_t column = i < 5 ? glyph[i] : 0;
        for (uint8_t k = 0; k < 8; ++k) {
            const bool dark = (column >> (7 - k)) & 1;
            if (dark != inverted)
                LcdPutPixel(static_cast<uint8_t>(x + i), static_cast<uint8_t>(y + k - 1), 1);
        }
    }
}

}  // namespace

// A code without a glyph draws nothing but still takes its cell.
void LcdText(uint8_t x, uint8_t y, const char* text, uint8_t doubleHeight, DrawMode drawMode,
             uint8_t inverse) {
    // Double height draws nothing in mode 2, and inverts by clearing in mode 0.
    if (lcdText.on && (doubleHeight != 1 || drawMode <= 1)) [[unlikely]]
        ObserveText(x, y, text, doubleHeight == 1 ? TextFont::Double : TextFont::Font8x8,
                    doubleHeight == 1 ? drawMode == 0 : inverse == 1);
    for (const char* c = text; *c != '\0'; ++c) {
        if (const uint8_t* glyph = Glyph8x8(*c)) {
            if (doubleHeight != 1)
                Cell8x8(x, y, glyph, inverse == 1);
            else if (drawMode == 0 || drawMode == 1)
                CellDoubleHeight(x, y, glyph, drawMode);
        }
        x = static_cast<uint8_t>(x + 8);
    }
}

void LcdTextCentred(uint8_t x, uint8_t y, const char* text, uint8_t doubleHeight, DrawMode drawMode,
                    uint8_t inverse) {
    LcdText(static_cast<uint8_t>(x - 4 * TextLength(text)), y, text, doubleHeight, drawMode,
            inverse);
}

void LcdTextConst(uint8_t x, uint8_t y, const char* text, uint8_t doubleHeight, DrawMode drawMode,
                  uint8_t inverse) {
    WorkText copy(text);
    LcdText(x, y, copy.text, doubleHeight, drawMode, inverse);
}

void LcdTextCentredConst(uint8_t x, uint8_t y, const char* text, uint8_t doubleHeight,
                         DrawMode drawMode, uint8_t inverse) {
    WorkText copy(text);
    LcdTextCentred(x, y, copy.text, doubleHeight, drawMode, inverse);
}

void LcdSmallText(uint8_t x, uint8_t y, const char* text, uint8_t inverseFrom) {
    if (lcdText.on) [[unlikely]]
        ObserveText(x, y, text, TextFont::Small, inverseFrom < TextLength(text));
    bool inverted = false;
    std::size_t n = 0;
    for (const char* c = text; *c != '\0'; ++c, ++n) {
        if (n == inverseFrom) inverted = true;
        if (const uint8_t* glyph = GlyphSmall(*c)) CellSmall(x, y, glyph, inverted);
        x = static_cast<uint8_t>(x + 6);
    }
}

void LcdSmallTextCentred(uint8_t x, uint8_t y, const char* text, uint8_t inverseFrom) {
    LcdSmallText(static_cast<uint8_t>(x - 3 * TextLength(text)), y, text, inverseFrom);
}

void LcdSmallTextConst(uint8_t x, uint8_t y, const char* text, uint8_t inverseFrom) {
    WorkText copy(text);
    LcdSmallText(x, y, copy.text, inverseFrom);
}

void LcdSmallTextCentredConst(uint8_t x, uint8_t y, const char* text, uint8_t inverseFrom) {
    WorkText copy(text);
    LcdSmallTextCentred(x, y, copy.text, inverseFrom);
}
