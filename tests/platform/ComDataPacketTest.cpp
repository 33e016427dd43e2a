#include "platform/ComDataPacket.h"
#include "platform/Delay.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using platform::TComDataPacket;

namespace {
QList<QByteArray> cut(TComDataPacket &p, const QList<QByteArray> &chunks)
{
    QList<QByteArray> got;
    p.OnPacket = [&](const QByteArray &b) { got << b; };
    for (const QByteArray &c : chunks)
        p.RxBuf(c.constData(), int(c.size()));
    QCoreApplication::processEvents();
    return got;
}
} // namespace

TEST(PacketSplitter, CutsPacketsAcrossChunksAndDropsNoise)
{
    TComDataPacket p;
    const auto got = cut(p, {"noise#ab", "c\r\r\r#d", "ef\rjunk"});
    EXPECT_EQ(got, QList<QByteArray>({"abc", "def"}));
}

TEST(PacketSplitter, DropsTextThatGrowsPastTheLimit)
{
    TComDataPacket p;
    const QByteArray tooLong = "#" + QByteArray(2048, 'x');
    const auto got = cut(p, {tooLong, "yy\r#ok\r"});
    EXPECT_EQ(got, QList<QByteArray>({"ok"}));
    const auto fits = cut(p, {"#" + QByteArray(2046, 'z') + "\r"});
    ASSERT_EQ(fits.size(), 1);
    EXPECT_EQ(fits[0].size(), 2046);
}

TEST(PacketSplitter, DeliversFromQueuedCallsOneAtATime)
{
    // A packet handler that processes events gets the next packet inside.
    TComDataPacket p;
    QList<QByteArray> order;
    int depth = 0, maxDepth = 0;
    p.OnPacket = [&](const QByteArray &b) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        order << b;
        if (b == "1")
            platform::ProcessMessages();
        --depth;
    };
    const QByteArray data = "#1\r#2\r";
    p.RxBuf(data.constData(), int(data.size()));
    EXPECT_TRUE(order.isEmpty()); // nothing runs inside the read itself
    QCoreApplication::processEvents();
    EXPECT_EQ(order, QList<QByteArray>({"1", "2"}));
    EXPECT_EQ(maxDepth, 2);
}
