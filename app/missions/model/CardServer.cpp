/*
 * Serves a board's memory card to FTP clients. Each FTP command becomes one or more requests asked
 * of the card, and the card's queue gives one client a turn at a time until that turn is released.
 * The board keeps a single current folder, so every turn first moves it into the session's folder,
 * and m_boardFolder tracks where the board is, or holds nothing when that is unknown. Listings,
 * downloads and uploads run as chains of callbacks, one request per answer. Each chain checks a
 * shared stop flag that an abort sets. Every path of a chain ends by releasing the turn.
 */
#include "CardServer.h"

#include "MissionsNeeds.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cstring>

namespace missions {

namespace {

// Characters outside Latin-1 do not survive this conversion, so the names sent to the board are
// Latin-1 bytes.
QByteArray bytes(const QString &text) { return text.toLatin1(); }

bool isLoopback(const QHostAddress &peer)
{
    bool v4 = false;
    const quint32 ip = peer.toIPv4Address(&v4);
    // Any 127.x.x.x address counts for IPv4, but for IPv6 only ::1 does.
    return v4 ? (ip >> 24) == 127 : peer == QHostAddress::LocalHostIPv6;
}

QString fileName(const QString &path)
{
    // The last part after either separator is kept. "C:\TEMP\LOG.TXT" gives "LOG.TXT". With no
    // separator the cut is -1 and the whole path is kept.
    const qsizetype cut = std::max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
    return path.mid(cut + 1);
}

// A folder of the card ("/LOGS") as the board takes it in a change of folder (backslashes).
QByteArray boardFolderName(const QString &folder)
{
    QByteArray name = bytes(folder);
    name.replace('/', '\\');
    return name;
}

// Where a change of folder leads, when the board does not say.
QString joinedFolder(const QString &folder, const QString &change)
{
    // Example: "/LOGS" with ".." finds the last '/' at 0, raised to 1, which gives "/". "/A/B"
    // with ".." gives "/A". An absolute change replaces the folder, and any other change is
    // appended.
    QString to = change;
    to.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (to.startsWith(QLatin1Char('/')))
        return to;
    if (to == QLatin1String(".."))
        return folder.left(std::max<qsizetype>(folder.lastIndexOf('/'), 1));
    return folder.endsWith(QLatin1Char('/')) ? folder + to : folder + '/' + to;
}

// Whether the answer of a request with a status came and says done: never
// the status an earlier request left.
bool doneByBoard(const MemoryCard &card, FileFrameSub sub, bool answered)
{
    // Requiring LastAnswer to equal `sub` keeps a status left by an earlier, different request
    // from counting.
    return answered && card.LastAnswer == sub && card.FtpReplyArea.Status != 0;
}

// Each hook forwards its event to the CardServer method of the same name. The server holding these
// hooks is a member built in the CardServer's constructor, so the captured pointer outlives every
// call.
FtpServerHooks hooksOf(CardServer *s)
{
    FtpServerHooks h;
    h.OnStart = [s] { s->FtpServer1Start(); };
    h.OnStop = [s] { s->FtpServer1Stop(); };
    h.OnClientConnect = [s](FtpClient &c) { s->FtpServer1ClientConnect(c); };
    h.OnClientDisconnect = [s](FtpClient &c) { s->FtpServer1ClientDisconnect(c); };
    h.OnAuthenticate = [s](FtpClient &c, const QString &u, const QString &p, bool &ok) { s->FtpServer1Authenticate(c, u, p, ok); };
    h.OnClientCommand = [s](FtpClient &c, const QString &k, const QString &p) { return s->FtpServer1ClientCommand(c, k, p); };
    h.OnAnswerToClient = [s](FtpClient &c, QByteArray &a) { s->FtpServer1AnswerToClient(c, a); };
    h.OnBuildDirectory = [s](FtpClient &c, const QString &p, bool l) { s->FtpServer1BuildDirectory(c, p, l); };
    h.OnValidateGet = [s](FtpClient &c, QString &p, bool &a) { s->FtpServer1ValidateGet(c, p, a); };
    h.OnValidatePut = [s](FtpClient &c, QString &p, bool &a) { s->FtpServer1ValidatePut(c, p, a); };
    h.OnRetrSessionConnected = [s](FtpClient &c, const QString &p, int e) { s->FtpServer1RetrSessionConnected(c, p, e); };
    h.OnRetrDataSent = [s](FtpClient &c, int e) { s->FtpServer1RetrDataSent(c, e); };
    h.OnRetrSessionClosed = [s](FtpClient &c, int e) { s->FtpServer1RetrSessionClosed(c, e); };
    h.OnStorSessionConnected = [s](FtpClient &c, const QString &p, int e) { s->FtpServer1StorSessionConnected(c, p, e); };
    h.OnStorDataAvailable = [s](FtpClient &c, const QByteArray &p) { s->FtpServer1StorDataAvailable(c, p); };
    h.OnStorSessionClosed = [s](FtpClient &c, int e) { s->FtpServer1StorSessionClosed(c, e); };
    h.OnTransferAborted = [s](FtpClient &c) { s->FtpServer1TransferAborted(c); };
    return h;
}

} // namespace

QByteArray ListingLine(const FtpDirEntry &entry, const QByteArray &date)
{
    QByteArray line;
    // Example: a folder of size 0 named "LOGS" gives 'd', the rights, "0 ", the date, " LOGS" and
    // CRLF.
    line.append((entry.Attributes & kFolderAttribute) ? 'd' : '-');
    line.append(kListingRights);
    line.append(QByteArray::number(entry.Size));
    line.append(' ');
    line.append(date);
    line.append(' ');
    // strnlen bounds the name by its array, so a name that fills the array without a zero still
    // ends there.
    line.append(entry.Name, int(strnlen(entry.Name, sizeof entry.Name)));
    line.append("\r\n");
    return line;
}

QList<QByteArray> FolderSteps(const QString &folder)
{
    const QByteArray whole = boardFolderName(folder);
    // A path that fits is moved to in one request. Example: "/A/B" becomes one step "\A\B".
    if (whole.size() <= kMaxNameBytes)
        return {whole};
    // A longer path starts from the root and goes one name per step. Empty parts from leading or
    // doubled separators are skipped, and a single name that is too long gives an empty list,
    // which changeFolder treats as unreachable.
    QList<QByteArray> steps{QByteArrayLiteral("\\")};
    for (const QByteArray &name : whole.split('\\')) {
        if (name.isEmpty())
            continue;
        if (name.size() > kMaxNameBytes)
            return {};
        steps << name;
    }
    return steps;
}

QString CardPath(QString path)
{
    // The temp prefix is removed before the bare drive. Removing "C:" first would leave "\TEMP\"
    // in front. Example: "C:\TEMP\LOG.TXT" becomes "LOG.TXT".
    path.remove(QStringLiteral("C:\\TEMP\\"));
    path.remove(QStringLiteral("C:"));
    return path;
}

QString RootUploadName(const QString &cardPath)
{
    QString name = cardPath;
    if (name.startsWith(QLatin1Char('\\')))
        name.remove(0, 1);
    // Names are accepted at 1 to 12 characters, the 8.3 length, with no separator and not made
    // only of dots. So "\DATA.TXT" gives "DATA.TXT", while "\SUB\A.TXT" and ".." give nothing.
    if (name.isEmpty() || name.size() > 12 || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/'))
        || name.count(QLatin1Char('.')) == name.size())
        return QString();
    for (QChar ch : name)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            return QString();
    return name;
}

// A listing is shared by the chain of nextEntry callbacks, which add one line per entry until the
// board reports no more.
struct CardServer::Listing {
    Stop stop;
    // In the short form only the name and CRLF are written.
    bool longForm = true;   // LIST; NLST: one name a line, as clients' mget reads it
    QByteArray date;        // one for every line: the moment the listing began
    QByteArray text;
    // Counts answers that did not come or were not a next entry. Past kListingTimeouts, a missing
    // entry aborts the listing.
    int timeouts = 0;

