#include "FileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>

#include <attr/error_context.h>
#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The file at the end of `path`'s chain of symbolic links, which a save
// replaces: every link stays a link and leads to the new text. A link's
// relative target is taken from the link's own folder, as the system takes
// it; the folder of the file found is given without links, so the new file
// is made beside it. False with ELOOP in `error` for a chain that does not
// end (a loop, or longer than the system itself follows).
bool fileAtChainEnd(const QString &path, QString &file, int &error)
{
    constexpr int kMaxLinks = 40;   // the system's own limit
    QByteArray at = encoded(path);
    for (int links = 0; links <= kMaxLinks; ++links) {
        const qsizetype slash = at.lastIndexOf('/');
        struct stat st {};
        if (::lstat(at.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : at.left(slash);
            char real[PATH_MAX];
            if (::realpath(folder.constData(), real))
                at = QByteArray(real) + (real[1] ? "/" : "") + at.mid(slash + 1);
            file = QFile::decodeName(at);
            return true;
        }
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(at.constData(), target.data(), size_t(target.size()));
        if (n < 0) {
            error = errno;
            return false;
        }
        target.truncate(n);
        at = target.startsWith('/') || slash < 0 ? target : at.left(slash + 1) + target;
    }
    error = ELOOP;
    return false;
}

// Why the file at `path` may not be replaced; empty when it may, or is not
// there (`old` then holds no file). The rename asks only for the folder's
// permission: a file its user may not write (read-only, or another user's)
// is refused here, as the system refuses writing it in place. A FIFO or
// device would be replaced by a plain file, a folder never is.
QString whyNotReplaceable(const QString &path, std::optional<struct stat> &old)
{
    struct stat st {};
    if (::stat(encoded(path).constData(), &st) != 0)
        return QString();
    old = st;
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("Not a regular file");
    if (::faccessat(AT_FDCWD, encoded(path).constData(), W_OK, AT_EACCESS) != 0)
        return systemReason(errno);
    return QString();
}

// Whether an extended attribute is the file's access control list, which
// says who may read and write it beyond its mode.
int isPermission(const char *name, struct error_context *)
{
    return attr_copy_action(name, nullptr) == ATTR_ACTION_PERMISSIONS;
}

// The first failure of a copy of attributes, by its system error.
struct CopyFailure {
    error_context context{&CopyFailure::report, nullptr, nullptr};
    int error = 0;
    static void report(error_context *context, const char *, ...)
    {
        auto *self = reinterpret_cast<CopyFailure *>(context);
        if (self->error == 0)
            self->error = errno != 0 ? errno : EIO;
    }
};

// Gives the new file, open as `newFd` (at `newPath` where it has a name),
// the access control list of the old one at `oldPath`: without it the group
// would have what the list's mask gives and the users it names nothing. The
// old file's other extended attributes follow where the system takes them.
// 0, or the error that kept the list.
int takeAttributes(const QByteArray &oldPath, const QByteArray &newPath, int newFd)
{
    // By the old file's name where this user may not read it.
    const int oldFd = ::open(oldPath.constData(), O_RDONLY | O_CLOEXEC);
    const auto closed = qScopeGuard([oldFd] {
        if (oldFd >= 0)
            ::close(oldFd);
    });
    const auto copy = [&](int (*check)(const char *, struct error_context *), struct error_context *context) {
        return oldFd >= 0 ? ::attr_copy_fd(oldPath.constData(), oldFd, newPath.constData(), newFd, check, context)
                          : ::attr_copy_file(oldPath.constData(), newPath.constData(), check, context);
    };
    CopyFailure failure;
    errno = 0;
    if (copy(isPermission, &failure.context) != 0)
        return failure.error != 0 ? failure.error : EIO;
    // The rest (a note, a tag) is no matter of who may read the file: one
    // this user may not set is left.
    copy(attr_copy_check_permissions, nullptr);
    return 0;
}

// Gives the new file the old one's owner and group where the system lets
// this user (root, or a group the user belongs to; otherwise the new file is
// the user's own, as any file the user makes), then its mode, which a
// change of owner may cut, then its access control list and attributes.
// 0, or the error that kept the mode or the list.
int takeOwnerAndMode(int fd, const struct stat &old, const QByteArray &oldPath, const QByteArray &newPath)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
        // Not this user's to give: the file stays the user's own.
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return errno;
    return takeAttributes(oldPath, newPath, fd);
}

// The new file's name beside `fileName`: ".<fileName>.<tag>", the name cut
// short where the whole would pass the longest name a folder holds, so that
// a file of the longest name can be saved as well.
QString tempName(QString fileName, const QString &tag)
{
    const auto whole = [&] { return QLatin1Char('.') + fileName + QLatin1Char('.') + tag; };
    while (!fileName.isEmpty() && encoded(whole()).size() > NAME_MAX)
        fileName.chop(fileName.size() >= 2 && fileName.back().isLowSurrogate() ? 2 : 1);
    return whole();
}

// A new file's tag: the writer's process, then a random part.
QString newTag()
{
    return QString::number(::getpid()) + QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate(), 36);
}

