/*
 * A small FTP server: FtpServer listens, wraps each accepted control connection in an FtpClient,
 * splits its bytes into commands with FtpLineReader and runs them one at a time, first through the
 * owner's OnClientCommand hook and otherwise through builtIn. Listings, downloads and uploads run
 * over a passive or active data connection in steps that wait for the owner, who answers through
 * ListingReady, StorOpened, RetrDone, PieceStored, TransferFailed or Reply. Each of these resumes
 * from the event loop, and only if the client still waits for that very step. While a hook runs,
 * the client's m_busy count keeps it from being deleted: clientGone only marks m_closing, and reap
 * follows once the count is back at zero. Per-client idle, login and data-connect timers, and a
 * per-address login delay that doubles with each failure, bound what one client can hold.
 */
#include "FtpServer.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace missions {

namespace {

// Keeps a client alive and unreaped while one of its hooks runs.
class Busy {
public:
    // The count is a client's m_busy. The destructor lowers it again on every way out of the
    // scope, so a hook that returns early or throws still releases the client.
    explicit Busy(int &count) : m_count(count) { ++m_count; }
    ~Busy() { --m_count; }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    int &m_count;
};

bool sameHost(const QHostAddress &a, const QHostAddress &b)
{
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

// Characters outside Latin-1 turn into '?'.
QByteArray wire(const QString &text) { return text.toLatin1(); }

// One reply line: the line ends and NULs of names and arguments never reach the client.
QByteArray oneLine(QByteArray answer)
{
    // A file name such as "a\r\n250 x" would otherwise add a reply line of its own; here it goes
    // out as "a  250 x".
    answer.replace('\r', ' ');
    answer.replace('\n', ' ');
    answer.replace('\0', ' ');
    return answer;
}

} // namespace

// Gives at most one command per call and returns false when no complete line is buffered yet. An
// over-long line is reported once as tooLong, and its remainder is dropped.
bool FtpLineReader::Take(FtpCommand &command)
{
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n');
        // m_discarding is set when an over-long line had no LF yet; everything up to and including
        // its LF is thrown away before parsing resumes.
        if (m_discarding) {
            // The rest of an over-long line goes, up to and with its end.
            if (end < 0) {
                m_buffer.clear();
                return false;
            }
            m_buffer.remove(0, end + 1);
            m_discarding = false;
            continue;
        }
        command = FtpCommand{};
        // Without an LF, the bytes wait unless they already exceed the limit. In that case they
        // are reported as tooLong right away, so an endless line cannot grow the buffer.
        if (end < 0) {
            if (m_buffer.size() <= kMaxCommandLine)
                return false;
            m_buffer.clear();
            m_discarding = true;
            command.tooLong = true;
            return true;
        }
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        // The length is checked before the CR is chopped, so a line of exactly kMaxCommandLine
        // bytes plus CR already counts as too long.
        if (line.size() > kMaxCommandLine) {
            command.tooLong = true;
            return true;
        }
        if (line.endsWith('\r'))
            line.chop(1);
        // A CR or NUL inside a line would end a reply line early or cut a name.
        if (line.contains('\r') || line.contains('\0')) {
            command.badChar = true;
            return true;
        }
        // "retr a.txt" gives keyword "RETR" and params "a.txt". With "RETR  a.txt", params keeps
        // the second blank (" a.txt"). A line that starts with a blank has an empty keyword, which
        // execute ignores.
        const qsizetype space = line.indexOf(' ');
        const QByteArray keyword = space < 0 ? line : line.left(space);
        QByteArray clean;
        for (char ch : keyword)
            if (std::uint8_t(ch) > 0x20 && std::uint8_t(ch) < 0x7F)
                clean.append(ch);
        // Only printable ASCII bytes stay in the keyword, so stray control or high bytes cannot
        // make it miss the keyword comparisons.
        command.keyword = QString::fromLatin1(clean).toUpper();
        command.params = space < 0 ? QString() : QString::fromLatin1(line.mid(space + 1));
        return true;
    }
}

// Fills address and port from PORT or EPRT parameters and returns false when either part cannot be
// parsed or the port is 0 or above 65535.
bool ParseDataPort(const QString &params, bool extended, QHostAddress &address, quint16 &port)
{
    int number = -1;
    address.clear();
    if (extended) {
        const QString d = params.left(1);
        const QStringList parts = d.isEmpty() ? QStringList() : params.split(d);
        if (parts.size() < 4)
            return false;
        address = QHostAddress(parts[2]);
        const QAbstractSocket::NetworkLayerProtocol family = parts[1] == QLatin1String("1") ? QAbstractSocket::IPv4Protocol
                                                             : parts[1] == QLatin1String("2") ? QAbstractSocket::IPv6Protocol
                                                                                              : QAbstractSocket::UnknownNetworkLayerProtocol;
        if (address.protocol() != family)
            return false;
        bool ok = false;
        number = parts[3].toInt(&ok);
        if (!ok)
            return false;
    } else {
        const QStringList n = params.split(',');
        if (n.size() != 6)
            return false;
        int v[6] = {};
        for (int i = 0; i < 6; ++i) {
            bool ok = false;
            v[i] = n[i].trimmed().toInt(&ok);
            if (!ok || v[i] < 0 || v[i] > 255)
                return false;
        }
        address = QHostAddress(QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]));
        number = v[4] * 256 + v[5];
    }
    if (address.isNull() || number <= 0 || number > 65535)
        return false;
    port = quint16(number);
    return true;
}

