/*
 * Runs the online-versions window. It fetches a version list and a firmware notice list over HTTP
 * into a downloads folder, shows the list's entries under tabs, and downloads a chosen entry and,
 * if the user agrees, a tool that entry names. Every transfer starts in fetch(), which stores the
 * document kind and an end callback in the client's Receive slot. The DocBegin handlers open a
 * ".part" file, fetchDone takes the slot back and syncs a successful file on a worker thread, and
 * keepFetched checks it and renames it into place before running the callback. The check chains a
 * host lookup, the version list and the notice list through those callbacks, with m_checkRunning
 * and m_downloadRunning allowing one of each at a time. The shown lists live in an OnlineVersions
 * object that the window owns at first and FollowVersions can swap; m_closing, set on close and
 * cleared on show, makes new fetches fail at once.
 */
#include "UUpdate.h"

#include "USplashScreen.h"

#include "link/online/HttpRules.h"
#include "link/online/PasswordStore.h"

#include "common/translation/MultiLang.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/FileSave.h"
#include "platform/FirstUse.h"
#include "platform/InitSteps.h"
#include "platform/ProgramFolder.h"
#include "platform/RegularFile.h"
#include "platform/TextLines.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QThread>
#include <QVBoxLayout>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

// Starts null; the static check helpers below pass it to platform::Built when a notice box needs
// an owner, so it is read only when the box is about to show.
TFUpdate *FUpdate = nullptr;

// File names inside DownloadsFolder(): each fetched list is saved under its name and read back
// from there at start and after each fetch.
const QString TFUpdate::kVersionListFile = QStringLiteral("SV-Versions.txt");
const QString TFUpdate::kFirmwareNoticeFile = QStringLiteral("SV-Firmware-Notice.txt");
// The caption once a download has ended, whether it succeeded or not.
const QString TFUpdate::kCaptionAfterDownload = QStringLiteral("Online Versions ");

namespace {
// The language folder of the help pages; its English translation contains
// "/en". The same key as the help links of the hub's windows.
const QString kHelpPathKey = QStringLiteral("help/en/");

// Appended in this order after each finished download, once the required-tool step has ended.
const char *const kUsageNotice[] = {
    "Use the downloaded files only with the boards and the program they were made for.",
    "Check the description above before you install a firmware.",
};

// Reads a text file whole and splits it into lines. When the read yields nothing, it returns the
// lines of an empty buffer and sets ok to false, if ok is given, so callers can keep what they
// had.
QStringList ReadLines(const QString &path, bool *ok = nullptr)
{
    // A list read in part would be taken for the whole list.
    const std::optional<QByteArray> bytes = platform::ReadTextFileWhole(path, platform::kMaxTextFileBytes);
    if (ok)
        *ok = bytes.has_value();
    return platform::FileTextLines(bytes.value_or(QByteArray()));
}

} // namespace

// Creates the downloads folder first, so later part files have a place. Then it reads both saved
// lists. The newest versions are parsed only when the version list was read, so a missing file
// leaves them unchanged. The notice list's read result is not tracked: a missing file just gives
// its empty lines.
void TFUpdate::ReadSavedLists(online::OnlineVersions &versions)
{
    QDir().mkpath(DownloadsFolder());
    versions.VersionList = ReadLines(DownloadsFolder() + kVersionListFile, &versions.VersionListRead);
    versions.FirmwareNoticeList = ReadLines(DownloadsFolder() + kFirmwareNoticeFile);
    if (versions.VersionListRead)
        versions.NewestVersion = online::ReadNewestVersions(versions.VersionList);
}

// Reads the "Update" section with no password store of its own, so readStoredSettings falls back
// to a local keychain store. The current flags serve as defaults. The result goes to
// versions.Restore, and the check-for-updates flag is returned as the versions object reports it
// afterwards.
bool TFUpdate::RestoreStoredSettings(online::OnlineVersions &versions)
{
    platform::TFormStorage storage(QStringLiteral("Update"));
    versions.Restore(readStoredSettings(storage, nullptr, versions.CheckForUpdates(), versions.ShowUpdateInfo()));
    return versions.CheckForUpdates();
}

// The lists are the check's own copies: a box it shows may build the window.
bool TFUpdate::CheckNewestVersionOf(const online::OnlineVersions &versions, const QString &product, int major,
                                    int minor, int patch)
{
    const online::NewestVersions newest = versions.NewestVersion;
    const QStringList notices = versions.FirmwareNoticeList;
    // The owner lambda looks up FUpdate only when a box is shown, not when the check runs.
    return online::CheckNewestVersion(newest, notices, checkContext(),
                                      noticeUi([]() -> QWidget * { return platform::Built(FUpdate); }), product, major,
                                      minor, patch);
}

bool TFUpdate::ShowFirmwareNoticeOf(const online::OnlineVersions &versions, const QString &boardCode, int major,
                                    int minor, int patch)
{
    // Works like CheckNewestVersionOf, with a copied notice list and an owner looked up late, for
    // the notice of one board code.
    const QStringList notices = versions.FirmwareNoticeList;
    return online::ShowFirmwareNotice(notices, checkContext(),
                                      noticeUi([]() -> QWidget * { return platform::Built(FUpdate); }), boardCode,
                                      major, minor, patch);
}

// The result ends in "Downloads/", so callers append file names directly, e.g. DownloadsFolder() +
// kVersionListFile.
QString TFUpdate::DownloadsFolder()
{
    return platform::WritableProgramFolder() + QStringLiteral("Downloads/");
}

