/*
 * Tests the text observer, which, while switched on, records each text drawn into lcdText as text,
 * box, font, inversion and how much of it is on screen. LcdClear starts a new record. ObserverTest
 * drives the drawing routines one at a time on a blank frame. ObservedInstrumentTest steps the
 * instrument through real screens and checks both the records and TextLines, the reading-order
 * rendering of them. Each record's box is then checked against the dots actually drawn.
 */
#include "lcd/observer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/sequence.h"
#include "core/state.h"
#include "fake_host.h"
#include "lcd/lcd.h"
#include "lcd_dots.h"
#include "screen_fixture.h"
#include "screens/screens.h"

namespace {

// The observer on, a blank frame; off again afterwards so no other test sees it.
class ObserverTest : public DrawingTest {
protected:
    // The observer is switched on after the base setup so every case starts recording.
    void SetUp() override {
        DrawingTest::SetUp();
        SwitchTextObserver(true);
    }
    void TearDown() override { SwitchTextObserver(false); }
};

// Mirrors TextRecord in plain types so cases can be written inline.
struct Expected {
    std::string text;
    int x, y, width, height;
    TextFont font;
    bool inverted;
    TextShown shown;
};

struct RoutineCase {
    const char* name;
    std::function<void()> draw;
    std::vector<Expected> records;
};

// Formats a record as one line so that mismatched vectors read as text in the failure output.
std::string Describe(const TextRecord& r) {
    return std::string(r.text) + " at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
           std::to_string(r.width) + "x" + std::to_string(r.height) + " " + TextFontName(r.font) +
           (r.inverted ? " inverted " : " ") + TextShownName(r.shown);
}

// Goes through the same formatter as a real record, including the narrowing of x, y, width and
// height, so the two compare as strings.
std::string Describe(const Expected& e) {
    TextRecord r{};
    // r is zero-initialised, and copying at most size-1 bytes keeps the terminator.
    std::strncpy(r.text, e.text.c_str(), sizeof r.text - 1);
    r.x = uint8_t(e.x), r.y = uint8_t(e.y), r.width = uint16_t(e.width),
    r.height = uint8_t(e.height);
    r.font = e.font, r.inverted = e.inverted, r.shown = e.shown;
    return Describe(r);
}

// Only the first lcdText.count entries are live.
std::vector<std::string> Recorded() {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < lcdText.count; ++i) all.push_back(Describe(lcdText.records[i]));
    return all;
}

std::vector<std::string> Described(const std::vector<Expected>& records) {
    std::vector<std::string> all;
    for (const Expected& e : records) all.push_back(Describe(e));
    return all;
}

// Dots of the frame inside a record's box (modulo 256, like the routines).
bool InBox(const TextRecord& r, int x, int y) {
    // Unsigned wrap folds boxes that cross column 255. A record at x 250 and width 24 contains x
    // 2, since uint8_t(2-250) = 8 < 24.
    return uint8_t(x - r.x) < r.width && uint8_t(y - r.y) < r.height;
}

using F = TextFont;
using S = TextShown;

