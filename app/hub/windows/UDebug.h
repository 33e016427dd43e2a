#pragma once

#include "hub/model/BoardSwitching.h"
#include "hub/model/BoardVersions.h"
#include "hub/model/HubNeeds.h"
#include "hub/model/LiveData.h"
#include "hub/model/PollScheduler.h"
#include "hub/model/PollTimer.h"
#include "hub/model/ScopeCsvLoad.h"
#include "hub/model/ScopeCsvSave.h"
#include "hub/model/ScopeFiles.h"
#include "hub/model/ScopeStore.h"
#include "hub/model/StatusChoice.h"
#include "hub/model/View3D.h"
#include "hub/view3d/View3DBinding.h"
#include "hub/windows/ValueLabel.h"

#include "platform/Colors.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/FormStorage.h"
#include "platform/widgets/LedMatrix.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <array>
#include <optional>
#include <cstdint>
#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QProgressDialog;
class QPushButton;
class QScrollBar;
class QSlider;
class QTabWidget;
class QVBoxLayout;
class QWidget;
class QAction;
class QMenu;
class QToolButton;
class TFStatusInfo;

#include "link/protocol/FrameLink.h"
#include "link/protocol/FrameSubscriptions.h"

// The hub window: the user's working window with the boards' live data.
class TFDebug : public QDialog, public hub::PollEnvironment {
    Q_OBJECT
public:
    explicit TFDebug(QWidget *parent = nullptr);
    ~TFDebug() override;

    // The link the hub polls through and whose frames it decodes: the
    // program's link (hub::Needs().Link) at creation; tests attach their own.
    void AttachLink(boardlink::FrameLink *link);
    boardlink::FrameLink *Link() const { return m_link; }
    // The binding to the 3D view library, made at construction when the
    // program asks for it (hub::SetBindView3DAtCreation); none otherwise.
    hub::View3DBinding *Binding3D() const { return m_binding3d.get(); }

    // The 50 ms poll timer; windows that wait for a board's answer switch it
    // off before and on after, through Poll, which alone starts and stops it.
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;
    std::optional<hub::PollTimer> Poll;

    // What the link and the other windows ask of the hub.
    // The poll on or off; while an exchange pauses it, it stays off.
    void SetPollRunning(bool on);
    // An exchange that must have the line to itself: pauses nest.
    void PausePoll(bool paused);
    bool PollRunning() const;
    // The smallest intervals of the debug data and the remote display the
    // link's speed allows.
    void SetMinimumIntervals(int debugMin, int remoteDisplayMin);
    // The GSM carrier watch (Timer2, every second).
    void SetCarrierWatch(bool on);
    // Major, minor and patch of the last version frame.
    std::array<std::uint8_t, 3> LastVersion() const;
    // The analog channels' names as shown.
    QStringList AnalogNameTexts() const;

    platform::TVrMatrix *LCD_Zeile1 = nullptr;
    platform::TVrMatrix *LCD_Zeile2 = nullptr;
    platform::TVrMatrix *LCD_Zeile3 = nullptr;
    platform::TVrMatrix *LCD_Zeile4 = nullptr;

    QSpinBox *REDebugIntervall = nullptr;
    QSpinBox *RERemoteDisplayIntervall = nullptr;

    // Shared with the link and the scheduler.
    hub::HubLinkState State;
    hub::PollScheduler Scheduler{State, *this, [this](char l, std::uint8_t a, const std::uint8_t *p, unsigned n) { sendFrame(l, a, p, n); }};
    std::uint8_t &FlashInProgress = State.FlashInProgress;
    std::int32_t &NoDataTicks = State.NoDataTicks;
    std::uint8_t ShowMapAtStart = 0;
    bool ScopeRunning = false;

    // The status window the status details open, and the board they chose.
    QPointer<TFStatusInfo> StatusInfo;
    hub::StatusChoice *StatusChoice = nullptr;

    std::array<std::uint8_t, 10> LastVersionInfo{};
    std::array<std::uint8_t, 10> VersionKey{};
    QStringList AnalogValueTexts;   // the 32 values shown
    QStringList AnalogNames;        // as received, untranslated
    int AnalogCount = hub::kAnalogCount;
    float AttitudeRoll = 45, AttitudeNick = 45, AttitudeYaw = 45;

