#pragma once

// The tile server (tile_server.py) on a free port, logging its requests into
// a temporary folder, and what the tests read from its log.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <array>

class TileServer {
public:
    TileServer()
    {
        m_proc.start(QStringLiteral(PYTHON_PROGRAM), {QStringLiteral(TILE_SERVER_SCRIPT), LogFile()});
        if (m_proc.waitForStarted(60000) && m_proc.waitForReadyRead(60000))
            port = m_proc.readLine().trimmed().toInt();
    }
    ~TileServer()
    {
        m_proc.kill();
        m_proc.waitForFinished(5000);
    }
    QString LogFile() const { return m_dir.filePath(QStringLiteral("requests.log")); }
    // The template for one of the server's modes.
    QString Template(const char *mode) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2/{z}/{x}/{y}.png").arg(port).arg(QLatin1String(mode));
    }
    // Log lines: "mode z x y<TAB>User-Agent".
    QStringList Requests() const
    {
        QFile f(LogFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    int port = 0;

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
};

// The colour the server gives a tile (its own rule, restated).
inline std::array<int, 3> TileColour(int z, int x, int y)
{
    return {(x * 67 + z * 13) % 256, (y * 41 + z * 29) % 256, ((x + y) * 7 + 50) % 256};
}

// A port on which nothing listens.
inline int ClosedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}
