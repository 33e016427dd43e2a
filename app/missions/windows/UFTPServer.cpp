#include "UFTPServer.h"

#include "missions/model/MissionsNeeds.h"

#include "common/translation/MultiLang.h"
#include "link/online/PasswordStore.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/InitSteps.h"

#include <QActionGroup>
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
    LHostdir = new QLabel(this);
    LHostdir->setObjectName("LHostdir");
    root->addWidget(LHostdir);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    Memo1 = new QPlainTextEdit(splitter);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setVisible(false);
    InfoMemo = new QPlainTextEdit(splitter);
    InfoMemo->setObjectName("InfoMemo");
    InfoMemo->setReadOnly(true);
    InfoMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    InfoMemo->setStyleSheet(QStringLiteral("background-color: black; color: lime;"));
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    InfoMemo->setFont(fixed);
    splitter->addWidget(Memo1);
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
    missions::MemoryCard &card = Server.Card;
    card.InfoLine = [this](const QString &text) { AddInfoLine(text); };
    card.ShowFolderLabel = [this](const QString &text) { LHostdir->setText(text); };
    card.ShowSpeedPanel = [this](const QString &text) { StatusPanels[2]->setText(text); };
    Server.UpdateTitle = [this] { UpdateTitle(); };
    Server.SetProgressMaximum = [this](int m) { ProgressBar->setMaximum(std::max(m, 1)); };
    Server.SetProgress = [this](int p) { ProgressBar->setValue(std::min(p, ProgressBar->maximum())); };
    Server.SetPercentText = [this](const QString &t) { StatusPanels[1]->setText(t); };
    Server.SetTransferText = [this](const QString &t) { StatusPanels[3]->setText(t); };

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

    // Stored settings.
    LocalConnectionsOnly->setChecked(FormStorage1.ReadBool(QStringLiteral("LocalConnectionsOnly.Checked"), true));
    Server.SetLocalConnectionsOnly(LocalConnectionsOnly->isChecked());
    FtpServer1.Port = quint16(FormStorage1.ReadInteger(QStringLiteral("FtpServer1.Port"), 21));
    UseexternalFTPClient1->setChecked(FormStorage1.ReadBool(QStringLiteral("UseexternalFTPClient1.Checked"), false));
    UseInternalBrowser->setChecked(FormStorage1.ReadBool(QStringLiteral("UseInternalBrowser.Checked"), true));
    Allow_HS_Connection->setChecked(FormStorage1.ReadBool(QStringLiteral("Allow_HS_Connection.Checked"), true));

    resize(kMinWidth, kMinHeight);
    AttachLink(link ? link : missions::Needs().Link ? missions::Needs().Link() : nullptr);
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
    m_handlers.Set(&boardlink::FrameHandlers::HandleFileReply,
                   [this](boardlink::FramePayload p) { Server.Card.HandleFileReply(p); });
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
    if (!m_handlers.Attached() && missions::Needs().Link)
        AttachLink(missions::Needs().Link());
    if (missions::Needs().HideMainWindow)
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
    showDebugLevel();
    repaint();
    platform::ProcessMessages();
    if (!FtpServer1.Active())
        StartServer();
    TimerInit->start();
}

void TFFTPServer::TimerInitTimer()
{
    TimerInit->stop();
    if (UseInternalBrowser->isChecked()) {
        LHostdir->setText(Tr(QStringLiteral("Connecting to Way-Board...")));
        if (Allow_HS_Connection->isChecked())
            Server.Card.SwitchToHighSpeed();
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
    StopServer();
    if (Server.Card.FtpFileMode) {
        platform::ShowMessage(this, Tr(QStringLiteral("Connection closed. Way-Board will be restarted....")),
                              Tr(QStringLiteral("INFO")), platform::MsgIcon::Information);
        for (int i = 0; i < 3; ++i) {
            if (Server.Card.Link)
                Server.Card.Link->SendFrame('R', boardlink::WayBoard);
            platform::Delay(100);
        }
        if (missions::Needs().RestoreLinkSpeed)
            missions::Needs().RestoreLinkSpeed();
    }
    if (missions::Needs().SetHubPollTimer)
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
}

void TFFTPServer::UseexternalFTPClient1Click() { storeTicks(); }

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
