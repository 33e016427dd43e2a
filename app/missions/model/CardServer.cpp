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

QByteArray bytes(const QString &text) { return text.toLatin1(); }

bool isLoopback(const QHostAddress &peer)
{
    bool v4 = false;
    const quint32 ip = peer.toIPv4Address(&v4);
    return v4 ? (ip >> 24) == 127 : peer == QHostAddress::LocalHostIPv6;
}

QString fileName(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
    return path.mid(cut + 1);
}

} // namespace

QByteArray ListingLine(const FtpDirEntry &entry, const QByteArray &date)
{
    QByteArray line;
    line.append((entry.Attributes & kFolderAttribute) ? 'd' : '-');
    line.append(kListingRights);
    line.append(QByteArray::number(entry.Size));
    line.append(' ');
    line.append(date);
    line.append(' ');
    line.append(entry.Name, int(strnlen(entry.Name, sizeof entry.Name)));
    line.append("\r\n");
    return line;
}

QString CardPath(QString path)
{
    path.remove(QStringLiteral("C:\\TEMP\\"));
    path.remove(QStringLiteral("C:"));
    return path;
}

CardServer::CardServer(QObject *parent)
    : QObject(parent)
{
    FtpServer1.Address = QHostAddress::LocalHost;
    FtpServer1.Port = 21;
    FtpServer1.Banner = "220 Skyvane Virtual FTP Server ready";
    FtpServer1.MaxClients = 2;
    FtpServer1.OnStart = [this] { FtpServer1Start(); };
    FtpServer1.OnStop = [this] { FtpServer1Stop(); };
    FtpServer1.OnClientConnect = [this](FtpClient &c) { FtpServer1ClientConnect(c); };
    FtpServer1.OnClientDisconnect = [this](FtpClient &c) { FtpServer1ClientDisconnect(c); };
    FtpServer1.OnAuthenticate = [this](FtpClient &c, const QString &u, const QString &p, bool &ok) {
        FtpServer1Authenticate(c, u, p, ok);
    };
    FtpServer1.OnClientCommand = [this](FtpClient &c, const QString &k, const QString &p, QByteArray &a) {
        FtpServer1ClientCommand(c, k, p, a);
    };
    FtpServer1.OnAnswerToClient = [this](FtpClient &c, QByteArray &a) { FtpServer1AnswerToClient(c, a); };
    FtpServer1.OnBuildDirectory = [this](FtpClient &c, const QString &p, bool l) { FtpServer1BuildDirectory(c, p, l); };
    FtpServer1.OnValidateGet = [this](FtpClient &c, QString &p) { FtpServer1ValidateGet(c, p); };
    FtpServer1.OnValidatePut = [this](FtpClient &c, QString &p, bool &a) { FtpServer1ValidatePut(c, p, a); };
    FtpServer1.OnRetrSessionConnected = [this](FtpClient &c, const QString &p, int e, QString &f) {
        FtpServer1RetrSessionConnected(c, p, e, f);
    };
    FtpServer1.OnRetrDataSent = [this](FtpClient &c, int e) { FtpServer1RetrDataSent(c, e); };
    FtpServer1.OnRetrSessionClosed = [this](FtpClient &c, int e) { FtpServer1RetrSessionClosed(c, e); };
    FtpServer1.OnStorSessionConnected = [this](FtpClient &c, const QString &p, int e) { FtpServer1StorSessionConnected(c, p, e); };
    FtpServer1.OnStorDataAvailable = [this](FtpClient &c, const QByteArray &p) { FtpServer1StorDataAvailable(c, p); };
    FtpServer1.OnStorSessionClosed = [this](FtpClient &c, int e) { FtpServer1StorSessionClosed(c, e); };
}

void CardServer::SetLocalConnectionsOnly(bool on)
{
    LocalConnectionsOnly = on;
    FtpServer1.Address = on ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::Any);
    if (FtpServer1.Active())
        FtpServer1.Relisten();
}

void CardServer::StartServer()
{
    Card.FtpDictionary.WordCount = 0;
    if (Needs().SetHubPollTimer)
        Needs().SetHubPollTimer(false);
    FtpServer1.Address = LocalConnectionsOnly ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::Any);
    if (!FtpServer1.Start())
        info(QStringLiteral("#  ") + FtpServer1.ErrorString());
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
    if (LocalConnectionsOnly && !isLoopback(client.PeerAddress())) {
        client.RefuseAndClose("421 not localhost (127.0.0.1) - Connection not allowed - \r\n");
        info(Tr(QStringLiteral("<- Connection refused - only local connections (127.0.0.1) allowed")));
        return;
    }
    info(QStringLiteral("!  ") + client.Peer() + ' ' + Tr(QStringLiteral("connected")));
    if (UpdateTitle)
        UpdateTitle();
}