// The centred text "1013mB" is 6*8 = 48 wide, so x = 57-24 = 33. Small text is 6 columns per
// character and is recorded one row higher. "  120" in big digits is 5*18 = 90 wide. A text
// truncated to 31 characters still records the full 36*6 = 216 width. Drawing that records nothing
// leaves the list empty.
const RoutineCase kRoutineCases[] = {
    {"8x8",
     [] { LcdText(10, 20, "ALT", 0, 1, 0); },
     {{"ALT", 10, 20, 24, 8, F::Font8x8, false, S::Whole}}},
    {"8x8 inverted",
     [] { LcdText(10, 20, "ALT", 0, 1, 1); },
     {{"ALT", 10, 20, 24, 8, F::Font8x8, true, S::Whole}}},
    {"double height",
     [] { LcdText(10, 20, "ALT", 1, 1, 0); },
     {{"ALT", 10, 20, 24, 16, F::Double, false, S::Whole}}},
    {"double height, mode 2 draws nothing", [] { LcdText(10, 20, "ALT", 1, 2, 0); }, {}},
    {"centred",
     [] { LcdTextCentred(57, 57, "1013mB", 0, 1, 0); },
     {{"1013mB", 33, 57, 48, 8, F::Font8x8, false, S::Part}}},
    {"const twin",
     [] { LcdTextConst(0, 8, "KNOTS", 0, 1, 0); },
     {{"KNOTS", 0, 8, 40, 8, F::Font8x8, false, S::Whole}}},
    {"small",
     [] { LcdSmallText(4, 10, "1.11", 100); },
     {{"1.11", 4, 9, 24, 8, F::Small, false, S::Whole}}},
    {"small inverted",
     [] { LcdSmallText(4, 10, "ab", 0); },
     {{"ab", 4, 9, 12, 8, F::Small, true, S::Whole}}},
    {"small centred",
     [] { LcdSmallTextCentred(57, 56, "abcd", 100); },
     {{"abcd", 45, 55, 24, 8, F::Small, false, S::Whole}}},
    {"large numerals",
     [] { LcdBigDigits(0, 0, "  120"); },
     {{"  120", 0, 0, 90, 24, F::Big, false, S::Whole}}},
    {"past the right edge",
     [] { LcdText(100, 0, "ALT", 0, 1, 0); },
     {{"ALT", 100, 0, 24, 8, F::Font8x8, false, S::Part}}},
    {"wholly off",
     [] { LcdText(120, 0, "AB", 0, 1, 0); },
     {{"AB", 120, 0, 16, 8, F::Font8x8, false, S::None}}},
    {"wraps to the left edge",
     [] { LcdText(250, 30, "ABC", 0, 1, 0); },
     {{"ABC", 250, 30, 24, 8, F::Font8x8, false, S::Part}}},
    {"empty", [] { LcdText(0, 8, "", 0, 1, 0); }, {}},
    {"cut at 31 characters",
     [] { LcdSmallText(0, 30, "abcdefghijklmnopqrstuvwxyz0123456789", 100); },
     {{"abcdefghijklmnopqrstuvwxyz01234", 0, 29, 216, 8, F::Small, false, S::Part}}},
    {"icon", [] { DrawIcon(0); }, {{"flight log", 4, 16, 32, 32, F::Icon, false, S::Whole}}},
    {"no such icon", [] { DrawIcon(10); }, {}},
    {"title",
     [] { DrawTitleConst(" ALT "); },
     {{" ALT ", 37, 0, 40, 8, F::Font8x8, false, S::Whole}}},
    {"menu line on the title band", [] { DrawMenuLine(0, 0, "X", 1); }, {}},
    {"menu line selected",
     [] { DrawMenuLineConst(0, 16, "UNITS", 1); },
     {{"UNITS", 0, 16, 40, 8, F::Font8x8, true, S::Whole}}},
};

}  // namespace

TEST_F(ObserverTest, EachRoutineRecordsItsTextWhereItsDotsAre) {
    for (const RoutineCase& c : kRoutineCases) {
        SCOPED_TRACE(c.name);
        LcdClear();
        c.draw();
        EXPECT_EQ(Recorded(), Described(c.records));
        // The box checks need exactly one record with something on screen.
        if (lcdText.count != 1 || lcdText.records[0].shown == S::None) continue;
        const TextRecord& r = lcdText.records[0];
        bool inside = false, outside = false;
        // Each dark dot marks whichever flag its position selects.
        for (auto [x, y] : DarkDots()) (InBox(r, x, y) ? inside : outside) = true;
        EXPECT_TRUE(inside) << "nothing drawn in the box";
        // A title's rules are its own lines, not its text.
        if (std::string(c.name) != "title") {
            EXPECT_FALSE(outside) << "dots drawn outside the box";
        }
    }
}

TEST_F(ObserverTest, OffItRecordsNothingAndDrawsTheSameDots) {
    for (const RoutineCase& c : kRoutineCases) {
        SCOPED_TRACE(c.name);
        LcdClear();
        c.draw();
        // The frame drawn with the observer on, to compare with the same drawing done with it off.
        const std::vector<uint8_t> on = Frame();
        SwitchTextObserver(false);
        LcdClear();
        c.draw();
        EXPECT_EQ(Frame(), on);
        EXPECT_EQ(lcdText.count, 0u);
        // Switched back on so the next case and TearDown find it on.
        SwitchTextObserver(true);
    }
}

