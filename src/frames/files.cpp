/*
 * Writes files whole or not at all, and reads files up to a byte limit. WholeFileWriter::Open
 * picks one of two routes. A directory is refused, and any other non-regular target is written in
 * place from bytes held until Commit. A regular or missing file instead gets a hidden temporary
 * beside its real target, carrying the mode it should end with. Append streams into the temporary
 * or the buffer. Commit flushes, closes and renames the temporary over the target, while Drop
 * removes the temporary whenever a step fails or the writer is destroyed uncommitted.
 * WriteWholeFile is just Open, Append and Commit in that order.
 */
#include "frames/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

std::string Reason(int code) { return std::strerror(code); }

// Where writing a missing `path` lands: a dangling symlink is followed, so the
// link stays and its target is created. False when links loop.
bool FollowLinks(const std::string& path, std::string& target, std::string& error) {
    namespace fs = std::filesystem;
    fs::path at(path);
    // After 40 links in a row the chain is taken as a loop and ELOOP is reported.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        // Once nothing exists at `at`, or it is not a link, that path is where the file will be
        // created.
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = at.string();
            return true;
        }
        std::error_code ec;
        const fs::path to = fs::read_symlink(at, ec);
        if (ec) {
            error = "cannot write " + path + ": " + ec.message();
            return false;
        }
        // A relative link resolves against the link's own directory: a link a/b pointing to c
        // leads to a/c.
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
    error = "cannot write " + path + ": " + Reason(ELOOP);
    return false;
}

// The process's umask, read without changing it (umask() would, for a moment,
// for every thread).
mode_t CurrentUmask() {
    // The Umask line is parsed as octal, so "0022" gives 022. The same 022 is returned when the
    // file cannot be read or has no such line.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried. A write of zero bytes counts as a failure, so the loop
        // cannot spin forever.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// FIFOs, devices and terminals are written in place: replacing them by a
// file would break whatever reads them.
bool WriteInPlace(const std::string& path, const std::string& target, const std::string& bytes,
                  std::string& error) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write " + path + ": " + Reason(errno);
        return false;
    }
    const bool written = WriteAll(fd, bytes);
    // errno is saved before close, which may overwrite it.
    const int code = errno;
    // A close error is reported only when writing succeeded; otherwise the write's own reason is
    // kept.
    if (::close(fd) != 0 && written) {
        error = "cannot write " + path + ": " + Reason(errno);
        return false;
    }
    if (!written) error = "cannot write " + path + ": " + Reason(code);
    return written;
}

}  // namespace

bool WriteWholeFile(const std::string& path, const std::string& bytes, bool makeDirs,
                    std::string& error) {
    WholeFileWriter file;
    // Each step runs only if the one before succeeded. A failed step leaves the temporary to Drop,
    // from the step itself or from the destructor.
    return file.Open(path, makeDirs, error) && file.Append(bytes, error) && file.Commit(error);
}

WholeFileWriter::~WholeFileWriter() { Drop(); }

// Only an open fd means a temporary exists to unlink. Commit sets fd_ to -1 before renaming, so a
// committed file is never removed here.
void WholeFileWriter::Drop() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.c_str());
    }
    fd_ = -1;
    inPlace_ = false;
    held_.clear();
}

