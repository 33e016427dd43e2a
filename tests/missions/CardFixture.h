#pragma once

// The memory card and its FTP server against the simulated WayBoard on a
// pseudo-terminal, through the real port and frame link.
#include "../support/BoardOnPty.h"
#include "../support/WaitUntil.h"

#include "missions/model/CardServer.h"
#include "missions/model/MissionsNeeds.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"

#include <QProcess>

#include <memory>
#include <optional>
#include <QRandomGenerator>

namespace missionstest {

// Ticks of 100 ms: an unanswered request gives up after half a second.
constexpr int kTestTickMs = 100;
// The tick after its sending at which an unanswered request gives up.
constexpr int kGiveUpTicks = missions::MemoryCard::kAnswerTicks - 1;

// The card's ticks, counted while on: the clock its answer waits run on.
// A starved event loop delivers an overdue tick once, so the count does not
// grow with the machine's load as the elapsed time does. "Before the give-up"
// is then a count, not a guess at how fast the machine is.
class TickCount {
public:
    explicit TickCount(missions::MemoryCard &card, bool on = true)
        : m_on(on), m_connection(QObject::connect(&card.TickTimer, &QTimer::timeout, [this] { m_count += m_on ? 1 : 0; }))
    {
    }
    ~TickCount() { QObject::disconnect(m_connection); }
    TickCount(const TickCount &) = delete;
    TickCount &operator=(const TickCount &) = delete;

    void SetOn(bool on) { m_on = on; }
    bool On() const { return m_on; }
    int Count() const { return m_count; }

private:
    bool m_on;
    int m_count = 0;
    QMetaObject::Connection m_connection;
};

class CardFixture : public BoardOnPty {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BoardOnPty::SetUp());
        server = std::make_unique<missions::CardServer>();
        card().Link = link.get();
        card().TickTimer.setInterval(kTestTickMs);
        QObject::connect(&card(), &missions::MemoryCard::InfoLine, [this](const QString &line) { info << line; });
        fileReplies = link->Subscribe({'F'}, [this](boardlink::FramePayload p) { card().HandleFileReply(p); });
    }
    void TearDown() override
    {
        server.reset();
        BoardOnPty::TearDown();
    }

    missions::MemoryCard &card() { return server->Card; }

    // One request as a turn of `owner` (the fixture's own by default), waited
    // for through its completion: whether its answer came.
    bool request(const QByteArray &payload, QObject *owner = nullptr)
    {
        auto done = std::make_shared<std::optional<bool>>();
        card().Single(owner ? owner : &requester, payload, [done](bool answered) { *done = answered; });
        EXPECT_TRUE(waitUntil([&] { return done->has_value(); }, 30000)) << "no end of request " << int(payload.isEmpty() ? 0 : std::uint8_t(payload[0]));
        return done->value_or(false);
    }
    sim::SimMemoryCard &simCard() { return sim->Card; }

    // Starts the FTP server on a free port of 127.0.0.1.
    quint16 startServer()
    {
        server->FtpServer1.Port = 0;
        server->StartServer();
        return server->FtpServer1.ListeningPort();
    }

    // Runs a client to its end with the event loop going; its output lines.
    QStringList run(const QString &program, const QStringList &args, int *exitCode = nullptr)
    {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(waitUntil([&] { return p.state() == QProcess::NotRunning; }, 60000)) << program.toStdString();
        if (exitCode)
            *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        if (!err.trimmed().isEmpty())
            qInfo("%s: %s", qPrintable(QFileInfo(program).fileName()), qPrintable(err.trimmed()));
        return QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    QStringList ftplib(quint16 port, const QStringList &actions, const QString &user = "user", const QString &password = "pw")
    {
        return run(PYTHON_PROGRAM, QStringList{FTP_CLIENT_SCRIPT, QString::number(port), user, password} + actions);
    }

    QString url(quint16 port, const QString &path = "/") const
    {
        return QStringLiteral("ftp://127.0.0.1:%1%2").arg(port).arg(path);
    }

    static QByteArray randomBytes(int n, quint32 seed)
    {
        QRandomGenerator gen(seed);
        QByteArray b(n, '\0');
        for (char &c : b)
            c = char(gen.bounded(256));
        return b;
    }

    QByteArray localFile(const QString &name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void writeLocal(const QString &name, const QByteArray &data) const
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    platform::ScopedScriptedDialogs dialogs;
    boardlink::FrameSubscription fileReplies;
    std::unique_ptr<missions::CardServer> server;
    QStringList info;
    QObject requester;
};

inline QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

} // namespace missionstest
