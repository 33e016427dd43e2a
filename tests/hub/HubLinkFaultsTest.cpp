// The hub against boards that send more than it asked for: version frames in
// bursts and streams, incompatible boards, the schedule while the version
// decoder waits or a box is open, and a GSM carrier that goes.
#include "HubPtyFixture.h"
#include "../support/AnsweredBoxes.h"
#include "../support/FakeModemLines.h"
#include "../support/SlowBoxes.h"

#include <QElapsedTimer>

#include <QTimer>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace {

// A hub that lets the test act at the start of the next tick, where the
// scheduler processes events.
struct ProbeHub : TFDebug {
    std::function<void()> atNextTick;
    void ProcessMessages() override
    {
        if (auto f = std::exchange(atNextTick, nullptr))
            f();
        TFDebug::ProcessMessages();
    }
};

class HubFaults : public HubPtyFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HubPtyFixture::SetUp());
        sim->OnFrame = [this](const sim::SimFrame &f) { return silent || (f.letter == 'v' && !f.payload.isEmpty()); };
    }
    void TearDown() override
    {
        platform::SetDialogProvider(&dialogs);
        HubPtyFixture::TearDown();
    }
    template <class Hub = TFDebug>
    Hub &startHub()
    {
        Hub &hub = HubPtyFixture::startHub<Hub>();
        // Count the decoder's nesting around the hub's own handler.
        versions = link->Subscribe({'V'}, [this, &hub](boardlink::FramePayload p) {
            maxDepth = std::max(maxDepth, ++depth);
            ++handled;
            if (beforeDecoder)
                beforeDecoder();
            hub.ShowVersionInfo(p);
            --depth;
        });
        return hub;
    }
    void receive(const QByteArray &bytes) { link->ComDataPacket1.RxBuf(bytes.constData(), int(bytes.size())); }
    // Follow-up requests for the board behind the WayBoard: 'v' {1} to address 2.
    int followUps() const
    {
        int n = 0;
        for (const sim::SimFrame &f : sim->Received)
            n += f.letter == 'v' && f.address == boardlink::WayBoard && !f.payload.isEmpty() && f.payload[0] == 1;
        return n;
    }
    bool silent = true;             // the boards answer nothing
    int depth = 0, maxDepth = 0, handled = 0;
    boardlink::FrameSubscription versions;
    std::function<void()> beforeDecoder;
};

TEST_F(HubFaults, TwoThousandVersionFramesInOneReadWaitOnceForTheFollowUp)
{
    platform::SetDelayScale(0.002);   // the decoder's 5000 ms wait takes 10 ms
    TFDebug &h = startHub();
    QByteArray burst;
    for (int i = 0; i < 2000; ++i)
        burst += sim::EncodeFrame('V', boardlink::WayBoard, sim->Way.version);
    const std::uint32_t ticksBefore = h.Scheduler.PollTick;
    receive(burst);
    ASSERT_TRUE(waitUntil([&] {
        return link->ComDataPacket1.PendingPackets() == 0 && link->HeldRouteFrames() == 0 && depth == 0;
    }, 30000)) << "handled " << handled;
    // A frame during the wait updates it and returns: one level inside the wait.
    EXPECT_LE(maxDepth, boardlink::kMaxRouteDepth);
    EXPECT_LE(handled, boardlink::kMaxHeldFrames);
    EXPECT_EQ(link->ComDataPacket1.DroppedPackets(), 2000 - boardlink::kMaxHeldFrames);
    // Frames beyond the one nested level were kept as the newest and the rest
    // replaced; each wait asked once for the board behind.
    EXPECT_GT(link->ReplacedRouteFrames(), 0);
    ASSERT_TRUE(waitUntil([&] { return followUps() >= 1 && !h.VersionFollowUpWaiting; }, 3000));
    EXPECT_LE(followUps(), handled);
    EXPECT_TRUE(waitUntil([&] { return h.Scheduler.PollTick - ticksBefore > 10u; }, 5000)) << "the hub stopped ticking";
    EXPECT_TRUE(h.Timer1->isActive());
}

