/*
 * Small free functions, each reaching a file, folder, program or descriptor through a different
 * Qt, C or POSIX route: image, movie and icon loaders, a directory walk, popen, system and a
 * detached process, mmap and fdopen on a caller's descriptor, open with flags, an ifstream, a
 * static fopen helper, two QFile reads and a QSettings lookup. They share no state and need no
 * call order; a failure shows only through each call's own return value.
 */
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QPixmap>
#include <QProcess>
#include <QSettings>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>

#include <fstream>
#include <memory>

namespace missions {

// None listed but ReadTwice: each opens, reads, lists or runs a file in a
// way of its own.
QSize PixmapSize(const QString &path) { return QPixmap(path).size(); }

QSize ImageSize(const QString &path) { return QImage(path).size(); }

bool LoadInto(QImage &image, const QString &where)
{
    const QString picture = where;
    return image.load(picture);
}

int Frames(const QString &path) { return QMovie(path).frameCount(); }

bool HasIcon(const QString &path) { return !QIcon(path).isNull(); }

QSize ReaderSize(const QString &path)
{
    std::unique_ptr<QImageReader> reader(new QImageReader(path));
    return reader->size();
}

int Count(const QString &folder)
{
    int n = 0;
    for (QDirIterator it(folder); it.hasNext(); it.next())
        ++n;
    return n;
}

int Pipe(const char *command)
{
    FILE *out = popen(command, "r");
    // A failed popen yields -1 without calling pclose; otherwise the result is pclose's status of
    // the command.
    return out ? pclose(out) : -1;
}

int Shell(const char *command) { return system(command); }

bool Run(QProcess &process, const QString &program) { return process.startDetached(program, {}); }

void *Map(int fd, size_t size) { return mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0); }

FILE *Stream(int fd) { return fdopen(fd, "r"); }

int OpenWithFlags(const char *path)
{
    const int flags = O_RDONLY | O_CLOEXEC;
    return ::open(path, flags);
}

bool ReadStream(const char *path)
{
    std::ifstream in(path);
    return in.good();
}

// The open hides in a helper: the helper is the place.
static FILE *helperOpen(const char *path) { return fopen(path, "rb"); }

bool CallsHelper(const char *path)
{
    FILE *f = helperOpen(path);
    // True only when the helper opened the file and fclose then succeeded.
    return f && fclose(f) == 0;
}

// Listed with one open; a second QFile open is not.
QByteArray ReadTwice(const QString &first, const QString &second)
{
    QFile a(first);
    // An unreadable first file returns an empty array before the second file is touched.
    if (!a.open(QIODevice::ReadOnly))
        return {};
    QFile b(second);
    b.open(QIODevice::ReadOnly);
    return a.readAll() + b.readAll();
}

QString Stored() { return QSettings("Org", "App").value("Key").toString(); }

} // namespace missions