    QByteArray line(const FtpDirEntry &entry) const
    {
        return longForm ? ListingLine(entry, date) : QByteArray(entry.Name, int(strnlen(entry.Name, sizeof entry.Name))) + "\r\n";
    }
};

struct CardServer::Download {
    Stop stop;
    QString name;
    QByteArray path;
    // 0 reads plain blocks, and 2 reads dictionary-compressed ones.
    std::uint8_t level = 0;
    // Numbers start at 1 and wrap as a byte after 255. The board echoes the number, and that echo
    // decides whether a block is taken, repeated or ends the download.
    std::uint8_t block = 1;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    // Failed tries in a row. Any block that brings data resets it, and kMaxBlockRepeats aborts the
    // download.
    int repeats = 0;
};

CardServer::CardServer(QObject *parent)
    : QObject(parent)
    , FtpServer1(hooksOf(this))
{
    // Defaults: loopback only, port 21, at most two clients at once.
    FtpServer1.Address = QHostAddress::LocalHost;
    FtpServer1.Port = 21;
    FtpServer1.Banner = "220 Skyvane Virtual FTP Server ready";
    FtpServer1.MaxClients = 2;
}

bool CardServer::SetLocalConnectionsOnly(bool on)
{
    // Without a login of its own the card would be open to anyone on the network.
    const bool allowed = on || MayListenBeyondLoopback();
    // Cases: on gives local only. Off while MayListenBeyondLoopback() allows it opens all
    // addresses. Off while it does not stays local and returns false.
    LocalConnectionsOnly = !allowed || on;
    FtpServer1.Address = LocalConnectionsOnly ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::Any);
    // A running server takes the new address only after listening again, and clients already
    // connected from other hosts are dropped.
    if (FtpServer1.Active())
        FtpServer1.Relisten();
    if (LocalConnectionsOnly)
        FtpServer1.DropClients([](const FtpClient &c) { return !isLoopback(c.PeerAddress()); });
    return allowed;
}

CardServer::Stop CardServer::newTransfer(FtpClient &client, bool file)
{
    ClientState &s = state(client);
    // Each transfer gets a fresh flag. Callbacks still queued for an earlier transfer keep the old
    // flag, and an abort sets only the flag of the transfer it hits.
    s.stop = std::make_shared<bool>(false);
    s.fileTransfer = file;
    return s.stop;
}

void CardServer::FtpServer1TransferAborted(FtpClient &client)
{
    ClientState &s = state(client);
    if (s.stop)
        *s.stop = true;
    s.stop.reset();
    // The request out runs to its answer; nothing follows it but the close.
    if (Card.Queue.Holder() == &client) {
        if (s.fileTransfer)
            Card.Ask(&client, SimpleRequest(CloseFile));
        release(&client);
    }
    s.fileTransfer = false;
    info(QStringLiteral("!  ") + client.Peer() + QStringLiteral(" transfer aborted"), InfoLevel::Level1or2);
    client.DataBuffer.clear();
    client.HasDataBuffer = false;
    clearTransferPanels();
    emit Progress(0);
}

