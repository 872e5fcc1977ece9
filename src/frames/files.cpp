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
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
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
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
    error = "cannot write " + path + ": " + Reason(ELOOP);
    return false;
}

// The process's umask, read without changing it (umask() would, for a moment,
// for every thread).
mode_t CurrentUmask() {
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
    const int code = errno;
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
    namespace fs = std::filesystem;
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
    std::string target;
    struct stat st;
    mode_t mode = 0666 & ~CurrentUmask();
    bool replacing = false;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = "cannot write " + path + ": it is a directory";
            return false;
        }
        if (!S_ISREG(st.st_mode)) return WriteInPlace(path, path, bytes, error);
        // Root passes every permission check, so the mode bits decide.
        if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) {
            error = "cannot write " + path + ": it is read-only";
            return false;
        }
        target = fs::canonical(path, ec).string();
        if (ec) {
            error = "cannot write " + path + ": " + ec.message();
            return false;
        }
        mode = st.st_mode & 07777;
        replacing = true;
    } else if (errno != ENOENT) {
        error = "cannot write " + path + ": " + Reason(errno);
        return false;
    } else if (!FollowLinks(path, target, error)) {
        return false;
    }

    const fs::path dest(target);
    // Appended, not "." + ...: GCC 12 at -O3 sees a false overlap in operator+.
    std::string hidden = ".";
    hidden += dest.filename().string();
    hidden += ".XXXXXX";
    std::string temp = (dest.parent_path() / hidden).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write " + path + ": " + Reason(errno);
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    // Root replacing someone's file leaves it theirs; failing that is harmless.
    if (ok && replacing && ::geteuid() == 0) (void)!::fchown(fd, st.st_uid, st.st_gid);
    ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int code = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        error = "cannot write " + path + ": " + Reason(code);
    }
    return ok;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error,
                   std::size_t maxBytes) {
    struct stat st;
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
    while (bytes.size() < maxBytes) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, maxBytes - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = Reason(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}
