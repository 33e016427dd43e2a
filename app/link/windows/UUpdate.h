#pragma once

#include "link/model/RunningProgram.h"
#include "link/online/HttpClient.h"
#include "link/online/OnlineVersions.h"
#include "link/online/VersionChecks.h"
#include "link/online/VersionList.h"

#include "platform/widgets/FormStorage.h"

#include <QCheckBox>
#include <QDialog>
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
    // The main window: its caption and the stored date of the last check
    // (the main window outlives this window).
    boardlink::RunningProgram *Main = nullptr;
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

    // Made on its first use. The start reads the saved lists into the
    // program's OnlineVersions (making the downloads folder) and the main
    // window's first show restores its stored settings there; the window
    // shows them and writes its downloads and boxes there from its build on
    // (its own lists, read as it is made, until then).
    static void ReadSavedLists(online::OnlineVersions &versions);
    // RestoreFormStorage while the window may not be built: the keychain
    // gives the passwords. Returns "Check for Updates Automatically".
    static bool RestoreStoredSettings(online::OnlineVersions &versions);
    void FollowVersions(online::OnlineVersions &versions);
    online::OnlineVersions &Versions() const { return *m_versions; }
    // The hub's version checks against `versions`; a box they show builds
    // the window, which owns it.
    static bool CheckNewestVersionOf(const online::OnlineVersions &versions, const QString &product, int major,
                                     int minor, int patch);
    static bool ShowFirmwareNoticeOf(const online::OnlineVersions &versions, const QString &boardCode, int major,
                                     int minor, int patch);

    // What RestoreFormStorage reads.
    using StoredSettings = online::UpdateSettings;

    void BCheckForUpdatesClick();
    // The two fetches of a check; `then` runs when the fetch is over,
    // whatever came of it.
    void RequestVersionList(std::function<void()> then = [] {});
    void RequestFirmwareNotice(std::function<void()> then = [] {});
    void ParseVersionList();
    void FillVersionList(int tab);
    void TabsChange(int tab);
    void LBVersionsClick();
    void BDownloadClick();
    // What a download needs of its entry, taken when it starts: the list
    // may be fetched again while the download runs.
    struct RequiredTool {
        QString version;    // untrimmed; blank: none needed
        QString fileName;   // the installer's name in Downloads
        QUrl url;
    };
    RequiredTool RequiredToolOf(int headerLine) const;
    // After a download: fetches the tool it needs when the user wants it;
    // `then` runs once that is over (at once when nothing is fetched).
    void DownloadRequiredTool(const RequiredTool &tool, std::function<void()> then = [] {});
    void BExplorerClick();
    void BInfoUrlClick();

    bool CheckNewestVersion(const QString &product, int major, int minor, int patch);
    bool ShowFirmwareNotice(const QString &boardCode, int major, int minor, int patch);

    // Unit state (the lists live in Versions()).
    std::vector<int> EntryLines;
    QString DownloadFileName;
    QString InfoUrl;

    // The folder downloads go to, with a trailing '/'.
    static QString DownloadsFolder();
    static const QString kVersionListFile;
    static const QString kFirmwareNoticeFile;
    static const QString kCaptionAfterDownload;

    // Times a check was asked for (the button or the daily check).
    int CheckRequests = 0;
    // A version check is between its start and the end of its fetches.
    bool CheckRunning() const { return m_checkRunning; }
    // A download (with the tool it needs) is between its start and its last line.
    bool DownloadRunning() const { return m_downloadRunning; }

protected:
    void showEvent(QShowEvent *e) override;     // FormActivate
    void closeEvent(QCloseEvent *e) override;   // FormClose
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    online::PasswordStore *m_passwords;   // none: the desktop keychain
    online::OnlineVersions *m_versions = nullptr;
    void Ping1DnsLookupDone(const QHostInfo &info);
    void HttpCli1DocBegin();
    void HttpCli1DocData(qint64 length);
    void HttpCli2DocBegin();
    // What a fetch brings: the two lists are saved under their own names
    // (the list only when it reads as one), a download under the server's
    // name made safe, replacing a file only with the user's word.
    enum class Doc { VersionList, Notice, Download };
    // How a fetch ended, taken from its client and its slot as it ends: a
    // handler that shows a box is a wait in which another fetch may take both.
    struct FetchEnd {
        bool ok = false;   // the whole document arrived and was saved in its place
        QString why;       // why not
        int status = 0;    // the HTTP status (0: none)
        QUrl url;          // the address asked for
        QString name;      // the name saved under in Downloads, when ok
    };
    using FetchDone = std::function<void(const FetchEnd &end)>;
    // Starts fetching `url` with `client`. A closed window starts nothing,
    // and a busy client keeps its running fetch: `done` then hears false at
    // once and nothing of the running fetch changes. True when it started.
    bool fetch(online::HttpClient &client, Doc doc, const QUrl &url, FetchDone done);
    void fetchDone(online::HttpClient &client, bool ok);
    // The saved place of a whole document; `why` when it is not kept.
    bool keepDocument(const QString &temp, const QString &finalPath, Doc doc, QString &why);
    void versionListDone(bool fetched, const QString &why);
    void firmwareNoticeDone(bool fetched);
    void downloadDone(const FetchEnd &end, const RequiredTool &tool);
    void addErrorLines(const FetchEnd &end);
    // "Download" is enabled while a row is chosen and no download runs.
    void followSelection();
    // Before a check: says so when no update server is set.
    bool updateServerSet();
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
    // Applies the settings each restore of `versions` gives, while it is this window's.
    void followRestores(online::OnlineVersions &versions);

    // Opens the ".part" beside `path` as the client's receive stream; a file
    // that cannot be written fails the fetch.
    void openReceiveFile(online::HttpClient &client, const QString &path);
    // What one client is receiving: the file written beside its place, that
    // place, and who hears of the end.
    struct Receive {
        std::unique_ptr<QFile> file;
        QString finalPath;
        Doc doc = Doc::Download;
        FetchDone done;
    };
    Receive &receiveOf(const online::HttpClient &client) { return &client == &HttpCli1 ? m_receive1 : m_receive2; }
    Receive m_receive1, m_receive2;
    // A fetched file synced to the disk beside the event loop (seconds on a
    // slow card), kept or dropped once that is done.
    struct Syncing;
    std::vector<std::unique_ptr<Syncing>> m_syncing;
    void keepFetched(Receive r, FetchEnd end, int syncError);
    bool m_checkRunning = false;
    bool m_downloadRunning = false;
    // Set by closing the window, cleared by showing it: no next step of a
    // chain starts meanwhile.
    bool m_closing = false;
    int m_lookupId = -1;
    QString m_username, m_password, m_proxyHost, m_proxyPort = QStringLiteral("80"), m_proxyUser, m_proxyPassword;
};

extern TFUpdate *FUpdate;