void CardServer::StartServer()
{
    // A word count of 0 makes the next compressed download ask the board for its dictionary again.
    Card.FtpDictionary.WordCount = 0;
    Needs().SetHubPollTimer(false);
    // When listening beyond loopback is not allowed, the setting is forced to local before the
    // address is chosen.
    if (!MayListenBeyondLoopback())
        LocalConnectionsOnly = true;
    FtpServer1.Address = LocalConnectionsOnly ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::Any);
    if (!FtpServer1.Start())
        info(QStringLiteral("#  ") + Tr(QStringLiteral("Server not started on port %1: ")).arg(FtpServer1.Port)
             + FtpServer1.ErrorString());
}

void CardServer::StopServer() { FtpServer1.Stop(); }

void CardServer::FtpServer1Start()
{
    info(Tr(QStringLiteral("!  Server started - localhost (127.0.0.1) @Port:")) + QString::number(FtpServer1.ListeningPort()));
    info(Tr(QStringLiteral("!  Use a FTP-Client to access SD-Card using URL: ftp://localhost")));
}

void CardServer::FtpServer1Stop() { info(Tr(QStringLiteral("!  Server stopped"))); }

void CardServer::FtpServer1ClientConnect(FtpClient &client)
{
    // This check repeats the address limit for each connection, so a peer accepted by the
    // listening socket but not local is still refused with 421.
    if (LocalConnectionsOnly && !isLoopback(client.PeerAddress())) {
        client.RefuseAndClose("421 not localhost (127.0.0.1) - Connection not allowed - \r\n");
        info(Tr(QStringLiteral("<- Connection refused - only local connections (127.0.0.1) allowed")));
        return;
    }
    info(QStringLiteral("!  ") + client.Peer() + ' ' + Tr(QStringLiteral("connected")));
    emit ClientsChanged();
}

void CardServer::FtpServer1ClientDisconnect(FtpClient &client)
{
    // Callbacks still waiting for this client find it gone and release its turn instead of
    // running.
    m_states.remove(&client);
    info(QStringLiteral("!  ") + client.Peer() + ' ' + Tr(QStringLiteral("disconnected")));
    emit ClientsChanged();
}

void CardServer::ask(FtpClient &client, const QByteArray &payload, std::function<void(FtpClient &, bool)> done)
{
    // The callback holds a Client handle rather than the reference, so a client that disconnected
    // during the request is caught and its turn given up.
    Card.Ask(&client, payload, [this, c = Client(&client), done = std::move(done)](bool answered) {
        // A client that went ends its turn here: nothing of it reaches another.
        if (gone(c)) {
            release(c);
            return;
        }
        done(*c, answered);
    });
}

void CardServer::inFolder(FtpClient &client, Work work, Work lost)
{
    // `work` runs with the board in the client's session folder. `lost` runs when that folder
    // cannot be reached, and either one must end by releasing the turn.
    Card.Queue.Take(&client, [this, c = Client(&client), work = std::move(work), lost = std::move(lost)] {
        if (gone(c)) {
            release(c);
            return;
        }
        // The board has one current folder for every client: each turn starts in its client's.
        const QString folder = state(*c).folder;
        if (folder == m_boardFolder) {
            work(*c);
            return;
        }
        // The board's folder is unknown until the change is confirmed, so a failed or partial
        // change forces the next turn to move again. Example: a session in "/LOGS" while the board
        // is at "/" asks one ChangeFolder "\LOGS".
        m_boardFolder.clear();
        changeFolder(*c, FolderSteps(folder), [this, folder, work, lost](FtpClient &c, bool there) {
            if (!there) {
                info(QStringLiteral("#  ") + c.Peer() + QStringLiteral(" folder not reachable: ") + folder);
                lost(c);
                return;
            }
            m_boardFolder = folder;
            work(c);
        });
    });
}

void CardServer::changeFolder(FtpClient &client, QList<QByteArray> steps, std::function<void(FtpClient &, bool)> done)
{
    // An empty list, such as a name too long for any step, fails at once without asking the board.
    if (steps.isEmpty()) {
        done(client, false);
        return;
    }
    const QByteArray step = steps.takeFirst();
    // One step is asked per answer, and the chain stops at the first step the board does not
    // confirm.
    ask(client, NameRequest(ChangeFolder, step), [this, steps, done](FtpClient &c, bool answered) {
        if (!doneByBoard(Card, ChangeFolder, answered))
            done(c, false);
        else if (steps.isEmpty())
            done(c, true);
        else
            changeFolder(c, steps, done);
    });
}

// A board error code picks a more specific reply. Any other case is reported as the folder having
// gone.
QByteArray CardServer::folderLost() const
{
    if (Card.LastAnswer == ErrorAnswer && Card.FtpErrorCode == kNoCard)
        return "450 Requested file action not taken. (NO SDCARD)";
    if (Card.LastAnswer == ErrorAnswer && Card.FtpErrorCode == kMotorsRunning)
        return "451 Requested action aborted. (MOTOR RUNNING!)";
    return "550 Requested action not taken. The session's folder is not on the card any more.";
}

void CardServer::commandInFolder(FtpClient &client, Work work)
{
    inFolder(client, std::move(work), [this](FtpClient &c) {
        reply(c, folderLost());
    });
}

