#pragma once

// A small FTP client for the FTP window's own browser: it logs in to our
// server on this PC and lists, changes folder, gets, puts and deletes.
// Every operation blocks while it keeps processing events (the server it
// talks to runs on the same thread) and reports its end through RequestDone.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>


class QTcpSocket;
class QIODevice;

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

    explicit FtpBrowserClient(QObject *parent = nullptr);
    ~FtpBrowserClient() override;

    QString Host = QStringLiteral("localhost");
    quint16 Port = 21;
    QString UserName;
    QString Password;
    int TimeoutMs = 15000;

    QString HostDirName;    // "" at the root, else "/LOG"...
    QString HostFileName;
    QString LocalFileName;
    QString DirResult;      // folder of the last PWD reply
    FtpReply LastReply;
    QString ErrorMessage;

    bool Connected() const;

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
    void Abort();

signals:
    void RequestDone(missions::FtpBrowserClient::Request kind, int error);
    void Display(const QString &line);
    void SessionClosed();

private:
    bool command(Request kind, const QByteArray &line, int okClass, int okCode = 0);
    bool receive(Request kind, const QByteArray &line);
    bool transfer(Request kind, const QByteArray &line, QIODevice *local, bool upload);
    bool send(const QByteArray &line);
    bool waitReply(FtpReply &reply);
    bool finish(Request kind, bool ok, int error);
    void controlGone();
    void display(const QString &line);

    QPointer<QTcpSocket> m_control;
    FtpReplyReader m_reader;
    bool m_binary = false;
    bool m_lost = false;
};

} // namespace missions
