#include "RegularFile.h"

#include "FileState.h"
#include "TextLines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool OpenRegularFile(QFile &file, const QString &path, QString *error, QIODevice::OpenMode flags)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // O_NONBLOCK: a FIFO without a writer would hold open() until one came.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("Not a regular file"));
    }
    // Reads of a regular file never wait; the flag goes back to the usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly | flags, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return true;
}

std::optional<QByteArray> ReadAtMost(QFile &file, qint64 limit, QString *error)
{
    // Grown as the bytes come, from what the size says: a size that lies
    // costs no memory ahead of the bytes. The room doubles, but never past
    // the limit and one byte: left to itself, a buffer of the limit grows to
    // twice its size.
    constexpr qint64 kStep = 1 << 20;
    QByteArray bytes;
    while (bytes.size() <= limit) {
        const qsizetype at = bytes.size();
        const qint64 want = std::min<qint64>(limit + 1 - at, std::max<qint64>(kStep, file.size() - file.pos() + 1));
        if (at + want > bytes.capacity())
            bytes.reserve(qsizetype(std::min<qint64>(limit + 1, std::max<qint64>(at + want, 2 * bytes.capacity()))));
        bytes.resize(at + qsizetype(want));
        const qint64 got = file.read(bytes.data() + at, want);
        bytes.resize(at + qsizetype(std::max<qint64>(got, 0)));
        if (got < 0) {
            if (error)
                *error = file.errorString();
            return std::nullopt;
        }
        if (got == 0)
            break;
    }
    return bytes;
}

QString TooLargeReason(qint64 limit)
{
    return QStringLiteral("The file is larger than %1 KB").arg((limit + 1023) / 1024);
}

std::optional<QByteArray> ReadFileWhole(const QString &path, qint64 limit, QString *error, bool *missing)
{
    auto fail = [error](const QString &why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (missing)
        *missing = false;
    QFile file;
    QString why;
    if (!OpenRegularFile(file, path, &why)) {
        struct stat st {};
        if (missing && ::stat(QFile::encodeName(path).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
            *missing = true;
        return fail(why);
    }
    const std::optional<FileState> before = FileStateOf(file.handle());
    if (file.size() > limit)
        return fail(TooLargeReason(limit));
    std::optional<QByteArray> bytes = ReadAtMost(file, limit, &why);
    if (!bytes)
        return fail(why);
    if (bytes->size() > limit)
        return fail(TooLargeReason(limit));
    if (!UnchangedSince(before, file.handle(), path))
        return fail(ChangedWhileReadReason());
    return bytes;
}

std::optional<QByteArray> ReadTextFileWhole(const QString &path, qint64 limit, QString *error, bool *missing)
{
    std::optional<QByteArray> bytes = ReadFileWhole(path, limit, error, missing);
    if (bytes) {
        if (const QString fault = TextCodingFault(*bytes); !fault.isEmpty()) {
            if (error)
                *error = fault;
            return std::nullopt;
        }
    }
    return bytes;
}

} // namespace platform
