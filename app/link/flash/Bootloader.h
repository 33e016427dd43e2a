#pragma once

#include "BootloaderTable.h"
#include "FlashFileAge.h"
#include "link/protocol/FrameLink.h"
#include "HexFile.h"
#include "link/protocol/RawDialogue.h"

#include "platform/ComPort.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace boardlink {

// What the firmware path needs of the main window, beyond the link's own
// environment (terminal, port choice). The main window supplies the real
// one; tests their own. What it needs of the hub and the map (display lines,
// the poll scheduler's pause flag and timer, "RX only") are rows of LinkNeeds.
class FlashEnvironment {
public:
    virtual ~FlashEnvironment() = default;
    // The main window: its buttons "FLASH Bootloader (ISP)...", "Update
    // Software (serial)...", "to  DO-Ruzi..." and "Reset Controller...", the
    // terminal's binding to the port, its panel, the auto-update watch and
    // the recent-files list.
    virtual void SetButtonsEnabled(bool on) {}
    virtual void BindTerminal(bool on) {}
    virtual void ShowAndClearTerminal() {}
    virtual void SetAutoUpdateTimer(bool on) {}
    virtual void AddRecentFile(const QString &name) {}
    // The update dialog: the chosen firmware file, empty when cancelled.
    virtual QString ChooseFirmwareFile(const QString &initialDir);
    // The save dialog of the Lens-Board data export, empty when cancelled.
    virtual QString ChooseLensBoardFile();
    virtual void RemoveRecentFile(const QString &name) {}
    // Settings: the speed the user chose, the reset address ("Extended
    // Update"), and the terminal menu's "Highest Transfer Speed",
    // "AVR Program Verify" and "Auto Update".
    virtual platform::BaudRate SavedBaud() const { return platform::BaudRate::br57600; }
    virtual int TargetAddress() const { return 0; }
    virtual bool HighestTransferSpeed() const { return false; }
    virtual bool AvrProgramVerify() const { return true; }
    virtual bool AutoUpdate() const { return false; }
    // Ticks or unticks "Auto Update", as the user would.
    virtual void SetAutoUpdate(bool on) {}
};

// The raw byte dialogue with a board's bootloader and the firmware update
// built on it: connection (reset, wake-up, identification, speed switch,
// block size), erase, block transfer with CRC-16, container transfer,
// read-back verification, reading EEPROM to a file and leaving.
class Bootloader : public QObject {
    Q_OBJECT
public:
    explicit Bootloader(FrameLink &link, FlashEnvironment *env = nullptr, QObject *parent = nullptr);
    Bootloader(const Bootloader &) = delete;
    Bootloader &operator=(const Bootloader &) = delete;

    void SetEnvironment(FlashEnvironment *env) { m_env = env ? env : &m_defaultEnv; }
    FlashEnvironment &Env() const { return *m_env; }
    FrameLink &Link;

    // State shared with the callers.
    std::vector<std::uint8_t> FlashImage;  // kFlashImageSize bytes, index = target address
    std::uint32_t ProgramSize = 0;
    std::uint8_t DeviceType = 0;           // 0 none, 1..13 (BootloaderDeviceTable)
    std::uint8_t DeviceCode = 0;
    std::int32_t BlockSize = 0;
    int LoaderVersion = 0;
    bool EepromMode = false;
    bool UpdateSucceeded = false;
    // The flashed file as it stood when it was read (size, times to the
    // nanosecond, inode); the watch flashes it again when it differs.
    std::optional<FileState> FlashFileAge;
    QString FirmwareFileName;              // the update dialog's chosen file
    QString FirmwareInitialDir;            // ... and its start folder

    // Raw writes: nothing while "RX only" is ticked, the port is closed or a
    // write failure is pending; a failed write reconnects. True when written.
    // Bytes that came before the write are dropped: the answer awaited next
    // is what arrives after it.
    bool WriteRawByte(std::uint8_t byte);
    bool WriteRawBytes(const QByteArray &bytes);
    // The answer to the last command: CR. Its window opens once the command
    // has left the port.
    bool WaitBootloaderAck();

    bool ConnectBootloader(bool CheckFileName);
    bool EraseFlash();
    bool ProgramFlash(std::uint32_t size);
    bool SendContainerImage(std::uint32_t size);
    bool VerifyFlash(std::uint32_t size);
    bool CompareReadback(const std::uint8_t *expected, const std::uint8_t *received, std::uint32_t count);
    bool ReadFlashToFile(std::uint32_t size);
    void LeaveBootloader();

    bool ReadHexFile(const QString &fileName);

    // The update command ("Update Software (serial)..."), the choice of a
    // recent file, and one tick of the auto-update watch.
    void BFirmwareupdateClick();
    void MRUManager1Click(const QString &fileName);
    void Timer1Timer();

