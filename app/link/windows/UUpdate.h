#pragma once

#include "link/online/HttpClient.h"
#include "link/online/VersionChecks.h"
#include "link/online/VersionList.h"

#include "platform/widgets/FormStorage.h"

#include <QCheckBox>
#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QHostInfo;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QFile;
class QTabBar;

namespace online {
class PasswordStore;
}
class TFMain;

// The online versions window "Online-Versions": the maker's version list,
// one tab per product, downloads into "Downloads" beside the program, and
// the version checks the hub asks when a board reports its version.
class TFUpdate : public QDialog {
    Q_OBJECT
public:
    // The passwords live in `passwords`, by default the desktop keychain.
    explicit TFUpdate(QWidget *parent = nullptr, online::PasswordStore *passwords = nullptr);
    ~TFUpdate() override;

    platform::TFormStorage FormStorage1{"Update"};
    // The main window: its caption and the stored date of the last check.
    QPointer<TFMain> Main;
    QListWidget *LBVersions = nullptr;
    QTabBar *Tabs = nullptr;
    QPlainTextEdit *MText = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *BCheckForUpdates = nullptr, *BDownload = nullptr, *BExplorer = nullptr, *SpeedButton1 = nullptr,
                *BInfoUrl = nullptr;
    QCheckBox *CBCheckForUpdates = nullptr;
    QCheckBox *CBShowUpdateInfo = nullptr;
    online::HttpClient HttpCli1, HttpCli2;

    // The stored settings of section "Update"; the passwords come from the
    // keychain (a clear value left in the section is moved there).
    void RestoreFormStorage();
    void SaveFormStorage();

    // Made on its first use. The start reads the stored lists (and makes the
    // downloads folder) as a window built there does; until the window is
    // built, the checks below answer from those lists and the stored check
    // boxes once the main window's first show restored them. A box a check
    // shows builds the window, which owns the boxes.
    static void StartUnbuilt();
    static void EndUnbuilt();
    static bool WaitingForFirstUse();
    // RestoreFormStorage of the unbuilt window: "Check for Updates
    // Automatically" as restored; the window takes the rest when built.
    static bool RestoreUnbuilt();
    static bool CheckNewestVersionUnbuilt(const QString &product, int major, int minor, int patch);
    static bool ShowFirmwareNoticeUnbuilt(const QString &boardCode, int major, int minor, int patch);
    static bool ShowUpdateInfoUnbuilt();

    // What RestoreFormStorage reads.
    struct StoredSettings {
        bool checkForUpdates = true, showUpdateInfo = true;
        QString username, password, proxyHost, proxyPort, proxyUser, proxyPassword;
    };

    void BCheckForUpdatesClick();
    void RequestVersionList();
    void RequestFirmwareNotice();
    void ParseVersionList();
    void FillVersionList(int tab);
    void TabsChange(int tab);
    void LBVersionsClick();
    void BDownloadClick();
    void DownloadRequiredTool();
    void BExplorerClick();
    void BInfoUrlClick();

    bool CheckNewestVersion(const QString &product, int major, int minor, int patch);
    bool ShowFirmwareNotice(const QString &boardCode, int major, int minor, int patch);

    // Unit state.
    QStringList VersionList;
    QStringList FirmwareNoticeList;
    std::vector<int> EntryLines;
    QString DownloadFileName;
    QString InfoUrl;
    online::NewestVersions NewestVersion{};

    // The folder downloads go to, with a trailing '/'.
    static QString DownloadsFolder();
    static const QString kVersionListFile;
    static const QString kFirmwareNoticeFile;

    // Times a check was asked for (the button or the daily check).
    int CheckRequests = 0;
    // A version check is between its start and the end of its fetches.
    bool CheckRunning() const { return m_checkRunning; }

protected:
    void showEvent(QShowEvent *e) override;     // FormActivate
    void closeEvent(QCloseEvent *e) override;   // FormClose
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    online::PasswordStore *m_passwords;   // none: the desktop keychain
    void Ping1DnsLookupDone(const QHostInfo &info);
    void HttpCli1DocBegin();
    void HttpCli1DocData(qint64 length);
    void HttpCli2DocBegin();
    bool fetch(online::HttpClient &client, bool listDocument);
    void addErrorLines(const online::HttpClient &client);
    void addLine(const QString &line);
    void applyConnectionSettings();
    static QString text(const QString &key);
    bool userNameSet() const { return !m_username.isEmpty(); }
    static online::CheckContext checkContext();
    // The boxes' owner is asked for when a box is shown.
    static online::NoticeUi noticeUi(const std::function<QWidget *()> &owner);
    static StoredSettings readStoredSettings(platform::TFormStorage &storage, online::PasswordStore *passwords,
                                             bool checkForUpdates, bool showUpdateInfo);
    void applyStoredSettings(const StoredSettings &stored);
    static online::NoticeUi unbuiltNoticeUi();

    void openReceiveFile(online::HttpClient &client, const QString &path);
    std::unique_ptr<QFile> m_file;
    QString m_finalPath;
    bool m_fetchingList = false;
    bool m_checkRunning = false;
    int m_lookupId = -1;
    QString m_username, m_password, m_proxyHost, m_proxyPort = QStringLiteral("80"), m_proxyUser, m_proxyPassword;
};

extern TFUpdate *FUpdate;