void CardServer::learnFolder(FtpClient &client, const QString &guess, std::function<void(FtpClient &)> then)
{
    // The board has moved, so its folder stays unknown unless the board names it.
    m_boardFolder.clear();
    ask(client, SimpleRequest(CurrentFolder), [this, guess, then](FtpClient &c, bool answered) {
        ClientState &s = state(c);
        if (answered && Card.LastAnswer == CurrentFolder) {
            s.folder = m_boardFolder = Card.FtpPwdDir;
        } else {
            // Without an answer the session keeps the computed guess, and m_boardFolder stays
            // empty so the next turn changes folder explicitly.
            s.folder = guess;
        }
        then(c);
    });
}

void CardServer::reply(FtpClient &client, QByteArray answer)
{
    // Every command that ends through reply gives up its turn here, so the next client's request
    // can run.
    answer.truncate(kMaxAnswer);
    release(&client);
    FtpServer1.Reply(client, answer);
}

void CardServer::FtpServer1Authenticate(FtpClient &client, const QString &user, const QString &password, bool &ok)
{
    // An empty configured name or password accepts any value. Example: no name and password "x"
    // lets every user in who gives "x".
    ok = !(!FtpUserName.isEmpty() && user != FtpUserName) && !(!FtpPassword.isEmpty() && password != FtpPassword);
    const QString who = client.Peer() + QStringLiteral(" User \"") + user + '"';
    info(ok ? QStringLiteral("!  ") + who + QStringLiteral(" is authenticated") : QStringLiteral("#  ") + who + QStringLiteral(" LOGIN incorrect."));
    // The board starts every login in the card's root; the client's next
    // request waits for it in the queue.
    state(client) = ClientState{};
    Card.Queue.Take(&client, [this, c = Client(&client)] {
        if (gone(c)) {
            release(c);
            return;
        }
        ask(*c, NameRequest(ChangeFolder, QByteArrayLiteral("\\")), [this](FtpClient &c, bool answered) {
            // The board's folder is taken as the root only when the change was confirmed.
            // Otherwise it is left unknown, so the next turn moves explicitly.
            m_boardFolder = answered && Card.FtpReplyArea.Status != 0 ? QStringLiteral("/") : QString();
            release(&c);
        });
    });
}

void CardServer::nameCommand(FtpClient &client, FileFrameSub sub, const QString &params, const char *yes, const char *no)
{
    const QByteArray request = NameRequest(sub, bytes(params));
    // An empty request means the name does not fit a request. The client is answered without
    // taking a turn.
    if (request.isEmpty()) {
        FtpServer1.Reply(client, kNameTooLong);
        return;
    }
    commandInFolder(client, [this, sub, request, yes, no](FtpClient &c) {
        ask(c, request, [this, sub, yes, no](FtpClient &c, bool answered) {
            reply(c, doneByBoard(Card, sub, answered) ? QByteArray(yes) : QByteArray(no));
        });
    });
}

bool CardServer::FtpServer1ClientCommand(FtpClient &client, const QString &keyword, const QString &params)
{
    // The parameter of PASS is never logged.
    info(QStringLiteral("-> ") + client.Peer() + ' ' + keyword + ' ' + (keyword == QLatin1String("PASS") ? QString() : params),
         InfoLevel::Level2);
    if (keyword.contains(QLatin1String("PWD"))) {
        auto answer = [this](FtpClient &c, const QString &folder) {
            reply(c, "257 \"" + bytes(folder.left(kMaxAnswer)) + "\" is current directory");
        };
        inFolder(client, [this, answer](FtpClient &c) {
            ask(c, SimpleRequest(CurrentFolder), [this, answer](FtpClient &c, bool answered) {
                if (answered && Card.LastAnswer == CurrentFolder)
                    state(c).folder = m_boardFolder = Card.FtpPwdDir;
                answer(c, Card.FtpPwdDir);
            });
        }, [this, answer](FtpClient &c) { answer(c, state(c).folder); });
    } else if (keyword.contains(QLatin1String("CDUP"))) {
        commandInFolder(client, [this](FtpClient &c) {
            ask(c, SimpleRequest(ParentFolder), [this](FtpClient &c, bool answered) {
                if (!doneByBoard(Card, ParentFolder, answered)) {
                    if (!answered)
                        m_boardFolder.clear();   // a late answer may still move it
                    reply(c, "550 CDUP command not successful.");
                    return;
                }
                learnFolder(c, joinedFolder(state(c).folder, QStringLiteral("..")),
                            [this](FtpClient &c) { reply(c, "250 CDUP command successful."); });
            });
        });
    } else if (keyword.contains(QLatin1String("MDTM"))) {
        // MDTM is refused outright, so clients fall back to the listing's dates.
        FtpServer1.Reply(client, "500 MDTM command not understood.");
    } else if (keyword.contains(QLatin1String("SIZE"))) {
        // The file's real size: clients read a download only as far as SIZE said.
        QString path = params;
        // The board takes backslashes, so "/LOGS/A.TXT" is asked as "\LOGS\A.TXT".
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
        const QByteArray request = OpenReadRequest(0, bytes(path));
        if (request.isEmpty()) {
            FtpServer1.Reply(client, kPathTooLong);
            return true;
        }
        commandInFolder(client, [this, request](FtpClient &c) {
            ask(c, request, [this](FtpClient &c, bool answered) {
                const FtpReplyAreaT &r = Card.FtpReplyArea;
                // An open that reports no amount is taken as a missing file.
                const bool found = answered && Card.LastAnswer == OpenRead && r.Amount != 0;
                const QByteArray answer = found ? "213 " + QByteArray::number(r.FileSize) : QByteArray("550 File not found.");
                // The file opened only to learn its size is closed before the turn is released by
                // the reply.
                Card.Ask(&c, SimpleRequest(CloseFile));
                reply(c, answer);
            });
        });
    } else if (keyword.contains(QLatin1String("DELE"))) {
        nameCommand(client, DeleteFile, params, "250 DELE command successful.",
                    "550 DELE command not successful. File not found or access denied.");
    } else if (keyword.contains(QLatin1String("RMD"))) {
        nameCommand(client, RemoveFolder, params, "250 RMD command successful.",
                    "550 RMD command not successful. Directory could not be deleted.");
    } else if (keyword.contains(QLatin1String("MKD"))) {
        nameCommand(client, MakeFolder, params, "250 MKD command successful.",
                    "550 MKD command not successful. Directory could not be created.");
    } else if (keyword.contains(QLatin1String("CWD"))) {
        const QByteArray request = NameRequest(ChangeFolder, bytes(params));
        if (request.isEmpty()) {
            FtpServer1.Reply(client, kNameTooLong);
            return true;
        }
        commandInFolder(client, [this, params, request](FtpClient &c) {
            ask(c, request, [this, params](FtpClient &c, bool answered) {
                if (!doneByBoard(Card, ChangeFolder, answered)) {
                    if (!answered)
                        m_boardFolder.clear();
                    reply(c, "550 CWD command not successful. Directory not found or access not allowed.");
                    return;
                }
                // The folder the board names is preferred. The joined path is only the fallback
                // when it does not answer.
                learnFolder(c, joinedFolder(state(c).folder, params),
                            [this, params](FtpClient &c) { reply(c, "250 CWD command successful." + bytes(params)); });
            });
        });
    } else {
        // Commands not matched here go to the server's own handling.
        return false;
    }
    return true;
}

