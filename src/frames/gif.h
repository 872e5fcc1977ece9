// Animated GIFs of the LCD: two colours, one image per picture shown, each
// lasting as long as it was on the screen. Plain C++ over giflib, for the
// window and for anything else that has frames and their times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frames/timeline.h"

struct GifColour {
    uint8_t r, g, b;
};

struct GifStyle {
    int scale = 2;  // each dot scale x scale pixels: 1, 2, 4 or 8
    GifColour dark{0, 0, 0};
    GifColour background{200, 200, 200};
};

// One image of the file and its delay in hundredths of a second.
struct GifImage {
    LcdFrame frame;
    int delayCs;
};

// Shortest delay written: viewers stretch anything shorter to a tenth of a
// second, which would slow the whole animation down.
inline constexpr int kGifMinDelayCs = 2;

// The images a GIF of these frames holds. Delays are rounded at each frame's
// end time, so they add up to the whole time, rounded to a centisecond. A
// frame shown for less than kGifMinDelayCs goes to the frame before it (the
// first to the one after), equal neighbours become one image, and a frame
// longer than the 16-bit delay allows is repeated.
std::vector<GifImage> PlanGifImages(const std::vector<ShownFrame>& frames);

// The GIF file's bytes, looping forever; false with the reason when there is
// no frame or the scale is not one of 1, 2, 4, 8.
bool EncodeGif(const std::vector<ShownFrame>& frames, const GifStyle& style, std::string& bytes,
               std::string& error);

// Writes the GIF whole or not at all, as the runner writes its files; false
// with a message naming the path.
bool WriteGif(const std::string& path, const std::vector<ShownFrame>& frames, const GifStyle& style,
              std::string& error);
