/*
 * Builds the login dialog: the user ID and secret in one framed group, the service's script and
 * web addresses in another, and OK, website and Cancel buttons. Every paint copies the two login
 * edits into shared strings and queues one read of the clipboard; every clipboard change reads it
 * too. A login text found there fills the edits, after a yes question when it would replace
 * different data already typed. OK stores the addresses and closes only when each is empty or
 * valid and the save succeeds. Cancel puts back the values of the most recent paint, then closes.
 * ShapeDialog gives the main window the same frame.
 */
#include "ULogin.h"

#include "routedesk/model/LoginText.h"
#include "routedesk/model/StoredLogin.h"

#include "common/translation/MultiLang.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/widgets/HelpPages.h"
#include "platform/widgets/OnScreen.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <initializer_list>

namespace routedesk {
// A function-local static, so one value is shared by every login dialog and outlives each of them.
// FormPaint writes it and CancelBtnClick reads it; SavedSecret below works the same way.
QString &SavedUserID()
{
    static QString value;
    return value;
}
QString &SavedSecret()
{
    static QString value;
    return value;
}
} // namespace routedesk

using namespace routedesk;

// Fixes the size to the given client size; a later platform::FixSizeForContents call may change
// it. The white window colour only shows because background auto-fill is switched on first.
void routedesk::ShapeDialog(QDialog *dialog, const QString &caption, QSize clientSize)
{
    dialog->setWindowTitle(caption);
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint);
    dialog->setFixedSize(clientSize);
    dialog->setAutoFillBackground(true);
    QPalette pal = dialog->palette();
    pal.setColor(QPalette::Window, Qt::white);
    dialog->setPalette(pal);
    dialog->setFont(QFont(QStringLiteral("Tahoma")));
}

namespace {
// The planned client size. The layout and FixSizeForContents may grow it to fit the font.
constexpr int kLoginWidth = 436;
// The form's 247, and the service addresses below the login.
constexpr int kLoginHeight = 402;
// The caption of the library's plain message boxes.
const char *const kLibraryTitle = "Route-Desk";
} // namespace