void CardServer::FtpServer1ClientDisconnect(FtpClient &client)
{
    info(QStringLiteral("!  ") + client.Peer() + ' ' + Tr(QStringLiteral("disconnected")));
    if (UpdateTitle)
        UpdateTitle();
}

void CardServer::FtpServer1Authenticate(FtpClient &client, const QString &user, const QString &password, bool &ok)
{
    ok = !(!FtpUserName.isEmpty() && user != FtpUserName) && !(!FtpPassword.isEmpty() && password != FtpPassword);
    const QString who = client.Peer() + QStringLiteral(" User \"") + user + '"';
    info(ok ? QStringLiteral("!  ") + who + QStringLiteral(" is authenticated") : QStringLiteral("#  ") + who + QStringLiteral(" LOGIN incorrect."));
    // The board starts every session in the card's root.
    Card.FtpReplyArea.Status = 0;
    Card.FtpReplyArea.AnswerArrived = false;
    Card.Send(NameRequest(ChangeFolder, QByteArrayLiteral("\\")));
    platform::Delay(MemoryCard::kRequestPauseMs);
}

void CardServer::FtpServer1ClientCommand(FtpClient &client, const QString &keyword, const QString &params, QByteArray &answer)
{
    info(QStringLiteral("-> ") + client.Peer() + ' ' + keyword + ' ' + (keyword == QLatin1String("PASS") ? QString() : params),
         InfoLevel::Level2);
    FtpReplyAreaT &r = Card.FtpReplyArea;
    auto done = [&](const char *yes, const char *no) { answer = r.Status != 0 ? QByteArray(yes) : QByteArray(no); };
    if (keyword.contains(QLatin1String("PWD"))) {
        Card.RequestWait(SimpleRequest(CurrentFolder));
        answer = "257 \"" + bytes(Card.FtpPwdDir.left(kMaxAnswer)) + "\" is current directory";
    } else if (keyword.contains(QLatin1String("CDUP"))) {
        r.Status = 0;
        Card.RequestWait(SimpleRequest(ParentFolder));
        done("250 CDUP command successful.", "550 CDUP command not successful.");
    } else if (keyword.contains(QLatin1String("MDTM"))) {
        answer = "500 MDTM command not understood.";
    } else if (keyword.contains(QLatin1String("SIZE"))) {
        // The file's real size: clients read a download only as far as SIZE said.
        QString path = params;
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
        r.Amount = 0;
        const QByteArray request = OpenReadRequest(0, bytes(path));
        if (!request.isEmpty())
            Card.RequestWait(request);
        answer = r.Amount != 0 ? "213 " + QByteArray::number(r.FileSize) : QByteArray("550 File not found.");
        Card.Send(SimpleRequest(CloseFile));
    } else if (keyword.contains(QLatin1String("DELE"))) {
        Card.NameRequestWait(DeleteFile, bytes(params));
        done("250 DELE command successful.", "550 DELE command not successful. File not found or access denied.");
    } else if (keyword.contains(QLatin1String("RMD"))) {
        Card.NameRequestWait(RemoveFolder, bytes(params));
        done("250 RMD command successful.", "550 RMD command not successful. Directory could not be deleted.");
    } else if (keyword.contains(QLatin1String("MKD"))) {
        Card.NameRequestWait(MakeFolder, bytes(params));
        done("250 MKD command successful.", "550 MKD command not successful. Directory could not be created.");
    } else if (keyword.contains(QLatin1String("CWD"))) {
        Card.NameRequestWait(ChangeFolder, bytes(params));
        answer = r.Status != 0 ? "250 CWD command successful." + bytes(params)
                               : QByteArray("550 CWD command not successful. Directory not found or access not allowed.");
    }
    answer.truncate(kMaxAnswer);
}

void CardServer::FtpServer1AnswerToClient(FtpClient &client, QByteArray &answer)
{
    info(QStringLiteral("<- ") + client.Peer() + ' ' + QString::fromLatin1(answer), InfoLevel::Level2);
}

