#pragma once

#include "FrameCodec.h"

#include "platform/Colors.h"
#include "platform/ComDataPacket.h"
#include "platform/ComPort.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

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

// Senders the receiver tells apart for the letters it routes by sender.
enum class Sender : std::uint8_t { Any, WayBoard, OtherBoard, HelmBoard };

constexpr int kAnyFirstByte = -1;
constexpr int kOtherFirstByte = 256; // every first byte no other route of the letter names

// The frames one subscription receives: a command letter and, for the letters
// the receiver routes by them, one kind of sender or one first payload byte.
struct FrameRoute {
    char letter = 0;
    Sender from = Sender::Any;
    int firstByte = kAnyFirstByte;
    friend bool operator==(const FrameRoute &, const FrameRoute &) = default;
};

// Not a letter: every routed frame, at the points where it resets the hub's
// no-data counter (some frames do so before and after their handler).
constexpr FrameRoute kEveryRoutedFrame{};
// Not a letter: every packet text the receiver is handed (address character,
// letter, coded payload, check characters), before any check; the payload is
// the text itself. The raw data log subscribes to it.
constexpr FrameRoute kEveryPacketText{0, Sender::Any, -2};

// A subscriber gets the payload and the sender's board address ('V': the
// address kept in LastFrameAddress).
using FrameSubscriber = std::function<void(FramePayload payload, std::uint8_t address)>;

class FrameLink;

// One subscription, removed when this goes (or is reset). It removes only
// itself, whoever subscribed to the route since; once its link is gone it
// does nothing.
class FrameSubscription {
public:
    FrameSubscription() = default;
    FrameSubscription(FrameSubscription &&other) noexcept;
    FrameSubscription &operator=(FrameSubscription &&other) noexcept;
    FrameSubscription(const FrameSubscription &) = delete;
    FrameSubscription &operator=(const FrameSubscription &) = delete;
    ~FrameSubscription() { Reset(); }

    void Reset();
    bool Active() const;
    explicit operator bool() const { return Active(); }

private:
    friend class FrameLink;
    FrameSubscription(FrameLink *link, std::uint64_t id);

    QPointer<QObject> m_link;
    std::uint64_t m_id = 0;
};

// What the link needs of the main window it serves: the port chooser, the
// terminal and the owner of its messages. The main window supplies the real
// one; tests supply their own. What it needs of other areas (the hub, the
// map's "RX only") are rows of LinkNeeds.
class LinkEnvironment {
public:
    virtual ~LinkEnvironment() = default;
    // Text of the port chooser; empty: no port chosen, nothing is sent.
    virtual QString PortChoice() const { return QString(); }
    virtual void TerminalWrite(const QByteArray &text, const QColor &color) {}
    // Writes a text in a colour; the terminal's colour goes back to white afterwards.
    void TerminalSay(const QByteArray &text, const QColor &color);
    virtual QWidget *MessageOwner() const { return nullptr; }
};

// Terminal colours of port work.
using platform::colors::kLightRed;
using platform::colors::kLime;
using platform::colors::kRed;
using platform::colors::kWhite;
using platform::colors::kYellow;

constexpr int kRawRxBufferSize = 2100;
constexpr int kReceiveSlots = 5;
// Frames received inside a waiting handler: as many as the other slots keep
// the outer payload intact for. A frame that would nest deeper waits until
// the handlers have returned; of the frames waiting, the oldest beyond
// kMaxHeldFrames are dropped.
constexpr int kMaxNestedFrames = kReceiveSlots - 1;
constexpr int kMaxHeldFrames = 64;
// A route's handler that waits is entered once more inside its wait, so that
// it can take the newer frame up, and no deeper: a further frame of the route
// is kept (the newest one, the older is dropped) and handed over from the event
// loop once one of the route's handlers has returned. A stream of one letter
// then holds no more than two levels of the nesting, and other frames keep
// flowing.
constexpr int kMaxRouteDepth = 2;

// Speed setting -> bits per second, as the terminal shows it (0: no entry).
int BaudRateValue(int rate);

