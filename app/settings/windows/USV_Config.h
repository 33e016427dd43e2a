#pragma once

#include "settings/model/ParamEditorModel.h"

#include "link/protocol/FrameSubscriptions.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <array>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace platform { class TLed; }
namespace settings { class ValueUpDown; class LedButton; class MixerEdit; class CompassDial; }
namespace settings { struct ServoPicks; }

// The HelmBoard's parameter editor. The model holds the set and the state of
// every control the conversions touch; the widgets mirror it. Check boxes and
// radio buttons write through to the model as they change; combo boxes and
// the name are copied at the model's conversions (pushToWidgets after a set
// was shown, pullFromWidgets before one is stored).
class TFSV_Config : public QDialog {
    Q_OBJECT
    // The window's own model, where the start gives none (settings::Needs().EditorModel()).
    std::unique_ptr<settings::ParamEditorModel> m_ownModel;

public:
    // Hears the board through `link`, or the program's link when null.
    explicit TFSV_Config(QWidget *parent = nullptr, boardlink::FrameLink *link = nullptr);
    ~TFSV_Config() override;

    // The start's model, which outlives the window, or the window's own.
    settings::ParamEditorModel &Model;

    // The "Expert view" box, as the hub's settings button asks for it.
    void SetExpertView(bool on);

    static constexpr int kPageCount = 16;
    enum Page {
        TabEasySetup, TabSheet6, TabCamera, TabLensBoard, TabSheet13, TabConfiguration, TabStick, TabLooping,
        TabAltitude, TabNavi1, TabNavi2, TabMisc, TabGyro, TabUser, TabCoupling, TabMotorMixer
    };
    QStringList TabCaptions;   // untranslated, index = page

    // Window events.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void BuildTabList();
    void LBTabsClick();
    void ShowSettingPages();
    void OnChannelsReceived(boardlink::FramePayload payload);
    void Label112Click();
    void BHelpClick();
    void Label134Click();
    void BResetClick();
    void CheckParamConsistency();
    void ValueUpDownClick(settings::ValueUpDown *upDown);
    int ActivePage() const;

    // Field rules (the rules themselves are the model's page table).
    // The rule every value field runs when it is left or changed, and every
    // up-down after its step.
    void ValueFieldExit(QComboBox *field);
    // The handler's name on the form, where it is CBStick_P's leave handler.
    void CBStick_PExit(QComboBox *field) { ValueFieldExit(field); }
    void CBChannel1Exit(QComboBox *field);
    void SyncServoOutputs();
    void UpdateDependentControls();
    void CBConfigChange();
    void CBVarioFailsafeClick();
    void CBReceiverChange();
    void CBUnterSpannungChange();
    void CBHoverChange();
    void Action1Execute();
    void TabMiscShow();

    // Easy Setup page (USV_ConfigEasy.cpp).
    void TabEasySetupShow();
    void Label153Click();
    void ENameEasyExit();
    void ChkAltitudeEasyClick();
    void CBGPS_EasyClick();
    void CBShiftablePHEasyClick();
    void CBTeachableCFEasyClick();
    void CBMaxHoeheEasyChange();
    void CB_GPS_ModeControlEasyChange();
    void CBCH_AltitudeEasyChange();
    void CBOrientationModeControlEasyExit();
    void CBStickNeutralPointEasyChange();
    void CBStickNeutralPointEasyExit();
    void CBStartLandChannelEasyChange();
    void VrBarGasClick();

    // Output LED rows, mixer grid and orientation dials (USV_ConfigOutputs.cpp).
    enum OutputRow { RowJ16, RowJ17, RowWarnJ16, RowWarnJ17 };
    void OutputRowChange(OutputRow row);
    void OutputLedClick(OutputRow row, int bit);   // J16_7Click and its three twins
    void CBWarnOut1ActiveClick() { WarnActiveClick(RowWarnJ16); }
    void CBWarnOut2ActiveClick() { WarnActiveClick(RowWarnJ17); }
    void WarnActiveClick(OutputRow row);
    void TabSheet13Show();
    void VrNumEdit1Error(settings::MixerEdit *edit);
    void VrNumEdit1Exit(settings::MixerEdit *edit);
    void CheckMixerSums();
    void TabMotorMixerShow();
    void BCDirectionDownClick();
    void BCDirectionUpClick();
    void BCCamDirectionDownClick();
    void BCCamDirectionUpClick();
    // After a set was shown: LED rows and dials.
    void ShowOutputsAndDials();

    // The model and the widgets.
    void pushToWidgets();
    void pullFromWidgets();

    // Widgets by name (tests and the wiring find them as well with findChild).
    QComboBox *Field(const QString &name) const;
    QAbstractButton *Box(const QString &name) const;