// Builds every widget, fills the address edits from storage and wires the buttons and the
// clipboard. FormCreate runs last, once all widgets and their texts exist.
TFLogin::TFLogin(QWidget *parent, TMultiLang *translator)
    : QDialog(parent)
    , m_translator(translator)
{
    setObjectName(QStringLiteral("FLogin"));
    ShapeDialog(this, QStringLiteral("Route-Desk API Access"), QSize(kLoginWidth, kLoginHeight));
    const QPalette pal = palette();
    const QFont tahoma = font();

    // With no stored web address, both notes name the site in words instead of by its address.
    const QString site = LoadAddresses().ServiceWebAddress.isEmpty() ? QStringLiteral("the Route-Desk web site")
                                                                     : LoadAddresses().ServiceWebAddress;
    QFont noteFont = tahoma;
    noteFont.setItalic(true);
    QPalette notePal = pal;
    notePal.setColor(QPalette::WindowText, platform::colors::kMaroon);
    // Each note is a word-wrapped italic maroon label, so both notes look alike.
    const auto note = [&](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        l->setFont(noteFont);
        l->setPalette(notePal);
        return l;
    };
    LNote1 = note("LNote1", QStringLiteral("To upload, download or edit WPL files online you need an account on ") + site
                                + QStringLiteral("."));
    LNote2 = note("LNote2", QStringLiteral("You find your access data in your profile on ") + site + QStringLiteral("."));

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::StyledPanel);
    QFont bold = tahoma;
    bold.setBold(true);
    QFont heading = bold;
    heading.setUnderline(true);
    LHeading = new QLabel(QStringLiteral("Route-Desk API Access"), Bevel1);
    LHeading->setObjectName(QStringLiteral("LHeading"));
    LHeading->setFont(heading);
    LUserID = new QLabel(QStringLiteral("UserID:"), Bevel1);
    LUserID->setObjectName(QStringLiteral("LUserID"));
    LUserID->setFont(bold);
    EUserID = new QLineEdit(Bevel1);
    EUserID->setObjectName(QStringLiteral("EUserID"));
    LSecret = new QLabel(QStringLiteral("Secret:"), Bevel1);
    LSecret->setObjectName(QStringLiteral("LSecret"));
    LSecret->setFont(bold);
    ESecret = new QLineEdit(Bevel1);
    ESecret->setObjectName(QStringLiteral("ESecret"));
    // The secret shows as dots. It is still read in plain text by FormPaint and the clipboard
    // code.
    ESecret->setEchoMode(QLineEdit::Password);

    Bevel2 = new QFrame(this);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setFrameShape(QFrame::StyledPanel);
    LAddresses = new QLabel(QStringLiteral("Route-Desk service addresses"), Bevel2);
    LAddresses->setObjectName(QStringLiteral("LAddresses"));
    LAddresses->setFont(heading);
    LScriptAddress = new QLabel(QStringLiteral("Script address (https://...):"), Bevel2);
    LScriptAddress->setObjectName(QStringLiteral("LScriptAddress"));
    LScriptAddress->setFont(bold);
    EServiceScriptAddress = new QLineEdit(Bevel2);
    EServiceScriptAddress->setObjectName(QStringLiteral("EServiceScriptAddress"));
    LWebAddress = new QLabel(QStringLiteral("Web site (https://...):"), Bevel2);
    LWebAddress->setObjectName(QStringLiteral("LWebAddress"));
    LWebAddress->setFont(bold);
    EServiceWebAddress = new QLineEdit(Bevel2);
    EServiceWebAddress->setObjectName(QStringLiteral("EServiceWebAddress"));
    LPlainWarning = new QLabel(Bevel2);
    LPlainWarning->setObjectName(QStringLiteral("LPlainWarning"));
    LPlainWarning->setWordWrap(true);
    LPlainWarning->setPalette(notePal);
    // The stored addresses are set before textChanged is connected, so filling them fires no
    // warning. The single explicit call below does that instead.
    const ServiceAddresses stored = LoadAddresses();
    EServiceScriptAddress->setText(stored.ServiceScriptAddress);
    EServiceWebAddress->setText(stored.ServiceWebAddress);
    for (QLineEdit *e : {EServiceScriptAddress, EServiceWebAddress}) {
        e->setPlaceholderText(QStringLiteral("https://"));
        connect(e, &QLineEdit::textChanged, this, &TFLogin::ShowAddressWarning);
    }
    ShowAddressWarning();

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    // Enter presses OK. The other buttons are not auto-default, so focusing them does not take
    // Enter away from OK.
    OKBtn->setDefault(true);
    Button1 = new QPushButton(QStringLiteral("Go to Route-Desk website..."), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    // A failed save has already shown its message, and the dialog stays open for a correction.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (SaveServiceAddresses())
            accept();
    });
    connect(Button1, &QPushButton::clicked, this, &TFLogin::Button1Click);
    // Cancel restores the edits before rejecting, so a caller reading the edits afterwards gets
    // the values of the most recent paint.
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        CancelBtnClick();
        reject();
    });
    // Laid out in lines of the font: a larger font makes the window larger.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 4, 10, 10);
    outer->addWidget(LNote1);
    outer->addWidget(LNote2);
    // Puts the given widgets, top to bottom, into a vertical layout inside the frame, then adds
    // the frame to the outer column.
    const auto fill = [outer](QFrame *bevel, std::initializer_list<QWidget *> parts) {
        auto *inside = new QVBoxLayout(bevel);
        inside->setContentsMargins(10, 6, 10, 4);
        for (QWidget *part : parts)
            inside->addWidget(part);
        outer->addWidget(bevel);
    };
    fill(Bevel1, {LHeading, LUserID, EUserID, LSecret, ESecret});
    fill(Bevel2, {LAddresses, LScriptAddress, EServiceScriptAddress, LWebAddress, EServiceWebAddress, LPlainWarning});
    outer->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(CancelBtn);
    outer->addLayout(buttons);
    for (QPushButton *b : {OKBtn, CancelBtn})
        b->setMinimumWidth(90);
    // Sizes the window again now that the layout holds every widget.
    platform::FixSizeForContents(this, QSize(kLoginWidth, kLoginHeight));

    // Tab runs through the four edits in reading order and then reaches OK.
    setTabOrder(EUserID, ESecret);
    setTabOrder(ESecret, EServiceScriptAddress);
    setTabOrder(EServiceScriptAddress, EServiceWebAddress);
    setTabOrder(EServiceWebAddress, OKBtn);

    // The connection is kept so the destructor can cut exactly this link to the application-wide
    // clipboard.
    if (auto *clipboard = QGuiApplication::clipboard())
        m_clipboardMonitor = connect(clipboard, &QClipboard::dataChanged, this, &TFLogin::JvClipboardMonitor1Change);
    FormCreate();
}

TFLogin::~TFLogin()
{
    // The clipboard outlives the dialog; this stops its signal from calling into a destroyed
    // dialog.
    QObject::disconnect(m_clipboardMonitor);
}

void TFLogin::FormCreate()
{
    if (m_translator)
        m_translator->TranslateForm(this);
}

// The base paint runs first, and FormPaint then runs on every paint of the dialog.
void TFLogin::paintEvent(QPaintEvent *e)
{
    QDialog::paintEvent(e);
    FormPaint();
}

