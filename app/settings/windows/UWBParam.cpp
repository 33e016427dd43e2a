/*
 * Reads and writes any numbered WayBoard parameter whose id is below the temperature
 * compensation's. The ID spin box, the value spin box and the Read and Write buttons all work
 * through one shared Request. Replies arrive on every 'J' frame except the temperature one, and
 * each reply overwrites both fields whatever was last asked. The name combo box and the ID stay in
 * step: picking a name sets the ID and reads it, and each ID change beeps and selects the matching
 * name, or the placeholder when the names list is shorter.
 */
#include "UWBParam.h"

#include "settings/model/SettingsNeeds.h"

#include "platform/widgets/ElidedLabel.h"
#include "platform/InitSteps.h"
#include "platform/widgets/SetFromCode.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>

TFWBParam *FWBParam = nullptr;

TFWBParam::TFWBParam(QWidget *parent, boardlink::FrameLink *link)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName("FWBParam");
    setWindowTitle(QStringLiteral("WB-Parameter"));
    platform::ShowInitStep(4, "WB Params");
    // Beep is a replaceable member; by default it sounds the system beep.
    Beep = [] { QApplication::beep(); };

    auto *grid = new QGridLayout(this);
    LID = new QLabel(QStringLiteral("ID"), this);
    LID->setObjectName("LID");
    EID = new QSpinBox(this);
    EID->setObjectName("EID");
    // The range stops one below the temperature parameter's id, so that parameter can be reached
    // only through its own dialog. The highest id here, 254, still fits the uint8_t cast in
    // BReadClick and BWriteClick.
    EID->setRange(0, settings::TempCompParamId - 1);
    LValue = new QLabel(QStringLiteral("Value"), this);
    LValue->setObjectName("LValue");
    // The board takes a signed 16-bit value: larger numbers are refused at
    // typing instead of arriving cut to their low 16 bits.
    EValue = new QSpinBox(this);
    EValue->setObjectName("EValue");
    EValue->setRange(settings::WBParamMin, settings::WBParamMax);
    CBParameter = new QComboBox(this);
    CBParameter->setObjectName("CBParameter");
    CBParameter->setMaxVisibleItems(kNameRows);
    CBParameter->setPlaceholderText(QStringLiteral("unknown"));
    // Names from wbparameter.txt: the box as wide whatever they are, each whole in its tip.
    platform::HoldComboWidth(CBParameter, 20);
    BRead = new QPushButton(QStringLiteral("Read"), this);
    BRead->setObjectName("BRead");
    BRead->setDefault(true);
    BWrite = new QPushButton(QStringLiteral("Write"), this);
    BWrite->setObjectName("BWrite");
    BWrite->setAutoDefault(false);

    grid->addWidget(LID, 0, 0);
    grid->addWidget(EID, 0, 1);
    grid->addWidget(CBParameter, 0, 2);
    grid->addWidget(LValue, 1, 0);
    grid->addWidget(EValue, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BRead);
    buttons->addWidget(BWrite);
    grid->addLayout(buttons, 1, 2);

    resize(kClientWidth, kClientHeight);

    const QStringList names = settings::Needs().WBParameterNames();
    // With no names loaded, the combo box stays empty and shows its placeholder "unknown".
    if (!names.isEmpty()) {
        platform::SetComboItems(CBParameter, names);
        platform::SetComboIndex(CBParameter, 0);
    }

    connect(BRead, &QPushButton::clicked, this, [this] { BReadClick(); });
    connect(BWrite, &QPushButton::clicked, this, [this] { BWriteClick(); });
    connect(CBParameter, &QComboBox::activated, this, [this](int i) { CBParameterChange(i); });
    // valueChanged also fires when code sets EID, from a name pick or a reply, so those paths beep
    // and resync the combo box too.
    connect(EID, &QSpinBox::valueChanged, this, [this] { EIDChange(); });

    AttachLink(link ? link : settings::Needs().Link());
}

TFWBParam::~TFWBParam()
{
    if (FWBParam == this)
        FWBParam = nullptr;
}

void TFWBParam::AttachLink(boardlink::FrameLink *link)
{
    m_handlers.Attach(link);
    // Every 'J' but the temperature compensation's (first byte 0xFF).
    m_handlers.Subscribe({'J', boardlink::Sender::Any, boardlink::kOtherFirstByte},
                         [this](boardlink::FramePayload p) { OnParameterReply(p); });
}

void TFWBParam::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // This attaches the shared link when the dialog was built before it existed; a link that is
    // already attached is kept.
    if (boardlink::FrameLink *link = settings::Needs().Link(); link && !m_handlers.Attached())
        AttachLink(link);
}

void TFWBParam::BReadClick()
{
    Request.SetRead(std::uint8_t(EID->value()));
    setWindowTitle(QStringLiteral("Reading..."));
    BRead->setEnabled(false);
    settings::SendWBParamRequest(m_handlers.Link(), Request);
    BRead->setEnabled(true);
}

void TFWBParam::BWriteClick()
{
    Request.SetWrite(std::uint8_t(EID->value()), std::int16_t(EValue->value()));
    setWindowTitle(QStringLiteral("Writing..."));
    BWrite->setEnabled(false);
    settings::SendWBParamRequest(m_handlers.Link(), Request);
    BWrite->setEnabled(true);
}

void TFWBParam::OnParameterReply(boardlink::FramePayload payload)
{
    const auto reply = settings::DecodeWBParamReply(payload);
    if (!reply)
        return;
    // Any reply that decodes replaces the "Reading..." or "Writing..." title with "Ok.".
    setWindowTitle(QStringLiteral("Ok."));
    // When the id differs, setting it runs EIDChange, which beeps and resyncs the name.
    EID->setValue(reply->id);
    EValue->setValue(reply->value);
}

void TFWBParam::CBParameterChange(int index)
{
    if (index < 0)
        return;
    // For example, picking index 3 sets EID to 3. EIDChange then finds index 3 already current and
    // leaves it, and parameter 3 is read.
    EID->setValue(index);
    BReadClick();
}

void TFWBParam::EIDChange()
{
    if (Beep)
        Beep();
    const int number = EID->value();
    // For example, with 20 names and ID 25, the index is set to -1, which clears the selection and
    // shows the placeholder "unknown".
    if (number < CBParameter->count()) {
        // This comparison avoids setting again an index the user has just picked.
        if (CBParameter->currentIndex() != number)
            platform::SetComboIndex(CBParameter, number);
    } else {
        platform::SetComboIndex(CBParameter, -1);
    }
}

#include "moc_UWBParam.cpp"
