/*
 * A dialog that reads and writes one spin board's motor settings over a frame link. The
 * constructor builds the form, fills the motor choice with "ALL" and the motor numbers, and
 * subscribes to 'U' read replies and 'W' write replies; FormCreate then translates the texts and
 * lays out the configuration rows. Reads and writes send 'u' or 'w' frames through Exchange, which
 * resends and processes events until a reply handler sets SBReadDone or SBWriteDone. Each exchange
 * pauses the hub poll timer and restarts it afterwards, and UpdateControlStates enables each
 * control according to its check box.
 */
#include "USB_Config.h"

#include "settings/model/MotorSelectorSwitch.h"
#include "settings/model/SettingsNeeds.h"

#include "common/translation/MultiLang.h"
#include "platform/Delay.h"
#include "platform/InitSteps.h"
#include "platform/widgets/SetFromCode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

// The destructor clears it only while it points at the dialog being destroyed.
TFSB_Config *FSB_Config = nullptr;

using settings::Tr;

namespace {
constexpr int kClientWidth = 337;
constexpr int kClientHeight = 600;
// Rows of the configuration group; only the first shows at its low height.
constexpr int kRowTop = 24;
// Rows start 32 pixels apart from 24, so their tops are 24, 56, 88, 120 and 152.
constexpr int kRowStep = 32;
constexpr int kRowLabelLeft = 12;
// Starting columns only: placeConfigRows widens the label column to the longest translated text
// and moves the controls after it.
constexpr int kRowLabelWidth = 180;
constexpr int kRowControlLeft = 196;
constexpr int kRowGap = 8;

// Keeps a group's check box in the blanks its title begins with, whatever
// the style and font make of them.
class TitleCheckPlacer : public QObject {
public:
    // Parented to the group, so it is deleted with the group; it watches the group through an
    // event filter.
    TitleCheckPlacer(QGroupBox *group, QCheckBox *box)
        : QObject(group), m_group(group), m_box(box)
    {
        group->installEventFilter(this);
    }

protected:
    // Placement is redone on every event that can move the title; returning false lets the group
    // still handle the event itself.
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            place();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void place()
    {
        QStyleOptionGroupBox opt;
        opt.initFrom(m_group);
        opt.text = m_group->title();
        opt.textAlignment = m_group->alignment();
        opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        // The style's own rectangle for the title text, which depends on the style and the font.
        const QRect label = m_group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, m_group);
        const QString title = m_group->title();
        // Example: "     Config" has 5 leading blanks, so textLeft is the label's left edge plus
        // the width of 5 blanks in the group's font; the box is placed so its right edge ends
        // there.
        qsizetype blanks = 0;
        while (blanks < title.size() && title[blanks] == QLatin1Char(' '))
            ++blanks;
        const int textLeft = label.left() + m_group->fontMetrics().horizontalAdvance(title.left(blanks));
        const QSize size = m_box->sizeHint();
        m_box->resize(size);
        // Clamped at 0 when the blanks are narrower than the box, and centred vertically on the
        // title.
        m_box->move(std::max(0, textLeft - size.width()), label.center().y() - size.height() / 2);
    }

    QGroupBox *m_group;
    QCheckBox *m_box;
};
} // namespace

void TFSB_Config::SetMotorSelectorEnabled(bool on)
{
    CBMotorAddress->setEnabled(on);
    // Switching off falls back to index 0, "ALL".
    if (!on)
        platform::SetComboIndex(CBMotorAddress, 0);
    LAddress->setEnabled(on);
}

void TFSB_Config::FollowSelector(const settings::MotorSelectorSwitch &selector)
{
    // A repeated call for the same selector returns here, so Switched is connected only once for
    // that selector.
    if (m_selector == &selector)
        return;
    m_selector = &selector;
    if (selector.AllSelected())
        SetMotorSelectorEnabled(false);
    SetMotorSelectorEnabled(selector.Enabled());
    connect(&selector, &settings::MotorSelectorSwitch::Switched, this, &TFSB_Config::SetMotorSelectorEnabled);
}

