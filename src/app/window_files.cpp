/*
 * Reads a whole file into a byte string only when it is a regular file within a size limit, else
 * returns false with a short reason. The path is checked with stat, opened without blocking,
 * checked again with fstat, then read in 64 KiB chunks against the limit. System failures give the
 * strerror text.
 */
#include "app/window_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace {

QString Kind(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("it is a folder");
    if (S_ISFIFO(mode)) return QStringLiteral("it is a FIFO, not a file");
    if (S_ISCHR(mode)) return QStringLiteral("it is a character device, not a file");
    if (S_ISBLK(mode)) return QStringLiteral("it is a block device, not a file");
    if (S_ISSOCK(mode)) return QStringLiteral("it is a socket, not a file");
    return QStringLiteral("it is not a regular file");
}

// From 1 MiB up the size shows in MiB to one decimal (16777216 gives "16.0 MiB"); below that it
// shows whole bytes, such as "512 bytes".
QString Size(int64_t bytes) {
    return bytes >= (int64_t{1} << 20)
               ? QStringLiteral("%1 MiB").arg(static_cast<double>(bytes) / 1048576.0, 0, 'f', 1)
               : QStringLiteral("%1 bytes").arg(bytes);
}

QString TooLarge(int64_t size, int64_t maxBytes) {
    return QStringLiteral("it is too large (%1; at most %2)").arg(Size(size), Size(maxBytes));
}

QString Reason(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

}  // namespace

bool ReadRegularFile(const QString& path, int64_t maxBytes, std::string& bytes, QString& why) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        why = errno == ENOENT ? QStringLiteral("no such file") : Reason(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = Kind(st.st_mode);
        return false;
    }
    if (st.st_size > maxBytes) {
        why = TooLarge(st.st_size, maxBytes);
        return false;
    }
    // Non-blocking, and checked again once open: the name may have been
    // swapped for a FIFO since.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = Reason(errno);
        return false;
    }
    // A failing fstat skips the read loop and reports its own errno below.
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = Kind(st.st_mode);
        return false;
    }
    // Cleared first, so on success bytes holds only this file; every failure after reading began
    // clears it too.
    bytes.clear();
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Zero means end of file and success; a negative result other than EINTR ends the read as
        // a failure.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        // A file that grows while it is read is refused, not read without end.
        if (static_cast<int64_t>(bytes.size()) > maxBytes) {
            ::close(fd);
            why = TooLarge(static_cast<int64_t>(bytes.size()), maxBytes);
            bytes.clear();
            return false;
        }
    }
    // Saved before close, which may change errno.
    const int code = errno;
    ::close(fd);
    if (!ok) {
        why = Reason(code);
        bytes.clear();
    }
    return ok;
}