// Builds the widgets, wires the buttons and both HTTP clients, and then loads the saved lists into
// an OnlineVersions object of its own, parsing them when the version list was read.
TFUpdate::TFUpdate(QWidget *parent, online::PasswordStore *passwords)
    : QDialog(parent)
    , m_passwords(passwords)
{
    platform::ShowInitStep(4, "Update");
    setObjectName("FUpdate");
    setWindowTitle("Online-Versions");
    resize(760, 560);
    auto *v = new QVBoxLayout(this);
    Tabs = new QTabBar(this);
    Tabs->setObjectName("Tabs");
    Tabs->setExpanding(false);
    LBVersions = new QListWidget(this);
    LBVersions->setObjectName("LBVersions");
    LBVersions->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    MText = new QPlainTextEdit(this);
    MText->setObjectName("MText");
    MText->setReadOnly(true);
    // Long lines (a settings file's path) wrap at the window's width, inside a word if need be.
    MText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    auto *buttons = new QHBoxLayout;
    // Makes a named push button in the button row. Auto-default is off, so no button becomes the
    // dialog's default and Enter in the list reaches the event filter instead.
    const auto button = [this, buttons](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    BCheckForUpdates = button("BCheckForUpdates", "Update Version-List...");
    BDownload = button("BDownload", "Download");
    // Enabled once a tab's entries are shown by FillVersionList, and afterwards through
    // followSelection.
    BDownload->setEnabled(false);
    BExplorer = button("BExplorer", "Open Downloads...");
    BInfoUrl = button("BInfoUrl", "Open in WebBrowser...");
    // Shown only while the selected entry has an address that IsOpenableAddress accepts.
    BInfoUrl->setVisible(false);
    buttons->addStretch(1);
    // The stretch added just before it pushes Close to the right end of the row.
    SpeedButton1 = button("SpeedButton1", "Close");
    CBCheckForUpdates = new QCheckBox("Check for Updates Automatically", this);
    CBCheckForUpdates->setObjectName("CBCheckForUpdates");
    CBCheckForUpdates->setChecked(true);
    CBShowUpdateInfo = new QCheckBox("Show \"New Firmware available\" message", this);
    CBShowUpdateInfo->setObjectName("CBShowUpdateInfo");
    CBShowUpdateInfo->setChecked(true);
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(CBCheckForUpdates);
    boxes->addWidget(CBShowUpdateInfo);
    boxes->addStretch(1);
    v->addWidget(Tabs);
    v->addWidget(LBVersions, 3);
    v->addWidget(MText, 2);
    v->addWidget(ProgressBar);
    v->addLayout(buttons);
    v->addLayout(boxes);

    connect(BCheckForUpdates, &QPushButton::clicked, this, &TFUpdate::BCheckForUpdatesClick);
    connect(BDownload, &QPushButton::clicked, this, &TFUpdate::BDownloadClick);
    connect(BExplorer, &QPushButton::clicked, this, &TFUpdate::BExplorerClick);
    connect(BInfoUrl, &QPushButton::clicked, this, &TFUpdate::BInfoUrlClick);
    // Closing goes through closeEvent, which marks the window as closing and aborts the transfers
    // and any pending lookup.
    connect(SpeedButton1, &QPushButton::clicked, this, &QDialog::close);
    connect(Tabs, &QTabBar::currentChanged, this, &TFUpdate::TabsChange);
    // currentRowChanged reports -1 when the list is cleared; no entry is described then.
    connect(LBVersions, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            LBVersionsClick();
    });
    connect(LBVersions, &QListWidget::itemDoubleClicked, this, [this] { BDownloadClick(); });
    LBVersions->installEventFilter(this);   // Enter acts as "Download"

    // Only HttpCli1 reports data, for the progress bar, because HttpCli2 fetches just the notice.
    // Both Done signals pass their own client, so fetchDone takes the matching Receive slot.
    connect(&HttpCli1, &online::HttpClient::DocBegin, this, [this] { HttpCli1DocBegin(); });
    connect(&HttpCli1, &online::HttpClient::DocData, this, [this](qint64 n) { HttpCli1DocData(n); });
    connect(&HttpCli2, &online::HttpClient::DocBegin, this, [this] { HttpCli2DocBegin(); });
    connect(&HttpCli1, &online::HttpClient::Done, this, [this](bool ok) { fetchDone(HttpCli1, ok); });
    connect(&HttpCli2, &online::HttpClient::Done, this, [this](bool ok) { fetchDone(HttpCli2, ok); });

    TranslateWindow(this);

    // Its own lists until the start hands it the program's.
    m_versions = new online::OnlineVersions;
    // Parented to the window, so it lives as long as the window, even after FollowVersions points
    // m_versions elsewhere.
    m_versions->setParent(this);
    ReadSavedLists(*m_versions);
    followRestores(*m_versions);
    if (m_versions->VersionListRead)
        ParseVersionList();
    // Connected only after the initial setChecked(true) calls and the list load. Only later
    // changes, by the user or by applyStoredSettings, write the flags into m_versions.
    connect(CBCheckForUpdates, &QCheckBox::toggled, this, [this](bool on) { m_versions->SetCheckForUpdates(on); });
    connect(CBShowUpdateInfo, &QCheckBox::toggled, this, [this](bool on) { m_versions->SetShowUpdateInfo(on); });
}