TFSB_Config::TFSB_Config(QWidget *parent, boardlink::FrameLink *link)
    : QDialog(parent)
{
    setObjectName("FSB_Config");
    setWindowTitle(QStringLiteral("Spin-Board settings"));
    platform::ShowInitStep(4, "SB Config");
    buildForm();

    // Item 0 is "ALL" and item m is motor m, so the combo index is also the motor number that
    // motorIndex sends.
    QStringList motors{Tr(QStringLiteral("ALL"))};
    for (int m = 1; m <= settings::SBMotorCount; ++m)
        motors << QString::number(m);
    platform::SetComboItems(CBMotorAddress, motors);
    // Starts on motor 1 so that Read is usable.
    platform::SetComboIndex(CBMotorAddress, 1);
    // Falls back to the shared link; if none exists yet, FormShow attaches one on the first show.
    AttachLink(link ? link : settings::Needs().Link());
    FormCreate();
}

TFSB_Config::~TFSB_Config()
{
    if (FSB_Config == this)
        FSB_Config = nullptr;
}

void TFSB_Config::buildForm()
{
    auto *root = new QVBoxLayout(this);

    auto *addressRow = new QHBoxLayout;
    LAddress = new QLabel(QStringLiteral("Motor:"), this);
    LAddress->setObjectName("LAddress");
    CBMotorAddress = new QComboBox(this);
    CBMotorAddress->setObjectName("CBMotorAddress");
    // One more than the motor count, for "ALL", so the list needs no scrolling.
    CBMotorAddress->setMaxVisibleItems(settings::SBMotorCount + 1);
    addressRow->addWidget(LAddress);
    addressRow->addWidget(CBMotorAddress);
    addressRow->addStretch();
    root->addLayout(addressRow);

    auto *values = new QGridLayout;
    int row = 0;
    // Each call adds one grid row: a check box, a caption, a spin box and an optional unit in
    // columns 0 to 3.
    auto valueRow = [&](QCheckBox *&box, const char *boxName, QLabel *&label, const char *labelName,
                        const QString &caption, QSpinBox *&edit, const char *editName, int lo, int hi,
                        const QString &unit = {}) {
        box = new QCheckBox(this);
        box->setObjectName(boxName);
        label = new QLabel(caption, this);
        label->setObjectName(labelName);
        edit = new QSpinBox(this);
        edit->setObjectName(editName);
        edit->setRange(lo, hi);
        values->addWidget(box, row, 0);
        values->addWidget(label, row, 1);
        values->addWidget(edit, row, 2);
        if (!unit.isEmpty())
            values->addWidget(new QLabel(unit, this), row, 3);
        ++row;
        // Toggling any value check box runs ChkActiveClick.
        connect(box, &QCheckBox::toggled, this, [this] { ChkActiveClick(); });
    };
    valueRow(ChkmaxCurrent, "ChkmaxCurrent", LmaxCurrent, "LmaxCurrent", QStringLiteral("max. current:"), EmaxCurrent,
             "EmaxCurrent", 5, 255, QStringLiteral("[A]"));
    valueRow(ChkTempLimit, "ChkTempLimit", LTempLimit, "LTempLimit", QStringLiteral("Temperature limiter"), ETempLimit,
             "ETempLimit", 0, 255);
    valueRow(ChkPWMScaling, "ChkPWMScaling", LWMScaling, "LWMScaling", QStringLiteral("PWM scaling:"), EPWMScaling,
             "EPWMScaling", 0, 255);
    valueRow(ChkStartPWM, "ChkStartPWM", LStartPWM, "LStartPWM", QStringLiteral("Start PWM"), EStartPWM, "EStartPWM",
             0, 7);
    valueRow(ChkCurrentScaling, "ChkCurrentScaling", LCurrentScaling, "LCurrentScaling",
             QStringLiteral("Current scaling:"), ECurrentScaling, "ECurrentScaling", 0, 255);
    // Column 4 takes the spare width, so the rows stay at the left.
    values->setColumnStretch(4, 1);
    root->addLayout(values);

    // The group's rows sit at fixed places, so a low group shows its first
    // row only.
    GBConfig = new QGroupBox(QStringLiteral("     Config"), this);
    GBConfig->setObjectName("GBConfig");
    GBConfig->setFixedHeight(kConfigFullHeight);
    ChkDirection = new QCheckBox(GBConfig);
    ChkDirection->setObjectName("ChkDirection");
    // TitleCheckPlacer puts ChkDirection into the title's leading blanks; the group owns the
    // placer.
    new TitleCheckPlacer(GBConfig, ChkDirection);
    connect(ChkDirection, &QCheckBox::toggled, this, [this] { ChkActiveClick(); });
    int configRow = 0;
    // Places a label on the next row and returns that row's top, then advances: successive calls
    // give 24, 56, 88, 120 and 152.
    auto configRowLabel = [&](QLabel *&label, const char *name, const QString &caption) {
        label = new QLabel(caption, GBConfig);
        label->setObjectName(name);
        label->setGeometry(kRowLabelLeft, kRowTop + configRow * kRowStep, kRowLabelWidth, 24);
        return kRowTop + configRow++ * kRowStep;
    };
    auto configCheck = [&](QCheckBox *&box, const char *name, int top) {
        box = new QCheckBox(GBConfig);
        box->setObjectName(name);
        box->move(kRowControlLeft, top + 2);
    };
    // configRowLabel runs first as an argument, so the check box sits on the row just labelled.
    // These positions hold only until placeConfigRows moves them.
    configCheck(ChkReverseDirection, "ChkReverseDirection",
                configRowLabel(LDirection, "LDirection", QStringLiteral("Reverse direction:")));
    {
        const int top = configRowLabel(LFreq, "LFreq", QStringLiteral("Frequency:"));
        RB10kHz = new QRadioButton(QStringLiteral("10 kHz"), GBConfig);
        RB10kHz->setObjectName("RB10kHz");
        RB10kHz->move(kRowControlLeft, top + 2);
        RB20kHz = new QRadioButton(QStringLiteral("20 kHz"), GBConfig);
        RB20kHz->setObjectName("RB20kHz");
        RB20kHz->move(kRowControlLeft + 64, top + 2);
        // 20 kHz is the default. Both radio buttons have GBConfig as parent, so checking one
        // unchecks the other.
        RB20kHz->setChecked(true);
    }
    configCheck(ChkActiveFreeWheelOff, "ChkActiveFreeWheelOff",
                configRowLabel(LFreeWheel, "LFreeWheel", QStringLiteral("Dynamic speed control OFF:")));
    configCheck(ChkTestToneOff, "ChkTestToneOff",
                configRowLabel(LTestTone, "LTestTone", QStringLiteral("Disable test tone:")));
    {
        const int top = configRowLabel(LTiming, "LTiming", QStringLiteral("Timing:"));
        CBTiming = new QComboBox(GBConfig);
        CBTiming->setObjectName("CBTiming");
        CBTiming->addItems(settings::SBTimingItems);
        CBTiming->setCurrentIndex(settings::SBTimingIndex(0));
        CBTiming->move(kRowControlLeft, top);
    }
    root->addWidget(GBConfig);

    ChkStoreEEPROM = new QCheckBox(QStringLiteral("Store in EEPROM:"), this);
    ChkStoreEEPROM->setObjectName("ChkStoreEEPROM");
    // Right to left puts the box after its text.
    ChkStoreEEPROM->setLayoutDirection(Qt::RightToLeft);
    ChkStoreEEPROM->setChecked(true);
    auto *eepromRow = new QHBoxLayout;
    eepromRow->addWidget(ChkStoreEEPROM);
    eepromRow->addStretch();
    root->addLayout(eepromRow);
    root->addStretch();

    auto *buttons = new QHBoxLayout;
    SV_ReadParam = new QPushButton(QStringLiteral("Read"), this);
    SV_ReadParam->setObjectName("SV_ReadParam");
    SB_WriteParam = new QPushButton(QStringLiteral("Write"), this);
    SB_WriteParam->setObjectName("SB_WriteParam");
    BRestoreDefaults = new QPushButton(QStringLiteral("Restore Defaults"), this);
    BRestoreDefaults->setObjectName("BRestoreDefaults");
    BOK = new QPushButton(QStringLiteral("OK"), this);
    BOK->setObjectName("BOK");
    // With auto default off on these three, Enter in the dialog does not start a read, a write or
    // a reset.
    for (QPushButton *b : {SV_ReadParam, SB_WriteParam, BRestoreDefaults})
        b->setAutoDefault(false);
    buttons->addWidget(SV_ReadParam);
    buttons->addWidget(SB_WriteParam);
    buttons->addWidget(BRestoreDefaults);
    buttons->addStretch();
    buttons->addWidget(BOK);
    root->addLayout(buttons);
    resize(kClientWidth, kClientHeight);

    connect(SV_ReadParam, &QPushButton::clicked, this, [this] { SB_ReadParamClick(); });
    connect(SB_WriteParam, &QPushButton::clicked, this, [this] { SB_WriteParamClick(SB_WriteParam); });
    // Write and Restore Defaults share one handler, and the sender tells them apart.
    connect(BRestoreDefaults, &QPushButton::clicked, this, [this] { SB_WriteParamClick(BRestoreDefaults); });
    connect(BOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // A motor change only enables or disables Read.
    connect(CBMotorAddress, &QComboBox::currentIndexChanged, this, [this] { CBMotorAddressChange(); });
}

void TFSB_Config::FormCreate()
{
    TranslateWindow(this);
    // Runs after translation, because the row columns depend on the translated label widths.
    placeConfigRows();
}

void TFSB_Config::placeConfigRows()
{
    // The rows sit at fixed heights (a low group shows its first row only),
    // but their columns follow the translated texts, so none is cut.
    int labelWidth = kRowLabelWidth;
    // The widest label decides the column, but it is never narrower than 180.
    for (const QLabel *l : {LDirection, LFreq, LFreeWheel, LTestTone, LTiming})
        labelWidth = std::max(labelWidth, l->sizeHint().width());
    // Example: when every label fits in 180, controlLeft = 12 + 180 + 8 = 200.
    const int controlLeft = kRowLabelLeft + labelWidth + kRowGap;
    int right = 0;
    int configRow = 0;
    for (QLabel *l : {LDirection, LFreq, LFreeWheel, LTestTone, LTiming}) {
        const int top = kRowTop + configRow++ * kRowStep;
        l->setGeometry(kRowLabelLeft, top, labelWidth, std::max(24, l->sizeHint().height()));
        // Each row has one control except Frequency, which has its two radio buttons.
        QWidget *controls[2] = {nullptr, nullptr};
        if (l == LDirection)
            controls[0] = ChkReverseDirection;
        else if (l == LFreq)
            controls[0] = RB10kHz, controls[1] = RB20kHz;
        else if (l == LFreeWheel)
            controls[0] = ChkActiveFreeWheelOff;
        else if (l == LTestTone)
            controls[0] = ChkTestToneOff;
        else
            controls[0] = CBTiming;
        int left = controlLeft;
        for (QWidget *c : controls) {
            if (!c)
                continue;
            c->resize(c->sizeHint());
            // The combo sits on the row top and the other controls 2 pixels lower, as in
            // buildForm.
            c->move(left, c == CBTiming ? top : top + 2);
            // Example: an RB10kHz 60 pixels wide at 200 puts RB20kHz at 268.
            left += c->width() + kRowGap;
        }
        // right includes the gap after the row's last control.
        right = std::max(right, left);
    }
    // Keeps the widest row inside the group, with a margin equal to the label inset.
    GBConfig->setMinimumWidth(right + kRowLabelLeft);
}

void TFSB_Config::AttachLink(boardlink::FrameLink *link)
{
    using boardlink::FramePayload;
    m_handlers.Attach(link);
    // 'U' frames carry read replies.
    m_handlers.Subscribe({'U'}, [this](FramePayload p) { HandleReadReply(p); });
    // 'W' from the WayBoard acknowledges a waypoint instead.
    m_handlers.Subscribe({'W', boardlink::Sender::OtherBoard}, [this](FramePayload p) { HandleWriteReply(p); });
}

void TFSB_Config::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only shows started by the code send a read request; spontaneous ones from the window system
    // do not.
    if (!e->spontaneous())
        FormShow();
}

