#include "FrameLink.h"

#include "platform/TextFormat.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"

#include <algorithm>
#include <cstring>

namespace boardlink {

int BaudRateValue(int rate)
{
    using platform::BaudRate;
    switch (rate) {
    case int(BaudRate::brCustom): return 500000;
    case int(BaudRate::br9600): return 9600;
    case int(BaudRate::br14400): return 14400;
    case int(BaudRate::br19200): return 19200;
    case int(BaudRate::br38400): return 38400;
    case int(BaudRate::br57600): return 57600;
    case int(BaudRate::br115200): return 115200;
    case int(BaudRate::br256000): return 256000;
    default: return 0;
    }
}

FrameLink::FrameLink(LinkEnvironment *env, QObject *parent)
    : QObject(parent)
    , m_env(env ? env : &m_defaultEnv)
{
    m_sendBuffer.resize(FrameLength(1200));
    ComDataPacket1.StartString = "#";
    ComDataPacket1.StopString = "\r";
    ComDataPacket1.MaxBufferSize = 2048;
    // Handlers that wait receive further frames inside their wait; the
    // receive slots keep an outer payload intact for kMaxNestedFrames only.
    ComDataPacket1.MaxNesting = 1 + kMaxNestedFrames;
    ComDataPacket1.MaxPending = kMaxHeldFrames;
    ComDataPacket1.OnPacket = [this](const QByteArray &p) { ComDataPacket1Packet(p); };
    ComDataPacket1.SetComPort(&ComPort1);
    ComPort1.OnRxChar = [this](int count) { ComPort1RxChar(count); };
    ComPort1.OnRx80Full = [this] { ComPort1Rx80Full(); };
    ComPort1.OnLineLost = [this] { ComPort1LineLost(); };
}

FrameLink::~FrameLink()
{
    ComDataPacket1.SetComPort(nullptr);
}

QString FrameLink::Tr(const QString &text) const
{
    return m_translate ? m_translate(text) : text;
}

void LinkEnvironment::TerminalSay(const QByteArray &text, const QColor &color)
{
    TerminalWrite(text, color);
    TerminalWrite(QByteArray(), kWhite);
}

void FrameLink::SendFrame(char letter, std::uint8_t address, const QByteArray &payload)
{
    SendFrame(letter, address, unsigned(payload.size()), reinterpret_cast<const std::uint8_t *>(payload.constData()));
}

void FrameLink::SendFrame(char letter, std::uint8_t address, unsigned length, const std::uint8_t *payload)
{
    if (m_env->PortChoice().isEmpty())
        return;
    const int need = FrameLength(length);
    if (m_sendBuffer.size() < need)
        m_sendBuffer.resize(need);
    // Build the frame without its check characters; WriteFrameWithChecksum
    // appends them.
    const int full = BuildFrame(letter, address, payload, length, m_sendBuffer.data());
    WriteFrameWithChecksum(unsigned(full - 5));
}

void FrameLink::WriteFrameWithChecksum(unsigned count)
{
    char *buf = m_sendBuffer.data();
    AppendCheckCharacters(buf, int(count), buf + count);
    buf[count + 2] = '\r';
    buf[count + 3] = '\r';
    buf[count + 4] = '\r';
    m_sendLength = int(count + 5);
    // Frames keep the raw buffer while the port is closed or a write failure
    // is pending; otherwise they follow the rules of every raw writer.
    if (!PortFault && ComPort1.Connected())
        WriteRawBytes(QByteArray::fromRawData(buf, m_sendLength));
    platform::ProcessMessages();
}

void FrameLink::resetCounter()
{
    if (Handlers.ResetNoDataTicks)
        Handlers.ResetNoDataTicks();
}

namespace {
template <typename F, typename... Args>
void call(const F &f, Args &&...args)
{
    if (f)
        f(std::forward<Args>(args)...);
}
template <typename F>
bool ask(const F &f, bool def = false)
{
    return f ? f() : def;
}
} // namespace

void FrameLink::ComDataPacket1Packet(const QByteArray &packet)
{
    const char *text = packet.constData();
    const int length = int(packet.size());
    if (!CheckFrameChecksum(text, length))
        return;
    int next = ReceiveSlotIndex;
    for (int step = 0; step < kReceiveSlots; ++step) {
        next = (next + 1) % kReceiveSlots;
        if (m_slotUsers[next] == 0)
            break;
    }
    // Only a caller nesting deeper than the splitter lets in finds every slot
    // held; its frame is dropped rather than written over a waiting payload.
    if (m_slotUsers[next] != 0)
        return;
    ReceiveSlotIndex = next;
    std::uint8_t *slot = ReceiveSlots[next];
    struct SlotHold {
        int &users;
        explicit SlotHold(int &u) : users(u) { ++users; }
        ~SlotHold() { --users; }
    } hold(m_slotUsers[next]);
    const char letter = text[1];
    const std::uint8_t address = std::uint8_t(text[0] - 'a');
    const bool fromWayBoard = text[0] == 'c';

    auto decode = [&]() -> FramePayload { return {slot, DecodeFramePayload(text, length, slot)}; };

    switch (letter) {
    case 'D': {
        LastFrameAddress = address;
        const FramePayload p = decode();
        if (ask(Handlers.ScopeRunning))
            call(Handlers.UpdateScopeAxis);
        call(Handlers.ShowDebugData, p);
        resetCounter();
        break;
    }
    case 'A': {
        LastLabelAddress = address;
        LastFrameAddress = address;
        resetCounter();
        const FramePayload p = decode();
        if (Handlers.ShowAnalogLabel && p.size >= 1)
            Handlers.ShowAnalogLabel(p[0], p.from(1));
        resetCounter();
        break;
    }
    case 'C':
        call(Handlers.Show3DData, decode());
        resetCounter();
        break;
    case '0': {
        const FramePayload p = decode();
        if (!ask(Handlers.DebugConsoleVisible, true))
            call(Handlers.ShowDebugConsole);
        call(Handlers.AddDebugText, p, address);
        resetCounter();
        break;
    }
    case 'X':
        call(Handlers.OnWaypointReceived, decode());
        resetCounter();
        break;
    case 'W':
        call(fromWayBoard ? Handlers.OnWaypointAck : Handlers.SBHandleWriteReply, decode());
        resetCounter();
        break;
    case 'I': {
        const FramePayload p = decode();
        if (fromWayBoard)
            call(Handlers.HandleSaveReply, p);
        resetCounter();
        break;
    }
    case 'F':
        resetCounter();
        call(Handlers.HandleFileReply, decode());
        resetCounter();
        break;
    case 'U': {
        const FramePayload p = decode();
        resetCounter();
        call(Handlers.SBHandleReadReply, p);
        break;
    }
    case 'J': {
        const FramePayload p = decode();
        resetCounter();
        if (p.size >= 1 && p[0] == 0xFF)
            call(Handlers.HandleTempReply, p);
        else
            call(Handlers.OnParameterReply, p);
        break;
    }
    case 'H':
        call(Handlers.ShowDisplayText, decode());
        resetCounter();
        break;
    case 'N': {
        const FramePayload p = decode();
        resetCounter();
        if (fromWayBoard) {
            if (p.size < 1)
                break;
            switch (p[0]) {
            case 0: call(Handlers.HandleMenuInfo, p.from(1)); break;
            case 1: call(Handlers.HandleMenuDisplay, p.from(1)); break;
            case 2: call(Handlers.HandleMenuCount, p.from(1)); break;
            default: break;
            }
        } else {
            call(Handlers.OnMixerReceived, p);
        }
        break;
    }
    case 'K': {
        const FramePayload p = decode();
        resetCounter();
        call(Handlers.DecodeMotorStatus, p);
        break;
    }
    case 'M': {
        const FramePayload p = decode();
        resetCounter();
        if (!fromWayBoard)
            call(Handlers.OnMixerWritten, p);
        break;
    }
    case 'P':
        call(Handlers.OnChannelsReceived, decode());
        resetCounter();
        break;
    case 'O': {
        const FramePayload p = decode();
        resetCounter();
        if (fromWayBoard && ask(Handlers.NavExists, true))
            call(Handlers.DecodeOsdData, p);
        break;
    }
    case 'V': {
        const FramePayload p = decode();
        LastFrameAddress = address;
        resetCounter();
        if (ask(Handlers.StatusAwaitingVersion))
            call(Handlers.HandleVersionReply, p, LastFrameAddress);
        else
            call(Handlers.ShowVersionInfo, p);
        break;
    }
    case 'S':
        call(Handlers.OnParamSetWritten, decode());
        resetCounter();
        break;
    case 'Q': {
        if (text[0] != 'b')
            break;
        const FramePayload p = decode();
        resetCounter();
        const int expected = Handlers.ExpectedRevision ? Handlers.ExpectedRevision() : kDefaultRevision;
        if (p.size < 2)
            break;
        if (p[1] == expected) {
            call(Handlers.OnParamSetAccepted, p);
            break;
        }
        const QString msg = Tr("Helm-Board is NOT compatible to this Skyvane-Tool ! (HB:%d, PC:%d) \n\n\rPlease update to the lastest Skyvane-Tool AND firmware versions.\n\rSETTING dialog deactivated!\n\rUpdate functions are still active... !");
        const QString filled = platform::FormatText(msg, {(long long)p[1], (long long)expected});
        call(Handlers.ClearParamSetValid);
        m_env->StopAutoUpdateTimer();
        // One warning at a time: the box runs its own event loop, and every
        // further 'Q' would open another inside it.
        if (m_revisionWarningOpen)
            break;
        m_revisionWarningOpen = true;
        platform::ShowMessage(m_env->MessageOwner(), filled, Tr("WARNING"), platform::MsgIcon::Error);
        m_revisionWarningOpen = false;
        call(Handlers.AfterRevisionWarning);
        break;
    }
    default:
        break;
    }
}

void FrameLink::ComPort1RxChar(int count)
{
    if (count <= 0)
        return;
    // The buffer keeps room for its terminating zero; surplus bytes are read
    // and dropped, no dialogue asks for an answer that large.
    const std::uint32_t room = RawRxCount < std::uint32_t(kRawRxBufferSize - 1)
                                   ? std::uint32_t(kRawRxBufferSize - 1) - RawRxCount : 0;
    const int take = int(std::min<std::uint32_t>(room, std::uint32_t(count)));
    int got = 0;
    if (take > 0)
        got = ComPort1.Read(reinterpret_cast<char *>(RawRxBuffer) + RawRxCount, take);
    RawRxCount += std::uint32_t(got);
    RawRxBuffer[RawRxCount] = 0;
    if (got < count) {
        char sink[256];
        while (ComPort1.Read(sink, sizeof sink) > 0) {
        }
    }
}

void FrameLink::WaitRawBytes(std::uint32_t needed, int tries)
{
    int pauses = 0;
    while (RawRxCount < needed && pauses < tries) {
        ++pauses;
        platform::Delay(kRawWaitStepMs);
        platform::ProcessMessages();
        if (platform::Terminating())
            return;
    }
}

bool FrameLink::WriteRawBytes(const QByteArray &bytes)
{
    ClearRawRx();
    if (m_env->ReadOnly() || !ComPort1.Connected() || PortFault)
        return false;
    if (!ComPort1.Write(bytes)) {
        PortFault = true;
        ReconnectComPort();
        return false;
    }
    return true;
}

void FrameLink::ComPort1Rx80Full()
{
    ComPort1.ClearBuffer(true, false);
}

void FrameLink::ComPort1LineLost()
{
    // The port has stopped reading and closed; the line comes back as after a
    // failed write. A reconnect already under way finds the port closed itself.
    if (PortFault)
        return;
    ReconnectComPort();
}

void FrameLink::ReconnectComPort()
{
    const bool hubWasVisible = m_env->HubVisible();
    if (m_env->PortChoice().isEmpty())
        return;
    PortFault = true;
    m_env->SetHubTimer(false);
    platform::Delay(kReconnectPauseMs);
    if (platform::Terminating())
        return;
    ComPort1.Close();
    m_env->SetDisplayLines("--= Skyvane      =--", "", "[  Reconnecting... ]", "[HW connection lost]");
    int failures = 0;
    while (failures < kReconnectTries && !ComPort1.Connected()) {
        m_env->TerminalSay("\n\rReconnecting comport...", kLime);
        if (platform::Terminating())
            return;
        if (!ComPort1.Open()) {
            platform::Delay(kReconnectRetryMs);
            ++failures;
        }
    }
    m_env->TerminalSay("\n\r", kLime);
    PortFault = false;
    m_env->SetHubTimer(hubWasVisible);
    if (hubWasVisible)
        m_env->HubFormShow();
}

} // namespace boardlink