    // Restarts the hub: paint set-up, poll timer on, analog names from index 0.
    void FormShow();
    // The line came back: the hub restarts and asks the boards' version again.
    void LineBack();
    // One line (1 to 4) of the remote display, the others as they are.
    void SetDisplayLine(int line, const QString &text);
    void FormPaint();
    void FormCloseQuery();
    void FormClose();
    void ShowDebugConsole();

    // Poll scheduler tick (Timer1).
    void RxSwitch17Click();
    void Timer2Timer();
    void GsmLinkChanged(bool carrier);

    // Decoders
    void ShowDebugData(boardlink::FramePayload p);
    void UpdateScopeAxis();
    void ShowAnalogLabel(std::uint8_t index, boardlink::FramePayload name);
    void Show3DData(boardlink::FramePayload p);
    void ShowDisplayText(boardlink::FramePayload p);
    void ShowVersionInfo(boardlink::FramePayload p);
    void SaveLabelCache();
    bool LabelCacheFailureSaid = false;
    bool LoadLabelCache() override;

    // Scope
    void BStartClick();
    void BStopClick();
    void SEAnzahlPunkteChange();
    void GroupBox3Click();
    void LWert1MouseDown(int channel, Qt::MouseButton button, Qt::KeyboardModifiers mods);
    void UpdateAnalogNameLabels();
    void ChartListBox1Exit();
    void Chart1DblClick();
    void BFullScreenClick();
    void BExportCSVClick();
    void BLoadCSVClick();
    // A CSV file still loading (BLoadCSVClick returns at once).
    bool ScopeFileLoading() const { return m_csvLoad->Running(); }
    // A CSV export still being written (BExportCSVClick returns at once).
    bool ScopeFileSaving() const { return m_csvSave->Running(); }
    quint32 ActiveSeriesMask() const;
    void SetSeriesActive(int i, bool on);
    bool SeriesActive(int i) const;
    QString SeriesTitle(int i) const;
    void SetSeriesTitle(int i, const QString &title);
    int SeriesPointCount(int i) const;
    double SeriesValue(int i, int point) const;
    // The recording; the chart holds only the points in view.
    hub::ScopeStore ScopeData;

    // Buttons
    void BTaste1MouseDown(int tag);
    void BitBtn4Click();
    void B_OpenGLClick();
    void BitBtn5Click();
    void LHBVersionClick();
    void LSBVersionClick();