void CardServer::FtpServer1BuildDirectory(FtpClient &client, const QString &, bool)
{
    client.DataBuffer.clear();
    client.HasDataBuffer = true;
    info(Tr(QStringLiteral("!  Getting directory from SD card")), InfoLevel::Level1or2);
    FtpReplyAreaT &r = Card.FtpReplyArea;
    Card.FtpErrorCode = 0;
    Card.RequestWait(SimpleRequest(FirstEntry));
    if (r.Entry.Name[0] == 0 || Card.FtpErrorCode != 0) {
        client.Answer(Card.FtpErrorCode == kNoCard          ? "450 Requested file action not taken. (NO SDCARD)"
                      : Card.FtpErrorCode == kMotorsRunning ? "451 Requested action aborted. (MOTOR RUNNING!)"
                                                            : "425 Requested file action not taken. (TIMEOUT)");
        return;
    }
    const QByteArray date = QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("MMM dd hh:mm")).toLatin1();
    QByteArray listing = ListingLine(r.Entry, date);
    int timeouts = 0;
    while (r.Entry.Name[0] != 0) {
        r.Entry.Name[0] = 1;
        if (!Card.RequestWait(SimpleRequest(NextEntry))) {
            info(QStringLiteral("!  TIMEOUT"));
            ++timeouts;
        }
        if (std::int8_t(r.Entry.Name[0]) > 1) {
            listing.append(ListingLine(r.Entry, date));
        } else if (timeouts > kListingTimeouts) {
            info(QStringLiteral("!  COMM. ERROR - ABORT"));
            listing.clear();
            client.Answer("426 Communication error. (TIMEOUT)");
            break;
        }
    }
    client.DataBuffer = listing;
    info(Tr(QStringLiteral("!  build directory finished.")), InfoLevel::Level1or2);
}

void CardServer::FtpServer1ValidateGet(FtpClient &, QString &path) { path = CardPath(path).left(kMaxAnswer); }

void CardServer::FtpServer1ValidatePut(FtpClient &client, QString &path, bool &allowed)
{
    const QString name = CardPath(path);
    if (name.size() <= 12) {
        path = name;
        return;
    }
    client.Answer("553 Illegal file name. Only FAT16 compatible file name allowed (8.3).");
    allowed = false;
}

void CardServer::FtpServer1RetrSessionConnected(FtpClient &client, const QString &path, int error, QString &failure)
{
    if (error != 0) {
        info(QStringLiteral("!  ") + client.Peer() + QStringLiteral(" Data session connected. Error #") + QString::number(error));
        return;
    }
    if (path.isEmpty())
        return;
    const QString name = fileName(path);
    info(QStringLiteral("!  ") + client.Peer() + QStringLiteral("  reading file: ") + name, InfoLevel::Level1or2);
    FtpReplyAreaT &r = Card.FtpReplyArea;
    std::uint8_t level = 0;
    if (name.contains(QLatin1String(".GPX")) && Card.Link && Card.Link->ComPort1.CustomBaudRate() == MemoryCard::kDefaultSpeed)
        level = 2;
    if (level == 2 && Card.FtpDictionary.WordCount == 0) {
        Card.RequestWait(SimpleRequest(SendDictionary));
        if (Card.FtpDictionary.WordCount == 0) {
            level = 0;
            info(QStringLiteral("!  compress not supported "), InfoLevel::Level1or2);
        }
        info(QStringLiteral("!  compress level ") + QString::number(level), InfoLevel::Level2);
    }
    r.Amount = 0;
    const QByteArray request = OpenReadRequest(level, bytes(path));
    if (!request.isEmpty())
        Card.RequestWait(request);
    if (r.Amount == 0) {
        failure = QStringLiteral("!  File not found !");
        Card.Send(SimpleRequest(CloseFile));
        return;
    }
    r.Offset = 0;
    std::uint8_t block = 1;
    const std::uint32_t size = r.FileSize;
    if (SetProgressMaximum)
        SetProgressMaximum(int(std::min<std::uint32_t>(size, INT32_MAX)));
    if (SetTransferText)
        SetTransferText(Tr(QStringLiteral("Transfering")) + ' ' + name);
    int repeats = 0;
    while (r.Offset < size && !client.Closing()) {
        r.AnswerArrived = false;
        Card.Send(ReadBlockRequest(block, r.Offset));
        Card.WaitForFileAnswer();
        if (r.AnswerArrived && r.BlockEcho == block) {
            ++block;
            repeats = 0;
            std::uint16_t n = r.Amount;
            if (level == 2)
                n = ExpandDictionaryText(Card.BlockData(), n, Card.FtpDictionary, [] {
                    platform::ShowMessage(nullptr, Tr(QStringLiteral("Compress-Index out of range")), Tr(QStringLiteral("ERROR")),
                                          platform::MsgIcon::Error);
                });
            const std::uint32_t take = std::min<std::uint32_t>(n, size - r.Offset);
            client.SendData(QByteArray(reinterpret_cast<const char *>(Card.BlockData()), int(take)));
            r.Offset += take;
            // A block that brings nothing would repeat for ever.
            if (take == 0 && ++repeats > kMaxBlockRepeats) {
                info(QStringLiteral("#  ERROR: Transmission error. Abort!"));
                break;
            }
        } else if (r.AnswerArrived && r.BlockEcho > std::uint8_t(block + 1) && block != 0xFF) {
            info(QStringLiteral("#  ERROR: Transmission error. Abort!"));
            break;
        } else {
            info(QStringLiteral("#  Repeating block ") + QString::number(block), InfoLevel::Level2);
            if (++repeats > kMaxBlockRepeats) {
                info(QStringLiteral("#  ERROR: Transmission error. Abort!"));
                break;
            }
        }
        if (SetProgress)
            SetProgress(int(std::min<std::uint32_t>(r.Offset, INT32_MAX)));
        if (SetPercentText)
            SetPercentText(QString::number(size ? std::uint64_t(r.Offset) * 100 / size : 0) + '%');
    }
    Card.Send(SimpleRequest(CloseFile));
    if (SetProgress)
        SetProgress(0);
    clearTransferPanels();
    client.DataBuffer.clear();
    client.HasDataBuffer = true;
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
    client.DataBuffer.clear();
    client.HasDataBuffer = false;
    clearTransferPanels();
    if (SetProgress)
        SetProgress(0);
}

