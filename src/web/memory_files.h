// A page's files: kept in memory by name, given with a scenario and read
// back after it. Frames are written as the runner writes them: PBM text,
// and PNG pictures without compression (a page has no zlib, and the
// browser compresses what it sends anyway).
#pragma once

#include <map>
#include <string>

#include "scenario/files.h"

class MemoryFiles : public ScenarioFiles {
public:
    std::map<std::string, std::string> files;
    // Names written since the last clear, for the caller to take.
    std::map<std::string, std::string> written;

    bool ReadUpTo(const std::string& path, std::size_t maxBytes, std::string& bytes,
                  std::string& why) override;
    bool Write(const std::string& path, const std::string& bytes, bool makeDirs,
               std::string& error) override;
    void Remove(const std::string& path) override;
    std::string EncodeFrame(FrameFormat format, const std::vector<uint8_t>& dots) override;
    bool DecodeFrame(const std::string& text, std::vector<uint8_t>& dots,
                     std::string& why) override;
    std::string DiffPicture(const std::vector<uint8_t>& expected,
                            const std::vector<uint8_t>& actual,
                            const std::string& caption) override;
};
