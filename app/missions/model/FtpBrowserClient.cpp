#include "FtpBrowserClient.h"

#include "platform/Delay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTimer>

namespace missions {

namespace {

// Keeps the loop waking while it waits for sockets.
constexpr int kPollMs = 10;

template <class Cond>
bool waitFor(Cond &&done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(kPollMs);
    while (!done()) {
        if (deadline.hasExpired() || platform::Terminating())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

int replyCode(const QString &line)
{
    if (line.size() < 3)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (!line[i].isDigit() || line[i].unicode() > '9')
            return 0;
    const int code = line.left(3).toInt();
    return code >= 100 ? code : 0;
}

} // namespace

// ---- reply reader ----

void FtpReplyReader::Feed(const QByteArray &bytes) { m_buffer += bytes; }

void FtpReplyReader::Clear()
{
    m_buffer.clear();
    m_skipping = false;
    m_pending.clear();
    m_pendingCode = 0;
}

bool FtpReplyReader::takeLine(QString &line)
{
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end < 0) {
            if (m_buffer.size() > kMaxReplyLine) {
                // Too long: keep the start as the line, drop the rest up to its end.
                if (!m_skipping) {
                    line = QString::fromLatin1(m_buffer.left(kMaxReplyLine));
                    m_skipping = true;
                    m_buffer.clear();
                    return true;
                }
                m_buffer.clear();
            }
            return false;
        }
        QByteArray raw = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        if (m_skipping) {
            m_skipping = false;
            continue;
        }
        if (raw.endsWith('\r'))
            raw.chop(1);
        line = QString::fromLatin1(raw.left(kMaxReplyLine));
        return true;
    }
}

bool FtpReplyReader::TakeReply(FtpReply &reply)
{
    QString line;
    while (takeLine(line)) {
        const int code = replyCode(line);
        if (m_pendingCode == 0) {
            if (code == 0)
                continue;   // noise between replies
            if (line.size() > 3 && line[3] == '-') {
                m_pendingCode = code;
                m_pending = QStringList{line};
                continue;
            }
            reply = FtpReply{code, QStringList{line}, line.mid(4)};
            return true;
        }
        if (m_pending.size() < kMaxReplyLines)
            m_pending << line;
        // A multi-line reply ends with its own code followed by a blank.
        if (code == m_pendingCode && (line.size() == 3 || line[3] == ' ')) {
            reply = FtpReply{code, m_pending, line.mid(4)};
            m_pending.clear();
            m_pendingCode = 0;
            return true;
        }
    }
    return false;
}

bool ParsePassiveReply(const QString &text, QHostAddress &address, quint16 &port)
{
    static const QRegularExpression six(QStringLiteral("(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3})"));
    const QRegularExpressionMatch m = six.match(text);
    if (!m.hasMatch())
        return false;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = m.captured(i + 1).toInt();
        if (v[i] > 255)
            return false;
    }
    const int p = v[4] * 256 + v[5];
    if (p == 0)
        return false;
    address = QHostAddress(quint32(v[0]) << 24 | quint32(v[1]) << 16 | quint32(v[2]) << 8 | quint32(v[3]));
    port = quint16(p);
    return true;
}

bool ParsePwdReply(const QString &text, QString &folder)
{
    const qsizetype open = text.indexOf('"');
    if (open < 0)
        return false;
    QString out;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] != '"') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '"') {
            out += '"';
            ++i;
            continue;
        }
        folder = out;
        return true;
    }
    return false;
}

// ---- client ----

FtpBrowserClient::FtpBrowserClient(QObject *parent) : QObject(parent) {}

FtpBrowserClient::~FtpBrowserClient()
{
    if (m_control) {
        m_control->disconnect(this);
        m_control->abort();
        delete m_control;
    }
}

bool FtpBrowserClient::Connected() const { return m_control && m_control->state() == QAbstractSocket::ConnectedState; }

void FtpBrowserClient::display(const QString &line)
{
    emit Display(line);
}

bool FtpBrowserClient::finish(Request kind, bool ok, int error)
{
    if (ok)
        ErrorMessage.clear();
    emit RequestDone(kind, ok ? 0 : error);
    return ok;
}

