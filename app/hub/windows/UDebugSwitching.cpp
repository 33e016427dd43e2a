// The hub's switch buttons and the buttons that open a window after moving
// the link to the board it needs: "Settings..." with its menu, "Details...",
// "SD Card...". The link ends at the WayBoard, which passes it on to the
// HelmBoard, the NorthBoard or the GPS receiver; the board the link reaches
// is known only from the frames that arrive (LastFrameAddress).
#include "UDebug.h"
#include "UStatusInfo.h"

#include "hub/model/BoardSwitching.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/FirstUse.h"
#include "platform/widgets/MouseUp.h"
#include "platform/widgets/ProgramControl.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// A wait of a switch sequence; false once the program is closing, which ends the sequence.
bool switchWait(int ms)
{
    platform::Delay(ms);
    return !platform::Terminating();
}

} // namespace

void TFDebug::connectSwitching()
{
    connect(BSwitchToHB, &QPushButton::clicked, this, [this] { BSwitchToHBClick(); });
    connect(BSwitchToNavi, &QPushButton::clicked, this, [this] { BSwitchToNaviClick(); });
    connect(BSwitchToNorthBoard, &QPushButton::clicked, this, [this] { BSwitchToNorthBoardClick(); });
    connect(BSwitchToGPS, &QPushButton::clicked, this, [this] { BSwitchToGPSClick(); });
    connect(BOSD, &QPushButton::clicked, this, [this] { BOSDClick(); });
    connect(BSdCard, &QPushButton::clicked, this, [this] { BSdCardClick(); });
    for (QPushButton *details : BStatusDetails)
        connect(details, &QPushButton::clicked, this, [this, details] { BStatusDetails1Click(details->property("Tag").toInt()); });
    // Run from the event loop: what it starts waits and opens modal windows,
    // and the button must first finish its own release.
    platform::OnMouseUp(
        SV_WriteParam, [this](Qt::MouseButton b, Qt::KeyboardModifiers m) { SV_WriteParamMouseUp(b, m); },
        platform::MouseUpDelivery::Queued);

    // The settings menu drops down from the small button beside "Settings...".
    PopupMenuSettings = new QMenu(this);
    PopupMenuSettings->setObjectName("PopupMenuSettings");
    HelmBoard1 = PopupMenuSettings->addAction(QStringLiteral("Helm-Board Settings"));
    HelmBoard1->setObjectName("HelmBoard1");
    SpinBoard1 = PopupMenuSettings->addAction(QStringLiteral("Spin-Board Settings"));
    SpinBoard1->setObjectName("SpinBoard1");
    TemperatureSettings1 = PopupMenuSettings->addAction(QStringLiteral("Temperature Settings"));
    TemperatureSettings1->setObjectName("TemperatureSettings1");
    connect(PopupMenuSettings, &QMenu::aboutToShow, this, [this] { PopupMenuSettingsPopup(); });
    connect(HelmBoard1, &QAction::triggered, this, [this] { HelmBoard1Click(); });
    connect(SpinBoard1, &QAction::triggered, this, [this] { SpinBoard1Click(); });
    connect(TemperatureSettings1, &QAction::triggered, this, [this] { TemperatureSettings1Click(); });
    RxSpeedButton1 = new QToolButton(GroupBox6);
    RxSpeedButton1->setObjectName("RxSpeedButton1");
    RxSpeedButton1->setArrowType(Qt::DownArrow);
    RxSpeedButton1->setPopupMode(QToolButton::InstantPopup);
    RxSpeedButton1->setMenu(PopupMenuSettings);
    if (auto *box = qobject_cast<QBoxLayout *>(GroupBox6->layout())) {
        const int at = box->indexOf(SV_WriteParam);
        box->removeWidget(SV_WriteParam);
        auto *row = new QHBoxLayout;
        row->addWidget(SV_WriteParam, 1);
        row->addWidget(RxSpeedButton1);
        box->insertLayout(at < 0 ? 0 : at, row);
    }
}

