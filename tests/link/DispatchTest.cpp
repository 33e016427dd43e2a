#include "link/protocol/FrameSubscriptions.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

#include <algorithm>
#include <map>
#include <memory>

using namespace boardlink;

namespace {

QByteArray packetOf(char letter, std::uint8_t address, const QByteArray &payload)
{
    const QByteArray frame = BuildFrame(letter, address, payload);
    return frame.mid(1, frame.size() - 4);
}

// Subscribes a recorder to every route: the log shows which route a frame
// reached, with the payload's first byte, and where the no-data counter was
// reset. The conditions of some rows are the subscribers' own: the map window
// subscribes while it exists, the status window while it waits.
struct Recorder {
    QStringList log;
    std::map<QString, FrameSubscription> subs;

    void rec(FrameLink &l, FrameRoute route, const QString &name)
    {
        subs[name] = l.Subscribe(route, [this, name](FramePayload p) {
            log << QString("%1:%2").arg(name).arg(p.size > 0 ? int(p[0]) : -1);
        });
    }

    void install(FrameLink &l)
    {
        subs["reset"] = l.Subscribe(kEveryRoutedFrame, [this] { log << "reset"; });
        rec(l, {'D'}, "ShowDebugData");
        subs["ShowAnalogLabel"] = l.Subscribe({'A'}, [this](FramePayload p) {
            log << QString("ShowAnalogLabel:%1:%2").arg(p[0]).arg(p.size > 1 ? int(p[1]) : -1);
        });
        rec(l, {'C'}, "Show3DData");
        subs["AddDebugText"] = l.Subscribe({'0'}, [this](FramePayload, std::uint8_t a) {
            log << QString("AddDebugText@%1").arg(a);
        });
        rec(l, {'X'}, "OnWaypointReceived");
        rec(l, {'W', Sender::WayBoard}, "OnWaypointAck");
        rec(l, {'W', Sender::OtherBoard}, "SBHandleWriteReply");
        rec(l, {'U'}, "SBHandleReadReply");
        rec(l, {'I', Sender::WayBoard}, "HandleSaveReply");
        rec(l, {'F'}, "HandleFileReply");
        rec(l, {'J', Sender::Any, 0xFF}, "HandleTempReply");
        rec(l, {'J', Sender::Any, kOtherFirstByte}, "OnParameterReply");
        rec(l, {'H'}, "ShowDisplayText");
        rec(l, {'N', Sender::WayBoard, 0}, "HandleMenuInfo");
        rec(l, {'N', Sender::WayBoard, 1}, "HandleMenuDisplay");
        rec(l, {'N', Sender::WayBoard, 2}, "HandleMenuCount");
        rec(l, {'N', Sender::OtherBoard}, "OnMixerReceived");
        rec(l, {'K'}, "DecodeMotorStatus");
        rec(l, {'M', Sender::OtherBoard}, "OnMixerWritten");
        rec(l, {'P'}, "OnChannelsReceived");
        rec(l, {'O', Sender::WayBoard}, "DecodeOsdData");
        rec(l, {'V'}, "ShowVersionInfo");
        rec(l, {'S'}, "OnParamSetWritten");
        rec(l, {'Q', Sender::HelmBoard}, "OnParamSetRead");
    }
};

// Who received the last 'H' frame.
struct Receivers {
    QString last;
    FrameSubscription subscribe(FrameLink &link, const QString &name, FrameRoute route = {'H'})
    {
        return link.Subscribe(route, [this, name] { last = name; });
    }
    QString after(FrameLink &link, char letter = 'H', std::uint8_t address = HelmBoard)
    {
        last = "nobody";
        link.ComDataPacket1Packet(packetOf(letter, address, "x"));
        return last;
    }
};

struct Row {
    char letter;
    std::uint8_t address;
    QByteArray payload;
    QStringList expected;
};

} // namespace

