// The FTP server as a client on the network meets it: the input goes out as
// the bytes of a control connection on the loopback, the client connects to
// every passive port the server offers and reads or writes its data, and the
// owner's side (the card) answers at once or one pass of the event loop later.
//
// Input: byte 0 is the size of each piece written (0: everything at once);
// byte 1 chooses how the owner and the client behave (bit 0: the owner answers
// later; bit 1: the client closes each data connection at once instead of
// waiting for the server to close it); the rest is the byte stream.
//
// Checks: every answer line is three digits, a blank or a dash, printable
// text and CR LF, with no CR, LF or NUL inside; a client that closes its
// control connection is let go; no client stays behind for the next input.

#include "FuzzSupport.h"

#include "missions/model/FtpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using missions::FtpClient;
using missions::FtpServer;

FtpServer *g_server = nullptr;
bool g_later = false;

// Runs `step` now or one pass of the event loop later, as the input chose.
void answer(FtpClient &client, std::function<void(FtpClient &)> step)
{
    if (!g_later) {
        step(client);
        return;
    }
    QTimer::singleShot(0, g_server, [c = QPointer<FtpClient>(&client), step = std::move(step)] {
        if (c)
            step(*c);
    });
}

FtpServer *makeServer()
{
    missions::FtpServerHooks hooks;
    hooks.OnAuthenticate = [](FtpClient &, const QString &, const QString &password, bool &ok) {
        ok = password == QLatin1String("p");
    };
    // The card's own commands: taken, and answered as a board that did them would.
    hooks.OnClientCommand = [](FtpClient &c, const QString &keyword, const QString &) {
        static const QStringList card = {"MKD", "XMKD", "RMD", "XRMD", "DELE", "CWD", "XCWD", "CDUP", "SIZE"};
        if (!card.contains(keyword))
            return false;
        answer(c, [](FtpClient &c) { g_server->Reply(c, "250 Done."); });
        return true;
    };
    hooks.OnBuildDirectory = [](FtpClient &c, const QString &, bool) {
        c.DataBuffer = "-rw-r--r-- 1 card card 12 Jan 01 2000 A.TXT\r\n";
        c.HasDataBuffer = true;
        answer(c, [](FtpClient &c) { g_server->ListingReady(c); });
    };
    hooks.OnRetrSessionConnected = [](FtpClient &c, const QString &path, int error) {
        answer(c, [path, error](FtpClient &c) {
            if (error == 0 && !path.isEmpty())
                c.SendData(QByteArray(300, 'x'));
            g_server->RetrDone(c, path.contains(QLatin1Char('!')) ? QStringLiteral("not on the card") : QString());
        });
    };
    hooks.OnValidatePut = [](FtpClient &, QString &path, bool &allowed) { allowed = !path.contains(QLatin1Char('?')); };
    hooks.OnStorSessionConnected = [](FtpClient &c, const QString &, int) {
        c.DataBuffer.clear();
        c.HasDataBuffer = true;
        answer(c, [](FtpClient &c) { g_server->StorOpened(c); });
    };
    hooks.OnStorDataAvailable = [](FtpClient &c, const QByteArray &piece) {
        answer(c, [failed = piece.contains('!')](FtpClient &c) {
            if (failed)
                g_server->TransferFailed(c, "451 Block refused by the board.");
            else
                g_server->PieceStored(c);
        });
    };
    hooks.OnAnswerToClient = [](FtpClient &, QByteArray &answer) { FUZZ_CHECK(!answer.contains('\n')); };
    auto *server = new FtpServer(std::move(hooks));
    server->Port = 0;
    server->LoginFailDelayMs = 0;
    server->MaxClients = 2;
    if (!server->Start())
        fuzz::Fail("the server does not listen", __FILE__, __LINE__);
    return server;
}

// Waits at most a millisecond for something to happen and handles it.
void pump()
{
    QEventLoop loop;
    QTimer::singleShot(1, &loop, &QEventLoop::quit);
    loop.exec();
}

