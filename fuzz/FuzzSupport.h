#pragma once

// What the fuzz targets share: a stop that libFuzzer reports as a crash, and
// one scratch file, reused for every input, for readers that take a path. The
// scratch folder lies in memory where the machine has /dev/shm: the writers
// sync their files, which on a disk would bound the fuzzer to a few runs a
// second. The folder goes when the process exits; a process that died on a
// finding cannot remove its own, so the next one removes the folders of
// processes that are gone.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <signal.h>
#include <unistd.h>

namespace fuzz {

[[noreturn]] inline void Fail(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::fuzz::Fail(#cond, __FILE__, __LINE__))

namespace detail {

inline QString ScratchBase()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

// Folders are named fuzz-<process id>-XXXXXX: the id tells whether the owner
// still runs.
inline void RemoveAbandonedScratchFolders()
{
    const QDir base(ScratchBase());
    const QStringList names = base.entryList({QStringLiteral("fuzz-*-??????")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool ok = false;
        const qint64 pid = name.section(QLatin1Char('-'), 1, 1).toLongLong(&ok);
        if (!ok || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QDir(base.filePath(name)).removeRecursively();
    }
}

// The process's scratch folder, removed at exit.
inline QTemporaryDir &ScratchFolder()
{
    static QTemporaryDir dir((RemoveAbandonedScratchFolders(),
                              ScratchBase() + QStringLiteral("/fuzz-%1-XXXXXX").arg(::getpid())));
    if (!dir.isValid())
        Fail("no temporary folder", __FILE__, __LINE__);
    return dir;
}

} // namespace detail

class ScratchFile {
public:
    explicit ScratchFile(const QString &name)
        : m_path(detail::ScratchFolder().filePath(name))
    {
    }

    // Replaces the file's content with the input; returns its path.
    const QString &Write(const std::uint8_t *data, std::size_t size)
    {
        QFile f(m_path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)
            || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            Fail("cannot write the scratch file", __FILE__, __LINE__);
        return m_path;
    }

    // The file's content as it stands.
    QByteArray Read() const
    {
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            Fail("cannot read the scratch file", __FILE__, __LINE__);
        return f.readAll();
    }

    const QString &Path() const { return m_path; }
    QString Sibling(const QString &name) const { return detail::ScratchFolder().filePath(name); }

private:
    QString m_path;
};

} // namespace fuzz