void CardServer::FtpServer1StorSessionConnected(FtpClient &client, const QString &path, int error)
{
    if (error != 0) {
        info(QStringLiteral("!  ") + client.Peer() + Tr(QStringLiteral(" Data session failed to open. Error #")) + QString::number(error));
        return;
    }
    if (Card.FtpPwdDir != QLatin1String("/")) {
        client.Answer("550 Write access only allowed in root directory!");
        client.Aborting = true;
        return;
    }
    if (path.isEmpty())
        return;
    const QString name = fileName(path);
    info(QStringLiteral("!  ") + client.Peer() + QStringLiteral("  sending file: ") + name, InfoLevel::Level1);
    FtpReplyAreaT &r = Card.FtpReplyArea;
    r.Amount = 0;
    // The size field is left open: the board learns the size from the blocks.
    const QByteArray request = OpenWriteRequest(0xFFFFFFFFu, bytes(path));
    if (!request.isEmpty())
        Card.RequestWait(request);
    if (r.Amount > 0) {
        r.Offset = 0;
        if (SetTransferText)
            SetTransferText(Tr(QStringLiteral("Transfering")) + ' ' + name);
    } else {
        client.Aborting = true;
        client.AbortReason = QStringLiteral("file not created");
    }
    client.DataBuffer.clear();
    client.HasDataBuffer = true;
}

void CardServer::FtpServer1StorDataAvailable(FtpClient &client, const QByteArray &piece)
{
    if (!client.HasDataBuffer)
        return;
    FtpReplyAreaT &r = Card.FtpReplyArea;
    const auto *data = reinterpret_cast<const std::uint8_t *>(piece.constData());
    int remaining = std::min<int>(int(piece.size()), 0xFFFF);
    const int length = remaining;
    while (remaining > 0 && !client.Closing()) {
        const int n = std::min({remaining, int(r.Amount), kMaxUploadBlock});
        if (n <= 0)
            break;   // the board's block size went (another request answered in between)
        r.AnswerArrived = false;
        r.BlockEcho = 0xFF;
        Card.Send(WriteBlockRequest(data + (length - remaining), std::uint16_t(n)));
        Card.WaitForFileAnswer();
        remaining -= n;
    }
}

void CardServer::FtpServer1StorSessionClosed(FtpClient &client, int error)
{
    if (error != 0)
        info(QStringLiteral("!  ") + client.Peer() + QStringLiteral(" Data session closed. Error #") + QString::number(error));
    else
        Card.Send(SimpleRequest(CloseFile));
    clearTransferPanels();
    if (SetProgress)
        SetProgress(0);
    client.DataBuffer.clear();
    client.HasDataBuffer = false;
}

void CardServer::clearTransferPanels()
{
    if (SetTransferText)
        SetTransferText(QString());
    if (SetPercentText)
        SetPercentText(QString());
}

} // namespace missions
