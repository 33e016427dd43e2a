/*
 * Runs the window of the virtual FTP server. It builds the menus, the browser area, the
 * information memo and a status bar, wires the signals of missions::CardServer into them, and
 * keeps the ticks, port, user name and idle timeout in the form storage. The password goes to a
 * password store, which is the user's keychain unless one is passed in, and it is read again at
 * each show. Showing the window starts the server when it is down and, one timer tick later,
 * connects the internal browser, optionally after a switch to high speed. Every end of the dialog
 * passes through done(). It drops the browser's work and stops the server, and when the card was
 * in file mode it also sends the board its restart frames.
 */
#include "UFTPServer.h"

#include "missions/model/MissionsNeeds.h"

#include "common/translation/MultiLang.h"
#include "link/online/PasswordStore.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/InitSteps.h"
#include "platform/ProgramFolder.h"
#include "platform/Cp1252.h"
#include "platform/DataPath.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

TFFTPServer *FFTPServer = nullptr;

using missions::Tr;

namespace {

// A line of setup asked in Qt's own dialog: a modal loop like every box.
QString askText(QWidget *parent, const QString &title, const QString &label, QLineEdit::EchoMode echo,
                const QString &text, bool *ok)
{
    // The guard stays alive for the whole getText call, so the named modal loop covers exactly the
    // time the dialog is open.
    const platform::ModalLoop running("an input dialog");
    return QInputDialog::getText(parent, title, label, echo, text, ok);
}

// The key under which the FTP server's password is kept in the password store, not in the form
// storage.
const QString kPasswordKey = QStringLiteral("Setup_FTP/Password");
// The internal browser's password while the server asks for none.
const QString kBrowserPasswordKey = QStringLiteral("BrowserPassword");
const QString kBrowserPasswordDefault = QStringLiteral("qorx");
// The information memo keeps this many lines.
constexpr int kInfoMemoLines = 5000;

// Reports "FTP" on the splash window when the window is built.
class TLogMsg : public QObject {
public:
    explicit TLogMsg(QObject *owner) : QObject(owner) { platform::ShowInitStep(4, QStringLiteral("FTP")); }
};

// Asks the store whether it works once per use: a keychain that hangs costs its deadline once.
class AskedOnce : public online::PasswordStore {
public:
    // Only holds a reference, so the wrapped store must outlive this object; withStore keeps both
    // on one stack frame.
    explicit AskedOnce(online::PasswordStore &store) : m_store(store) {}
    std::optional<QString> Read(const QString &key) override { return m_store.Read(key); }
    bool Write(const QString &key, const QString &value) override { return m_store.Write(key, value); }
    bool Available() override
    {
        // The first call asks the wrapped store and caches its answer; later calls, for reading
        // and writing alike, reuse it.
        if (!m_available)
            m_available = m_store.Available();
        return *m_available;
    }

private:
    online::PasswordStore &m_store;
    std::optional<bool> m_available;
};

template <class Fn>
void withStore(online::PasswordStore *passwords, Fn &&fn)
{
    // A keychain store is built on every call, but it is used only when no store was passed to the
    // window.
    online::KeychainStore keychain;
    // The cast gives both branches of the conditional the same base type, so either store can be
    // wrapped.
    AskedOnce store(passwords ? *passwords : static_cast<online::PasswordStore &>(keychain));
    fn(static_cast<online::PasswordStore &>(store));
}

} // namespace

