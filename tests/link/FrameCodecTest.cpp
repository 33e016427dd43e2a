/*
 * Tests the frame codec. BuildFrame yields '#', an address character, the letter, the payload as
 * four characters per three bytes, two check characters and "\r\r\r"; the tests cut off the '#'
 * and the returns to get the packet that CheckFrameChecksum validates and DecodeFramePayload
 * unpacks into a receive slot.
 */
#include "link/protocol/FrameCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

using namespace boardlink;

struct EncodeCase {
    char letter;
    std::uint8_t address;
    QByteArray payload;
    QByteArray hex;
};

TEST(FrameCodec, EncodesKnownFrames)
{
    // Whole frames in hex: address 0 gives the character 0x61 and address 1 gives 0x62, and one
    // payload byte takes four characters.
    const EncodeCase cases[] = {
        {'R', 0, {}, "2361524053" "0d0d0d"},
        {'v', 0, {}, "2361764077" "0d0d0d"},
        {'q', 1, QByteArray(1, char(255)), "2362717c6d3d3d4656" "0d0d0d"},
        {'d', 0, QByteArray(1, char(10)), "2361643f5d3d3d447b" "0d0d0d"},
    };
    for (const EncodeCase &c : cases)
        EXPECT_EQ(BuildFrame(c.letter, c.address, c.payload).toHex(), c.hex) << c.letter;
}

TEST(FrameCodec, ChecksAndDecodesReceivedPackets)
{
    const QByteArray packet = QByteArray::fromHex("62717c6d3d3d4656");
    ASSERT_TRUE(CheckFrameChecksum(packet));
    std::uint8_t slot[8] = {};
    // One byte decodes to a whole group of three: the byte and two zeros.
    EXPECT_EQ(DecodeFramePayload(packet.constData(), int(packet.size()), slot, int(sizeof slot)), 3);
    EXPECT_EQ(slot[0], 0xFF);
    EXPECT_EQ(slot[1], 0);
    EXPECT_EQ(slot[2], 0);
    for (int i = 0; i < packet.size(); ++i) {
        QByteArray bad = packet;
        // Raising any single character by one must break the check.
        bad[i] = char(bad[i] + 1);
        EXPECT_FALSE(CheckFrameChecksum(bad)) << "changed character " << i;
    }
    EXPECT_FALSE(CheckFrameChecksum(QByteArray("a")));
    EXPECT_FALSE(CheckFrameChecksum(QByteArray()));
}

TEST(FrameCodec, RoundTripsEveryPayloadLength)
{
    std::mt19937 rng(7);
    static std::uint8_t slot[kReceiveSlotSize];
    // 1122 is the longest payload that fits the 1500-character limit tested below.
    for (int n = 0; n <= 1122; ++n) {
        QByteArray payload(n, '\0');
        for (char &c : payload)
            c = char(rng());
        const QByteArray frame = BuildFrame('X', 2, payload);
        ASSERT_EQ(frame.size(), FrameLength(std::size_t(n)));
        ASSERT_TRUE(frame.endsWith("\r\r\r"));
        const QByteArray packet = frame.mid(1, frame.size() - 4);
        ASSERT_TRUE(CheckFrameChecksum(packet)) << n;
        const int got = DecodeFramePayload(packet.constData(), int(packet.size()), slot, int(sizeof slot));
        // The decoded length rounds up to whole groups, so n = 4 gives 6.
        ASSERT_EQ(got, (n + 2) / 3 * 3);
        ASSERT_EQ(QByteArray(reinterpret_cast<char *>(slot), n), payload) << n;
        for (int i = n; i < got; ++i)
            ASSERT_EQ(slot[i], 0) << "zero fill";
    }
}

TEST(FrameCodec, LengthLimitIs1500Characters)
{
    // 1122 bytes give 1496 payload characters: with address, letter and check
    // characters exactly 1500.
    const QByteArray ok = BuildFrame('D', 1, QByteArray(1122, '\x55'));
    const QByteArray packet = ok.mid(1, ok.size() - 4);
    ASSERT_EQ(packet.size(), 1500);
    EXPECT_TRUE(CheckFrameChecksum(packet));

    // 1501 characters with matching check characters still fail.
    QByteArray longer = packet.left(1498) + "=";
    // Without its check characters and with one more character, the packet has 1499 characters.
    // Fresh check characters, computed over the leading '#' as well, bring it to 1501, so only the
    // length can fail it.
    char check[2];
    QByteArray withHash = "#" + longer;
    AppendCheckCharacters(withHash.constData(), int(withHash.size()), check);
    longer.append(check, 2);
    ASSERT_EQ(longer.size(), 1501);
    EXPECT_FALSE(CheckFrameChecksum(longer));
}

TEST(FrameCodec, DecodeStaysInsideItsSlot)
{
    // A text far past the splitter's limit (a played-back log line): the
    // decode fills the slot and not a byte beyond it.
    const QByteArray text = "cO" + QByteArray(10000, 'A');
    std::uint8_t buffer[kReceiveSlotSize + 16];
    // The sixteen guard bytes past the slot must still hold 0xA5 afterwards.
    std::memset(buffer, 0xA5, sizeof buffer);
    const int got = DecodeFramePayload(text.constData(), int(text.size()), buffer, kReceiveSlotSize);
    // Only whole groups fit, so the result is the slot size rounded down to a multiple of three.
    EXPECT_EQ(got, kReceiveSlotSize / 3 * 3);
    for (std::size_t i = kReceiveSlotSize; i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], 0xA5) << "written past the slot at " << i;
    // A capacity of 2 holds no group, so nothing is decoded.
    EXPECT_EQ(DecodeFramePayload(text.constData(), int(text.size()), buffer, 2), 0);
}
