/*
 * Builds RGB images in memory, draws dots, other images and text into them, and encodes them as
 * PNG. RgbImage::Set drops pixels outside the image, so FillRect, Paste and DrawText may draw
 * partly off the edge. EncodePng writes the signature, an IHDR, one IDAT holding every row behind
 * a filter byte, and an IEND; Chunk frames each part with its length and CRC.
 */
#include "frames/png.h"

#include <zlib.h>

#include <stdexcept>

#include "core/state.h"
#include "frames/files.h"
#include "lcd/lcd.h"
#include "scenario/files.h"

// The buffer is sized to w * h * 3 and then filled with the colour: a 2 x 1 image holds 6 bytes.
RgbImage::RgbImage(int w, int h, uint8_t r, uint8_t g, uint8_t b)
    : width(w), height(h), rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3) {
    FillRect(0, 0, w, h, r, g, b);
}

void RgbImage::Set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    // Pixels out of range are ignored without error; every drawing function here relies on this
    // for clipping.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)) *
                           3;
    rgb[at] = r;
    rgb[at + 1] = g;
    rgb[at + 2] = b;
}

// A zero or negative width or height draws nothing.
void RgbImage::FillRect(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) Set(i, j, r, g, b);
}

namespace {

// Big-endian, as PNG requires: 0x12345678 becomes 12 34 56 78.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, which is why start is taken after
    // the length is written.
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    Put32(out, static_cast<uint32_t>(crc));
}

std::vector<uint8_t> Zlib(const std::vector<uint8_t>& raw) {
    // compressBound gives the worst-case size; compress2 at level 9 writes the actual size back,
    // and the vector is shrunk to it. A failure throws, and EncodePng and WritePng do not catch
    // it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(size);
    if (compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        throw std::runtime_error("PNG compression failed");
    z.resize(size);
    return z;
}

}  // namespace

std::vector<uint8_t> EncodePng(const RgbImage& image) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    Put32(ihdr, static_cast<uint32_t>(image.width));
    Put32(ihdr, static_cast<uint32_t>(image.height));
    // Bit depth 8 and colour type 2 (truecolour), followed by the compression, filter and
    // interlace methods, all 0.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    Chunk(out, "IHDR", ihdr);
    std::vector<uint8_t> raw;
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    for (int y = 0; y < image.height; ++y) {
        // Each scanline starts with its filter type, so a row 3 pixels wide takes 1 + 9 bytes.
        raw.push_back(0);  // filter: none
        const auto row =
            image.rgb.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * stride);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(stride));
    }
    Chunk(out, "IDAT", Zlib(raw));
    Chunk(out, "IEND", {});
    return out;
}

bool WritePng(const std::string& path, const RgbImage& image, std::string& error) {
    const std::vector<uint8_t> png = EncodePng(image);
    return WriteWholeFile(path, std::string(png.begin(), png.end()), true, error);
}

RgbImage DotsImage(const std::vector<uint8_t>& dots, int width, int height, int scale) {
    // Light background with dark squares; dots must hold width * height entries.
    RgbImage img(width * scale, height * scale, kLcdLight.r, kLcdLight.g, kLcdLight.b);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (dots[static_cast<std::size_t>(y * width + x)])
                img.FillRect(x * scale, y * scale, scale, scale, kLcdDark.r, kLcdDark.g,
                             kLcdDark.b);
    return img;
}

RgbImage FrameImage(int scale) { return DotsImage(FrameDots(), kLcdWidth, kLcdHeight, scale); }

// Reads the whole of from and leaves clipping to Set.
void Paste(RgbImage& to, const RgbImage& from, int x, int y) {
    for (int j = 0; j < from.height; ++j)
        for (int i = 0; i < from.width; ++i) {
            const std::size_t at =
                (static_cast<std::size_t>(j) * static_cast<std::size_t>(from.width) +
                 static_cast<std::size_t>(i)) *
                3;
            to.Set(x + i, y + j, from.rgb[at], from.rgb[at + 1], from.rgb[at + 2]);
        }
}

namespace {

struct FontShape {
    const uint8_t* columns;
    unsigned last;  // the last code it holds; the first is 32
    int width;      // columns a glyph
    int advance;
    bool topBitFirst;
};

FontShape ShapeOf(TextFont font) {
    // The small font's top row is blank, so its glyphs sit one dot lower.
    if (font == TextFont::Small) return {smallFont, 127, 5, 6, true};
    return {font8x8, 131, 8, 8, false};
}

constexpr int kGlyphRows = 8;

}  // namespace

int DrawText(RgbImage& image, int x, int y, const std::string& text, int scale, Rgb colour,
             TextFont font) {
    const FontShape f = ShapeOf(font);
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        // Codes outside 32 to last draw '?' (glyph 31); with the small font, code 200 or a newline
        // shows as '?'.
        const unsigned glyph = code >= 32 && code <= f.last ? code - 32u : '?' - 32u;
        for (int col = 0; col < f.width; ++col) {
            // Glyphs are stored column by column, back to back: 'A' (glyph 33) in the small font
            // has its column 2 at 33 * 5 + 2 = 167.
            const uint8_t bits =
                f.columns[glyph * static_cast<unsigned>(f.width) + static_cast<unsigned>(col)];
            for (int row = 0; row < kGlyphRows; ++row)
                if ((bits >> (f.topBitFirst ? 7 - row : row)) & 1)
                    image.FillRect(x + col * scale, y + row * scale, scale, scale, colour.r,
                                   colour.g, colour.b);
        }
        x += f.advance * scale;
    }
    return x;
}

int TextWidth(const std::string& text, int scale, TextFont font) {
    // Counts bytes, as DrawText draws one glyph per byte, so each byte of a multi-byte UTF-8
    // character takes a full advance.
    return static_cast<int>(text.size()) * ShapeOf(font).advance * scale;
}

// Every font draws 8 rows, so the height does not depend on the font.
int TextHeight(int scale) { return kGlyphRows * scale; }