TFFTPServer::TFFTPServer(QWidget *parent, boardlink::FrameLink *link, online::PasswordStore *passwords)
    : QDialog(parent)
    , m_passwords(passwords)
{
    setObjectName("FFTPServer");
    // The same minimum size is used again in resize() at the end, so the window opens at its
    // smallest size.
    setMinimumSize(kMinWidth, kMinHeight);

    buildMenu();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setMenuBar(MainMenu1);
    // The internal browser: toolbar, folder label and list, protocol lines.
    root->addLayout(buildBrowserBar());
    auto *splitter = new QSplitter(Qt::Vertical, this);
    // buildBrowserList also builds the widgets that showServerReports and readStoredSettings use
    // later, such as LHostdir and the list.
    QSplitter *upper = buildBrowserList(splitter);
    buildInfoMemo(splitter);
    // The memo was created with the splitter as its parent. These two adds fix the order, browser
    // above and memo below, because adding an existing child moves it to the end.
    splitter->addWidget(upper);
    splitter->addWidget(InfoMemo);
    root->addWidget(splitter, 1);
    root->addWidget(buildStatusBar());
    buildTimers();

    // This has to come after all the build steps, because its connections target LHostdir and
    // StatusPanels, which are still null until they are built.
    showServerReports();
    connectMenu();
    wireBrowser();
    // This reads the settings into widgets made above, CBAutoOpen among them, so it comes after
    // all the building and wiring.
    readStoredSettings();

    resize(kMinWidth, kMinHeight);
    // Without a link argument it uses the link that missions::Needs() offers. FormShow attaches
    // later if that one is missing too.
    AttachLink(link ? link : missions::Needs().Link());
    FormCreate();
}

void TFFTPServer::buildMenu()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    auto item = [this](QMenu *menu, const char *name, const QString &caption, bool checkable = false) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(name);
        a->setCheckable(checkable);
        return a;
    };
    QMenu *control = MainMenu1->addMenu(QStringLiteral("&Control"));
    MnuRestartServer = item(control, "MnuRestartServer", QStringLiteral("&Restart FTP server..."));
    control->addSeparator();
    UseInternalBrowser = item(control, "UseInternalBrowser", QStringLiteral("Use internal Browser"), true);
    UseexternalFTPClient1 = item(control, "UseexternalFTPClient1", QStringLiteral("Use external FTP-Client..."), true);
    auto *browserGroup = new QActionGroup(this);
    browserGroup->addAction(UseInternalBrowser);
    browserGroup->addAction(UseexternalFTPClient1);
    UseInternalBrowser->setChecked(true);
    control->addSeparator();
    MnuQuit = item(control, "MnuQuit", QStringLiteral("&Quit"));
    QMenu *expert = MainMenu1->addMenu(QStringLiteral("&Expert-Setup"));
    Port1 = item(expert, "Port1", QStringLiteral("Select port..."));
    SetUsername1 = item(expert, "SetUsername1", QStringLiteral("Set username..."));
    SetPassword1 = item(expert, "SetPassword1", QStringLiteral("Set password..."));
    expert->addSeparator();
    LocalConnectionsOnly = item(expert, "LocalConnectionsOnly", QStringLiteral("Allow local connections only"), true);
    LocalConnectionsOnly->setChecked(true);
    Allow_HS_Connection = item(expert, "Allow_HS_Connection", QStringLiteral("Allow high speed connections"), true);
    Allow_HS_Connection->setChecked(true);
    QMenu *level = expert->addMenu(QStringLiteral("Debug level"));
    ItemDebugLevel0 = item(level, "ItemDebugLevel0", QStringLiteral("0 (default)"), true);
    ItemDebugLevel1 = item(level, "ItemDebugLevel1", QStringLiteral("1"), true);
    ItemDebugLevel2 = item(level, "ItemDebugLevel2", QStringLiteral("2"), true);
    auto *levelGroup = new QActionGroup(this);
    for (QAction *a : {ItemDebugLevel0, ItemDebugLevel1, ItemDebugLevel2})
        levelGroup->addAction(a);
    ItemDebugLevel0->setChecked(true);
    expert->addSeparator();
    Cleardisplay1 = item(expert, "Cleardisplay1", QStringLiteral("&Clear display"));
}

void TFFTPServer::buildInfoMemo(QSplitter *splitter)
{
    InfoMemo = new QPlainTextEdit(splitter);
    InfoMemo->setObjectName("InfoMemo");
    InfoMemo->setReadOnly(true);
    InfoMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    InfoMemo->setMaximumBlockCount(kInfoMemoLines);
    InfoMemo->setStyleSheet(QStringLiteral("background-color: black; color: lime;"));
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    InfoMemo->setFont(fixed);
}

