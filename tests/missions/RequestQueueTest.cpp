// The queue of requests to one board resource, on its own.
#include "../support/WaitUntil.h"

#include "missions/model/RequestQueue.h"

#include <gtest/gtest.h>

#include <QStringList>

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

} // namespace
