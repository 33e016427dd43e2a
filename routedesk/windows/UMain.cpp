/*
 * Provides the main window: a list of the user's mission files on the service, five action
 * buttons, a hidden log and a login button. Every request goes through HttpGet or HttpPostFile.
 * These ask before a secret would travel over plain http, count running requests to disable the
 * window, and run the reply's handler only after the fetch callback has returned. The first paint
 * either refreshes the list or, when login data or addresses are missing, opens the login dialog
 * after a short timer. A login marker on the clipboard also opens it. Closing stores the login and
 * auto-open choice. The sort state, first-paint flag and confirmed plain addresses are statics
 * shared by every window.
 */
#include "UMain.h"

#include "ULogin.h"

#include "routedesk/model/LoginText.h"
#include "routedesk/model/ServiceReplies.h"
#include "routedesk/model/StoredLogin.h"
#include "routedesk/model/WplFiles.h"

#include "common/translation/MultiLang.h"
#include "platform/Colors.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/RegularFile.h"
#include "platform/HiddenCharacters.h"
#include "platform/widgets/HelpPages.h"
#include "platform/widgets/ModalShow.h"
#include "platform/widgets/MouseUp.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include "platform/FileSave.h"
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

// Cleared by the destructor when it still points at the window being destroyed.
TFRoutedesk *FRoutedesk = nullptr;

namespace routedesk {
// A single sort state for every window, kept as a static across window closings, so the chosen
// order survives a reopen.
SortState &ListSort()
{
    static SortState state;
    return state;
}
// True until the first paint after creation or after a close. FormClose sets it back, so each
// showing runs the startup in FormPaint again.
bool &FirstPaint()
{
    static bool first = true;
    return first;
}
// Script addresses the user agreed to use over plain http. Nothing in this file removes one, so
// each address is asked about at most once per run.
QStringList &PlainAddressesConfirmed()
{
    static QStringList addresses;
    return addresses;
}
} // namespace routedesk

using namespace routedesk;

namespace {

constexpr int kClientWidth = 824;
constexpr int kClientHeight = 596;
// The lowest the window goes on a small screen: the list gives way, the
// buttons above it and the log below it keep their places.
constexpr int kMinClientHeight = 400;
constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 44;
constexpr int kDebugHeight = 82;
// The delay between the first paint and the login dialog opening, when data are missing.
constexpr int kLoginDelayMs = 350;
constexpr int kLogoWidth = 266;
constexpr int kLogoHeight = 100;
constexpr int kListFontPixels = 15;
const char *const kWplFilter = "WPL|*.wpl";
// The logo's blue, which the selected row of the list shows too.
constexpr QColor kServiceBlue(0x1f, 0x5f, 0x9f);

// The service's logo, drawn here: the library ships no picture files.
QPixmap logoPicture()
{
    // The rounded box is inset 4 pixels at the sides and 14 at top and bottom: 258 by 72 pixels
    // inside the 266 by 100 picture.
    QPixmap pix(kLogoWidth, kLogoHeight);
    pix.fill(Qt::white);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(kServiceBlue);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 14, kLogoWidth - 8, kLogoHeight - 28), 14, 14);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pix.rect(), Qt::AlignCenter, QStringLiteral("Route-Desk"));
    return pix;
}

// Tool buttons get a fixed 150 by 44 size, so layoutControls can place them with plain arithmetic.
QToolButton *speedButton(QWidget *parent, const char *name, const QString &text, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(false);
    b->setFixedSize(kButtonWidth, kButtonHeight);
    return b;
}

// What the log shows for a reply: an empty reply must show as something.
QString shown(const QString &reply)
{
    return reply.isEmpty() ? QStringLiteral("# ERROR: empty reply") : reply;
}

} // namespace

// The secret store is passed on to LoadLogin and SaveLogin when the login is read and stored.
TFRoutedesk::TFRoutedesk(routedesk::SecretStore &secrets, QWidget *parent)
    : QDialog(parent)
    , m_secrets(secrets)
{
    setObjectName(QStringLiteral("FRoutedesk"));
    buildControls();
    FCaptionText.clear();
    FFileName.clear();
    FormCreate();
}