QStatusBar *TFFTPServer::buildStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    ProgressBar = new QProgressBar(StatusBar);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setFixedWidth(200);
    ProgressBar->setTextVisible(false);
    StatusBar->addWidget(ProgressBar);
    // Entry 0 of both tables is never used: the progress bar takes the first place, and only
    // panels 1 to 3 are created.
    const int widths[4] = {0, 50, 30, 50};
    const Qt::Alignment aligns[4] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignLeft};
    for (int i = 1; i < 4; ++i) {
        StatusPanels[i] = new QLabel(StatusBar);
        StatusPanels[i]->setMinimumWidth(widths[i]);
        StatusPanels[i]->setAlignment(aligns[i] | Qt::AlignVCenter);
        // Only panel 3 gets stretch 1, so it takes the remaining width of the bar.
        StatusBar->addWidget(StatusPanels[i], i == 3 ? 1 : 0);
    }
    return StatusBar;
}

void TFFTPServer::buildTimers()
{
    // This timer belongs to the card; the window only keeps a pointer to it.
    Timer1 = &Server.Card.TickTimer;
    TimerInit = new QTimer(this);
    TimerInit->setObjectName("TimerInit");
    // A single shot of 1 ms makes TimerInitTimer run after the show has returned to the event
    // loop, so the window is painted before the browser connects.
    TimerInit->setInterval(1);
    TimerInit->setSingleShot(true);
    connect(TimerInit, &QTimer::timeout, this, [this] { TimerInitTimer(); });
}

// What the server reports.
void TFFTPServer::showServerReports()
{
    missions::MemoryCard *card = &Server.Card;
    connect(card, &missions::MemoryCard::InfoLine, this, [this](const QString &text) { AddInfoLine(text); });
    // These connections reach LHostdir and the panels directly, so the order in the constructor
    // matters.
    connect(card, &missions::MemoryCard::ShowFolderLabel, LHostdir, &QLabel::setText);
    connect(card, &missions::MemoryCard::ShowSpeedPanel, StatusPanels[2], &QLabel::setText);
    connect(&Server, &missions::CardServer::ClientsChanged, this, [this] { UpdateTitle(); });
    // A maximum of at least 1 keeps the bar a normal bar: with both minimum and maximum at 0,
    // QProgressBar shows a busy indicator instead.
    connect(&Server, &missions::CardServer::ProgressMaximum, this, [this](int m) { ProgressBar->setMaximum(std::max(m, 1)); });
    // QProgressBar ignores values outside its range. Clamping keeps the bar full, for example 120
    // of 100 shows as 100, instead of leaving it stuck at the last value.
    connect(&Server, &missions::CardServer::Progress, this, [this](int p) { ProgressBar->setValue(std::min(p, ProgressBar->maximum())); });
    connect(&Server, &missions::CardServer::PercentText, StatusPanels[1], &QLabel::setText);
    connect(&Server, &missions::CardServer::TransferText, StatusPanels[3], &QLabel::setText);
}

void TFFTPServer::connectMenu()
{
    connect(MnuRestartServer, &QAction::triggered, this, [this] { MnuRestartServerClick(); });
    connect(UseInternalBrowser, &QAction::triggered, this, [this] { UseInternalBrowserClick(); });
    connect(UseexternalFTPClient1, &QAction::triggered, this, [this] { UseexternalFTPClient1Click(); });
    connect(MnuQuit, &QAction::triggered, this, [this] { MnuQuitClick(); });
    connect(Port1, &QAction::triggered, this, [this] { Port1Click(); });
    connect(SetUsername1, &QAction::triggered, this, [this] { SetUsername1Click(); });
    connect(SetPassword1, &QAction::triggered, this, [this] { SetPassword1Click(); });
    connect(LocalConnectionsOnly, &QAction::triggered, this, [this] { LocalConnectionsOnlyClick(); });
    connect(Allow_HS_Connection, &QAction::triggered, this, [this] { Allow_HS_ConnectionClick(); });
    for (QAction *a : {ItemDebugLevel0, ItemDebugLevel1, ItemDebugLevel2})
        connect(a, &QAction::triggered, this, [this] { ItemDebugLevel0Click(); });
    connect(Cleardisplay1, &QAction::triggered, this, [this] { Cleardisplay1Click(); });
}

