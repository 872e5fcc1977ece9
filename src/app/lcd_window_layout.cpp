/*
 * Finds a look by its settings key and converts between a whole-number dot scale and the window's
 * client size. It also turns a scale into device pixels per dot cell and works out the dot gap
 * inside that cell.
 */
#include "app/lcd_window_layout.h"

#include <algorithm>
#include <cmath>

#include "core/state.h"

int FindLcdLook(std::string_view key) {
    for (int i = 0; i < kLcdLookCount; ++i)
        if (key == kLcdLooks[i].key) return i;
    return -1;
}

int LcdWindowWidth(int scale) { return kLcdWidth * scale + 2 * kLcdWindowMargin; }
int LcdWindowHeight(int scale) {
    return (kLcdLampRows + kLcdHeight) * scale + 2 * kLcdWindowMargin;
}

int LcdFitScale(int width, int height) {
    const int across = (width - 2 * kLcdWindowMargin) / kLcdWidth;
    const int down = (height - 2 * kLcdWindowMargin) / (kLcdLampRows + kLcdHeight);
    return std::clamp(std::min(across, down), 1, kLcdMaxScale);
}

int LcdCell(int scale, double devicePixelRatio) {
    // The tiny epsilon stops a product that should be whole from flooring one short; a fractional
    // one still rounds down, e.g. scale 2 at ratio 1.25 gives 2.5, so 2.
    return std::max(1, static_cast<int>(std::floor(scale * devicePixelRatio + 1e-9)));
}

int LcdDotGap(int cell, bool gapOn) {
    if (!gapOn || cell < 3) return 0;
    return std::max(1, cell / 8);
}
