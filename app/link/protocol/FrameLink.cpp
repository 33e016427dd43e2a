/*
 * Carries every frame between the program and the boards over one serial port. Outgoing frames are
 * built in one shared buffer, given check characters and written unless the port is closed or
 * faulted. Incoming packets from the splitter are checked, decoded into one of the rotating
 * receive slots and dispatched by letter and sender to the newest subscriber of each route; a
 * route already running kMaxRouteDepth handlers has its frame held and handed over later from the
 * event loop. A failed write or a lost line starts a reconnect, and a port that stays lost is
 * polled by a timer until it reopens.
 */
#include "FrameLink.h"

#include "link/model/LinkNeeds.h"

#include "platform/DataPath.h"
#include "platform/Delay.h"
#include "platform/PortList.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <utility>

namespace boardlink {

// Setting values outside the listed cases map to 0.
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
    // Sized up front for a 1200-byte payload so typical frames never grow the buffer.
    m_sendBuffer.resize(FrameLength(1200));
    ComDataPacket1.StartString = "#";
    ComDataPacket1.StopString = "\r";
    ComDataPacket1.MaxBufferSize = 2048;
    // Handlers that wait receive further frames inside their wait; the
    // receive slots keep an outer payload intact for kMaxNestedFrames only.
    ComDataPacket1.MaxNesting = 1 + kMaxNestedFrames;
    // Passes the held-frame cap on to the splitter as its pending limit.
    ComDataPacket1.MaxPending = kMaxHeldFrames;
    ComDataPacket1.OnPacket = [this](const QByteArray &p) { ComDataPacket1Packet(p); };
    ComDataPacket1.SetComPort(&ComPort1);
    ComPort1.OnRxChar = [this](int count) { ComPort1RxChar(count); };
    ComPort1.OnRx80Full = [this] { ComPort1Rx80Full(); };
    ComPort1.OnLineLost = [this] { ComPort1LineLost(); };
    m_portWatch = new QTimer(this);
    // Each tick makes one look for the lost port; the timer runs only between startPortWatch and
    // endPortWatch.
    connect(m_portWatch, &QTimer::timeout, this, [this] { lookForPort(); });
}

FrameLink::~FrameLink()
{
    // Detaches the splitter from the port before either member is destroyed.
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
    // An empty port choice means nothing is built or written.
    if (m_env->PortChoice().isEmpty())
        return;
    const int need = FrameLength(length);
    if (m_sendBuffer.size() < need)
        m_sendBuffer.resize(need);
    // Build the frame without its check characters; WriteFrameWithChecksum
    // appends them.
    const int full = BuildFrame(letter, address, payload, length, m_sendBuffer.data());
    // BuildFrame's length includes the two check characters and three '\r'; removing those 5 gives
    // the count WriteFrameWithChecksum expects.
    WriteFrameWithChecksum(unsigned(full - 5));
}

void FrameLink::WriteFrameWithChecksum(unsigned count)
{
    char *buf = m_sendBuffer.data();
    // The two check characters go at count and count+1, followed by three '\r', so count+5 bytes
    // are written.
    AppendCheckCharacters(buf, int(count), buf + count);
    buf[count + 2] = '\r';
    buf[count + 3] = '\r';
    buf[count + 4] = '\r';
    // Frames keep the raw buffer while the port is closed or a write failure
    // is pending; otherwise they follow the rules of every raw writer.
    if (!PortFault && ComPort1.Connected())
        WriteRawBytes(QByteArray::fromRawData(buf, int(count + 5)));
    // Pending events run here, so frames that arrived meanwhile may be dispatched before SendFrame
    // returns.
    platform::ProcessMessages();
}

FrameSubscription::FrameSubscription(FrameLink *link, std::uint64_t id)
    : m_link(link)
    , m_id(id)
{
}

FrameSubscription::FrameSubscription(FrameSubscription &&other) noexcept
    : m_link(std::move(other.m_link))
    , m_id(std::exchange(other.m_id, 0))
{
    // The moved-from object forgets the link, so its destructor unsubscribes nothing.
    other.m_link.clear();
}

