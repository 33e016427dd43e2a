/*
 * Shows the altitude sensor's temperature compensation, a single WayBoard parameter, and writes it
 * over the board link. Each show that code requests sends a read request and turns Write off. The
 * reply arrives through the 'J' subscription whose first byte is 0xFF. It fills the spin box and
 * turns Write back on. Write first asks the user to confirm, then sends the spin box value as a
 * signed 16-bit write, reusing the same Request object.
 */
#include "USettingTemperature.h"

#include "settings/model/SettingsNeeds.h"

#include "common/translation/MultiLang.h"
#include "platform/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

TFSettingTemperature *FSettingTemperature = nullptr;

using settings::Tr;

TFSettingTemperature::TFSettingTemperature(QWidget *parent, boardlink::FrameLink *link)
    : QDialog(parent)
{
    setObjectName("FSettingTemperature");
    setWindowTitle(QStringLiteral("Temperature settings"));

    auto *root = new QVBoxLayout(this);
    Label1 = new QLabel(
        QStringLiteral("Here you can modify the value for the temperature compensation of the altitude sensor."), this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    root->addWidget(Label1);
    auto *row = new QHBoxLayout;
    EValue = new QSpinBox(this);
    EValue->setObjectName("EValue");
    // The ±500 range keeps the value well inside the signed 16-bit range that BWriteClick casts it
    // to.
    EValue->setRange(kMinValue, kMaxValue);
    LUnit = new QLabel(QStringLiteral("cm/°C"), this);
    LUnit->setObjectName("LUnit");
    row->addWidget(EValue);
    row->addWidget(LUnit);
    row->addStretch();
    root->addLayout(row);
    auto *buttons = new QHBoxLayout;
    BWrite = new QPushButton(QStringLiteral("Write"), this);
    BWrite->setObjectName("BWrite");
    // Auto-default is off on both buttons, so pressing Enter in the value field neither writes nor
    // closes.
    BWrite->setAutoDefault(false);
    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName("Button1");
    Button1->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(BWrite);
    buttons->addWidget(Button1);
    root->addLayout(buttons);

    resize(kClientWidth, kClientHeight);

    connect(BWrite, &QPushButton::clicked, this, [this] { BWriteClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    // This falls back to the shared link when none is passed. That link may still be null, in
    // which case FormShow attaches it later.
    AttachLink(link ? link : settings::Needs().Link());
    FormCreate();
}

TFSettingTemperature::~TFSettingTemperature()
{
    // The global is cleared only while it still points at this dialog, so destroying another
    // instance leaves it alone.
    if (FSettingTemperature == this)
        FSettingTemperature = nullptr;
}

void TFSettingTemperature::AttachLink(boardlink::FrameLink *link)
{
    m_handlers.Attach(link);
    // Only 'J' frames whose first byte is 0xFF reach this dialog; the general parameter dialog
    // takes the other 'J' frames.
    m_handlers.Subscribe({'J', boardlink::Sender::Any, 0xFF}, [this](boardlink::FramePayload p) { HandleTempReply(p); });
}

void TFSettingTemperature::FormCreate() { TranslateWindow(this); }

void TFSettingTemperature::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as restoring a minimized window; only
    // shows requested by code read the value again.
    if (!e->spontaneous())
        FormShow();
}

void TFSettingTemperature::FormShow()
{
    if (boardlink::FrameLink *link = settings::Needs().Link(); link && !m_handlers.Attached())
        AttachLink(link);
    Request.SetRead(settings::TempCompParamId);
    // Write stays off until a reply arrives, so a stale field value cannot be written before the
    // board's current one is known.
    BWrite->setEnabled(false);
    settings::SendWBParamRequest(m_handlers.Link(), Request);
}

void TFSettingTemperature::HandleTempReply(boardlink::FramePayload payload)
{
    const auto reply = settings::DecodeWBParamReply(payload);
    if (!reply)
        return;
    // Any reply that decodes turns Write back on, but only a reply for this parameter id changes
    // the field.
    BWrite->setEnabled(true);
    if (reply->id == settings::TempCompParamId)
        EValue->setValue(reply->value);
}

void TFSettingTemperature::BWriteClick()
{
    const int answer = platform::ShowMessage(
        this, Tr(QStringLiteral("You are going to write a new compensation value.\n\n\rContinue ?")),
        Tr(QStringLiteral("INFORMATION")), platform::MsgIcon::Information, platform::MB_YESNO);
    if (answer != platform::IDYES)
        return;
    Request.SetWrite(settings::TempCompParamId, std::int16_t(EValue->value()));
    setWindowTitle(QStringLiteral("Writing..."));
    BWrite->setEnabled(false);
    settings::SendWBParamRequest(m_handlers.Link(), Request);
    // Write is turned back on as soon as the request is sent, without waiting for a reply.
    BWrite->setEnabled(true);
}

void TFSettingTemperature::Button1Click() { close(); }

#include "moc_USettingTemperature.cpp"