void TFDebug::writeRaw(const QByteArray &bytes)
{
    if (m_link)
        m_link->WriteRawBytes(bytes);
}

void TFDebug::SendUartRedirect()
{
    if (!PortChosen())
        return;
    writeRaw(hub::PassThroughEscape());
    platform::Delay(hub::kEscapeRepeatMs);
    writeRaw(hub::PassThroughEscape());
    platform::Delay(hub::kEscapeSettleMs);
}

void TFDebug::restartAfterSwitch()
{
    // The version is asked again, then the names of the board now reached.
    FormShow();
    State.VersionKnown = false;
}

// The boards behind a line that was lost may be others, or the same in
// another mode (a GPS receiver now reported): the buttons follow their new
// version, as after a switch.
void TFDebug::LineBack() { restartAfterSwitch(); }

bool TFDebug::switchTo(hub::PassThrough target, int pauseMs)
{
    SendUartRedirect();
    const std::uint8_t which = std::uint8_t(target);
    if (!switchWait(pauseMs))
        return false;
    sendFrame('u', boardlink::WayBoard, &which, 1);
    if (!switchWait(hub::kSwitchPauseMs))
        return false;
    sendFrame('u', boardlink::WayBoard, &which, 1);
    restartAfterSwitch();
    return true;
}

void TFDebug::BSwitchToHBClick() { switchTo(hub::PassThrough::HelmBoard, hub::kHelmSwitchPauseMs); }

void TFDebug::BSwitchToNorthBoardClick() { switchTo(hub::PassThrough::NorthBoard, hub::kSwitchPauseMs); }

void TFDebug::BSwitchToNaviClick()
{
    SendUartRedirect();
    restartAfterSwitch();
}

void TFDebug::BSwitchToGPSClick()
{
    if (!PortChosen())
        return;
    if (!switchTo(hub::PassThrough::Gps, hub::kSwitchPauseMs))
        return;
    writeRaw(hub::UbxNavSvInfoMessage(m_link ? m_link->ComPort1.BitsPerSecond() : 0));
    hub::Needs().ShowGps();
}

void TFDebug::enableGpsSwitch()
{
    // Without the GPS monitor the switch would leave the link in the
    // receiver's pass-through with nothing to show.
    if (hub::Needs().ShowGps.Filled() && !hub::Needs().ShowGps.NotBuiltYet())
        BSwitchToGPS->setEnabled(true);
}

void TFDebug::BOSDClick()
{
    BSwitchToNaviClick();
    hub::Needs().ShowMap();
}

void TFDebug::showShortInfo(const QString &text, const QString &caption)
{
    // No owner: it closes by itself and must not hold up the hub.
    platform::ShowTimedMessage(nullptr, text, caption, hub::kShortInfoMs);
}

void TFDebug::switchToHelmBoardForSettings()
{
    if (lastFrameAddress() == boardlink::HelmBoard)
        return;
    BSwitchToHBClick();
    showShortInfo(tr_("Switching to Helm-Board..."), tr_("Information"));
}

void TFDebug::openSettingsEditor(bool expertView)
{
    hub::Needs().SetEditorExpertView(expertView);
    Poll->Stop();
    platform::Delay(hub::kSettingsOpenPauseMs);
    hub::Needs().ShowSettingsEditor();
}

void TFDebug::SV_WriteParamMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    if (!PortChosen() || button == Qt::RightButton)
        return;
    ChkMotorTest->setChecked(false);
    // Straight to a motor controller, or asked for with Ctrl.
    if ((mods & Qt::ControlModifier) || lastFrameAddress() == boardlink::SpinBoard) {
        spinBoardSettings();
        return;
    }
    Poll->Stop();
    switchToHelmBoardForSettings();
    openSettingsEditor((mods & Qt::AltModifier) || hub::Needs().AlwaysExtendedSettings());
}

