#pragma once

// The maker's file server for the online tests (tests/online/file_server.py,
// named by ONLINE_SERVER_SCRIPT): serves a folder on a free port of
// 127.0.0.1 and logs every request as one JSON line. Other test servers that
// log alike (the fetch layer's) run through it too.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

class FileServer {
public:
#ifdef ONLINE_SERVER_SCRIPT
    // `args`: the folder and the log, or "--proxy" and the log.
    FileServer(const QStringList &args, const QString &log)
        : FileServer(QStringLiteral(ONLINE_SERVER_SCRIPT), args, log)
    {
    }
#endif
    // Another server of the same kind: `script` with `args`, logging alike.
    FileServer(const QString &script, const QStringList &args, const QString &log)
        : m_log(log)
    {
        m_proc.start(QStringLiteral(PYTHON_PROGRAM), QStringList{script} + args);
        if (m_proc.waitForReadyRead(60000))
            port = m_proc.readLine().trimmed().toInt();
    }
    ~FileServer()
    {
        m_proc.kill();
        m_proc.waitForFinished();
    }
    QString Url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(path); }
    std::vector<QJsonObject> Requests() const
    {
        std::vector<QJsonObject> out;
        QFile f(m_log);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    out.push_back(QJsonDocument::fromJson(line).object());
        return out;
    }
    // A request for `path` came.
    bool Asked(const QString &path) const
    {
        for (const QJsonObject &r : Requests())
            if (r[QStringLiteral("path")].toString() == path)
                return true;
        return false;
    }
    // The client of a request for `path` to a bad server has gone.
    bool Closed(const QString &path) const
    {
        for (const QJsonObject &r : Requests())
            if (r[QStringLiteral("method")].toString() == QLatin1String("closed")
                && r[QStringLiteral("path")].toString() == path)
                return true;
        return false;
    }
    int port = 0;

private:
    QString m_log;
    QProcess m_proc;
};