void TFFTPServer::readStoredSettings()
{
    // Unticked, it takes effect at the show, once the login is known.
    LocalConnectionsOnly->setChecked(FormStorage1.ReadBool(QStringLiteral("LocalConnectionsOnly.Checked"), true));
    // The idle timeout is stored in seconds and used in milliseconds, with at least one second.
    // For example, a stored 0 gives 1000 ms and the default 300 gives 300000 ms.
    FtpServer1.IdleTimeoutMs = 1000 * std::max(1, FormStorage1.ReadInteger(QStringLiteral("IdleTimeout"), kIdleTimeoutSeconds));
    FtpServer1.Port = quint16(FormStorage1.ReadInteger(QStringLiteral("FtpServer1.Port"), 21));
    UseexternalFTPClient1->setChecked(FormStorage1.ReadBool(QStringLiteral("UseexternalFTPClient1.Checked"), false));
    UseInternalBrowser->setChecked(FormStorage1.ReadBool(QStringLiteral("UseInternalBrowser.Checked"), true));
    Allow_HS_Connection->setChecked(FormStorage1.ReadBool(QStringLiteral("Allow_HS_Connection.Checked"), true));
    CBAutoOpen->setChecked(FormStorage1.ReadBool(QStringLiteral("CBAutoOpen.Checked"), false));

    ProgressBar->setValue(0);
    StatusPanels[1]->clear();
    LHostdir->clear();
    // Listings and the settings-file copy go to a folder only this user may read.
    FtpListingFile = m_workFolder.isValid() ? m_workFolder.filePath(QStringLiteral("ftptmp.$$$")) : QString();
}

TFFTPServer::~TFFTPServer()
{
    // The global pointer is cleared only when it points at this window, so a different instance
    // set there is left alone.
    if (FFTPServer == this)
        FFTPServer = nullptr;
}

void TFFTPServer::AttachLink(boardlink::FrameLink *link)
{
    Server.Card.Link = link;
    m_handlers.Attach(link);
    // Frames marked 'F' arriving on the link are passed to the card's file-reply handler.
    m_handlers.Subscribe({'F'}, [this](boardlink::FramePayload p) { Server.Card.HandleFileReply(p); });
}

void TFFTPServer::FormCreate()
{
    TranslateWindow(this);
    new TLogMsg(this);
    InfoMemo->clear();
    setWindowTitle(QStringLiteral("Virtual FTP Server"));
}

void TFFTPServer::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, for example when the window is restored from
    // minimised. Only a show asked for by the program runs FormShow.
    if (!e->spontaneous())
        FormShow();
}

void TFFTPServer::FormShow()
{
    // A window built before any link existed attaches to it at its first show; one that is already
    // attached is left as it is.
    if (boardlink::FrameLink *link = missions::Needs().Link(); link && !m_handlers.Attached())
        AttachLink(link);
    missions::Needs().HideMainWindow();
    FtpUserName = FormStorage1.ReadString(QStringLiteral("Username"));
    withStore(m_passwords, [this](online::PasswordStore &store) {
        // The three functions let LoadPassword check for, read and remove a value named "Password"
        // in the form storage.
        const QString stored = online::LoadPassword(store, kPasswordKey,
                                                    {[this] { return FormStorage1.Contains(QStringLiteral("Password")); },
                                                     [this] { return FormStorage1.ReadString(QStringLiteral("Password")); },
                                                     [this] { FormStorage1.Remove(QStringLiteral("Password")); }});
        // Without a keychain a password set in this session stays.
        if (!stored.isEmpty() || store.Available())
            FtpPassword = stored;
    });
    // Without a keychain an old clear value lives on in memory only.
    if (FormStorage1.Contains(QStringLiteral("Password")))
        FormStorage1.Remove(QStringLiteral("Password"));
    // A blank user name falls back to "user" for the internal browser, matching SetUsername1Click.
    FtpClient1.UserName = FtpUserName.isEmpty() ? QStringLiteral("user") : FtpUserName;
    FtpClient1.Password = browserPassword();
    // With local-only unticked, the login is checked now that the name and password are loaded;
    // without both, the tick comes back.
    if (!LocalConnectionsOnly->isChecked())
        keepLocalUnlessLoginSet();
    showDebugLevel();
    repaint();
    DirectoryList->clear();
    // Lets the repaint and the cleared list reach the screen before the server is started.
    platform::ProcessMessages();
    if (!FtpServer1.Active())
        StartServer();
    // The browser connects from TimerInitTimer, one tick later.
    TimerInit->start();
}