FrameSubscription &FrameSubscription::operator=(FrameSubscription &&other) noexcept
{
    if (this != &other) {
        // Our own subscription is dropped before taking over the other one.
        Reset();
        m_link = std::move(other.m_link);
        other.m_link.clear();
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void FrameSubscription::Reset()
{
    // The QPointer is null once the link is destroyed, so Reset then only clears.
    if (auto *link = static_cast<FrameLink *>(m_link.data()))
        link->unsubscribe(m_id);
    m_link.clear();
    m_id = 0;
}

bool FrameSubscription::Active() const { return m_id != 0 && !m_link.isNull(); }

FrameSubscription FrameLink::subscribe(FrameRoute route, FrameSubscriber fn)
{
    // Ids start at 1 and only grow, so 0 always means inactive.
    const std::uint64_t id = m_nextSubscriptionId++;
    m_subscribers.push_back({id, route, std::make_shared<const FrameSubscriber>(std::move(fn))});
    return FrameSubscription(this, id);
}

void FrameLink::unsubscribe(std::uint64_t id)
{
    // Only this id goes; the newest remaining subscriber of the route owns it again.
    std::erase_if(m_subscribers, [id](const Subscriber &s) { return s.id == id; });
}

bool FrameLink::Subscribed(FrameRoute route) const
{
    return std::any_of(m_subscribers.begin(), m_subscribers.end(),
                       [&](const Subscriber &s) { return s.route == route; });
}

int &FrameLink::routeDepth(const FrameRoute &route)
{
    for (auto &entry : m_routeDepths)
        if (entry.first == route)
            return entry.second;
    // An unseen route starts at depth 0.
    return m_routeDepths.emplace_back(route, 0).second;
}

bool FrameLink::deliver(FrameRoute route, FramePayload payload, std::uint8_t address)
{
    // Searched newest first: only the first matching subscriber, the route's owner, receives the
    // frame.
    for (auto it = m_subscribers.rbegin(); it != m_subscribers.rend(); ++it) {
        if (it->route == route) {
            // The counter resets are no frames: they never wait and are never kept.
            const bool counted = !(route == kEveryRoutedFrame || route == kEveryPacketText);
            // Example: a handler at depth 1 waits, a nested frame enters it at depth 2, and a
            // third frame of the route is held here instead.
            if (counted && routeDepth(route) >= kMaxRouteDepth) {
                HeldFrame held{route, QByteArray(reinterpret_cast<const char *>(payload.data), payload.size), address,
                               LastFrameAddress, LastLabelAddress};
                // At most one frame is held per route; a newer one replaces it and is counted.
                auto same = std::find_if(m_held.begin(), m_held.end(), [&](const HeldFrame &h) { return h.route == route; });
                if (same != m_held.end()) {
                    *same = std::move(held);
                    ++m_replacedHeld;
                } else {
                    m_held.push_back(std::move(held));
                }
                return true;
            }
            // Held here: the subscriber may go, or others come, while it runs.
            const std::shared_ptr<const FrameSubscriber> fn = it->fn;
            if (counted)
                ++routeDepth(route);
            (*fn)(payload, address);
            if (counted)
                --routeDepth(route);
            return true;
        }
    }
    return false;
}

bool FrameLink::heldFrameReady()
{
    return std::any_of(m_held.begin(), m_held.end(),
                       [this](const HeldFrame &h) { return routeDepth(h.route) < kMaxRouteDepth; });
}

void FrameLink::postHandOver()
{
    // At most one queued hand-over is pending at a time.
    if (m_handOverPosted)
        return;
    m_handOverPosted = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before handing over, so handOverHeld can post the next one.
        m_handOverPosted = false;
        handOverHeld();
    }, Qt::QueuedConnection);
}

void FrameLink::handOverHeld()
{
    const auto ready = std::find_if(m_held.begin(), m_held.end(),
                                    [this](const HeldFrame &h) { return routeDepth(h.route) < kMaxRouteDepth; });
    if (ready == m_held.end())
        return;
    // A free receive slot carries the payload; with every slot held the
    // frame waits for the next frame's end.
    const int free = int(std::find(std::begin(m_slotUsers), std::end(m_slotUsers), 0) - std::begin(m_slotUsers));
    if (free >= kReceiveSlots)
        return;
    const HeldFrame held = std::move(*ready);
    m_held.erase(ready);
    std::uint8_t *slot = ReceiveSlots[free];
    ++m_slotUsers[free];
    // A held payload longer than a slot is cut to kReceiveSlotSize.
    const int size = int(std::min<qsizetype>(held.payload.size(), kReceiveSlotSize));
    std::memcpy(slot, held.payload.constData(), std::size_t(size));
    // The handler sees the link as the frame found it.
    LastFrameAddress = held.lastFrameAddress;
    LastLabelAddress = held.lastLabelAddress;
    deliver(held.route, {slot, size}, held.address);
    --m_slotUsers[free];
    // One frame per queued call; remaining ready frames get another call, so the event loop runs
    // between them.
    if (heldFrameReady())
        postHandOver();
}

void FrameLink::resetCounter(std::uint8_t address)
{
    deliver(kEveryRoutedFrame, {}, address);
}

