#pragma once

#include "settings/model/ParamEditorModel.h"
#include "settings/model/SBConfigRecord.h"

#include "link/protocol/FrameSubscriptions.h"
#include "platform/Dialogs.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
namespace settings { class MotorSelectorSwitch; }

// "Spin-Board settings": reads the settings of one motor controller through
// the HelmBoard and writes them to one or all motors, or restores their
// defaults.
class TFSB_Config : public QDialog {
    Q_OBJECT
public:
    explicit TFSB_Config(QWidget *parent = nullptr, boardlink::FrameLink *link = nullptr);
    ~TFSB_Config() override;

    // Takes the link's answers 'U' and 'W' (not the WayBoard's 'W').
    void AttachLink(boardlink::FrameLink *link);

    // The motor selector on or off (off also selects "ALL").
    void SetMotorSelectorEnabled(bool on);
    // Takes the selector as the hub's switch left it and follows it.
    void FollowSelector(const settings::MotorSelectorSwitch &selector);

    void FormCreate();
    void FormShow();
    void SB_ReadParamClick();
    // `sender`: the Write button, or "Restore Defaults".
    void SB_WriteParamClick(QObject *sender);
    void HandleReadReply(boardlink::FramePayload payload);
    void HandleWriteReply(boardlink::FramePayload payload);
    void UpdateControlStates();
    void ChkActiveClick() { UpdateControlStates(); }
    void CBMotorAddressChange();
    // One bounded exchange with the controllers: true when `flag` was set.
    static bool Exchange(const settings::ExchangeTiming &timing, const std::function<void()> &send,
                         const std::uint8_t &flag);

    // The settings as the controls hold them, and back.
    settings::SBSettings ControlSettings() const;
    void ShowSettings(const settings::SBSettings &s);

    // Unit state.
    settings::SBConfigRecord Record;
    std::uint8_t SBReadDone = 0;
    std::uint8_t SBWriteDone = 0;
    bool SBExtendedSet = false;
    QString LastWriteError;

    static constexpr settings::ExchangeTiming kReadTiming{5, 100, 5, 100};
    static constexpr settings::ExchangeTiming kWriteTiming{5, 0, 5, 100};
    static constexpr int kPauseMs = 100;
    static constexpr int kConfigFullHeight = 220;
    static constexpr int kConfigFirstRowHeight = 55;

    QLabel *LAddress = nullptr;
    QComboBox *CBMotorAddress = nullptr;
    QCheckBox *ChkmaxCurrent = nullptr, *ChkTempLimit = nullptr, *ChkPWMScaling = nullptr, *ChkStartPWM = nullptr,
              *ChkCurrentScaling = nullptr;
    QLabel *LmaxCurrent = nullptr, *LTempLimit = nullptr, *LWMScaling = nullptr, *LStartPWM = nullptr,
           *LCurrentScaling = nullptr;
    QSpinBox *EmaxCurrent = nullptr, *ETempLimit = nullptr, *EPWMScaling = nullptr, *EStartPWM = nullptr,
             *ECurrentScaling = nullptr;
    QGroupBox *GBConfig = nullptr;
    QCheckBox *ChkDirection = nullptr;
    QLabel *LDirection = nullptr, *LFreq = nullptr, *LFreeWheel = nullptr, *LTestTone = nullptr, *LTiming = nullptr;
    QCheckBox *ChkReverseDirection = nullptr, *ChkActiveFreeWheelOff = nullptr, *ChkTestToneOff = nullptr;
    QRadioButton *RB10kHz = nullptr, *RB20kHz = nullptr;
    QComboBox *CBTiming = nullptr;
    QCheckBox *ChkStoreEEPROM = nullptr;
    QPushButton *SV_ReadParam = nullptr, *SB_WriteParam = nullptr, *BRestoreDefaults = nullptr, *BOK = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildForm();
    void placeConfigRows();
    const settings::MotorSelectorSwitch *m_selector = nullptr;
    std::uint8_t motorIndex() const;
    std::uint8_t lastFrameAddress() const;
    void send(char letter, const std::uint8_t *payload, unsigned length);
    void setPollTimer(bool on);
    void timeoutMessage();
    // A box from an answer handler: one at a time, since a modal box lets
    // further frames in.
    void handlerMessage(const QString &text, const QString &caption, platform::MsgIcon icon);

    boardlink::FrameSubscriptions m_handlers;
};

extern TFSB_Config *FSB_Config;
