#pragma once

// The stand-in service (routedesk_server.py) on a free port, with its stored
// files in a temporary folder, and the settings of the library pointed at it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace routedesk_test {

inline constexpr const char *kUser = "pilot";
// The "&" and "=" in the key let a test check that it reaches the service as one query value.
inline constexpr const char *kKey = "s3cret&x=1";

// A stored file with a title, a date and Windows-1252 bytes.
struct SeedFile {
    int number;
    QByteArray title;
    QByteArray date;
    QByteArray bytes;
};

inline QByteArray MissionBytes(int points, const QByteArray &name)
{
    // Lines end in CRLF; for points=2 this gives [Point1] with Latitude=48.11 and [Point2] with
    // Latitude=48.12, and name goes in as raw bytes.
    QByteArray out = "[General]\r\nFileVersion=3\r\nNumberOfWaypoints=" + QByteArray::number(points) + "\r\n";
    for (int i = 1; i <= points; ++i)
        out += "[Point" + QByteArray::number(i) + "]\r\nLatitude=48.1" + QByteArray::number(i)
            + "\r\nLongitude=11.5\r\nName=" + name + "\r\n";
    return out;
}

class RoutedeskServer {
public:
    explicit RoutedeskServer(const QList<SeedFile> &files)
    {
        for (const SeedFile &f : files) {
            write(QString::number(f.number) + ".wpl", f.bytes);
            write(QString::number(f.number) + ".title", f.title);
            write(QString::number(f.number) + ".date", f.date);
        }
        m_proc.setProcessChannelMode(QProcess::SeparateChannels);
        m_proc.start(QStringLiteral(PYTHON_PROGRAM), {QStringLiteral(ROUTEDESK_SERVER_SCRIPT), m_dir.path(),
                                                 QLatin1String(kUser), QLatin1String(kKey)});
        // The port stays 0 if the script fails to start or prints nothing within 60 s; the
        // fixtures assert port > 0.
        if (m_proc.waitForStarted(60000) && m_proc.waitForReadyRead(60000))
            port = m_proc.readLine().trimmed().toInt();
    }
    ~RoutedeskServer()
    {
        // The process is stopped in the body, so it ends before m_dir's destructor removes the
        // folder it serves.
        m_proc.kill();
        m_proc.waitForFinished(5000);
    }

    QString ScriptAddress() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    QString Folder() const { return m_dir.path(); }
    QByteArray Stored(const QString &name) const
    {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool Exists(const QString &name) const { return QFile::exists(m_dir.filePath(name)); }
    QList<QJsonObject> Requests() const
    {
        QList<QJsonObject> out;
        // The log holds one JSON object per line; blank lines are skipped, and a line that does
        // not parse yields an empty object.
        for (const QByteArray &line : Stored(QStringLiteral("requests.log")).split('\n'))
            if (!line.isEmpty())
                out.append(QJsonDocument::fromJson(line).object());
        return out;
    }

    int port = 0;

private:
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath(name));
        // A failed ASSERT returns only from write, so the constructor carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir m_dir;
    QProcess m_proc;
};

// The library's settings in a folder of the test's own.
class SettingsFolder {
public:
    SettingsFolder()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }
    QSettings Settings() const
    {
        // Each call returns a new QSettings, and SetAddresses' values are written out when its
        // copy is destroyed.
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Skyvane-Tool"),
                         QStringLiteral("Routedesk"));
    }
    QByteArray FileBytes() const
    {
        QFile f(m_dir.filePath(QStringLiteral("Skyvane-Tool/Routedesk.conf")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void SetAddresses(const QString &script, const QString &web = QStringLiteral("https://desk.example"))
    {
        QSettings s = Settings();
        s.setValue(QStringLiteral("ServiceScriptAddress"), script);
        s.setValue(QStringLiteral("ServiceWebAddress"), web);
    }

private:
    QTemporaryDir m_dir;
};

inline QList<SeedFile> StandardFiles()
{
    // The numbers and dates are out of order so that tests can check sorting, and 17's title has
    // quotes and a non-ASCII byte.
    return {
        {17, "Lake \"North\" loop", "2024-05-01 10:00", MissionBytes(3, "Bootsh\xe4us")},
        {4, "alpha", "2023-11-20 08:30", MissionBytes(12, "A")},
        {9, "Zugspitze, west", "2024-07-14 16:45", MissionBytes(2, "Z")},
    };
}

} // namespace routedesk_test