TEST_F(HubFaults, AVersionStreamLeavesLiveDataFlowingAndTheLinkFreeSoonAfter)
{
    platform::SetDelayScale(0.05);    // the decoder's 5000 ms wait takes 250 ms
    silent = false;                   // the boards answer the hub's polls
    TFDebug &h = startHub();
    QTimer stream;
    stream.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stream, &QTimer::timeout, [&] { sim->Send('V', boardlink::WayBoard, sim->Way.version); });
    const std::uint32_t ticksBefore = h.Scheduler.PollTick;
    stream.start(4);
    // Live data goes on while the stream runs: a new value reaches the hub,
    // again and again, through several of the decoder's waits.
    int values = 0;
    const bool flowing = waitUntil([&] {
        sim->Front().analog[0] = std::int16_t(1000 + values);
        if (h.AnalogValueTexts[0] == QString::number(1000 + values))
            ++values;
        return values >= 3 && followUps() >= 3;
    }, 60000);
    stream.stop();
    const int followUpsAtEnd = followUps();
    ASSERT_TRUE(flowing) << "values " << values << ", follow-ups " << followUps() << ", handled " << handled;
    EXPECT_LE(maxDepth, boardlink::kMaxRouteDepth);
    EXPECT_GT(h.Scheduler.PollTick - ticksBefore, 10u) << "the hub stopped ticking";
    // The link is free soon after the stream ends: of the frames sent
    // before its end, only one per place that keeps frames may start one
    // more wait (the frame kept for the route, one in the splitter's queue,
    // one still on the line), never one per frame the stream sent.
    ASSERT_TRUE(waitUntil([&] {
        return depth == 0 && !h.VersionFollowUpWaiting && link->HeldRouteFrames() == 0
            && link->ComDataPacket1.PendingPackets() == 0;
    }, 10000)) << "depth " << depth;
    EXPECT_LE(followUps() - followUpsAtEnd, 3);
    EXPECT_TRUE(h.Timer1->isActive());
}

TEST_F(HubFaults, IncompatibleBoardsShowOneWarningAtATime)
{
    // Open until the splitter has handed every frame on.
    SlowBoxes boxes([&] { return link->ComDataPacket1.PendingPackets() == 0; });
    platform::SetDialogProvider(&boxes);
    TFDebug &h = startHub();
    QByteArray old = sim->Helm.version;
    old[2] = 10;   // protocol major 10
    QByteArray burst;
    for (int i = 0; i < 20; ++i)
        burst += sim::EncodeFrame('V', boardlink::HelmBoard, old);
    receive(burst);
    ASSERT_TRUE(waitUntil([&] {
        return depth == 0 && link->HeldRouteFrames() == 0 && link->ComDataPacket1.PendingPackets() == 0;
    }, 5000)) << handled;
    // Frames that came while two decoders ran were kept as the newest.
    EXPECT_GE(handled, 2);
    EXPECT_LE(handled, 20);
    EXPECT_EQ(boxes.maxOpen, 1);
    EXPECT_LT(int(boxes.messages.size()), 20);
    EXPECT_FALSE(h.Timer1->isActive());
    EXPECT_EQ(h.LCD_Zeile3->Text(), "   INCOMPATIBLE     ");
}

TEST_F(HubFaults, TheScheduleGoesOnWhileTheVersionDecoderWaitsInsideATick)
{
    // The decoder's 5000 ms wait takes 3000 ms: room for sixty ticks, of
    // which a busy machine may lose many, while a schedule that stood still
    // would send none.
    platform::SetDelayScale(0.6);
    ProbeHub &h = startHub<ProbeHub>();
    ASSERT_TRUE(waitUntil([&] { return sim->CountOf('v') > 0; }, 10000));

    // A WayBoard version comes in just as a tick begins: the tick takes it up
    // while it processes events, and the decoder waits inside that tick.
    bool insideTick = false;
    beforeDecoder = [&] { insideTick = h.Scheduler.Ticking(); };
    // The ticks whose requests reached the boards while the decoder waited.
    std::vector<std::uint32_t> during;
    const auto answer = sim->OnFrame;
    sim->OnFrame = [&, answer](const sim::SimFrame &f) {
        if (h.VersionFollowUpWaiting)
            during.push_back(h.Scheduler.PollTick);
        return answer(f);
    };
    h.atNextTick = [&] { receive(sim::EncodeFrame('V', boardlink::WayBoard, sim->Way.version)); };
    ASSERT_TRUE(waitUntil([&] { return followUps() == 1; }, 20000));
    ASSERT_EQ(handled, 1);
    ASSERT_TRUE(insideTick);

    // Requests kept going out, tick by tick, however many ticks a busy
    // machine lost.
    ASSERT_GE(during.size(), 8u) << "frames sent while the decoder waited: " << during.size();
    EXPECT_GE(std::set<std::uint32_t>(during.begin(), during.end()).size(), 8u) << "ticks while the decoder waited";
    EXPECT_TRUE(h.Timer1->isActive());
}