// Each running request called StartWait once, so StopWait is called once per request still counted
// in m_busy.
TFRoutedesk::~TFRoutedesk()
{
    QObject::disconnect(m_clipboardMonitor);
    if (FRoutedesk == this)
        FRoutedesk = nullptr;
    // Requests still running end unheard with the window; their busy cursor goes.
    for (; m_busy > 0; --m_busy)
        platform::StopWait();
}

void TFRoutedesk::buildControls()
{
    // Leaves the client height free down to kMinClientHeight; the width stays fixed.
    ShapeDialog(this, QStringLiteral("Route-Desk Interface"), QSize(kClientWidth, kClientHeight));
    setMinimumHeight(kMinClientHeight);
    const QFont font = this->font();

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(logoPicture());
    Image1->setCursor(Qt::PointingHandCursor);
    // The click is handled queued, after the mouse event has returned.
    platform::OnMouseUp(Image1, [this](Qt::MouseButton b, Qt::KeyboardModifiers) {
        if (b == Qt::LeftButton)
            Image1Click();
    }, platform::MouseUpDelivery::Queued);

    Label1 = new QLabel(QStringLiteral("Online - Waypoint Editor"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = font;
    bold.setBold(true);
    bold.setPixelSize(16);
    Label1->setFont(bold);

    BDownload = speedButton(this, "BDownload", QStringLiteral("Download"), QStyle::SP_ArrowDown);
    BUpload = speedButton(this, "BUpload", QStringLiteral("Upload"), QStyle::SP_ArrowUp);
    BEditOnline = speedButton(this, "BEditOnline", QStringLiteral("Edit Online"), QStyle::SP_FileDialogDetailedView);
    BDelete = speedButton(this, "BDelete", QStringLiteral("Delete"), QStyle::SP_TrashIcon);
    BRefresh = speedButton(this, "BRefresh", QStringLiteral("Refresh"), QStyle::SP_BrowserReload);
    connect(BDownload, &QToolButton::clicked, this, &TFRoutedesk::BDownloadClick);
    connect(BUpload, &QToolButton::clicked, this, &TFRoutedesk::BUploadClick);
    connect(BEditOnline, &QToolButton::clicked, this, &TFRoutedesk::BEditOnlineClick);
    connect(BDelete, &QToolButton::clicked, this, &TFRoutedesk::BDeleteClick);
    connect(BRefresh, &QToolButton::clicked, this, &TFRoutedesk::BRefreshClick);

    ChkAutoOpen = new QCheckBox(QStringLiteral("Open file after download"), this);
    ChkAutoOpen->setObjectName(QStringLiteral("ChkAutoOpen"));
    ChkAutoOpen->setChecked(true);

    BLogin = new QPushButton(QStringLiteral("Set Login data..."), this);
    BLogin->setObjectName(QStringLiteral("BLogin"));
    BLogin->setAutoDefault(false);
    connect(BLogin, &QPushButton::clicked, this, &TFRoutedesk::BLoginClick);

    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setColumnCount(4);
    // Columns are title, points, date and the file number; sortList and showRows use that order by
    // index.
    ListView->setHeaderLabels({QStringLiteral("Titel"), QStringLiteral("Punkte"), QStringLiteral("Datum"),
                               QStringLiteral("Field_ID")});
    ListView->setRootIsDecorated(false);
    ListView->setItemsExpandable(false);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setUniformRowHeights(true);
    QFont listFont(QStringLiteral("Tahoma"));
    listFont.setPixelSize(kListFontPixels);
    ListView->setFont(listFont);
    // The selected row reads at 6.5:1 whether the list has the focus or not.
    ListView->setStyleSheet(QStringLiteral(
        "QTreeWidget::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }"
        "QTreeWidget::item:selected { background: %1; color: %2; }")
                                .arg(kServiceBlue.name(), platform::colors::kWhite.name()));
    ListView->header()->setSectionsClickable(true);
    // The title takes the spare width, points keep 65 pixels and the date fits its text.
    ListView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ListView->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    ListView->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    ListView->header()->setStretchLastSection(false);
    ListView->setColumnWidth(1, 65);
    ListView->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    ListView->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    // The file number is carried, not seen.
    ListView->setColumnHidden(kColumnFileNumber, true);
    connect(ListView->header(), &QHeaderView::sectionClicked, this, &TFRoutedesk::ListViewColumnClick);

    // Hidden edits that carry the login for every request URL. They are filled from storage, from
    // the login dialog and trimmed at the first paint.
    EUserID = new QLineEdit(this);
    EUserID->setObjectName(QStringLiteral("EUserID"));
    EUserID->hide();
    ESecret = new QLineEdit(this);
    ESecret->setObjectName(QStringLiteral("ESecret"));
    ESecret->setEchoMode(QLineEdit::Password);
    ESecret->hide();

    // Shown only by refreshAddresses, when the stored script address is plain http.
    LPlainAddress = new QLabel(this);
    LPlainAddress->setObjectName(QStringLiteral("LPlainAddress"));
    LPlainAddress->setWordWrap(true);
    LPlainAddress->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    LPlainAddress->hide();

    // The log of requests and replies; a right click on the window shows or hides it.
    MDebug = new QPlainTextEdit(this);
    MDebug->setObjectName(QStringLiteral("MDebug"));
    MDebug->setReadOnly(true);
    MDebug->hide();

    // Single shot: one timeout opens the login dialog once.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(kLoginDelayMs);
    connect(Timer1, &QTimer::timeout, this, &TFRoutedesk::Timer1Timer);

    MultiLang1 = new TMultiLang(this, TMultiLang::Build::Routedesk);
    MultiLang1->setObjectName(QStringLiteral("MultiLang1"));
    MultiLang1->SetLogTextOnly(false);
    MultiLang1->SetStrings({QStringLiteral("Caption"), QStringLiteral("Hint"), QStringLiteral("Lines"),
                            QStringLiteral("Items"), QStringLiteral("Text")});

    // Any mouse button reaches FormMouseUp; it acts on the right button only.
    platform::OnMouseUp(this, [this](Qt::MouseButton b, Qt::KeyboardModifiers) { FormMouseUp(b); });
    if (auto *clipboard = QGuiApplication::clipboard())
        m_clipboardMonitor = connect(clipboard, &QClipboard::dataChanged, this, &TFRoutedesk::JvClipboardMonitor1Change);
    layoutControls();
}

// Places everything by hand. With m = 10, the top row is at x 10, 170 and 330, y 10, and the
// second row is at y 62. The checkbox sits at y 114, 310 wide, so its right edge is 319. At width
// 824 the warning gets 824 - 266 - 319 - 30 = 209 pixels. The logo sits at x 548.
void TFRoutedesk::layoutControls()
{
    constexpr int m = 10;
    BDownload->move(m, m);
    BUpload->move(m + kButtonWidth + m, m);
    BEditOnline->move(m + 2 * (kButtonWidth + m), m);
    BDelete->move(m, m + kButtonHeight + 8);
    BRefresh->move(m + kButtonWidth + m, m + kButtonHeight + 8);
    // Texts as high and wide as their font needs; the list begins below them all.
    ChkAutoOpen->setGeometry(m, m + 2 * (kButtonHeight + 8), 2 * kButtonWidth + m,
                             std::max(22, ChkAutoOpen->sizeHint().height()));
    const int warningWidth = width() - kLogoWidth - ChkAutoOpen->geometry().right() - 3 * m;
    LPlainAddress->setGeometry(ChkAutoOpen->geometry().right() + m, m + kButtonHeight + 8, warningWidth,
                               std::max(2 * kButtonHeight, LPlainAddress->heightForWidth(warningWidth)));
    Image1->setGeometry(width() - kLogoWidth - m, 0, kLogoWidth, kLogoHeight);
    Label1->adjustSize();
    Label1->move(width() - kLogoWidth - m + (kLogoWidth - Label1->width()) / 2, kLogoHeight);
    const QSize login = BLogin->sizeHint().expandedTo(QSize(170, 28));
    BLogin->setGeometry(width() - login.width() - m, kLogoHeight + Label1->height() + 6, login.width(), login.height());
    // The list starts 8 pixels below whichever is lower, the login button or the checkbox.
    int listTop = std::max(BLogin->geometry().bottom(), ChkAutoOpen->geometry().bottom()) + 8;
    // isHidden reads the label's own flag, so room is kept for the warning even before the window
    // is shown.
    if (!LPlainAddress->isHidden())
        listTop = std::max(listTop, LPlainAddress->geometry().bottom() + 8);
    // At height 596 the list ends at 504 with the log shown and at 586 without. The log itself
    // spans y 508 to 586.
    const int bottom = MDebug->isVisible() ? height() - kDebugHeight - m : height() - m;
    ListView->setGeometry(m, listTop, width() - 2 * m, bottom - listTop);
    MDebug->setGeometry(m, height() - kDebugHeight - m + 4, width() - 2 * m, kDebugHeight - 4);
}

void TFRoutedesk::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    layoutControls();
}

// Passes an English text through the window's translator.
QString TFRoutedesk::tr8(const char *text)
{
    return MultiLang1->GetText(QLatin1String(text));
}

void TFRoutedesk::FormCreate()
{
    MultiLang1->TranslateForm(this);
    // The title is taken after translation, so FormPaint builds the caption from the translated
    // title.
    m_ownTitle = windowTitle();
    // After the translation: the restored values are the user's, not texts.
    restoreStoredValues();
    refreshAddresses();
}

// Reloads the stored addresses, possibly changed by the login dialog, and shows or hides the http
// warning. Relayout follows because the warning can push the list down.
void TFRoutedesk::refreshAddresses()
{
    m_addresses = LoadAddresses();
    const QUrl script(m_addresses.ServiceScriptAddress);
    // Only a script address with a host counts as plain; an empty or malformed address shows no
    // warning.
    const bool plain = script.isValid() && !script.host().isEmpty() && SecretTravelsInClear(script);
    if (plain)
        LPlainAddress->setText(tr8("Warning: the service address is not encrypted (http). "
                                   "Your secret would travel readable; nothing is sent before you agree."));
    LPlainAddress->setVisible(plain);
    layoutControls();
}

void TFRoutedesk::restoreStoredValues()
{
    const StoredLogin login = LoadLogin(m_secrets);
    EUserID->setText(login.userId);
    ESecret->setText(login.secret);
    ChkAutoOpen->setChecked(login.autoOpen);
}

// A failed save is only reported; the window closes all the same.
void TFRoutedesk::storeValues()
{
    QString why;
    if (!SaveLogin({EUserID->text(), ESecret->text(), ChkAutoOpen->isChecked()}, m_secrets, &why))
        platform::ShowMessage(this, QStringLiteral("The login could not be saved:\n") + why, QStringLiteral("ERROR"),
                              platform::MsgIcon::Error);
}

// Only the first paint since the flag was last set schedules FormPaint; later paints do nothing
// more.
void TFRoutedesk::paintEvent(QPaintEvent *e)
{
    QDialog::paintEvent(e);
    bool &first = FirstPaint();
    if (!first)
        return;
    first = false;
    // Requests and dialogs do not run inside a paint.
    QTimer::singleShot(0, this, &TFRoutedesk::FormPaint);
}

// Trims the login, then either starts the login timer or fetches the list. Example caption: title
// "Route-Desk Interface" with FCaptionText "C:/maps" gives "Route-Desk Interface - C:/maps".
// Without a caller's text, the title alone is shown.
void TFRoutedesk::FormPaint()
{
    EUserID->setText(TrimBlanks(EUserID->text()));
    ESecret->setText(TrimBlanks(ESecret->text()));
    platform::ProcessMessages();
    // Without login data or service addresses the login dialog asks for them.
    if (EUserID->text().isEmpty() || ESecret->text().isEmpty() || !AddressesSet(m_addresses))
        Timer1->start();
    else
        BRefreshClick();
    // The window says what it is, then the caller's text.
    setWindowTitle(FCaptionText.isEmpty() ? m_ownTitle : m_ownTitle + QStringLiteral(" - ") + FCaptionText);
}

// Stopped first, so this timeout cannot lead to a second dialog.
void TFRoutedesk::Timer1Timer()
{
    Timer1->stop();
    BLoginClick();
}

// Every close, accept and reject passes here; while Busy() reports a request, the call is dropped.
void TFRoutedesk::done(int result)
{
    // The window takes no close while a request runs: the request's caller
    // still needs it.
    if (Busy())
        return;
    FormClose();
    QDialog::done(result);
}

// Stores the login and auto-open choice on each close, and rearms the first-paint startup.
void TFRoutedesk::FormClose()
{
    Timer1->stop();
    storeValues();
    FirstPaint() = true;
}

void TFRoutedesk::log(const QString &line)
{
    MDebug->appendPlainText(line);
}

// Refresh and login stay usable, so an empty or failed list can always be fetched again.
void TFRoutedesk::setActionsEnabled(bool on)
{
    for (QToolButton *b : {BDelete, BDownload, BUpload, BEditOnline})
        b->setEnabled(on);
}

// Built from the hidden edits at call time, so a login changed in the dialog applies to the next
// request.
QUrl TFRoutedesk::requestUrl(const char *script, const QString &id) const
{
    return RequestUrl(m_addresses, QLatin1String(script), EUserID->text(), ESecret->text(), id);
}

// The window's input is shut while a request runs, under the busy cursor.
void TFRoutedesk::beginRequest()
{
    if (m_busy++ == 0)
        setEnabled(false);
    platform::StartWait();
}

void TFRoutedesk::endRequest()
{
    platform::StopWait();
    if (--m_busy == 0)
        setEnabled(true);
}

// Returns true for an invalid or encrypted URL. For plain http it asks once per script address; a
// yes is remembered and a no blocks this request only.
bool TFRoutedesk::secretMayTravel(const QUrl &url)
{
    if (!url.isValid() || !SecretTravelsInClear(url))
        return true;
    const QString address = m_addresses.ServiceScriptAddress;
    if (PlainAddressesConfirmed().contains(address))
        return true;
    // The translated question gets the address in place of "%1".
    const QString question = tr8(kPlainAddressQuestion).replace(QLatin1String("%1"), address);
    if (platform::ShowMessage(this, question, QStringLiteral("Route-Desk"), platform::MsgIcon::Warning,
                              platform::MB_YESNO) != platform::IDYES)
        return false;
    PlainAddressesConfirmed().append(address);
    return true;
}

namespace {
// The reply a blocked request hands its handler, an error reply with code 0, so the handler sees
// it like a failed request.
QString notSentReply()
{
    return ErrorReply(0, QStringLiteral("not sent, the secret would travel unencrypted"));
}
} // namespace

// A blocked request is logged, and its handler runs at once without a network call. Otherwise the
// request is counted, and its reply is handled queued. The count drops before the log and the
// handler, so the handler finds the window enabled.
void TFRoutedesk::HttpGet(const QUrl &url, qint64 replyLimit, ReplyHandler then)
{
    if (!secretMayTravel(url)) {
        log(notSentReply());
        then(notSentReply());
        return;
    }
    beginRequest();
    routedesk::HttpGet(this, url, replyLimit, [this, then](const QString &reply) {
        afterFetch([this, then, reply] {
            endRequest();
            log(shown(reply));
            then(reply);
        });
    });
}

// Reads the whole file under the 1 MiB limit, builds the form text, checks that it fits
// Windows-1252, asks about plain http and posts. A too-large file gets its own message (1048576 /
// 1024 = 1024 KB) and the handler is not called. Every other failure reaches the handler as an
// error reply.
void TFRoutedesk::HttpPostFile(const QUrl &url, const QString &filePath, ReplyHandler then)
{
    QString why;
    const QString name = QFileInfo(filePath).fileName();
    // Larger than any mission file: refused in a box of its own (the file
    // has no errors the service found), by its size before it is read and
    // by the bytes read, in case it grew meanwhile.
    const std::optional<QByteArray> bytes = platform::ReadFileWhole(filePath, kMaxUploadFileBytes, &why);
    if (!bytes && why == platform::TooLargeReason(kMaxUploadFileBytes)) {
        why = tr8("The file %1 is larger than %2 KB; it was not sent.").arg(name).arg(kMaxUploadFileBytes / 1024);
        log(why);
        platform::ShowMessage(this, why, QStringLiteral("File upload error"), platform::MsgIcon::Error);
        return bringToFront();
    }
    if (!bytes)
        return then(ErrorReply(0, QStringLiteral("cannot read ") + name + QStringLiteral(": ") + why));
    const QString text = UploadText(*bytes, filePath);
    if (const QString problem = UploadCharsetProblem(text); !problem.isEmpty())
        return then(ErrorReply(0, problem));
    const QByteArray body = UploadFormBody(text);
    if (!secretMayTravel(url))
        return then(notSentReply());
    beginRequest();
    HttpPostForm(this, url, body, kListReplyLimit, [this, then](const QString &reply) {
        afterFetch([this, then, reply] {
            endRequest();
            then(reply);
        });
    });
}

// Queued on this window: once the fetch callback returns, the step runs on the next event loop
// turn, and not at all if the window is gone.
void TFRoutedesk::afterFetch(std::function<void()> step)
{
    // A reply's boxes and its save dialog come once the fetch's callback has
    // returned, never inside it.
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

// Replaces all rows. Points and file number align right, the date centred, and the date column is
// refitted to the new dates.
void TFRoutedesk::showRows(const QList<FileRow> &rows)
{
    ListView->clear();
    for (const FileRow &r : rows) {
        // A title is shown, logged and proposed as a name without the
        // characters that hide or turn it ("\u202Egnp.exe" would read "exe.png").
        auto *item = new QTreeWidgetItem(ListView, {platform::WithoutHiddenCharacters(r.title), r.points, r.date,
                                                    r.fileNumber});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignCenter);
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    }
    ListView->resizeColumnToContents(2);
}

// Rebuilds the rows from the texts shown, sorts them by the shared state and shows them again. The
// current row is found again by its file number in column 3.
void TFRoutedesk::sortList()
{
    QList<FileRow> rows;
    QString selected;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = ListView->topLevelItem(i);
        rows.append({it->text(0), it->text(1), it->text(2), it->text(3)});
    }
    // Placeholder rows have no file number, so nothing is reselected after them.
    if (const QTreeWidgetItem *cur = ListView->currentItem())
        selected = cur->text(3);
    SortRows(rows, ListSort());
    showRows(rows);
    for (int i = 0; !selected.isEmpty() && i < ListView->topLevelItemCount(); ++i)
        if (ListView->topLevelItem(i)->text(3) == selected)
            ListView->setCurrentItem(ListView->topLevelItem(i));
}