TEST_F(ObserverTest, ANewFrameStartsAnEmptyRecordAndAFullTableSaysSo) {
    // One text more than the table holds. The extra text is dropped, and the overflow flag records
    // it.
    for (int i = 0; i < int(TextObserver::kMaxRecords) + 1; ++i) LcdText(0, 8, "A", 0, 1, 0);
    EXPECT_EQ(lcdText.count, TextObserver::kMaxRecords);
    EXPECT_TRUE(lcdText.overflowed);
    LcdClear();
    EXPECT_EQ(lcdText.count, 0u);
    EXPECT_FALSE(lcdText.overflowed);
}

TEST_F(ObserverTest, TextLinesReadTopToBottomLeftToRight) {
    struct Case {
        const char* name;
        std::function<void()> draw;
        const char* lines;
    };
    // Leading and trailing blanks are trimmed, and texts on one row join with a space. "ft" at y 4
    // shares a line with the 24-row big figure drawn from y 0. Icons, all-blank texts and texts
    // wholly off screen are left out.
    const Case cases[] = {
        {"one text", [] { LcdText(0, 8, "ALT", 0, 1, 0); }, "ALT\n"},
        {"right one drawn first",
         [] {
             LcdText(60, 8, "ft", 0, 1, 0);
             LcdText(0, 8, " ALT ", 0, 1, 0);
         },
         "ALT ft\n"},
        {"rows",
         [] {
             LcdText(0, 16, "B", 0, 1, 0);
             LcdText(0, 8, "A", 0, 1, 0);
         },
         "A\nB\n"},
        {"unit beside a large figure",
         [] {
             LcdBigDigits(0, 0, " 1200");
             LcdText(96, 4, "ft", 1, 1, 0);
             LcdText(0, 30, "next", 0, 1, 0);
         },
         "1200 ft\nnext\n"},
        {"icons, blanks and texts off the screen are left out",
         [] {
             DrawIcon(0);
             LcdText(0, 8, "   ", 0, 1, 0);
             LcdText(120, 8, "gone", 0, 1, 0);
             LcdText(40, 8, "kept", 0, 1, 0);
         },
         "kept\n"},
        {"nothing", [] {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LcdClear();
        c.draw();
        EXPECT_EQ(TextLines(), c.lines);
    }
}

// Screens reached by driving the instrument, as a user would.
class ObservedInstrumentTest : public InstrumentTest {
protected:
    // Powers on past the splash and takes one more step, so the first case sees the main display
    // already drawn.
    void SetUp() override {
        InstrumentTest::SetUp();
        SwitchTextObserver(true);
        PowerOnThroughSplash();
        InstrumentStep();
    }
    void TearDown() override {
        SwitchTextObserver(false);
        InstrumentTest::TearDown();
    }
    // The screen takes the key in one pass and the next draws what it led to.
    void Press(void (*key)()) {
        // The key handler runs first, then two instrument steps.
        key();
        InstrumentStep();
        InstrumentStep();
    }
};

// Each case goes on from the screen the one before it left.
TEST_F(ObservedInstrumentTest, ScreensReadAsTheyShowAndEachTextIsWhereItsDotsAre) {
    struct Case {
        const char* name;
        std::vector<void (*)()> keys;
        const char* lines;
        std::vector<std::string> records;
    };
    // Keys accumulate. Three Button3Clicks from the main menu then Image5Click open the flight
    // log, and each later Button3Click moves the inverted row down.
    const Case cases[] = {
        {"main display",
         {},
         "0 IAS mph\n50860 ft\n1013mB\n",
         {"50860 at 0,30 90x24 big whole", "ft at 96,39 16x16 double whole",
          "1013mB at 33,57 48x8 8x8 part", "  0 at 18,3 54x24 big whole",
          "IAS at 83,3 24x8 8x8 whole", "mph at 83,12 24x16 double whole"}},
        {"main menu",
         {Image5Click},
         "MAIN MENU\nEXIT\nMENU\n",
         {" MAIN MENU  at 13,0 88x8 8x8 whole", "EXIT at 57,18 32x16 double whole",
          "MENU at 57,36 32x16 double whole", "exit menu at 4,16 32x32 icon whole"}},
        {"flight log, first row selected",
         {Button3Click, Button3Click, Image5Click},
         "FLIGHT LOG\n*** DONE ***\nVIEW LOG\nERASE LOG\nHOUR FRACT: MIN\nFLIGHT: MANUAL\n",
         {" FLIGHT LOG  at 9,0 96x8 8x8 whole", "*** DONE *** at 9,8 96x8 8x8 inverted whole",
          "VIEW LOG at 0,16 64x8 8x8 whole", "ERASE LOG at 0,24 72x8 8x8 whole",
          "HOUR FRACT: at 0,32 88x8 8x8 whole", "MIN at 88,32 24x8 8x8 whole",
          "FLIGHT:  at 0,40 64x8 8x8 whole", "MANUAL at 64,40 48x8 8x8 whole"}},
        {"second row selected",
         {Button3Click},
         "FLIGHT LOG\n*** DONE ***\nVIEW LOG\nERASE LOG\nHOUR FRACT: MIN\nFLIGHT: MANUAL\n",
         {" FLIGHT LOG  at 9,0 96x8 8x8 whole", "*** DONE *** at 9,8 96x8 8x8 whole",
          "VIEW LOG at 0,16 64x8 8x8 inverted whole", "ERASE LOG at 0,24 72x8 8x8 whole",
          "HOUR FRACT: at 0,32 88x8 8x8 whole", "MIN at 88,32 24x8 8x8 whole",
          "FLIGHT:  at 0,40 64x8 8x8 whole", "MANUAL at 64,40 48x8 8x8 whole"}},
        {"a setting's value being edited",
         {Button3Click, Button3Click, Button3Click, Image5Click},
         "FLIGHT LOG\n*** DONE ***\nVIEW LOG\nERASE LOG\nHOUR FRACT: MIN\nFLIGHT: MANUAL\n",
         {" FLIGHT LOG  at 9,0 96x8 8x8 whole", "*** DONE *** at 9,8 96x8 8x8 whole",
          "VIEW LOG at 0,16 64x8 8x8 whole", "ERASE LOG at 0,24 72x8 8x8 whole",
          "HOUR FRACT: at 0,32 88x8 8x8 whole", "MIN at 88,32 24x8 8x8 whole",
          "FLIGHT:  at 0,40 64x8 8x8 whole", "MANUAL at 64,40 48x8 8x8 inverted whole"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Carries on from whatever screen the previous case left.
        for (auto key : c.keys) Press(key);
        EXPECT_EQ(TextLines(), c.lines);
        EXPECT_EQ(Recorded(), c.records);
        // Each box holds dots of the frame, and its text drawn alone stays inside it.
        const std::vector<uint8_t> frame = Frame();
        // A copy: drawing a text alone starts a record of its own.
        const std::vector<TextRecord> records(lcdText.records, lcdText.records + lcdText.count);
        // Iterates the copy, since redrawing below replaces lcdText's contents.
        for (const TextRecord& r : records) {
            SCOPED_TRACE(Describe(r));
            bool inside = false;
            for (auto [x, y] : DarkDots()) inside = inside || InBox(r, x, y);
            EXPECT_TRUE(inside) << "nothing drawn in the box";
            // Icons have no text routine to redraw them, so only the inside check applies to them.
            if (r.font == TextFont::Icon) continue;
            // Redraws the record's text alone with the font and inversion it was recorded with.
            // Every dot it makes must fall in the box.
            const Dots alone = Drawn([&r] {
                if (r.font == TextFont::Big)
                    LcdBigDigits(r.x, r.y, r.text);
                else
                    LcdText(r.x, r.y, r.text, r.font == TextFont::Double ? 1 : 0, 1,
                            r.inverted ? 1 : 0);
            });
            for (auto [x, y] : alone) EXPECT_TRUE(InBox(r, x, y)) << x << "," << y;
        }
        // Puts back the frame saved before the redraws, so the next key presses act on the screen
        // this case showed.
        std::memcpy(inst.frameBuffer, frame.data(), frame.size());
    }
}
