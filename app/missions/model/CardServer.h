#pragma once

// The FTP server of the WayBoard's memory card: the server component's
// handlers turn FTP commands, listings and transfers into file requests to
// the board. Widget-free; the FTP window shows what it reports.
#include "FtpServer.h"
#include "MemoryCard.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace missions {

// The fixed middle of a listing line: owner and group words padded to their width.
inline constexpr char kListingRights[] = "r-xr-xr-x   1 skyvane     user        ";
static_assert(sizeof(kListingRights) - 1 == 38);

// One listing line of a folder entry; `date` as "mmm dd hh:mm".
QByteArray ListingLine(const FtpDirEntry &entry, const QByteArray &date);
// The board's request buffers: a name or path longer than they hold is
// refused with these before anything goes to the board.
inline constexpr char kNameTooLong[] = "553 Requested action not taken. Name longer than 49 bytes.";
inline constexpr char kPathTooLong[] = "553 Requested action not taken. Path longer than 197 bytes.";
// The steps of request 4 that take the board into a folder of the card
// ("/LOGS"): the whole path at once when it fits the request, else the root
// and each folder below it; none when a folder's name does not fit.
QList<QByteArray> FolderSteps(const QString &folder);
// The component's home folder and drive taken out of a path.
QString CardPath(QString path);
// The name an upload may write: one name of at most 12 characters in the
// card's root ("X.TXT" or "\\X.TXT"), without folders or control characters;
// empty when the path names anything else.
QString RootUploadName(const QString &cardPath);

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
    // Beyond the loopback address only with a user name and a password set:
    // false (and local only kept) without them. Ticked again, the clients of
    // other hosts are dropped.
    bool SetLocalConnectionsOnly(bool on);
    bool MayListenBeyondLoopback() const { return !FtpUserName.isEmpty() && !FtpPassword.isEmpty(); }

    static constexpr int kMaxAnswer = 255;
    // Tries of one download block that bring nothing (no answer, an old echo,
    // no data) before the download ends with 426.
    static constexpr int kMaxBlockRepeats = 3;
    static constexpr int kMaxUploadBlock = 1296;
    static constexpr int kListingTimeouts = 3;

    void StartServer();
    void StopServer();

    // Handlers of the server component. Each client's board work runs in its
    // own turn of the card's queue, in the folder that client is in.
    void FtpServer1Start();
    void FtpServer1Stop();
    void FtpServer1ClientConnect(FtpClient &client);
    void FtpServer1ClientDisconnect(FtpClient &client);
    void FtpServer1Authenticate(FtpClient &client, const QString &user, const QString &password, bool &ok);
    // True when the command is answered here (later, through the server's Reply).
    bool FtpServer1ClientCommand(FtpClient &client, const QString &keyword, const QString &params);
    void FtpServer1AnswerToClient(FtpClient &client, QByteArray &answer);
    void FtpServer1BuildDirectory(FtpClient &client, const QString &path, bool longForm);
    void FtpServer1ValidateGet(FtpClient &client, QString &path, bool &allowed);
    void FtpServer1ValidatePut(FtpClient &client, QString &path, bool &allowed);
    void FtpServer1RetrSessionConnected(FtpClient &client, const QString &path, int error);
    void FtpServer1RetrDataSent(FtpClient &client, int error);
    void FtpServer1RetrSessionClosed(FtpClient &client, int error);
    void FtpServer1StorSessionConnected(FtpClient &client, const QString &path, int error);
    void FtpServer1StorDataAvailable(FtpClient &client, const QByteArray &piece);
    void FtpServer1StorSessionClosed(FtpClient &client, int error);
    void FtpServer1TransferAborted(FtpClient &client);

signals:
    // What the window shows.
    void ClientsChanged();
    void ProgressMaximum(int maximum);
    void Progress(int position);
    void PercentText(const QString &text);    // second status panel
    void TransferText(const QString &text);   // fourth status panel

private:
    // What the server keeps of one client between its turns.
    struct ClientState {
        QString folder = QStringLiteral("/");   // where the client is on the card; every login starts in the root
        int uploadBlock = 0;                    // largest block of the running upload
        std::uint32_t uploaded = 0;             // bytes of it the board confirmed
        bool fileTransfer = false;              // the running transfer opens a file on the board
        std::shared_ptr<bool> stop;             // set when the running listing or transfer is aborted
    };
    struct Download;
    struct Listing;
    using Stop = std::shared_ptr<bool>;
    // A new running listing or transfer of `client`, and its stop sign.
    Stop newTransfer(FtpClient &client, bool file);
    static bool stopped(const Stop &stop) { return stop && *stop; }
    using Client = QPointer<FtpClient>;

    void info(const QString &text, InfoLevel level = InfoLevel::Always) { Card.AddInfoLine(text, level); }
    void clearTransferPanels();
    ClientState &state(FtpClient &client) { return m_states[&client]; }
    static bool gone(const Client &client) { return !client || client->Closing(); }

    // Runs `work` in a turn of `client`, once the board is in the client's
    // folder; `lost` in its place when the board cannot be taken there, so
    // nothing of the client's is done in another folder.
    using Work = std::function<void(FtpClient &)>;
    void inFolder(FtpClient &client, Work work, Work lost);
    // Takes the board through `steps` (request 4 each); `done` gets whether it arrived.
    void changeFolder(FtpClient &client, QList<QByteArray> steps, std::function<void(FtpClient &, bool)> done);
    // The answer when the board could not be taken into the client's folder:
    // the board's own error, or the folder gone.
    QByteArray folderLost() const;
    // Runs a command's turn in the client's folder; its answer when the folder is lost.
    void commandInFolder(FtpClient &client, Work work);
    void ask(FtpClient &client, const QByteArray &payload, std::function<void(FtpClient &, bool answered)> done);
    void release(const Client &client) { Card.Queue.Release(client.data()); }
    // Asks the board where it is after a folder change and keeps it for the client.
    void learnFolder(FtpClient &client, const QString &guess, std::function<void(FtpClient &)> then);
    void reply(FtpClient &client, QByteArray answer);
    void nameCommand(FtpClient &client, FileFrameSub sub, const QString &params, const char *yes, const char *no);

    void firstEntry(FtpClient &client, Stop stop, bool longForm);
    void nextEntry(FtpClient &client, std::shared_ptr<Listing> listing);
    void endListing(FtpClient &client, const QByteArray &text);
    void openDownload(FtpClient &client, std::shared_ptr<Download> download);
    void nextBlock(FtpClient &client, std::shared_ptr<Download> download);
    void endDownload(const Client &client, const QString &failure, const QByteArray &answer = QByteArray());
    void writeBlocks(FtpClient &client, QByteArray piece, int at, Stop stop);
    // Ends a failed upload: the board's file closed, the turn given back, `answer` to the client.
    void failUpload(FtpClient &client, const QByteArray &answer);

    QHash<const FtpClient *, ClientState> m_states;
    QString m_boardFolder;   // where the board is; empty: not known
};

} // namespace missions