void TFRoutedesk::bringToFront()
{
    raise();
    activateWindow();
}

// Shows a placeholder row at once, through repaint and event processing, and disables the file
// actions until a list arrives. Missing login or address only changes the placeholder's text; no
// request is made.
void TFRoutedesk::BRefreshClick()
{
    log(QStringLiteral("---------------"));
    log(QStringLiteral("Getting list..."));
    ListView->clear();
    new QTreeWidgetItem(ListView, {tr8("Getting data from server...")});
    ListView->repaint();
    platform::ProcessMessages();
    setActionsEnabled(false);
    if (EUserID->text().isEmpty() || ESecret->text().isEmpty()) {
        ListView->topLevelItem(0)->setText(0, tr8("Login data required."));
        return;
    }
    if (!requestUrl("get_fields.php").isValid()) {
        ListView->topLevelItem(0)->setText(0, tr8("Service address required: enter it under \"Set Login data...\"."));
        return;
    }
    HttpGet(requestUrl("get_fields.php"), kListReplyLimit, [this](const QString &reply) { listArrived(reply); });
}

// Failed and refused replies add rows below the placeholder, and the file actions stay disabled. A
// bad format replaces the list with one error row. Only a good list enables the actions.
void TFRoutedesk::listArrived(const QString &reply)
{
    const ListReply list = ParseListReply(reply);
    if (list.result == ListReply::Failed) {
        new QTreeWidgetItem(ListView, {tr8("Error receiving data from server!")});
        new QTreeWidgetItem(ListView, {shown(reply)});
        return;
    }
    if (list.result == ListReply::Refused) {
        // The service's words, shown as its refusal: no row a button acts on.
        new QTreeWidgetItem(ListView, {tr8("The service refused:")});
        new QTreeWidgetItem(ListView, {ShownRefusal(reply)});
        bringToFront();
        return;
    }
    ListView->clear();
    if (list.result == ListReply::BadFormat) {
        new QTreeWidgetItem(ListView, {tr8("ERROR: Format incompatible")});
    } else {
        showRows(list.rows);
        // Tells the shared sort state a fresh list arrived before the rows are sorted by it.
        ListSort().AfterRefresh();
        sortList();
        setActionsEnabled(true);
    }
    bringToFront();
}