void TFDebug::PopupMenuSettingsPopup()
{
    const hub::SettingsMenuState s = hub::SettingsMenuFor(lastFrameAddress());
    HelmBoard1->setEnabled(s.helmBoard);
    TemperatureSettings1->setEnabled(s.temperature);
    SpinBoard1->setEnabled(s.spinBoard);
}

void TFDebug::HelmBoard1Click()
{
    ChkMotorTest->setChecked(false);
    Poll->Stop();
    switchToHelmBoardForSettings();
    openSettingsEditor(hub::Needs().AlwaysExtendedSettings());
}

void TFDebug::SpinBoard1Click()
{
    ChkMotorTest->setChecked(false);
    spinBoardSettings();
}

void TFDebug::spinBoardSettings()
{
    Poll->Stop();
    platform::Delay(hub::kSettingsOpenPauseMs);
    // Straight at a motor controller, that one alone answers: the selector
    // stays on "ALL".
    const bool direct = lastFrameAddress() == boardlink::SpinBoard;
    if (!direct)
        switchToHelmBoardForSettings();
    hub::Needs().SetMotorSelectorEnabled(!direct);
    hub::Needs().ShowMotorSettings();
}

void TFDebug::TemperatureSettings1Click()
{
    // The first switch may not have reached the WayBoard in time.
    if (lastFrameAddress() != boardlink::WayBoard)
        BSwitchToNaviClick();
    if (lastFrameAddress() != boardlink::WayBoard)
        BSwitchToNaviClick();
    hub::Needs().ShowTemperatureSettings();
}

void TFDebug::BStatusDetails1Click(int tag)
{
    const std::uint8_t target = std::uint8_t(tag);
    if (StatusChoice)
        StatusChoice->Choose(target);
    const QString text = tr_("Switching to") + QStringLiteral(" ") + hub::StatusBoardName(target)
                         + tr_(" to read status information...");
    if (lastFrameAddress() != target) {
        switch (target) {
        case boardlink::HelmBoard: BSwitchToHBClick(); break;
        case boardlink::WayBoard: BSwitchToNaviClick(); break;
        case boardlink::NorthBoard: BSwitchToNorthBoardClick(); break;
        default: break;   // a SpinBoard is reached through the HelmBoard as it is
        }
        showShortInfo(tr_(text), tr_("INFO"));
        if (!switchWait(hub::kDetailsPauseMs))
            return;
    }
    // The status window is made on its first use.
    if (!StatusInfo)
        platform::Built(FStatusInfo);
    if (StatusInfo)
        program::ShowModal(StatusInfo);
}

void TFDebug::BSdCardClick()
{
    // Its waits run events: a click or key meanwhile (Return held) must not enter it again.
    if (BSdCard->testAttribute(Qt::WA_ForceDisabled))
        return;
    BSdCard->setEnabled(false);
    const QPointer<QPushButton> button(BSdCard);
    const auto enableAgain = qScopeGuard([button] {
        if (button)
            button->setEnabled(true);
    });
    constexpr std::uint8_t kMemoryCardBoard = 7;   // a board with a memory card of its own
    const auto atWayBoard = [this] {
        const std::uint8_t a = lastFrameAddress();
        return a == boardlink::WayBoard || a == kMemoryCardBoard;
    };
    SendUartRedirect();
    for (int i = 0; i < hub::kSdCardRetries; ++i)
        if (!atWayBoard()) {
            SendUartRedirect();
            if (!switchWait(hub::kSdCardRetryMs))
                return;
            platform::ProcessMessages();
        }
    const std::uint8_t a = lastFrameAddress();
    if (a == kMemoryCardBoard
        || (a == boardlink::WayBoard && hub::WayBoardHasSdCard(LastVersionInfo[0], LastVersionInfo[1]))) {
        hub::Needs().ShowMemoryCard();
        return;
    }
    const QString text = a == boardlink::WayBoard ? tr_("No SD card support in this Way-Board firmware. Please update...")
                                                  : tr_("Can't connect to Way-Board.");
    platform::ShowMessage(this, text, tr_("ERROR"), platform::MsgIcon::Error);
}
