// What the drawing routines write as text: each call's string, box, font and
// whether it shows inverted, kept for the frame it is drawn in. Off unless a
// host switches it on; then a text call costs one copy into a fixed table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class TextFont : uint8_t { Big, Font8x8, Double, Small, Icon };
enum class TextShown : uint8_t { Whole, Part, None };

struct TextRecord {
    static constexpr std::size_t kCapacity = 32;
    char text[kCapacity];  // as drawn, cut at 31 characters; an icon's name
    uint8_t x, y;          // top left of the box, in dots, modulo 256 like the routines
    uint16_t width;        // in dots
    uint8_t height;
    TextFont font;
    bool inverted;  // light on dark, wholly or from a character on
    TextShown shown;
};

struct TextObserver {
    static constexpr std::size_t kMaxRecords = 64;
    bool on = false;
    bool overflowed = false;  // more texts than the table holds: the rest are lost
    std::size_t count = 0;
    TextRecord records[kMaxRecords];
};

// One for the instrument, as the frame buffer is.
extern TextObserver lcdText;

// Called by the drawing routines while lcdText.on; an empty text is not kept.
void ObserveText(uint8_t x, uint8_t y, const char* text, TextFont font, bool inverted);
void ObserveIcon(uint8_t n, uint8_t x, uint8_t y);  // its box, named
// Switching on or off starts an empty record.
void SwitchTextObserver(bool on);
// Empties the record (LcdClear does, so it always belongs to the frame).
void ClearTextRecords();

const char* TextFontName(TextFont font);     // "big", "8x8", "double", "small", "icon"
const char* TextShownName(TextShown shown);  // "whole", "part", "none"

// The frame's text in reading order: one line per screen line, top to
// bottom, the texts on it left to right, trimmed and joined with a space.
// Icons and texts wholly off the screen are left out.
std::string TextLines(const TextObserver& observer = lcdText);
