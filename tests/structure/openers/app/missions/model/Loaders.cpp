#include <QLibrary>
#include <QNetworkDiskCache>
#include <QProcess>
#include <QTemporaryFile>

#include <fcntl.h>

namespace missions {

// None listed: each opens a file in a way of its own.
int OpenOverLines(const char *path)
{
    return ::open(path,
                  O_RDONLY | O_CLOEXEC);
}

void Scratch()
{
    QTemporaryFile scratch;
    scratch.open();
}

void LoadBeside(const QString &path)
{
    QLibrary library(path);
    library.load();
}

void Cache(QNetworkDiskCache &cache, const QString &folder)
{
    cache.setCacheDirectory(folder);
}

// The null device is no file of the program's: not counted.
void Quiet(QProcess &tool, const QString &log)
{
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.setStandardOutputFile(log);
}

} // namespace missions