// Switches the window to another OnlineVersions object; asking for the current one does nothing.
// It reparses that object's list and applies any settings it already holds, and followRestores
// catches later restores. Connections to an earlier object stay, but the m_versions test inside
// them makes them do nothing.
void TFUpdate::FollowVersions(online::OnlineVersions &versions)
{
    if (m_versions == &versions)
        return;
    m_versions = &versions;
    followRestores(versions);
    if (versions.VersionListRead)
        ParseVersionList();
    // Restored before the window was built.
    if (versions.Settings())
        applyStoredSettings(*versions.Settings());
}

void TFUpdate::followRestores(online::OnlineVersions &versions)
{
    // The lambda keeps versions by reference and acts only while that object is the one being
    // followed.
    connect(&versions, &online::OnlineVersions::Restored, this, [this, &versions] {
        if (m_versions == &versions)
            applyStoredSettings(*versions.Settings());
    });
}

// One successful fetch whose part file is being fsynced: the Receive slot and end moved out of the
// client, the errno from fsync (0 on success), and the thread running it. m_syncing owns it until
// the thread's finished handler takes it out.
struct TFUpdate::Syncing {
    Receive r;
    FetchEnd end;
    int error = 0;
    QThread *thread = nullptr;
};

TFUpdate::~TFUpdate()
{
    // A sync still running ends first; its file goes like the others.
    for (const std::unique_ptr<Syncing> &s : m_syncing) {
        // Disconnecting first keeps the finished handler from calling keepFetched while the window
        // is being destroyed. wait() lets the fsync end before its file is closed and removed.
        s->thread->disconnect(this);
        s->thread->wait();
        delete s->thread;
        s->r.file->close();
        s->r.file->remove();
    }
    // A fetch that ends with the window goes on to nothing; its part file goes.
    HttpCli1.disconnect(this);
    HttpCli2.disconnect(this);
    // Disconnected before the abort, so an aborted transfer's Done reaches neither fetchDone nor
    // the end callbacks.
    HttpCli1.Abort();
    HttpCli2.Abort();
    // Only fetches not yet ended still hold a file here. An ended fetch left an empty slot behind
    // through std::exchange in fetchDone.
    for (Receive *r : {&m_receive1, &m_receive2}) {
        if (r->file) {
            r->file->close();
            r->file->remove();
        }
    }
    // -1 means no lookup is pending; Ping1DnsLookupDone and closeEvent set it back to -1.
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
}

QString TFUpdate::text(const QString &key)
{
    // Returns the key itself when no translator exists. The WebHost value read from storage also
    // passes through here.
    TMultiLang *t = ProgramTranslator();
    return t ? t->GetText(key) : key;
}

// ---- stored settings ----

void TFUpdate::RestoreFormStorage()
{
    // The current checkbox states are the defaults for keys missing from storage. When Restore
    // signals Restored, the connection made in followRestores applies the result to the widgets.
    m_versions->Restore(readStoredSettings(FormStorage1, m_passwords, CBCheckForUpdates->isChecked(),
                                           CBShowUpdateInfo->isChecked()));
}

// Builds a StoredSettings value without touching any widget, so the static RestoreStoredSettings
// can use it too. The proxy port defaults to "80". Passwords come from the given store, or from a
// local keychain store when none is given.
TFUpdate::StoredSettings TFUpdate::readStoredSettings(platform::TFormStorage &storage, online::PasswordStore *passwords,
                                                      bool checkForUpdates, bool showUpdateInfo)
{
    StoredSettings s;
    s.checkForUpdates = storage.ReadBool("CBCheckForUpdates.Checked", checkForUpdates);
    s.showUpdateInfo = storage.ReadBool("CBShowUpdateInfo.Checked", showUpdateInfo);
    s.username = storage.ReadString("HttpCli1.Username");
    s.proxyHost = storage.ReadString("HttpCli1.Proxy");
    s.proxyPort = storage.ReadString("HttpCli1.ProxyPort", QStringLiteral("80"));
    s.proxyUser = storage.ReadString("HttpCli1.ProxyUsername");
    online::KeychainStore keychain;
    // The keychain object lives only for this call; the password strings it returns are all that
    // callers keep.
    online::PasswordStore &store = passwords ? *passwords : static_cast<online::PasswordStore &>(keychain);
    const auto password = [&storage, &store](const char *key, const QString &user) {
        const QString k = QString::fromLatin1(key);
        // The keychain is asked only when the password can be used, or a
        // clear value waits to be moved there.
        if (user.isEmpty() && !storage.Contains(k))
            return QString();
        // LoadPassword gets the keychain key as "<section>/<key>" and three accessors for a clear
        // value in storage: one tests for it, one reads it, and one removes it.
        return online::LoadPassword(store, storage.Section() + '/' + k,
                                    {[&storage, k] { return storage.Contains(k); },
                                     [&storage, k] { return storage.ReadString(k); },
                                     [&storage, k] {
                                         storage.Remove(k);
                                         // Flushing right after the removal writes the storage out
                                         // now, not at some later save.
                                         storage.Flush();
                                     }});
    };
    s.password = password("HttpCli1.Password", s.username);
    s.proxyPassword = password("HttpCli1.ProxyPassword", s.proxyUser);
    return s;
}