void checkAnswerLine(const QByteArray &line)
{
    static const QRegularExpression shape(QStringLiteral("^[1-5][0-9][0-9][ -][^\\r\\n\\x00]*$"));
    // Continuation lines of a multi-line answer start with a blank.
    if (line.startsWith(' ')) {
        FUZZ_CHECK(!line.contains('\r') && !line.contains('\0'));
        return;
    }
    FUZZ_CHECK(shape.match(QString::fromLatin1(line)).hasMatch());
}

// The passive data port an answer offers, or 0.
quint16 passivePort(const QByteArray &line)
{
    static const QRegularExpression pasv(QStringLiteral("^227 .*\\((\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)\\)"));
    static const QRegularExpression epsv(QStringLiteral("^229 .*\\(\\|\\|\\|(\\d+)\\|\\)"));
    const QString text = QString::fromLatin1(line);
    if (const auto m = pasv.match(text); m.hasMatch())
        return quint16(m.captured(5).toUInt() * 256 + m.captured(6).toUInt());
    if (const auto m = epsv.match(text); m.hasMatch())
        return quint16(m.captured(1).toUInt());
    return 0;
}

struct DataLink {
    std::unique_ptr<QTcpSocket> socket;
    int quietPumps = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int appArgc = 1;
    static char appName[] = "fuzz_ftp_server";
    static char *appArgv[] = {appName, nullptr};
    new QCoreApplication(appArgc, appArgv);
    g_server = makeServer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t step = data[0] ? data[0] : size;
    g_later = data[1] & 1;
    const bool closeDataAtOnce = data[1] & 2;
    data += 2;
    size -= 2;

    QTcpSocket control;
    control.connectToHost(QHostAddress::LocalHost, g_server->ListeningPort());
    QElapsedTimer clock;
    clock.start();
    while (control.state() != QAbstractSocket::ConnectedState && clock.elapsed() < 5000)
        pump();
    FUZZ_CHECK(control.state() == QAbstractSocket::ConnectedState);

    std::vector<DataLink> dataLinks;
    QByteArray received;
    std::size_t written = 0;
    int quiet = 0;
    // Writes the input piece by piece, answers what the server offers, and
    // stops once everything is written and nothing moved for a few passes.
    while (quiet < 4 && clock.elapsed() < 8000 && control.state() == QAbstractSocket::ConnectedState) {
        bool moved = false;
        if (written < size) {
            const std::size_t n = std::min(step, size - written);
            control.write(reinterpret_cast<const char *>(data + written), qint64(n));
            control.flush();
            written += n;
            moved = true;
        }
        // The loopback delivers at once: the events are there without waiting.
        QCoreApplication::processEvents();
        if (control.bytesAvailable() > 0) {
            received += control.readAll();
            moved = true;
        }
        for (qsizetype eol; (eol = received.indexOf("\r\n")) >= 0;) {
            const QByteArray line = received.left(eol);
            received.remove(0, eol + 2);
            checkAnswerLine(line);
            if (const quint16 port = passivePort(line)) {
                DataLink link{std::make_unique<QTcpSocket>()};
                link.socket->connectToHost(QHostAddress::LocalHost, port);
                dataLinks.push_back(std::move(link));
            }
        }
        // No answer line ends in a lone LF or runs on without its end.
        FUZZ_CHECK(!received.contains('\n') && received.size() < 4 * missions::kMaxCommandLine);
        for (DataLink &link : dataLinks) {
            QTcpSocket &s = *link.socket;
            if (s.state() != QAbstractSocket::ConnectedState)
                continue;
            if (s.bytesAvailable() > 0) {
                s.readAll();
                link.quietPumps = 0;
                moved = true;
            } else if (closeDataAtOnce || ++link.quietPumps > 3) {
                s.write("uploaded bytes");
                s.disconnectFromHost();
                moved = true;
            }
        }
        if (moved) {
            quiet = 0;
        } else {
            ++quiet;
            pump();
        }
    }

    // The client goes: the server lets it go and keeps nobody for the next input.
    control.disconnectFromHost();
    for (DataLink &link : dataLinks)
        link.socket->abort();
    clock.restart();
    while (g_server->ClientCount() > 0 && clock.elapsed() < 5000)
        pump();
    FUZZ_CHECK(g_server->ClientCount() == 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