bool DataPortAllowed(const QString &params, bool extended, const QHostAddress &peer, QHostAddress &address, quint16 &port)
{
    // The data connection may go only to the control connection's own peer, and never to a port
    // below 1024.
    if (!ParseDataPort(params, extended, address, port) || port < 1024 || !sameHost(address, peer))
        return false;
    // EPRT names the family of the control connection's own address.
    bool peerV4 = false;
    peer.toIPv4Address(&peerV4);
    return !extended || (address.protocol() == QAbstractSocket::IPv4Protocol) == peerV4;
}

// Leading option words are dropped: "-la /LOG" gives "/LOG", and "-l -a" gives "". A listing path
// that itself starts with '-' is dropped the same way.
QString ListingPath(const QString &params)
{
    QString path = params.trimmed();
    while (path.startsWith(QLatin1Char('-'))) {
        const qsizetype blank = path.indexOf(QLatin1Char(' '));
        path = blank < 0 ? QString() : path.mid(blank + 1).trimmed();
    }
    return path;
}

// The peer address is taken now, so Peer() and the same-host checks still work after the control
// socket has disconnected.
FtpClient::FtpClient(FtpServer &server, QTcpSocket *control)
    : m_server(server)
    , m_control(control)
    , m_peer(control->peerAddress())
{
    // The control socket becomes the client's child and is deleted together with it.
    control->setParent(this);
    m_dataTimeout.setSingleShot(true);
    m_dataTimeout.setInterval(FtpServer::kDataConnectMs);
}

FtpClient::~FtpClient() = default;

QString FtpClient::Peer() const
{
    bool v4 = false;
    // An IPv4-mapped peer is shown in dotted form. Since this string is also the key of the
    // login-failure memory, both forms of one address share a single count.
    const quint32 ip = m_peer.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : m_peer.toString();
}

// Bytes given while no data connection is up are dropped without notice.
void FtpClient::SendData(const QByteArray &bytes)
{
    if (m_data && m_data->state() == QAbstractSocket::ConnectedState)
        m_data->write(bytes);
}

bool FtpClient::DataOpen() const { return m_data && m_data->state() == QAbstractSocket::ConnectedState; }

// The line is written as it is, with no CRLF added. m_refused keeps the client out of ClientCount
// and stops the banner and OnClientDisconnect for it.
void FtpClient::RefuseAndClose(const QByteArray &line)
{
    m_refused = true;
    m_control->write(line);
    m_control->disconnectFromHost();
}

FtpServer::FtpServer(FtpServerHooks hooks, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
}

FtpServer::~FtpServer()
{
    // Signals are cut before the clients go, so no socket signal reaches this server's slots while
    // its clients are being deleted.
    for (FtpClient *c : m_clients) {
        c->m_control->disconnect(this);
        if (c->m_data)
            c->m_data->disconnect(this);
    }
    qDeleteAll(m_clients);
}

bool FtpServer::Start()
{
    if (Active())
        return true;
    m_listener = std::make_unique<QTcpServer>();
    // The queue holds a few more connections than MaxClients, so connections over the limit can
    // still be taken and answered with 421.
    m_listener->setMaxPendingConnections(MaxClients + 8);
    connect(m_listener.get(), &QTcpServer::newConnection, this, &FtpServer::acceptClients);
    if (!m_listener->listen(Address, Port)) {
        m_error = m_listener->errorString();
        m_listener.reset();
        return false;
    }
    m_error.clear();
    if (m_hooks.OnStart)
        m_hooks.OnStart();
    return true;
}

// Listens again on the current Address and Port without touching connected clients. On failure the
// listener stays but no longer listens, so Active() turns false.
bool FtpServer::Relisten()
{
    if (!Active())
        return false;
    m_listener->close();
    if (!m_listener->listen(Address, Port)) {
        m_error = m_listener->errorString();
        return false;
    }
    return true;
}

void FtpServer::Stop()
{
    const bool wasActive = Active();
    m_listener.reset();
    // A copy is iterated because clientGone and reap remove entries from m_clients. A client with
    // a hook running is only marked closing here and is reaped when that hook returns.
    const QList<FtpClient *> clients = m_clients;
    for (FtpClient *c : clients) {
        if (!m_clients.contains(c))
            continue;
        dropData(*c);
        c->m_control->abort();
        clientGone(c);
    }
    if (wasActive && m_hooks.OnStop)
        m_hooks.OnStop();
}

bool FtpServer::Active() const { return m_listener && m_listener->isListening(); }

quint16 FtpServer::ListeningPort() const { return Active() ? m_listener->serverPort() : 0; }

