#pragma once

#include "settings/model/ParamEditorModel.h"

#include "link/protocol/HandlerRegistration.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <array>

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

namespace settings { class ValueUpDown; }

// The HelmBoard's parameter editor. The model holds the set and the state of
// every control the conversions touch; the widgets mirror it. Check boxes and
// radio buttons write through to the model as they change; combo boxes and
// the name are copied at the model's conversions (pushToWidgets after a set
// was shown, pullFromWidgets before one is stored).
class TFSV_Config : public QDialog {
    Q_OBJECT
public:
    explicit TFSV_Config(QWidget *parent = nullptr, boardlink::FrameLink *link = nullptr);
    ~TFSV_Config() override;

    settings::ParamEditorModel Model;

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

    // Field rules.
    void CBStick_PExit(QComboBox *field);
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
    // Easy Setup, output LED rows and mixer: their own pages build on these.
    void TabEasySetupShow() {}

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
    void voltageLabel(const char *field, const char *label, bool disabledText);
    void attachLink(boardlink::FrameLink *link);

    boardlink::HandlerRegistration m_handlers;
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
    QTimer *Timer1 = nullptr;
    static constexpr int kScannerLeds = 11;
};

extern TFSV_Config *FSV_Config;
