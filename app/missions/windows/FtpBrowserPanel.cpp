// The FTP window's internal browser: an FTP client of the window's own
// server that lists the memory card, saves files and edits SETTINGS.INI.
#include "UFTPServer.h"

#include "missions/model/MissionsNeeds.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/Cp1252.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/WrappedRows.h"
#include "platform/RegularFile.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <utility>

using missions::Tr;

QHBoxLayout *TFFTPServer::buildBrowserBar()
{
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
    // The whole text of a long state is in the list below; here it ends in "…".
    LHostdir = new platform::TElidedLabel(this);
    LHostdir->setObjectName("LHostdir");
    QFont bold = LHostdir->font();
    bold.setBold(true);
    LHostdir->setFont(bold);
    bar->addWidget(LHostdir, 1);
    return bar;
}

QSplitter *TFFTPServer::buildBrowserList(QSplitter *splitter)
{
    const QFont bold = LHostdir->font();
    auto *upper = new QSplitter(Qt::Horizontal, splitter);
    DirectoryList = new QTreeWidget(upper);
    DirectoryList->setObjectName("DirectoryList");
    DirectoryList->setRootIsDecorated(false);
    // Name and size keep their widths; an empty last column takes the rest,
    // so a message row, spanned over all, reaches the list's right edge.
    DirectoryList->setColumnCount(3);
    DirectoryList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QString()});
    DirectoryList->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    DirectoryList->setColumnWidth(0, 200);
    DirectoryList->setColumnWidth(1, 75);
    // The last column stretches no less than it was wide before: nothing.
    DirectoryList->header()->setMinimumSectionSize(0);
    DirectoryList->setColumnWidth(2, 0);
    DirectoryList->header()->setStretchLastSection(true);
    DirectoryList->setItemDelegate(new platform::TWrappedRows(DirectoryList, kMessageRole));
    DirectoryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DirectoryList->setFont(bold);
    DirectoryList->installEventFilter(this);
    Memo1 = new QPlainTextEdit(upper);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setVisible(false);
    upper->addWidget(DirectoryList);
    upper->addWidget(Memo1);
    return upper;
}

void TFFTPServer::wireBrowser()
{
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
}

namespace {

using Request = missions::FtpBrowserClient::Request;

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
    dropBrowse();   // the new session ends what the old one was doing
    // The browser speaks only to our own server, on the port it holds: when
    // it does not listen, another program may hold that port, and the login
    // would go to it.
    if (!FtpServer1.Active()) {
        if (FtpClient1.Connected() || FtpClient1.Busy())
            FtpClient1.Abort();
        ShowServerDown();
        TBReconnect->setEnabled(true);
        return;
    }
    FtpClient1.Port = FtpServer1.ListeningPort();
    using Client = missions::FtpBrowserClient;
    browseWhileOk({&Client::Open, &Client::User, &Client::Pass}, [this](bool loggedIn) {
        if (!loggedIn) {
            TBReconnect->setEnabled(true);
            return;
        }
        QFile::remove(FtpListingFile);
        FtpClient1.LocalFileName = FtpListingFile;
        listAndPwd([this] { TBReconnect->setEnabled(true); });
    });
}

bool TFFTPServer::BrowserBusy() const { return FtpClient1.Busy() || m_afterRequest || m_browseSteps > 0; }

void TFFTPServer::browse(BrowserRequest request, std::function<void(bool ok)> next)
{
    // A refused request (another one runs) ends only its own action: the
    // running action's next step stays where it is. The client says a
    // request's end only after the call returned, so its step is in place
    // in time.
    if (!(FtpClient1.*request)()) {
        if (next)
            next(false);
        return;
    }
    const quint64 generation = m_browseGeneration;
    m_afterRequest = [this, generation, next = std::move(next)](bool ok) {
        if (generation == m_browseGeneration && next)
            next(ok);
    };
}

void TFFTPServer::browseWhileOk(QList<BrowserRequest> requests, std::function<void(bool allOk)> then)
{
    if (requests.isEmpty()) {
        then(true);
        return;
    }
    const BrowserRequest first = requests.takeFirst();
    browse(first, [this, requests, then](bool ok) {
        if (ok)
            browseWhileOk(requests, then);
        else
            then(false);
    });
}

