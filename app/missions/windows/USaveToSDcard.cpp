/*
 * Shows a small dialog that asks the WayBoard to save the waypoint list as a file numbered 1..99
 * on its card, under a given name and overwrite choice. Clicking the button checks the name,
 * builds the request with missions helpers and passes it to Commands.SaveToCard. The board's 'I'
 * frames come back through the link subscription into Commands.SaveReplyArrived. The SaveToCard
 * callback re-enables the button and turns the outcome into a message, which may also close the
 * dialog.
 */
#include "USaveToSDcard.h"

#include "missions/model/MissionsNeeds.h"
#include "NavCommandLook.h"

#include "common/translation/MultiLang.h"
#include "platform/Dialogs.h"
#include "platform/InitSteps.h"
#include "platform/widgets/OnScreen.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFSaveToSDcard *FSaveToSDcard = nullptr;

using missions::Tr;

TFSaveToSDcard::TFSaveToSDcard(QWidget *parent)
    : QDialog(parent)
    , Commands(this)
{
    setObjectName("FSaveToSDcard");
    platform::ShowInitStep(4, "SaveToSD");
    setWindowTitle(QStringLiteral("Save Waypoints"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    build();
    TranslateWindow(this);
    platform::FixSizeForContents(this, QSize(243, 176));
    // Replies arrive as 'I' frames from the WayBoard and are passed straight to Commands, which
    // matches them to the pending save.
    m_handlers.Attach(missions::Needs().Link());
    m_handlers.Subscribe({'I', boardlink::Sender::WayBoard}, [this](boardlink::FramePayload p) { HandleSaveReply(p); });
}

void TFSaveToSDcard::build()
{
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EIndex = new QSpinBox(this);
    EIndex->setObjectName("EIndex");
    EIndex->setRange(1, 99);
    EIndex->setValue(1);
    EName = new QLineEdit(QStringLiteral("noname"), this);
    EName->setObjectName("EName");
    // The length limit comes from missions::kWplNameChars, so the edit cannot exceed it.
    EName->setMaxLength(missions::kWplNameChars);
    form->addRow(new QLabel(QStringLiteral("Index"), this), EIndex);
    form->addRow(new QLabel(QStringLiteral("Name"), this), EName);
    outer->addLayout(form);
    CBOverwrite = new QCheckBox(QStringLiteral("Overwrite existing file on SD card"), this);
    CBOverwrite->setObjectName("CBOverwrite");
    CBOverwrite->setChecked(true);
    outer->addWidget(CBOverwrite);
    BStartSending = new QPushButton(QStringLiteral("Save To SD card..."), this);
    BStartSending->setObjectName("BStartSending");
    // As the default button, Enter in either field starts the save.
    BStartSending->setDefault(true);
    connect(BStartSending, &QPushButton::clicked, this, &TFSaveToSDcard::BStartSendingClick);
    outer->addWidget(BStartSending);
    missions::ApplyDarkLook(this);
}

void TFSaveToSDcard::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFSaveToSDcard::FormShow()
{
    raise();
    activateWindow();
}

void TFSaveToSDcard::BStartSendingClick()
{
    if (Commands.Busy())
        return;
    // The name is checked before anything is sent; the problem text is shown as WplSaveNameProblem
    // returns it, without translation here.
    if (const QString problem = missions::WplSaveNameProblem(EName->text()); !problem.isEmpty()) {
        platform::ShowMessage(this, problem, Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
        return;
    }
    const QByteArray request = missions::WplSaveRequest(EIndex->value(), CBOverwrite->isChecked(), EName->text());
    // The button stays disabled until the callback runs, so a second request cannot be started
    // meanwhile.
    BStartSending->setEnabled(false);
    Commands.SaveToCard(request, [this](const missions::SaveOutcome &outcome) {
        BStartSending->setEnabled(true);
        showOutcome(outcome);
    });
}

void TFSaveToSDcard::HandleSaveReply(boardlink::FramePayload payload)
{
    Commands.SaveReplyArrived(payload);
}

void TFSaveToSDcard::showOutcome(const missions::SaveOutcome &outcome)
{
    using missions::SaveOutcome;
    // Every failure except SendFailedWithMessage gets the generic failure message; that case shows
    // nothing more.
    switch (outcome.kind) {
    case SaveOutcome::SendFailedWithMessage:
        return;   // the send has said why
    case SaveOutcome::SendFailed:
    case SaveOutcome::NoReply:
    case SaveOutcome::LineLost:
        platform::ShowMessage(this, Tr(QString::fromLatin1(missions::kCommandFailedText)), Tr(QStringLiteral("ERROR")),
                              platform::MsgIcon::Error);
        return;
    case SaveOutcome::Replied:
        break;
    }
    // The reply's index is compared with the index now in the edit. An empty result means nothing
    // is shown, and a reply marked closes also closes the dialog.
    const std::optional<missions::SaveReplyText> m = missions::SaveReplyMessage(outcome.index, outcome.result, EIndex->value());
    if (!m)
        return;
    platform::ShowMessage(this, m->text, m->caption, m->information ? platform::MsgIcon::Information : platform::MsgIcon::Error);
    if (m->closes)
        close();
}

#include "moc_USaveToSDcard.cpp"