void TFFTPServer::TimerInitTimer()
{
    TimerInit->stop();
    if (!FtpServer1.Active()) {
        // Nothing to browse, and no board work for it: say why.
        ShowServerDown();
        TBReconnect->setEnabled(true);
    } else if (UseInternalBrowser->isChecked()) {
        LHostdir->setText(Tr(QStringLiteral("Connecting to Way-Board...")));
        if (Allow_HS_Connection->isChecked()) {
            // The high-speed switch ends in a callback. The callback connects whatever the
            // outcome, and the return below keeps the browser from connecting twice.
            Server.Card.SwitchToHighSpeed([this](bool) {
                ConnectBrowser();
                UpdateTitle();
            });
            return;
        }
        ConnectBrowser();
    } else {
        LHostdir->setText(Tr(QStringLiteral("Internal browser disabled.")));
    }
    UpdateTitle();
}

void TFFTPServer::StartServer()
{
    repaint();
    Server.StartServer();
    if (!FtpServer1.Active())
        ShowServerDown();
    else
        LHostdir->setToolTip(QString());
}

void TFFTPServer::ShowServerDown()
{
    // For example, a busy port 21 reads "FTP server not running on port 21:" followed by the
    // server's own error text.
    const QString text = Tr(QStringLiteral("FTP server not running on port %1: %2")).arg(FtpServer1.Port).arg(FtpServer1.ErrorString());
    ShowListMessage(text);
    // The hint, what to do, stands below the reason: a row nobody selects.
    const QString todo = Tr(QStringLiteral("Free the port or choose another one under Expert-Setup."));
    auto *hintRow = new QTreeWidgetItem(DirectoryList);
    hintRow->setText(0, todo);
    // Only ItemIsEnabled is set, so the hint row can be read but not selected.
    hintRow->setFlags(Qt::ItemIsEnabled);
    markMessageRow(hintRow);
    const QString hint = text + '\n' + todo;
    // The first row gets the reason and the hint together as its tooltip, and so does the folder
    // label.
    DirectoryList->topLevelItem(0)->setToolTip(0, hint);
    LHostdir->setToolTip(hint);
}

void TFFTPServer::StopServer() { Server.StopServer(); }

void TFFTPServer::MnuRestartServerClick()
{
    // Processing the queued events between stop and start lets the stop's effects settle before
    // the port is opened again.
    StopServer();
    platform::ProcessMessages();
    StartServer();
    UpdateTitle();
    // The restart also reconnects the internal browser through the same timer path as a show.
    TimerInit->start();
}

