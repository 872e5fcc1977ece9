// What a GIF image holds after the first: only the rectangle of dots that
// changed, the rest left as it was, and still it reads back as the whole
// frame with the planned delays.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frames/gif.h"
#include "frames/timeline.h"
#include "gif_decode.h"

namespace {

using Dot = std::pair<int, int>;  // column, row

// Dots all over the screen, in no regular pattern: a whole frame of them
// costs thousands of bytes.
LcdFrame Busy() {
    LcdFrame frame;
    uint32_t state = 1;
    for (uint8_t& byte : frame) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    return frame;
}

LcdFrame Flipped(LcdFrame frame, std::initializer_list<Dot> dots) {
    for (auto [x, y] : dots)
        frame[static_cast<std::size_t>((y / 8) * kLcdWidth + x)] ^=
            static_cast<uint8_t>(1u << (y % 8));
    return frame;
}

LcdFrame Inverted(LcdFrame frame) {
    for (uint8_t& byte : frame) byte = static_cast<uint8_t>(~byte);
    return frame;
}

std::vector<ShownFrame> Shown(const std::vector<LcdFrame>& frames, int64_t ms = 100) {
    std::vector<ShownFrame> shown;
    for (const LcdFrame& frame : frames) shown.push_back({frame, ms});
    return shown;
}

std::string Encode(const std::vector<ShownFrame>& shown, const GifStyle& style) {
    std::string bytes, error;
    EXPECT_TRUE(EncodeGif(shown, style, bytes, error)) << error;
    return bytes;
}

// Decodes and checks every image against the plan: the whole frame, dot for
// dot, and its delay, as a GIF of whole frames would read.
DecodedGif DecodeAndCheck(const std::vector<ShownFrame>& shown, const GifStyle& style) {
    const DecodedGif gif = DecodeGif(Encode(shown, style));
    EXPECT_TRUE(gif.ok) << gif.error;
    const std::vector<GifImage> plan = PlanGifImages(shown);
    EXPECT_EQ(gif.canvas.size(), plan.size());
    std::vector<int> delays;
    for (std::size_t i = 0; i < plan.size() && i < gif.canvas.size(); ++i) {
        EXPECT_TRUE(gif.canvas[i] == ExpectedCanvas(plan[i].frame.data(), style.scale))
            << "image " << i << " reads back otherwise";
        delays.push_back(plan[i].delayCs);
    }
    EXPECT_EQ(gif.delaysCs, delays);
    return gif;
}

// A rectangle of dots; kOnePixel for an image with nothing to change.
using DotRect = std::array<int, 4>;  // left, top, width, height
constexpr DotRect kWhole{0, 0, kLcdWidth, kLcdHeight};
constexpr DotRect kOnePixel{0, 0, 0, 0};

DecodedGif::Place PlaceOf(const DotRect& r, int scale) {
    if (r == kOnePixel) return {0, 0, 1, 1};
    return {r[0] * scale, r[1] * scale, r[2] * scale, r[3] * scale};
}

struct ChangeCase {
    std::string what;
    std::vector<ShownFrame> shown;
    std::vector<DotRect> places;  // each image's rectangle
};

std::vector<ChangeCase> ChangeCases() {
    const LcdFrame busy = Busy();
    const LcdFrame dot = Flipped(busy, {{60, 40}});
    const LcdFrame blank{};
    std::vector<ShownFrame> longStill = Shown({busy, dot});
    longStill[0].durationMs = 700000;  // more than one delay holds: 600 s, then 100 s
    return {
        {"a dot in the middle", Shown({busy, Flipped(busy, {{50, 30}})}), {kWhole, {50, 30, 1, 1}}},
        {"the top left corner", Shown({busy, Flipped(busy, {{0, 0}})}), {kWhole, {0, 0, 1, 1}}},
        {"the bottom right corner",
         Shown({busy, Flipped(busy, {{113, 63}})}),
         {kWhole, {113, 63, 1, 1}}},
        {"the left and the right edge",
         Shown({busy, Flipped(busy, {{0, 10}, {113, 20}})}),
         {kWhole, {0, 10, kLcdWidth, 11}}},
        {"the top and the bottom row",
         Shown({busy, Flipped(busy, {{40, 0}, {40, 63}})}),
         {kWhole, {40, 0, 1, kLcdHeight}}},
        {"both sides of a page boundary",
         Shown({busy, Flipped(busy, {{5, 7}, {6, 8}})}),
         {kWhole, {5, 7, 2, 2}}},
        {"two opposite corners span the whole screen",
         Shown({busy, Flipped(busy, {{0, 0}, {113, 63}}), busy}),
         {kWhole, kWhole, kWhole}},
        {"every dot, then one",
         Shown({busy, Inverted(busy), Flipped(Inverted(busy), {{7, 9}})}),
         {kWhole, kWhole, {7, 9, 1, 1}}},
        {"back to an earlier frame and again",
         Shown({busy, dot, busy, dot}),
         {kWhole, {60, 40, 1, 1}, {60, 40, 1, 1}, {60, 40, 1, 1}}},
        {"dots on a blank screen",
         Shown({blank, Flipped(blank, {{20, 30}, {22, 33}})}),
         {kWhole, {20, 30, 3, 4}}},
        {"no change: one image, the delays added",
         Shown({busy, busy, dot}),
         {kWhole, {60, 40, 1, 1}}},
        {"a still frame longer than one delay", longStill, {kWhole, kOnePixel, {60, 40, 1, 1}}},
    };
}

TEST(GifChanges, EachImageHoldsOnlyWhatChangedAndReadsBackWhole) {
    GifStyle style;
    style.dark = {10, 20, 30};
    style.background = {220, 210, 200};
    for (const ChangeCase& c : ChangeCases())
        for (const int scale : {1, 2, 4, 8}) {
            SCOPED_TRACE(c.what + ", scale " + std::to_string(scale));
            style.scale = scale;
            const DecodedGif gif = DecodeAndCheck(c.shown, style);
            std::vector<DecodedGif::Place> places;
            for (const DotRect& r : c.places) places.push_back(PlaceOf(r, scale));
            EXPECT_EQ(gif.places, places);
            // Still the two colours and nothing else: transparent pixels never show.
            ASSERT_EQ(gif.palette.size(), 2u);
            EXPECT_EQ(
                (std::array<int, 6>{gif.palette[0].Red, gif.palette[0].Green, gif.palette[0].Blue,
                                    gif.palette[1].Red, gif.palette[1].Green, gif.palette[1].Blue}),
                (std::array<int, 6>{220, 210, 200, 10, 20, 30}));
        }
}

// What the frames after the first cost: the bytes the GIF grows by.
TEST(GifChanges, ASmallChangeCostsFarLessThanAWholeFrame) {
    const LcdFrame busy = Busy();
    const LcdFrame dot = Flipped(busy, {{50, 30}});
    const std::size_t whole = Encode(Shown({busy}), GifStyle{}).size();
    const struct {
        const char* what;
        std::vector<ShownFrame> before, after;
        std::size_t most;
    } cases[] = {
        {"one dot", Shown({busy}), Shown({busy, dot}), 40},
        {"one dot and back", Shown({busy, dot}), Shown({busy, dot, busy}), 40},
        // The rectangle is the whole screen; what stays is transparent.
        {"two opposite corners", Shown({busy}), Shown({busy, Flipped(busy, {{0, 0}, {113, 63}})}),
         400},
        {"a still frame's second piece", Shown({busy}, 600000), Shown({busy}, 700000), 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LE(Encode(c.after, GifStyle{}).size() - Encode(c.before, GifStyle{}).size(), c.most);
        EXPECT_GE(whole, 5 * c.most) << "the busy frame no longer shows the difference";
    }
}

// Random dots flipped inside random rectangles, frame after frame: every
// image reads back as its frame and lies inside the rectangle that was
// touched. Many code widths and table clears pass on the way.
TEST(GifChanges, RandomChangesReadBackWhole) {
    uint32_t seed = 12345;
    const auto next = [&seed](int below) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(below));
    };
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        LcdFrame frame = Busy();
        std::vector<ShownFrame> shown{{frame, 40}};
        std::vector<DotRect> touched{kWhole};
        for (int i = 0; i < 60; ++i) {
            const int width = 1 + next(kLcdWidth), height = 1 + next(kLcdHeight);
            const DotRect box{next(kLcdWidth - width + 1), next(kLcdHeight - height + 1), width,
                              height};
            const int flips = 1 + next(width * height);
            for (int f = 0; f < flips; ++f)
                frame = Flipped(frame, {{box[0] + next(width), box[1] + next(height)}});
            if (frame == shown.back().frame) continue;
            shown.push_back({frame, 40});
            touched.push_back(box);
        }
        GifStyle style;
        style.scale = scale;
        const DecodedGif gif = DecodeAndCheck(shown, style);
        ASSERT_EQ(gif.places.size(), touched.size());
        for (std::size_t i = 0; i < touched.size(); ++i) {
            const DecodedGif::Place box = PlaceOf(touched[i], scale), at = gif.places[i];
            EXPECT_TRUE(at.left >= box.left && at.top >= box.top &&
                        at.left + at.width <= box.left + box.width &&
                        at.top + at.height <= box.top + box.height)
                << "image " << i << " lies outside the rectangle that changed";
        }
    }
}

}  // namespace