void CardServer::FtpServer1AnswerToClient(FtpClient &client, QByteArray &answer)
{
    info(QStringLiteral("<- ") + client.Peer() + ' ' + QString::fromLatin1(answer), InfoLevel::Level2);
}

void CardServer::FtpServer1BuildDirectory(FtpClient &client, const QString &path, bool longForm)
{
    client.DataBuffer.clear();
    // The listing is built into DataBuffer and handed over by ListingReady, which each path below
    // calls exactly once.
    client.HasDataBuffer = true;
    // A folder asked for is listed itself, or refused: never another folder's entries.
    const QByteArray folder = boardFolderName(path);
    if (!path.isEmpty() && NameRequest(ChangeFolder, folder).isEmpty()) {
        client.Answer(kNameTooLong);
        FtpServer1.ListingReady(client);
        return;
    }
    info(Tr(QStringLiteral("!  Getting directory from SD card")), InfoLevel::Level1or2);
    // A listing is not a file transfer, so an abort of it asks no CloseFile.
    const Stop stop = newTransfer(client, false);
    auto lost = [this](FtpClient &c, const QByteArray &answer) {
        c.Answer(answer);
        release(&c);
        FtpServer1.ListingReady(c);
    };
    inFolder(client, [this, stop, folder, longForm, lost](FtpClient &c) {
        if (stopped(stop)) {
            release(&c);
            return;
        }
        // An empty path lists the folder the session is in.
        if (folder.isEmpty()) {
            firstEntry(c, stop, longForm);
            return;
        }
        // The board leaves the client's folder for the listing; its next turn brings it back.
        m_boardFolder.clear();
        ask(c, NameRequest(ChangeFolder, folder), [this, stop, longForm, lost](FtpClient &c, bool answered) {
            if (stopped(stop))
                return;
            if (!doneByBoard(Card, ChangeFolder, answered)) {
                lost(c, "550 Directory not found or access not allowed.");
                return;
            }
            firstEntry(c, stop, longForm);
        });
    }, [this, lost](FtpClient &c) { lost(c, folderLost()); });
}

void CardServer::firstEntry(FtpClient &client, Stop stop, bool longForm)
{
    // The answered flag is not used here. The first entry's name and the error code alone decide.
    ask(client, SimpleRequest(FirstEntry), [this, stop, longForm](FtpClient &c, bool) {
        if (stopped(stop))
            return;
        const FtpReplyAreaT &r = Card.FtpReplyArea;
        // An empty first name or any error code ends the listing with a reply chosen from the
        // error code.
        if (r.Entry.Name[0] == 0 || Card.FtpErrorCode != 0) {
            c.Answer(Card.FtpErrorCode == kNoCard          ? "450 Requested file action not taken. (NO SDCARD)"
                     : Card.FtpErrorCode == kMotorsRunning ? "451 Requested action aborted. (MOTOR RUNNING!)"
                                                           : "425 Requested file action not taken. (TIMEOUT)");
            release(&c);
            FtpServer1.ListingReady(c);
            return;
        }
        auto listing = std::make_shared<Listing>();
        listing->stop = stop;
        listing->longForm = longForm;
        // The C locale keeps month abbreviations in English whatever the user's locale, and one
        // date serves every line.
        listing->date = QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("MMM dd hh:mm")).toLatin1();
        listing->text = listing->line(r.Entry);
        nextEntry(c, listing);
    });
}