// List into the listing file and, when that succeeds, ask for the folder.
void TFFTPServer::listAndPwd(std::function<void()> then)
{
    using Client = missions::FtpBrowserClient;
    browseWhileOk({&Client::List, &Client::Pwd}, [then](bool) {
        if (then)
            then();
    });
}

void TFFTPServer::dropBrowse()
{
    ++m_browseGeneration;
    m_afterRequest = {};
    stopBusyCursor();
}

void TFFTPServer::startBusyCursor()
{
    if (!std::exchange(m_busyCursor, true))
        platform::StartWait();
}

void TFFTPServer::stopBusyCursor()
{
    if (std::exchange(m_busyCursor, false))
        platform::StopWait();
}

void TFFTPServer::FtpClient1RequestDone(Request kind, int error)
{
    // The action's next step goes on from here, after what this end shows.
    const std::function<void(bool)> next = std::exchange(m_afterRequest, {});
    ++m_browseSteps;
    showRequestEnd(kind, error, bool(next));
    if (next)
        next(error == 0);
    --m_browseSteps;
}

// What failed and why, for the folder label.
QString TFFTPServer::requestFailure(Request kind, int error) const
{
    using Client = missions::FtpBrowserClient;
    QString what;
    switch (kind) {
    case Request::Open: what = Tr(QStringLiteral("Connection failed: ")); break;
    case Request::User:
    case Request::Pass: what = Tr(QStringLiteral("Login failed: ")); break;
    case Request::List: what = Tr(QStringLiteral("Listing failed: ")); break;
    case Request::Pwd: what = Tr(QStringLiteral("Folder query failed: ")); break;
    case Request::Cwd:
    case Request::Cdup: what = Tr(QStringLiteral("Folder change failed: ")); break;
    case Request::Dele: what = Tr(QStringLiteral("Delete failed: ")); break;
    default: what = Tr(QStringLiteral("Request failed: ")); break;
    }
    switch (error) {
    case Client::kTimeout:
        return what + Tr(QStringLiteral("no answer from the FTP server within %1 s")).arg(FtpClient1.TimeoutMs / 1000.0);
    case Client::kConnectionLost:
    case Client::kLocalFile: return what + FtpClient1.ErrorMessage;
    default: return what + QString::number(error) + ' ' + FtpClient1.ErrorMessage;
    }
}