// ---- Helpers -------------------------------------------------------------------

std::uint8_t TFSB_Config::motorIndex() const { return std::uint8_t(std::max(0, CBMotorAddress->currentIndex())); }

std::uint8_t TFSB_Config::lastFrameAddress() const
{
    const boardlink::FrameLink *link = m_handlers.Link();
    // 255 stands for no link.
    return link ? link->LastFrameAddress : 255;
}

void TFSB_Config::send(char letter, const std::uint8_t *payload, unsigned length)
{
    // Nothing is sent without a link.
    if (boardlink::FrameLink *link = m_handlers.Link())
        link->SendFrame(letter, settings::SBConfigBoard, length, payload);
}

void TFSB_Config::setPollTimer(bool on)
{
    settings::Needs().SetHubPollTimer(on);
}

// flag refers to a member that a reply handler sets while ProcessMessages delivers frames. Example
// with 2 tries and 3 polls: send, optionally wait, poll up to 3 times, then send again only if
// flag is still 0.
bool TFSB_Config::Exchange(const settings::ExchangeTiming &timing, const std::function<void()> &send,
                           const std::uint8_t &flag)
{
    // A request goes out again only while no answer came: a second 'w'
    // would write twice and report an error twice.
    for (int t = 0; t < timing.tries && !flag; ++t) {
        send();
        if (timing.waitAfterSendMs > 0)
            platform::Delay(timing.waitAfterSendMs);
        for (int p = 0; p < timing.polls && !flag; ++p) {
            platform::Delay(timing.pollWaitMs);
            platform::ProcessMessages();
        }
    }
    // True when any reply set the flag in time.
    return flag != 0;
}