// QDialog routes close, Escape, accept and reject through done(), so FormClose runs once for every
// way the window ends.
void TFFTPServer::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TFFTPServer::FormClose()
{
    // The browser action is dropped first, so callbacks of requests that are cut below never run.
    dropBrowse();
    // A download syncing after its session closed is cancelled too.
    if (FtpClient1.Connected() || FtpClient1.Busy())
        FtpClient1.Abort();
    StopServer();
    // Only a card in FTP file mode gets the restart: frame 'R' is sent to the board three times,
    // 100 ms apart, and then the link speed is restored.
    if (Server.Card.FtpFileMode) {
        platform::ShowMessage(this, Tr(QStringLiteral("Connection closed. Way-Board will be restarted....")),
                              Tr(QStringLiteral("INFO")), platform::MsgIcon::Information);
        for (int i = 0; i < 3; ++i) {
            if (Server.Card.Link)
                Server.Card.Link->SendFrame('R', boardlink::WayBoard);
            platform::Delay(100);
        }
        missions::Needs().RestoreLinkSpeed();
    }
    // Hub polling is switched back on after every close, whatever the card's mode.
    missions::Needs().SetHubPollTimer(true);
}

void TFFTPServer::MnuQuitClick() { close(); }

void TFFTPServer::UpdateTitle()
{
    const int n = FtpServer1.ClientCount();
    const bool active = FtpServer1.Active();
    QString title = QStringLiteral("Virtual FTP Server");
    // For example, two clients on a running server give "Virtual FTP Server: Server running (2
    // users)", and no clients on a stopped one give "...: Server STOPPED (No user)".
    if (n > 0 && active)
        title += Tr(QStringLiteral(": Server running")) + QStringLiteral(" (") + QString::number(n) + ' ' + Tr(QStringLiteral("users")) + ')';
    else if (n > 0)
        title += QStringLiteral(": ") + Tr(QStringLiteral("Server STOPPED")) + QStringLiteral(" (") + QString::number(n) + ' '
                 + Tr(QStringLiteral("users")) + ')';
    else
        title += QStringLiteral(": ") + Tr(active ? QStringLiteral("Server running (No user)") : QStringLiteral("Server STOPPED (No user)"));
    setWindowTitle(title);
}

void TFFTPServer::AddInfoLine(const QString &text) { InfoMemo->appendPlainText(text); }

void TFFTPServer::Port1Click()
{
    bool ok = false;
    const QString entry = askText(this, Tr(QStringLiteral("FTP-Server setup")),
                                                Tr(QStringLiteral("Please enter port number (default 21)")), QLineEdit::Normal,
                                                QString::number(FtpServer1.Port), &ok);
    if (!ok)
        return;
    bool number = false;
    // The entry is trimmed before it is parsed, so " 2121 " gives 2121. Text, 0 and 70000 all fail
    // the check below.
    const int port = entry.trimmed().toInt(&number);
    if (!number || port < 1 || port > 65535) {
        platform::ShowMessage(this, QStringLiteral("'%1' is not a valid port number").arg(entry), Tr(QStringLiteral("ERROR")),
                              platform::MsgIcon::Error);
        return;
    }
    // Entering the same port again leaves the running server untouched.
    if (port == FtpServer1.Port)
        return;
    // The server is stopped before the port changes, so the start below listens on the new port,
    // which is also stored for the next run.
    StopServer();
    FtpServer1.Port = quint16(port);
    FormStorage1.WriteInteger(QStringLiteral("FtpServer1.Port"), port);
    StartServer();
    // The stop wrote "Server STOPPED" into the title when the clients went.
    UpdateTitle();
}

void TFFTPServer::SetUsername1Click()
{
    bool ok = false;
    const QString entry = askText(this, Tr(QStringLiteral("FTP-Server setup")),
                                                Tr(QStringLiteral("Please enter a username (blank to ignore)")),
                                                QLineEdit::Normal, FtpUserName, &ok);
    if (!ok)
        return;
    // An empty name is stored as such; only the browser's login falls back to "user".
    FtpUserName = entry;
    FormStorage1.WriteString(QStringLiteral("Username"), entry);
    FtpClient1.UserName = entry.isEmpty() ? QStringLiteral("user") : entry;
    keepLocalUnlessLoginSet();
}

