/*
 * Keeps a scenario's files in two in-memory maps and renders frames as PBM text, plain text or PNG
 * bytes built entirely here. FramesPng lays frames side by side on a white grey-scale canvas.
 * GreyPng wraps that canvas in IHDR, IDAT and IEND chunks, and StoredZlib packs the rows as
 * uncompressed deflate blocks with their Adler-32 sum. Each Write lands in both files and written,
 * so later reads see it and the caller can collect it; Remove drops a name from both.
 */
#include "web/memory_files.h"

#include <array>

#include "frames/pbm.h"
#include "lcd/lcd.h"

namespace {

constexpr int kPngScale = 4;  // a dumped frame's dot, in pixels, as the runner's
constexpr int kPanelGap = 8;

// Appends v as four bytes, most significant first, the byte order that PNG chunk fields and the
// zlib trailer both use.
void Put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// Table-driven CRC-32 over bytes from `from` to the end; the table is built once, on the first
// call. Starting at `from` lets Chunk leave out the length field, which the chunk CRC does not
// cover.
uint32_t Crc32(const std::string& bytes, std::size_t from) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i)
        c = table[(c ^ static_cast<uint8_t>(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The length counts the data only, while the CRC starts at `start` and so covers the type and the
// data.
void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    Put32(out, Crc32(out, start));
}

// A zlib stream of stored blocks: valid for any PNG reader, only not small.
std::string StoredZlib(const std::string& raw) {
    std::string z = "\x78\x01";
    constexpr std::size_t kBlock = 65535;
    std::size_t at = 0;
    // A do-while, so empty input still yields one final stored block of length zero. Each header
    // is the final flag, then the length and its ones' complement, low byte first; for example,
    // 70000 raw bytes give a 65535-byte block flagged 0, then a 4465-byte block flagged 1.
    do {
        const std::size_t n = std::min(kBlock, raw.size() - at);
        z += static_cast<char>(at + n == raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    // Adler-32 of the uncompressed bytes, which closes every zlib stream.
    uint32_t a = 1, b = 0;
    for (const char ch : raw) {
        a = (a + static_cast<uint8_t>(ch)) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);
    return z;
}

// An 8-bit grey picture; each pixel one byte.
std::string GreyPng(int width, int height, const std::string& pixels) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Put32(ihdr, static_cast<uint32_t>(width));
    Put32(ihdr, static_cast<uint32_t>(height));
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
    Chunk(out, "IHDR", ihdr);
    std::string raw;
    // Each row starts with filter byte 0, so a row takes width+1 bytes in raw.
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter: none
        raw.append(pixels, static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                   static_cast<std::size_t>(width));
    }
    Chunk(out, "IDAT", StoredZlib(raw));
    Chunk(out, "IEND", {});
    return out;
}

// Frames side by side, kPngScale pixels a dot, dark dots black on white.
std::string FramesPng(const std::vector<const std::vector<uint8_t>*>& frames) {
    const int n = static_cast<int>(frames.size());
    // Panels are kLcdWidth*kPngScale pixels wide, with kPanelGap only between neighbours: two
    // frames give 2*kLcdWidth*4+8 pixels across.
    const int width = n * kLcdWidth * kPngScale + (n - 1) * kPanelGap;
    const int height = kLcdHeight * kPngScale;
    std::string pixels(static_cast<std::size_t>(width * height), '\xFF');
    for (int f = 0; f < n; ++f) {
        const std::vector<uint8_t>& dots = *frames[static_cast<std::size_t>(f)];
        const int left = f * (kLcdWidth * kPngScale + kPanelGap);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < kLcdWidth * kPngScale; ++x) {
                // Integer division maps a pixel back to its dot: pixel x=9, y=5 reads dot row 1,
                // column 2, index kLcdWidth+2. Dots past the end of the vector leave the pixel
                // white.
                const std::size_t dot =
                    static_cast<std::size_t>(y / kPngScale * kLcdWidth + x / kPngScale);
                if (dot < dots.size() && dots[dot] != 0)
                    pixels[static_cast<std::size_t>(y * width + left + x)] = '\0';
            }
    }
    return GreyPng(width, height, pixels);
}

}  // namespace

// Gives at most maxBytes from the start of the stored bytes; why is set only when the name is
// absent.
bool MemoryFiles::ReadUpTo(const std::string& path, std::size_t maxBytes, std::string& bytes,
                           std::string& why) {
    const auto it = files.find(path);
    if (it == files.end()) {
        why = "no such file";
        return false;
    }
    bytes = it->second.substr(0, maxBytes);
    return true;
}

// makeDirs and the error string go unused: a write here always succeeds, and names need no
// directories.
bool MemoryFiles::Write(const std::string& path, const std::string& bytes, bool, std::string&) {
    files[path] = bytes;
    written[path] = bytes;
    return true;
}

void MemoryFiles::Remove(const std::string& path) {
    files.erase(path);
    written.erase(path);
}

// The PNG case draws a single panel with the same renderer as DiffPicture; a value outside the
// three cases yields an empty string.
std::string MemoryFiles::EncodeFrame(FrameFormat format, const std::vector<uint8_t>& dots) {
    switch (format) {
    case FrameFormat::Pbm: return PbmText(dots);
    case FrameFormat::Text: return FrameText(dots);
    case FrameFormat::Png: return FramesPng({&dots});
    }
    return {};
}

// Only PBM text is read back, whatever format wrote the frame.
bool MemoryFiles::DecodeFrame(const std::string& text, std::vector<uint8_t>& dots,
                              std::string& why) {
    return ParsePbm(text, dots, why);
}

// Expected beside actual: the caption lives in the messages, not in the picture.
std::string MemoryFiles::DiffPicture(const std::vector<uint8_t>& expected,
                                     const std::vector<uint8_t>& actual, const std::string&) {
    // Expected is the left panel, actual the right.
    return FramesPng({&expected, &actual});
}
