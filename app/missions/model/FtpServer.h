#pragma once

// A small FTP server on the PC: control connections with their login,
// passive and active data connections, and hooks through which its owner
// answers commands, builds folder listings and moves file data. It never
// touches the PC's file system: every file goes through the hooks.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace missions {

// One command line: keyword in capitals and the rest of the line.
struct FtpCommand {
    QString keyword;
    QString params;
    bool tooLong = false;    // longer than kMaxCommandLine: refused whole
    bool badChar = false;    // a CR or NUL before the line's end
};
constexpr int kMaxCommandLine = 1024;

// Cuts command lines out of the bytes of a control connection. A line that
// passes kMaxCommandLine is one "too long" command, whatever its length: the
// rest of it, up to its line end, is dropped unread. The same bytes give the
// same commands however they are split.
class FtpLineReader {
public:
    void Feed(const QByteArray &bytes) { m_buffer.append(bytes); }
    // Takes the next command; false when no complete line is there.
    bool Take(FtpCommand &command);
    qsizetype Buffered() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
    bool m_discarding = false;   // inside the rest of an over-long line
};

// The host and port of a PORT ("h1,h2,h3,h4,p1,p2") or EPRT ("|1|addr|port|")
// argument; false when it is not one. EPRT's family (1 IPv4, 2 IPv6) must
// match the address.
bool ParseDataPort(const QString &params, bool extended, QHostAddress &address, quint16 &port);
// Where a client may have its data sent: its own host, a port of 1024 or
// above, and over EPRT the family of its control connection.
bool DataPortAllowed(const QString &params, bool extended, const QHostAddress &peer, QHostAddress &address, quint16 &port);
// The folder a LIST or NLST names: its argument without the option words
// ("-la") that clients put before it.
QString ListingPath(const QString &params);

class FtpServer;
class FtpClient;

// What the server's owner does with the clients: answers commands, builds
// listings and moves file data. Every hook may be empty. Hooks that start a
// step on the board answer later through the server's calls named beside them.
struct FtpServerHooks {
    std::function<void()> OnStart;
    std::function<void()> OnStop;
    std::function<void(FtpClient &)> OnClientConnect;
    std::function<void(FtpClient &)> OnClientDisconnect;
    std::function<void(FtpClient &, const QString &user, const QString &password, bool &ok)> OnAuthenticate;
    // True: the command is taken, its answer follows with Reply. False: the server handles it.
    std::function<bool(FtpClient &, const QString &keyword, const QString &params)> OnClientCommand;
    std::function<void(FtpClient &, QByteArray &answer)> OnAnswerToClient;
    // Ends with ListingReady.
    std::function<void(FtpClient &, const QString &path, bool longForm)> OnBuildDirectory;
    std::function<void(FtpClient &, QString &path, bool &allowed)> OnValidateGet;
    std::function<void(FtpClient &, QString &path, bool &allowed)> OnValidatePut;
    // Ends with RetrDone (also for a listing's data connection, with an empty path).
    std::function<void(FtpClient &, const QString &path, int error)> OnRetrSessionConnected;
    std::function<void(FtpClient &, int error)> OnRetrDataSent;
    std::function<void(FtpClient &, int error)> OnRetrSessionClosed;
    // Ends with StorOpened.
    std::function<void(FtpClient &, const QString &path, int error)> OnStorSessionConnected;
    // Ends with PieceStored.
    std::function<void(FtpClient &, const QByteArray &piece)> OnStorDataAvailable;
    std::function<void(FtpClient &, int error)> OnStorSessionClosed;
    // ABOR during a listing or transfer: the owner stops its board work for it
    // at once and calls none of the step ends above for that transfer.
    std::function<void(FtpClient &)> OnTransferAborted;
};

class FtpClient : public QObject {
    Q_OBJECT
public:
    FtpClient(FtpServer &server, QTcpSocket *control);
    ~FtpClient() override;

    QHostAddress PeerAddress() const { return m_peer; }
    QString Peer() const;          // the peer's IP address as text
    QString UserName;
    bool LoggedIn = false;

    // The data buffer a hook attached: sent on the data connection after a
    // listing or download hook, or kept as a sign that the owner takes an
    // upload's data.
    QByteArray DataBuffer;
    bool HasDataBuffer = false;
    // An upload whose data are dropped; the reason goes into the 426 answer.
    bool Aborting = false;
    QString AbortReason;
    // An answer that a hook gives in place of the server's own for the
    // running listing or transfer.
    void Answer(const QByteArray &line) { m_hookAnswer = line; }

    // Writes on the data connection of the running download.
    void SendData(const QByteArray &bytes);
    // Writes a line on the control connection as it stands and closes it.
    void RefuseAndClose(const QByteArray &line);
    bool Closing() const { return m_closing; }
    // The data connection of the running transfer is open.
    bool DataOpen() const;

private:
    friend class FtpServer;
    enum class Transfer { None, List, Retr, Stor };
    // The step the client waits for its owner to end.
    enum class Waiting { None, Command, Listing, Retr, StorOpen, Piece, LoginDelay };

