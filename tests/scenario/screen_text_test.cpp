// The observer's texts against the dots of every screen the atlas shows: each
// text it reports lies where its own dots are in the frame, says rightly how
// much of it is on the screen, and drawn alone stays inside its box.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "lcd/lcd.h"
#include "lcd/observer.h"
#include "runner/run_script.h"

namespace {

struct Dot {
    int x, y;
};

bool Dark(const uint8_t* frame, int x, int y) {
    return (frame[(y / 8) * kLcdWidth + x] >> (y % 8)) & 1;
}

// The box's dots that lie on the screen, the box wrapping modulo 256 as the
// routines' coordinates do.
std::vector<Dot> BoxOnScreen(const TextRecord& r) {
    std::vector<Dot> dots;
    for (int i = 0; i < r.width; ++i)
        for (int k = 0; k < r.height; ++k) {
            const int x = uint8_t(r.x + i), y = uint8_t(r.y + k);
            if (x < kLcdWidth && y < kLcdHeight) dots.push_back({x, y});
        }
    return dots;
}

TextShown ShownOf(const TextRecord& r) {
    const std::size_t on = BoxOnScreen(r).size();
    if (on == 0) return TextShown::None;
    return on == std::size_t(r.width) * r.height ? TextShown::Whole : TextShown::Part;
}

// The dark dots of the record's text drawn alone on a blank frame, not inverted.
std::vector<Dot> DrawnAlone(const TextRecord& r) {
    LcdClear();
    switch (r.font) {
    case TextFont::Big: LcdBigDigits(r.x, r.y, r.text); break;
    case TextFont::Font8x8: LcdText(r.x, r.y, r.text, 0, 1, 0); break;
    case TextFont::Double: LcdText(r.x, r.y, r.text, 1, 1, 0); break;
    // The small font's box starts a row above the y it is drawn at.
    case TextFont::Small: LcdSmallText(r.x, uint8_t(r.y + 1), r.text, 100); break;
    case TextFont::Icon: break;
    }
    std::vector<Dot> dots;
    for (int y = 0; y < kLcdHeight; ++y)
        for (int x = 0; x < kLcdWidth; ++x)
            if (Dark(inst.frameBuffer, x, y)) dots.push_back({x, y});
    return dots;
}

bool InBox(const TextRecord& r, int x, int y) {
    return uint8_t(x - r.x) < r.width && uint8_t(y - r.y) < r.height;
}

std::string Describe(const TextRecord& r) {
    // Appended, not "\"" + ...: GCC 12 at -O3 sees a false overlap in operator+.
    std::string quoted = "\"";
    quoted += r.text;
    return quoted + "\" " + TextFontName(r.font) + " at " + std::to_string(r.x) + "," +
           std::to_string(r.y) + " " + std::to_string(r.width) + "x" + std::to_string(r.height) +
           (r.inverted ? " inverted " : " ") + TextShownName(r.shown);
}

// Checks every text of the frame now shown; leaves the frame and the record
// as they were, for the script to go on.
void CheckTexts(const std::string& screen) {
    SCOPED_TRACE(screen);
    std::vector<uint8_t> frame(inst.frameBuffer, inst.frameBuffer + kFrameBytes);
    const TextObserver seen = lcdText;
    EXPECT_FALSE(seen.overflowed);
    EXPECT_GT(seen.count, 0u) << "a screen with no text";
    for (std::size_t i = 0; i < seen.count; ++i) {
        const TextRecord& r = seen.records[i];
        SCOPED_TRACE(Describe(r));
        EXPECT_STREQ(TextShownName(r.shown), TextShownName(ShownOf(r)));
        if (r.shown == TextShown::None) continue;
        // Light on dark: the box is dark around the letters.
        bool anyDark = false;
        for (auto [x, y] : BoxOnScreen(r)) anyDark = anyDark || Dark(frame.data(), x, y);
        const bool blank = std::string(r.text).find_first_not_of(' ') == std::string::npos;
        if (!blank || r.inverted) {
            EXPECT_TRUE(anyDark) << "nothing drawn in the box";
        }
        if (r.font == TextFont::Icon) continue;
        for (auto [x, y] : DrawnAlone(r)) {
            EXPECT_TRUE(InBox(r, x, y)) << "drawn alone, a dot outside: " << x << "," << y;
            // Dark on light: each of the text's dots is dark in the frame.
            if (!r.inverted) {
                EXPECT_TRUE(Dark(frame.data(), x, y)) << "not in the frame: " << x << "," << y;
            }
        }
    }
    std::memcpy(inst.frameBuffer, frame.data(), frame.size());
    lcdText = seen;
}

TEST(ScreenText, EveryScreenOfTheAtlasReportsItsTextsWhereItsDotsAre) {
    const std::string atlas = std::string(QTR5_SCENARIOS_DIR) + "/../docs/atlas";
    std::ifstream in(atlas + "/atlas.qtr");
    ASSERT_TRUE(in) << atlas;
    const std::string script((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    int screens = 0;
    RunOptions options;
    options.frameSink = [&screens](const std::string& path, const std::vector<uint8_t>&) {
        ++screens;
        CheckTexts(path);
    };
    const RunResult r = RunText(script, atlas, options);
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    // Every frame the atlas dumps was checked: a script that stopped early checked little.
    std::istringstream lines(script);
    int dumps = 0;
    for (std::string line; std::getline(lines, line);) dumps += line.rfind("dump frame ", 0) == 0;
    EXPECT_EQ(screens, dumps);
}

}  // namespace
