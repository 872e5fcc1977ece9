#include "scenario/coverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "core/state.h"
#include "lcd/lcd.h"
#include "lcd/observer.h"
#include "screens/screens.h"
#include "setup_fixture.h"

namespace {

class CoverageRows : public SetupScreenTest {};

// The row table names what the screens draw: with the cursor on each row,
// the screen shows that row's label, and in the setup lists shows it
// inverted. A row added to or moved on a screen fails here.
TEST_F(CoverageRows, EachRowIsWhereItsScreenDrawsIt) {
    std::map<std::string, uint8_t> rowOf;  // the next row of each screen
    SwitchTextObserver(true);
    for (const CoverageItem& item : CoverageItems()) {
        const std::string tail = " selected";
        if (std::string(item.group) != "rows" || !item.what.ends_with(tail)) continue;
        const std::string label = item.what.substr(0, item.what.size() - tail.size());
        const uint8_t row = rowOf[item.where]++;
        const ScreenFn screen = ScreenByName(item.where.c_str());
        ASSERT_NE(screen, nullptr) << item.where;
        inst.calibrateEnabled = 1;  // the menu's service items
        inst.flightAutoDetect = 1;  // the flight log's take-off row
        inst.menuItem = row;
        inst.editMode = 0;
        inst.pendingKey = KeyNone;
        inst.currentScreen = screen;
        LcdClear();
        screen();
        const std::string text = TextLines();
        bool inverted = false;
        for (std::size_t i = 0; i < lcdText.count; ++i)
            inverted |= lcdText.records[i].inverted &&
                        std::string(lcdText.records[i].text).find(label) != std::string::npos;
        // The menu and the flight screens show the item as a picture, not a cursor.
        const bool list =
            screen != ScreenMainMenu && screen != ScreenFlightInfo && screen != ScreenMaxValues;
        if (list)
            EXPECT_TRUE(inverted) << item.where << " row " << int{row} << " " << label << ":\n"
                                  << text;
        else
            for (std::size_t at = 0, next; at < label.size(); at = next + 1) {
                next = std::min(label.find(' ', at), label.size());
                EXPECT_NE(text.find(label.substr(at, next - at)), std::string::npos)
                    << item.where << " row " << int{row} << " " << label << ":\n"
                    << text;
            }
        EXPECT_EQ(inst.currentScreen, screen);
    }
    SwitchTextObserver(false);
    EXPECT_EQ(rowOf["ScreenAsiSetup"], 11);
    EXPECT_EQ(rowOf["ScreenMainMenu"], 8);
}

TEST(Coverage, EncodeDecodeAndAdd) {
    Coverage a, b;
    a.reached[0] = 1;
    a.reached.back() = 2;
    b.reached[0] = 3;
    Coverage c;
    ASSERT_TRUE(c.Decode(a.Encode()));
    EXPECT_EQ(c.reached, a.reached);
    c.Add(b);
    EXPECT_EQ(c.reached[0], 4u);
    EXPECT_EQ(c.reached.back(), 2u);
    // Text that is not one count an item is refused, and leaves it alone.
    // Appended, not "x" + ...: GCC 12 at -O3 sees a false overlap in operator+.
    std::string lettered = "x";
    lettered += a.Encode();
    for (const std::string& bad :
         {std::string(""), std::string("1 2 3"), a.Encode() + " 1", lettered})
        EXPECT_FALSE(c.Decode(bad)) << bad;
    EXPECT_EQ(c.reached[0], 4u);
}

}  // namespace
