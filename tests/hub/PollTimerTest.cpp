// Who runs the poll timer: starts, stops and nested pauses in any order.
#include "hub/model/PollTimer.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PollTimer, RunsWhenStartedAndNoPauseIsLeft)
{
    const struct {
        const char *steps;   // S start, s stop, P pause, R resume
        bool running;
    } cases[] = {
        {"S", true},
        {"SS", true},
        {"Ss", false},
        {"SP", false},
        {"SPR", true},
        {"SPPR", false},       // the outer exchange still waits
        {"SPPRR", true},
        {"SPS", false},        // a restart inside an exchange waits for its end
        {"SPsSR", true},       // a window's stop and start inside an exchange
        {"SPsR", false},       // stopped meanwhile: the end of the pause starts nothing
        {"PS", false},
        {"PSR", true},
        {"SRR", true},         // a resume without a pause changes nothing
        {"SRRP", false},
    };
    for (const auto &c : cases) {
        QTimer timer;
        timer.setInterval(50);
        hub::PollTimer poll(&timer);
        for (const char *s = c.steps; *s; ++s) {
            switch (*s) {
            case 'S': poll.Start(); break;
            case 's': poll.Stop(); break;
            case 'P': poll.Pause(); break;
            case 'R': poll.Resume(); break;
            }
        }
        EXPECT_EQ(timer.isActive(), c.running) << c.steps;
    }
}

// A start of a running poll keeps its timer going as it was: one timer,
// one phase.
TEST(PollTimer, AStartOfARunningPollLeavesItsTimer)
{
    QTimer timer;
    timer.setInterval(50);
    hub::PollTimer poll(&timer);
    poll.Start();
    const int id = timer.timerId();
    poll.Start();
    EXPECT_EQ(timer.timerId(), id);
}

} // namespace
