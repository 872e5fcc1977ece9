// A scenario's files on disk, written whole or not at all, its pictures as
// PNG: what the runner and the window give the player.
#pragma once

#include "scenario/files.h"

class DiskFiles : public ScenarioFiles {
public:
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
