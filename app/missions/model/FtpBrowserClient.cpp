#include "FtpBrowserClient.h"

#include "platform/Delay.h"
#include "platform/RegularFile.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <utility>

namespace missions {

namespace {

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

FtpBrowserClient::FtpBrowserClient(QObject *parent) : QObject(parent), m_timeout(new QTimer(this))
{
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        ErrorMessage = QStringLiteral("Timeout");
        fail(kTimeout);
    });
}

// A download's sync and its taking the local file's place: seconds on a slow
// card for a large file, so they run beside the event loop.
struct FtpBrowserClient::Commit {
    std::unique_ptr<platform::FileSave> save;
    std::atomic<bool> cancel{false};
    bool ok = false;
    quint64 generation = 0;
    QThread *thread = nullptr;
};

FtpBrowserClient::~FtpBrowserClient()
{
    // Nobody hears of a request that ends with its client.
    m_kind = Request::None;
    dropTransfer();
    // A sync under way ends first; its file keeps the old one's place
    // unless it had already taken it.
    for (const std::unique_ptr<Commit> &c : m_commits) {
        c->thread->disconnect(this);
        c->thread->wait();
        delete c->thread;
    }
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

void FtpBrowserClient::showReply(const FtpReply &reply)
{
    LastReply = reply;
    for (const QString &line : reply.lines)
        display(QStringLiteral("< ") + line);
}

bool FtpBrowserClient::begin(Request kind)
{
    if (Busy())
        return false;
    m_kind = kind;
    m_step = Step::Reply;
    ++m_generation;
    m_timeout->start(platform::ScaledMs(TimeoutMs));
    return true;
}

void FtpBrowserClient::finish(bool ok, int error)
{
    if (!running())
        return;
    m_step = Step::Ending;
    m_timeout->stop();
    if (ok)
        ErrorMessage.clear();
    dropTransfer();   // a download not committed by now is discarded
    // Said from the event loop, never from inside a socket's signal: a
    // receiver may open a modal window, and a socket does not signal again
    // into a slot of its own that is still running.
    QMetaObject::invokeMethod(this, [this, kind = m_kind, error = ok ? 0 : error, generation = m_generation] {
        if (generation != m_generation)
            return;   // dropped by a new session
        m_kind = Request::None;
        emit RequestDone(kind, error);
    }, Qt::QueuedConnection);
}

void FtpBrowserClient::controlGone()
{
    m_binary = false;
    emit SessionClosed();
    // A download that arrived whole goes on to its place: the server had
    // said its last word.
    if (running() && m_step != Step::Committing) {
        ErrorMessage = QStringLiteral("Connection closed");
        fail(kConnectionLost);
    }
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

void FtpBrowserClient::sendOrFail(const QByteArray &line, Step next)
{
    m_step = next;
    if (!send(line)) {
        ErrorMessage = QStringLiteral("Not sent");
        fail(kConnectionLost);
    }
}

bool FtpBrowserClient::Open()
{
    // A new session: whatever the old one was doing is dropped unheard.
    m_kind = Request::None;
    dropTransfer();
    if (m_control) {
        m_control->disconnect(this);
        m_control->abort();
        m_control->deleteLater();
    }
    m_reader.Clear();
    m_binary = false;
    begin(Request::Open);
    m_step = Step::Connecting;
    ErrorMessage.clear();
    m_control = new QTcpSocket(this);
    QTcpSocket *socket = m_control;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        m_reader.Feed(socket->readAll());
        controlReadable();
    });
    connect(socket, &QTcpSocket::connected, this, [this] {
        m_step = Step::Greeting;
        controlReadable();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        if (running() && m_step == Step::Connecting) {
            ErrorMessage = socket->errorString();
            fail(kConnectionLost);
        }
    });
    connect(socket, &QTcpSocket::disconnected, this, [this] { controlGone(); });
    // Our server on this PC listens on IPv4.
    const QHostAddress address = Host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0
                                     ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(Host);
    display(QStringLiteral("Connect to %1:%2").arg(Host).arg(Port));
    socket->connectToHost(address, Port);
    return true;
}

// Replies are taken only while a request waits for one; others stay in the
// reader for the next.
void FtpBrowserClient::controlReadable()
{
    FtpReply reply;
    const auto waitsForReply = [this] {
        return running() && m_step != Step::Connecting && m_step != Step::DataConnecting && m_step != Step::Committing;
    };
    while (waitsForReply() && m_reader.TakeReply(reply)) {
        m_timeout->start(platform::ScaledMs(TimeoutMs));
        showReply(reply);
        handleReply(reply);
    }
}

