#pragma once

// The hostile server (hostile_server.py, named by HOSTILE_SERVER_SCRIPT) on
// a free port, and the one table of its rows that every HTTP client of the
// program runs: each client names the error line it shows for a row, and
// checks that nothing of the row is kept and that the server sees the
// connection closed within a second of the error.
#include "PrintQString.h"
#include "WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <vector>

class HostileServer {
public:
    HostileServer()
    {
        QDir().mkpath(Root());
        m_proc.start(QStringLiteral(PYTHON_PROGRAM), {QStringLiteral(HOSTILE_SERVER_SCRIPT), Root(), log()});
        if (m_proc.waitForStarted(60000) && m_proc.waitForReadyRead(60000))
            port = m_proc.readLine().trimmed().toInt();
    }
    ~HostileServer()
    {
        m_proc.kill();
        m_proc.waitForFinished(5000);
    }
    // The documents the "cut10" row serves half of.
    QString Root() const { return m_dir.filePath(QStringLiteral("www")); }
    QString Url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(path); }
    // A request for `path` came.
    bool Asked(const QString &path) const { return logged(QStringLiteral("request"), path); }
    // A connection on which `path` was asked first has ended.
    bool Closed(const QString &path) const { return logged(QStringLiteral("closed"), path); }
    // Every connection on which `path` was asked has ended.
    bool AllClosed(const QString &path) const
    {
        const qsizetype opened = count(QStringLiteral("connection"), path);
        return opened > 0 && count(QStringLiteral("closed"), path) >= opened;
    }
    int port = 0;

private:
    QString log() const { return m_dir.filePath(QStringLiteral("events.log")); }
    std::vector<QJsonObject> events() const
    {
        std::vector<QJsonObject> out;
        QFile f(log());
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    out.push_back(QJsonDocument::fromJson(line).object());
        return out;
    }
    bool logged(const QString &event, const QString &path) const { return count(event, path) > 0; }
    // Connections are logged by the first path asked on them.
    qsizetype count(const QString &event, const QString &path) const
    {
        qsizetype n = 0;
        for (const QJsonObject &e : events())
            if (e[QStringLiteral("event")].toString() == event && e[QStringLiteral("path")].toString() == path)
                ++n;
        return n;
    }
    QTemporaryDir m_dir;
    QProcess m_proc;
};

// One way to misbehave: the first part of the path.
struct HostileRow {
    const char *name;
    // The fetch time scale the row runs at: the rows that end by a time-out
    // run them short.
    double timeScale;
};

inline const std::vector<HostileRow> &HostileRows()
{
    static const std::vector<HostileRow> rows{
        {"silent", 0.02},      {"drip", 0.02},        {"endless200", 1.0},   {"endless404", 1.0},
        {"endless302", 1.0},   {"chunksize", 1.0},    {"chunkext", 1.0},     {"gzipbomb", 1.0},
        {"redirectloop", 1.0}, {"redirectfile", 1.0}, {"cut10", 1.0},       {"trailers", 1.0},
        {"deflateblocks", 1.0}, {"userinfo", 1.0},    {"post307", 1.0},      {"notmodified", 1.0},
        {"gzip250", 1.0},      {"twolengths", 1.0},   {"lengthchunked", 1.0}, {"tegzip", 1.0},
        {"tefolded", 1.0},
    };
    return rows;
}

// The server saw every connection of `path` closed within a second of the
// error the client reported `sinceError` ago.
inline bool ClosedWithinASecond(const HostileServer &server, const QString &path, const QElapsedTimer &sinceError)
{
    const qint64 left = 1000 - sinceError.elapsed();
    return waitUntil([&] { return server.AllClosed(path); }, int(qMax<qint64>(left, 0)));
}
