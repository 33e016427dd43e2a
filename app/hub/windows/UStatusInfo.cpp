/*
 * Implements a tool dialog that asks one board for its version record with a 'v' frame and lists
 * the version line, error code line and translated error texts of the 'V' answer. Each show or
 * Refresh clears the text, subscribes to 'V' through SetAwaitingVersion(true) and sends the
 * request. The matching answer fills the global StatusRecord and ends the subscription, as does a
 * non-spontaneous hide. Follow keeps StatusTarget in step with a StatusChoice's Chosen signal, and
 * the destructor resets FStatusInfo when it points at this window.
 */
#include "UStatusInfo.h"

#include "hub/model/HubNeeds.h"
#include "hub/model/BoardSwitching.h"
#include "hub/model/BoardVersions.h"
#include "hub/model/StatusChoice.h"

#include "common/translation/MultiLang.h"
#include "platform/widgets/HelpPages.h"
#include "platform/widgets/OnScreen.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFStatusInfo *FStatusInfo = nullptr;

// Built once at static initialisation, one name per address from 0 to kMaxStatusTarget inclusive,
// so StatusTarget must be clamped before it indexes this list.
const QStringList StatusBoardNames = [] {
    QStringList names;
    for (std::uint8_t a = 0; a <= hub::kMaxStatusTarget; ++a)
        names << hub::StatusBoardName(a);
    return names;
}();

std::array<std::uint8_t, hub::StatusRecord::kSize> StatusRecord{};

namespace {
constexpr int kStatusWidth = 436;
constexpr int kStatusHeight = 400;
const QString kErrorCodesPage = QStringLiteral("ErrorCodes/");
} // namespace

TFStatusInfo::TFStatusInfo(QWidget *parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName("FStatusInfo");
    setWindowTitle("Status-Information");
    auto *root = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    QFont bold = Memo1->font();
    bold.setBold(true);
    Memo1->setFont(bold);
    root->addWidget(Memo1, 1);
    auto *buttons = new QHBoxLayout;
    BRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    BRefresh->setObjectName("BRefresh");
    BHelp = new QPushButton(QStringLiteral("Help (Wiki)..."), this);
    BHelp->setObjectName("BHelp");
    BClose = new QPushButton(QStringLiteral("Close"), this);
    BClose->setObjectName("BClose");
    // Only Close keeps auto-default, so focusing Refresh or Help does not make either the button
    // that Return presses.
    for (QPushButton *b : {BRefresh, BHelp})
        b->setAutoDefault(false);
    buttons->addWidget(BRefresh);
    buttons->addWidget(BHelp);
    buttons->addStretch();
    buttons->addWidget(BClose);
    root->addLayout(buttons);
    resize(kStatusWidth, kStatusHeight);
    connect(BRefresh, &QPushButton::clicked, this, [this] { BRefreshClick(); });
    connect(BHelp, &QPushButton::clicked, this, [this] { BHelpClick(); });
    connect(BClose, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // Attaches at once if the hub already has a link; otherwise nothing is sent until AttachLink
    // is called.
    if (boardlink::FrameLink *link = hub::Needs().Link())
        AttachLink(link);
    TranslateWindow(this);
}

TFStatusInfo::~TFStatusInfo()
{
    if (FStatusInfo == this)
        FStatusInfo = nullptr;
}

void TFStatusInfo::AttachLink(boardlink::FrameLink *link)
{
    m_link = link;
    m_handlers.Attach(link);
    // Re-applies the current waiting state, so a pending 'V' subscription is made again on the new
    // link.
    SetAwaitingVersion(AwaitingVersion);
}

void TFStatusInfo::Follow(const hub::StatusChoice &choice)
{
    // The same choice a second time is ignored, so its Chosen signal is not connected twice.
    if (m_choice == &choice)
        return;
    m_choice = &choice;
    StatusTarget = choice.Board();
    connect(&choice, &hub::StatusChoice::Chosen, this, [this](std::uint8_t board) { StatusTarget = board; });
}

void TFStatusInfo::SetAwaitingVersion(bool on)
{
    // While it waits, the window owns the version answers; the hub gets them
    // again afterwards.
    AwaitingVersion = on;
    // Clearing first means two calls with true still leave a single 'V' handler.
    m_handlers.Clear();
    if (on)
        m_handlers.Subscribe({'V'}, [this](boardlink::FramePayload p, std::uint8_t a) { HandleVersionReply(p, a); });
}

// m_link is a QPointer, so once the link is destroyed the text passes through untranslated.
QString TFStatusInfo::tr_(const QString &text) const { return m_link ? m_link->Tr(text) : text; }

void TFStatusInfo::addLine(const QString &line) { Memo1->appendPlainText(line); }

void TFStatusInfo::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only shows caused by the application, not by the window system, centre the window and start
    // a new request.
    if (e->spontaneous())
        return;
    platform::CentreOnScreen(this);
    FormShow();
}

void TFStatusInfo::hideEvent(QHideEvent *e)
{
    QDialog::hideEvent(e);
    // A request nobody answered must not keep the hub from its version
    // answers once the window is gone.
    if (!e->spontaneous())
        SetAwaitingVersion(false);
}

void TFStatusInfo::FormShow()
{
    SetAwaitingVersion(true);
    // Clamped before it indexes StatusBoardNames and goes out as the request's address.
    StatusTarget = hub::LimitStatusTarget(StatusTarget);
    Memo1->clear();
    addLine(tr_("Requesting status information from") + QStringLiteral(" ") + StatusBoardNames[StatusTarget] + QStringLiteral("..."));
    if (m_link)
        m_link->SendFrame('v', StatusTarget);
}

void TFStatusInfo::HandleVersionReply(boardlink::FramePayload record, std::uint8_t address)
{
    // The subscription stays, so the answer of the asked board can still arrive after a wrong one.
    if (address != StatusTarget) {
        addLine(tr_("### ERROR: Response from wrong target. No information available."));
        return;
    }
    const auto rec = hub::StatusRecord::Parse(record);
    // A record that does not parse is ignored and the window keeps waiting.
    if (!rec)
        return;
    StatusRecord = rec->bytes;
    addLine(hub::StatusVersionLine(*rec));
    addLine(hub::StatusErrorCodeLine(*rec));
    addLine(QString());
    for (const QString &text : hub::StatusErrorTexts(StatusTarget, *rec))
        addLine(tr_(text));
    // Later 'V' answers go back to the hub's own decoder.
    SetAwaitingVersion(false);
}

void TFStatusInfo::BHelpClick()
{
    // The page is opened with tr_ as translator, so its texts follow the link's language.
    platform::OpenHelpPage(hub::HelpPathText, kErrorCodesPage, [this](const QString &t) { return tr_(t); });
}

#include "moc_UStatusInfo.cpp"