// True only for a selected current row with both a file number and a title. Message rows have no
// file number. The log is cleared whenever a selected row exists, even when false is returned.
bool TFRoutedesk::takeSelectedFile(QString &id, QString &title)
{
    QTreeWidgetItem *row = ListView->currentItem();
    if (!row || !row->isSelected())
        return false;
    MDebug->clear();
    id = row->text(kColumnFileNumber);
    title = row->text(kColumnTitle);
    return !id.isEmpty() && !title.isEmpty();
}

void TFRoutedesk::BDownloadClick()
{
    QString id, title;
    if (!takeSelectedFile(id, title))
        return;
    log(QStringLiteral("Download: ") + title + QStringLiteral(": ") + id);
    HttpGet(requestUrl("get_wpl.php", id), kFileReplyLimit,
            [this, title](const QString &reply) { downloadArrived(title, reply); });
}

// Saves only on an Ok reply and only where the user picks. written turns true only when the
// conversion to bytes and the save both succeed, and with auto-open that accepts the window with
// FFileName set.
void TFRoutedesk::downloadArrived(const QString &title, const QString &reply)
{
    const DownloadReply download = ParseDownloadReply(reply);
    bool written = false;
    if (IsErrorReply(reply) || reply.isEmpty()) {
        // The line failed (or the service refused): one message, nothing saved.
        platform::ShowMessage(this, tr8("The download failed; no file was saved.") + QLatin1Char('\n') + shown(reply),
                              QStringLiteral("Route-Desk"), platform::MsgIcon::Error);
    } else if (download.result == DownloadReply::Refused || download.result == DownloadReply::Empty) {
        // Nothing to save: the user hears why, the window stays.
        log(QStringLiteral("Download error!"));
        const QString why = download.result == DownloadReply::Empty ? tr8("The service sent an empty file.")
                                                                     : ShownRefusal(reply);
        platform::ShowMessage(this, tr8("The download failed; no file was saved.") + QLatin1Char('\n') + why,
                              QStringLiteral("Route-Desk"), platform::MsgIcon::Error);
    } else if (download.result == DownloadReply::Ok) {
        // The service's title is only a proposal: a plain name in the folder
        // the dialog starts in; the user picks the place.
        const QFileInfo start(FCaptionText);
        // FCaptionText doubles as the dialog's start folder when it names one; otherwise the home
        // folder is used.
        const QString folder = start.isDir() ? start.absoluteFilePath() : QDir::homePath();
        const QString path = platform::Dialogs().SaveFileName(this, QString(),
            QDir(folder).filePath(ProposedFileName(title)), platform::QtFileFilter(QLatin1String(kWplFilter)),
            QStringLiteral("wpl"));
        if (!path.isEmpty()) {
            QString why;
            // A character without a Windows-1252 code fills why, and then nothing is written.
            const QByteArray bytes = DownloadFileBytes(download.lines, &why);
            if (why.isEmpty() && platform::SaveFileWhole(path, bytes, &why)) {
                FFileName = QFileInfo(path).absoluteFilePath();
                written = true;
            } else {
                platform::ShowMessage(this, tr8("Cannot write the file:") + QLatin1Char('\n') + path + QLatin1Char('\n') + why,
                                      QStringLiteral("ERROR"), platform::MsgIcon::Error);
            }
        }
    }
    if (written && ChkAutoOpen->isChecked()) {
        accept();
        return;
    }
    bringToFront();
}

