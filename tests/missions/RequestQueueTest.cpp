// The queue of requests to one board resource, on its own.
#include "../support/WaitUntil.h"

#include "missions/model/RequestQueue.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <optional>

namespace {

// A request that waits for the answer `key`.
missions::RequestQueue::Request awaiting(const char *payload, int key)
{
    missions::RequestQueue::Request r;
    r.payload = payload;
    r.answer = key;
    r.ticks = 50;
    return r;
}

// A send runs events, and a modal window that one of them opens holds that
// send until the window closes. The requests after it go on meanwhile.
TEST(RequestQueue, RequestsGoOnWhileASendIsHeldByAModalWindow)
{
    QObject owner;
    QStringList sent;
    bool heldSendEnded = false, nextWentMeanwhile = false;
    missions::RequestQueue *queue = nullptr;
    missions::RequestQueue q([&](const QByteArray &payload) {
        sent << QString::fromLatin1(payload);
        if (payload != "A")
            return;
        // The answer comes while the send is held, as under a modal window.
        QMetaObject::invokeMethod(&owner, [&] { queue->Answer(1); }, Qt::QueuedConnection);
        nextWentMeanwhile = waitUntil([&] { return sent.contains("B"); }, 5000);
        heldSendEnded = true;
    });
    queue = &q;
    q.Take(&owner, [&] {
        q.Ask(&owner, awaiting("A", 1));
        q.Ask(&owner, awaiting("B", 2));
        q.Release(&owner);
    });
    ASSERT_TRUE(waitUntil([&] { return heldSendEnded; }, 10000));
    EXPECT_TRUE(nextWentMeanwhile);
    EXPECT_EQ(sent, (QStringList{"A", "B"}));
}

// A request sent again is answered twice, once for each send; the answers
// carry only its key. The first ends it, and the second never ends the next
// request with that key, whether the first send had returned before the
// second went or was still held by a modal window. An answer that never comes
// holds the next request one wait of the request at most.
TEST(RequestQueue, AnAnswerToAnEarlierSendNeverEndsTheNextRequest)
{
    const struct Case {
        const char *name;
        bool firstSendHeld;
        bool secondAnswerComes;
    } cases[] = {
        {"first send returned", false, true},
        {"first send held", true, true},
        {"second answer lost", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QObject pinger, next;
        QStringList sent;
        std::optional<bool> pingEnd, nextEnd;
        bool nextEndedBeforeItsAnswer = false, boardDone = false;
        missions::RequestQueue *queue = nullptr;
        // The board: both sends of "P" answered late, in order, then "N".
        std::function<void()> board = [&] {
            queue->Tick();   // no answer to the first send within its wait: sent again
            ASSERT_TRUE(waitUntil([&] { return sent.count("P") == 2; }));
            queue->Answer(1);   // the first send's late answer ends the request
            ASSERT_TRUE(waitUntil([&] { return pingEnd.has_value(); }));
            if (c.secondAnswerComes)
                queue->Answer(1);
            else
                queue->Tick();
            ASSERT_TRUE(waitUntil([&] { return sent.contains("N"); }));
            nextEndedBeforeItsAnswer = nextEnd.has_value();
            queue->Answer(1);   // the answer to "N"
            ASSERT_TRUE(waitUntil([&] { return nextEnd.has_value(); }));
            boardDone = true;
        };
        missions::RequestQueue q([&](const QByteArray &payload) {
            sent << QString::fromLatin1(payload);
            if (c.firstSendHeld && sent == QStringList{"P"})
                board();
        });
        queue = &q;
        missions::RequestQueue::Request ping = awaiting("P", 1);
        ping.ticks = 1;
        ping.tries = 2;
        ping.done = [&](bool answered) { pingEnd = answered; };
        q.Single(&pinger, ping);
        missions::RequestQueue::Request after = awaiting("N", 1);
        after.done = [&](bool answered) { nextEnd = answered; };
        q.Single(&next, after);
        if (!c.firstSendHeld) {
            ASSERT_TRUE(waitUntil([&] { return sent.contains("P"); }));
            board();
        }
        ASSERT_TRUE(waitUntil([&] { return boardDone; }));
        EXPECT_EQ(pingEnd, std::optional<bool>(true));
        EXPECT_FALSE(nextEndedBeforeItsAnswer);
        EXPECT_EQ(nextEnd, std::optional<bool>(true));
        EXPECT_EQ(sent, (QStringList{"P", "P", "N"}));
    }
}

} // namespace
