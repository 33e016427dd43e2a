#pragma once

// The FTP server of the WayBoard's memory card: the server component's
// handlers turn FTP commands, listings and transfers into file requests to
// the board. Widget-free; the FTP window shows what it reports.
#include "FtpServer.h"
#include "MemoryCard.h"

#include <QObject>
#include <QString>

#include <functional>

namespace missions {

// The fixed middle of a listing line: owner and group words padded to their width.
inline constexpr char kListingRights[] = "r-xr-xr-x   1 skyvane     user        ";
static_assert(sizeof(kListingRights) - 1 == 38);

// One listing line of a folder entry; `date` as "mmm dd hh:mm".
QByteArray ListingLine(const FtpDirEntry &entry, const QByteArray &date);
// The component's home folder and drive taken out of a path.
QString CardPath(QString path);

class CardServer : public QObject {
    Q_OBJECT
public:
    explicit CardServer(QObject *parent = nullptr);

    MemoryCard Card;
    FtpServer FtpServer1;

    // Login: empty accepts anything.
    QString FtpUserName;
    QString FtpPassword;
    // "Allow local connections only": listen on the loopback address and refuse other peers.
    bool LocalConnectionsOnly = true;
    void SetLocalConnectionsOnly(bool on);

    static constexpr int kMaxAnswer = 255;
    static constexpr int kMaxBlockRepeats = 8;
    static constexpr int kMaxUploadBlock = 1296;
    static constexpr int kListingTimeouts = 3;

    // What the window shows.
    std::function<void()> UpdateTitle;
    std::function<void(int maximum)> SetProgressMaximum;
    std::function<void(int position)> SetProgress;
    std::function<void(const QString &)> SetPercentText;    // second status panel
    std::function<void(const QString &)> SetTransferText;   // fourth status panel

    void StartServer();
    void StopServer();

    // Handlers of the server component.
    void FtpServer1Start();
    void FtpServer1Stop();
    void FtpServer1ClientConnect(FtpClient &client);
    void FtpServer1ClientDisconnect(FtpClient &client);
    void FtpServer1Authenticate(FtpClient &client, const QString &user, const QString &password, bool &ok);
    void FtpServer1ClientCommand(FtpClient &client, const QString &keyword, const QString &params, QByteArray &answer);
    void FtpServer1AnswerToClient(FtpClient &client, QByteArray &answer);
    void FtpServer1BuildDirectory(FtpClient &client, const QString &path, bool longForm);
    void FtpServer1ValidateGet(FtpClient &client, QString &path);
    void FtpServer1ValidatePut(FtpClient &client, QString &path, bool &allowed);
    void FtpServer1RetrSessionConnected(FtpClient &client, const QString &path, int error, QString &failure);
    void FtpServer1RetrDataSent(FtpClient &client, int error);
    void FtpServer1RetrSessionClosed(FtpClient &client, int error);
    void FtpServer1StorSessionConnected(FtpClient &client, const QString &path, int error);
    void FtpServer1StorDataAvailable(FtpClient &client, const QByteArray &piece);
    void FtpServer1StorSessionClosed(FtpClient &client, int error);

private:
    void info(const QString &text, InfoLevel level = InfoLevel::Always) { Card.AddInfoLine(text, level); }
    void clearTransferPanels();
};

} // namespace missions