void CardServer::nextEntry(FtpClient &client, std::shared_ptr<Listing> listing)
{
    ask(client, SimpleRequest(NextEntry), [this, listing](FtpClient &c, bool answered) {
        if (stopped(listing->stop))
            return;
        const FtpReplyAreaT &r = Card.FtpReplyArea;
        // An error answer in the middle counts as a time-out: the listing never runs for ever.
        if (!answered || Card.LastAnswer != NextEntry) {
            info(QStringLiteral("!  TIMEOUT"));
            ++listing->timeouts;
        }
        // The first byte is read as signed. Only values above 1 are listed: 0 ends the listing,
        // and 1 or bytes from 0x80 up are skipped.
        if (std::int8_t(r.Entry.Name[0]) > 1) {
            listing->text.append(listing->line(r.Entry));
        } else if (listing->timeouts > kListingTimeouts) {
            info(QStringLiteral("!  COMM. ERROR - ABORT"));
            c.Answer("426 Communication error. (TIMEOUT)");
            endListing(c, QByteArray());
            return;
        }
        if (r.Entry.Name[0] == 0) {
            endListing(c, listing->text);
            return;
        }
        nextEntry(c, listing);
    });
}

void CardServer::endListing(FtpClient &client, const QByteArray &text)
{
    // The turn is released before ListingReady, so the server's sending of the text does not hold
    // the card's queue.
    client.DataBuffer = text;
    info(Tr(QStringLiteral("!  build directory finished.")), InfoLevel::Level1or2);
    release(&client);
    FtpServer1.ListingReady(client);
}

void CardServer::FtpServer1ValidateGet(FtpClient &client, QString &path, bool &allowed)
{
    // The path is turned into the card's form and cut to kMaxAnswer. A path still too long for an
    // open request is refused with kPathTooLong.
    path = CardPath(path).left(kMaxAnswer);
    if (OpenReadRequest(0, bytes(path)).isEmpty()) {
        client.Answer(kPathTooLong);
        allowed = false;
    }
}

void CardServer::FtpServer1ValidatePut(FtpClient &client, QString &path, bool &allowed)
{
    // The name as the board gets it: a root upload names no folder, whatever the client wrote.
    const QString name = RootUploadName(CardPath(path));
    if (!name.isEmpty()) {
        // The client's path is replaced by the bare name, so a root upload reaches the board
        // without any folder.
        path = name;
        return;
    }
    client.Answer("553 Illegal file name. Only FAT16 compatible file name allowed (8.3).");
    allowed = false;
}

void CardServer::FtpServer1RetrSessionConnected(FtpClient &client, const QString &path, int error)
{
    // With a data connection error or no path, the retrieve ends at once without touching the
    // card.
    if (error != 0) {
        info(QStringLiteral("!  ") + client.Peer() + QStringLiteral(" Data session connected. Error #") + QString::number(error));
        FtpServer1.RetrDone(client);
        return;
    }
    if (path.isEmpty()) {
        FtpServer1.RetrDone(client);
        return;
    }
    auto d = std::make_shared<Download>();
    d->stop = newTransfer(client, true);
    d->name = fileName(path);
    d->path = bytes(path);
    info(QStringLiteral("!  ") + client.Peer() + QStringLiteral("  reading file: ") + d->name, InfoLevel::Level1or2);
    // Compression is used only for names containing ".GPX", compared case-sensitively, while the
    // port runs at the default speed.
    if (d->name.contains(QLatin1String(".GPX")) && Card.Link && Card.Link->ComPort1.CustomBaudRate() == MemoryCard::kDefaultSpeed)
        d->level = 2;
    inFolder(client, [this, d](FtpClient &c) {
        if (stopped(d->stop)) {
            release(&c);
            return;
        }
        // The dictionary is asked for only when it is needed and none has been received since the
        // last server start.
        if (d->level != 2 || Card.FtpDictionary.WordCount != 0) {
            openDownload(c, d);
            return;
        }
        ask(c, SimpleRequest(SendDictionary), [this, d](FtpClient &c, bool) {
            if (stopped(d->stop))
                return;
            // If the board sends no dictionary, the download falls back to plain blocks.
            if (Card.FtpDictionary.WordCount == 0) {
                d->level = 0;
                info(QStringLiteral("!  compress not supported "), InfoLevel::Level1or2);
            }
            info(QStringLiteral("!  compress level ") + QString::number(d->level), InfoLevel::Level2);
            openDownload(c, d);
        });
    }, [this, d](FtpClient &c) {
        if (stopped(d->stop)) {
            release(&c);
            return;
        }
        endDownload(&c, QString(), folderLost());
    });
}

void CardServer::openDownload(FtpClient &client, std::shared_ptr<Download> d)
{
    ask(client, OpenReadRequest(d->level, d->path), [this, d](FtpClient &c, bool answered) {
        if (stopped(d->stop))
            return;
        // An open that reports no amount, or gets no OpenRead answer, is taken as a missing file.
        if (!answered || Card.LastAnswer != OpenRead || Card.FtpReplyArea.Amount == 0) {
            endDownload(&c, QStringLiteral("!  File not found !"));
            return;
        }
        d->size = Card.FtpReplyArea.FileSize;
        // The progress maximum is an int, so sizes above INT32_MAX are clamped there.
        emit ProgressMaximum(int(std::min<std::uint32_t>(d->size, INT32_MAX)));
        emit TransferText(Tr(QStringLiteral("Transfering")) + ' ' + d->name);
        nextBlock(c, d);
    });
}

