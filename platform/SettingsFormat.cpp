#include "SettingsFormat.h"

#include "FileSave.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace platform {

namespace {

QString g_lastWriteError;
// Qt drops every key of a file whose read fails and then writes only the
// keys set since: a write after such a read is refused instead.
QString g_readFailure;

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

bool readSettings(QIODevice &device, QSettings::SettingsMap &map)
{
    g_readFailure.clear();
    QTemporaryDir scratch(scratchBase() + QStringLiteral("/settings-XXXXXX"));
    QString why;
    if (!scratch.isValid())
        why = QString::fromLocal8Bit(std::strerror(errno));
    else if (parse(device.readAll(), map, scratch, &why))
        return true;
    g_readFailure = QStringLiteral("The file could not be read: ") + why;
    return false;
}

bool failWrite(const QString &why)
{
    g_lastWriteError = why;
    return false;
}

bool writeSettings(QIODevice &device, const QSettings::SettingsMap &map)
{
    g_lastWriteError.clear();
    if (!g_readFailure.isEmpty())
        return failWrite(g_readFailure);
    QTemporaryDir scratch(scratchBase() + QStringLiteral("/settings-XXXXXX"));
    if (!scratch.isValid())
        return failWrite(QString::fromLocal8Bit(std::strerror(errno)));
    const QString path = scratch.filePath(QStringLiteral("write.ini"));
    {
        QSettings text(path, QSettings::IniFormat);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            text.setValue(it.key(), it.value());
        text.sync();
    }
    QFile written(path);
    const QByteArray bytes = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    // The scratch text was written by Qt's own writer: it counts only when
    // it reads back as what it was to hold.
    QSettings::SettingsMap back;
    QString why;
    bool clean = false;
    if (!parse(bytes, back, scratch, &why, &clean) || !clean || !sameSettings(map, back))
        return failWrite(why.isEmpty() ? QStringLiteral("The settings text could not be made") : why);
    auto *file = qobject_cast<QFileDevice *>(&device);
    errno = 0;
    if (device.write(bytes) != bytes.size() || (file && !file->flush()))
        return failWrite(errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : device.errorString());
    // Qt keeps the old file's mode, not the list of who else may use it.
    if (file)
        if (const QString kept = KeepAttributesOf(file->fileName(), file->handle()); !kept.isEmpty())
            return failWrite(kept);
    if (file && ::fsync(file->handle()) != 0)
        return failWrite(QString::fromLocal8Bit(std::strerror(errno)));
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

QString LastSettingsWriteError() { return g_lastWriteError; }

bool SyncSettings(QSettings &store, QString *why)
{
    store.sync();
    if (store.status() == QSettings::NoError)
        return true;
    if (why) {
        *why = LastSettingsWriteError();
        if (why->isEmpty())
            *why = probeReason(store.fileName());
        if (why->isEmpty())
            *why = store.status() == QSettings::FormatError ? QStringLiteral("The file could not be read")
                                                            : QStringLiteral("The file could not be written");
    }
    return false;
}

} // namespace platform