void TFSB_Config::timeoutMessage()
{
    platform::ShowMessage(this, Tr(QStringLiteral("Communication timeout!")), Tr(QStringLiteral("ERROR")),
                          platform::MsgIcon::Error);
}

void TFSB_Config::handlerMessage(const QString &text, const QString &caption, platform::MsgIcon icon)
{
    // From a frame's handler: said once it has returned, one at a time.
    platform::ShowMessageLater(this, this, QStringLiteral("Spin-Board settings exchange"), text, caption, icon);
}

settings::SBSettings TFSB_Config::ControlSettings() const
{
    // Copies every control. The take fields tell the board which groups of values to apply.
    settings::SBSettings s;
    s.maxCurrent = EmaxCurrent->value();
    s.tempLimit = ETempLimit->value();
    s.pwmScaling = EPWMScaling->value();
    s.currentScaling = ECurrentScaling->value();
    s.startPwm = EStartPWM->value();
    s.reverse = ChkReverseDirection->isChecked();
    s.freq10kHz = RB10kHz->isChecked();
    s.freeWheelOff = ChkActiveFreeWheelOff->isChecked();
    s.testToneOff = ChkTestToneOff->isChecked();
    s.timing = CBTiming->currentIndex();
    s.takePwmScaling = ChkPWMScaling->isChecked();
    s.takeMaxCurrent = ChkmaxCurrent->isChecked();
    s.takeTempLimit = ChkTempLimit->isChecked();
    s.takeCurrentScaling = ChkCurrentScaling->isChecked();
    s.takeConfig = ChkDirection->isChecked();
    s.takeStartPwm = ChkStartPWM->isChecked();
    s.storeEeprom = ChkStoreEEPROM->isChecked();
    return s;
}