TEST(Dispatch, EveryRowCallsItsHandlerWithItsCounterRule)
{
    const QByteArray p7(1, char(7)), pFF(1, char(0xFF));
    const Row rows[] = {
        {'D', 1, p7, {"ShowDebugData:7", "reset"}},
        {'A', 1, QByteArray("\x05" "Name"), {"reset", "ShowAnalogLabel:5:78", "reset"}},
        {'C', 1, p7, {"Show3DData:7", "reset"}},
        {'0', 2, p7, {"AddDebugText@2", "reset"}},
        {'X', 2, p7, {"OnWaypointReceived:7", "reset"}},
        {'W', 2, p7, {"OnWaypointAck:7", "reset"}},
        {'W', 5, p7, {"SBHandleWriteReply:7", "reset"}},
        {'I', 2, p7, {"HandleSaveReply:7", "reset"}},
        {'I', 1, p7, {"reset"}},
        {'F', 2, p7, {"reset", "HandleFileReply:7", "reset"}},
        {'U', 5, p7, {"reset", "SBHandleReadReply:7"}},
        {'J', 2, pFF, {"reset", "HandleTempReply:255"}},
        {'J', 1, pFF, {"reset", "HandleTempReply:255"}},
        {'J', 2, p7, {"reset", "OnParameterReply:7"}},
        {'H', 1, p7, {"ShowDisplayText:7", "reset"}},
        {'N', 2, QByteArray("\x00\x09", 2), {"reset", "HandleMenuInfo:9"}},
        {'N', 2, QByteArray("\x01\x09", 2), {"reset", "HandleMenuDisplay:9"}},
        {'N', 2, QByteArray("\x02\x09", 2), {"reset", "HandleMenuCount:9"}},
        {'N', 2, QByteArray("\x03\x09", 2), {"reset"}},
        {'N', 1, p7, {"reset", "OnMixerReceived:7"}},
        {'K', 1, p7, {"reset", "DecodeMotorStatus:7"}},
        {'M', 2, p7, {"reset"}},
        {'M', 1, p7, {"reset", "OnMixerWritten:7"}},
        {'P', 1, p7, {"OnChannelsReceived:7", "reset"}},
        {'O', 2, p7, {"reset", "DecodeOsdData:7"}},
        {'O', 1, p7, {"reset"}},
        {'V', 3, p7, {"reset", "ShowVersionInfo:7"}},
        {'S', 1, p7, {"OnParamSetWritten:7", "reset"}},
        {'Q', 1, QByteArray("\x02\x72", 2), {"reset", "OnParamSetRead:2"}},
        {'Q', 0, QByteArray("\x02\x73", 2), {}},
        {'Z', 1, p7, {}},
    };
    for (const Row &r : rows) {
        FrameLink l;
        Recorder rec;
        rec.install(l);
        l.ComDataPacket1Packet(packetOf(r.letter, r.address, r.payload));
        EXPECT_EQ(rec.log, r.expected) << r.letter << " from " << int(r.address);
    }
}

TEST(Dispatch, ConditionsOfTheRows)
{
    FrameLink l;
    Recorder rec;
    rec.install(l);

    l.ComDataPacket1Packet(packetOf('D', 3, QByteArray(1, '\x01')));
    EXPECT_EQ(l.LastFrameAddress, 3);

    // No map window: the WayBoard's OSD data only resets the counter.
    rec.log.clear();
    rec.subs.erase("DecodeOsdData");
    l.ComDataPacket1Packet(packetOf('O', 2, "x"));
    EXPECT_EQ(rec.log, QStringList({"reset"}));

    // 'V' while the status window waits goes there only, with the address;
    // afterwards to the hub again.
    rec.log.clear();
    FrameSubscription status = l.Subscribe({'V'}, [&](FramePayload, std::uint8_t a) {
        rec.log << QString("HandleVersionReply@%1").arg(a);
    });
    l.ComDataPacket1Packet(packetOf('V', 2, "x"));
    EXPECT_EQ(rec.log, QStringList({"reset", "HandleVersionReply@2"}));
    EXPECT_EQ(l.LastFrameAddress, 2);
    rec.log.clear();
    status.Reset();
    l.ComDataPacket1Packet(packetOf('V', 2, "x"));
    EXPECT_EQ(rec.log, QStringList({"reset", "ShowVersionInfo:120"}));

    l.ComDataPacket1Packet(packetOf('A', 4, "\x01" "abc"));
    EXPECT_EQ(l.LastLabelAddress, 4);
    EXPECT_EQ(l.LastFrameAddress, 4);
}

