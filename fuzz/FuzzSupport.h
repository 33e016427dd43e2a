#pragma once

// What the fuzz targets share: a stop that libFuzzer reports as a crash, and
// one scratch file, reused for every input, for readers that take a path. The
// scratch folder lies in memory where the machine has /dev/shm: the writers
// sync their files, which on a disk would bound the fuzzer to a few runs a
// second.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

[[noreturn]] inline void Fail(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::fuzz::Fail(#cond, __FILE__, __LINE__))

class ScratchFile {
public:
    explicit ScratchFile(const QString &name)
        : m_dir(folderTemplate())
        , m_path(m_dir.filePath(name))
    {
        if (!m_dir.isValid())
            Fail("no temporary folder", __FILE__, __LINE__);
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

    const QString &Path() const { return m_path; }
    QString Sibling(const QString &name) const { return m_dir.filePath(name); }

private:
    static QString folderTemplate()
    {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
        return base + QStringLiteral("/fuzz-XXXXXX");
    }

    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace fuzz