// A cancelled file dialog sends nothing. An accepted upload refreshes the list, which logs itself;
// any other reply is logged and shown.
void TFRoutedesk::BUploadClick()
{
    const QString path = platform::Dialogs().OpenFileName(this, QString(), QString(),
                                                          platform::QtFileFilter(QLatin1String(kWplFilter)));
    if (path.isEmpty())
        return;
    MDebug->clear();
    log(QStringLiteral("Upload"));
    HttpPostFile(requestUrl("put_wpl.php"), path, [this](const QString &reply) {
        if (UploadAccepted(reply)) {
            BRefreshClick();
        } else {
            log(shown(reply));
            platform::ShowMessage(this, QStringLiteral("File contains errors:\n") + shown(reply),
                                  QStringLiteral("File upload error"), platform::MsgIcon::Error);
        }
        bringToFront();
    });
}

void TFRoutedesk::BDeleteClick()
{
    QString id, title;
    if (!takeSelectedFile(id, title))
        return;
    log(QStringLiteral("Delete: ") + title + QStringLiteral(": ") + id);
    // The list is fetched again only when the reply is not an error.
    HttpGet(requestUrl("delete_wpl.php", id), kListReplyLimit, [this](const QString &reply) {
        if (!IsErrorReply(reply))
            BRefreshClick();
        bringToFront();
    });
}

