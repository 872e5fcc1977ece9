// What the window reads: only regular files of a sane size, checked before
// anything is read, so a FIFO, a device or a huge file never holds up the
// window.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

inline constexpr int64_t kMaxScenarioBytes = int64_t{16} << 20;

// The whole file, when `path` (its links followed) is a regular file of at
// most `maxBytes`; else false with why not ("it is a FIFO, not a file", ...).
bool ReadRegularFile(const QString& path, int64_t maxBytes, std::string& bytes, QString& why);