// The process that wrote `name` when it is the new file of a save of
// `fileName` (".<fileName>.<pid>.<tag>"); 0 for any other name.
pid_t tempWriter(const QString &name, const QString &fileName)
{
    const qsizetype tagAt = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype pidAt = tagAt > 0 ? name.lastIndexOf(QLatin1Char('.'), tagAt - 1) : -1;
    if (pidAt <= 0)
        return 0;
    const QStringView pid = QStringView(name).sliced(pidAt + 1, tagAt - pidAt - 1);
    const QStringView tag = QStringView(name).sliced(tagAt + 1);
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    const auto lower = [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); };
    if (pid.isEmpty() || pid.size() > 9 || !std::all_of(pid.begin(), pid.end(), digit) || tag.isEmpty()
        || !std::all_of(tag.begin(), tag.end(), [&](QChar c) { return digit(c) || lower(c); }))
        return 0;
    return tempName(fileName, name.sliced(pidAt + 1)) == name ? pid_t(pid.toInt()) : 0;
}

// Removes the new files that saves to `target` left when their program was
// killed: of its own naming, their writer gone and their lock free. Any
// other file stays, and so does the new file of a save still running (in
// this process or another, which holds its lock).
void removeLeftNewFiles(const QString &target)
{
    const QFileInfo info(target);
    const QByteArray folder = encoded(info.absolutePath());
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    QStringList left;
    const QByteArray start = '.' + encoded(info.fileName()).left(1);
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(start))
            left << QFile::decodeName(name);
    }
    ::closedir(dir);
    for (const QString &name : std::as_const(left)) {
        const pid_t writer = tempWriter(name, info.fileName());
        if (writer == 0 || writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        const QByteArray path = folder + '/' + encoded(name);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Held while it is unlinked: a writer with its pid on another machine
        // that still writes keeps its lock.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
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
    : m_path(path)
    , m_mode(mode)
{
    int error = 0;
    if (mode == Replace && !fileAtChainEnd(path, m_path, error))
        fail(error);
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
    if (m_failed)
        return false;
    std::optional<struct stat> old;
    if (m_mode == Replace) {
        const QString why = whyNotReplaceable(m_path, old);
        if (!why.isEmpty()) {
            m_failed = true;
            m_error = why;
            return false;
        }
    }
    const QFileInfo target(m_path);
    removeLeftNewFiles(m_path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = target.absoluteDir().filePath(tempName(target.fileName(), newTag()));
        // 0666 less the umask, as any new file of the program; an old file's
        // mode is kept below.
        m_fd = ::open(encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_tempPath = name;
            // Held until it is closed: a later save leaves it while it is
            // written. A file system without locks has the writer's pid.
            ::flock(m_fd, LOCK_EX | LOCK_NB);
            if (const int error = old ? takeOwnerAndMode(m_fd, *old, encoded(m_path), encoded(name)) : 0) {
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

bool FileSave::Commit(const std::atomic<bool> *cancel)
{
    const bool replace = m_mode == Replace;
    const auto cancelled = [&] {
        if (!cancel || !cancel->load(std::memory_order_relaxed))
            return false;
        m_cancelled = true;
        Cancel();
        return true;
    };
    if (cancelled())
        return false;
    if (!finish()) {
        Cancel();
        return false;
    }
    // The sync may take seconds on a slow card: a Cancel pressed meanwhile
    // still keeps the old file.
    if (cancelled())
        return false;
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

bool ReplaceFileWith(const QString &path, const QString &written, QString *error)
{
    auto failed = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QString target;
    int chainError = 0;
    if (!fileAtChainEnd(path, target, chainError))
        return failed(systemReason(chainError));
    std::optional<struct stat> old;
    if (const QString why = whyNotReplaceable(target, old); !why.isEmpty())
        return failed(why);
    const int fd = ::open(encoded(written).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failed(systemReason(errno));
    const auto closed = qScopeGuard([fd] { ::close(fd); });
    // The file at the end of the links may lie on another file system, which
    // may keep other attributes: the text is then copied to a new file
    // beside it, which takes its place.
    struct stat mine {}, folder {};
    const bool sameFileSystem = ::fstat(fd, &mine) == 0
                                && ::stat(encoded(QFileInfo(target).absolutePath()).constData(), &folder) == 0
                                && mine.st_dev == folder.st_dev;
    if (sameFileSystem) {
        if (old)
            if (const int takeError = takeOwnerAndMode(fd, *old, encoded(target), encoded(written)))
                return failed(systemReason(takeError));
        if (::rename(encoded(written).constData(), encoded(target).constData()) == 0) {
            syncFolder(target);
            return true;
        }
        if (errno != EXDEV)
            return failed(systemReason(errno));
    }
    FileSave save(target);
    bool ok = save.Open();
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    while (ok) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(systemReason(errno));
        if (n == 0)
            break;
        ok = save.Write(buffer.constData(), n);
    }
    if (!ok || !save.Commit())
        return failed(save.ErrorString());
    ::unlink(encoded(written).constData());
    return true;
}

QString KeepAttributesOf(const QString &path, int fd)
{
    QString target;
    int error = 0;
    struct stat st {};
    if (!fileAtChainEnd(path, target, error) || ::stat(encoded(target).constData(), &st) != 0)
        return QString();
    error = takeAttributes(encoded(target), encoded(path), fd);
    return error != 0 ? systemReason(error) : QString();
}

} // namespace platform
