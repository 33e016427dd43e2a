#include "FlashFileAge.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace boardlink {

std::int32_t PackFatDateTime(const QDateTime &local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    if (!d.isValid() || !t.isValid() || d.year() < 1980 || d.year() > 2107)
        return -1;
    const std::uint32_t date = std::uint32_t(d.year() - 1980) << 9 | std::uint32_t(d.month()) << 5 | std::uint32_t(d.day());
    const std::uint32_t time = std::uint32_t(t.hour()) << 11 | std::uint32_t(t.minute()) << 5 | std::uint32_t(t.second() / 2);
    return std::int32_t(date << 16 | time);
}

namespace {
FileState stateOf(const struct stat &st)
{
    return FileState{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
                     std::int64_t(st.st_mtim.tv_sec), std::int64_t(st.st_mtim.tv_nsec),
                     std::int64_t(st.st_ctim.tv_sec), std::int64_t(st.st_ctim.tv_nsec)};
}
} // namespace

std::optional<FileState> FileStateOf(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    return stateOf(st);
}

std::optional<FileState> FileStateOf(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return stateOf(st);
}

std::int32_t FileAge(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return -1;
    return PackFatDateTime(info.lastModified().toLocalTime());
}

} // namespace boardlink