bool WholeFileWriter::Open(const std::string& path, bool makeDirs, std::string& error) {
    namespace fs = std::filesystem;
    // A writer may be reopened; whatever an earlier Open left is discarded first.
    Drop();
    path_ = path;
    std::error_code ec;
    if (makeDirs && fs::path(path).has_parent_path()) {
        fs::create_directories(fs::path(path).parent_path(), ec);
        if (ec) {
            error = "cannot create the directory of " + path + ": " + ec.message();
            return false;
        }
    }
    // stat follows every link, also the kernel's own (/dev/stdout is one to
    // a pipe or a terminal), so try it before resolving anything by hand.
    struct stat st;
    // A new file gets 0666 less the umask, e.g. 0644 under umask 022. Without this it would keep
    // the 0600 that mkstemp creates with.
    mode_t mode = 0666 & ~CurrentUmask();
    bool replacing = false;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = "cannot write " + path + ": it is a directory";
            return false;
        }
        // Sockets, FIFOs and devices get no temporary: Append only collects bytes, and Commit
        // writes them all at once.
        if (!S_ISREG(st.st_mode)) {
            target_ = path;
            inPlace_ = true;
            return true;
        }
        // Root passes every permission check, so the mode bits decide.
        if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) {
            error = "cannot write " + path + ": it is read-only";
            return false;
        }
        // The fully resolved path is what gets replaced, so a symlink given as `path` stays a link
        // to the new file.
        target_ = fs::canonical(path, ec).string();
        if (ec) {
            error = "cannot write " + path + ": " + ec.message();
            return false;
        }
        // The replacement keeps the old file's permission bits, including setuid, setgid and
        // sticky.
        mode = st.st_mode & 07777;
        replacing = true;
    } else if (errno != ENOENT) {
        error = "cannot write " + path + ": " + Reason(errno);
        return false;
    } else if (!FollowLinks(path, target_, error)) {
        return false;
    }

    const fs::path dest(target_);
    // Appended, not "." + ...: GCC 12 at -O3 sees a false overlap in operator+.
    std::string hidden = ".";
    hidden += dest.filename().string();
    hidden += ".XXXXXX";
    // The temporary lies in the target's directory, so the rename never crosses filesystems, and
    // its leading dot hides it from plain listings.
    temp_ = (dest.parent_path() / hidden).string();
    // mkstemp fills in the XXXXXX inside temp_, which then names the real temporary.
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) {
        error = "cannot write " + path + ": " + Reason(errno);
        return false;
    }
    if (::fchmod(fd_, mode) != 0) {
        error = "cannot write " + path + ": " + Reason(errno);
        Drop();
        return false;
    }
    // Root replacing someone's file leaves it theirs; failing that is harmless.
    if (replacing && ::geteuid() == 0) (void)!::fchown(fd_, st.st_uid, st.st_gid);
    return true;
}

bool WholeFileWriter::Append(const std::string& bytes, std::string& error) {
    // In place, nothing touches the target before Commit.
    if (inPlace_) {
        held_ += bytes;
        return true;
    }
    if (fd_ < 0) {
        error = "cannot write " + path_ + ": it is not open";
        return false;
    }
    // On failure Drop removes the temporary, and any later Append or Commit reports "not open".
    if (WriteAll(fd_, bytes)) return true;
    error = "cannot write " + path_ + ": " + Reason(errno);
    Drop();
    return false;
}

bool WholeFileWriter::Commit(std::string& error) {
    if (inPlace_) {
        const bool written = WriteInPlace(path_, target_, held_, error);
        Drop();
        return written;
    }
    if (fd_ < 0) {
        error = "cannot write " + path_ + ": it is not open";
        return false;
    }
    // fsync comes first so the new contents are on disk before they replace the old file.
    bool ok = ::fsync(fd_) == 0;
    int code = errno;
    const int fd = fd_;
    // fd_ is cleared before closing so Drop and the destructor cannot close it again; a failure
    // below unlinks the temporary here instead.
    fd_ = -1;
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    // Renaming only after fsync and close both succeeded keeps the old file whole on any earlier
    // error.
    if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temp_.c_str());
        error = "cannot write " + path_ + ": " + Reason(code);
    }
    return ok;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error,
                   std::size_t maxBytes) {
    struct stat st;
    // stat follows links, so a link to a directory is refused too.
    if (::stat(path.c_str(), &st) != 0) {
        error = errno == ENOENT ? "no such file" : Reason(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "it is a directory";
        return false;
    }
    // Pipes and process substitutions have no size: read to the end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = Reason(errno);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    // Each read asks for no more than the bytes still allowed, so the result never exceeds
    // maxBytes; a maxBytes of 0 gives an empty string and true.
    while (bytes.size() < maxBytes) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, maxBytes - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = Reason(errno);
            ::close(fd);
            return false;
        }
        // Zero bytes read means end of file.
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}
