#pragma once

#include "FrameCodec.h"

#include "platform/ComDataPacket.h"
#include "platform/ComPort.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

namespace boardlink {

// Board addresses; on the wire the address character is 'a' + address.
enum BoardAddress : std::uint8_t {
    AnyBoard = 0, HelmBoard = 1, WayBoard = 2, NorthBoard = 3, SpinBoard = 5, LensBoard = 6
};

// A decoded payload in one of the receive slots. `size` counts the decoded
// bytes (three per group); handlers ignore payloads shorter than their record.
struct FramePayload {
    const std::uint8_t *data = nullptr;
    int size = 0;
    std::uint8_t operator[](int i) const { return data[i]; }
    FramePayload from(int offset) const { return {data + offset, size > offset ? size - offset : 0}; }
};

using FrameHandler = std::function<void(FramePayload)>;

// The registration points of the receiver's dispatch table. Each window fills
// the rows it owns; an empty row does nothing.
struct FrameHandlers {
    // 'D'
    std::function<bool()> ScopeRunning;
    std::function<void()> UpdateScopeAxis;
    FrameHandler ShowDebugData;
    // 'A': first payload byte (the index) and the rest
    std::function<void(std::uint8_t index, FramePayload rest)> ShowAnalogLabel;
    // 'C'
    FrameHandler Show3DData;
    // '0'
    std::function<bool()> DebugConsoleVisible;
    std::function<void()> ShowDebugConsole;
    std::function<void(FramePayload, std::uint8_t address)> AddDebugText;
    // 'X', and 'W' from the WayBoard
    FrameHandler OnWaypointReceived;
    FrameHandler OnWaypointAck;
    // 'W' from another board, 'U': motor-controller settings
    FrameHandler SBHandleWriteReply;
    FrameHandler SBHandleReadReply;
    // 'I' from the WayBoard
    FrameHandler HandleSaveReply;
    // 'F'
    FrameHandler HandleFileReply;
    // 'J'
    FrameHandler HandleTempReply;
    FrameHandler OnParameterReply;
    // 'H'
    FrameHandler ShowDisplayText;
    // 'N' from the WayBoard (payload from its second byte), 'N' from another board
    FrameHandler HandleMenuInfo;
    FrameHandler HandleMenuDisplay;
    FrameHandler HandleMenuCount;
    FrameHandler OnMixerReceived;
    // 'K'
    FrameHandler DecodeMotorStatus;
    // 'M' from a board other than the WayBoard
    FrameHandler OnMixerWritten;
    // 'P'
    FrameHandler OnChannelsReceived;
    // 'O' from the WayBoard while the map window exists
    std::function<bool()> NavExists;
    FrameHandler DecodeOsdData;
    // 'V'
    std::function<bool()> StatusAwaitingVersion;
    std::function<void(FramePayload, std::uint8_t address)> HandleVersionReply;
    FrameHandler ShowVersionInfo;
    // 'S'
    FrameHandler OnParamSetWritten;
    // 'Q' from the HelmBoard: the set's revision against the editor's
    std::function<int()> ExpectedRevision;          // 115 when empty
    FrameHandler OnParamSetAccepted;                 // revision matches
    std::function<void()> ClearParamSetValid;        // revision differs: before the warning
    std::function<void()> AfterRevisionWarning;      // ... and after it was closed
    // every routed frame
    std::function<void()> ResetNoDataTicks;
};

// What the link needs of the windows around it. The main window supplies the
// real one; tests supply their own.
class LinkEnvironment {
public:
    virtual ~LinkEnvironment() = default;
    // Text of the port chooser; empty: no port chosen, nothing is sent.
    virtual QString PortChoice() const { return QString(); }
    // The map window's "RX only".
    virtual bool ReadOnly() const { return false; }
    virtual bool HubVisible() const { return false; }
    virtual void SetHubTimer(bool on) {}
    virtual void HubFormShow() {}
    virtual void SetDisplayLines(const QString &l1, const QString &l2, const QString &l3, const QString &l4) {}
    virtual void TerminalWrite(const QByteArray &text, const QColor &color) {}
    // Writes a text in a colour; the terminal's colour goes back to white afterwards.
    void TerminalSay(const QByteArray &text, const QColor &color);
    virtual void StopAutoUpdateTimer() {}
    virtual QWidget *MessageOwner() const { return nullptr; }
};

// Terminal colours of port work.
inline const QColor kLime(0, 255, 0);
inline const QColor kYellow(255, 255, 0);
inline const QColor kLightRed(255, 80, 80);
inline const QColor kWhite(255, 255, 255);

constexpr int kRawRxBufferSize = 2100;
constexpr int kReceiveSlots = 5;
// Frames received inside a waiting handler: as many as the other slots keep
// the outer payload intact for. A frame that would nest deeper waits until
// the handlers have returned; of the frames waiting, the oldest beyond
// kMaxHeldFrames are dropped.
constexpr int kMaxNestedFrames = kReceiveSlots - 1;
constexpr int kMaxHeldFrames = 64;

// Speed setting -> bits per second, as the terminal shows it (0: no entry).
int BaudRateValue(int rate);

// The one link to the boards: the port, the packet splitter, the frame sender
// and receiver with its rotating receive slots, the raw receive buffer of the
// bootloader dialogues and the reconnect after a failed write.
class FrameLink : public QObject {
    Q_OBJECT
public:
    explicit FrameLink(LinkEnvironment *env = nullptr, QObject *parent = nullptr);
    ~FrameLink() override;

