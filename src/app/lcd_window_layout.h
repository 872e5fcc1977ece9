// The LCD window's arithmetic and colours, free of Qt: whole-number scales
// only, so every dot is a square block of device pixels and nothing blurs.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

// One look of the glass: lit dots, unlit dots, and the glass between dots
// and around the LCD. Colours are 0xRRGGBB.
struct LcdLook {
    const char* key;  // kept in the settings
    const char* name;
    uint32_t on;
    uint32_t off;
    uint32_t glass;
};

// The first look is the main window's: black on its light grey.
inline constexpr LcdLook kLcdLooks[] = {
    {"grey", "Grey, as the main window", 0x000000, 0xc8c8c8, 0xd6d6d6},
    {"transflective", "Green-grey transflective", 0x1e2a1c, 0x9aa888, 0xa9b698},
    {"blue", "White on blue", 0xf2f5ff, 0x2242b0, 0x1a3590},
};
inline constexpr int kLcdLookCount = static_cast<int>(std::size(kLcdLooks));

// Index into kLcdLooks, or -1 for a key no look has.
int FindLcdLook(std::string_view key);

// Logical pixels of glass on every side of the dots.
inline constexpr int kLcdWindowMargin = 8;
// Above the LCD, the alarm lamp: a strip this many dot rows high with the
// lamp, this many dots across, in its middle, so it grows with the LCD.
inline constexpr int kLcdLampRows = 8;
inline constexpr int kLcdLampDots = 5;
// Beyond any screen; a saved scale above it is damage, not a wish.
inline constexpr int kLcdMaxScale = 64;
inline constexpr int kLcdDefaultScale = 4;

// The client size that shows the lamp and the LCD at `scale` with the margin.
int LcdWindowWidth(int scale);
int LcdWindowHeight(int scale);
// The largest whole scale whose window fits width x height; 1 when even
// that does not fit, as a smaller LCD would be unreadable.
int LcdFitScale(int width, int height);
// Device pixels a dot's cell takes at `scale` on a screen with this pixel
// ratio: whole pixels, rounded down so the LCD never outgrows its window.
int LcdCell(int scale, double devicePixelRatio);
// Device pixels of glass at the right and bottom of each cell when the dot
// gap is on: about an eighth of the cell, none in cells too small to spare one.
int LcdDotGap(int cell, bool gapOn);
