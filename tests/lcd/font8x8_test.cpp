/*
 * Pins the 8x8 and small font tables. The tests fix chosen glyphs byte for byte, check which
 * glyphs reach the spacing row and column, and check that every glyph is non-blank and unique.
 * Both tables start at code 32, with one byte per column: 8 bytes per glyph in font8x8 and 5 in
 * smallFont.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "lcd/lcd.h"

namespace {

// One expected glyph: its character code and its Width column bytes.
template <std::size_t Width>
struct Row {
    int code;
    std::array<uint8_t, Width> bytes;
};

// Copies glyph `code` out of a table that starts at code 32. For example, code 48 in font8x8
// starts at 8*16 = 128. Codes below 32 would read before the table.
template <std::size_t Width>
std::array<uint8_t, Width> GlyphBytes(const uint8_t* table, int code) {
    std::array<uint8_t, Width> bytes{};
    // The row arrays compare directly with EXPECT_EQ because both are std::array.
    std::memcpy(bytes.data(), table + Width * (code - 32), Width);
    return bytes;
}

}  // namespace

TEST(FontTables, Font8x8MatchesTheFixedRows) {
    const Row<8> rows[] = {
        {32, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {48, {0x3E, 0x7F, 0x41, 0x41, 0x41, 0x7F, 0x3E, 0x00}},
        {65, {0x7C, 0x7E, 0x13, 0x11, 0x13, 0x7E, 0x7C, 0x00}},
        {95, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
        {123, {0x20, 0x30, 0x38, 0x3C, 0x38, 0x30, 0x20, 0x00}},
        {124, {0x00, 0x00, 0x06, 0x09, 0x09, 0x06, 0x00, 0x00}},
        {125, {0x04, 0x0C, 0x1C, 0x3C, 0x1C, 0x0C, 0x04, 0x00}},
        {126, {0x1C, 0x3E, 0x63, 0x63, 0x63, 0x2A, 0x0C, 0x0E}},
    };
    for (const Row<8>& row : rows)
        EXPECT_EQ(GlyphBytes<8>(font8x8, row.code), row.bytes) << "code " << row.code;
}

TEST(FontTables, SmallFontMatchesTheFixedRows) {
    const Row<5> rows[] = {
        {32, {0x00, 0x00, 0x00, 0x00, 0x00}},  {46, {0x00, 0x03, 0x03, 0x00, 0x00}},
        {49, {0x00, 0x21, 0x7F, 0x01, 0x00}},  {65, {0x3F, 0x48, 0x48, 0x48, 0x3F}},
        {124, {0x00, 0x30, 0x48, 0x48, 0x30}}, {125, {0x39, 0x46, 0x40, 0x46, 0x39}},
    };
    for (const Row<5>& row : rows)
        EXPECT_EQ(GlyphBytes<5>(smallFont, row.code), row.bytes) << "code " << row.code;
}

// Row 7 and column 7 space characters and lines; only these glyphs reach them.
TEST(FontTables, Font8x8KeepsRowSevenAndColumnSevenForSpacing) {
    std::set<int> inRow7;
    std::set<int> inColumn7;
    // Codes 32 to 131 are the 100 glyphs of font8x8, including the four past 127.
    for (int code = 32; code <= 131; ++code) {
        const uint8_t* glyph = &font8x8[8 * (code - 32)];
        // Bit 7 of any column byte is a dot in row 7.
        for (int i = 0; i < 8; ++i)
            if (glyph[i] & 0x80) inRow7.insert(code);
        // Byte 7 is the whole of column 7.
        if (glyph[7] != 0) inColumn7.insert(code);
    }
    EXPECT_EQ(inRow7, (std::set<int>{',', ';', 'Q', '_', 'j', 'p', 'q', 'y', 128, 129, 130, 131}));
    EXPECT_EQ(inColumn7, (std::set<int>{'Y', '\\', '_', 126}));
}

TEST(FontTables, SmallFontLeavesTheRowAboveEveryGlyphBlank) {
    // 480 bytes are 96 glyphs of 5 columns, codes 32 to 127. Bit 7 of every byte must be clear.
    for (int n = 0; n < 480; ++n) EXPECT_EQ(smallFont[n] & 0x80, 0) << "byte " << n;
}

// Catches a glyph left blank or pasted twice; the second omega is meant.
TEST(FontTables, EveryGlyphIsDrawnAndDistinct) {
    struct Font {
        const char* name;
        const uint8_t* table;
        int width;
        int lastCode;
    } const fonts[] = {{"8x8", font8x8, 8, 131}, {"small", smallFont, 5, 127}};
    for (const Font& font : fonts) {
        std::set<std::vector<uint8_t>> seen;
        // Starts at 33 because the space is meant to be blank.
        for (int code = 33; code <= font.lastCode; ++code) {
            const uint8_t* glyph = font.table + font.width * (code - 32);
            std::vector<uint8_t> bytes(glyph, glyph + font.width);
            EXPECT_NE(bytes, std::vector<uint8_t>(font.width, 0)) << font.name << " code " << code;
            // Code 127 of the small font must repeat code 125's bytes. It skips the uniqueness
            // set, so it isn't reported as a repeat.
            if (font.table == smallFont && code == 127) {
                const uint8_t* omega = &smallFont[5 * (125 - 32)];
                EXPECT_EQ(bytes, std::vector<uint8_t>(omega, omega + 5)) << "code 127 is the omega";
                continue;
            }
            EXPECT_TRUE(seen.insert(bytes).second) << font.name << " code " << code << " repeats";
        }
    }
}