void FrameLink::ComDataPacket1Packet(const QByteArray &packet)
{
    const platform::DataPathHandler inHandler("the frame dispatcher (FrameLink::ComDataPacket1Packet)");
    const char *text = packet.constData();
    const int length = int(packet.size());
    // The raw text reaches the log before the check, so bad packets are logged too; its address is
    // always 0.
    deliver(kEveryPacketText, {reinterpret_cast<const std::uint8_t *>(text), length}, 0);
    if (!CheckFrameChecksum(text, length))
        return;
    // Searches from the slot after the last used one, wrapping; e.g. index 4 tries 0, 1, 2 and so
    // on. If all are busy the loop ends back on the current index.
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
    // Marks the slot busy until this function returns by any path, so nested frames skip it.
    struct SlotHold {
        int &users;
        explicit SlotHold(int &u) : users(u) { ++users; }
        ~SlotHold() { --users; }
    } hold(m_slotUsers[next]);
    // text[0] is the address character and text[1] the letter; e.g. 'c' gives address 2, the
    // WayBoard.
    const char letter = text[1];
    const std::uint8_t address = std::uint8_t(text[0] - 'a');
    const Sender sender = text[0] == 'c' ? Sender::WayBoard : Sender::OtherBoard;

    // Each call decodes the packet again into this frame's slot.
    auto decode = [&]() -> FramePayload { return {slot, DecodeFramePayload(text, length, slot, kReceiveSlotSize)}; };
    auto route = [&](FrameRoute r, FramePayload p) { deliver(r, p, address); };
    auto reset = [&] { resetCounter(address); };

    switch (letter) {
    case 'D': {
        LastFrameAddress = address;
        route({'D'}, decode());
        reset();
        break;
    }
    case 'A': {
        LastLabelAddress = address;
        LastFrameAddress = address;
        // 'A' resets the no-data counter both before and after its handler.
        reset();
        route({'A'}, decode());
        reset();
        break;
    }
    case 'C':
    case '0':
    case 'X':
    case 'H':
    case 'P':
    case 'S':
        route({letter}, decode());
        reset();
        break;
    case 'W':
        route({'W', sender}, decode());
        reset();
        break;
    case 'I': {
        // Decoded whatever the sender, but only the WayBoard's frame is routed; the counter resets
        // either way.
        const FramePayload p = decode();
        if (sender == Sender::WayBoard)
            route({'I', Sender::WayBoard}, p);
        reset();
        break;
    }
    case 'F':
        reset();
        route({'F'}, decode());
        reset();
        break;
    case 'U':
    case 'K': {
        const FramePayload p = decode();
        reset();
        route({letter}, p);
        break;
    }
    case 'J': {
        const FramePayload p = decode();
        reset();
        // An empty payload or a first byte other than 0xFF goes to the kOtherFirstByte route.
        route({'J', Sender::Any, p.size >= 1 && p[0] == 0xFF ? 0xFF : kOtherFirstByte}, p);
        break;
    }
    case 'N': {
        const FramePayload p = decode();
        reset();
        if (sender == Sender::OtherBoard)
            route({'N', Sender::OtherBoard}, p);
        else if (p.size >= 1 && p[0] <= 2)
            route({'N', Sender::WayBoard, p[0]}, p.from(1));
        break;
    }
    case 'M':
    case 'O': {
        const FramePayload p = decode();
        reset();
        // 'M' from the WayBoard and 'O' from any other board are ignored.
        const Sender routed = letter == 'M' ? Sender::OtherBoard : Sender::WayBoard;
        if (sender == routed)
            route({letter, routed}, p);
        break;
    }
    case 'V': {
        const FramePayload p = decode();
        LastFrameAddress = address;
        reset();
        // Delivered with LastFrameAddress, just set to this frame's address.
        deliver({'V'}, p, LastFrameAddress);
        break;
    }
    case 'Q': {
        // Only the HelmBoard's sets count; from another board nothing happens.
        if (text[0] != 'b')
            break;
        const FramePayload p = decode();
        reset();
        route({'Q', Sender::HelmBoard}, p);
        break;
    }
    default:
        break;
    }
    // A kept frame whose route is free now follows from the event loop, not
    // inside this frame's handling: a stream cannot keep it from returning.
    if (!m_held.empty() && heldFrameReady())
        postHandOver();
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
    // Draining reads until the port is empty, which also drops bytes that arrived during the read.
    if (got < count) {
        char sink[256];
        while (ComPort1.Read(sink, sizeof sink) > 0) {
        }
    }
}

