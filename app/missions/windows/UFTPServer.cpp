#include "UFTPServer.h"

#include "missions/model/MissionsNeeds.h"

#include "common/translation/MultiLang.h"
#include "link/online/PasswordStore.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/InitSteps.h"
#include "platform/ProgramFolder.h"
#include "platform/Cp1252.h"
#include "platform/widgets/ProgramControl.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QUrl>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

TFFTPServer *FFTPServer = nullptr;

using missions::Tr;

namespace {

online::PasswordStore *g_testStore = nullptr;
const QString kPasswordKey = QStringLiteral("Setup_FTP/Password");

// Reports "FTP" on the splash window when the window is built.
class TLogMsg : public QObject {
public:
    explicit TLogMsg(QObject *owner) : QObject(owner) { platform::ShowInitStep(4, QStringLiteral("FTP")); }
};

template <class Fn>
void withStore(Fn &&fn)
{
    if (g_testStore) {
        fn(*g_testStore);
        return;
    }
    online::KeychainStore keychain;
    fn(static_cast<online::PasswordStore &>(keychain));
}

} // namespace

void TFFTPServer::SetPasswordStoreForTests(online::PasswordStore *store) { g_testStore = store; }

TFFTPServer::TFFTPServer(QWidget *parent, boardlink::FrameLink *link)
    : QDialog(parent)
{
    setObjectName("FFTPServer");
    setMinimumSize(kMinWidth, kMinHeight);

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

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setMenuBar(MainMenu1);
    // The internal browser: toolbar, folder label and list, protocol lines.
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    // Tool buttons in a row: a QToolBar outside a main window folds its
    // buttons away.
    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName("ToolBar1");
    auto *tools = new QHBoxLayout(ToolBar1);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(2);
    auto tool = [this, tools](const char *name, QStyle::StandardPixmap icon, const QString &text, const QString &hint) {
        auto *a = new QAction(style()->standardIcon(icon), text, this);
        a->setObjectName(name);
        a->setToolTip(hint);
        auto *button = new QToolButton(ToolBar1);
        button->setDefaultAction(a);
        button->setAutoRaise(true);
        button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        tools->addWidget(button);
        return a;
    };
    TBReconnect = tool("TBReconnect", QStyle::SP_BrowserReload, QString(), QStringLiteral("Reconnect internal browser"));
    TBSave = tool("TBSave", QStyle::SP_DialogSaveButton, QStringLiteral("Save"), QStringLiteral("Save file"));
    TBEdit = tool("TBEdit", QStyle::SP_FileDialogDetailedView, QString(), QStringLiteral("Edit file (only SETTINGS.INI)"));
    TBDelete = tool("TBDelete", QStyle::SP_TrashIcon, QString(), QStringLiteral("Delete file (only SETTINGS.INI)"));
    tools->addSpacing(8);
    TBExit = tool("TBExit", QStyle::SP_DialogCloseButton, QString(), QStringLiteral("Close connection and exit"));
    for (QAction *a : {TBReconnect, TBSave, TBEdit, TBDelete})
        a->setEnabled(false);
    bar->addWidget(ToolBar1);
    bar->addSpacing(8);
    CBAutoOpen = new QCheckBox(QStringLiteral("Open file after download"), this);
    CBAutoOpen->setObjectName("CBAutoOpen");
    bar->addWidget(CBAutoOpen);
    bar->addSpacing(12);
    LHostdir = new QLabel(this);
    LHostdir->setObjectName("LHostdir");
    QFont bold = LHostdir->font();
    bold.setBold(true);
    LHostdir->setFont(bold);
    bar->addWidget(LHostdir, 1);
    root->addLayout(bar);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    auto *upper = new QSplitter(Qt::Horizontal, splitter);
    DirectoryList = new QTreeWidget(upper);
    DirectoryList->setObjectName("DirectoryList");
    DirectoryList->setRootIsDecorated(false);
    DirectoryList->setColumnCount(2);
    DirectoryList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});
    DirectoryList->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    DirectoryList->setColumnWidth(0, 200);
    DirectoryList->setColumnWidth(1, 75);
    DirectoryList->header()->setStretchLastSection(false);
    DirectoryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DirectoryList->setFont(bold);
    DirectoryList->installEventFilter(this);
    Memo1 = new QPlainTextEdit(upper);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setVisible(false);
    upper->addWidget(DirectoryList);
    upper->addWidget(Memo1);
    InfoMemo = new QPlainTextEdit(splitter);
    InfoMemo->setObjectName("InfoMemo");
    InfoMemo->setReadOnly(true);
    InfoMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    InfoMemo->setStyleSheet(QStringLiteral("background-color: black; color: lime;"));
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    InfoMemo->setFont(fixed);
    splitter->addWidget(upper);
    splitter->addWidget(InfoMemo);
    root->addWidget(splitter, 1);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    ProgressBar = new QProgressBar(StatusBar);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setFixedWidth(200);
    ProgressBar->setTextVisible(false);
    StatusBar->addWidget(ProgressBar);
    const int widths[4] = {0, 50, 30, 50};
    const Qt::Alignment aligns[4] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignLeft};
    for (int i = 1; i < 4; ++i) {
        StatusPanels[i] = new QLabel(StatusBar);
        StatusPanels[i]->setMinimumWidth(widths[i]);
        StatusPanels[i]->setAlignment(aligns[i] | Qt::AlignVCenter);
        StatusBar->addWidget(StatusPanels[i], i == 3 ? 1 : 0);
    }
    root->addWidget(StatusBar);

    Timer1 = &Server.Card.TickTimer;
    TimerInit = new QTimer(this);
    TimerInit->setObjectName("TimerInit");
    TimerInit->setInterval(1);
    TimerInit->setSingleShot(true);

    // What the server reports.
    missions::MemoryCard *card = &Server.Card;
    connect(card, &missions::MemoryCard::InfoLine, this, [this](const QString &text) { AddInfoLine(text); });
    connect(card, &missions::MemoryCard::ShowFolderLabel, LHostdir, &QLabel::setText);
    connect(card, &missions::MemoryCard::ShowSpeedPanel, StatusPanels[2], &QLabel::setText);
    connect(&Server, &missions::CardServer::ClientsChanged, this, [this] { UpdateTitle(); });
    connect(&Server, &missions::CardServer::ProgressMaximum, this, [this](int m) { ProgressBar->setMaximum(std::max(m, 1)); });
    connect(&Server, &missions::CardServer::Progress, this, [this](int p) { ProgressBar->setValue(std::min(p, ProgressBar->maximum())); });
    connect(&Server, &missions::CardServer::PercentText, StatusPanels[1], &QLabel::setText);
    connect(&Server, &missions::CardServer::TransferText, StatusPanels[3], &QLabel::setText);

    connect(TimerInit, &QTimer::timeout, this, [this] { TimerInitTimer(); });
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
    connect(TBReconnect, &QAction::triggered, this, [this] { TBReconnectClick(); });
    connect(TBSave, &QAction::triggered, this, [this] { TBSaveClick(); });
    connect(TBEdit, &QAction::triggered, this, [this] { TBEditClick(); });
    connect(TBDelete, &QAction::triggered, this, [this] { TBDeleteClick(); });
    connect(TBExit, &QAction::triggered, this, [this] { TBExitClick(); });
    connect(DirectoryList, &QTreeWidget::itemDoubleClicked, this, [this] { DirectoryListDblClick(); });
    connect(DirectoryList, &QTreeWidget::itemSelectionChanged, this, [this] { DirectoryListSelectItem(); });
    connect(CBAutoOpen, &QCheckBox::toggled, this,
            [this](bool on) { FormStorage1.WriteBool(QStringLiteral("CBAutoOpen.Checked"), on); });

    // The internal browser's client.
    connect(&FtpClient1, &missions::FtpBrowserClient::RequestDone, this,
            [this](missions::FtpBrowserClient::Request kind, int error) { FtpClient1RequestDone(kind, error); });
    connect(&FtpClient1, &missions::FtpBrowserClient::Display, this, [this](const QString &line) { FtpClient1Display(line); });
    connect(&FtpClient1, &missions::FtpBrowserClient::SessionClosed, this, [this] { FtpClient1SessionClosed(); });

    // Stored settings.
    LocalConnectionsOnly->setChecked(FormStorage1.ReadBool(QStringLiteral("LocalConnectionsOnly.Checked"), true));
    Server.SetLocalConnectionsOnly(LocalConnectionsOnly->isChecked());
    FtpServer1.Port = quint16(FormStorage1.ReadInteger(QStringLiteral("FtpServer1.Port"), 21));
    UseexternalFTPClient1->setChecked(FormStorage1.ReadBool(QStringLiteral("UseexternalFTPClient1.Checked"), false));
    UseInternalBrowser->setChecked(FormStorage1.ReadBool(QStringLiteral("UseInternalBrowser.Checked"), true));
    Allow_HS_Connection->setChecked(FormStorage1.ReadBool(QStringLiteral("Allow_HS_Connection.Checked"), true));
    CBAutoOpen->setChecked(FormStorage1.ReadBool(QStringLiteral("CBAutoOpen.Checked"), true));

    ProgressBar->setValue(0);
    StatusPanels[1]->clear();
    LHostdir->clear();
    FtpListingFile = platform::BesideProgramForWrite(QStringLiteral("ftptmp.$$$"));

    resize(kMinWidth, kMinHeight);
    AttachLink(link ? link : missions::Needs().Link());
    FormCreate();
}