void TFSB_Config::ShowSettings(const settings::SBSettings &s)
{
    EmaxCurrent->setValue(s.maxCurrent);
    ETempLimit->setValue(s.tempLimit);
    EPWMScaling->setValue(s.pwmScaling);
    ECurrentScaling->setValue(s.currentScaling);
    EStartPWM->setValue(s.startPwm);
    platform::SetChecked(ChkReverseDirection, s.reverse);
    // Only the chosen radio button is checked; auto-exclusivity unchecks the other.
    platform::SetChecked(s.freq10kHz ? RB10kHz : RB20kHz, true);
    platform::SetChecked(ChkActiveFreeWheelOff, s.freeWheelOff);
    platform::SetChecked(ChkTestToneOff, s.testToneOff);
    platform::SetComboIndex(CBTiming, s.timing);
    platform::SetChecked(ChkPWMScaling, s.takePwmScaling);
    platform::SetChecked(ChkmaxCurrent, s.takeMaxCurrent);
    platform::SetChecked(ChkTempLimit, s.takeTempLimit);
    platform::SetChecked(ChkCurrentScaling, s.takeCurrentScaling);
    platform::SetChecked(ChkDirection, s.takeConfig);
    platform::SetChecked(ChkStartPWM, s.takeStartPwm);
    platform::SetChecked(ChkStoreEEPROM, s.storeEeprom);
}

