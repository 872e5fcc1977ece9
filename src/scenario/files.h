// What a scenario reads and writes outside the instrument: files, and
// pictures of frames. Each host gives its own: the frames library's
// `DiskFiles` for the runner and the window, memory in a page. The player
// knows no file system and no image format, so it builds anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How a frame is written down: plain PBM (goldens and dumps), a PNG picture,
// or quadrant-block text for a terminal.
enum class FrameFormat : uint8_t { Pbm, Png, Text };

class ScenarioFiles {
public:
    virtual ~ScenarioFiles() = default;

    // The file's bytes; false with the reason alone ("no such file", ...).
    bool Read(const std::string& path, std::string& bytes, std::string& why) {
        return ReadUpTo(path, SIZE_MAX, bytes, why);
    }
    // Its first maxBytes bytes at most, all of a shorter file: a caller with
    // a size limit asks for one byte more and so never holds a huge file, nor
    // reads a FIFO or a device without end.
    virtual bool ReadUpTo(const std::string& path, std::size_t maxBytes, std::string& bytes,
                          std::string& why) = 0;
    // The whole file or nothing, the old one kept whole on failure; with
    // makeDirs, missing folders first. False with a message naming the path.
    virtual bool Write(const std::string& path, const std::string& bytes, bool makeDirs,
                       std::string& error) = 0;
    // Gone, or never there; nothing to report.
    virtual void Remove(const std::string& path) = 0;

    // Frames are dots row by row, 1 dark, of the LCD's size.
    virtual std::string EncodeFrame(FrameFormat format, const std::vector<uint8_t>& dots) = 0;
    // A PBM file's dots; false with the reason when it is not a frame.
    virtual bool DecodeFrame(const std::string& text, std::vector<uint8_t>& dots,
                             std::string& why) = 0;
    // A PNG of expected, actual and their difference under a caption.
    virtual std::string DiffPicture(const std::vector<uint8_t>& expected,
                                    const std::vector<uint8_t>& actual,
                                    const std::string& caption) = 0;
};

// Dots that differ between two frames, and the first one.
struct DotDifference {
    int count = 0;
    std::size_t first = 0;
};
DotDifference CompareDots(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual);

// inst.frameBuffer's dots row by row, 1 dark.
std::vector<uint8_t> FrameDots();

// The frame buffer's 912 bytes as 16 hex digits (64-bit FNV-1a): two hosts
// compare their frames by it, one a frame shown.
std::string FrameHash(const uint8_t* frameBuffer);

// A host without files: every read and write fails, saying so.
ScenarioFiles& NoFiles();