TFFTPServer::~TFFTPServer()
{
    if (FFTPServer == this)
        FFTPServer = nullptr;
}

void TFFTPServer::AttachLink(boardlink::FrameLink *link)
{
    Server.Card.Link = link;
    m_handlers.Attach(link);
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
    if (!e->spontaneous())
        FormShow();
}

void TFFTPServer::FormShow()
{
    if (boardlink::FrameLink *link = missions::Needs().Link(); link && !m_handlers.Attached())
        AttachLink(link);
    missions::Needs().HideMainWindow();
    FtpUserName = FormStorage1.ReadString(QStringLiteral("Username"));
    withStore([this](online::PasswordStore &store) {
        const QString stored = online::LoadPassword(store, kPasswordKey,
                                                    {[this] { return FormStorage1.Contains(QStringLiteral("Password")); },
                                                     [this] { return FormStorage1.ReadString(QStringLiteral("Password")); },
                                                     [this] { FormStorage1.Remove(QStringLiteral("Password")); }});
        // Without a keychain a password set in this session stays.
        if (!stored.isEmpty() || store.Available())
            FtpPassword = stored;
    });
    FtpClient1.UserName = FtpUserName.isEmpty() ? QStringLiteral("user") : FtpUserName;
    FtpClient1.Password = FtpPassword.isEmpty() ? QStringLiteral("qorx") : FtpPassword;
    showDebugLevel();
    repaint();
    DirectoryList->clear();
    platform::ProcessMessages();
    if (!FtpServer1.Active())
        StartServer();
    FtpClient1.Port = FtpServer1.Active() ? FtpServer1.ListeningPort() : FtpServer1.Port;
    TimerInit->start();
}

