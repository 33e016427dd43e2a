#pragma once

#include "missions/model/CardServer.h"
#include "missions/model/FtpBrowserClient.h"

#include "link/protocol/FrameSubscriptions.h"
#include "platform/widgets/FormStorage.h"

#include <QDialog>
#include <QTemporaryDir>

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QMenuBar;
class QHBoxLayout;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QTimer;

namespace online { class PasswordStore; }

// "Virtual FTP Server": serves the WayBoard's memory card to FTP clients on
// this PC. The server and its handlers live in missions::CardServer; the
// window shows what they report and keeps the settings.
class TFFTPServer : public QDialog {
    Q_OBJECT
public:
    // The password lives in `passwords`, by default the user's keychain.
    explicit TFFTPServer(QWidget *parent = nullptr, boardlink::FrameLink *link = nullptr,
                         online::PasswordStore *passwords = nullptr);
    ~TFFTPServer() override;

    void AttachLink(boardlink::FrameLink *link);

    void FormCreate();
    void FormShow();
    void FormClose();
    void TimerInitTimer();
    void MnuRestartServerClick();
    void UseInternalBrowserClick();
    void UseexternalFTPClient1Click();
    void MnuQuitClick();
    void Port1Click();
    void SetUsername1Click();
    void SetPassword1Click();
    void LocalConnectionsOnlyClick();
    void Allow_HS_ConnectionClick();
    void ItemDebugLevel0Click();
    void Cleardisplay1Click();

    void StartServer();
    void StopServer();
    void UpdateTitle();
    void AddInfoLine(const QString &text);
    // The server could not listen: the browser's place says so, naming the port.
    void ShowServerDown();

    // The internal browser: an FTP client of our own server.
    void ConnectBrowser();
    // A browser action runs: its requests are not all done yet.
    bool BrowserBusy() const;
    // Shows the end of a request, then goes on with the browser action.
    void FtpClient1RequestDone(missions::FtpBrowserClient::Request kind, int error);
    void FtpClient1Display(const QString &line);
    void FtpClient1SessionClosed();
    void DirectoryListDblClick();
    void DirectoryListKeyPress(int key);
    void DirectoryListSelectItem();
    // Folders before files, then names without regard to case.
    static int DirectoryListCompare(const QString &caption1, const QString &sub1, const QString &caption2,
                                    const QString &sub2);
    void TBSaveClick();
    void TBEditClick();
    void TBDeleteClick();
    void TBReconnectClick();
    void TBExitClick();
    void ParseListing(const QString &file);
    void ShowListMessage(const QString &text);
    int EditTextFile(const QString &file);
    // False keeps the editor open.
    bool EditWindowCloseQuery(QPlainTextEdit *memo);

    enum ListImage { ImageFile = 0, ImageFolder = 1, ImageSettings = 6 };
    static constexpr int kImageRole = Qt::UserRole + 1;
    // A row that says something (ShowListMessage, the hint) rather than lists an entry.
    static constexpr int kMessageRole = Qt::UserRole + 2;
    static constexpr int kListingSkip = int(sizeof(missions::kListingRights)) - 1;   // the listing line's fixed text

    missions::CardServer Server;
    missions::FtpServer &FtpServer1 = Server.FtpServer1;
    QString &FtpUserName = Server.FtpUserName;
    QString &FtpPassword = Server.FtpPassword;

    QMenuBar *MainMenu1 = nullptr;
    QAction *MnuRestartServer = nullptr, *UseInternalBrowser = nullptr, *UseexternalFTPClient1 = nullptr,
            *MnuQuit = nullptr, *Port1 = nullptr, *SetUsername1 = nullptr, *SetPassword1 = nullptr,
            *LocalConnectionsOnly = nullptr, *Allow_HS_Connection = nullptr, *ItemDebugLevel0 = nullptr,
            *ItemDebugLevel1 = nullptr, *ItemDebugLevel2 = nullptr, *Cleardisplay1 = nullptr;
    QPlainTextEdit *InfoMemo = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *LHostdir = nullptr;
    QTreeWidget *DirectoryList = nullptr;
    QWidget *ToolBar1 = nullptr;
    QAction *TBReconnect = nullptr, *TBSave = nullptr, *TBEdit = nullptr, *TBDelete = nullptr, *TBExit = nullptr;
    QCheckBox *CBAutoOpen = nullptr;
    missions::FtpBrowserClient FtpClient1;
    QString FtpListingFile;
    QStatusBar *StatusBar = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *StatusPanels[4] = {};
    QTimer *Timer1 = nullptr;      // the one-second tick of the answer waits
    QTimer *TimerInit = nullptr;
    platform::TFormStorage FormStorage1{QStringLiteral("Setup_FTP")};

    static constexpr int kMinWidth = 600;
    static constexpr int kMinHeight = 480;
    static constexpr int kIdleTimeoutSeconds = 300;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    // The window's parts, built in this order by the constructor.
    void buildMenu();
    QHBoxLayout *buildBrowserBar();
    QSplitter *buildBrowserList(QSplitter *splitter);
    void buildInfoMemo(QSplitter *splitter);
    QStatusBar *buildStatusBar();
    void buildTimers();
    void showServerReports();
    void connectMenu();
    void wireBrowser();
    void readStoredSettings();
    void markMessageRow(QTreeWidgetItem *row);

    void storeTicks();
    // Ticks "Allow local connections only" again (with a message) while no login is set.
    void keepLocalUnlessLoginSet();
    QString browserPassword();
    void showDebugLevel();
    // The requests of one browser action run one after another: each starts
    // from the end of the one before, never from a wait.
    using BrowserRequest = bool (missions::FtpBrowserClient::*)();
    void browse(BrowserRequest request, std::function<void(bool ok)> next);
    void browseWhileOk(QList<BrowserRequest> requests, std::function<void(bool allOk)> then);
    void listAndPwd(std::function<void()> then);
    // Ends the running action unheard (a new session, the window's close).
    void dropBrowse();
    void startBusyCursor();
    void stopBusyCursor();
    void showRequestEnd(missions::FtpBrowserClient::Request kind, int error, bool awaited);
    QString requestFailure(missions::FtpBrowserClient::Request kind, int error) const;
    void saveRow(const QString &name);
    std::function<void(bool ok)> m_afterRequest;
    quint64 m_browseGeneration = 0;
    int m_browseSteps = 0;   // steps running between two requests
    bool m_busyCursor = false;
    boardlink::FrameSubscriptions m_handlers;
    online::PasswordStore *m_passwords;   // none: the user's keychain
    QTemporaryDir m_workFolder;
};

extern TFFTPServer *FFTPServer;