// ---- Showing and reading --------------------------------------------------------

void TFSB_Config::FormShow()
{
    // A dialog built before a link existed attaches to the link on its first show.
    if (boardlink::FrameLink *link = settings::Needs().Link(); link && !m_handlers.Attached())
        AttachLink(link);
    UpdateControlStates();
    setPollTimer(false);
    // FormShow sends one request and does not wait for it; HandleReadReply deals with the reply
    // later.
    SBReadDone = 0;
    platform::Delay(kPauseMs);
    // Without the direct link, "ALL" cannot be read, so the choice moves to motor 1.
    if (lastFrameAddress() != settings::SBDirectLinkAddress && CBMotorAddress->currentIndex() == 0) {
        platform::SetComboIndex(CBMotorAddress, 1);
        // Reading motor 1 is possible again.
        CBMotorAddressChange();
    }
    const std::uint8_t motor = motorIndex();
    // A single request, with no retries.
    send('u', &motor, 1);
    platform::Delay(kPauseMs);
    setPollTimer(true);
}

void TFSB_Config::SB_ReadParamClick()
{
    SBReadDone = 0;
    platform::StartWait();
    setPollTimer(false);
    platform::Delay(kPauseMs);
    // Resends 'u' for the current motor until HandleReadReply sets SBReadDone or the tries run
    // out.
    Exchange(kReadTiming, [this] {
        const std::uint8_t motor = motorIndex();
        send('u', &motor, 1);
    }, SBReadDone);
    if (!SBReadDone)
        timeoutMessage();
    platform::StopWait();
    platform::Delay(kPauseMs);
    setPollTimer(true);
}

void TFSB_Config::HandleReadReply(boardlink::FramePayload payload)
{
    // The decoder is given the current control values, so fields the reply lacks keep what the
    // controls show.
    settings::SBSettings s = ControlSettings();
    const settings::SBReadReply r = settings::DecodeSBReadReply(payload, s);
    switch (r.kind) {
    // A short frame counts as no answer and changes nothing, so Exchange keeps waiting and
    // resending.
    case settings::SBReadReply::TooShort:
        return;
    case settings::SBReadReply::Error:
        handlerMessage(settings::SBErrorText(r.errorCode, 'U'), QStringLiteral("ERROR"), platform::MsgIcon::None);
        // An error counts as an answer, so there is no resend, and the group then shows only its
        // first row.
        SBReadDone = 1;
        GBConfig->setFixedHeight(kConfigFirstRowHeight);
        return;
    // Incompatible data leaves SBReadDone at 0, so the exchange keeps resending and may also end
    // with the timeout message.
    case settings::SBReadReply::Incompatible:
        handlerMessage(Tr(QStringLiteral("Read Error - Data incompatible !")), Tr(QStringLiteral("ERROR")),
                       platform::MsgIcon::Error);
        return;
    case settings::SBReadReply::Settings:
        break;
    }
    SBReadDone = 1;
    // Kept for the next write, which passes it to BuildSBConfigRecord.
    SBExtendedSet = r.extended;
    ShowSettings(s);
    GBConfig->setFixedHeight(r.extended ? kConfigFullHeight : kConfigFirstRowHeight);
    UpdateControlStates();
}