void CardServer::nextBlock(FtpClient &client, std::shared_ptr<Download> d)
{
    // A client whose data connection went reads no further blocks.
    if (d->offset >= d->size || !client.DataOpen()) {
        endDownload(&client, QString());
        return;
    }
    ask(client, ReadBlockRequest(d->block, d->offset), [this, d](FtpClient &c, bool answered) {
        if (stopped(d->stop))
            return;
        FtpReplyAreaT &r = Card.FtpReplyArea;
        const bool block = answered && Card.LastAnswer == ReadBlock;
        // A download cut short is never reported as sent.
        auto abort = [&] {
            info(QStringLiteral("#  ERROR: Transmission error. Abort!"));
            endDownload(&c, QString(),
                        QStringLiteral("426 Connection closed; transmission error after %1 of %2 bytes.").arg(d->offset).arg(d->size).toLatin1());
        };
        // Example with block 5 expected: echo 5 is taken, echo 7 or more aborts, and echo 6, echo
        // 4 or no answer repeats block 5 at the same offset. At 255 the next number wraps to 0, so
        // the look-ahead test is skipped there.
        if (block && r.BlockEcho == d->block) {
            ++d->block;
            std::uint16_t n = r.Amount;
            bool badIndex = false;
            if (d->level == 2)
                n = ExpandDictionaryText(Card.BlockData(), n, Card.FtpDictionary, [&badIndex] { badIndex = true; });
            // The block is cut at the file's end. Example: size 1000, offset 900 and 256 bytes
            // give 100.
            const std::uint32_t take = std::min<std::uint32_t>(n, d->size - d->offset);
            if (badIndex) {
                // The rest of the file cannot be read: one message, and the download ends.
                info(QStringLiteral("#  ERROR: Compress-Index out of range. Abort!"));
                endDownload(&c, QString(),
                            QStringLiteral("426 Connection closed; compressed block at %1 could not be expanded.").arg(d->offset).toLatin1());
                // Said after the reply's handler, once: a client that tries
                // again while the box is open adds none.
                platform::ShowMessageLater(this, nullptr, QStringLiteral("Compress-Index"),
                                           Tr(QStringLiteral("Compress-Index out of range")), Tr(QStringLiteral("ERROR")),
                                           platform::MsgIcon::Error);
                return;
            }
            c.SendData(QByteArray(reinterpret_cast<const char *>(Card.BlockData()), int(take)));
            d->offset += take;
            r.Offset = d->offset;
            // A block that brings nothing is a failed try: it would repeat for ever.
            if (take > 0)
                d->repeats = 0;
            else if (++d->repeats >= kMaxBlockRepeats)
                return abort();
        } else if (block && r.BlockEcho > std::uint8_t(d->block + 1) && d->block != 0xFF) {
            return abort();
        } else {
            info(QStringLiteral("#  Repeating block ") + QString::number(d->block), InfoLevel::Level2);
            if (++d->repeats >= kMaxBlockRepeats)
                return abort();
        }
        emit Progress(int(std::min<std::uint32_t>(d->offset, INT32_MAX)));
        // The product is taken in 64 bits so large files do not overflow, and a size of 0 shows
        // 0%.
        emit PercentText(QString::number(d->size ? std::uint64_t(d->offset) * 100 / d->size : 0) + '%');
        nextBlock(c, d);
    });
}

void CardServer::endDownload(const Client &client, const QString &failure, const QByteArray &answer)
{
    // For a client that is still there, the file is closed and its transfer state cleared. For a
    // gone client only the panels and the turn are handled.
    if (client) {
        Card.Ask(client.data(), SimpleRequest(CloseFile));
        state(*client).stop.reset();
        state(*client).fileTransfer = false;
    }
    emit Progress(0);
    clearTransferPanels();
    release(client);
    if (!client)
        return;
    client->DataBuffer.clear();
    client->HasDataBuffer = true;
    // A non-empty answer reports failure to the client. Otherwise RetrDone ends the retrieve, with
    // `failure` as its text, which is empty on success.
    if (!answer.isEmpty())
        FtpServer1.TransferFailed(*client, answer);
    else
        FtpServer1.RetrDone(*client, failure);
}

void CardServer::FtpServer1RetrDataSent(FtpClient &client, int error)
{
    if (error != 0)
        info(QStringLiteral("!  ") + client.Peer() + QStringLiteral(" Data sent. Error #") + QString::number(error));
}

void CardServer::FtpServer1RetrSessionClosed(FtpClient &client, int error)
{
    if (error != 0)
        info(QStringLiteral("!  ") + client.Peer() + QStringLiteral(" Data session closed. Error #") + QString::number(error));
    // Clearing the buffer here ensures nothing from this retrieve is sent on a later data session.
    client.DataBuffer.clear();
    client.HasDataBuffer = false;
    clearTransferPanels();
    emit Progress(0);
}