    void SetEnvironment(LinkEnvironment *env) { m_env = env ? env : &m_defaultEnv; }
    LinkEnvironment &Env() const { return *m_env; }
    // Translates the texts the link shows (none: shown as written).
    void SetTranslator(std::function<QString(const QString &)> tr) { m_translate = std::move(tr); }
    QString Tr(const QString &text) const;

    platform::TComPort ComPort1;
    platform::TComDataPacket ComDataPacket1;
    FrameHandlers Handlers;

    // Sending
    void SendFrame(char letter, std::uint8_t address, unsigned length, const std::uint8_t *payload);
    void SendFrame(char letter, std::uint8_t address, const QByteArray &payload = QByteArray());
    void WriteFrameWithChecksum(unsigned count);

    // Receiving. Frames take the slots in turn, passing over the slots of
    // handlers still running: a handler that waits keeps its payload intact
    // however many frames its wait lets in.
    void ComDataPacket1Packet(const QByteArray &packet);
    int ReceiveSlotIndex = 0;
    std::uint8_t ReceiveSlots[kReceiveSlots][kReceiveSlotSize] = {};

    // Raw dialogues
    std::uint8_t RawRxBuffer[kRawRxBufferSize] = {};
    std::uint32_t RawRxCount = 0;
    void ClearRawRx() { RawRxCount = 0; RawRxBuffer[0] = 0; }
    void ComPort1RxChar(int count);
    void WaitRawBytes(std::uint32_t needed, int tries);
    // Writes raw bytes under the rules of every raw writer: clears the raw
    // buffer, writes nothing while the port is closed, a write failure is
    // pending or "RX only" is ticked, and reconnects when the write fails.
    // True when the bytes were written.
    bool WriteRawBytes(const QByteArray &bytes);
    void ComPort1Rx80Full();
    // The far end went: the port closed itself; reconnect as after a failed write.
    void ComPort1LineLost();

    // Failure
    bool PortFault = false;
    void ReconnectComPort();

    // Last board addresses of 'D'/'A'/'V' and of 'A' frames (255: none yet).
    std::uint8_t LastFrameAddress = 255;
    std::uint8_t LastLabelAddress = 255;

    // Waits, as named constants so tests can see them.
    static constexpr int kReconnectPauseMs = 400;
    static constexpr int kReconnectRetryMs = 500;
    static constexpr int kReconnectTries = 5;
    static constexpr int kRawWaitStepMs = 200;
    static constexpr int kDefaultRevision = 115;

    // Writes attempted by SendFrame (frames built, whether written or not): for tests.
    QByteArray LastBuiltFrame() const { return m_sendBuffer.left(m_sendLength); }

private:
    void resetCounter();

    LinkEnvironment m_defaultEnv;
    LinkEnvironment *m_env;
    std::function<QString(const QString &)> m_translate;
    // One buffer for every frame; it grows only for a payload larger than any
    // seen before, so sending allocates nothing in the steady state.
    QByteArray m_sendBuffer;
    int m_sendLength = 0;
    bool m_revisionWarningOpen = false;
    // Handlers running on each receive slot's payload.
    int m_slotUsers[kReceiveSlots] = {};
};

} // namespace boardlink
