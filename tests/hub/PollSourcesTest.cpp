// One poll source, whatever stops and starts it: the hub's restart, the
// link's reconnect and port watch, the pass-through switches and the waits of
// other windows, on their own and inside an exchange that pauses the poll.
// The simulated boards count what reaches them.
#include "HubOnBoardsFixture.h"

#include "missions/model/MissionsNeeds.h"
#include "missions/windows/UWaypointList.h"
#include "navigation/windows/UNav.h"
#include "platform/FirstUse.h"
#include "settings/model/SettingsNeeds.h"

#include <QElapsedTimer>

#include <functional>

namespace {

constexpr std::uint32_t kDisplayKeysEvery = 34;   // one 'h' per 34 ticks of one source

// Requests only the poll sends ('o' of the poll carries 10 bytes, the
// exchange's stream stop 3).
bool isPollFrame(const sim::SimFrame &f)
{
    switch (f.letter) {
    case 'a': case 'c': case 'd': case 'h': case 't': case 'v':
        return true;
    case 'o':
        return f.payload.size() > 3;
    default:
        return false;
    }
}

class PollSources : public HubOnBoards {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HubOnBoards::SetUp());
        ASSERT_NO_FATAL_FAILURE(startPolling());
        ASSERT_TRUE(waitUntil([&] { return !FDebug->State.LabelFetchPending; }, 10000));
    }

    // The boards have everything sent so far: a frame sent now arrives after it.
    ::testing::AssertionResult allArrived()
    {
        const std::size_t before = sim->Received.size();
        FMain->Link.SendFrame('v', 9);
        if (!waitUntil([&] {
                for (std::size_t i = before; i < sim->Received.size(); ++i)
                    if (sim->Received[i].letter == 'v' && sim->Received[i].address == 9)
                        return true;
                return false;
            }, 10000))
            return ::testing::AssertionFailure() << "the marker frame did not arrive";
        return ::testing::AssertionSuccess();
    }
    // Lets `ticks` periods of the poll timer pass, counted by a timer of the
    // test's own: a check that the poll sends nothing waits for these.
    void letPollPeriodsPass(int ticks)
    {
        int seen = 0;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] { ++seen; });
        probe.start(kTickMs);
        ASSERT_TRUE(waitUntil([&] { return seen >= ticks; }, 20000));
    }
    // One source polls: the hub's ticks come no faster than its timer, and
    // the boards receive one display request per 34 of them.
    ::testing::AssertionResult onePollSource()
    {
        if (!FDebug->Timer1->isActive())
            return ::testing::AssertionFailure() << "the poll does not run";
        if (!waitUntil([&] { return FDebug->State.VersionKnown && !FDebug->State.LabelFetchPending; }, 10000))
            return ::testing::AssertionFailure() << "the link did not start again";
        if (auto arrived = allArrived(); !arrived)
            return arrived;
        const std::uint32_t tick0 = FDebug->Scheduler.PollTick;
        const int h0 = sim->CountOf('h');
        QElapsedTimer clock;
        clock.start();
        if (!waitUntil([&] { return FDebug->Scheduler.PollTick >= tick0 + 5 * kDisplayKeysEvery; }, 30000))
            return ::testing::AssertionFailure() << "the poll stopped";
        FDebug->Timer1->stop();
        const std::uint32_t ticks = FDebug->Scheduler.PollTick - tick0;
        const qint64 ms = clock.elapsed();
        if (auto arrived = allArrived(); !arrived)
            return arrived;
        FDebug->Timer1->start();
        const int displayRequests = sim->CountOf('h') - h0;
        if (displayRequests > int(ticks / kDisplayKeysEvery) + 1)
            return ::testing::AssertionFailure() << displayRequests << " display requests in " << ticks << " ticks";
        if (qint64(ticks) > ms / kTickMs + 3)
            return ::testing::AssertionFailure() << ticks << " ticks in " << ms << " ms";
        return ::testing::AssertionSuccess();
    }
    // Paused: no tick, and nothing of the poll reaches the boards.
    ::testing::AssertionResult noPoll()
    {
        if (FDebug->Timer1->isActive())
            return ::testing::AssertionFailure() << "the poll timer runs";
        const std::uint32_t tick0 = FDebug->Scheduler.PollTick;
        if (auto arrived = allArrived(); !arrived)
            return arrived;
        const std::size_t before = sim->Received.size();
        letPollPeriodsPass(20);
        if (auto arrived = allArrived(); !arrived)
            return arrived;
        for (std::size_t i = before; i < sim->Received.size(); ++i)
            if (isPollFrame(sim->Received[i]) && sim->Received[i].address != 9)
                return ::testing::AssertionFailure() << "'" << sim->Received[i].letter << "' went out";
        if (FDebug->Scheduler.PollTick != tick0)
            return ::testing::AssertionFailure() << FDebug->Scheduler.PollTick - tick0 << " ticks";
        return ::testing::AssertionSuccess();
    }
};