// Copies the settings into the widgets and members, then pushes them to the clients. The
// setChecked calls fire the toggled connections, which write the flags back into m_versions.
void TFUpdate::applyStoredSettings(const StoredSettings &s)
{
    CBCheckForUpdates->setChecked(s.checkForUpdates);
    CBShowUpdateInfo->setChecked(s.showUpdateInfo);
    m_username = s.username;
    m_proxyHost = s.proxyHost;
    m_proxyPort = s.proxyPort;
    m_proxyUser = s.proxyUser;
    m_password = s.password;
    m_proxyPassword = s.proxyPassword;
    applyConnectionSettings();
}

// Writes the flags, user names and proxy settings. No password is written here.
void TFUpdate::SaveFormStorage()
{
    FormStorage1.WriteBool("CBCheckForUpdates.Checked", CBCheckForUpdates->isChecked());
    FormStorage1.WriteBool("CBShowUpdateInfo.Checked", CBShowUpdateInfo->isChecked());
    FormStorage1.WriteString("HttpCli1.Username", m_username);
    FormStorage1.WriteString("HttpCli1.Proxy", m_proxyHost);
    FormStorage1.WriteString("HttpCli1.ProxyPort", m_proxyPort);
    FormStorage1.WriteString("HttpCli1.ProxyUsername", m_proxyUser);
}

void TFUpdate::applyConnectionSettings()
{
    // Only HttpCli1 gets credentials and the proxy; HttpCli2 always connects directly. AuthOrigin
    // is read fresh from VersionListUrl on each call. A port text that is not a number gives 0
    // from toUShort.
    HttpCli1.Username = m_username;
    HttpCli1.Password = m_password;
    HttpCli1.AuthOrigin = QUrl(FormStorage1.ReadString("VersionListUrl"));
    if (m_proxyHost.isEmpty()) {
        HttpCli1.SetProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    } else {
        HttpCli1.SetProxy(QNetworkProxy(QNetworkProxy::HttpProxy, m_proxyHost, quint16(m_proxyPort.toUShort()),
                                        m_proxyUser, m_proxyPassword));
    }
    HttpCli2.SetProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

// ---- the check ----

void TFUpdate::addLine(const QString &line)
{
    MText->appendPlainText(line);
}

void TFUpdate::BCheckForUpdatesClick()
{
    // Counted for every press, including presses refused because a check is already running.
    ++CheckRequests;
    // One check at a time: a second start while one runs says so.
    if (m_checkRunning) {
        addLine("The version check is still running...");
        return;
    }
    // Clears the text, checks the server settings, marks the check as running, reapplies the
    // connection settings and starts an asynchronous lookup of WebHost; Ping1DnsLookupDone
    // continues from there.
    MText->clear();
    if (!updateServerSet())
        return;
    m_checkRunning = true;
    applyConnectionSettings();
    const QString host = text(FormStorage1.ReadString("WebHost"));
    addLine("Trying to resolve http://" + host + " ...");
    // The stored id lets closeEvent and the destructor abort the lookup.
    m_lookupId = QHostInfo::lookupHost(host, this, [this](const QHostInfo &info) { Ping1DnsLookupDone(info); });
}

bool TFUpdate::updateServerSet()
{
    // WebHost, after translation, and the host part of VersionListUrl must both be non-empty. With
    // neither set, the text reads "Set WebHost and VersionListUrl in section [Update] of <settings
    // path>."
    QStringList missing;
    if (text(FormStorage1.ReadString("WebHost")).trimmed().isEmpty())
        missing << QStringLiteral("WebHost");
    if (QUrl(FormStorage1.ReadString("VersionListUrl").trimmed()).host().isEmpty())
        missing << QStringLiteral("VersionListUrl");
    if (missing.isEmpty())
        return true;
    // Nothing to look up or fetch: say what to set, and where.
    addLine("No update server is set.");
    addLine("Set " + missing.join(" and ") + " in section [Update] of "
            + QDir::toNativeSeparators(platform::SettingsFilePath()) + ".");
    return false;
}

void TFUpdate::Ping1DnsLookupDone(const QHostInfo &info)
{
    m_lookupId = -1;
    // If the checkbox was cleared before the lookup ended, the check stops without a message.
    if (CBCheckForUpdates->isChecked()) {
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            addLine("Error!");
        } else {
            addLine("IP: " + info.addresses().first().toString());
            // The notice fetch starts only after the version list's end, whether it succeeded or
            // failed. m_checkRunning is cleared only in the notice's callback; every other path
            // clears it below.
            RequestVersionList([this] { RequestFirmwareNotice([this] { m_checkRunning = false; }); });
            return;
        }
    }
    m_checkRunning = false;
}

// Starts a GET and records the document kind and end callback in the client's Receive slot. When
// it cannot start, because the window is closing or Get refuses, done runs at once with a failed
// FetchEnd and false is returned, so a chain of callbacks still reaches its end.
bool TFUpdate::fetch(online::HttpClient &client, Doc doc, const QUrl &url, FetchDone done)
{
    if (m_closing) {
        done(FetchEnd{false, QStringLiteral("the window was closed"), 0, url, {}});
        return false;
    }
    if (!client.Get(url, doc == Doc::Download ? online::kDownloadFetch : online::kDocumentFetch)) {
        done(FetchEnd{false, QStringLiteral("another transfer is running"), 0, url, {}});
        return false;
    }
    Receive &r = receiveOf(client);
    // file and finalPath stay empty until DocBegin opens the part file. A fetch that ends before
    // then keeps nothing.
    r.file.reset();
    r.finalPath.clear();
    r.doc = doc;
    r.done = std::move(done);
    return true;
}