// A click taken up while a tick processes events opens a box: the poll goes
// on behind it, and the tick it interrupted ends when the box closes.
TEST_F(HubFaults, TheScheduleGoesOnWhileABoxOpenedInsideATickIsOpen)
{
    silent = false;
    ProbeHub &h = startHub<ProbeHub>();
    ASSERT_TRUE(waitUntil([&] { return h.State.VersionKnown; }, 10000));

    AnsweredBoxes boxes;
    bool insideTick = false;
    std::size_t receivedAtOpen = 0;
    std::uint32_t ticksAtOpen = 0;
    QElapsedTimer open;
    boxes.whileOpen = [&] {
        insideTick = h.Scheduler.Ticking();
        receivedAtOpen = sim->Received.size();
        ticksAtOpen = h.Scheduler.PollTick;
        open.start();
    };
    // Open until the boards have had a good many of the poll's requests (or,
    // a poll standing still, for long enough to say so).
    boxes.clickWhen = [&] { return sim->Received.size() >= receivedAtOpen + 10 || open.elapsed() > 10000; };
    // The click: an event the tick's own processing takes up.
    h.atNextTick = [&] { QMetaObject::invokeMethod(&h, [&] { h.BExportCSVClick(); }, Qt::QueuedConnection); };
    ASSERT_TRUE(waitUntil([&] { return boxes.answered >= 1; }, 30000));
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "No data to export.");
    EXPECT_TRUE(insideTick);
    EXPECT_GE(sim->Received.size(), receivedAtOpen + 10) << "the poll stood still while the box was open";
    EXPECT_GE(h.Scheduler.PollTick, ticksAtOpen + 5);

    // Closed, the poll runs on.
    const std::uint32_t ticks = h.Scheduler.PollTick;
    EXPECT_TRUE(waitUntil([&] { return h.Scheduler.PollTick > ticks + 5; }, 10000));
    EXPECT_TRUE(h.Timer1->isActive());
}

// A GSM link whose carrier goes: "GSM communication lost" comes after the
// carrier watch's tick, the watch and the live values go on while it is open,
// and the carrier going again meanwhile adds no box.
TEST_F(HubFaults, AGsmCarrierLostIsSaidOnceAndTheHubGoesOnWhileItsBoxIsOpen)
{
    silent = false;
    bool gsm = false;
    hub::Needs().GsmOn = [&] { return gsm; };
    hub::Needs().SetGsmOn = [&](bool on) { gsm = on; };
    FakeModemLines lines;
    link->ComPort1.SetModemLines(&lines);
    TFDebug &h = startHub();
    h.Timer2->setInterval(kTickMs);
    ASSERT_TRUE(waitUntil([&] { return gsm && h.ComLed1->Active() && h.State.VersionKnown; }, 10000));

    AnsweredBoxes boxes;
    enum { CarrierBack, LostAgain, Done } step = CarrierBack;
    int values = 0;
    std::size_t receivedAtOpen = 0;
    QElapsedTimer open;
    boxes.whileOpen = [&] {
        receivedAtOpen = sim->Received.size();
        open.start();
        lines.carrier = true;
    };
    boxes.clickWhen = [&] {
        // The line comes back and goes again while the box is open.
        if (step == CarrierBack && gsm && h.ComLed1->Active()) {
            lines.carrier = false;
            step = LostAgain;
        } else if (step == LostAgain && !gsm && !h.ComLed1->Active()) {
            step = Done;
        }
        // The boards' values reach the hub.
        sim->Front().analog[0] = std::int16_t(2000 + values);
        if (h.AnalogValueTexts[0] == QString::number(2000 + values))
            ++values;
        return (step == Done && values >= 3 && sim->Received.size() > receivedAtOpen + 5) || open.elapsed() > 20000;
    };
    lines.carrier = false;
    ASSERT_TRUE(waitUntil([&] { return boxes.answered >= 1; }, 60000));
    EXPECT_EQ(step, Done) << "the carrier watch stood still while its box was open";
    EXPECT_GE(values, 3) << "the live values stood still while the box was open";
    EXPECT_GT(sim->Received.size(), receivedAtOpen + 5) << "the poll stood still while the box was open";
    ASSERT_TRUE(waitForQueuedCalls(5000));
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "GSM communication lost !\n\n\rPlease redial to connect again.");
    EXPECT_EQ(boxes.messages[0].caption, "INFORMATION");
    EXPECT_FALSE(gsm);
    link->ComPort1.SetModemLines(nullptr);
}