    // The command-line switch that makes the pages usable without a set.
    static bool NoSvGiven();
    // The arguments looked at; empty: the program's own (tests set their own).
    static inline QStringList CommandLine;
    static constexpr int kShowPauseMs = 100;

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    void done(int r) override;

private:
    void buildForm();
    QWidget *buildPage(int page);
    void addValueField(QWidget *page, class QGridLayout *grid, int &row, int col, const QString &name,
                       const QString &caption, const QString &note = {});
    QAbstractButton *addCheck(QWidget *parent, const QString &name, const QString &caption, bool radio = false);
    void connectRules();
    void onCheckToggled(QAbstractButton *b, bool on);
    void pushCombo(const settings::ComboControl &c, QComboBox *w);
    void pullCombo(settings::ComboControl &c, const QComboBox *w) const;
    bool checked(const char *name) const;
    void setChecked(const char *name, bool on);
    void setEnabled(const char *name, bool on);
    void setVisible(const char *name, bool on);
    QWidget *W(const QString &name) const;
    void servoOutClick(int servo, int out);
    settings::ServoPicks servoPicks() const;
    void enableServos(int refreshRate);
    void voltageLabel(const char *field, const char *label, bool disabledText);
    void attachLink(boardlink::FrameLink *link);
    // The Easy Setup, output and mixer pages and the camera page's dial.
    void buildOwnPage(int page, QWidget *w, QVBoxLayout *layout);
    void buildEasySetupPage(QWidget *page, QVBoxLayout *layout);
    void buildOutputPage(QWidget *page, QVBoxLayout *layout);
    void buildMixerPage(QWidget *page, QVBoxLayout *layout);
    void buildCameraDial(QWidget *page, QVBoxLayout *layout);
    void connectEasySetup();
    void connectOutputsAndMixer();
    void fillEasySetupLists();
    bool easyFieldLeft(QComboBox *field);   // true: an Easy Setup field, its leave rule ran
    // Index (when asked) then text of an Easy Setup field into its expert control,
    // after the leave rule when asked.
    void copyBack(QComboBox *easy, const char *expert, bool index, bool leaveRule = false);
    void showAltitudeMode();
    void showMixerInControls();
    void showMixerPictures();
    void turnDial(bool mixer, bool down);
    void fitPotiLabels();
    static QString potiBarText(int n, const QString &channel, int value);
    static constexpr int kPageListWidth = 150;
    // The window's size at its first show: the classic size, or larger where
    // the widest page and its bars need more in the window's font.
    static constexpr QSize kClassicSize{913, 768};
    QSize ContentsWant() const;
    void GrowToContents();
    void GrowToContentsLater();
    bool m_sizedToContents = false;
    QSize m_givenSize;

    boardlink::FrameSubscriptions m_handlers;
    QHash<QString, QWidget *> m_widgets;
    std::array<QComboBox *, settings::kValueCount> m_value{};
    std::array<settings::ValueUpDown *, settings::kValueCount> m_upDowns{};
    std::array<QComboBox *, settings::kChannelCount> m_channel{};
    std::array<QWidget *, kPageCount> m_pages{};
    std::array<bool, kPageCount> m_tabVisible{};

public:
    QListWidget *LBTabs = nullptr;
    QLabel *LTabs = nullptr;
    QStackedWidget *PageControl1 = nullptr;
    QWidget *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr;
    QLabel *LNoDataRecevied = nullptr;
    QComboBox *CBReceiver = nullptr, *CBCHOrientation = nullptr, *SE_ParamSet2 = nullptr;
    QLineEdit *EName = nullptr;
    QCheckBox *CBExpertView = nullptr;
    QPushButton *SV_ReadParam = nullptr, *SV_WriteParam = nullptr, *BParamLoad = nullptr, *BParamSave = nullptr,
                *BHelp = nullptr, *BitBtn1 = nullptr;
    QToolButton *BReset = nullptr;
    std::array<QProgressBar *, 16> RxChannels{};
    std::array<QLabel *, 16> LCh{};
    std::array<QProgressBar *, 12> SerChannels{};
    std::array<QProgressBar *, 8> PBar_Poti{};
    std::array<QLabel *, 8> LPoti_Bar{};
    QProgressBar *BarGas = nullptr, *VrBarGas = nullptr, *BarNick = nullptr, *BarYaw = nullptr, *BarRoll = nullptr;
    QLabel *LGasWert = nullptr;

    // Easy Setup page.
    QLineEdit *ENameEasy = nullptr, *EMixerNameEasy = nullptr;
    QCheckBox *ChkAltitudeEasy = nullptr, *CBGPS_Easy = nullptr, *CBShiftablePHEasy = nullptr,
              *CBTeachableCFEasy = nullptr;
    QLabel *Label153 = nullptr, *LAltitudeMode = nullptr, *ImageMixerEasy = nullptr;
    QComboBox *CBMaxHoeheEasy = nullptr, *CBStickNeutralPointEasy = nullptr, *CBStartLandChannelEasy = nullptr,
              *CB_GPS_ModeControlEasy = nullptr, *CBCH_AltitudeEasy = nullptr, *CBOrientationModeControlEasy = nullptr;
    QProgressBar *VrBar_SetpointEasy = nullptr, *VrBar_StartLandEasy = nullptr, *VrBar_GPSControlModeEasy = nullptr,
                 *VrBar_CarefreeControlEasy = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    settings::CompassDial *CDirectionEasy = nullptr;

    // Output page: the LED rows J16, J17, WARN_J16, WARN_J17 (LED n = bit n).
    std::array<std::array<settings::LedButton *, 8>, 4> OutputLeds{};
    settings::LedButton *J16_Pegel = nullptr, *J17_Pegel = nullptr;
    // Camera page: legend LEDs beside the servo on/off values.
    std::array<platform::TLed *, 4> VrUserLeds{};

    // Mixer page.
    std::array<settings::MixerEdit *, 64> MixerEdits{};
    std::array<QLabel *, 4> MixerCheckIcons{};
    QLineEdit *EMixerName = nullptr;
    QPushButton *BloadMixer = nullptr, *BsaveMixer = nullptr;
    QLabel *ImageMixer = nullptr, *ImageMixer2 = nullptr;
    settings::CompassDial *CDirection = nullptr, *CCamDirection = nullptr;
    QToolButton *BCDirectionUp = nullptr, *BCDirectionDown = nullptr, *BCCamDirectionUp = nullptr,
                *BCCamDirectionDown = nullptr;
    QTimer *Timer1 = nullptr;
    static constexpr int kScannerLeds = 11;
};

extern TFSV_Config *FSV_Config;