struct Path {
    const char *name;
    std::function<void(PollSources &, sim::SimBoards &)> run;
};

// Every way the poll is stopped and started again.
std::vector<Path> paths()
{
    return {
        {"hub restart", [](PollSources &, sim::SimBoards &) {
             FDebug->FormShow();
             FDebug->FormShow();
         }},
        {"reconnect", [](PollSources &, sim::SimBoards &) { FMain->Link.ReconnectComPort(); }},
        {"port watch", [](PollSources &, sim::SimBoards &boards) {
             boards.Stop();
             ASSERT_TRUE(waitUntil([] { return FMain->Link.WatchingPort(); }, 10000));
             ASSERT_TRUE(boards.Start());
             ASSERT_TRUE(waitUntil([] { return FMain->ComPort1.Connected() && !FMain->Link.WatchingPort(); }, 10000));
         }},
        {"pass-through", [](PollSources &, sim::SimBoards &) {
             FDebug->BSwitchToHBClick();
             FDebug->BSwitchToNaviClick();
         }},
        {"another window's wait", [](PollSources &, sim::SimBoards &) {
             settings::Needs().SetHubPollTimer(false);
             settings::Needs().SetHubPollTimer(true);
         }},
    };
}

TEST_F(PollSources, EveryPathLeavesOneSource)
{
    ASSERT_TRUE(onePollSource()) << "at the start";
    for (const Path &p : paths()) {
        SCOPED_TRACE(p.name);
        p.run(*this, *sim);
        EXPECT_TRUE(onePollSource());
    }
}

// An exchange pauses the poll; a path that starts it meanwhile does not end
// the pause, and the poll goes on once the exchange is over.
TEST_F(PollSources, InsideAnExchangeNoPathStartsThePoll)
{
    for (const Path &p : paths()) {
        SCOPED_TRACE(p.name);
        missions::Needs().PauseHubPoll(true);
        // A second exchange in the first one's wait ends first.
        missions::Needs().PauseHubPoll(true);
        missions::Needs().PauseHubPoll(false);
        EXPECT_TRUE(noPoll());
        p.run(*this, *sim);
        EXPECT_TRUE(noPoll());
        missions::Needs().PauseHubPoll(false);
        EXPECT_TRUE(onePollSource());
    }
}

// A mission sent from the map: from the first stream-stop frame to the last
// point nothing of the poll goes out, even when the hub restarts meanwhile.
TEST_F(PollSources, AMissionSendHasTheLineToItself)
{
    // The exchange's own waits, in which the poll went out.
    platform::SetDelayScale(1.0);
    FNav->show();
    FNav->SetTargetPoint(48.25, 11.5);
    ASSERT_TRUE(platform::Built(FWaypointList));
    for (int i = 0; i < 3; ++i)
        FWaypointList->AddPresetPoint(1);
    bool stopping = false, restarted = false;
    sim->OnFrame = [&](const sim::SimFrame &f) {
        // Between the stream stop's 'k' frames, as the poll was seen.
        stopping = stopping || (f.letter == 'o' && f.payload.size() <= 3);
        if (stopping && f.letter == 'k' && !restarted) {
            restarted = true;
            QTimer::singleShot(0, FDebug, [] { FDebug->FormShow(); });
        }
        return false;
    };
    ASSERT_TRUE(allArrived());
    const std::size_t before = sim->Received.size();
    // The job starts between two ticks, as a click does (one inside a tick
    // would hold the ticks back by itself).
    FDebug->Timer1->stop();
    FWaypointList->SendWPListClick();
    ASSERT_TRUE(waitUntil([&] { return sim->WayPoints.Points.size() == 3 && !FWaypointList->Exchange.Busy(); }, 30000));
    EXPECT_TRUE(restarted);
    ASSERT_TRUE(allArrived());
    std::size_t first = 0, last = 0;
    for (std::size_t i = before; i < sim->Received.size(); ++i) {
        const sim::SimFrame &f = sim->Received[i];
        if (!first && f.letter == 'o' && f.payload.size() <= 3)
            first = i;
        if (f.letter == 'w')
            last = i;
    }
    ASSERT_TRUE(first && last > first);
    for (std::size_t i = first; i <= last; ++i)
        EXPECT_FALSE(isPollFrame(sim->Received[i])) << "'" << sim->Received[i].letter << "' at " << i - first;
    sim->OnFrame = nullptr;
    EXPECT_TRUE(onePollSource());
}

} // namespace
