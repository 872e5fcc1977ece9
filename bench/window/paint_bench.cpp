// Painting one frame into the LCD view, side by side with the literal
// painting (29,184 single-pixel writes, QImage::setPixel), with the view's
// dot-by-dot painting (7,296 plotLcdPixel calls) and with a plain fill of an
// image of the view's size (the floor); the ratios printed after the table.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/widgets.h"
#include "core/host.h"
#include "core/sequence.h"
#include "core/state.h"
#include "power_on.h"
#include "summary.h"

namespace {

// The main display with its figures: a frame as the window paints them.
uint8_t frame[kFrameBytes];
// Created once and reused by every benchmark and countable that calls Prepare.
std::unique_ptr<LcdView> view;
// Same size and pixel format as the view's picture, so the fill costs as much as a bare full-frame
// write.
QImage filled;
QImage pixels;

// All four ways paint the same frame: the main screen after one pass beyond the splash, copied out
// of the instrument. The view paints once before its picture's format and contents are copied.
void Prepare() {
    SetHost(nullptr);
    PowerOnThroughSplash(1);
    std::memcpy(frame, inst.frameBuffer, sizeof frame);
    if (!view) view = std::make_unique<LcdView>(nullptr);
    view->presentFrame(frame);
    filled = QImage(LcdView::kWidth, LcdView::kHeight, view->picture().format());
    pixels = view->picture().copy();
}

void PaintView() { view->presentFrame(frame); }
void PaintDotByDot() { view->presentFrameDotByDot(frame); }
void Fill() { filled.fill(kLcdBackground); }
// Every pixel written by itself, in the dot-by-dot order.
void PaintPixelByPixel() {
    // x outer and y inner, as dot by dot. Each byte holds eight rows of one column: y = 13, x = 5
    // reads byte kLcdWidth + 5, bit 5. Each dot becomes 2 x 2 pixels.
    for (int x = 0; x < kLcdWidth; ++x)
        for (int y = 0; y < kLcdHeight; ++y) {
            const QRgb colour =
                frame[(y / 8) * kLcdWidth + x] & (1u << (y % 8)) ? kLcdDark : kLcdBackground;
            pixels.setPixel(2 * x, 2 * y, colour);
            pixels.setPixel(2 * x + 1, 2 * y, colour);
            pixels.setPixel(2 * x, 2 * y + 1, colour);
            pixels.setPixel(2 * x + 1, 2 * y + 1, colour);
        }
}

// Prepare runs before the timed loop. ClobberMemory stops the compiler from dropping the painting,
// since its result is never read.
void Run(benchmark::State& state, void (*paint)()) {
    Prepare();
    for (auto _ : state) {
        paint();
        benchmark::ClobberMemory();
    }
}

void BM_PaintView(benchmark::State& state) { Run(state, PaintView); }
void BM_PaintDotByDot(benchmark::State& state) { Run(state, PaintDotByDot); }
void BM_FillFloor(benchmark::State& state) { Run(state, Fill); }
void BM_PaintPixelByPixel(benchmark::State& state) { Run(state, PaintPixelByPixel); }
BENCHMARK(BM_PaintView);
BENCHMARK(BM_PaintPixelByPixel);
BENCHMARK(BM_PaintDotByDot);
BENCHMARK(BM_FillFloor);

// Prints nothing unless all four benchmarks ran.
void PrintRatios(const Results& results) {
    const auto view = results.find("BM_PaintView");
    const auto literal = results.find("BM_PaintPixelByPixel");
    const auto dots = results.find("BM_PaintDotByDot");
    const auto fill = results.find("BM_FillFloor");
    if (view == results.end() || literal == results.end() || dots == results.end() ||
        fill == results.end())
        return;
    const double us = 1e6;
    // Above 1 when the view's painting is faster: 40 us against 0.5 us gives 80 x.
    const double faster = literal->second.cpu / view->second.cpu;
    const double overFloor = view->second.cpu / fill->second.cpu;
    std::printf("\nOne frame into the LCD view (CPU time a frame):\n");
    std::printf(
        "  window's painting %.2f us; 29,184 single-pixel writes %.2f us; dot by dot "
        "(plotLcdPixel) %.2f us; plain fill %.2f us\n",
        view->second.cpu * us, literal->second.cpu * us, dots->second.cpu * us,
        fill->second.cpu * us);
    std::printf("  %.1f x faster than the single-pixel writes (goal at least 40 x: %s)\n", faster,
                faster >= 40.0 ? "met" : "MISSED");
    std::printf("  %.1f x faster than dot by dot\n", dots->second.cpu / view->second.cpu);
    std::printf("  %.2f x the plain fill (goal within 2 x: %s)\n", overFloor,
                overFloor <= 2.0 ? "met" : "MISSED");
}

// Registers the countables at static initialisation, with Prepare as setup and no teardown.
[[maybe_unused]] const bool registered = [] {
    AddSummary(PrintRatios);
    AddCountable("paint-view", Prepare, PaintView);
    AddCountable("paint-dot-by-dot", Prepare, PaintDotByDot);
    AddCountable("paint-fill", Prepare, Fill);
    AddCountable("paint-pixel-by-pixel", Prepare, PaintPixelByPixel);
    return true;
}();

}  // namespace