    // Board switching, and the windows opened once the link reaches their board
    void SendUartRedirect();
    void BSwitchToHBClick();
    void BSwitchToNaviClick();
    void BSwitchToNorthBoardClick();
    void BSwitchToGPSClick();
    // Enables BSwitchToGPS when there is a GPS monitor to open.
    void enableGpsSwitch();
    void BOSDClick();
    void SV_WriteParamMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods);
    void PopupMenuSettingsPopup();
    void HelmBoard1Click();
    void SpinBoard1Click();
    void TemperatureSettings1Click();
    void BStatusDetails1Click(int tag);
    void BSdCardClick();
    QToolButton *RxSpeedButton1 = nullptr;
    QMenu *PopupMenuSettings = nullptr;
    QAction *HelmBoard1 = nullptr, *SpinBoard1 = nullptr, *TemperatureSettings1 = nullptr;

    // Controls other code and tests reach
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabStatusInfo = nullptr, *TabSheet1 = nullptr, *TabSheet4 = nullptr, *TabSheet10 = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QWidget *Panel4 = nullptr, *Panel1 = nullptr, *PDisplay = nullptr;
    hub::ValueLabel *LRxDaten = nullptr;
    QSpinBox *SEAdresse = nullptr;
    std::array<QPushButton *, 4> BTaste{};
    platform::TLed *ComLed1 = nullptr;
    std::array<platform::TLed *, 4> StatusLED{};
    std::array<QPushButton *, 4> BStatusDetails{};
    QLabel *LHBVersion = nullptr, *LSBVersion = nullptr, *LWBVersion = nullptr;
    QLabel *ImgNewHBFirmware = nullptr, *ImgNewWBFirmware = nullptr;
    QSpinBox *SEAnzahlPunkte = nullptr;
    QListWidget *ChartListBox1 = nullptr;
    QCheckBox *ChkMotorTest = nullptr;
    QSlider *Slider_ALLE = nullptr;
    QLabel *LMotAlle = nullptr;
    QComboBox *CBMotorAddress = nullptr;
    QGroupBox *GroupBox4 = nullptr, *GroupBox6 = nullptr, *GroupBox7 = nullptr, *GroupBox2 = nullptr;
    QLabel *LVersion = nullptr;
    QPushButton *BitBtn4 = nullptr, *BitBtn5 = nullptr, *BExportCSV = nullptr, *BLoadCSV = nullptr, *BSdCard = nullptr;
    QPushButton *SV_WriteParam = nullptr, *BSwitchToNavi = nullptr, *BSwitchToHB = nullptr,
                *BSwitchToNorthBoard = nullptr, *BSwitchToGPS = nullptr;
    QLabel *SerialChannelIndicator = nullptr;
    QPushButton *B_OpenGL = nullptr, *BOSD = nullptr, *BitBtn1 = nullptr;
    QPushButton *BStart = nullptr, *BStop = nullptr, *BFullScreen = nullptr;
    QCustomPlot *Chart1 = nullptr;
    QScrollBar *ChartScrollBar1 = nullptr;
    std::array<hub::ValueLabel *, 32> AnalogValueLabels{};
    // The name labels (the shown half uses the first 16); the map window's log reads their texts.
    std::array<platform::TElidedLabel *, 32> AnalogNameLabels{};
    platform::TFormStorage FormStorage1{"Debug"};

    // Unit state
    bool SetUpPending = true;
    bool ScopeReady = false;
    bool ReturnToTerminal = false;
    std::int32_t RxActivityStep = 0;
    bool NamesMismatchReported = false;
    std::int32_t ScopeSampleIndex = 1;
    bool ScopeRecording = false;
    bool ScopeClearOnStart = true;
    bool StoreActiveSeries = true;
    bool UpperChannelsShown = false;
    bool LastCarrier = false, CarrierStateKnown = false;
    bool ShowUpdateInfoPending = true;
    std::array<bool, 6> UpdateOnceFlags{true, true, true, true, true, true};
    // The follow-up requests that the running wait of the version decoder
    // sends when it ends: for each board address asked, which board behind it.
    // A version frame that arrives during the wait updates them and starts no
    // wait of its own.
    bool VersionFollowUpWaiting = false;
    std::map<std::uint8_t, std::uint8_t> VersionFollowUps;

    // PollEnvironment
    void ProcessMessages() override;
    int ModalLoopsRunning() const override;
    bool Terminating() const override;
    bool PortChosen() const override;
    bool GsmOn() const override;
    bool GsmLinkMode() const override;
    bool MapVisible() const override;
    bool PortAt57600() const override;
    bool ShowSBInfo() const override;
    bool Show3DAlwaysOnTop() const override;
    int DebugIntervalMs() const override;
    int RemoteDisplayIntervalMs() const override;
    int VersionAddress() const override;
    bool MotorTestOn() const override;
    int MotorIndex() const override;
    int MotorSlider() const override;
    bool EditorVisible() const override;
    bool ParamSetValid() const override;
    bool SerChannelActive() const override;
    bool ExtCmdActive() const override;
    bool UseExtCmdInsteadOfRC() const override;
    std::array<std::uint8_t, 12> SerialChannels() const override;
    std::array<std::uint8_t, 4> ExternSliders() const override;
    bool JoystickAssignmentsValid() const override;
    void SetSerialChannelIndicator(bool shown) override;
    void SetDisplayLines(const QString &l1, const QString &l2, const QString &l3, const QString &l4) override;
    hub::View3D *View() const override { return m_view3d; }

