#pragma once

#include "missions/model/CardServer.h"

#include "link/protocol/HandlerRegistration.h"
#include "platform/widgets/FormStorage.h"

#include <QDialog>

class QAction;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QStatusBar;
class QTimer;

namespace online { class PasswordStore; }

// "Virtual FTP Server": serves the WayBoard's memory card to FTP clients on
// this PC. The server and its handlers live in missions::CardServer; the
// window shows what they report and keeps the settings.
class TFFTPServer : public QDialog {
    Q_OBJECT
public:
    explicit TFFTPServer(QWidget *parent = nullptr, boardlink::FrameLink *link = nullptr);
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

    // The password lives in the user's keychain; tests put their own store here.
    static void SetPasswordStoreForTests(online::PasswordStore *store);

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
    QStatusBar *StatusBar = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *StatusPanels[4] = {};
    QTimer *Timer1 = nullptr;      // the one-second tick of the answer waits
    QTimer *TimerInit = nullptr;
    platform::TFormStorage FormStorage1{QStringLiteral("Setup_FTP")};

    static constexpr int kMinWidth = 600;
    static constexpr int kMinHeight = 480;

protected:
    void showEvent(QShowEvent *e) override;
    void done(int result) override;

private:
    void storeTicks();
    void showDebugLevel();
    boardlink::HandlerRegistration m_handlers;
};

extern TFFTPServer *FFTPServer;