void FrameLink::WaitRawBytes(std::uint32_t needed, int tries)
{
    // The pauses count from when the command has left, not from its write.
    ComPort1.WaitSent();
    int pauses = 0;
    // A pause ends as soon as the bytes are there.
    const auto arrived = [this, needed] { return RawRxCount >= needed; };
    // Gives up after `tries` pauses of kRawWaitStepMs each; returns early on program end.
    while (RawRxCount < needed && pauses < tries) {
        ++pauses;
        platform::DelayUntil(kRawWaitStepMs, arrived);
        platform::ProcessMessages();
        if (platform::Terminating())
            return;
    }
}

bool FrameLink::WriteRawBytes(const QByteArray &bytes)
{
    // The buffer is cleared even when nothing is written, so a refused write leaves no stale
    // reply.
    ClearRawRx();
    if (Needs().ReadOnly() || !ComPort1.Connected() || PortFault)
        return false;
    if (!ComPort1.Write(bytes)) {
        // The fault is set before reconnecting so writes made during the reconnect's pauses are
        // refused.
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
    // Read before the hub timer is stopped, so the hub comes back as it was.
    const bool hubWasVisible = Needs().HubVisible();
    if (m_env->PortChoice().isEmpty())
        return;
    // Stopped so the watch timer cannot open the port while the reconnect runs.
    endPortWatch();
    PortFault = true;
    Needs().SetHubTimer(false);
    platform::Delay(kReconnectPauseMs);
    // Ending here leaves PortFault set and the port open.
    if (platform::Terminating())
        return;
    ComPort1.Close();
    // Four lines for the hub's display while the reconnect runs.
    emit LineLost({QStringLiteral("--= Skyvane      =--"), QString(), QStringLiteral("[  Reconnecting... ]"),
                   QStringLiteral("[HW connection lost]")});
    int failures = 0;
    // Only failed opens count; the loop ends once connected or after kReconnectTries failures.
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
    // Cleared in both outcomes; a port still closed is then handed to the watch.
    PortFault = false;
    // A port that stayed lost is watched for; the hub waits for it.
    if (!ComPort1.Connected()) {
        startPortWatch();
        return;
    }
    restartHub(hubWasVisible);
}

void FrameLink::restartHub(bool hubVisible)
{
    Needs().SetHubTimer(hubVisible);
    emit LineBack(hubVisible);
}

void FrameLink::NotePortOpened()
{
    // Records which port the stable name belongs to; lookForPort uses the name only while that
    // port is still chosen.
    m_stablePortOf = ComPort1.Port();
    m_stablePortName = platform::PortLinkTo(m_stablePortOf, StablePortFolder);
}

bool FrameLink::WatchingPort() const { return m_portWatch->isActive(); }

void FrameLink::startPortWatch()
{
    PortWatchLooks = 0;
    // The scaled interval is kept at least 1 ms, so a tiny scale cannot give a zero timeout.
    m_portWatch->start(std::max(1, int(kPortWatchIntervalMs * platform::DelayScale())));
    emit PortWatchChanged(true);
}

void FrameLink::endPortWatch()
{
    // PortWatchChanged is emitted only on an actual change.
    if (!m_portWatch->isActive())
        return;
    m_portWatch->stop();
    emit PortWatchChanged(false);
}

void FrameLink::StopPortWatch(bool hubRunsOn)
{
    if (!WatchingPort())
        return;
    endPortWatch();
    if (hubRunsOn)
        restartHub(Needs().HubVisible());
}

void FrameLink::lookForPort()
{
    ++PortWatchLooks;
    // Opened by someone else meanwhile, no port chosen any more, or the end.
    if (ComPort1.Connected() || m_env->PortChoice().isEmpty() || platform::Terminating() || PortFault) {
        endPortWatch();
        return;
    }
    // An adapter may come back under another number: its stable name finds it.
    QString path;
    // The stable name counts only when it was recorded for the port now chosen and still exists.
    if (!m_stablePortName.isEmpty() && m_stablePortOf == ComPort1.Port() && QFileInfo::exists(m_stablePortName))
        path = m_stablePortName;
    else if (QFileInfo::exists(ComPort1.Port()))
        path = ComPort1.Port();
    if (path.isEmpty())
        return;
    ComPort1.SetPort(path);
    m_env->TerminalSay("\n\rReconnecting comport...", kLime);
    // A failed open keeps the watch running for the next tick.
    if (!ComPort1.Open())
        return;
    m_env->TerminalSay("\n\r", kLime);
    endPortWatch();
    restartHub(Needs().HubVisible());
}

} // namespace boardlink

#include "moc_FrameLink.cpp"