void FtpBrowserClient::handleReply(const FtpReply &reply)
{
    ErrorMessage = reply.text;
    switch (m_step) {
    case Step::Greeting:
        finish(reply.code == 220, reply.code);
        return;
    case Step::Reply: {
        const bool ok = reply.code / 100 == m_okClass || reply.code == m_okCode;
        QString folder;
        if (ok && m_kind == Request::Pwd && ParsePwdReply(reply.text, folder))
            DirResult = folder;
        const QPointer<QTcpSocket> session = m_kind == Request::Quit ? m_control : nullptr;
        finish(ok, reply.code);
        if (session)
            session->disconnectFromHost();   // after the end of QUIT, which is no lost line
        return;
    }
    case Step::Type:
        m_binary = reply.code / 100 == 2;
        sendOrFail("PASV", Step::Pasv);
        return;
    case Step::Pasv:
        openData(reply);
        return;
    case Step::Preliminary:
    case Step::Transferring:
        transferReply(reply);
        return;
    case Step::Connecting:
    case Step::DataConnecting:
    case Step::Committing:
    case Step::Ending:
        return;
    }
}

bool FtpBrowserClient::command(Request kind, const QByteArray &line, int okClass, int okCode)
{
    if (!begin(kind))
        return false;
    m_okClass = okClass;
    m_okCode = okCode;
    sendOrFail(line, Step::Reply);
    return true;
}

bool FtpBrowserClient::User()
{
    return command(Request::User, "USER " + UserName.toLatin1(), 2, 331);
}

bool FtpBrowserClient::Pass()
{
    if (LastReply.code != 230)
        return command(Request::Pass, "PASS " + Password.toLatin1(), 2);
    // The server let us in without a password.
    if (!begin(Request::Pass))
        return false;
    finish(true, 0);
    return true;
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
    return command(Request::Quit, "QUIT", 2);
}

void FtpBrowserClient::Abort()
{
    dropTransfer();
    if (m_control && m_control->state() != QAbstractSocket::UnconnectedState)
        m_control->abort();   // emits disconnected when it was connected
    if (running()) {
        ErrorMessage = QStringLiteral("Aborted");
        fail(kConnectionLost);
    }
}

// ---- transfers over a passive data connection ----

bool FtpBrowserClient::List() { return transfer(Request::List, "LIST"); }

bool FtpBrowserClient::Get() { return transfer(Request::Get, "RETR " + HostFileName.toLatin1()); }

bool FtpBrowserClient::Put() { return transfer(Request::Put, "STOR " + HostFileName.toLatin1()); }

// A download goes into LocalFileName only when it arrived whole; a failed
// one leaves the local file as it was.
bool FtpBrowserClient::transfer(Request kind, const QByteArray &line)
{
    if (!begin(kind))
        return false;
    m_transferLine = line;
    m_upload = kind == Request::Put;
    m_dataClosed = false;
    m_final.reset();
    if (m_upload) {
        // Read whole before a byte is sent: a read that fails half way
        // would send half the file as the whole.
        std::optional<QByteArray> bytes = platform::ReadFileWhole(LocalFileName, kMaxUploadBytes, &ErrorMessage);
        if (!bytes) {
            fail(kLocalFile);
            return true;
        }
        m_source = std::move(*bytes);
    } else {
        m_download = std::make_unique<platform::FileSave>(LocalFileName);
        if (!m_download->Open()) {
            ErrorMessage = m_download->ErrorString();
            fail(kLocalFile);
            return true;
        }
    }
    if (m_binary)
        sendOrFail("PASV", Step::Pasv);
    else
        sendOrFail("TYPE I", Step::Type);
    return true;
}