// Closing and refused clients do not take up one of the MaxClients places.
int FtpServer::ClientCount() const
{
    int n = 0;
    for (const FtpClient *c : m_clients)
        n += !c->m_closing && !c->m_refused;
    return n;
}

void FtpServer::SendAnswer(FtpClient &c, QByteArray answer)
{
    if (c.m_closing)
        return;
    answer = oneLine(std::move(answer));
    if (m_hooks.OnAnswerToClient)
        m_hooks.OnAnswerToClient(c, answer);
    // oneLine runs again after the hook, so whatever the hook leaves in answer still goes out as a
    // single line.
    c.m_control->write(oneLine(answer) + "\r\n");
}

void FtpServer::acceptClients()
{
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket *socket = m_listener->nextPendingConnection();
        // A connection over the limit never becomes an FtpClient: it gets 421 and deletes itself
        // once its disconnect completes.
        if (ClientCount() >= MaxClients) {
            socket->write("421 Too many users connected.\r\n");
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
            continue;
        }
        auto *c = new FtpClient(*this, socket);
        m_clients.append(c);
        c->m_idle.setSingleShot(true);
        c->m_idle.setInterval(IdleTimeoutMs);
        connect(&c->m_idle, &QTimer::timeout, this, [this, c] { idle(*c); });
        c->m_idle.start();
        // Commands before the login do not put this off: the places are for clients that log in.
        c->m_login.setSingleShot(true);
        c->m_login.setInterval(LoginTimeoutMs);
        connect(&c->m_login, &QTimer::timeout, this, [this, c] { loginExpired(*c); });
        c->m_login.start();
        connect(socket, &QTcpSocket::readyRead, this, [this, c] {
            c->m_idle.start();
            readCommands(*c);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] { clientGone(c); });
        // When a hook step is running, the time-out does nothing, because that step's owner ends
        // the transfer.
        connect(&c->m_dataTimeout, &QTimer::timeout, this, [this, c] {
            if (c->m_transfer != FtpClient::Transfer::None && c->m_busy == 0 && c->m_waiting == FtpClient::Waiting::None)
                finishTransfer(*c, "425 Can't open data connection.");
        });
        {
            // The connect hook may refuse or close the client. A closed client is reaped at once,
            // and a refused one gets no banner because RefuseAndClose has already answered.
            Busy busy(c->m_busy);
            if (m_hooks.OnClientConnect)
                m_hooks.OnClientConnect(*c);
        }
        if (c->m_closing) {
            reap(c);
            continue;
        }
        if (!c->m_refused)
            SendAnswer(*c, Banner);
    }
}

// Only marks the client while a hook is running on it; whoever returns from that hook sees
// m_closing and reaps.
void FtpServer::clientGone(FtpClient *c)
{
    if (!m_clients.contains(c))
        return;
    c->m_closing = true;
    if (c->m_busy == 0)
        reap(c);
}

void FtpServer::reap(FtpClient *c)
{
    // removeOne makes reap act only once per client, however many paths lead to it.
    if (!m_clients.removeOne(c))
        return;
    c->m_closing = true;
    dropData(*c);
    c->m_dataTimeout.stop();
    c->m_idle.stop();
    c->m_login.stop();
    c->m_control->disconnect(this);
    if (!c->m_refused && m_hooks.OnClientDisconnect)
        m_hooks.OnClientDisconnect(*c);
    // deleteLater, since reap can run inside a signal of the client's own sockets.
    c->deleteLater();
}

void FtpServer::readCommands(FtpClient &c)
{
    if (c.m_closing)
        return;
    c.m_input.Feed(c.m_control->readAll());
    // When more than sixteen maximum lines wait unparsed, the client is cut off. abort emits
    // disconnected, and clientGone follows from there.
    if (c.m_input.Buffered() > 16 * kMaxCommandLine) {
        c.m_control->abort();
        return;
    }
    FtpCommand cmd;
    // The queue is capped at kMaxPendingCommands; further lines stay in the reader until the queue
    // has room.
    while (c.m_pending.size() < std::size_t(kMaxPendingCommands) && c.m_input.Take(cmd))
        c.m_pending.push_back(cmd);
    // ABOR is the one command heard while a listing or transfer runs.
    if (c.m_transfer != FtpClient::Transfer::None && c.m_busy == 0 && c.LoggedIn && !c.m_pending.empty()
        && c.m_pending.front().keyword == QLatin1String("ABOR")) {
        c.m_pending.pop_front();
        abortTransfer(c);
        return;
    }
    // Commands run one after another only while no hook is busy, no step waits and no transfer
    // runs. Reply, finishTransfer and the end of a login delay start this loop again.
    while (c.m_busy == 0 && !c.m_closing && c.m_waiting == FtpClient::Waiting::None && c.m_transfer == FtpClient::Transfer::None
           && !c.m_pending.empty()) {
        cmd = c.m_pending.front();
        c.m_pending.pop_front();
        execute(c, cmd);
        if (c.m_closing) {
            if (c.m_busy == 0)
                reap(&c);
            return;
        }
        if (c.m_pending.size() < std::size_t(kMaxPendingCommands))
            while (c.m_pending.size() < std::size_t(kMaxPendingCommands) && c.m_input.Take(cmd))
                c.m_pending.push_back(cmd);
    }
}

