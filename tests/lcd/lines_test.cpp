/*
 * Checks LcdLine, LcdRect and LcdFillRect by comparing each routine's dark dots with an exact
 * expected set on a freshly reset screen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dots.h"

namespace {

// Endpoints are int, so negative and beyond-255 coordinates can be tested.
struct LineCase {
    int x0, y0, x1, y1;
    Dots dots;
};

}  // namespace

TEST(Lines, MidpointWalkSetsExactlyTheseDots) {
    // A line's dots depend on its direction, since tied midpoints round differently. Dots past
    // column 113 are clipped. 250 to 260 wraps, so 256 to 260 land on columns 0 to 4.
    const std::vector<LineCase> cases = {
        {0, 0, 2, 1, {{0, 0}, {1, 0}, {2, 1}}},
        {2, 1, 0, 0, {{2, 1}, {1, 1}, {0, 0}}},  // the reverse differs
        {0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {5, 5, 5, 5, {{5, 5}}},
        {-3, 5, 2, 5, {{0, 5}, {1, 5}, {2, 5}}},
        {250, 5, 260, 5, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}},
        {100, 4, 118, 4, Box(100, 113, 4, 4)},  // a title rule stops at the edge
    };
    for (const LineCase& c : cases) {
        ResetProgram();
        LcdLine(c.x0, c.y0, c.x1, c.y1, 1);
        EXPECT_EQ(DarkDots(), c.dots) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    }
}

TEST(Lines, ToggleVisitsEveryDotOnce) {
    ResetProgram();
    // dx = 87 and dy = 58, so x steps each time and the line has 88 dots. If any dot were visited
    // twice, toggling would cancel it and the count would fall short.
    LcdLine(3, 60, 90, 2, 2);
    const Dots once = DarkDots();
    EXPECT_EQ(once.size(), 88u);
    // Toggling the same line again must clear exactly what the first pass set.
    LcdLine(3, 60, 90, 2, 2);
    EXPECT_TRUE(DarkDots().empty());
}

TEST(Rects, OutlineAndToggledCorners) {
    ResetProgram();
    LcdRect(2, 3, 6, 5, 1);
    Dots outline = Box(2, 6, 3, 5);
    // The outline of (2,3) to (6,5) has an empty interior: row 4, columns 3 to 5.
    outline.erase({3, 4});
    outline.erase({4, 4});
    outline.erase({5, 4});
    EXPECT_EQ(DarkDots(), outline);
    ResetProgram();
    LcdRect(2, 3, 6, 5, 2);
    // Under toggling the four corners come out light, since the edges meeting there each toggle
    // them.
    for (auto corner : {std::pair{2, 3}, {6, 3}, {2, 5}, {6, 5}}) outline.erase(corner);
    EXPECT_EQ(DarkDots(), outline);
}

TEST(Rects, FillExcludesTheRightColumn) {
    struct Case {
        uint8_t x0, y0, x1, y1;
        Dots dots;
    };
    // Columns run x0 to x1-1, and rows run y0 to y1 inclusive. Reversed y is reordered but
    // reversed x draws nothing. In the last case, column 114 and row 64 both fall off screen.
    const std::vector<Case> cases = {
        {2, 3, 6, 5, Box(2, 5, 3, 5)},
        {6, 3, 2, 5, {}},
        {2, 5, 4, 3, Box(2, 3, 3, 5)},
        {109, 57, 114, 64, Box(109, 113, 57, 63)},  // the lowest scroll-bar thumb
    };
    for (const Case& c : cases) {
        ResetProgram();
        LcdFillRect(c.x0, c.y0, c.x1, c.y1, 1);
        EXPECT_EQ(DarkDots(), c.dots)
            << int(c.x0) << "," << int(c.y0) << " " << int(c.x1) << "," << int(c.y1);
    }
}
