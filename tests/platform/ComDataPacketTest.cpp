/*
 * Checks how TComDataPacket cuts a byte stream into the packets between StartString and StopString
 * and hands each to OnPacket. Text outside a start and stop is dropped, as is a packet that grows
 * past MaxBufferSize, and no split of the stream into RxBuf calls may change a packet. The last
 * tests fix the order and nesting of deliveries when a handler runs the event loop.
 */
#include "platform/ComDataPacket.h"
#include "platform/Delay.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

using platform::TComDataPacket;

namespace {
// Feeds every chunk, then runs the event loop once so queued deliveries reach `got`; the splitter
// keeps its state between calls, which the limit test relies on.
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
    // Noise before the first start, the extra stop bytes and the trailing junk with no start give
    // nothing; both packets span chunk borders.
    const auto got = cut(p, {"noise#ab", "c\r\r\r#d", "ef\rjunk"});
    EXPECT_EQ(got, QList<QByteArray>({"abc", "def"}));
}

TEST(PacketSplitter, DropsTextThatGrowsPastTheLimit)
{
    TComDataPacket p;
    const QByteArray tooLong = "#" + QByteArray(2048, 'x');
    // Once the overlong text is dropped, "yy\r" is noise until the next start.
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
    // A depth of 2 shows packet "2" was handed over inside the ProcessMessages of packet "1"'s
    // handler.
    EXPECT_EQ(maxDepth, 2);
}

namespace {
struct SplitCase {
    const char *name;
    QByteArray stream;
    QList<QByteArray> packets;
    QByteArray start = "#";
    QByteArray stop = "\r";
    int limit = 2048;
};

// The packets of `stream` read in pieces of `piece` bytes (0: in one read).
QList<QByteArray> cutInPieces(const SplitCase &c, int piece)
{
    TComDataPacket p;
    p.StartString = c.start;
    p.StopString = c.stop;
    p.MaxBufferSize = c.limit;
    QList<QByteArray> got;
    p.OnPacket = [&](const QByteArray &b) { got << b; };
    // Piece 0 reads the whole stream at once; otherwise the last read takes what is left, so 10
    // bytes by 7 are read as 7, then 3.
    const int step = piece > 0 ? piece : int(c.stream.size());
    for (int at = 0; at < c.stream.size(); at += step) {
        p.RxBuf(c.stream.constData() + at, int(std::min<qsizetype>(step, c.stream.size() - at)));
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    return got;
}
} // namespace

TEST(PacketSplitter, HowTheTextIsSplitIntoReadsChangesNoPacket)
{
    const QByteArray x2048(2048, 'x');
    // The limit cases count the stop string with the packet: 2047 bytes and "\r" fill 2048, and at
    // limit 8 six bytes and "\r\n" fit while seven are dropped. A start inside a packet is kept as
    // data, and an empty packet is delivered.
    const SplitCase cases[] = {
        {"noise between packets", "\r\rjunk#ab1\r\r\r~~#\r#c#d\rtail#unfinished", {"ab1", "", "c#d"}},
        {"a packet at the limit", "#" + QByteArray(2047, 'a') + "\r#b\r", {QByteArray(2047, 'a'), "b"}},
        {"one past the limit", "#" + x2048 + "\r#b\r", {"b"}},
        {"a start right behind the dropped text", "#" + x2048 + "z#after\r", {"after"}},
        {"a long packet, then noise", "#" + QByteArray(1500, 'p') + "\r\r\r\x01\xff#q\r",
         {QByteArray(1500, 'p'), "q"}},
        {"strings of two and three characters", "..\xb5\x62\x01" "abc\r\n\xb5\xb5\x62\x01" "de\r\r\n\xb5\x62",
         {"abc", "de\r"}, "\xb5\x62\x01", "\r\n"},
        {"a two-character stop string at a small limit", "#123456\r\n#1234567\r\n#ok\r\n", {"123456", "ok"}, "#", "\r\n", 8},
    };
    for (const SplitCase &c : cases) {
        for (int piece : {1, 2, 7, 64, 0})
            EXPECT_EQ(cutInPieces(c, piece), c.packets) << c.name << ", read by " << piece;
    }
}

TEST(PacketSplitter, APacketGoesAtOnceAndAWaitingHandlerGetsTheNextOnesInOrder)
{
    TComDataPacket p;
    QList<QByteArray> order;
    QList<int> depths;
    int depth = 0;
    bool inRead = false;
    int handledInRead = 0;
    p.OnPacket = [&](const QByteArray &b) {
        ++depth;
        order << b;
        depths << depth;
        // Counts only handler calls made from inside RxBuf, since inRead is true just around it.
        handledInRead += inRead;
        // The first handler waits until the packets that come meanwhile are in.
        if (b == "1")
            platform::DelayUntil(10000, [&] { return order.size() == 4; });
        --depth;
    };
    auto read = [&](const QByteArray &bytes) {
        inRead = true;
        p.RxBuf(bytes.constData(), int(bytes.size()));
        inRead = false;
    };
    // Reads that come while the first handler waits.
    QTimer::singleShot(0, [&] { read("#2\r#3\r"); });
    QTimer::singleShot(5, [&] { read("#4\r"); });
    read("#1\r");
    EXPECT_EQ(order, QList<QByteArray>({"1", "2", "3", "4"}));
    // Depth 2 for packets 2 to 4: each came inside the wait of packet 1, and only after the one
    // before it returned.
    EXPECT_EQ(depths, QList<int>({1, 2, 2, 2}));
    // Only the first went straight from its read; the others were queued.
    EXPECT_EQ(handledInRead, 1);
    EXPECT_EQ(p.PendingPackets(), 0);
}
