// Files written whole or not at all, for every host: the runner's dumps and
// goldens, the window's pictures, recordings and snapshots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes a whole file or nothing: through a temporary file renamed into
// place, so a failure (a full disk, a size limit) keeps the old file whole.
// A symlink is followed and stays; a FIFO or device is written in place.
// With makeDirs, missing directories are created first. False with a message
// naming the path when it cannot be written.
bool WriteWholeFile(const std::string& path, const std::string& bytes, bool makeDirs,
                    std::string& error);

// The same, for a file made piece by piece (a long recording): the pieces go
// to a temporary beside it that Commit renames into place, and a writer
// dropped before Commit leaves nothing behind. A FIFO or device gets every
// piece at Commit, so a reader never sees half a file either. Every error
// names the path.
class WholeFileWriter {
public:
    WholeFileWriter() = default;
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    bool Open(const std::string& path, bool makeDirs, std::string& error);
    bool Append(const std::string& bytes, std::string& error);
    bool Commit(std::string& error);

private:
    void Drop();

    std::string path_, target_, temp_;
    int fd_ = -1;
    bool inPlace_ = false;
    std::string held_;  // in place: everything, written at Commit
};

// The file's bytes, at most maxBytes of them (the first); false with the
// reason ("no such file", ...) when it cannot be read. Reading stops there,
// also on a FIFO or a device that never ends.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error,
                   std::size_t maxBytes = SIZE_MAX);