TEST(Dispatch, SlotsRotateAndBadPacketsLeaveThemAlone)
{
    FrameLink l;
    QList<const std::uint8_t *> seen;
    const auto sub = l.Subscribe({'D'}, [&](FramePayload p) { seen << p.data; });
    QList<int> slotSeq;
    for (int i = 0; i < 6; ++i) {
        l.ComDataPacket1Packet(packetOf('D', 1, QByteArray(1, char(i))));
        slotSeq << l.ReceiveSlotIndex;
    }
    EXPECT_EQ(slotSeq, QList<int>({1, 2, 3, 4, 0, 1}));
    EXPECT_EQ(seen[0], seen[5]);   // the sixth overwrites the first
    EXPECT_EQ(*seen[0], 5);

    // An unknown letter still moves the slot; a bad packet does not.
    l.ComDataPacket1Packet(packetOf('Z', 1, "x"));
    EXPECT_EQ(l.ReceiveSlotIndex, 2);
    QByteArray bad = packetOf('D', 1, "x");
    bad[2] = char(bad[2] + 1);
    l.ComDataPacket1Packet(bad);
    EXPECT_EQ(l.ReceiveSlotIndex, 2);
}

TEST(Dispatch, AWaitingHandlersPayloadOutlastsTheFramesItsWaitLetsIn)
{
    // Each handler's wait lets a frame in, nested one deeper while the slots
    // last, and another after that one returned: the fifth handler returns
    // while four wait, and the next frame must not take a waiting one's slot.
    // Each depth has a letter of its own: a route nests only once in itself.
    const char letters[kReceiveSlots] = {'D', 'C', 'H', 'X', 'P'};
    FrameLink l;
    int next = 0, depth = 0, maxDepth = 0, handled = 0, changed = 0;
    auto deliverNext = [&] {
        l.ComDataPacket1Packet(packetOf(letters[depth % kReceiveSlots], 1, QByteArray(40, char(next++))));
    };
    auto handler = [&](FramePayload p) {
        const QByteArray before(reinterpret_cast<const char *>(p.data), p.size);
        maxDepth = std::max(maxDepth, ++depth);
        ++handled;
        if (depth < kReceiveSlots) {
            deliverNext();
            deliverNext();
        }
        changed += QByteArray(reinterpret_cast<const char *>(p.data), p.size) != before;
        --depth;
    };
    std::vector<FrameSubscription> subs;
    for (char letter : letters)
        subs.push_back(l.Subscribe({letter}, handler));
    deliverNext();
    EXPECT_EQ(maxDepth, kReceiveSlots);
    EXPECT_EQ(handled, 31);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(l.HeldRouteFrames(), 0);
}

TEST(Dispatch, ARouteNestsOnceInItselfAndItsNewestFrameFollows)
{
    // A handler lets a frame of its own route in, which nests; that one lets
    // two more in while both run: they are kept (the newer replacing the
    // older) and the newest is handed over once the nested one has returned.
    FrameLink l;
    int next = 0, depth = 0, maxDepth = 0;
    std::vector<int> order;
    auto deliverNext = [&] { l.ComDataPacket1Packet(packetOf('V', 2, QByteArray(10, char(next++)))); };
    const auto sub = l.Subscribe({'V'}, [&](FramePayload p) {
        maxDepth = std::max(maxDepth, ++depth);
        order.push_back(p[0]);
        if (p[0] == 0)
            deliverNext();
        if (p[0] == 1) {
            deliverNext();
            deliverNext();
        }
        --depth;
    });
    deliverNext();
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    EXPECT_EQ(l.HeldRouteFrames(), 1);
    // The kept frame follows from the event loop.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(maxDepth, kMaxRouteDepth);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(l.ReplacedRouteFrames(), 1);
    EXPECT_EQ(l.HeldRouteFrames(), 0);
}