void FtpBrowserClient::controlGone()
{
    m_lost = true;
    emit SessionClosed();
}

bool FtpBrowserClient::send(const QByteArray &line)
{
    // A name from the board never adds a command of its own.
    if (!Connected() || line.contains('\r') || line.contains('\n'))
        return false;
    display(QStringLiteral("> ") + (line.startsWith("PASS ") ? QStringLiteral("PASS ****") : QString::fromLatin1(line)));
    m_control->write(line + "\r\n");
    return true;
}

bool FtpBrowserClient::waitReply(FtpReply &reply)
{
    bool got = false;
    waitFor([&] {
        got = m_reader.TakeReply(reply);
        return got || m_lost;
    }, TimeoutMs);
    if (got) {
        LastReply = reply;
        for (const QString &line : reply.lines)
            display(QStringLiteral("< ") + line);
        return true;
    }
    ErrorMessage = m_lost ? QStringLiteral("Connection closed") : QStringLiteral("Timeout");
    return false;
}

bool FtpBrowserClient::Open()
{
    if (m_control) {
        m_control->disconnect(this);
        m_control->abort();
        m_control->deleteLater();
    }
    m_reader.Clear();
    m_lost = false;
    m_binary = false;
    m_control = new QTcpSocket(this);
    QTcpSocket *socket = m_control;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { m_reader.Feed(socket->readAll()); });
    connect(socket, &QTcpSocket::disconnected, this, [this] { controlGone(); });
    // Our server on this PC listens on IPv4.
    const QHostAddress address = Host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0
                                     ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(Host);
    display(QStringLiteral("Connect to %1:%2").arg(Host).arg(Port));
    socket->connectToHost(address, Port);
    const bool connected = waitFor([socket] { return socket->state() == QAbstractSocket::ConnectedState
                                                     || socket->state() == QAbstractSocket::UnconnectedState; },
                                   TimeoutMs)
                           && socket->state() == QAbstractSocket::ConnectedState;
    if (!connected) {
        ErrorMessage = socket->errorString();
        return finish(Request::Open, false, kConnectionLost);
    }
    FtpReply reply;
    if (!waitReply(reply))
        return finish(Request::Open, false, m_lost ? kConnectionLost : kTimeout);
    ErrorMessage = reply.text;
    return finish(Request::Open, reply.code == 220, reply.code);
}

bool FtpBrowserClient::command(Request kind, const QByteArray &line, int okClass, int okCode)
{
    if (!send(line)) {
        ErrorMessage = QStringLiteral("Not sent");
        return finish(kind, false, kConnectionLost);
    }
    FtpReply reply;
    if (!waitReply(reply))
        return finish(kind, false, m_lost ? kConnectionLost : kTimeout);
    ErrorMessage = reply.text;
    const bool ok = reply.code / 100 == okClass || reply.code == okCode;
    QString folder;
    if (ok && kind == Request::Pwd && ParsePwdReply(reply.text, folder))
        DirResult = folder;
    return finish(kind, ok, reply.code);
}

bool FtpBrowserClient::User()
{
    return command(Request::User, "USER " + UserName.toLatin1(), 2, 331);
}

bool FtpBrowserClient::Pass()
{
    if (LastReply.code == 230)   // the server let us in without a password
        return finish(Request::Pass, true, 0);
    return command(Request::Pass, "PASS " + Password.toLatin1(), 2);
}

bool FtpBrowserClient::Pwd() { return command(Request::Pwd, "PWD", 2); }

bool FtpBrowserClient::Cwd()
{
    return command(Request::Cwd, "CWD " + (HostDirName.isEmpty() ? QByteArray("/") : HostDirName.toLatin1()), 2);
}

bool FtpBrowserClient::Cdup() { return command(Request::Cdup, "CDUP", 2); }

bool FtpBrowserClient::Dele() { return command(Request::Dele, "DELE " + HostFileName.toLatin1(), 2); }

bool FtpBrowserClient::Quit()
{
    const bool ok = command(Request::Quit, "QUIT", 2);
    if (m_control)
        m_control->disconnectFromHost();
    return ok;
}

