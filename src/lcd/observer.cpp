/*
 * Keeps what the drawing routines report as text, and icon boxes, in the single fixed table
 * lcdText, and turns that table back into the frame's text in reading order. How much of each box
 * lies on the screen is worked out once, when its record is added. ObserveText and ObserveIcon do
 * not check lcdText.on themselves; ClearTextRecords, which LcdClear calls while the observer is
 * on, starts the table over for each frame.
 */
#include "lcd/observer.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/state.h"

TextObserver lcdText;

namespace {

constexpr const char* kIconNames[] = {
    "flight log",  "exit menu",      "calibrate",      "question",      "maximum values",
    "exclamation", "altitude setup", "airspeed setup", "display setup", "adc values",
};

// How many of `length` dots from `start` (modulo 256) fall below `limit`.
int DotsOn(uint8_t start, int length, int limit) {
    // Steps each dot with 8-bit wraparound: from 250 with length 10 the dots are 250 to 255, then
    // 0 to 3, so only those last four fall below the screen width.
    int on = 0;
    for (int i = 0; i < length; ++i)
        if (static_cast<uint8_t>(start + i) < limit) ++on;
    return on;
}

TextShown Shown(const TextRecord& r) {
    const int columns = DotsOn(r.x, r.width, kLcdWidth);
    const int rows = DotsOn(r.y, r.height, kLcdHeight);
    if (columns == 0 || rows == 0) return TextShown::None;
    return columns == r.width && rows == r.height ? TextShown::Whole : TextShown::Part;
}

void Add(uint8_t x, uint8_t y, std::string_view text, int width, int height, TextFont font,
         bool inverted) {
    // A full table drops the text and only marks the loss, so count never passes kMaxRecords.
    if (lcdText.count == TextObserver::kMaxRecords) {
        lcdText.overflowed = true;
        return;
    }
    TextRecord& r = lcdText.records[lcdText.count++];
    // Long text is cut at 31 characters so the terminator still fits.
    const std::size_t n = std::min(text.size(), TextRecord::kCapacity - 1);
    std::memcpy(r.text, text.data(), n);
    r.text[n] = '\0';
    r.x = x;
    r.y = y;
    r.width = static_cast<uint16_t>(width);
    r.height = static_cast<uint8_t>(height);
    r.font = font;
    r.inverted = inverted;
    r.shown = Shown(r);
}

// Signed, so a box that starts just above or left of the screen sorts first.
int Signed(uint8_t v) { return static_cast<int8_t>(v); }

std::string_view Trimmed(const char* text) {
    std::string_view s(text);
    const auto first = s.find_first_not_of(' ');
    // Only spaces, or nothing: an empty view, which TextLines leaves out.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

void ObserveText(uint8_t x, uint8_t y, const char* text, TextFont font, bool inverted) {
    const std::size_t length = std::strlen(text);
    if (length == 0) return;
    const int n = static_cast<int>(length);
    switch (font) {
    case TextFont::Big: Add(x, y, text, 18 * n, 24, font, inverted); break;
    case TextFont::Font8x8: Add(x, y, text, 8 * n, 8, font, inverted); break;
    case TextFont::Double: Add(x, y, text, 8 * n, 16, font, inverted); break;
    // The small font's cell starts on the row above the one it is given.
    case TextFont::Small:
        // At y 0 the box starts at row 255, off the screen, so the text counts as Part.
        Add(x, static_cast<uint8_t>(y - 1), text, 6 * n, 8, font, inverted);
        break;
    case TextFont::Icon: break;
    }
}

void ObserveIcon(uint8_t n, uint8_t x, uint8_t y) {
    // An icon number without a name records nothing.
    if (n < std::size(kIconNames)) Add(x, y, kIconNames[n], 32, 32, TextFont::Icon, false);
}

void SwitchTextObserver(bool on) {
    lcdText.on = on;
    ClearTextRecords();
}

void ClearTextRecords() {
    // Stale contents stay in the slots but lie past count, which TextLines stops at.
    lcdText.count = 0;
    lcdText.overflowed = false;
}

const char* TextFontName(TextFont font) {
    switch (font) {
    case TextFont::Big: return "big";
    case TextFont::Font8x8: return "8x8";
    case TextFont::Double: return "double";
    case TextFont::Small: return "small";
    case TextFont::Icon: return "icon";
    }
    return "?";
}

const char* TextShownName(TextShown shown) {
    switch (shown) {
    case TextShown::Whole: return "whole";
    case TextShown::Part: return "part";
    case TextShown::None: return "none";
    }
    return "?";
}

// A text joins the line above it when its middle row lies within that line's
// first text, so a unit beside a large figure reads with the figure.
std::string TextLines(const TextObserver& observer) {
    std::vector<const TextRecord*> texts;
    for (std::size_t i = 0; i < observer.count; ++i) {
        const TextRecord& r = observer.records[i];
        // Only texts with a dot on the screen and something besides spaces take part.
        if (r.font != TextFont::Icon && r.shown != TextShown::None && !Trimmed(r.text).empty())
            texts.push_back(&r);
    }
    // Top to bottom, then left to right; stable, so texts at the same spot keep their drawing
    // order.
    std::stable_sort(texts.begin(), texts.end(), [](const TextRecord* a, const TextRecord* b) {
        if (Signed(a->y) != Signed(b->y)) return Signed(a->y) < Signed(b->y);
        return Signed(a->x) < Signed(b->x);
    });
    std::string lines;
    std::vector<const TextRecord*> line;
    int bottom = 0;
    auto flush = [&] {
        if (line.empty()) return;
        std::stable_sort(line.begin(), line.end(), [](const TextRecord* a, const TextRecord* b) {
            return Signed(a->x) < Signed(b->x);
        });
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i > 0) lines += ' ';
            lines += Trimmed(line[i]->text);
        }
        lines += '\n';
        line.clear();
    };
    for (const TextRecord* r : texts) {
        // A new line starts when this text's middle row is at or below the bottom of the line's
        // first text. E.g. a figure at y 10, height 24, sets bottom 34; a unit at y 20, height 8,
        // has its middle at 24 and joins that line.
        if (line.empty() || Signed(r->y) + r->height / 2 >= bottom) {
            flush();
            bottom = Signed(r->y) + r->height;
        }
        line.push_back(r);
    }
    flush();
    return lines;
}
