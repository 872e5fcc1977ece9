/*
 * Frame helpers shared by hosts, and a ScenarioFiles that keeps no files. CompareDots counts
 * differing dots, FrameDots reads the LCD one pixel at a time in row order, and FrameHash turns
 * the frame buffer into a 64-bit FNV-1a hex string. NoFiles returns one shared instance whose
 * reads and writes fail with a reason.
 */
#include "scenario/files.h"

#include "core/state.h"
#include "lcd/lcd.h"

DotDifference CompareDots(const std::vector<uint8_t>& expected,
                          const std::vector<uint8_t>& actual) {
    DotDifference d;
    for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i)
        if (expected[i] != actual[i] && d.count++ == 0) d.first = i;
    return d;
}

std::vector<uint8_t> FrameDots() {
    std::vector<uint8_t> dots(kLcdWidth * kLcdHeight);
    for (int y = 0; y < kLcdHeight; ++y)
        for (int x = 0; x < kLcdWidth; ++x)
            dots[static_cast<std::size_t>(y * kLcdWidth + x)] =
                LcdGetPixel(static_cast<uint8_t>(x), static_cast<uint8_t>(y));
    return dots;
}

std::string FrameHash(const uint8_t* frameBuffer) {
    // The FNV-1a 64-bit offset basis, with the FNV prime as the multiplier below.
    uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < kFrameBytes; ++i) h = (h ^ frameBuffer[i]) * 1099511628211ull;
    static const char kHex[] = "0123456789abcdef";
    std::string text(16, '0');
    // Fills from the last digit, four bits a step, so the result is always 16 digits with leading
    // zeros.
    for (int i = 15; i >= 0; --i, h >>= 4) text[static_cast<std::size_t>(i)] = kHex[h & 15];
    return text;
}

namespace {

// Remove does nothing, and EncodeFrame and DiffPicture return empty strings.
class NoFilesHere : public ScenarioFiles {
public:
    bool ReadUpTo(const std::string&, std::size_t, std::string&, std::string& why) override {
        why = "this host keeps no files";
        return false;
    }
    bool Write(const std::string& path, const std::string&, bool, std::string& error) override {
        error = "cannot write " + path + ": this host keeps no files";
        return false;
    }
    void Remove(const std::string&) override {}
    std::string EncodeFrame(FrameFormat, const std::vector<uint8_t>&) override { return {}; }
    bool DecodeFrame(const std::string&, std::vector<uint8_t>&, std::string& why) override {
        why = "this host reads no frames";
        return false;
    }
    std::string DiffPicture(const std::vector<uint8_t>&, const std::vector<uint8_t>&,
                            const std::string&) override {
        return {};
    }
};

}  // namespace

ScenarioFiles& NoFiles() {
    // One instance shared by every caller.
    static NoFilesHere none;
    return none;
}