// Clearing m_waiting makes a late answer from the aborted step's owner fail waitingFor, so it is
// ignored. The client gets two replies: 426 for the transfer, then 226 for ABOR.
void FtpServer::abortTransfer(FtpClient &c)
{
    // The step that runs ends here; its owner stops without answering it.
    c.m_waiting = FtpClient::Waiting::None;
    {
        Busy busy(c.m_busy);
        if (m_hooks.OnTransferAborted)
            m_hooks.OnTransferAborted(c);
    }
    if (c.m_closing) {
        if (c.m_busy == 0)
            reap(&c);
        return;
    }
    finishTransfer(c, "426 Connection closed; transfer aborted.");
    SendAnswer(c, "226 ABOR command successful.");
}

void FtpServer::loginExpired(FtpClient &c)
{
    if (c.m_closing || c.LoggedIn)
        return;
    // A login hook still running postpones the time-out; start(0) retries on the next pass of the
    // event loop.
    if (c.m_busy) {
        c.m_login.start(0);
        return;
    }
    SendAnswer(c, "421 Login time-out.");
    c.m_closing = true;
    c.m_control->disconnectFromHost();
}

void FtpServer::idle(FtpClient &c)
{
    if (c.m_closing)
        return;
    // A running transfer is not idle, however long it takes.
    if (c.m_transfer != FtpClient::Transfer::None || c.m_waiting != FtpClient::Waiting::None || c.m_busy) {
        c.m_idle.start();
        return;
    }
    SendAnswer(c, "421 Timeout.");
    c.m_closing = true;
    c.m_control->disconnectFromHost();
}

// The pause before a failed login is answered. It is LoginFailDelayMs for the first failure from
// an address, twice that for the second and four times for the third, and it stops growing after
// kMaxLoginFailDoublings doublings.
int FtpServer::loginFailDelay(const FtpClient &c)
{
    // A new connection does not start a guesser's count again.
    if (!m_loginFailures.contains(c.Peer()) && m_loginFailures.size() >= kMaxRememberedAddresses) {
        // To bound the memory, expired entries go first; if it is still full, one remaining entry
        // is erased to make room.
        m_loginFailures.removeIf([](const auto &entry) { return entry.value().forget.hasExpired(); });
        if (m_loginFailures.size() >= kMaxRememberedAddresses)
            m_loginFailures.erase(m_loginFailures.begin());
    }
    LoginFailures &f = m_loginFailures[c.Peer()];
    // The count restarts only after kLoginFailMemoryMs without any failure, because every failure
    // renews the timer below.
    if (f.forget.hasExpired())
        f.count = 0;
    f.forget.setRemainingTime(kLoginFailMemoryMs);
    const int doublings = std::min(f.count++, kMaxLoginFailDoublings);
    return LoginFailDelayMs << doublings;
}

void FtpServer::loginFailed(FtpClient &c)
{
    ++c.m_failedLogins;
    // The answer comes after a pause; no other command of the client runs meanwhile.
    c.m_waiting = FtpClient::Waiting::LoginDelay;
    // Held through a QPointer, since the client may be gone by the time the pause ends.
    QTimer::singleShot(loginFailDelay(c), Qt::PreciseTimer, this, [this, client = QPointer<FtpClient>(&c)] {
        if (!client || !waitingFor(*client, FtpClient::Waiting::LoginDelay))
            return;
        SendAnswer(*client, "530 Login incorrect.");
        // After kMaxLoginFailures failures in one session, the client is disconnected instead of
        // reading more commands.
        if (client->m_failedLogins >= kMaxLoginFailures) {
            client->m_closing = true;
            client->m_control->disconnectFromHost();
            return;
        }
        readCommands(*client);
    });
}

// Cuts off every live client the predicate chooses; the list is copied because clientGone changes
// it.
void FtpServer::DropClients(const std::function<bool(const FtpClient &)> &drop)
{
    const QList<FtpClient *> clients = m_clients;
    for (FtpClient *c : clients) {
        if (!m_clients.contains(c) || c->m_closing || !drop(*c))
            continue;
        dropData(*c);
        c->m_control->abort();
        clientGone(c);
    }
}

void FtpServer::execute(FtpClient &c, const FtpCommand &cmd)
{
    if (cmd.tooLong) {
        SendAnswer(c, "500 Command line too long.");
        return;
    }
    if (cmd.badChar) {
        SendAnswer(c, "500 Command line holds a CR or NUL.");
        return;
    }
    // A line with no keyword gets no answer at all.
    if (cmd.keyword.isEmpty())
        return;
    static const QStringList beforeLogin = {"USER", "PASS", "QUIT", "FEAT", "SYST", "NOOP", "OPTS"};
    if (!c.LoggedIn && !beforeLogin.contains(cmd.keyword)) {
        SendAnswer(c, "530 Please login with USER and PASS.");
        return;
    }
    // When the hook takes the command, m_waiting stays at Command and blocks later commands until
    // the owner calls Reply.
    if (m_hooks.OnClientCommand) {
        c.m_waiting = FtpClient::Waiting::Command;
        bool taken = false;
        {
            Busy busy(c.m_busy);
            taken = m_hooks.OnClientCommand(c, cmd.keyword, cmd.params);
        }
        if (c.m_closing || taken)
            return;   // the answer follows with Reply (or came already)
        c.m_waiting = FtpClient::Waiting::None;
    }
    builtIn(c, cmd.keyword, cmd.params);
}