// Records the current edits as the values Cancel will restore. It then queues at most one
// clipboard read however many paints arrive before that read runs.
void TFLogin::FormPaint()
{
    SavedUserID() = EUserID->text();
    SavedSecret() = ESecret->text();
    // The message box of a login text does not open inside a paint.
    if (!m_readQueued) {
        // The flag is cleared inside the queued call, so a paint after the read queues a new one.
        m_readQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_readQueued = false;
            ReadClipboardLogin();
        });
    }
}

// Reached from the clipboard's dataChanged signal.
void TFLogin::JvClipboardMonitor1Change()
{
    ReadClipboardLogin();
}

// Puts back the values that SavedUserID and SavedSecret got at the most recent paint.
void TFLogin::CancelBtnClick()
{
    EUserID->setText(SavedUserID());
    ESecret->setText(SavedSecret());
}

// Uses the addresses as typed, trimmed, not the stored ones, so the profile page can be opened
// before OK. An unusable web address gives a warning and nothing opens.
void TFLogin::Button1Click()
{
    const ServiceAddresses typed{EServiceScriptAddress->text().trimmed(), EServiceWebAddress->text().trimmed()};
    const QUrl url = WebPageUrl(typed, QStringLiteral("/profile"));
    if (!url.isValid()) {
        platform::ShowMessage(this, QStringLiteral("Please enter the web site's address (https://...) first."),
                              QLatin1String(kLibraryTitle), platform::MsgIcon::Warning);
        return;
    }
    platform::OpenWebAddress(this, url.toString());
}

// Shows the warning when at least one of the two addresses is plain http, and clears it otherwise.
// An invalid or empty address gives no warning here.
void TFLogin::ShowAddressWarning()
{
    const bool plain = CheckServiceAddress(EServiceScriptAddress->text()) == AddressKind::Plain
        || CheckServiceAddress(EServiceWebAddress->text()) == AddressKind::Plain;
    LPlainWarning->setText(plain ? QStringLiteral("Warning: an http address is not encrypted; your secret would "
                                                  "travel readable. Use https where the service offers it.")
                                 : QString());
    // The warning's lines, as many as the font needs.
    if (layout())
        platform::FixSizeForContents(this, QSize(kLoginWidth, kLoginHeight));
}

bool TFLogin::SaveServiceAddresses()
{
    const ServiceAddresses typed{EServiceScriptAddress->text().trimmed(), EServiceWebAddress->text().trimmed()};
    for (const QString &address : {typed.ServiceScriptAddress, typed.ServiceWebAddress}) {
        if (!address.isEmpty() && CheckServiceAddress(address) == AddressKind::Invalid) {
            platform::ShowMessage(this,
                                  QStringLiteral("This is no web address (http:// or https:// and a host name):\n")
                                      + address,
                                  QLatin1String(kLibraryTitle), platform::MsgIcon::Error);
            return false;
        }
    }
    QString why;
    if (!SaveAddresses(typed, &why)) {
        platform::ShowMessage(this, QStringLiteral("The addresses could not be saved:\n") + why, QLatin1String(kLibraryTitle),
                              platform::MsgIcon::Error);
        return false;
    }
    return true;
}

// Takes a login text from the clipboard into the edits. A text that fails to parse is ignored. The
// m_reading guard also keeps the message boxes' own event loops from starting a second read.
void TFLogin::ReadClipboardLogin()
{
    // Emptying the clipboard below reports a change again.
    if (m_reading)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    const QString text = clipboard->text();
    if (text.isEmpty())
        return;
    // Parsing comes before the refused check, so text that is not a login text never changes
    // m_refusedText.
    const std::optional<LoginData> login = ParseLoginText(text);
    if (!login)
        return;
    // A text that the user refused stays refused while it is on the clipboard.
    if (text == m_refusedText)
        return;
    m_reading = true;
    // Anything may put a login text on the clipboard: login data the user has
    // already are replaced only when the user agrees.
    const bool replaces = (!EUserID->text().isEmpty() || !ESecret->text().isEmpty())
        && (EUserID->text() != login->userId || ESecret->text() != login->secret);
    if (replaces
        && platform::ShowMessage(this, QStringLiteral("Replace your Route-Desk login data with those from the clipboard?\n\nUserID: ")
                                           + login->userId,
                                 QLatin1String(kLibraryTitle), platform::MsgIcon::Question, platform::MB_YESNO)
               != platform::IDYES) {
        // Remembered so the repeated reads from paints and clipboard signals do not ask again.
        // Another login text on the clipboard is asked about anew.
        m_refusedText = text;
        m_reading = false;
        return;
    }
    EUserID->setText(login->userId);
    ESecret->setText(login->secret);
    // Once taken, the clipboard is emptied, so the next paint's read finds no text and returns
    // early.
    clipboard->clear();
    platform::ShowMessage(this, QStringLiteral("API login data added."), QLatin1String(kLibraryTitle),
                          platform::MsgIcon::None);
    m_reading = false;
}

#include "moc_ULogin.cpp"