protected:
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    bool motorTestKeyEvent(QObject *o, QEvent *e);
    void reject() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void buildForm();
    // The parts of the form, in the order buildForm places them.
    void buildAnalogPanel(QHBoxLayout *top);
    void buildReceiveIndicator(QHBoxLayout *top);
    void buildRemoteDisplay(QVBoxLayout *right);
    void buildWindowButtons(QVBoxLayout *right);
    void buildChart(QVBoxLayout *root);
    void buildStatusPage();
    void buildIntervalPage();
    void buildScopePage();
    void buildMotorTestPage();
    void buildProgramButtons(QVBoxLayout *side);
    void buildScopeButtons(QVBoxLayout *side);
    void buildSwitchButtons(QVBoxLayout *side);
    void connectSwitching();
    void writeRaw(const QByteArray &bytes);
    void restartAfterSwitch();
    bool switchTo(hub::PassThrough target, int pauseMs);
    void showShortInfo(const QString &text, const QString &caption);
    void switchToHelmBoardForSettings();
    void openSettingsEditor(bool expertView);
    void spinBoardSettings();
    void sendFrame(char letter, std::uint8_t address, const std::uint8_t *p, unsigned n);
    // The two frames of the close, sent while every other send is held.
    void sendShutdownFrame(char letter, std::uint8_t address, const std::uint8_t *p, unsigned n);
    QString tr_(const QString &text) const;
    // A status lamp's hint in the user's language: looked up once per hint,
    // not on every debug frame.
    const QString &lampHint(int lamp, const QString &hint);
    struct TranslatedHint {
        QString source;
        QString text;
        const void *via = nullptr;   // the link that translated it
        bool known = false;
    };
    std::array<TranslatedHint, 4> m_lampHints{};
    QString mainCaption() const;
    std::uint8_t lastFrameAddress() const;
    void refreshSeriesList();
    // The series is one of the recording (all but those a loaded file lacks).
    bool seriesRecorded(int i) const;
    // STOP at the longest recording, with a word to the user.
    void stopFullRecording();
    void applyNewestCheck(hub::NewestCheck which, const hub::BoardVersionInfo &v);
    void askUpdate();
    void setAxis(double min, double max);
    void scheduleReplot();
    // At the end of a debug record: a chart that is due draws now, so that it
    // and the labels the record changed reach the screen in one paint.
    void replotIfDue();
    // Draws the chart, or only notes that it is due while nobody can see it.
    void replotNow();
    QElapsedTimer m_sinceReplot;
    bool m_replotWhenShown = false;
    // The value axis spans the points of the switched-on series.
    struct ValueRange {
        double min = 0, max = 0;
        bool any = false;
        void Add(double v)
        {
            min = any ? std::min(min, v) : v;
            max = any ? std::max(max, v) : v;
            any = true;
        }
    };
    std::array<ValueRange, 32> m_valueRange{};
    void fitValueAxis();
    // The chart draws about ten times a second: a record that comes up to
    // kReplotEarlyMs before the time draws it; without records the timer does,
    // kReplotLateMs after the time (longer than the smallest poll interval, so
    // that a record comes first while they flow).
    static constexpr int kReplotMs = 100;
    static constexpr int kReplotEarlyMs = 10;
    static constexpr int kReplotLateMs = 60;
    QTimer *m_replotTimer = nullptr;
    // The CSV read and written beside the event loop, the progress shown
    // meanwhile. A job ends when the hub goes: its result never reaches a
    // hidden hub.
    hub::ScopeCsvLoad *m_csvLoad = nullptr;
    hub::ScopeCsvSave *m_csvSave = nullptr;
    QPointer<QProgressDialog> m_csvProgress;
    void showFileProgress(hub::ScopeFileJob *job, const QString &text, const QString &title);
    void csvLoaded();
    void csvSaved();
    void endFileJobs();
    quint64 m_hidden = 0;   // times the hub went: a file dialog's answer is for the hub that asked
    QColor seriesColor(int i) const;
    QColor valueColor(int i) const;
    // The analog names: silver, yellow while their series is shown.
    static constexpr QColor kNameColor = platform::colors::kSilver;
    static constexpr QColor kActiveNameColor = platform::colors::kYellow;
    static void setLabelColor(QLabel *label, const QColor &color);
    // The last values and activity character, on the labels again after the
    // hub was minimised.
    void showLastValues();

    QPointer<boardlink::FrameLink> m_link;
    boardlink::FrameSubscriptions m_handlers;
    hub::View3D *m_view3d = nullptr;
    std::unique_ptr<hub::View3DBinding> m_binding3d;
    bool m_closing = false;
    bool m_sizedToContents = false;
    bool m_tickQueued = false;
    bool m_fillingList = false;
};

extern TFDebug *FDebug;