// The one link to the boards: the port, the packet splitter, the frame sender
// and receiver with its rotating receive slots and subscriptions, the raw
// receive buffer of the bootloader dialogues, the reconnect after a failed
// write and the watch for a port that stayed lost.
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

    // Frames reach subscribers. Each route has one owner at a time: the
    // newest subscription still alive; when it goes, the one before it owns
    // the route again. A route nobody owns is dropped (counter rules apply).
    // `fn` takes (FramePayload, address), (FramePayload) or nothing.
    template <class Fn>
    [[nodiscard]] FrameSubscription Subscribe(FrameRoute route, Fn &&fn)
    {
        if constexpr (std::is_invocable_v<Fn &, FramePayload, std::uint8_t>)
            return subscribe(route, FrameSubscriber(std::forward<Fn>(fn)));
        else if constexpr (std::is_invocable_v<Fn &, FramePayload>)
            return subscribe(route, [f = std::forward<Fn>(fn)](FramePayload p, std::uint8_t) mutable { f(p); });
        else
            return subscribe(route, [f = std::forward<Fn>(fn)](FramePayload, std::uint8_t) mutable { f(); });
    }
    // Whether anyone owns the route.
    bool Subscribed(FrameRoute route) const;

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

    // Frames kept for a route whose handler runs kMaxRouteDepth times, and
    // kept frames replaced by a newer one of their route.
    int HeldRouteFrames() const { return int(m_held.size()); }
    long long ReplacedRouteFrames() const { return m_replacedHeld; }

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

    // A port still lost after the reconnect's tries: the link looks for it
    // every kPortWatchIntervalMs (scaled like every wait), by its path and by
    // its stable name, and reopens it as soon as it is there; the hub stays
    // stopped with "[HW connection lost]" on its display until then.
    bool WatchingPort() const;
    // No more looks: the user closed the lost port, and the hub runs on as it
    // does with a closed port; or the program ends (`hubRunsOn` false).
    void StopPortWatch(bool hubRunsOn = true);
    // Notes the open port's stable name for the watch (call after each open).
    void NotePortOpened();
    // Folder of the stable port names; empty: /dev/serial/by-id.
    QString StablePortFolder;
    // Looks at the port since the watch began.
    int PortWatchLooks = 0;

    // Last board addresses of 'D'/'A'/'V' and of 'A' frames (255: none yet).
    std::uint8_t LastFrameAddress = 255;
    std::uint8_t LastLabelAddress = 255;

    // Waits, as named constants so tests can see them.
    static constexpr int kReconnectPauseMs = 400;
    static constexpr int kReconnectRetryMs = 500;
    static constexpr int kReconnectTries = 5;
    static constexpr int kPortWatchIntervalMs = 2000;
    static constexpr int kRawWaitStepMs = 200;

signals:
    // The watch for a lost port began or ended (the port lamp shows it).
    void PortWatchChanged(bool watching);
    // A failed write closed the port; the hub's display shows `hubLines`
    // (four lines) while the reconnect tries to open it again.
    void LineLost(const QStringList &hubLines);
    // The port is open again after a reconnect or the watch (or the user
    // ended the watch): the hub, when it was visible, starts again.
    void LineBack(bool hubWasVisible);

private:
    friend class FrameSubscription;
    struct Subscriber {
        std::uint64_t id;
        FrameRoute route;
        std::shared_ptr<const FrameSubscriber> fn;
    };
    FrameSubscription subscribe(FrameRoute route, FrameSubscriber fn);
    void unsubscribe(std::uint64_t id);
    // A frame kept back for its route, with the link's state at its arrival.
    struct HeldFrame {
        FrameRoute route;
        QByteArray payload;
        std::uint8_t address;
        std::uint8_t lastFrameAddress;
        std::uint8_t lastLabelAddress;
    };
    // Hands a frame to the route's owner; false when nobody owns it. A route
    // whose handler runs kMaxRouteDepth times already gets the frame later.
    bool deliver(FrameRoute route, FramePayload payload, std::uint8_t address);
    int &routeDepth(const FrameRoute &route);
    // Hands a kept frame whose route is free again over, in a free receive
    // slot, from a queued call; posts the next one while more are ready.
    bool heldFrameReady();
    void postHandOver();
    void handOverHeld();
    void resetCounter(std::uint8_t address);
    void startPortWatch();
    void endPortWatch();
    void lookForPort();
    void restartHub(bool hubVisible);

    LinkEnvironment m_defaultEnv;
    LinkEnvironment *m_env;
    std::function<QString(const QString &)> m_translate;
    // One buffer for every frame; it grows only for a payload larger than any
    // seen before, so sending allocates nothing in the steady state.
    QByteArray m_sendBuffer;
    // Oldest first; the last of a route owns it.
    std::vector<Subscriber> m_subscribers;
    std::uint64_t m_nextSubscriptionId = 1;
    QTimer *m_portWatch = nullptr;
    QString m_stablePortName;   // the stable name of m_stablePortOf, if any
    QString m_stablePortOf;
    // Handlers running on each receive slot's payload.
    int m_slotUsers[kReceiveSlots] = {};
    // Handlers running per route, and the frames kept for busy routes.
    std::vector<std::pair<FrameRoute, int>> m_routeDepths;
    std::vector<HeldFrame> m_held;
    long long m_replacedHeld = 0;
    bool m_handOverPosted = false;
};

} // namespace boardlink