void TFUpdate::fetchDone(online::HttpClient &client, bool ok)
{
    // The client is free from here on, and keepDocument may ask the user:
    // what this end needs leaves the shared slot and the client first.
    Receive r = std::exchange(receiveOf(client), Receive{});
    // A failure with no error text but a status gets one: e.g. status 404 with an empty ErrorText
    // becomes "HTTP status 404".
    FetchEnd end{ok, ok ? QString() : client.ErrorText, client.StatusCode, client.URL, {}};
    if (!ok && end.why.isEmpty() && end.status != 0)
        end.why = QStringLiteral("HTTP status %1").arg(end.status);
    // The client stops writing into the file before the file moves on to keepFetched or the sync.
    client.RcvdStream = nullptr;
    // Only a successful fetch with an open file is synced. Failures go straight to keepFetched,
    // which removes the part file.
    if (r.file && end.ok) {
        // On the disk before it may replace a file kept before; the sync runs
        // beside the event loop, the window goes on meanwhile.
        auto syncing = std::make_unique<Syncing>();
        Syncing *s = syncing.get();
        s->r = std::move(r);
        s->end = std::move(end);
        // The descriptor is taken on the GUI thread; the worker only calls fsync on it and stores
        // errno.
        const int fd = s->r.file->handle();
        s->thread = QThread::create([s, fd] { s->error = ::fsync(fd) == 0 ? 0 : errno; });
        connect(s->thread, &QThread::finished, this, [this, s] {
            const auto it = std::find_if(m_syncing.begin(), m_syncing.end(), [s](const auto &p) { return p.get() == s; });
            // An entry that is no longer in m_syncing is left alone.
            if (it == m_syncing.end())
                return;
            std::unique_ptr<Syncing> done = std::move(*it);
            m_syncing.erase(it);
            // deleteLater, because the thread object is the sender of the signal being handled.
            done->thread->deleteLater();
            keepFetched(std::move(done->r), std::move(done->end), done->error);
        });
        m_syncing.push_back(std::move(syncing));
        s->thread->start();
        return;
    }
    keepFetched(std::move(r), std::move(end), 0);
}

// Closes the part file and turns a sync or close error into a failed end reading "cannot save
// <name>: ...". A successful end then goes through keepDocument. On any failure the part file is
// removed. The callback runs last.
void TFUpdate::keepFetched(Receive r, FetchEnd end, int syncError)
{
    if (r.file) {
        // The saved file changes only when the whole document arrived and
        // may be kept: it is written beside its place and renamed over it.
        const QString temp = r.file->fileName();
        if (end.ok && syncError != 0) {
            end.ok = false;
            end.why = "cannot save " + QFileInfo(temp).fileName() + ": " + QString::fromLocal8Bit(std::strerror(syncError));
        }
        r.file->close();
        // close() ends the file's use, and any error recorded on the file by then also fails the
        // end.
        if (end.ok && r.file->error() != QFileDevice::NoError) {
            end.ok = false;
            end.why = "cannot save " + QFileInfo(temp).fileName() + ": " + r.file->errorString();
        }
        r.file.reset();
        if (end.ok)
            end.ok = keepDocument(temp, r.finalPath, r.doc, end.why);
        if (!end.ok)
            QFile::remove(temp);
    }
    if (end.ok)
        end.name = QFileInfo(r.finalPath).fileName();
    if (r.done)
        r.done(end);
}

// A version list must be read whole and pass VersionListProblem, whose non-empty text becomes the
// reason. A download that would replace an existing file needs a yes, and while the window is
// closing it never replaces one. A notice gets no checks. Finally the part file is renamed over
// finalPath.
bool TFUpdate::keepDocument(const QString &temp, const QString &finalPath, Doc doc, QString &why)
{
    if (doc == Doc::VersionList) {
        QString error;
        const std::optional<QByteArray> list = platform::ReadTextFileWhole(temp, platform::kMaxTextFileBytes, &error);
        if (!list) {
            why = "cannot read " + QFileInfo(temp).fileName() + ": " + error;
            return false;
        }
        why = online::VersionListProblem(*list);
        if (!why.isEmpty())
            return false;
    }
    if (doc == Doc::Download && QFileInfo::exists(finalPath)) {
        const QString name = QFileInfo(finalPath).fileName();
        if (m_closing
            || platform::ShowMessage(this, name + " already exists in Downloads. Replace it?", "Online-Update",
                                     platform::MsgIcon::Question, platform::MB_YESNO)
                   != platform::IDYES) {
            why = "not saved: the " + name + " in Downloads is kept";
            return false;
        }
    }
    // Renamed over the old file in one step, as every save: it stays until
    // the new one is there.
    QString error;
    if (!platform::ReplaceFileWith(finalPath, temp, &error)) {
        why = "cannot save " + QFileInfo(finalPath).fileName() + ": " + error;
        return false;
    }
    return true;
}

void TFUpdate::RequestVersionList(std::function<void()> then)
{
    addLine("Requesting version list...");
    // then runs after versionListDone, whether the fetch succeeded or not.
    const bool started = fetch(HttpCli1, Doc::VersionList, QUrl(FormStorage1.ReadString("VersionListUrl")),
                               [this, then](const FetchEnd &end) {
                                   versionListDone(end.ok, end.why);
                                   then();
                               });
    // The list stays shown, as does the one on disk, until a whole new one
    // has come; only a download waits for the fetch.
    if (started)
        BDownload->setEnabled(false);
}

