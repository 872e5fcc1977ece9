/*
 * Gives the scenario layer its files through the local filesystem. Reads and writes go to the
 * whole-file helpers, and frames are encoded as PBM, text or PNG at 4 pixels a dot. A difference
 * picture is returned as PNG bytes held in a string.
 */
#include "frames/disk_files.h"

#include <filesystem>

#include "frames/files.h"
#include "frames/frame_diff.h"
#include "frames/pbm.h"
#include "frames/png.h"
#include "lcd/lcd.h"

namespace {

constexpr int kPngScale = 4;  // a dumped frame's dot, in pixels

std::string Bytes(const std::vector<uint8_t>& png) { return {png.begin(), png.end()}; }

}  // namespace

bool DiskFiles::ReadUpTo(const std::string& path, std::size_t maxBytes, std::string& bytes,
                         std::string& why) {
    // Only the first maxBytes are read, also from a pipe or device that never ends.
    return ReadWholeFile(path, bytes, why, maxBytes);
}

bool DiskFiles::Write(const std::string& path, const std::string& bytes, bool makeDirs,
                      std::string& error) {
    return WriteWholeFile(path, bytes, makeDirs, error);
}

void DiskFiles::Remove(const std::string& path) {
    // Errors are swallowed: a file that is already missing does not count as a failure.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

std::string DiskFiles::EncodeFrame(FrameFormat format, const std::vector<uint8_t>& dots) {
    switch (format) {
    case FrameFormat::Pbm: return PbmText(dots);
    case FrameFormat::Text: return FrameText(dots);
    case FrameFormat::Png:
        return Bytes(EncodePng(DotsImage(dots, kLcdWidth, kLcdHeight, kPngScale)));
    }
    // Reached only by a format value outside the enumerators; the result is then empty.
    return {};
}

bool DiskFiles::DecodeFrame(const std::string& text, std::vector<uint8_t>& dots, std::string& why) {
    // Only PBM text is parsed here, whatever format a frame was dumped in.
    return ParsePbm(text, dots, why);
}

std::string DiskFiles::DiffPicture(const std::vector<uint8_t>& expected,
                                   const std::vector<uint8_t>& actual, const std::string& caption) {
    return Bytes(EncodePng(FrameDiffImage(expected, actual, caption)));
}