    // Waits and limits, named so tests can see them.
    static constexpr int kAckPollMs = 5;
    static constexpr int kAckPollsAvr = 200;
    static constexpr int kAckPollsArm = 1000;
    static constexpr int kAckDotPolls = 100;          // a dot every so many polls
    static constexpr int kReadbackPolls = 150;
    static constexpr int kReadbackTimeoutPolls = 140;
    static constexpr int kWakeAttempts = 100;
    static constexpr int kWakeDotAttempts = 10;       // a dot every so many wake-ups
    static constexpr int kDeviceQueryTries = 5;
    static constexpr int kDeviceAnswerTries = 20;     // pauses of the raw wait for 't'
    static constexpr int kAnswerTries = 10;           // ... for 'V', 'c' and 'b'
    static constexpr int kBlockDotEvery = 10;         // a dot every so many blocks
    static constexpr int kQuietWindows = 10;          // windows a line may chatter before it counts as quiet
    static constexpr std::int32_t kMaxBlockSize = kRawRxBufferSize - 1;

    // The pauses of the dialogue, in milliseconds.
    static constexpr int kResetPauseMs = 100;         // around the CR before the reset frame
    static constexpr int kResetFramePauseMs = 50;     // after the reset frame
    static constexpr int kWakeEscPauseMs = 20;        // between ESC and 0xAA
    static constexpr int kWakeAnswerPauseMs = 80;     // after 0xAA and after the target byte
    static constexpr int kWakePassPauseMs = 300;      // after a pass of wake-ups
    static constexpr int kSelectPauseMs = 50;         // before each repeated target selection
    static constexpr int kDeviceQueryPauseMs = 350;   // before each 't'
    static constexpr int kCommandPauseMs = 50;        // after clearing the buffers, before a command
    static constexpr int kSpeedSwitchPauseMs = 150;   // between 'H'/'h' and the new port speed
    static constexpr int kContainerStartPauseMs = 250;
    static constexpr int kLeavePauseMs = 100;         // before 'E'
    static constexpr int kLeaveExitPauseMs = 200;     // after 'E'
    static constexpr int kHubResumePauseMs = 500;     // before the hub polls again
    static constexpr int kUartSwitchPauseMs = 250;    // after the redirect bytes
    static constexpr int kWayBoardSwitchPauseMs = 2000;
    static constexpr int kUartFramePauseMs = 150;     // after each 'u' frame
    static constexpr int kHubStopPauseMs = 400;       // the watch, after stopping the hub
    static constexpr int kReflashStartPauseMs = 150;  // the watch, before the update

signals:
    // The dialogue's step as the hub's display shows it ("Connecting...",
    // "Erasing...", "Programming...", "Verifying...").
    void FlashStep(const QString &step);
    // How far a transfer, a verification or a read has come, and the text
    // the hub's display shows for it ("Progress:  40%").
    void FlashProgress(int percent, const QString &shown);
    // The automatic re-flash paused the running hub, whose display shows
    // `hubLines` (four lines) until the update begins.
    void ReflashStarts(const QStringList &hubLines);

private:
    void progress(long long percent, const QString &format);
    // Time the board has to answer a command, in milliseconds.
    int ackWindowMs() const;
    // After an answer that did not come, or came wrong: waits until the line
    // has been quiet for a whole answer window and drops what came late.
    void waitLineQuiet();
    // The wake-up's writes keep what came before them: the board names
    // itself in answer to any of them.
    bool wakeByte(std::uint8_t byte);
    void say(const QByteArray &text, const QColor &color);
    void say(const QString &text, const QColor &color);
    void sayIfPort(const QByteArray &text, const QColor &color);
    QString Tr(const QString &text) const { return Link.Tr(text); }
    bool portUsable() const { return Link.ComPort1.Connected() && !Link.PortFault; }
    // The phases of ConnectBootloader, in their order; false ends it.
    std::uint8_t chipHint() const;   // the chip a firmware file names (0: none)
    bool resetIntoBootloader();
    bool wakeBootloader(std::uint8_t hint);
    bool identifyDevice(bool CheckFileName, std::uint8_t &code);
    bool selectAndReadVersion();
    bool readBlockSize();
    bool reopenAt(platform::BaudRate rate);
    bool failConnect();
    bool findZadu() const;
    void switchSpeed(char command, platform::BaudRate speed);
    bool sendBlock(std::uint32_t index);
    // The transfer takes the container path: a container file, not EEPROM.
    bool sendsContainer() const;
    // The first `size` bytes of the image are a container the bootloader can take.
    bool containerFits(std::uint32_t size) const;
    bool blockRangeFits(std::uint32_t size, bool atLeastOneBlock) const;
    bool waitReadback(std::uint32_t count, int *polls);
    void releaseHub();
    void restoreSavedBaud();
    void releasePortAfterException();
    // The update command's work, for a caller that holds the raw-dialogue
    // mark; true when the board took the file.
    bool runUpdate();
    // The watch: whether the watched file kept its size and time since the
    // tick before.
    bool fileHeldStill();

    FlashEnvironment m_defaultEnv;
    FlashEnvironment *m_env;
    std::optional<RawDialogueScope> m_dialogue;
    bool m_reflashing = false;              // the watch started the running update
    bool m_retryChangedFile = false;        // its file changed while read: the watch takes it again
    std::optional<FileState> m_heldFileState; // the watched file at the tick before
};

} // namespace boardlink