void TFUpdate::versionListDone(bool fetched, const QString &why)
{
    // On failure it shows the reason and lets followSelection re-enable Download. On success it
    // records the check time, then rereads and reparses the file that keepFetched just put in
    // place.
    if (!fetched) {
        addLine(why.isEmpty() ? QStringLiteral("ERROR") : "ERROR: " + why);
        followSelection();
        return;
    }
    MText->clear();
    m_versions->VersionList.clear();
    LBVersions->clear();
    const double now = DateTimeToDays(QDateTime::currentDateTime());
    // With a main window, the time goes through it. Otherwise it is written straight to that
    // window's storage section.
    if (Main) {
        Main->StoreLastUpdateCheck(now);
    } else {
        // The main window's section, also before that window exists.
        platform::TFormStorage setup(QStringLiteral("Setup"));
        setup.WriteFloat(QStringLiteral("LastUpdateCheck"), now);
        setup.Flush();
    }
    bool ok = false;
    const QStringList lines = ReadLines(DownloadsFolder() + kVersionListFile, &ok);
    if (!ok)
        return;
    m_versions->VersionList = lines;
    m_versions->VersionList << QString();
    ParseVersionList();
}

void TFUpdate::RequestFirmwareNotice(std::function<void()> then)
{
    // The notice fetch's failure is silent: the notice list already held stays.
    fetch(HttpCli2, Doc::Notice, QUrl(FormStorage1.ReadString("FirmwareNoticeUrl")),
          [this, then](const FetchEnd &end) {
              firmwareNoticeDone(end.ok);
              then();
          });
}

void TFUpdate::firmwareNoticeDone(bool fetched)
{
    if (!fetched)
        return;
    bool ok = false;
    const QStringList lines = ReadLines(DownloadsFolder() + kFirmwareNoticeFile, &ok);
    // Replaced only when the saved file was read.
    if (ok)
        m_versions->FirmwareNoticeList = lines;
}

// ---- transfers ----

void TFUpdate::HttpCli1DocBegin()
{
    // The version list always lands under kVersionListFile. For a download, the server's name
    // passes through WithPdfExtension with the content type and is written back to the client, so
    // later code sees the same name.
    if (m_receive1.doc == Doc::VersionList) {
        DownloadFileName = kVersionListFile;
    } else {
        DownloadFileName = online::WithPdfExtension(HttpCli1.DocName, HttpCli1.ContentType);
        HttpCli1.DocName = DownloadFileName;
        addLine("Downloading " + DownloadFileName + "... (" + QString::number(HttpCli1.ContentLength / 1024) + "kB)");
        setWindowTitle("Downloading " + DownloadFileName + " ");
    }
    // The length is clamped into int for the bar. A negative length gives a range of 0 to 0, which
    // Qt shows as a busy indicator and HttpCli1DocData leaves alone.
    ProgressBar->setRange(0, int(qBound<qint64>(0, HttpCli1.ContentLength, qint64(INT_MAX))));
    ProgressBar->setValue(0);
    openReceiveFile(HttpCli1, DownloadsFolder() + DownloadFileName);
}