// Opens the web page that the service's reply names for the selected file. A reply without a page
// path, or a path that gives no valid URL on the stored web address, shows the reply as an error.
void TFRoutedesk::BEditOnlineClick()
{
    QTreeWidgetItem *row = ListView->currentItem();
    if (!row || !row->isSelected() || row->text(kColumnFileNumber).isEmpty())
        return;
    HttpGet(requestUrl("edit_wpl.php", row->text(kColumnFileNumber)), kListReplyLimit, [this](const QString &reply) {
        const std::optional<QString> page = EditPagePath(reply);
        // Only a page of the service's own web site is opened.
        const QUrl url = page ? WebPageUrl(m_addresses, *page) : QUrl();
        if (!url.isValid()) {
            platform::ShowMessage(this, shown(reply), QStringLiteral("Server error"), platform::MsgIcon::Error);
            return;
        }
        platform::OpenWebAddress(this, url.toString());
    });
}

// Opens the dashboard of the stored web site; without a usable web address nothing happens.
void TFRoutedesk::Image1Click()
{
    const QUrl url = WebPageUrl(m_addresses, QStringLiteral("/dashboard"));
    if (url.isValid())
        platform::OpenWebAddress(this, url.toString());
}

// m_login marks the open dialog. The dialog starts with the window's hidden login and, when
// m_login is still set after the modal run, its edits are copied back after OK or Cancel. Cancel's
// edits hold the values of its last paint. The addresses are reloaded and the list fetched every
// time.
void TFRoutedesk::BLoginClick()
{
    // One login dialog at a time: the open one reads the clipboard itself.
    if (m_login)
        return;
    // A pending first-paint timer would otherwise open the dialog again after this one.
    Timer1->stop();
    auto *dialog = new TFLogin(this, MultiLang1);
    m_login = dialog;
    dialog->EUserID->setText(EUserID->text());
    dialog->ESecret->setText(ESecret->text());
    platform::ShowModal(dialog);
    if (m_login) {
        EUserID->setText(dialog->EUserID->text());
        ESecret->setText(dialog->ESecret->text());
    }
    delete dialog;
    refreshAddresses();
    BRefreshClick();
}

void TFRoutedesk::JvClipboardMonitor1Change()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // Acts only for a visible window and clipboard text carrying a login marker. The dialog, once
    // open, reads the text itself.
    if (!clipboard || !isVisible() || !HasLoginMarker(clipboard->text()))
        return;
    // This window's monitor is cut, so later clipboard changes no longer queue the dialog from
    // here.
    QObject::disconnect(m_clipboardMonitor);
    // Not inside the clipboard's signal: the dialog runs a loop of its own.
    QTimer::singleShot(0, this, &TFRoutedesk::BLoginClick);
}

void TFRoutedesk::ListViewColumnClick(int column)
{
    // The shared state records the clicked column, and the list is then sorted by it.
    ListSort().ColumnClicked(column);
    sortList();
}

void TFRoutedesk::FormMouseUp(Qt::MouseButton button)
{
    if (button != Qt::RightButton)
        return;
    // The relayout gives the list the log's space or takes it back.
    MDebug->setVisible(!MDebug->isVisible());
    layoutControls();
}

#include "moc_UMain.cpp"