void FtpBrowserClient::Abort()
{
    if (m_control && m_control->state() != QAbstractSocket::UnconnectedState)
        m_control->abort();   // emits disconnected when it was connected
}

bool FtpBrowserClient::List() { return receive(Request::List, "LIST"); }

bool FtpBrowserClient::Get() { return receive(Request::Get, "RETR " + HostFileName.toLatin1()); }

// A download into LocalFileName; a failed one leaves the local file as it was.
bool FtpBrowserClient::receive(Request kind, const QByteArray &line)
{
    QSaveFile file(LocalFileName);
    if (!file.open(QIODevice::WriteOnly)) {
        ErrorMessage = file.errorString();
        return finish(kind, false, kLocalFile);
    }
    if (!transfer(kind, line, &file, false))
        return false;
    if (!file.commit()) {
        ErrorMessage = file.errorString();
        return finish(kind, false, kLocalFile);
    }
    return finish(kind, true, 0);
}

bool FtpBrowserClient::Put()
{
    QFile file(LocalFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ErrorMessage = file.errorString();
        return finish(Request::Put, false, kLocalFile);
    }
    if (!transfer(Request::Put, "STOR " + HostFileName.toLatin1(), &file, true))
        return false;
    return finish(Request::Put, true, 0);
}

// Runs one data transfer over a passive connection. Reports failures itself;
// on success the caller reports.
bool FtpBrowserClient::transfer(Request kind, const QByteArray &line, QIODevice *local, bool upload)
{
    auto fail = [&](int error) { return finish(kind, false, error); };
    auto lostOrTimeout = [&] { return fail(m_lost ? kConnectionLost : kTimeout); };
    FtpReply reply;
    if (!m_binary) {
        if (!send("TYPE I") || !waitReply(reply))
            return lostOrTimeout();
        m_binary = reply.code / 100 == 2;
    }
    if (!send("PASV") || !waitReply(reply))
        return lostOrTimeout();
    QHostAddress address;
    quint16 port = 0;
    if (reply.code != 227 || !ParsePassiveReply(reply.text, address, port)) {
        ErrorMessage = reply.text;
        return fail(reply.code ? reply.code : kConnectionLost);
    }
    // The data come only from the host we are talking to.
    if (address != m_control->peerAddress())
        address = m_control->peerAddress();

    QTcpSocket data;
    connect(&data, &QTcpSocket::readyRead, this, [&] { local->write(data.readAll()); });
    data.connectToHost(address, port);
    if (!waitFor([&] { return data.state() == QAbstractSocket::ConnectedState
                              || data.state() == QAbstractSocket::UnconnectedState; }, TimeoutMs)
        || data.state() != QAbstractSocket::ConnectedState) {
        ErrorMessage = data.errorString();
        return fail(kConnectionLost);
    }
    if (!send(line) || !waitReply(reply))
        return lostOrTimeout();
    if (reply.code / 100 != 1) {
        ErrorMessage = reply.text;
        data.abort();
        return fail(reply.code);
    }
    FtpReply final;
    bool gotFinal = false;
    auto takeFinal = [&] {
        if (!gotFinal)
            gotFinal = m_reader.TakeReply(final);
        return gotFinal;
    };
    if (upload) {
        data.write(local->readAll());
        waitFor([&] { return data.bytesToWrite() == 0 || data.state() != QAbstractSocket::ConnectedState || takeFinal()
                             || m_lost; }, TimeoutMs);
        data.disconnectFromHost();
        waitFor([&] { return data.state() == QAbstractSocket::UnconnectedState || m_lost; }, TimeoutMs);
    } else {
        waitFor([&] { return data.state() == QAbstractSocket::UnconnectedState || m_lost
                             || (takeFinal() && final.code / 100 != 2); }, TimeoutMs);
        if (data.bytesAvailable())
            local->write(data.readAll());
    }
    if (!gotFinal) {
        if (!waitReply(final))
            return lostOrTimeout();
    } else {
        LastReply = final;
        for (const QString &l : final.lines)
            display(QStringLiteral("< ") + l);
    }
    data.abort();
    ErrorMessage = final.text;
    if (final.code / 100 != 2)
        return fail(final.code);
    return true;
}

} // namespace missions