// Opens "<path>.part" for writing as a new file and hands it to the client as its stream. If it
// cannot be opened, the client is told to fail with a "cannot write" reason.
void TFUpdate::openReceiveFile(online::HttpClient &client, const QString &path)
{
    Receive &r = receiveOf(client);
    r.finalPath = path;
    r.file = std::make_unique<QFile>(path + QStringLiteral(".part"));
    // A new file of our own: a link left at that name is removed, never
    // written through (it would cut the file it leads to).
    QFile::remove(r.file->fileName());
    // Unbuffered, so every write reaches the descriptor that fetchDone later fsyncs.
    if (r.file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        client.RcvdStream = r.file.get();
    else
        client.Fail("cannot write " + QFileInfo(r.file->fileName()).fileName() + ": " + r.file->errorString());
}

void TFUpdate::HttpCli1DocData(qint64 length)
{
    // Adds each chunk to the bar, capped at the maximum: e.g. maximum 1000, value 900 and a chunk
    // of 300 give 1000.
    if (ProgressBar->maximum() > 0)
        ProgressBar->setValue(int(qMin<qint64>(ProgressBar->value() + length, ProgressBar->maximum())));
}

void TFUpdate::HttpCli2DocBegin()
{
    // The notice has no progress display and always lands under kFirmwareNoticeFile.
    openReceiveFile(HttpCli2, DownloadsFolder() + kFirmwareNoticeFile);
}

// ---- the list ----

void TFUpdate::ParseVersionList()
{
    // Recomputes the newest versions and rebuilds the tabs with signals blocked, so TabsChange
    // does not fire for each removal. It then shows the first tab directly. Which tabs exist
    // depends on whether a user name is set.
    m_versions->NewestVersion = online::ReadNewestVersions(m_versions->VersionList);
    const QSignalBlocker block(Tabs);
    while (Tabs->count() > 0)
        Tabs->removeTab(0);
    for (const QString &name : online::MakeTabs(m_versions->VersionList, userNameSet()))
        Tabs->addTab(name);
    if (Tabs->count() > 0) {
        Tabs->setCurrentIndex(0);
        FillVersionList(0);
    }
}

void TFUpdate::TabsChange(int tab)
{
    FillVersionList(tab);
}

// Fills the list for one tab. Each row's header line index goes into EntryLines at the same
// position as its item, and LBVersionsClick, BDownloadClick and followSelection rely on that.
void TFUpdate::FillVersionList(int tab)
{
    const QSignalBlocker block(LBVersions);
    LBVersions->clear();
    MText->clear();
    EntryLines.clear();
    for (const online::Row &row : online::RowsForTab(m_versions->VersionList, Tabs->tabText(tab), userNameSet())) {
        LBVersions->addItem(row.text);
        LBVersions->item(LBVersions->count() - 1)->setToolTip(row.text);
        EntryLines.push_back(row.headerLine);
    }
    if (EntryLines.empty()) {
        addLine("No version data available.");
        return;
    }
    BDownload->setEnabled(true);
    // Signals are still blocked here, so the first row's description is shown by the explicit call
    // below.
    LBVersions->setCurrentRow(0);
    LBVersionsClick();
}

void TFUpdate::LBVersionsClick()
{
    const int r = LBVersions->currentRow();
    if (r < 0 || r >= int(EntryLines.size()))
        return;
    // Hidden first, so an earlier entry's button never stays shown for an entry without an
    // address.
    BInfoUrl->setVisible(false);
    followSelection();
    MText->clear();
    const online::EntryText e = online::DescribeEntry(m_versions->VersionList, EntryLines[size_t(r)]);
    for (const QString &line : e.lines)
        addLine(line);
    InfoUrl = e.infoUrl;
    // Only web pages are opened; any other address gets no button.
    if (!InfoUrl.isEmpty() && online::IsOpenableAddress(InfoUrl)) {
        BInfoUrl->setToolTip(InfoUrl);
        BInfoUrl->setVisible(true);
    }
    MText->moveCursor(QTextCursor::Start);
}

void TFUpdate::followSelection()
{
    // Enabled only when no download and no HttpCli1 transfer is running and the selected row has
    // an entry.
    BDownload->setEnabled(!m_downloadRunning && !HttpCli1.Busy() && LBVersions->currentRow() >= 0
                          && LBVersions->currentRow() < int(EntryLines.size()));
}

void TFUpdate::addErrorLines(const FetchEnd &end)
{
    // A status the server answered with says it; any other cause follows it.
    // A transfer that failed after a status of success (too large, cut off,
    // not saved) names only its cause.
    const bool failedStatus = end.status < 200 || end.status > 299;
    // E.g. status 404 with the reason "HTTP status 404" gives "Error 404" and then "File not found
    // !". Status 200 with the reason "cut off" gives "Error: cut off". Status 0 with no reason
    // gives "Error: no answer".
    const QString status = end.status != 0 && failedStatus ? QString::number(end.status) : QString();
    const QString why = end.why.isEmpty() && status.isEmpty() ? QStringLiteral("no answer") : end.why;
    if (status.isEmpty())
        addLine("Error: " + why);
    else
        addLine("Error " + status + (why.isEmpty() || why == "HTTP status " + status ? QString() : ": " + why));
    if (end.status == 401)
        addLine("Permission denied !");
    else if (end.status == 404)
        addLine("File not found !");
    addLine("URL: " + end.url.toString());
}

void TFUpdate::BDownloadClick()
{
    const int r = LBVersions->currentRow();
    // One download at a time, its question to the required tool included.
    if (r < 0 || r >= int(EntryLines.size()) || HttpCli1.Busy() || m_downloadRunning)
        return;
    // The download address is the line after the entry's header. The required tool is read now, so
    // the callback does not depend on the list staying the same.
    const int h = EntryLines[size_t(r)];
    BDownload->setEnabled(false);
    MText->clear();
    addLine("Connecting to host...");
    m_downloadRunning = true;
    fetch(HttpCli1, Doc::Download, QUrl(online::LineAt(m_versions->VersionList, h + 1).trimmed()),
          [this, tool = RequiredToolOf(h)](const FetchEnd &end) { downloadDone(end, tool); });
}

TFUpdate::RequiredTool TFUpdate::RequiredToolOf(int h) const
{
    const QStringList &lines = m_versions->VersionList;
    // The version and file name come from the online helpers at header h, with the file name
    // passed through SafeDocumentName. The address is the third line after the header.
    return RequiredTool{online::RequiredToolVersion(lines, h),
                        online::SafeDocumentName(online::RequiredToolFileName(lines, h), QUrl()),
                        QUrl(online::LineAt(lines, h + 3).trimmed())};
}

void TFUpdate::downloadDone(const FetchEnd &end, const RequiredTool &tool)
{
    // A failure ends the download state at once. A success reports the file and then goes through
    // the required-tool step, whose end alone clears m_downloadRunning and restores the caption.
    if (!end.ok) {
        addErrorLines(end);
        m_downloadRunning = false;
        setWindowTitle(kCaptionAfterDownload);
        followSelection();
        return;
    }
    addLine(QString());
    addLine("File: " + end.name);
    addLine("Location: " + QDir::toNativeSeparators(DownloadsFolder()));
    // The size is shown in whole kB: e.g. 5000 bytes shows as "4kB".
    addLine("Size: " + QString::number(QFileInfo(DownloadsFolder() + end.name).size() / 1024) + "kB");
    DownloadRequiredTool(tool, [this] {
        BDownload->setEnabled(true);
        addLine(QString());
        for (const char *line : kUsageNotice)
            addLine(QString::fromLatin1(line));
        setWindowTitle(kCaptionAfterDownload);
        m_downloadRunning = false;
    });
}

void TFUpdate::DownloadRequiredTool(const RequiredTool &tool, std::function<void()> then)
{
    // then runs exactly once on every path: no tool version, tool already running (its version is
    // in the main window's caption), file already in Downloads, a no to the question, or the
    // fetch's end.
    if (tool.version.trimmed().isEmpty())
        return then();
    if (Main && Main->RunningCaption().contains(tool.version)) {
        addLine(QString());
        addLine("You are already running the required Skyvane-Tool-Version.  No need to download...");
        return then();
    }
    if (QFileInfo::exists(DownloadsFolder() + tool.fileName)) {
        addLine(QString());
        addLine(tool.fileName + " already exists. No need to download...");
        return then();
    }
    if (platform::ShowMessage(this, "Do you want to download the required Skyvane-Tool ?", "Online-Update",
                              platform::MsgIcon::Question, platform::MB_YESNO) != platform::IDYES)
        return then();
    BDownload->setEnabled(false);
    addLine(QString());
    // Because fetch calls done when it cannot start, a refused start also reaches this callback.
    fetch(HttpCli1, Doc::Download, tool.url, [this, then](const FetchEnd &end) {
        if (end.ok) {
            addLine("Location: " + QDir::toNativeSeparators(DownloadsFolder()));
            addLine("Size: " + QString::number(QFileInfo(DownloadsFolder() + end.name).size() / 1024) + "kB");
            BDownload->setEnabled(true);
        } else {
            addErrorLines(end);
        }
        then();
    });
}

void TFUpdate::BExplorerClick()
{
    // Opens the downloads folder through its local file URL.
    platform::Dialogs().OpenUrl(QUrl::fromLocalFile(DownloadsFolder()).toString());
}

void TFUpdate::BInfoUrlClick()
{
    // Checked again at click time, not only when the button was shown.
    if (online::IsOpenableAddress(InfoUrl))
        platform::Dialogs().OpenUrl(InfoUrl);
}

void TFUpdate::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Cleared on every show, so fetches can start again after a close and a reopen.
    m_closing = false;
    // A running check keeps its lines: they say how far it is.
    if (!m_checkRunning && !QFileInfo::exists(DownloadsFolder() + kVersionListFile)) {
        MText->clear();
        addLine(QString());
        addLine("No previous version-data found. Please press 'Update'-Button...");
    }
}

