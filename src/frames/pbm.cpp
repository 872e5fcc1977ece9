/*
 * Converts LCD dots to and from plain PBM text, and turns them into quadrant-block text for a
 * terminal. PbmText writes a P1 header and then one line per dot row. ParsePbm uses PbmReader to
 * read the header tokens and then single dots, skipping spacing and '#' comments. HeaderNumber
 * checks that the size matches the LCD. FrameText packs each 2 x 2 block of dots into one
 * character.
 */
#include "frames/pbm.h"

#include <cctype>

#include "lcd/lcd.h"
#include "scenario/probe.h"

std::string PbmText(const std::vector<uint8_t>& dots) {
    std::string s = "P1\n" + std::to_string(kLcdWidth) + " " + std::to_string(kLcdHeight) + "\n";
    // A row at a time into room made once: a client of the control protocol
    // asks for a frame after every key.
    s.reserve(s.size() + static_cast<std::size_t>(kLcdHeight) * kLcdWidth * 2);
    // Dot x goes at index 2x, and only those indices are overwritten, so the spaces between dots
    // and the closing newline survive every row; a width of 114 gives 228 characters.
    std::string row(static_cast<std::size_t>(kLcdWidth) * 2, ' ');
    row.back() = '\n';
    for (int y = 0; y < kLcdHeight; ++y) {
        for (int x = 0; x < kLcdWidth; ++x)
            row[static_cast<std::size_t>(x) * 2] =
                dots[static_cast<std::size_t>(y * kLcdWidth + x)] ? '1' : '0';
        s += row;
    }
    return s;
}

namespace {

// The header's tokens and then the dots, skipping spacing and comments.
class PbmReader {
public:
    explicit PbmReader(const std::string& text) : text_(text) {}

    void SkipSpace() {
        while (at_ < text_.size()) {
            // A comment is skipped up to its newline but not past it; the next pass of the loop
            // consumes that newline as spacing.
            if (text_[at_] == '#')
                while (at_ < text_.size() && text_[at_] != '\n') ++at_;
            else if (std::isspace(static_cast<unsigned char>(text_[at_])))
                ++at_;
            else
                break;
        }
    }
    // Stops at spacing or '#', so "P1#x" yields "P1"; at the end of the text it returns an empty
    // string, which fails every header check.
    std::string Token() {
        SkipSpace();
        const std::size_t start = at_;
        while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) &&
               text_[at_] != '#')
            ++at_;
        return text_.substr(start, at_ - start);
    }
    // Plain PBM dots need no spacing between them.
    int Dot() {
        SkipSpace();
        if (at_ == text_.size()) return -1;
        const char c = text_[at_++];
        // The offending character is consumed even when it is rejected, so Last() can report it;
        // -1 means the text ended and -2 means any other character.
        return c == '0' ? 0 : c == '1' ? 1 : -2;
    }
    char Last() const { return text_[at_ - 1]; }

private:
    // Only a reference is held, so the text must outlive the reader, as ParsePbm's argument does.
    const std::string& text_;
    std::size_t at_ = 0;
};

}  // namespace

namespace {

// A header number, also with leading zeros; -1 when it is not one.
long HeaderNumber(const std::string& token) {
    // Nine digits at most keeps std::stol in range even for a 32-bit long, and a sign or other
    // character gives -1. "0114" gives 114.
    if (token.empty() || token.size() > 9 ||
        token.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stol(token);
}

}  // namespace

bool ParsePbm(const std::string& text, std::vector<uint8_t>& dots, std::string& error) {
    PbmReader in(text);
    if (in.Token() != "P1") {
        error = "not a plain PBM (it must start with P1)";
        return false;
    }
    const std::string w = in.Token();
    const std::string h = in.Token();
    // A -1 from HeaderNumber never equals a size, so anything that is not a number fails here too.
    if (HeaderNumber(w) != kLcdWidth || HeaderNumber(h) != kLcdHeight) {
        error = "size " + Excerpt(w) + " x " + Excerpt(h) + ", not " + std::to_string(kLcdWidth) +
                " x " + std::to_string(kLcdHeight);
        return false;
    }
    // Zeroed before reading; on failure dots is left partly filled.
    dots.assign(kLcdWidth * kLcdHeight, 0);
    const std::string want = std::to_string(dots.size());
    for (std::size_t i = 0; i < dots.size(); ++i) {
        const int d = in.Dot();
        if (d == -1) {
            error = "it ends after " + std::to_string(i) + " of " + want + " dots";
            return false;
        }
        if (d < 0) {
            error = "after " + std::to_string(i) + " of " + want + " dots, '" +
                    Excerpt(std::string(1, in.Last())) + "' is not 0 or 1";
            return false;
        }
        dots[i] = static_cast<uint8_t>(d);
    }
    // Dots past the expected count are counted, not stored, so the message can give the total: one
    // extra dot makes found equal to the size plus one.
    std::size_t found = dots.size();
    int d = in.Dot();
    for (; d >= 0; d = in.Dot()) ++found;
    if (found > dots.size()) {
        error = "it has " + std::to_string(found) + " dots, not " + want;
        return false;
    }
    // Reached only without extra dots. A stray character after exactly the right count still
    // fails, and extra dots are reported before any trailing bad character.
    if (d == -2) {
        error = "after its " + want + " dots, '" + Excerpt(std::string(1, in.Last())) +
                "' is not 0 or 1";
        return false;
    }
    return true;
}

std::string FrameText(const std::vector<uint8_t>& dots) {
    // Indexed by the four dots: 1 top left, 2 top right, 4 bottom left, 8 bottom right.
    static const char* const kQuadrants[16] = {" ", "▘", "▝", "▀", "▖", "▌", "▞", "▛",
                                               "▗", "▚", "▐", "▜", "▄", "▙", "▟", "█"};
    std::string border;
    for (int x = 0; x < kLcdWidth / 2; ++x) border += "─";
    std::string s = "┌" + border + "┐\n";
    for (int y = 0; y < kLcdHeight; y += 2) {
        s += "│";
        for (int x = 0; x < kLcdWidth; x += 2) {
            const auto dot = [&](int dx, int dy) {
                return dots[static_cast<std::size_t>((y + dy) * kLcdWidth + x + dx)] != 0;
            };
            // Four bits pick the glyph: top left and bottom right dark gives 1 | 8 = 9, which is
            // "▚". The shifts bind tighter than |.
            s += kQuadrants[dot(0, 0) | dot(1, 0) << 1 | dot(0, 1) << 2 | dot(1, 1) << 3];
        }
        s += "│\n";
    }
    return s + "└" + border + "┘\n";
}