// The rule itself, on the scheduler alone: inside a wait that lets ticks in,
// ticks run one at a time, and the tick the wait interrupted ends.
TEST(SchedulerWait, TicksRunInsideTheWaitOneAtATimeAndTheInterruptedTickEnds)
{
    struct Env : hub::PollEnvironment {
        std::function<void()> onEvents;
        void ProcessMessages() override
        {
            if (onEvents)
                onEvents();
        }
    } env;
    hub::HubLinkState state;
    std::vector<std::pair<std::uint32_t, char>> sent;
    std::unique_ptr<hub::PollScheduler> sched;
    int nestedTries = 0;
    sched = std::make_unique<hub::PollScheduler>(state, env, [&](char l, std::uint8_t, const std::uint8_t *, unsigned) {
        sent.emplace_back(sched->PollTick, l);
        if (l != 'v' || sent.size() != 1)
            return;
        // The answer is decoded while the request goes out; the decoder waits
        // and timer events arrive meanwhile.
        state.VersionKnown = true;
        const hub::PollScheduler::WaitWithTicks wait(*sched);
        for (int i = 0; i < 2; ++i)
            sched->Tick();
    });
    // A timer event while a tick processes events starts no tick of its own.
    env.onEvents = [&] {
        ++nestedTries;
        sched->Tick();
    };
    sched->PollTick = 9;   // the next tick asks for the version
    sched->Tick();
    EXPECT_FALSE(sched->Ticking());
    // 'v' of tick 10; inside its wait ticks 11 and 12 ask for names. Tick 10
    // then ends: at the even count it would send the motors' stop frame.
    const std::vector<std::pair<std::uint32_t, char>> expected{{10, 'v'}, {11, 'a'}, {12, 'a'}};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(sched->PollTick, 12u);
    EXPECT_TRUE(sched->MotorStopPending);
    EXPECT_EQ(nestedTries, 3);   // each tick processed events once; no tick started there
    EXPECT_EQ(state.NoDataTicks, 2);

    // Without a wait a tick inside a tick is refused as before.
    sent.clear();
    env.onEvents = [&] { sched->Tick(); };
    sched->Tick();
    EXPECT_EQ(sched->PollTick, 13u);
}

// What the next tick's events do, once; and the modal loops running.
struct OnceEvents : hub::PollEnvironment {
    std::function<void()> onEvents;
    int modalLoops = 0;
    void ProcessMessages() override
    {
        if (auto run = std::exchange(onEvents, {}))
            run();
    }
    int ModalLoopsRunning() const override { return modalLoops; }
};

// An exchange that begins while a tick processes events (a click taken up
// there) takes that tick over, and so does a box opened there (a modal loop):
// the ticks due meanwhile run inside it, one at a time, the tick it began in
// ends when it returns, and afterwards a tick inside a tick is refused again.
TEST(SchedulerWait, AnExchangeOrABoxBegunInsideATickTakesItOver)
{
    for (const bool box : {false, true}) {
        SCOPED_TRACE(box ? "a box" : "an exchange");
        OnceEvents env;
        hub::HubLinkState state;
        state.VersionKnown = true;
        hub::PollScheduler sched(state, env, [](char, std::uint8_t, const std::uint8_t *, unsigned) {});
        std::vector<std::uint32_t> ticksInside;
        bool nestedRefused = false;
        env.onEvents = [&] {
            if (box)
                ++env.modalLoops;   // the box opens
            else
                sched.TakeOverRunningTick();
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(sched.MayTick());
                if (i == 0)
                    env.onEvents = [&] { nestedRefused = !sched.MayTick(); };
                sched.Tick();
                ticksInside.push_back(sched.PollTick);
            }
            if (box) {
                --env.modalLoops;   // and closes
                EXPECT_FALSE(sched.MayTick());
            }
        };
        sched.Tick();
        EXPECT_EQ(ticksInside, (std::vector<std::uint32_t>{1, 2, 3}));
        EXPECT_TRUE(nestedRefused);
        EXPECT_EQ(sched.PollTick, 3u);   // the tick taken over sent nothing after it
        EXPECT_FALSE(sched.Ticking());
        EXPECT_TRUE(sched.MayTick());

        // A box open since before the tick began lets no tick into it.
        env.modalLoops = box ? 1 : 0;
        env.onEvents = [&] { sched.Tick(); };
        sched.Tick();
        EXPECT_EQ(sched.PollTick, 4u);
    }
}

} // namespace
