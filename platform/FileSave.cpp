#include "FileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The target's own file when `path` is a symbolic link: the link stays a
// link, as it does with the program's other writers.
QString fileBehind(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : path;
}

// Makes the rename itself survive a power loss. The new file is whole
// either way; a failure here can only leave the old one in place.
void syncFolder(const QString &path)
{
    const int fd = ::open(encoded(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

FileSave::FileSave(const QString &path, Mode mode)
    : m_path(mode == Replace ? fileBehind(path) : path)
    , m_mode(mode)
{
}

FileSave::~FileSave() { Cancel(); }

bool FileSave::fail(int error)
{
    if (!m_failed) {
        m_failed = true;
        m_error = systemReason(error);
    }
    return false;
}

bool FileSave::Open()
{
    struct stat old {};
    const bool exists = m_mode == Replace && ::stat(encoded(m_path).constData(), &old) == 0;
    // A FIFO or device would be replaced by a plain file, a folder never is.
    if (exists && !S_ISREG(old.st_mode)) {
        m_failed = true;
        m_error = QStringLiteral("Not a regular file");
        return false;
    }
    const QFileInfo target(m_path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = target.absoluteDir().filePath(
            QLatin1Char('.') + target.fileName() + QLatin1Char('.')
            + QString::number(QRandomGenerator::global()->generate(), 36));
        // 0666 less the umask, as any new file of the program; an old file's
        // mode is kept below.
        m_fd = ::open(encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_tempPath = name;
            if (exists && ::fchmod(m_fd, old.st_mode & 07777) != 0) {
                const int error = errno;
                Cancel();
                return fail(error);
            }
            return true;
        }
        if (errno != EEXIST)
            return fail(errno);
    }
    return fail(EEXIST);
}

bool FileSave::Write(const QByteArray &bytes) { return Write(bytes.constData(), bytes.size()); }

bool FileSave::Write(const char *data, qint64 size)
{
    if (m_failed || m_fd < 0)
        return m_failed ? false : fail(EBADF);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        // A write that takes nothing will not take more later.
        if (n == 0)
            return fail(ENOSPC);
        data += n;
        size -= n;
    }
    return true;
}

bool FileSave::finish()
{
    if (m_failed || m_fd < 0)
        return m_failed ? false : fail(EBADF);
    // Whole on the disk before it takes the old file's place.
    if (::fsync(m_fd) != 0)
        return fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    // The descriptor is gone even when close() fails; the failure may be
    // the write's own, reported late (a network file system).
    if (::close(fd) != 0)
        return fail(errno);
    return true;
}

bool FileSave::Commit()
{
    const bool replace = m_mode == Replace;
    if (!finish()) {
        Cancel();
        return false;
    }
    const QByteArray from = encoded(m_tempPath);
    const QByteArray to = encoded(m_path);
    int result = replace ? ::rename(from.constData(), to.constData())
                         : ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (!replace && result != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        // A file system without RENAME_NOREPLACE: a link is as exclusive.
        result = ::link(from.constData(), to.constData());
        if (result == 0)
            ::unlink(from.constData());
    }
    if (result != 0) {
        const int error = errno;
        m_nameTaken = !replace && error == EEXIST;
        Cancel();
        return fail(error);
    }
    m_tempPath.clear();
    syncFolder(m_path);
    return true;
}

void FileSave::Cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(encoded(m_tempPath).constData());
        m_tempPath.clear();
    }
}

bool SaveFileWhole(const QString &path, const QByteArray &content, QString *error)
{
    FileSave save(path);
    const bool ok = save.Open() && save.Write(content) && save.Commit();
    if (!ok && error)
        *error = save.ErrorString();
    return ok;
}

bool SaveNewFile(QString &path, const QByteArray &content, QString *error)
{
    const QFileInfo first(path);
    const QString suffix = first.suffix().isEmpty() ? QString() : QLatin1Char('.') + first.suffix();
    const QString stem = path.left(path.size() - suffix.size());
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? path : stem + QLatin1Char('_') + QString::number(n) + suffix;
        FileSave save(name, FileSave::NewOnly);
        if (save.Open() && save.Write(content) && save.Commit()) {
            path = name;
            return true;
        }
        if (!save.NameTaken()) {
            if (error)
                *error = save.ErrorString();
            return false;
        }
    }
    if (error)
        *error = systemReason(EEXIST);
    return false;
}

} // namespace platform