// Consumes the wait: of two answers for the same step, only the first gets through.
bool FtpServer::waitingFor(FtpClient &c, FtpClient::Waiting step)
{
    if (!m_clients.contains(&c) || c.m_closing || c.m_waiting != step)
        return false;
    c.m_waiting = FtpClient::Waiting::None;
    return true;
}

// Further commands are read from the event loop, never from inside the hook that called Reply.
void FtpServer::Reply(FtpClient &c, const QByteArray &answer)
{
    if (!waitingFor(c, FtpClient::Waiting::Command))
        return;
    SendAnswer(c, answer);
    // Commands that came in meanwhile.
    QMetaObject::invokeMethod(this, [this, client = QPointer<FtpClient>(&c)] {
        if (client && m_clients.contains(client.data()))
            readCommands(*client);
    }, Qt::QueuedConnection);
}

// "/LOG/a.txt" becomes "C:\LOG\a.txt". A relative "a.txt" is appended to HomeDir with no separator
// added between them.
QString FtpServer::filePath(const QString &arg) const
{
    QString path = arg;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path.startsWith(QLatin1Char('\\')) ? QStringLiteral("C:") + path : HomeDir + path;
}

void FtpServer::builtIn(FtpClient &c, const QString &keyword, const QString &params)
{
    if (keyword == "USER") {
        c.m_pendingUser = params;
        // A new USER logs the client out and restarts its login timer.
        if (c.LoggedIn && !c.m_login.isActive())
            c.m_login.start();
        c.LoggedIn = false;
        SendAnswer(c, "331 Password required for " + wire(params) + ".");
    } else if (keyword == "PASS") {
        if (c.m_pendingUser.isNull()) {
            SendAnswer(c, "503 Login with USER first.");
            return;
        }
        // ok starts as true, so without an OnAuthenticate hook every USER and PASS pair logs in.
        bool ok = true;
        {
            Busy busy(c.m_busy);
            if (m_hooks.OnAuthenticate)
                m_hooks.OnAuthenticate(c, c.m_pendingUser, params, ok);
        }
        if (c.m_closing)
            return;
        c.LoggedIn = ok;
        c.UserName = ok ? c.m_pendingUser : QString();
        if (!ok) {
            loginFailed(c);
            return;
        }
        c.m_failedLogins = 0;
        c.m_login.stop();
        m_loginFailures.remove(c.Peer());
        SendAnswer(c, "230 User " + wire(c.UserName) + " logged in.");
    } else if (keyword == "QUIT") {
        SendAnswer(c, "221 Goodbye.");
        c.m_control->disconnectFromHost();
    } else if (keyword == "SYST") {
        SendAnswer(c, "215 UNIX Type: L8");
    } else if (keyword == "TYPE") {
        SendAnswer(c, "200 Type set to " + wire(params.left(8)) + ".");
    } else if (keyword == "MODE" || keyword == "STRU" || keyword == "NOOP" || keyword == "OPTS") {
        SendAnswer(c, "200 OK");
    } else if (keyword == "FEAT") {
        for (const char *line : {"211-Extensions supported:", " EPSV", " EPRT", "211 End"})
            SendAnswer(c, line);
    } else if (keyword == "PWD" || keyword == "XPWD") {
        // No current folder is kept: PWD always answers "/", and CWD or CDUP always succeeds.
        SendAnswer(c, "257 \"/\" is current directory.");
    } else if (keyword == "CWD" || keyword == "XCWD" || keyword == "CDUP") {
        SendAnswer(c, "250 CWD command successful.");
    } else if (keyword == "PASV" || keyword == "EPSV") {
        if (keyword == "EPSV" && params.compare("ALL", Qt::CaseInsensitive) == 0)
            SendAnswer(c, "200 EPSV ALL command successful.");
        else
            openPassive(c, keyword == "EPSV");
    } else if (keyword == "PORT" || keyword == "EPRT") {
        setActive(c, params, keyword == "EPRT");
    } else if (keyword == "LIST" || keyword == "NLST") {
        c.m_longList = keyword == "LIST";
        startTransfer(c, FtpClient::Transfer::List, ListingPath(params));
    } else if (keyword == "RETR") {
        startTransfer(c, FtpClient::Transfer::Retr, params);
    } else if (keyword == "STOR") {
        startTransfer(c, FtpClient::Transfer::Stor, params);
    } else if (keyword == "ABOR") {
        // With no transfer running, ABOR still drops a data connection prepared by PORT or PASV.
        dropData(c);
        SendAnswer(c, "225 No transfer to ABOR.");
    } else if (keyword == "REST") {
        SendAnswer(c, params.trimmed() == "0" ? QByteArray("350 Restarting at 0.") : QByteArray("501 Restart not supported."));
    } else if (keyword == "ALLO") {
        SendAnswer(c, "202 No storage allocation necessary.");
    } else {
        SendAnswer(c, "500 '" + wire(keyword.left(16)) + "': command not understood.");
    }
}