bool TFUpdate::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == LBVersions && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BDownloadClick();
            // Returning true consumes the key, so the list does not handle it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TFUpdate::closeEvent(QCloseEvent *e)
{
    // First the mark, then the aborts: an aborted fetch's end starts no next
    // step, whichever client ends first.
    m_closing = true;
    HttpCli2.Abort();
    HttpCli1.Abort();
    // A lookup aborted this way never calls back to end the check, so the running mark is cleared
    // here.
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
        m_checkRunning = false;
    }
    QDialog::closeEvent(e);
}

// ---- version checks for the boards ----

online::CheckContext TFUpdate::checkContext()
{
    // Collects the translated texts the online checks use. english is true when the translation of
    // the help path contains "/en".
    online::CheckContext ctx;
    ctx.checkKeyTranslation = text(QStringLiteral("CheckForOnlineUpdates"));
    ctx.english = text(kHelpPathKey).contains(QLatin1String("/en"));
    ctx.questionTranslation = text(QStringLiteral("\n\nOpen Skyvane-Website for more information ?"));
    return ctx;
}

online::NoticeUi TFUpdate::noticeUi(const std::function<QWidget *()> &owner)
{
    // Asked by a board's version frame: the boxes come once its handler has
    // returned, and the page opens from the answer then.
    online::NoticeUi ui;
    // Both callbacks show their box through ShowLater, asking owner() for the parent only at that
    // point.
    ui.showRaw = [owner](const QString &line) {
        platform::ShowLater(nullptr, "firmware notice line " + line, [owner, line] {
            platform::ShowMessage(owner(), line, QString(), platform::MsgIcon::None);
        });
    };
    ui.warn = [owner](const QString &text, const QString &address) {
        platform::ShowLater(nullptr, "firmware notice " + text, [owner, text, address] {
            if (platform::ShowMessage(owner(), text, QStringLiteral("WARNING"), platform::MsgIcon::Warning,
                                      platform::MB_YESNO)
                    == platform::IDYES
                // The address comes from a downloaded file: only web pages are opened.
                && online::IsOpenableAddress(address))
                platform::Dialogs().OpenUrl(address.trimmed());
        });
    };
    return ui;
}

bool TFUpdate::CheckNewestVersion(const QString &product, int major, int minor, int patch)
{
    // The window's own variant uses the followed lists directly and makes itself the owner of the
    // boxes.
    return online::CheckNewestVersion(m_versions->NewestVersion, m_versions->FirmwareNoticeList, checkContext(), noticeUi([this] { return this; }), product, major,
                                      minor, patch);
}

bool TFUpdate::ShowFirmwareNotice(const QString &boardCode, int major, int minor, int patch)
{
    // Uses the followed notice list directly and makes the window itself the owner of the boxes.
    return online::ShowFirmwareNotice(m_versions->FirmwareNoticeList, checkContext(), noticeUi([this] { return this; }),
                                      boardCode, major, minor, patch);
}

#include "moc_UUpdate.cpp"
