/*
 * Turns stat or fstat results into a FileState so a reader can tell whether a file changed while
 * it read it; both the open handle and the path are compared.
 */
#include "FileState.h"

#include <QFile>

#include <sys/stat.h>

namespace platform {

namespace {
FileState stateOf(const struct stat &st)
{
    return FileState{std::uint64_t(st.st_dev),        std::uint64_t(st.st_ino),        std::int64_t(st.st_size),
                     std::int64_t(st.st_mtim.tv_sec), std::int64_t(st.st_mtim.tv_nsec), std::int64_t(st.st_ctim.tv_sec),
                     std::int64_t(st.st_ctim.tv_nsec)};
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

bool UnchangedSince(const std::optional<FileState> &before, int fd, const QString &path)
{
    // Both must match: a rewrite in place changes the handle's size or times, a file renamed over
    // the name changes the path's inode. A state never taken counts as changed.
    return before && FileStateOf(fd) == before && FileStateOf(path) == before;
}

QString ChangedWhileReadReason() { return QStringLiteral("The file changed while it was read"); }

} // namespace platform