void TFFTPServer::showRequestEnd(Request kind, int error, bool awaited)
{
    if (error != 0) {
        Memo1->appendPlainText(QStringLiteral("Error = ") + QString::number(error) + QStringLiteral(" (")
                               + FtpClient1.ErrorMessage + ')');
        if (kind == Request::List) {
            switch (error) {
            case 425: ShowListMessage(Tr(QStringLiteral("Timeout - no data from Way-Board"))); return;
            case 426: ShowListMessage(Tr(QStringLiteral("Communication error"))); return;
            case 450: ShowListMessage(Tr(QStringLiteral("No SD card in Way-Board."))); return;
            case 451: ShowListMessage(Tr(QStringLiteral("Connection not allowed while flying !"))); return;
            default: break;
            }
        }
        // A transfer cut short is said once, never taken for done.
        if (kind == Request::Get || kind == Request::Put) {
            platform::ShowMessage(this, Tr(QStringLiteral("Transfer failed: ")) + FtpClient1.ErrorMessage, Tr(QStringLiteral("ERROR")),
                                  platform::MsgIcon::Error);
            return;
        }
        // Every other failure of an action ends what the label said
        // ("Connecting to Way-Board..." among them); a request the window
        // dropped itself says nothing.
        if (!awaited)
            return;
        if (kind == Request::Open || kind == Request::User || kind == Request::Pass || kind == Request::List)
            ShowListMessage(requestFailure(kind, error));
        else
            LHostdir->setText(requestFailure(kind, error));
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
    QList<QTreeWidgetItem *> rows;
    // The server's listing: lines end in LF (after CRs); a CR within a line
    // is part of a name.
    if (const std::optional<QByteArray> listing = platform::ReadTextFileWhole(file, platform::kMaxTextFileBytes)) {
        for (QByteArray raw : listing->split('\n')) {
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
            row->setToolTip(0, name);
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
    markMessageRow(row);
    LHostdir->setText(text);
}

void TFFTPServer::markMessageRow(QTreeWidgetItem *row)
{
    // The row takes the list's whole width and wraps there: read whole.
    row->setData(0, kMessageRole, true);
    row->setFirstColumnSpanned(true);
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
    if (!row || !row->isSelected() || BrowserBusy())
        return;
    const QString caption = row->text(0);
    if (row->data(0, kImageRole).toInt() == ImageFolder) {
        if (caption == ".")
            return;
        using Client = missions::FtpBrowserClient;
        const bool up = caption == "..";
        if (!up)
            FtpClient1.HostDirName = FtpClient1.HostDirName + '/' + caption;
        // The folder is listed whether the change succeeded or not.
        browse(up ? &Client::Cdup : &Client::Cwd, [this](bool) {
            QFile::remove(FtpListingFile);
            FtpClient1.HostFileName.clear();
            FtpClient1.LocalFileName = FtpListingFile;
            startBusyCursor();
            listAndPwd([this] { stopBusyCursor(); });
        });
        return;
    }
    if (caption == "SETTINGS.INI")
        TBEditClick();
    else
        saveRow(row->text(0));
}

// Takes the row's name, not the row: a closed session empties the list while
// the dialog is open.
void TFFTPServer::saveRow(const QString &name)
{
    // A name typed without an extension keeps the card file's.
    const QString target = platform::Dialogs().SaveFileName(this, QStringLiteral("Save file..."), LocalNameFor(name),
                                                            QString(), QFileInfo(name).suffix());
    if (target.isEmpty())
        return;
    FtpClient1.HostFileName = name;
    FtpClient1.LocalFileName = target;
    // Only a complete download is opened.
    browse(&missions::FtpBrowserClient::Get, [this, target](bool saved) {
        if (saved && CBAutoOpen->isChecked())
            platform::Dialogs().OpenUrl(QUrl::fromLocalFile(target).toString());
    });
}

void TFFTPServer::TBSaveClick()
{
    QTreeWidgetItem *row = DirectoryList->currentItem();
    if (row && row->isSelected() && !BrowserBusy())
        saveRow(row->text(0));
}

void TFFTPServer::TBEditClick()
{
    if (BrowserBusy())
        return;
    FtpClient1.HostFileName = QStringLiteral("SETTINGS.INI");
    FtpClient1.LocalFileName = FtpListingFile;
    browse(&missions::FtpBrowserClient::Get, [this](bool got) {
        // Without the board's file there is nothing to edit: the working copy
        // would still hold a listing.
        if (!got || EditTextFile(FtpListingFile) != platform::IDYES)
            return;
        FtpClient1.LocalFileName = FtpListingFile;
        FtpClient1.HostFileName = QStringLiteral("SETTINGS.INI");
        browse(&missions::FtpBrowserClient::Put, [this](bool) {
            FtpClient1.LocalFileName = FtpListingFile;
            listAndPwd({});
        });
    });
}

void TFFTPServer::TBDeleteClick()
{
    if (BrowserBusy())
        return;
    const int answer = platform::ShowMessage(this, Tr(QStringLiteral("Delete SETTINGS.INI - Are you sure ?")),
                                             Tr(QStringLiteral("INFO")), platform::MsgIcon::Question, platform::MB_YESNO);
    QTreeWidgetItem *row = DirectoryList->currentItem();
    if (answer != platform::IDYES || !row || !row->isSelected() || BrowserBusy())
        return;
    FtpClient1.HostFileName = row->text(0);
    startBusyCursor();
    browse(&missions::FtpBrowserClient::Dele, [this](bool) {
        FtpClient1.LocalFileName = FtpListingFile;
        listAndPwd([this] {
            stopBusyCursor();
            TBEdit->setEnabled(false);
            TBDelete->setEnabled(false);
        });
    });
}

void TFFTPServer::TBReconnectClick() { MnuRestartServerClick(); }

void TFFTPServer::TBExitClick() { close(); }