TEST(Dispatch, ShortPayloadsPassTheirDecodedLength)
{
    FrameLink l;
    int size = -1;
    const auto sub = l.Subscribe({'D'}, [&](FramePayload p) { size = p.size; });
    l.ComDataPacket1Packet(packetOf('D', 1, "ab"));
    EXPECT_EQ(size, 3); // two bytes and the zero fill of their group
    l.ComDataPacket1Packet(packetOf('D', 1, {}));
    EXPECT_EQ(size, 0);
}

TEST(FrameSubscription, TheNewestLiveSubscriptionOwnsTheRouteAndEachGoesAlone)
{
    FrameLink link;
    Receivers r;
    auto a = std::make_unique<FrameSubscription>(r.subscribe(link, "A"));
    auto b = std::make_unique<FrameSubscription>(r.subscribe(link, "B"));
    EXPECT_EQ(r.after(link), "B");
    a.reset();                    // A goes: B still receives
    EXPECT_EQ(r.after(link), "B");
    b.reset();                    // B goes: nobody
    EXPECT_EQ(r.after(link), "nobody");

    a = std::make_unique<FrameSubscription>(r.subscribe(link, "A"));
    b = std::make_unique<FrameSubscription>(r.subscribe(link, "B"));
    auto c = std::make_unique<FrameSubscription>(r.subscribe(link, "C"));
    b.reset();                    // from the middle: the newest keeps it
    EXPECT_EQ(r.after(link), "C");
    c.reset();                    // A, B, C; B and C gone: A again
    EXPECT_EQ(r.after(link), "A");
}

TEST(FrameSubscription, RoutesBySenderAndFirstByteAreOwnedApart)
{
    FrameLink link;
    Receivers r;
    const auto way = r.subscribe(link, "waypoint ack", {'W', Sender::WayBoard});
    const auto other = r.subscribe(link, "motor settings", {'W', Sender::OtherBoard});
    const auto any = r.subscribe(link, "any sender", {'W'});   // a route the receiver never uses
    EXPECT_EQ(r.after(link, 'W', WayBoard), "waypoint ack");
    EXPECT_EQ(r.after(link, 'W', SpinBoard), "motor settings");

    // 'Q' only from the HelmBoard.
    const auto sets = r.subscribe(link, "sets", {'Q', Sender::HelmBoard});
    EXPECT_EQ(r.after(link, 'Q', HelmBoard), "sets");
    EXPECT_EQ(r.after(link, 'Q', WayBoard), "nobody");
}

TEST(FrameSubscription, MovedSubscriptionsAndOnesThatOutliveTheLinkAreHarmless)
{
    Receivers r;
    auto link = std::make_unique<FrameLink>();
    FrameSubscription first = r.subscribe(*link, "first");
    FrameSubscription moved = std::move(first);
    EXPECT_FALSE(first.Active());
    EXPECT_TRUE(moved.Active());
    EXPECT_EQ(r.after(*link), "first");

    // A subscriber that unsubscribes itself while it runs.
    FrameSubscription self;
    int calls = 0;
    self = link->Subscribe({'D'}, [&] {
        ++calls;
        self.Reset();
    });
    link->ComDataPacket1Packet(packetOf('D', HelmBoard, "x"));
    link->ComDataPacket1Packet(packetOf('D', HelmBoard, "x"));
    EXPECT_EQ(calls, 1);

    FrameSubscriptions window(link.get());
    window.Subscribe({'C'}, [] {});
    EXPECT_TRUE(link->Subscribed({'C'}));
    link.reset();                 // the link goes first
    EXPECT_FALSE(moved.Active());
    EXPECT_FALSE(window.Attached());
    moved.Reset();
    window.Clear();
    SUCCEED();
}

TEST(FrameSubscription, AttachingElsewhereDropsTheOldSubscriptions)
{
    FrameLink first, second;
    FrameSubscriptions window(&first);
    window.Subscribe({'A'}, [] {});
    window.Attach(&second);
    window.Subscribe({'A'}, [] {});
    EXPECT_FALSE(first.Subscribed({'A'}));
    EXPECT_TRUE(second.Subscribed({'A'}));
}
