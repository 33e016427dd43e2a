#pragma once

#include "hub/model/JoystickReadings.h"
#include "hub/model/SerialChannels.h"
#include "hub/model/TransferSwitches.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;
class TFJoystick;

// Twelve serial channels and four external-control values for the HelmBoard,
// set by hand or driven by up to two joysticks. The hub's scheduler reads the
// sliders and sends them; this window sends nothing.
class TFSerChannel : public QDialog {
    Q_OBJECT
public:
    // `reader` null: the joysticks are read through SDL, from the joystick
    // module loaded when a joystick is first there.
    explicit TFSerChannel(QWidget *parent = nullptr, std::unique_ptr<hub::JoystickReader> reader = nullptr);
    ~TFSerChannel() override;

    static constexpr int kRows = 12, kExternalRows = 4;
    static constexpr int kFirstInterval = 50, kReadInterval = 100;   // ms
    // Reads without a joystick before they pause until one is plugged in
    // (long enough for the system to finish setting up a new device).
    static constexpr int kIdleTicksBeforeWaiting = 20;

    QTabWidget *PageControl = nullptr;
    std::array<QSpinBox *, kRows> ECh{};
    std::array<QSlider *, kRows> An{};
    std::array<QSlider *, kRows> VrTrackBar{};   // null for rows 5 and 6
    std::array<QComboBox *, kRows> CBChannel{};
    std::array<QToolButton *, kRows> SpeedButton{};
    std::array<QSpinBox *, kExternalRows> ExCh{};
    std::array<QSlider *, kExternalRows> ExAn{};
    std::array<QComboBox *, kExternalRows> EXTChannel{};
    std::array<QToolButton *, kExternalRows> SpeedButtonExt{};
    QCheckBox *ChkSerChannelActive = nullptr;
    QCheckBox *ChkExtCmdActive = nullptr;
    QCheckBox *ChkBoxUseExtCmdInsteadOfRC = nullptr;
    QLabel *LInfoLink = nullptr;
    QLabel *LJoystickWarning = nullptr;
    QAction *Debug1 = nullptr, *Usedeadzone1 = nullptr, *Calibrate1 = nullptr;
    QMenu *PopupMenu = nullptr, *PopupMenuExtCmd = nullptr;
    QTimer *JoyTimer = nullptr;

    // The joystick monitor ("Debug...").
    QPointer<TFJoystick> Joystick;

    // The last reads, written into the readings followed for the joystick monitor.
    std::array<hub::JoyInfo, 2> JoyInfo{};
    std::array<hub::JoyCaps, 2> JoyCaps{};
    std::array<hub::JoyResult, 2> JoyResult{};
    std::array<bool, 2> JoystickReadable{};
    std::array<bool, 2> ExternalUsesJoystick{};

    // Read by the hub's scheduler.
    bool JoystickAssignmentsValid() const;
    std::array<std::uint8_t, 12> SerialChannels() const;
    std::array<std::uint8_t, 4> ExternSliders() const;   // ExAn1..ExAn4

    void RestoreJoystickSetup();

    // The window is made on its first use unless a joystick is there to be
    // read at start; a joystick plugged in builds it.
    static bool NeededAtStart();
    // The three transfer switches as stored.
    static hub::StoredSwitches StoredSwitches();
    // What the poll reads: the window sets the switches with its boxes and
    // writes its sliders and joystick state as they change; it restores its
    // setup when the hub restores the switches (at once when that was before
    // its build).
    void FollowSwitches(hub::TransferSwitches &switches);
    // Writes each joystick read into `readings` from now on.
    void WriteReadings(hub::JoystickReadings &readings);

    void JoyTimerTimer();
    void SetJoystickActive(bool active);
    bool JoystickActive() const;   // the serial rows follow the joystick
    void FormKeyPress(char key);
    void FormCloseQuery();
    // What a click on a pop-up item does.
    void ChannelSourceItemClick(int row, int code);
    void ExternalSourceItemClick(int row, int code);
    // Enter in a value field.
    void CommitRow(int row);
    void CommitExternalRow(int row);
    void Usedeadzone1Click();
    void Calibrate1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildSerialPage();
    QWidget *buildExternalPage();
    void buildMenus();
    void restoreSetup(bool joystickThere);
    void openPopup(QMenu *menu, int row, bool external, const QPoint &global);
    void writeRow(int row, int value);
    // Writes the sliders and the joystick state into the switches followed.
    void publishValues();
    void publishReadings();
    hub::JoystickReader *reader();
    void loadReader();
    void watchReader();
    void resumeReading();
    void readCaps();
    void readJoysticks();
    bool readerTried_ = false;
    int idleTicks_ = 0;
    bool restorePending_ = true;
    QPointer<hub::TransferSwitches> switches_;
    QPointer<hub::JoystickReadings> readings_;
    int popupRow_ = 0;
    bool popupExternal_ = false;
    std::unique_ptr<hub::JoystickReader> reader_;
};

extern TFSerChannel *FSerChannel;