    FtpServer &m_server;
    QTcpSocket *m_control;
    QHostAddress m_peer;
    FtpLineReader m_input;
    std::deque<FtpCommand> m_pending;   // read, not yet run
    int m_failedLogins = 0;
    QTimer m_idle;
    QTimer m_login;            // the time left to log in
    bool m_closing = false;
    bool m_refused = false;
    int m_busy = 0;            // hooks running for this client
    Waiting m_waiting = Waiting::None;
    QString m_pendingUser;

    // Data connection
    QPointer<QTcpServer> m_passive;   // goes with deleteLater: it may be emitting
    QPointer<QTcpSocket> m_data;
    QHostAddress m_activeAddress;
    quint16 m_activePort = 0;
    Transfer m_transfer = Transfer::None;
    QString m_path;
    bool m_longList = true;    // LIST; NLST lists names only
    QByteArray m_hookAnswer;
    bool m_dataFinished = false;
    QTimer m_dataTimeout;
};

class FtpServer : public QObject {
    Q_OBJECT
public:
    explicit FtpServer(FtpServerHooks hooks = {}, QObject *parent = nullptr);
    ~FtpServer() override;

    QHostAddress Address = QHostAddress::LocalHost;
    quint16 Port = 21;
    QByteArray Banner = "220 FTP server ready";
    int MaxClients = 2;
    QString HomeDir = QStringLiteral("C:\\TEMP\\");
    static constexpr int kDataConnectMs = 10000;
    // A control connection with no command for this long is closed (no
    // transfer running).
    int IdleTimeoutMs = 300000;
    // A connection not logged in this long after it came is closed; commands
    // before the login do not put it off.
    int LoginTimeoutMs = 30000;
    // Failed logins a connection may have; each answer comes after a pause
    // that doubles with every failure from the same address, across its
    // connections, up to kMaxLoginFailDoublings times the first.
    static constexpr int kMaxLoginFailures = 3;
    int LoginFailDelayMs = 1000;
    static constexpr int kMaxLoginFailDoublings = 6;
    // An address's failures are forgotten this long after its last one, or at its login.
    static constexpr int kLoginFailMemoryMs = 15 * 60 * 1000;
    static constexpr int kMaxRememberedAddresses = 1024;
    static constexpr int kMaxPendingCommands = 16;

    bool Start();
    void Stop();            // closes the listener and every client
    bool Active() const;
    quint16 ListeningPort() const;
    // Listens again on Address and Port (clients stay connected).
    bool Relisten();
    int ClientCount() const;
    // Closes the control connections of the clients that `drop` names.
    void DropClients(const std::function<bool(const FtpClient &)> &drop);
    QString ErrorString() const { return m_error; }

    // The owner's answers to the steps that wait for it. Each is ignored when
    // the client has gone or is not waiting for that step.
    // The answer of a command that the command hook took.
    void Reply(FtpClient &client, const QByteArray &answer);
    // The listing in the client's data buffer (or an answer in its place) is ready.
    void ListingReady(FtpClient &client);
    // The download hook has sent its data; `failure` aborts with "501 Cannot RETR. " and it.
    void RetrDone(FtpClient &client, const QString &failure = QString());
    // The upload may flow (or ends, when marked aborting).
    void StorOpened(FtpClient &client);
    // The last piece is stored: the next may come.
    void PieceStored(FtpClient &client);
    // The running download or upload failed on the board's side: it ends with
    // `answer` (a 4xx) in place of the step the client waits for.
    void TransferFailed(FtpClient &client, const QByteArray &answer);

    // Sends an answer line (CR LF added) through the answer hook.
    void SendAnswer(FtpClient &client, QByteArray answer);

private:
    friend class FtpClient;
    void acceptClients();
    void readCommands(FtpClient &c);
    void abortTransfer(FtpClient &c);
    void loginFailed(FtpClient &c);
    int loginFailDelay(const FtpClient &c);
    void loginExpired(FtpClient &c);
    void idle(FtpClient &c);
    void execute(FtpClient &c, const FtpCommand &cmd);
    void builtIn(FtpClient &c, const QString &keyword, const QString &params);
    void openPassive(FtpClient &c, bool extended);
    void setActive(FtpClient &c, const QString &params, bool extended);
    void startTransfer(FtpClient &c, FtpClient::Transfer kind, const QString &arg);
    void openData(FtpClient &c);
    bool waitingFor(FtpClient &c, FtpClient::Waiting step);
    void dataReady(FtpClient &c);
    void runTransfer(FtpClient &c);
    void readUpload(FtpClient &c);
    void runHook(FtpClient &c, const std::function<void()> &hook);
    void resume(FtpClient &c, FtpClient::Waiting step, std::function<void(FtpClient &)> body);
    void finishTransfer(FtpClient &c, const QByteArray &answer);
    void dataClosed(FtpClient &c);
    void dropData(FtpClient &c);
    void clientGone(FtpClient *c);
    void reap(FtpClient *c);
    QString filePath(const QString &arg) const;

    FtpServerHooks m_hooks;
    std::unique_ptr<QTcpServer> m_listener;
    QList<FtpClient *> m_clients;
    QString m_error;
    struct LoginFailures {
        int count = 0;
        QDeadlineTimer forget;
    };
    QHash<QString, LoginFailures> m_loginFailures;   // by peer address
};

} // namespace missions
