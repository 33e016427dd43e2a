#include "SettingsFormat.h"

#include "FileSave.h"
#include "FileState.h"
#include "RegularFile.h"
#include "TextLines.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QTemporaryDir>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// What the format knows of each settings file, by its name. Qt keeps the
// keys of every file it reads and, at a sync, writes them all back; it
// writes even after a read that failed, or one it could not make (a file
// it could not open, or one that is no regular file), and so would replace
// the file with the keys set since. Such a file is never written over.
struct FileRecord {
    QString readFailure;    // why the last read was refused
    QString lastWriteError; // why the last write failed
};

QMutex g_lock;
QHash<QString, FileRecord> g_files;

FileRecord &record(const QString &file) { return g_files[QFileInfo(file).absoluteFilePath()]; }

// The first failure is the one the user is told of; it holds for the run.
void noteReadFailure(const QString &file, const QString &why)
{
    const QMutexLocker lock(&g_lock);
    FileRecord &r = record(file);
    if (r.readFailure.isEmpty())
        r.readFailure = QStringLiteral("The file could not be read: ") + why;
}

QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why `file` is not one to hand to Qt: it is there but is no regular file.
// Looked at without opening it, through any links.
QString whyNoRegularFile(const QString &file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return errno == ENOENT ? QString() : reasonOf(errno);
    if (S_ISDIR(st.st_mode))
        return reasonOf(EISDIR);
    if (!S_ISREG(st.st_mode))
        return S_ISFIFO(st.st_mode) ? QStringLiteral("It is a FIFO, not a regular file")
                                    : QStringLiteral("Not a regular file");
    return QString();
}

// Why `file`, or the folder it is replaced in, cannot be written; empty when
// nothing says so before a write is tried.
QString whyNotWritableByUser(const QString &file)
{
    const QFileInfo info(file);
    if (info.exists() && ::access(QFile::encodeName(file).constData(), W_OK) != 0)
        return reasonOf(errno);
    // A save replaces the file by renaming a new one into its folder.
    QString folder = info.absolutePath();
    while (!QFileInfo::exists(folder) && QFileInfo(folder).absolutePath() != folder)
        folder = QFileInfo(folder).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return reasonOf(errno);
    return QString();
}

// Why Qt's keys of `file` may not hold what the file holds: its last read
// failed, or it is there but is no regular file or cannot be opened.
QString whyNotWritable(const QString &file, const FileRecord &r)
{
    if (!r.readFailure.isEmpty())
        return r.readFailure;
    QFile probe;
    QString why;
    if (OpenRegularFile(probe, file, &why) || !QFileInfo(file).exists())
        return QString();
    return QStringLiteral("The file could not be read: ") + why;
}

// Qt writes and reads its INI text only as a file: a scratch folder in
// memory where there is one, so that a full disk cannot cut the text.
QString scratchBase()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.absoluteFilePath() : QDir::tempPath();
}

// Qt's reading of INI text: false only when the text could not be handed
// to it. A line Qt cannot make sense of is passed over, as Qt's own format
// does, and the keys around it are kept; `clean` tells whether there was one.
bool parse(const QByteArray &bytes, QSettings::SettingsMap &map, const QTemporaryDir &scratch, QString *error,
           bool *clean = nullptr)
{
    const QString path = scratch.filePath(QStringLiteral("read.ini"));
    if (!SaveFileWhole(path, bytes, error))
        return false;
    QSettings text(path, QSettings::IniFormat);
    for (const QString &key : text.allKeys())
        map.insert(key, text.value(key));
    if (clean)
        *clean = text.status() == QSettings::NoError;
    return true;
}

// Whether `back`, as read from a text, holds `map`: a value written as a
// number or a flag reads back as its text.
bool sameSettings(const QSettings::SettingsMap &map, const QSettings::SettingsMap &back)
{
    if (map.keys() != back.keys())
        return false;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QVariant &a = it.value();
        const QVariant &b = back.value(it.key());
        const bool list = a.typeId() == QMetaType::QStringList || b.typeId() == QMetaType::QStringList;
        if (list ? a.toStringList() != b.toStringList() : a.toString() != b.toString())
            return false;
    }
    return true;
}

// Every read is checked: a file that could not be read to its end, or that
// changed while it was read, is refused (and so never written over).
bool readSettings(QIODevice &device, QSettings::SettingsMap &map)
{
    auto *file = qobject_cast<QFileDevice *>(&device);
    const QString name = file ? file->fileName() : QString();
    const std::optional<FileState> before = file ? FileStateOf(file->handle()) : std::nullopt;
    QString why;
    errno = 0;
    // readAll() takes a short read for the end and says nothing of an error
    // behind it: one more read meets the error, or the end.
    const QByteArray bytes = device.readAll();
    char more = 0;
    const bool ended = device.read(&more, 1) == 0;
    if (file && file->error() != QFileDevice::NoError)
        why = file->errorString();
    else if (!ended || (before && bytes.size() != before->size))
        why = ChangedWhileReadReason();
    else if (file && !UnchangedSince(before, file->handle(), name))
        why = ChangedWhileReadReason();
    if (why.isEmpty())
        why = TextCodingFault(bytes);
    QTemporaryDir scratch(scratchBase() + QStringLiteral("/settings-XXXXXX"));
    if (why.isEmpty() && !scratch.isValid())
        why = QString::fromLocal8Bit(std::strerror(errno));
    // A read that succeeds leaves an earlier failure as it was: the keys
    // held since are this run's defaults, not the file's.
    if (why.isEmpty() && parse(bytes, map, scratch, &why))
        return true;
    map.clear();
    noteReadFailure(name, why);
    return false;
}