// Any earlier data setup is dropped first. PASV's 227 reply can carry only four address bytes, so
// it needs an IPv4 local address; EPSV gives only the port.
void FtpServer::openPassive(FtpClient &c, bool extended)
{
    dropData(c);
    bool v4 = false;
    const quint32 local = c.m_control->localAddress().toIPv4Address(&v4);
    if (!extended && !v4) {
        SendAnswer(c, "425 Can't open passive connection.");
        return;
    }
    // The listener is a child of the client, so it goes with it; port 0 lets the system pick a
    // free port.
    c.m_passive = new QTcpServer(&c);
    const QHostAddress address = v4 ? QHostAddress(local) : c.m_control->localAddress();
    if (!c.m_passive->listen(address, 0)) {
        dropData(c);
        SendAnswer(c, "425 Can't open passive connection.");
        return;
    }
    QTcpServer *listener = c.m_passive;
    // The slot holds &c, which is valid because the listener dies with the client.
    connect(listener, &QTcpServer::newConnection, this, [this, &c, listener] {
        QTcpSocket *accepted = nullptr;
        while (listener->hasPendingConnections()) {
            QTcpSocket *socket = listener->nextPendingConnection();
            // Only the control connection's own peer gets the data.
            if (accepted || c.m_data || !sameHost(socket->peerAddress(), c.m_peer)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            accepted = socket;
        }
        // A stranger's connection leaves the port waiting for the client's own.
        if (!accepted)
            return;
        // One data connection is enough: the port stops listening once the client's own connection
        // has been taken.
        listener->close();
        accepted->setParent(&c);
        c.m_data = accepted;
        connect(accepted, &QTcpSocket::disconnected, this, [this, &c] { dataClosed(c); });
        connect(accepted, &QTcpSocket::readyRead, this, [this, &c] { readUpload(c); });
        dataReady(c);
    });
    const quint16 port = c.m_passive->serverPort();
    if (extended) {
        SendAnswer(c, "229 Entering Extended Passive Mode (|||" + QByteArray::number(port) + "|)");
    } else {
        SendAnswer(c, QStringLiteral("227 Entering Passive Mode (%1,%2,%3,%4,%5,%6).")
                          .arg(local >> 24).arg((local >> 16) & 0xFF).arg((local >> 8) & 0xFF).arg(local & 0xFF)
                          .arg(port >> 8).arg(port & 0xFF).toLatin1());
    }
}

void FtpServer::setActive(FtpClient &c, const QString &params, bool extended)
{
    dropData(c);
    QHostAddress address;
    quint16 port = 0;
    // Data go only to the control connection's own peer (no bounce), never to a system port.
    if (!DataPortAllowed(params, extended, c.m_peer, address, port)) {
        SendAnswer(c, "501 Illegal PORT command.");
        return;
    }
    c.m_activeAddress = address;
    c.m_activePort = port;
    SendAnswer(c, extended ? QByteArray("200 EPRT command successful.") : QByteArray("200 PORT command successful."));
}

// A transfer needs a data path set up by PASV, EPSV, PORT or EPRT; the path is used once, because
// finishTransfer drops it.
void FtpServer::startTransfer(FtpClient &c, FtpClient::Transfer kind, const QString &arg)
{
    if (!c.m_passive && !c.m_data && c.m_activePort == 0) {
        SendAnswer(c, "425 Use PORT or PASV first.");
        return;
    }
    c.m_transfer = kind;
    c.m_hookAnswer.clear();
    c.m_dataFinished = false;
    c.Aborting = false;
    c.AbortReason.clear();
    // A listing path is passed to the hook as the client wrote it; only RETR and STOR paths are
    // mapped through filePath.
    QString path = kind == FtpClient::Transfer::List ? arg : filePath(arg);
    if (kind == FtpClient::Transfer::List) {
        c.m_path = path;
        c.m_waiting = FtpClient::Waiting::Listing;
        if (m_hooks.OnBuildDirectory)
            runHook(c, [&] { m_hooks.OnBuildDirectory(c, path, c.m_longList); });
        else
            ListingReady(c);
        return;
    } else {
        bool allowed = true;
        {
            Busy busy(c.m_busy);
            if (kind == FtpClient::Transfer::Retr && m_hooks.OnValidateGet)
                m_hooks.OnValidateGet(c, path, allowed);
            if (kind == FtpClient::Transfer::Stor && m_hooks.OnValidatePut)
                m_hooks.OnValidatePut(c, path, allowed);
        }
        if (c.m_closing)
            return;
        if (!allowed) {
            // A refusing validate hook can leave its own reply in m_hookAnswer.
            finishTransfer(c, c.m_hookAnswer.isEmpty() ? QByteArray("501 Permission Denied") : c.m_hookAnswer);
            return;
        }
        // The 150 goes out before the data connection opens, and the client connects in reply to
        // it.
        SendAnswer(c, "150 Opening data connection for " + wire(arg) + ".");
    }
    c.m_path = path;
    openData(c);
}

void FtpServer::runHook(FtpClient &c, const std::function<void()> &hook)
{
    {
        Busy busy(c.m_busy);
        hook();
    }
    // The hook may have closed the client; it is reaped here once no other hook holds it.
    if (c.m_closing && c.m_busy == 0)
        reap(&c);
}

// body runs only if the client still exists and still waits for this step, and that wait is
// consumed before body runs.
void FtpServer::resume(FtpClient &c, FtpClient::Waiting step, std::function<void(FtpClient &)> body)
{
    // Never inside the hook that started the step: the step ends from the event loop.
    QMetaObject::invokeMethod(this, [this, client = QPointer<FtpClient>(&c), step, body = std::move(body)] {
        if (client && waitingFor(*client, step))
            body(*client);
    }, Qt::QueuedConnection);
}

void FtpServer::ListingReady(FtpClient &client)
{
    resume(client, FtpClient::Waiting::Listing, [this](FtpClient &c) {
        if (!c.m_hookAnswer.isEmpty()) {
            finishTransfer(c, c.m_hookAnswer);
            return;
        }
        SendAnswer(c, "150 Opening data connection for directory list.");
        openData(c);
    });
}

void FtpServer::openData(FtpClient &c)
{
    c.m_dataTimeout.start();
    // Active mode connects out to the address PORT gave. In passive mode dataReady may find no
    // connection yet; the listener's slot calls it again once the client has connected.
    if (c.m_activePort != 0 && !c.m_data) {
        auto *socket = new QTcpSocket(&c);
        c.m_data = socket;
        connect(socket, &QTcpSocket::connected, this, [this, &c] { dataReady(c); });
        connect(socket, &QTcpSocket::disconnected, this, [this, &c] { dataClosed(c); });
        connect(socket, &QTcpSocket::readyRead, this, [this, &c] { readUpload(c); });
        socket->connectToHost(c.m_activeAddress, c.m_activePort);
        return;
    }
    dataReady(c);
}

// Runs the transfer only when a transfer is set up, no hook is busy, no step waits and the data
// socket is connected.
void FtpServer::dataReady(FtpClient &c)
{
    if (c.m_transfer == FtpClient::Transfer::None || c.m_busy || c.m_waiting != FtpClient::Waiting::None || !c.m_data
        || c.m_data->state() != QAbstractSocket::ConnectedState)
        return;
    c.m_dataTimeout.stop();
    runTransfer(c);
}

void FtpServer::runTransfer(FtpClient &c)
{
    if (c.m_transfer == FtpClient::Transfer::Stor) {
        c.m_waiting = FtpClient::Waiting::StorOpen;
        if (m_hooks.OnStorSessionConnected)
            runHook(c, [&] { m_hooks.OnStorSessionConnected(c, c.m_path, 0); });
        else
            StorOpened(c);
        return;
    }
    // For a listing, the download hook gets an empty path.
    c.m_waiting = FtpClient::Waiting::Retr;
    if (m_hooks.OnRetrSessionConnected)
        runHook(c, [&] { m_hooks.OnRetrSessionConnected(c, c.m_transfer == FtpClient::Transfer::List ? QString() : c.m_path, 0); });
    else
        RetrDone(c);
}

void FtpServer::StorOpened(FtpClient &client)
{
    resume(client, FtpClient::Waiting::StorOpen, [this](FtpClient &c) {
        if (c.Aborting) {
            finishTransfer(c, c.m_hookAnswer.isEmpty() ? "426 Connection closed; " + wire(c.AbortReason) : c.m_hookAnswer);
            return;
        }
        readUpload(c);
    });
}

void FtpServer::RetrDone(FtpClient &client, const QString &failure)
{
    resume(client, FtpClient::Waiting::Retr, [this, failure](FtpClient &c) {
        if (!failure.isEmpty()) {
            finishTransfer(c, "501 Cannot RETR. " + wire(failure));
            return;
        }
        // If the data connection closed before the data were ready, the download is reported
        // closed with error 1 and answered 426.
        if (!c.DataOpen()) {
            runHook(c, [&] {
                if (m_hooks.OnRetrSessionClosed)
                    m_hooks.OnRetrSessionClosed(c, 1);
            });
            if (!c.m_closing)
                finishTransfer(c, "426 Connection closed; transfer aborted.");
            return;
        }
        // Everything in DataBuffer is written and the connection is closed gently:
        // disconnectFromHost lets queued bytes go out first, and dataClosed then answers 226.
        if (!c.DataBuffer.isEmpty())
            c.m_data->write(c.DataBuffer);
        c.DataBuffer.clear();
        c.m_dataFinished = true;
        // Closes once everything written has gone out; dataClosed follows.
        c.m_data->disconnectFromHost();
    });
}

void FtpServer::PieceStored(FtpClient &client)
{
    resume(client, FtpClient::Waiting::Piece, [this](FtpClient &c) { readUpload(c); });
}

// The step is captured when the call is made, so the failure ends whatever step waits at that
// moment.
void FtpServer::TransferFailed(FtpClient &client, const QByteArray &answer)
{
    resume(client, client.m_waiting, [this, answer](FtpClient &c) {
        if (c.m_transfer == FtpClient::Transfer::None)
            return;
        finishTransfer(c, answer);
    });
}

// Hands the upload to OnStorDataAvailable one piece of at most 65535 bytes at a time; the next
// read waits until PieceStored.
void FtpServer::readUpload(FtpClient &c)
{
    if (c.m_transfer != FtpClient::Transfer::Stor || c.m_busy || c.m_waiting != FtpClient::Waiting::None || !c.m_data)
        return;
    // One piece at a time: the next is read only once the hook has the last on the card.
    while (c.m_data && c.m_data->bytesAvailable() > 0) {
        const QByteArray piece = c.m_data->read(0xFFFF);
        // During an abort, or when the client has no data buffer, the bytes are read and thrown
        // away so the connection drains.
        if (c.Aborting || !c.HasDataBuffer)
            continue;
        if (!m_hooks.OnStorDataAvailable)
            continue;
        c.m_waiting = FtpClient::Waiting::Piece;
        runHook(c, [&] { m_hooks.OnStorDataAvailable(c, piece); });
        return;   // goes on at PieceStored
    }
    // After the last byte of a closed connection has been read, the upload ends here.
    if (!c.m_data || c.m_data->state() == QAbstractSocket::UnconnectedState)
        dataClosed(c);
}

// Ends a transfer when its data connection closes, but never while a hook or a waiting step owns
// the client.
void FtpServer::dataClosed(FtpClient &c)
{
    if (c.m_busy || c.m_waiting != FtpClient::Waiting::None)
        return;   // the step that runs ends the transfer
    switch (c.m_transfer) {
    case FtpClient::Transfer::None:
        dropData(c);
        return;
    case FtpClient::Transfer::Stor: {
        // Bytes still unread when the connection closes are handed over before the upload is
        // closed.
        if (c.m_data && c.m_data->bytesAvailable() > 0) {
            readUpload(c);
            return;
        }
        {
            Busy busy(c.m_busy);
            if (m_hooks.OnStorSessionClosed)
                m_hooks.OnStorSessionClosed(c, 0);
        }
        if (c.m_closing) {
            if (c.m_busy == 0)
                reap(&c);
            return;
        }
        finishTransfer(c, !c.Aborting ? QByteArray("226 File received ok")
                          : c.m_hookAnswer.isEmpty() ? "426 Connection closed; " + wire(c.AbortReason) : c.m_hookAnswer);
        return;
    }
    case FtpClient::Transfer::List:
    case FtpClient::Transfer::Retr: {
        // For a listing or download that closed before RetrDone, nothing happens here; RetrDone
        // sees the closed connection and answers 426.
        if (!c.m_dataFinished)
            return;   // still before the download hook; it sees the closed connection
        const int error = 0;
        {
            Busy busy(c.m_busy);
            if (m_hooks.OnRetrDataSent)
                m_hooks.OnRetrDataSent(c, error);
            if (m_hooks.OnRetrSessionClosed)
                m_hooks.OnRetrSessionClosed(c, error);
        }
        if (c.m_closing) {
            if (c.m_busy == 0)
                reap(&c);
            return;
        }
        finishTransfer(c, "226 File sent ok");
        return;
    }
    }
}

// The transfer is cleared before the answer goes out, so commands read next run normally and the
// data time-out cannot fire a second answer.
void FtpServer::finishTransfer(FtpClient &c, const QByteArray &answer)
{
    c.m_transfer = FtpClient::Transfer::None;
    c.m_dataTimeout.stop();
    c.m_idle.start();
    dropData(c);
    SendAnswer(c, answer);
    // Commands that came in meanwhile.
    QMetaObject::invokeMethod(this, [this, client = QPointer<FtpClient>(&c)] {
        if (client && m_clients.contains(client.data()))
            readCommands(*client);
    }, Qt::QueuedConnection);
}

// Signals are cut before abort, so the abort cannot re-enter dataClosed for a connection that is
// already being dropped.
void FtpServer::dropData(FtpClient &c)
{
    if (c.m_data) {
        QTcpSocket *data = c.m_data;
        c.m_data = nullptr;
        data->disconnect(this);
        data->abort();
        data->deleteLater();
    }
    if (c.m_passive) {
        QTcpServer *listener = c.m_passive;
        c.m_passive = nullptr;
        listener->close();
        listener->deleteLater();
    }
    // Clearing the active port means the next transfer needs a new PORT or PASV.
    c.m_activePort = 0;
}

} // namespace missions

#include "moc_FtpServer.cpp"