void TFFTPServer::SetPassword1Click()
{
    bool ok = false;
    const QString entry = askText(this, Tr(QStringLiteral("FTP-Server setup")),
                                                Tr(QStringLiteral("Please enter a password (blank to ignore)")),
                                                QLineEdit::Password, FtpPassword, &ok);
    if (!ok)
        return;
    FtpPassword = entry;
    // A blank password makes the browser use its stored or default password instead.
    FtpClient1.Password = browserPassword();
    keepLocalUnlessLoginSet();
    // Only the keychain keeps it; without one it holds for this session.
    withStore(m_passwords, [&entry](online::PasswordStore &store) {
        // The password is written only when a keychain answers. Otherwise it stays in FtpPassword
        // for this session alone.
        if (store.Available())
            store.Write(kPasswordKey, entry);
    });
}

void TFFTPServer::LocalConnectionsOnlyClick()
{
    // Ticking always narrows the server to local connections. Unticking is first checked against
    // the login.
    if (LocalConnectionsOnly->isChecked())
        Server.SetLocalConnectionsOnly(true);
    else
        keepLocalUnlessLoginSet();
    storeTicks();
}

void TFFTPServer::keepLocalUnlessLoginSet()
{
    // The widening is asked for only while the tick is off; a refusal from the server brings the
    // tick back with an explanation.
    if (LocalConnectionsOnly->isChecked() || Server.SetLocalConnectionsOnly(false))
        return;
    LocalConnectionsOnly->setChecked(true);
    platform::ShowMessage(this,
                          Tr(QStringLiteral("Connections from other computers need a user name and a password. "
                                            "Set both first; until then only local connections are allowed.")),
                          Tr(QStringLiteral("INFO")), platform::MsgIcon::Information);
}

QString TFFTPServer::browserPassword()
{
    // A set server password is also the browser's. Without one, the stored browser password is
    // used, or else the default.
    return FtpPassword.isEmpty() ? FormStorage1.ReadString(kBrowserPasswordKey, kBrowserPasswordDefault) : FtpPassword;
}

void TFFTPServer::Allow_HS_ConnectionClick() { storeTicks(); }

void TFFTPServer::UseInternalBrowserClick()
{
    storeTicks();
    // Switching to the internal browser restarts the server so that TimerInit connects the browser
    // afresh.
    MnuRestartServerClick();
    TBReconnect->setEnabled(true);
}

void TFFTPServer::UseexternalFTPClient1Click()
{
    storeTicks();
    if (FtpClient1.Connected()) {
        // A request on its way cannot be followed by QUIT: the session is cut.
        dropBrowse();
        // A session that is waiting for an answer is cut; an idle session gets a proper QUIT.
        if (FtpClient1.Busy())
            FtpClient1.Abort();
        else
            FtpClient1.Quit();
    }
    TBReconnect->setEnabled(true);
}

void TFFTPServer::ItemDebugLevel0Click() { showDebugLevel(); }

void TFFTPServer::showDebugLevel()
{
    // The group is exclusive, so the one ticked item sets the level: 2, 1 or 0.
    Server.Card.DebugLevel = ItemDebugLevel2->isChecked() ? 2 : ItemDebugLevel1->isChecked() ? 1 : 0;
    InfoMemo->setVisible(!ItemDebugLevel0->isChecked());
    // isHidden follows the setVisible call above even while the window itself is not shown, where
    // isVisible would be false, so Memo1 always takes the memo's setting.
    Memo1->setVisible(!InfoMemo->isHidden());
}

void TFFTPServer::Cleardisplay1Click() { InfoMemo->clear(); }

void TFFTPServer::storeTicks()
{
    // Only the four ticks are written here; the port and the user name are written where they
    // change.
    FormStorage1.WriteBool(QStringLiteral("LocalConnectionsOnly.Checked"), LocalConnectionsOnly->isChecked());
    FormStorage1.WriteBool(QStringLiteral("UseexternalFTPClient1.Checked"), UseexternalFTPClient1->isChecked());
    FormStorage1.WriteBool(QStringLiteral("UseInternalBrowser.Checked"), UseInternalBrowser->isChecked());
    FormStorage1.WriteBool(QStringLiteral("Allow_HS_Connection.Checked"), Allow_HS_Connection->isChecked());
}

#include "moc_UFTPServer.cpp"
