/*
 * Low-level write and truncate on a file descriptor, counting partial writes so a caller can roll
 * them back.
 */
#include "LogFile.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace nav {

bool WriteAll(int fd, const QByteArray &bytes, QString *reason, qint64 *written)
{
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    if (written)
        *written = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, at, std::size_t(left));
        // An interrupted call is retried with the same remaining bytes.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so it is reported with the text for EIO.
            if (reason)
                *reason = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO));
            return false;
        }
        at += n;
        left -= n;
        if (written)
            *written += n;
    }
    return true;
}

bool CutBack(int fd, qint64 size)
{
    return ::ftruncate(fd, off_t(size)) == 0 && ::lseek(fd, off_t(size), SEEK_SET) == off_t(size);
}

} // namespace nav
