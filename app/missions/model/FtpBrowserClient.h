#pragma once

// A small FTP client for the FTP window's own browser: it logs in to our
// server on this PC and lists, changes folder, gets, puts and deletes.
// Every request runs beside the event loop and reports its end through
// RequestDone: nothing waits for it, so a modal window opened meanwhile (the
// server it talks to runs on the same thread) holds nothing back.
#include "platform/FileSave.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>


class QFile;
class QTcpSocket;
class QTimer;

namespace missions {

// One reply of the server: its code and its lines (a multi-line reply keeps
// all of them; `text` is the last line without the code).
struct FtpReply {
    int code = 0;
    QStringList lines;
    QString text;
};

// Cuts complete replies off the bytes of the control connection. Lines end
// with LF (a CR before it is dropped); a line longer than kMaxReplyLine is
// cut there and the rest up to its end dropped.
class FtpReplyReader {
public:
    static constexpr int kMaxReplyLine = 1024;
    static constexpr int kMaxReplyLines = 256;
    void Feed(const QByteArray &bytes);
    // Takes the next complete reply; false when none is there yet.
    bool TakeReply(FtpReply &reply);
    void Clear();

private:
    bool takeLine(QString &line);
    QByteArray m_buffer;
    bool m_skipping = false;   // dropping the rest of an over-long line
    QStringList m_pending;     // lines of an unfinished multi-line reply
    int m_pendingCode = 0;
};

// The host and port of a "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)" reply.
bool ParsePassiveReply(const QString &text, QHostAddress &address, quint16 &port);
// The folder of a "257 "<folder>" ..." reply ("" inside it stands for one quote).
bool ParsePwdReply(const QString &text, QString &folder);

class FtpBrowserClient : public QObject {
    Q_OBJECT
public:
    enum class Request { None, Open, User, Pass, List, Pwd, Cwd, Cdup, Get, Put, Dele, Quit, Abort };
    // Errors of our own, below every FTP reply code.
    static constexpr int kTimeout = 1;
    static constexpr int kConnectionLost = 2;
    static constexpr int kLocalFile = 3;
    // A request fails after this long without a word or a byte from the server.
    static constexpr int kDefaultTimeoutMs = 15000;
    // The largest file sent: an upload is read whole before it is sent.
    static constexpr qint64 kMaxUploadBytes = 256 << 20;

    explicit FtpBrowserClient(QObject *parent = nullptr);
    ~FtpBrowserClient() override;

    QString Host = QStringLiteral("localhost");
    quint16 Port = 21;
    QString UserName;
    QString Password;
    int TimeoutMs = kDefaultTimeoutMs;

    QString HostDirName;    // "" at the root, else "/LOG"...
    QString HostFileName;
    QString LocalFileName;
    QString DirResult;      // folder of the last PWD reply
    FtpReply LastReply;
    QString ErrorMessage;

    bool Connected() const;
    // A request runs: its RequestDone is still to come.
    bool Busy() const { return m_kind != Request::None; }

    // Each request starts and returns at once; RequestDone says its end,
    // always after the call returned. While a request runs the others are
    // refused (false, and nothing follows), except Open, which drops the
    // running request unheard and begins a new session.
    bool Open();
    bool User();
    bool Pass();
    bool List();    // LIST into LocalFileName
    bool Pwd();
    bool Cwd();     // to HostDirName ("/" when empty)
    bool Cdup();
    bool Get();     // HostFileName into LocalFileName
    bool Put();     // LocalFileName as HostFileName
    bool Dele();    // HostFileName
    bool Quit();
    // Cuts the connection; a running request ends with kConnectionLost.
    void Abort();

signals:
    void RequestDone(missions::FtpBrowserClient::Request kind, int error);
    void Display(const QString &line);
    void SessionClosed();

private:
    // Where a running request stands: what it waits for next (Ending: only
    // for its RequestDone to go out).
    // Committing: a download arrived whole and goes to the disk beside the
    // event loop.
    enum class Step { Connecting, Greeting, Reply, Type, Pasv, DataConnecting, Preliminary, Transferring, Committing, Ending };
    struct Commit;

    // A request runs and has not ended yet (its end may still be on its way).
    bool running() const { return Busy() && m_step != Step::Ending; }
    bool begin(Request kind);
    bool command(Request kind, const QByteArray &line, int okClass, int okCode = 0);
    bool transfer(Request kind, const QByteArray &line);
    bool send(const QByteArray &line);
    void sendOrFail(const QByteArray &line, Step next);
    void controlReadable();
    void handleReply(const FtpReply &reply);
    void transferReply(const FtpReply &reply);
    void openData(const FtpReply &pasv);
    void dataConnected();
    void dataReadable();
    void dataWritten();
    void dataClosed();
    void tryEndTransfer();
    void commitDownload();
    void commitEnded(Commit *commit);
    void finish(bool ok, int error);
    void fail(int error) { finish(false, error); }
    void dropTransfer();
    void controlGone();
    void showReply(const FtpReply &reply);
    void display(const QString &line);

    QPointer<QTcpSocket> m_control;
    FtpReplyReader m_reader;
    bool m_binary = false;

    Request m_kind = Request::None;
    Step m_step = Step::Reply;
    quint64 m_generation = 0;   // tells a late event of a dropped request from the running one
    int m_okClass = 2;
    int m_okCode = 0;
    QTimer *m_timeout;

    // The data connection of a running LIST, RETR or STOR.
    QByteArray m_transferLine;
    bool m_upload = false;
    QPointer<QTcpSocket> m_data;
    std::unique_ptr<platform::FileSave> m_download;   // committed only when the transfer ended well
    QByteArray m_source;                               // the upload, read whole before it is sent
    bool m_dataClosed = false;
    std::optional<FtpReply> m_final;
    // Downloads syncing and taking their place, each on a thread of its own:
    // the request's own, and those its end or a new session left behind.
    std::vector<std::unique_ptr<Commit>> m_commits;
};

} // namespace missions
