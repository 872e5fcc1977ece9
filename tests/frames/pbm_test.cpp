/*
 * Checks the LCD frame's two text forms, after ResetProgram in each test's SetUp clears the
 * program so only the dots a test sets are lit. PbmText writes the frame as a plain PBM, which
 * ParsePbm reads back; for bad input, ParsePbm returns a message that names the fault. FrameText
 * draws a view with one character per two by two dots, inside a border. FrameCells splits that
 * view into single characters so one cell can be compared at a time.
 */
#include "frames/pbm.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/fields.h"
#include "core/state.h"
#include "frames/files.h"
#include "lcd/lcd.h"
#include "run/cli.h"
#include "runner/run_script.h"
#include "scenario/files.h"
#include "scenario/model_host.h"
#include "scenario/state_json.h"

namespace fs = std::filesystem;

namespace {

// Lines of FrameText without its border, split into characters.
std::vector<std::vector<std::string>> FrameCells() {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(FrameText(FrameDots()));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        for (std::size_t i = 0; i < line.size();) {
            const auto lead = static_cast<unsigned char>(line[i]);
            // The lead byte gives the UTF-8 length: below 0x80 one byte, below 0xE0 two, below
            // 0xF0 three, otherwise four. Box and block characters such as "┌" and "▘" take three
            // bytes each but count as one cell.
            const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            cells.push_back(line.substr(i, n));
            i += n;
        }
        rows.push_back(cells);
    }
    return rows;
}

class RunnerFrameTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgram(); }
};

TEST_F(RunnerFrameTest, PbmRoundTripsTheFrameAndNamesWhatIsWrongWithABadOne) {
    LcdPutPixel(0, 0, 1);
    LcdPutPixel(113, 63, 1);
    LcdPutPixel(5, 9, 1);
    const std::string pbm = PbmText(FrameDots());
    EXPECT_EQ(pbm.substr(0, 12), "P1\n114 64\n1 ");
    // The header "P1\n114 64\n" is 10 bytes; each of the 64 rows then holds 114 dots, each
    // followed by a space or a newline, 228 bytes per row, so 10 + 14592 in all.
    EXPECT_EQ(pbm.size(), 10u + 64u * (114u * 2u));
    std::vector<uint8_t> dots;
    std::string error;
    ASSERT_TRUE(ParsePbm(pbm, dots, error)) << error;
    EXPECT_EQ(dots, FrameDots());
    // Every plain header of the right size: leading zeros, comments wherever
    // spacing may be, dots without spaces.
    for (const char* header : {"P1 # made by hand\n114 64\n", "P1 0114 064 ", "P1#c\n114#c\n64#c\n",
                               "P1\t114\r\n64\n# dots follow\n"}) {
        // 7295 zeros and a final 1 make the 7296 dots of 114 by 64 with no spacing; the set last
        // dot and the clear first one show the order is kept.
        ASSERT_TRUE(ParsePbm(header + std::string(7295, '0') + "1", dots, error))
            << header << ": " << error;
        EXPECT_EQ(dots[7295], 1) << header;
        EXPECT_EQ(dots[0], 0) << header;
    }

    const std::string blank(7296, '0');
    const struct {
        std::string text;
        const char* error;
    } bad[] = {
        {"P4\n114 64\n" + blank, "not a plain PBM (it must start with P1)"},
        {"P1\n64 114\n" + blank, "size 64 x 114, not 114 x 64"},
        {"P1\n114 64\n" + blank.substr(1), "it ends after 7295 of 7296 dots"},
        {"P1\n114 064x\n" + blank, "size 114 x 064x, not 114 x 64"},
        {"P1\n-114 64\n" + blank, "size -114 x 64, not 114 x 64"},
        {"P1\n114\n", "size 114 x , not 114 x 64"},
        {"P1\n114 64\n2" + blank.substr(1), "after 0 of 7296 dots, '2' is not 0 or 1"},
        {"P1\n114 64\n00 1\x01" + blank, "after 3 of 7296 dots, '\\x01' is not 0 or 1"},
        {"P1\n114 64\n" + blank + " 0 1", "it has 7298 dots, not 7296"},
        {"P1\n114 64\n" + blank + " x", "after its 7296 dots, 'x' is not 0 or 1"},
    };
    // Each bad text must fail with exactly its message; a wrong dot, a control byte or extra dots
    // are reported with the count of dots read before them.
    for (const auto& b : bad) {
        EXPECT_FALSE(ParsePbm(b.text, dots, error)) << b.error;
        EXPECT_EQ(error, b.error);
    }
}

TEST_F(RunnerFrameTest, TextShowsTwoByTwoDotsACharacterInsideABorder) {
    LcdPutPixel(0, 0, 1);     // top left of the first cell
    LcdPutPixel(113, 63, 1);  // bottom right of the last cell
    LcdPutPixel(2, 0, 1);     // second cell: its left column, both rows
    LcdPutPixel(2, 1, 1);
    const auto rows = FrameCells();
    // 64 rows of dots make 32 text rows and 114 columns make 57 cells; the border adds one on each
    // side, giving 34 by 59.
    ASSERT_EQ(rows.size(), 34u);
    for (const auto& row : rows) ASSERT_EQ(row.size(), 59u);
    EXPECT_EQ(rows[0][0], "┌");
    EXPECT_EQ(rows[1][0], "│");
    EXPECT_EQ(rows[1][1], "▘");
    EXPECT_EQ(rows[1][2], "▌");
    EXPECT_EQ(rows[1][3], " ");
    // Dot (113, 63) is the bottom right of the last cell, which sits at text row 32, column 57,
    // once the border is counted.
    EXPECT_EQ(rows[32][57], "▗");
    EXPECT_EQ(rows[33][58], "┘");
}

}  // namespace