bool failWrite(const QString &file, const QString &why)
{
    const QMutexLocker lock(&g_lock);
    record(file).lastWriteError = why;
    return false;
}

bool writeSettings(QIODevice &device, const QSettings::SettingsMap &map)
{
    auto *file = qobject_cast<QFileDevice *>(&device);
    const QString name = file ? file->fileName() : QString();
    {
        const QMutexLocker lock(&g_lock);
        FileRecord &r = record(name);
        r.lastWriteError = whyNotWritable(name, r);
        if (!r.lastWriteError.isEmpty())
            return false;
    }
    QTemporaryDir scratch(scratchBase() + QStringLiteral("/settings-XXXXXX"));
    if (!scratch.isValid())
        return failWrite(name, QString::fromLocal8Bit(std::strerror(errno)));
    const QString path = scratch.filePath(QStringLiteral("write.ini"));
    {
        QSettings text(path, QSettings::IniFormat);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            text.setValue(it.key(), it.value());
        text.sync();
    }
    QString why;
    const QByteArray bytes = ReadFileWhole(path, std::numeric_limits<int>::max(), &why).value_or(QByteArray());
    // The scratch text was written by Qt's own writer: it counts only when
    // it reads back as what it was to hold.
    QSettings::SettingsMap back;
    bool clean = false;
    if (!parse(bytes, back, scratch, &why, &clean) || !clean || !sameSettings(map, back))
        return failWrite(name, why.isEmpty() ? QStringLiteral("The settings text could not be made") : why);
    errno = 0;
    if (device.write(bytes) != bytes.size() || (file && !file->flush()))
        return failWrite(name, errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : device.errorString());
    // Qt keeps the old file's mode, not the list of who else may use it.
    if (file)
        if (const QString kept = KeepAttributesOf(file->fileName(), file->handle()); !kept.isEmpty())
            return failWrite(name, kept);
    if (file && ::fsync(file->handle()) != 0)
        return failWrite(name, QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

// Qt's steps around the text (its lock file, the rename) tell no reason:
// the same steps on a small file of our own beside it do.
QString probeReason(const QString &settingsFile)
{
    const QString probe = settingsFile + QStringLiteral(".probe");
    FileSave save(probe);
    if (!save.Open() || !save.Write(QByteArray(512, ' ')) || !save.Commit())
        return save.ErrorString();
    QFile::remove(probe);
    return QString();
}

} // namespace

QSettings::Format SettingsFileFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("conf"), readSettings, writeSettings);
    return format;
}

QString UserSettingsFile(const QString &organization, const QString &application)
{
    // A name of no program's settings: Qt finds no file of it to read.
    const QString unused = QStringLiteral("no-settings-") + QUuid::createUuid().toString(QUuid::Id128);
    const QSettings probe(SettingsFileFormat(), QSettings::UserScope, unused, unused);
    const QString userFolder = QFileInfo(QFileInfo(probe.fileName()).absolutePath()).absolutePath();
    return userFolder + QLatin1Char('/') + organization + QLatin1Char('/') + application + QStringLiteral(".conf");
}

std::unique_ptr<QSettings> OpenUserSettings(const QString &organization, const QString &application)
{
    return OpenSettingsFile(UserSettingsFile(organization, application));
}

std::unique_ptr<QSettings> OpenSettingsFile(const QString &file)
{
    const QString notRegular = whyNoRegularFile(file);
    if (notRegular.isEmpty()) {
        // A file that will not open for reading is not read by Qt either; if
        // it opens later, its keys are still not this run's.
        QFile probe;
        QString why;
        if (QFileInfo::exists(file) && !OpenRegularFile(probe, file, &why))
            noteReadFailure(file, why);
        return std::make_unique<QSettings>(file, SettingsFileFormat());
    }
    noteReadFailure(file, notRegular);
    static QTemporaryDir scratch(scratchBase() + QStringLiteral("/settings-XXXXXX"));
    const QString stand = scratch.filePath(QString::number(qHash(QFileInfo(file).absoluteFilePath()), 16)
                                           + QStringLiteral(".conf"));
    noteReadFailure(stand, notRegular);
    return std::make_unique<QSettings>(stand, SettingsFileFormat());
}

QString SettingsFileFault(const QString &file)
{
    if (const QString read = SettingsReadError(file); !read.isEmpty())
        return read;
    if (const QString write = whyNotWritableByUser(file); !write.isEmpty())
        return QStringLiteral("The file cannot be written: ") + write;
    return QString();
}

QString SettingsWriteError(const QString &file)
{
    const QMutexLocker lock(&g_lock);
    const auto it = g_files.constFind(QFileInfo(file).absoluteFilePath());
    return it == g_files.cend() ? QString() : it->lastWriteError;
}

QString SettingsReadError(const QString &file)
{
    const QMutexLocker lock(&g_lock);
    const auto it = g_files.constFind(QFileInfo(file).absoluteFilePath());
    return it == g_files.cend() ? QString() : it->readFailure;
}

bool SyncSettings(QSettings &store, QString *why)
{
    store.sync();
    // Qt tells a write it was not let make as no error at all.
    const QString refused = SettingsWriteError(store.fileName());
    if (store.status() == QSettings::NoError && refused.isEmpty())
        return true;
    if (why) {
        *why = refused.isEmpty() ? SettingsReadError(store.fileName()) : refused;
        if (why->isEmpty())
            *why = whyNotWritableByUser(store.fileName());
        if (why->isEmpty())
            *why = probeReason(store.fileName());
        if (why->isEmpty())
            *why = store.status() == QSettings::FormatError ? QStringLiteral("The file could not be read")
                                                            : QStringLiteral("The file could not be written");
    }
    return false;
}

} // namespace platform
