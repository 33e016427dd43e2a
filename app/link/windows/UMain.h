#pragma once

#include "link/flash/Bootloader.h"
#include "link/model/LanguageAndPort.h"
#include "link/model/RunningProgram.h"
#include "link/protocol/FrameLink.h"
#include "platform/widgets/MRUManager.h"

#include "platform/widgets/ComTerminal.h"
#include "platform/widgets/FormStorage.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVariant>

#include <functional>
#include <future>

class QShortcut;
class TMultiLang;
class TFAcceptLicense;
class TFDialUp;
class TFSVToolConfig;
class TFUpdate;
namespace online { class OnlineVersions; }

// A file dialog's settings, kept between uses as in the form.
struct TFileDialog {
    QString FileName;
    QString InitialDir;
    QString Filter;     // "Text (*.x)|*.x" pairs
    QString Title;
    QString DefaultExt;
    // Shows the dialog; true with FileName set when a file was chosen.
    bool ExecuteOpen(QWidget *owner);
    bool ExecuteSave(QWidget *owner);
};

// The main window: the terminal on the one port, the port chooser and speed,
// and the buttons to the other windows. Its closing ends the program. The
// link and the bootloader dialogue it works with belong to the start.
class TFMain : public QMainWindow, public boardlink::LinkEnvironment, public boardlink::LanguageAndPort,
               public boardlink::RunningProgram {
    Q_OBJECT
public:
    TFMain(boardlink::FrameLink &link, boardlink::Bootloader &flash, QWidget *parent = nullptr);
    ~TFMain() override;

    boardlink::FrameLink &Link;
    boardlink::Bootloader &Flash;
    platform::TComPort &ComPort1 = Link.ComPort1;
    platform::TComDataPacket &ComDataPacket1 = Link.ComDataPacket1;

    // Controls
    QWidget *PTerm = nullptr;
    platform::TComTerminal *ComTerminal1 = nullptr;
    QWidget *Panel1 = nullptr;
    QToolButton *ComLed1 = nullptr;       // the port lamp, lit while the port is open
    QComboBox *ComComboBox1 = nullptr;    // the port chooser; a device path may be typed
    QComboBox *CBBaudrate = nullptr;
    QPushButton *BDebug = nullptr;
    QToolButton *BLanguage = nullptr;
    QToolButton *BCheckUpdate = nullptr;
    QToolButton *BReset = nullptr;
    QPushButton *Button2 = nullptr;       // "Update Software (serial)..."
    QPushButton *Button1 = nullptr;       // "FLASH Bootloader (ISP)...", hidden
    QSpinBox *SEAdresse = nullptr;
    QLabel *SLAdresse = nullptr;

    // Components
    TMultiLang *MultiLang = nullptr;
    platform::TFormStorage FormStorage1{"Setup"};
    TMRUManager *MRUManager1 = nullptr;
    QTimer *Timer1 = nullptr;             // automatic re-flash watch, 1000 ms
    QTimer *TimerStartDebug = nullptr;    // one shot, 1 ms
    TFileDialog OpenDialog1;
    TFileDialog OpenDialog2;
    TFileDialog SaveDialog1;
    TFileDialog OpenDialog3;

    QMenu *PopupMenu1 = nullptr;
    QAction *AutoUpdate1 = nullptr;
    QAction *STRxspeedup1 = nullptr;
    QAction *AVRVerify1 = nullptr;
    QAction *ExtendedUpdate1 = nullptr;
    QAction *N7 = nullptr;
    QAction *LimitedDatalink1 = nullptr;
    QAction *N8 = nullptr;
    QAction *GSMconnecttoSV1 = nullptr;
    QAction *GSMHangUp1 = nullptr;
    QAction *GSMcommunication1 = nullptr;
    QAction *N5 = nullptr;
    QAction *Bigterminalwindow1 = nullptr;
    QAction *AddLineFeed1 = nullptr;
    QAction *N1 = nullptr;
    QAction *Changelanguage1 = nullptr;
    QAction *N2 = nullptr;
    QAction *FLASHBootloaderISP1 = nullptr;
    QAction *N4 = nullptr;
    QAction *ActivateJetiupdatemode1 = nullptr;
    QAction *JeitBoxemulation1 = nullptr;
    QAction *N6 = nullptr;
    QAction *ActivateHoTTupdatemode1 = nullptr;
    QAction *N3 = nullptr;
    QAction *ReadLensBoardData = nullptr;
    QAction *WriteLensBoardData = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QMenu *Lastopenedfiles1 = nullptr;

    // The link's other windows, which start-up creates after this one.
    QPointer<TFAcceptLicense> AcceptLicense;
    QPointer<TFUpdate> Update;
    // What the online versions window shows, built or not (the start's).
    QPointer<online::OnlineVersions> OnlineVersions;
    QPointer<TFSVToolConfig> ToolConfig;
    QPointer<TFDialUp> DialUp;

    // Fields
    std::uint8_t &LastFrameAddress = Link.LastFrameAddress;
    std::uint8_t &LastLabelAddress = Link.LastLabelAddress;
    QString VersionText;
    bool GsmLinkMode = false;

    // The four stored values, by index.
    enum StoredValueIndex { InstallerVersion = 0, LastUpdateCheck = 1, Languagefile = 2, AlwaysExtendedSettings = 3 };
    QVariant StoredValue(int index) const;
    void SetStoredValue(int index, const QVariant &value);
    // The stored properties of section "Setup" (port, folders, ticks, indexes).
    void RestoreStoredProperties();
    void SaveStoredProperties();

    void SendFrame(char letter, std::uint8_t address, unsigned length, const std::uint8_t *payload)
    {
        Link.SendFrame(letter, address, length, payload);
    }
    void SendFrame(char letter, std::uint8_t address, const QByteArray &payload = QByteArray())
    {
        Link.SendFrame(letter, address, payload);
    }

    // Fills the chooser with the ports found; a typed device path stays.
    void RefreshPorts();

    // The one-time start-up the first paint runs; the start gives it.
    std::function<void()> FirstShow;

    // Handlers
    void FormPaint();
    void FormClose();
    void ComLed1Click();
    void ComComboBox1Change();
    void CBBaudrateChange();
    void ComPort1BeforeOpen();
    void ComPort1Error(int errors);
    void ComPort1Break();
    void BDebugClick();
    void TimerStartDebugTimer();
    void BResetClick();
    void BCheckUpdateClick();
    void Changelanguage1Click();
    void MRUManager1Click(const QString &fileName);
    void AutoUpdate1Click();
    void STRxspeedup1Click();
    void AVRVerify1Click();
    void ExtendedUpdate1Click();
    void LimitedDatalink1Click();
    void Bigterminalwindow1Click();
    void AddLineFeed1Click();
    void PopupMenu1Popup();
    // Terminal sizes of the "Big Terminal" switch.
    void ApplyTerminalSize(bool big);
    // Shows the lamp's state.
    void UpdateComLed();

    // LinkEnvironment
    QString PortChoice() const override;
    void TerminalWrite(const QByteArray &text, const QColor &color) override;
    QWidget *MessageOwner() const override { return const_cast<TFMain *>(this); }

    // Stops the automatic re-flash watch (Timer1); a parameter set of another
    // revision than the editor's does so.
    void StopAutoUpdateTimer();

    // What the hub asks of the main window.
    // The "GSM communication" item.
    bool GsmOn() const;
    void SetGsmOn(bool on);
    // The terminal shows the link connected or not.
    void SetTerminalConnected(bool on);
    // The terminal writes to the port again (after a special link mode).
    void AttachTerminalToPort();
    // The LensBoard's read and write items.
    void SetLensBoardItemsVisible(bool on);

    // RunningProgram: what the online versions window asks.
    QString RunningCaption() const override;
    void StoreLastUpdateCheck(double days) override;
    // LanguageAndPort: what the terms window shows and sets.
    QString StoredLanguage() const override;
    void StoreLanguage(const QString &file) override;
    QStringList ListedPorts() const override;
    QString ChosenPort() const override;
    int ChosenPortIndex() const override;
    void ChoosePort(const QString &port) override;
    QString GetText(const QString &text) const override;

    // Speed list index -> speed setting and the hub's smallest intervals.
    struct SpeedEntry {
        platform::BaudRate rate;
        int debugMin;          // REDebugIntervall (0: unchanged)
        int remoteDisplayMin;  // RERemoteDisplayIntervall (0: unchanged)
    };
    static SpeedEntry SpeedForIndex(int index);

    // Set when the window has closed for good (the program ends).
    bool ClosedForGood = false;

    // ---- special link modes (UMainSpecialModes.cpp) ----
    // Receiver update modes, the JetiBox hand-over and the GSM modem.
    void InitSpecialModes();
    void ActivateJetiupdatemode1Click();
    void ActivateHoTTupdatemode1Click();
    void JeitBoxemulation1Click();
    void GSMconnecttoSV1Click();
    void DialGsmModem();
    void GSMHangUp1Click();
    void EnterReceiverUpdateMode(std::uint8_t mode, const char *question);
    bool WriteUartRedirectMagic();

    // ---- in-system programming (UMainIsp.cpp) ----
    // "FLASH Bootloader (ISP)..." on Button1, FLASHBootloaderISP1 and F10.
    // It holds the raw-dialogue mark for its whole run, and it clears
    // Flash.UpdateSucceeded as it starts: the auto-update watch then does
    // nothing until an update through the bootloader succeeds again.
    QShortcut *ShortcutF10 = nullptr;
    void InitIsp();
    void Button1Click();
    void FlashBootloaderIsp();
    // Runs the tool in `folder`, shows its error output until it ends.
    void RunConsoleTool(const QString &program, const QStringList &arguments, const QString &folder);

    // ---- firmware update (added by its own unit) ----
    // The main window as the bootloader dialogue sees it, and the update
    // command (UMainFlash.cpp).
    std::unique_ptr<boardlink::FlashEnvironment> FlashEnv;
    void InitFirmwareUpdate();
    bool ConnectBootloader(bool CheckFileName);
    void LeaveBootloader();
    void BFirmwareupdateClick();
    struct OpenDialog2Sync;

    // ---- automatic re-flash (UMainReflash.cpp) ----
    // Timer1's tick: the file of the last good update changed on disk, so it
    // is flashed again ("Auto Update"). Flash.UpdateSucceeded arms it.
    void InitReflash();
    void Timer1Timer();

    // ---- Lens-Board data (UMainLensBoard.cpp) ----
    // The camera board's 1024 EEPROM bytes to and from a ".cid" file.
    void InitLensBoard();
    void ReadLensBoardDataClick();
    void WriteLensBoardDataClick();

protected:
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildControls();
    void buildMenus();
    void connectHandlers();

    bool m_settingsSaved = false;
    bool m_settingsRestored = false;
    // The ports listed while the windows are made, for the first show.
    std::future<QStringList> m_portsAtStart;
};

extern TFMain *FMain;

// Program-wide state of the main window's unit.
extern bool StartupPending;             // the first show has not run yet
extern bool AvrVerify;                  // copy of "AVR Program Verify"
extern platform::BaudRate SavedBaud;    // the speed the user chose

// The port's failure to open, naming the device.
QString PortOpenError(const platform::TComPort &port);

// The product's web address in the start banner.
extern const char *const kProductWebAddress;

// The daily online check: due when the key is not translated as "NO", the
// box is ticked and more than one day passed since the last check (days as
// a date-time counted in days).
bool DailyCheckDue(const QString &checkKeyTranslation, bool checkBoxTicked, double nowDays, double lastCheckDays);
// A date-time as days since 1899-12-30 (the stored form of LastUpdateCheck).
double DateTimeToDays(const class QDateTime &dt);