void TFFTPServer::TimerInitTimer()
{
    TimerInit->stop();
    if (UseInternalBrowser->isChecked()) {
        LHostdir->setText(Tr(QStringLiteral("Connecting to Way-Board...")));
        if (Allow_HS_Connection->isChecked()) {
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
}

void TFFTPServer::StopServer() { Server.StopServer(); }

void TFFTPServer::MnuRestartServerClick()
{
    StopServer();
    platform::ProcessMessages();
    StartServer();
    UpdateTitle();
    TimerInit->start();
}

void TFFTPServer::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TFFTPServer::FormClose()
{
    if (FtpClient1.Connected())
        FtpClient1.Abort();
    StopServer();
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
    missions::Needs().SetHubPollTimer(true);
}

void TFFTPServer::MnuQuitClick() { close(); }

void TFFTPServer::UpdateTitle()
{
    const int n = FtpServer1.ClientCount();
    const bool active = FtpServer1.Active();
    QString title = QStringLiteral("Virtual FTP Server");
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
    const QString entry = QInputDialog::getText(this, Tr(QStringLiteral("FTP-Server setup")),
                                                Tr(QStringLiteral("Please enter port number (default 21)")), QLineEdit::Normal,
                                                QString::number(FtpServer1.Port), &ok);
    if (!ok)
        return;
    bool number = false;
    const int port = entry.trimmed().toInt(&number);
    if (!number || port < 1 || port > 65535) {
        platform::ShowMessage(this, QStringLiteral("'%1' is not a valid port number").arg(entry), Tr(QStringLiteral("ERROR")),
                              platform::MsgIcon::Error);
        return;
    }
    if (port == FtpServer1.Port)
        return;
    StopServer();
    FtpServer1.Port = quint16(port);
    FormStorage1.WriteInteger(QStringLiteral("FtpServer1.Port"), port);
    StartServer();
    FtpClient1.Port = FtpServer1.Active() ? FtpServer1.ListeningPort() : FtpServer1.Port;
}

void TFFTPServer::SetUsername1Click()
{
    bool ok = false;
    const QString entry = QInputDialog::getText(this, Tr(QStringLiteral("FTP-Server setup")),
                                                Tr(QStringLiteral("Please enter a username (blank to ignore)")),
                                                QLineEdit::Normal, FtpUserName, &ok);
    if (!ok)
        return;
    FtpUserName = entry;
    FormStorage1.WriteString(QStringLiteral("Username"), entry);
    FtpClient1.UserName = entry.isEmpty() ? QStringLiteral("user") : entry;
}

void TFFTPServer::SetPassword1Click()
{
    bool ok = false;
    const QString entry = QInputDialog::getText(this, Tr(QStringLiteral("FTP-Server setup")),
                                                Tr(QStringLiteral("Please enter a password (blank to ignore)")),
                                                QLineEdit::Password, FtpPassword, &ok);
    if (!ok)
        return;
    FtpPassword = entry;
    FtpClient1.Password = entry.isEmpty() ? QStringLiteral("qorx") : entry;
    // Only the keychain keeps it; without one it holds for this session.
    withStore([&entry](online::PasswordStore &store) {
        if (store.Available())
            store.Write(kPasswordKey, entry);
    });
}

void TFFTPServer::LocalConnectionsOnlyClick()
{
    Server.SetLocalConnectionsOnly(LocalConnectionsOnly->isChecked());
    storeTicks();
}

void TFFTPServer::Allow_HS_ConnectionClick() { storeTicks(); }

void TFFTPServer::UseInternalBrowserClick()
{
    storeTicks();
    MnuRestartServerClick();
    TBReconnect->setEnabled(true);
}

void TFFTPServer::UseexternalFTPClient1Click()
{
    storeTicks();
    if (FtpClient1.Connected())
        FtpClient1.Quit();
    TBReconnect->setEnabled(true);
}

void TFFTPServer::ItemDebugLevel0Click() { showDebugLevel(); }

void TFFTPServer::showDebugLevel()
{
    Server.Card.DebugLevel = ItemDebugLevel2->isChecked() ? 2 : ItemDebugLevel1->isChecked() ? 1 : 0;
    InfoMemo->setVisible(!ItemDebugLevel0->isChecked());
    Memo1->setVisible(!InfoMemo->isHidden());
}

void TFFTPServer::Cleardisplay1Click() { InfoMemo->clear(); }

void TFFTPServer::storeTicks()
{
    FormStorage1.WriteBool(QStringLiteral("LocalConnectionsOnly.Checked"), LocalConnectionsOnly->isChecked());
    FormStorage1.WriteBool(QStringLiteral("UseexternalFTPClient1.Checked"), UseexternalFTPClient1->isChecked());
    FormStorage1.WriteBool(QStringLiteral("UseInternalBrowser.Checked"), UseInternalBrowser->isChecked());
    FormStorage1.WriteBool(QStringLiteral("Allow_HS_Connection.Checked"), Allow_HS_Connection->isChecked());
}

// ---- internal browser ----

namespace {

using Request = missions::FtpBrowserClient::Request;

// The settings-file editor: a memo over the whole window; closing asks the
// FTP window whether it may.
class TEditWindow : public QDialog {
public:
    TEditWindow(TFFTPServer *owner) : QDialog(owner), m_owner(owner)
    {
        setObjectName("EditWindow");
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        Memo = new QPlainTextEdit(this);
        Memo->setObjectName("EditMemo");
        QFont font(QStringLiteral("Monospace"), 10);
        font.setStyleHint(QFont::TypeWriter);
        font.setBold(true);
        Memo->setFont(font);
        Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        layout->addWidget(Memo);
    }
    QPlainTextEdit *Memo = nullptr;

    void done(int r) override
    {
        if (!m_owner->EditWindowCloseQuery(Memo))
            return;
        QDialog::done(r);
    }

private:
    TFFTPServer *m_owner;
};

// A name from the board as a file name proposed in a folder of the PC:
// never a path.
QString LocalNameFor(const QString &boardName)
{
    QString name = boardName;
    name.replace('\\', '/');
    name = name.mid(name.lastIndexOf('/') + 1);
    name.remove(QChar(0));
    if (name.isEmpty() || name == "." || name == "..")
        name = QStringLiteral("download");
    return name;
}

} // namespace

void TFFTPServer::ConnectBrowser()
{
    FtpClient1.Port = FtpServer1.Active() ? FtpServer1.ListeningPort() : FtpServer1.Port;
    if (FtpClient1.Open() && FtpClient1.User() && FtpClient1.Pass()) {
        QFile::remove(FtpListingFile);
        FtpClient1.LocalFileName = FtpListingFile;
        platform::ProcessMessages();
        listAndPwd();
    }
    TBReconnect->setEnabled(true);
}

void TFFTPServer::listAndPwd()
{
    if (FtpClient1.List())
        FtpClient1.Pwd();
}

void TFFTPServer::FtpClient1RequestDone(Request kind, int error)
{
    if (error != 0) {
        Memo1->appendPlainText(QStringLiteral("Error = ") + QString::number(error) + QStringLiteral(" (")
                               + FtpClient1.ErrorMessage + ')');
        if (kind == Request::List) {
            switch (error) {
            case 425: ShowListMessage(Tr(QStringLiteral("Timeout - no data from Way-Board"))); break;
            case 426: ShowListMessage(Tr(QStringLiteral("Communication error"))); break;
            case 450: ShowListMessage(Tr(QStringLiteral("No SD card in Way-Board."))); break;
            case 451: ShowListMessage(Tr(QStringLiteral("Connection not allowed while flying !"))); break;
            default: break;
            }
        }
        return;
    }
    if (kind == Request::List) {
        ParseListing(FtpListingFile);
        TBSave->setEnabled(false);
        Server.Card.FtpFileMode = true;
    } else if (kind == Request::Pwd) {
        FtpClient1.HostDirName = FtpClient1.DirResult;
        LHostdir->setText(FtpClient1.DirResult);
        if (FtpClient1.DirResult == "/")
            FtpClient1.HostDirName.clear();
        TBSave->setEnabled(false);
    }
}

void TFFTPServer::FtpClient1Display(const QString &line) { Memo1->appendPlainText(line); }

void TFFTPServer::FtpClient1SessionClosed()
{
    DirectoryList->clear();
    TBSave->setEnabled(false);
    LHostdir->clear();
}

int TFFTPServer::DirectoryListCompare(const QString &caption1, const QString &sub1, const QString &caption2,
                                      const QString &sub2)
{
    const bool dir1 = sub1 == "<DIR>", dir2 = sub2 == "<DIR>";
    if (dir1 != dir2)
        return dir1 ? -1 : 1;
    return caption1.compare(caption2, Qt::CaseInsensitive);
}

void TFFTPServer::ParseListing(const QString &file)
{
    QFile f(file);
    QList<QTreeWidgetItem *> rows;
    if (f.open(QIODevice::ReadOnly)) {
        for (QByteArray raw : f.readAll().split('\n')) {
            while (raw.endsWith('\r'))
                raw.chop(1);
            if (raw.isEmpty())
                continue;
            const QString line = platform::FromCp1252(raw);
            const QChar type = line[0];
            const QStringList words = line.mid(kListingSkip).split(' ', Qt::SkipEmptyParts);
            if (words.size() < 5)
                continue;
            // The name is the rest of the line from the fifth word on.
            const QString name = words.mid(4).join(' ');
            if (name == ".")
                continue;
            auto *row = new QTreeWidgetItem;
            row->setText(0, name);
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            int image = ImageFile;
            if (type == 'd') {
                image = ImageFolder;
                row->setText(1, QStringLiteral("<DIR>"));
            } else {
                row->setText(1, words[0]);
                image = name == "SETTINGS.INI" ? ImageSettings : ImageFile;
            }
            row->setData(0, kImageRole, image);
            row->setIcon(0, style()->standardIcon(image == ImageFolder ? QStyle::SP_DirIcon
                                                  : image == ImageSettings ? QStyle::SP_FileDialogDetailedView
                                                                           : QStyle::SP_FileIcon));
            rows << row;
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return DirectoryListCompare(a->text(0), a->text(1), b->text(0), b->text(1)) < 0;
    });
    DirectoryList->setUpdatesEnabled(false);
    DirectoryList->clear();
    DirectoryList->addTopLevelItems(rows);
    DirectoryList->setUpdatesEnabled(true);
}

void TFFTPServer::ShowListMessage(const QString &text)
{
    DirectoryList->clear();
    auto *row = new QTreeWidgetItem(DirectoryList);
    row->setText(0, text);
    row->setData(0, kImageRole, ImageFile);
    LHostdir->setText(text);
}

void TFFTPServer::DirectoryListSelectItem()
{
    QTreeWidgetItem *row = DirectoryList->currentItem();
    const bool selected = row && row->isSelected();
    TBSave->setEnabled(selected && row->data(0, kImageRole).toInt() != ImageFolder);
    const bool settings = selected && row->text(0) == "SETTINGS.INI";
    TBEdit->setEnabled(settings);
    TBDelete->setEnabled(settings);
}

bool TFFTPServer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DirectoryList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DirectoryListKeyPress(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFFTPServer::DirectoryListKeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        DirectoryListDblClick();
}

void TFFTPServer::DirectoryListDblClick()
{
    QTreeWidgetItem *row = DirectoryList->currentItem();
    if (!row || !row->isSelected())
        return;
    const QString caption = row->text(0);
    if (row->data(0, kImageRole).toInt() == ImageFolder) {
        if (caption == ".")
            return;
        if (caption == "..") {
            FtpClient1.Cdup();
            QFile::remove(FtpListingFile);
            FtpClient1.LocalFileName = FtpListingFile;
            FtpClient1.HostFileName.clear();
        } else {
            FtpClient1.HostDirName = FtpClient1.HostDirName + '/' + caption;
            FtpClient1.Cwd();
            QFile::remove(FtpListingFile);
            FtpClient1.HostFileName.clear();
            FtpClient1.LocalFileName = FtpListingFile;
        }
        platform::StartWait();
        listAndPwd();
        platform::StopWait();
        return;
    }
    if (caption == "SETTINGS.INI")
        TBEditClick();
    else
        saveRow(row);
}

void TFFTPServer::saveRow(QTreeWidgetItem *row)
{
    const QString target = platform::Dialogs().SaveFileName(this, QStringLiteral("Save file..."),
                                                            LocalNameFor(row->text(0)), QString());
    if (target.isEmpty())
        return;
    FtpClient1.HostFileName = row->text(0);
    FtpClient1.LocalFileName = target;
    // Only a complete download is opened.
    if (FtpClient1.Get() && CBAutoOpen->isChecked())
        platform::Dialogs().OpenUrl(QUrl::fromLocalFile(target).toString());
}

void TFFTPServer::TBSaveClick()
{
    QTreeWidgetItem *row = DirectoryList->currentItem();
    if (row && row->isSelected())
        saveRow(row);
}

void TFFTPServer::TBEditClick()
{
    FtpClient1.HostFileName = QStringLiteral("SETTINGS.INI");
    FtpClient1.LocalFileName = FtpListingFile;
    // Without the board's file there is nothing to edit: the working copy
    // would still hold a listing.
    if (!FtpClient1.Get())
        return;
    if (EditTextFile(FtpListingFile) != platform::IDYES)
        return;
    FtpClient1.LocalFileName = FtpListingFile;
    FtpClient1.HostFileName = QStringLiteral("SETTINGS.INI");
    FtpClient1.Put();
    FtpClient1.LocalFileName = FtpListingFile;
    listAndPwd();
}

int TFFTPServer::EditTextFile(const QString &file)
{
    TEditWindow editor(this);
    editor.setWindowTitle(Tr(QStringLiteral("Edit file")));
    editor.setGeometry(geometry());
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        editor.Memo->setPlainText(platform::FromCp1252(f.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    editor.Memo->document()->setModified(false);
    editor.setProperty("modalResult", int(platform::IDCANCEL));
    program::ShowModal(&editor);
    return editor.property("modalResult").toInt();
}

bool TFFTPServer::EditWindowCloseQuery(QPlainTextEdit *memo)
{
    if (!memo->document()->isModified())
        return true;
    const int answer = platform::ShowMessage(this, Tr(QStringLiteral("Save changes to file ?")), Tr(QStringLiteral("INFO")),
                                             platform::MsgIcon::Question, platform::MB_YESNOCANCEL);
    if (answer == platform::IDCANCEL)
        return false;
    if (answer == platform::IDYES) {
        QString text = memo->toPlainText();
        if (!text.isEmpty() && !text.endsWith('\n'))
            text += '\n';
        text.replace('\n', QStringLiteral("\r\n"));
        QSaveFile out(FtpListingFile);
        if (out.open(QIODevice::WriteOnly) && out.write(platform::ToCp1252(text)) >= 0 && out.commit())
            memo->window()->setProperty("modalResult", int(platform::IDYES));
    }
    return true;
}

void TFFTPServer::TBDeleteClick()
{
    const int answer = platform::ShowMessage(this, Tr(QStringLiteral("Delete SETTINGS.INI - Are you sure ?")),
                                             Tr(QStringLiteral("INFO")), platform::MsgIcon::Question, platform::MB_YESNO);
    QTreeWidgetItem *row = DirectoryList->currentItem();
    if (answer != platform::IDYES || !row || !row->isSelected())
        return;
    FtpClient1.HostFileName = row->text(0);
    platform::StartWait();
    FtpClient1.Dele();
    FtpClient1.LocalFileName = FtpListingFile;
    listAndPwd();
    platform::StopWait();
    TBEdit->setEnabled(false);
    TBDelete->setEnabled(false);
}

void TFFTPServer::TBReconnectClick() { MnuRestartServerClick(); }

void TFFTPServer::TBExitClick() { close(); }