void FtpBrowserClient::openData(const FtpReply &pasv)
{
    QHostAddress address;
    quint16 port = 0;
    if (pasv.code != 227 || !ParsePassiveReply(pasv.text, address, port)) {
        fail(pasv.code ? pasv.code : kConnectionLost);
        return;
    }
    // The data come only from the host we are talking to.
    address = m_control->peerAddress();
    m_step = Step::DataConnecting;
    m_data = new QTcpSocket(this);
    QTcpSocket *data = m_data;
    connect(data, &QTcpSocket::connected, this, [this] { dataConnected(); });
    connect(data, &QTcpSocket::readyRead, this, [this] { dataReadable(); });
    connect(data, &QTcpSocket::bytesWritten, this, [this] { dataWritten(); });
    connect(data, &QTcpSocket::disconnected, this, [this] { dataClosed(); });
    connect(data, &QTcpSocket::errorOccurred, this, [this, data] {
        if (m_step != Step::DataConnecting)
            return;   // a closed connection after the transfer began: its end
        ErrorMessage = data->errorString();
        fail(kConnectionLost);
    });
    data->connectToHost(address, port);
}

void FtpBrowserClient::dataConnected()
{
    m_timeout->start(platform::ScaledMs(TimeoutMs));
    sendOrFail(m_transferLine, Step::Preliminary);
    controlReadable();
}

void FtpBrowserClient::dataReadable()
{
    if (!m_data || m_upload)
        return;
    m_timeout->start(platform::ScaledMs(TimeoutMs));
    const QByteArray bytes = m_data->readAll();
    if (m_download)
        m_download->Write(bytes);   // a failed write fails the commit
}

void FtpBrowserClient::dataWritten()
{
    m_timeout->start(platform::ScaledMs(TimeoutMs));
    if (m_data && m_data->bytesToWrite() == 0)
        m_data->disconnectFromHost();   // the whole file went: its end
}

void FtpBrowserClient::dataClosed()
{
    dataReadable();
    m_dataClosed = true;
    tryEndTransfer();
}

void FtpBrowserClient::transferReply(const FtpReply &reply)
{
    if (m_step == Step::Preliminary) {
        if (reply.code / 100 != 1) {
            fail(reply.code);
            return;
        }
        m_step = Step::Transferring;
        if (m_upload && m_data) {
            const QByteArray bytes = std::exchange(m_source, QByteArray());
            if (bytes.isEmpty())
                m_data->disconnectFromHost();
            else
                m_data->write(bytes);
        }
        return;
    }
    m_final = reply;
    tryEndTransfer();
}

// Over once the server said its last word and, when that word is good, the
// data connection has closed with every byte read.
void FtpBrowserClient::tryEndTransfer()
{
    if (m_step != Step::Transferring || !m_final || (m_final->code / 100 == 2 && !m_dataClosed))
        return;
    ErrorMessage = m_final->text;
    if (m_final->code / 100 != 2) {
        fail(m_final->code);
        return;
    }
    if (m_download) {
        commitDownload();
        return;
    }
    finish(true, 0);
}

void FtpBrowserClient::commitDownload()
{
    // The server has said its last word: no time-out while the disk works.
    m_timeout->stop();
    m_step = Step::Committing;
    auto commit = std::make_unique<Commit>();
    Commit *c = commit.get();
    c->save = std::move(m_download);
    c->generation = m_generation;
    c->thread = QThread::create([c] { c->ok = c->save->Commit(&c->cancel); });
    connect(c->thread, &QThread::finished, this, [this, c] { commitEnded(c); });
    m_commits.push_back(std::move(commit));
    c->thread->start();
}

void FtpBrowserClient::commitEnded(Commit *commit)
{
    const auto it = std::find_if(m_commits.begin(), m_commits.end(), [commit](const auto &p) { return p.get() == commit; });
    if (it == m_commits.end())
        return;
    const std::unique_ptr<Commit> c = std::move(*it);
    m_commits.erase(it);
    c->thread->deleteLater();
    // One left behind by an abort or a new session is not the running request's.
    if (c->generation != m_generation || !running() || m_step != Step::Committing)
        return;
    if (c->ok) {
        finish(true, 0);
        return;
    }
    ErrorMessage = c->save->ErrorString();
    fail(kLocalFile);
}

void FtpBrowserClient::dropTransfer()
{
    if (m_data) {
        m_data->disconnect(this);
        m_data->abort();
        m_data->deleteLater();
    }
    m_data = nullptr;
    m_download.reset();   // discards what it holds unless committed
    // A download still syncing keeps the old file unless it has taken its place.
    for (const std::unique_ptr<Commit> &c : m_commits)
        c->cancel = true;
    m_source.clear();
    m_dataClosed = false;
    m_final.reset();
}

} // namespace missions

#include "moc_FtpBrowserClient.cpp"