// ---- Writing --------------------------------------------------------------------

void TFSB_Config::SB_WriteParamClick(QObject *sender)
{
    const bool restoreDefaults = sender == BRestoreDefaults;
    platform::StartWait();
    setPollTimer(false);
    platform::Delay(kPauseMs);
    // A reset to the defaults leaves the title unchanged.
    if (!restoreDefaults)
        setWindowTitle(Tr(QStringLiteral("Transfering setting...")));
    platform::ProcessMessages();

    SBWriteDone = 0;
    // Record stays a member after the exchange; its motor decides whether the settings are read
    // back below.
    Record = settings::BuildSBConfigRecord(motorIndex(), ControlSettings(), SBExtendedSet, restoreDefaults);
    const auto bytes = Record.Bytes();
    // bytes is captured by reference, which holds because Exchange finishes before bytes goes out
    // of scope.
    Exchange(kWriteTiming, [this, &bytes] { send('w', bytes.data(), bytes.size()); },
                                         SBWriteDone);
    if (!SBWriteDone)
        timeoutMessage();

    platform::StopWait();
    platform::Delay(kPauseMs);
    setPollTimer(true);
    // Reads back after writing one motor, or over the direct link; "ALL" over any other link is
    // not read back.
    if (Record.motor != 0 || lastFrameAddress() == settings::SBDirectLinkAddress)
        SB_ReadParamClick();
}

void TFSB_Config::HandleWriteReply(boardlink::FramePayload payload)
{
    // Fewer than 2 bytes is no reply, so SBWriteDone stays 0.
    if (payload.size < 2)
        return;
    const std::uint8_t result = payload[0];
    const int code = payload[1];
    // A nonzero first byte means success; zero means the second byte holds an error code.
    if (result != 0) {
        setWindowTitle(Tr(QStringLiteral("Setting successful written.")));
        platform::ProcessMessages();
    } else {
        LastWriteError = settings::SBErrorText(code, 'W');
        handlerMessage(LastWriteError, QStringLiteral("ERROR"), platform::MsgIcon::None);
    }
    // Set in both cases, so Exchange sends no second 'w'.
    SBWriteDone = 1;
}

// ---- Control states -------------------------------------------------------------

void TFSB_Config::UpdateControlStates()
{
    // Each value check box enables its caption and its spin box.
    const std::pair<QCheckBox *, std::array<QWidget *, 2>> pairs[] = {
        {ChkmaxCurrent, {LmaxCurrent, EmaxCurrent}},
        {ChkTempLimit, {LTempLimit, ETempLimit}},
        {ChkPWMScaling, {LWMScaling, EPWMScaling}},
        {ChkCurrentScaling, {LCurrentScaling, ECurrentScaling}},
        {ChkStartPWM, {LStartPWM, EStartPWM}},
    };
    for (const auto &[box, controls] : pairs)
        for (QWidget *w : controls)
            w->setEnabled(box->isChecked());
    // ChkDirection enables every row of the configuration group.
    const bool config = ChkDirection->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{LDirection, ChkReverseDirection, LFreq, RB10kHz, RB20kHz,
                                                       LFreeWheel, ChkActiveFreeWheelOff, LTestTone, ChkTestToneOff,
                                                       LTiming, CBTiming})
        w->setEnabled(config);
}

// Read is disabled while "ALL" (index 0) is chosen.
void TFSB_Config::CBMotorAddressChange() { SV_ReadParam->setEnabled(CBMotorAddress->currentIndex() != 0); }

#include "moc_USB_Config.cpp"