void CardServer::FtpServer1StorSessionConnected(FtpClient &client, const QString &path, int error)
{
    if (error != 0) {
        info(QStringLiteral("!  ") + client.Peer() + Tr(QStringLiteral(" Data session failed to open. Error #")) + QString::number(error));
        FtpServer1.StorOpened(client);
        return;
    }
    // Uploads go only into the root: the folder this session is in, where
    // the board will be when it opens the file.
    if (state(client).folder != QLatin1String("/")) {
        client.Answer("550 Write access only allowed in root directory!");
        // Aborting with an answer makes StorOpened refuse the transfer instead of receiving data.
        client.Aborting = true;
        FtpServer1.StorOpened(client);
        return;
    }
    if (path.isEmpty()) {
        FtpServer1.StorOpened(client);
        return;
    }
    const QString name = fileName(path);
    info(QStringLiteral("!  ") + client.Peer() + QStringLiteral("  sending file: ") + name, InfoLevel::Level1);
    const Stop stop = newTransfer(client, true);
    inFolder(client, [this, path, name, stop](FtpClient &c) {
        if (stopped(stop)) {
            release(&c);
            return;
        }
        // The size field is left open: the board learns the size from the blocks.
        ask(c, OpenWriteRequest(0xFFFFFFFFu, bytes(path)), [this, name, stop](FtpClient &c, bool answered) {
            if (stopped(stop))
                return;
            // The board's reply amount is the block size it takes for writing, and 0 means the
            // file was not created.
            const std::uint16_t block = answered && Card.LastAnswer == OpenWrite ? Card.FtpReplyArea.Amount : 0;
            if (block > 0) {
                // The turn stays with the client until its upload ends: the board has one open file.
                Card.FtpReplyArea.Offset = 0;
                state(c).uploadBlock = block;
                state(c).uploaded = 0;
                emit TransferText(Tr(QStringLiteral("Transfering")) + ' ' + name);
            } else {
                c.Aborting = true;
                c.AbortReason = QStringLiteral("file not created");
                // Only on failure is the turn released here. On success it is released when the
                // upload fails or its session closes.
                release(&c);
            }
            c.DataBuffer.clear();
            c.HasDataBuffer = true;
            FtpServer1.StorOpened(c);
        });
    }, [this, stop](FtpClient &c) {
        // A stopped upload has already been cleared and answered by its abort. Only a live one
        // gets the folder error.
        if (!stopped(stop)) {
            state(c).stop.reset();
            state(c).fileTransfer = false;
            c.Answer(folderLost());
            c.Aborting = true;
        }
        release(&c);
        FtpServer1.StorOpened(c);
    });
}

void CardServer::FtpServer1StorDataAvailable(FtpClient &client, const QByteArray &piece)
{
    // Data for a client with no running upload is acknowledged but not written.
    if (!client.HasDataBuffer || !state(client).stop) {
        FtpServer1.PieceStored(client);
        return;
    }
    // Each piece is taken to at most 0xFFFF bytes, and its blocks are written in order from offset
    // 0.
    writeBlocks(client, piece.left(0xFFFF), 0, state(client).stop);
}

void CardServer::writeBlocks(FtpClient &client, QByteArray piece, int at, Stop stop)
{
    if (stopped(stop))
        return;
    // The block size is the smallest of what remains, the board's block size and kMaxUploadBlock.
    // Example: a 1000-byte piece with a 512-byte board block, and no smaller cap, is written as
    // 512 and 488, then PieceStored.
    const int n = std::min({int(piece.size()) - at, state(client).uploadBlock, kMaxUploadBlock});
    if (n <= 0) {
        FtpServer1.PieceStored(client);
        return;
    }
    // Each block waits for the board's answer: only what it confirmed counts as on the card.
    const auto *data = reinterpret_cast<const std::uint8_t *>(piece.constData()) + at;
    // The piece is captured by value, so the next step still has its data after the server moves
    // on.
    ask(client, WriteBlockRequest(data, std::uint16_t(n)), [this, piece, at, n, stop](FtpClient &c, bool answered) {
        if (stopped(stop))
            return;
        ClientState &s = state(c);
        // Without an answer it is not known whether the block was written, so the upload stops and
        // reports only the confirmed bytes.
        if (!answered) {
            failUpload(c, QStringLiteral("426 Connection closed; the board did not confirm a block, %1 bytes on the card.")
                              .arg(s.uploaded).toLatin1());
            return;
        }
        if (Card.LastAnswer != WriteBlock) {
            failUpload(c, QStringLiteral("451 Requested action aborted. Block refused by the board (error %1), %2 bytes on the card.")
                              .arg(Card.FtpErrorCode).arg(s.uploaded).toLatin1());
            return;
        }
        s.uploaded += std::uint32_t(n);
        writeBlocks(c, piece, at + n, stop);
    });
}

void CardServer::failUpload(FtpClient &client, const QByteArray &answer)
{
    // The reply gives the number of bytes the board confirmed, so a client can tell how much of
    // the file reached the card.
    ClientState &s = state(client);
    info(QStringLiteral("#  ERROR: ") + client.Peer() + ' ' + QString::fromLatin1(answer));
    s.stop.reset();
    s.fileTransfer = false;
    // The partial file stays on the card, closed.
    Card.Ask(&client, SimpleRequest(CloseFile));
    release(&client);
    clearTransferPanels();
    emit Progress(0);
    client.Aborting = true;
    client.DataBuffer.clear();
    client.HasDataBuffer = false;
    // TransferFailed comes last, after the card's close is queued and the turn is released.
    FtpServer1.TransferFailed(client, answer);
}

void CardServer::FtpServer1StorSessionClosed(FtpClient &client, int error)
{
    // Only a cleanly closed session asks for the close that finishes the file on the card.
    if (error != 0)
        info(QStringLiteral("!  ") + client.Peer() + QStringLiteral(" Data session closed. Error #") + QString::number(error));
    else
        Card.Ask(&client, SimpleRequest(CloseFile));
    state(client).stop.reset();
    state(client).fileTransfer = false;
    // This release ends the turn an upload has held since its file was opened.
    release(&client);
    clearTransferPanels();
    emit Progress(0);
    client.DataBuffer.clear();
    client.HasDataBuffer = false;
}

void CardServer::clearTransferPanels()
{
    // Empty texts blank both transfer panels.
    emit TransferText(QString());
    emit PercentText(QString());
}

} // namespace missions

#include "moc_CardServer.cpp"
