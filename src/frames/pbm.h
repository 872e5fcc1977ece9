// Frames as text: plain PBM for goldens and dumps, quadrant blocks for a
// terminal. Dots are row by row, 1 dark, kLcdWidth * kLcdHeight of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Plain P1 PBM: "P1\n114 64\n", then one row a line, dots separated by
// spaces.
std::string PbmText(const std::vector<uint8_t>& dots);

// Reads a plain P1 PBM of the LCD's size (comments and any spacing allowed);
// false with a message when it is not one.
bool ParsePbm(const std::string& text, std::vector<uint8_t>& dots, std::string& error);

// The frame as lines of Unicode quadrant blocks inside a border: each
// character is 2 x 2 dots, 57 characters by 32 lines.
std::string FrameText(const std::vector<uint8_t>& dots);
