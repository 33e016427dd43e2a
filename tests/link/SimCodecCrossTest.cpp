// The simulated boards code frames on their own; these cases hold both codecs
// to the known frames and to each other.
#include "SimFrameCodec.h"
#include "link/protocol/FrameCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

QByteArray packetOf(const QByteArray &frame) { return frame.mid(1, frame.size() - 4); }

QByteArray zeroFilled(QByteArray payload)
{
    while (payload.size() % 3)
        payload.append('\0');
    return payload;
}

} // namespace

TEST(SimFrameCodec, WritesAndReadsKnownFrames)
{
    struct Case {
        char letter;
        std::uint8_t address;
        QByteArray payload;
        QByteArray hex;
    };
    const Case cases[] = {
        {'R', 0, {}, "2361524053" "0d0d0d"},
        {'v', 0, {}, "2361764077" "0d0d0d"},
        {'q', 1, QByteArray(1, char(255)), "2362717c6d3d3d4656" "0d0d0d"},
        {'d', 0, QByteArray(1, char(10)), "2361643f5d3d3d447b" "0d0d0d"},
    };
    for (const Case &c : cases) {
        const QByteArray frame = sim::EncodeFrame(c.letter, c.address, c.payload);
        EXPECT_EQ(frame.toHex(), c.hex) << c.letter;
        const std::optional<sim::SimFrame> f = sim::ParsePacket(packetOf(frame));
        ASSERT_TRUE(f) << c.letter;
        EXPECT_EQ(f->letter, c.letter);
        EXPECT_EQ(f->address, c.address);
        EXPECT_EQ(f->payload, zeroFilled(c.payload));
    }

    const QByteArray packet = QByteArray::fromHex("62717c6d3d3d4656");
    for (int i = 0; i < packet.size(); ++i) {
        QByteArray bad = packet;
        bad[i] = char(bad[i] + 1);
        EXPECT_FALSE(sim::ParsePacket(bad)) << "changed character " << i;
    }
}

TEST(SimFrameCodec, DropsPacketsTheBoardsCannotRead)
{
    // Each has correct check characters; only its body is wrong.
    const QByteArray bodies[] = {
        "a",            // no letter
        "aq=",          // part of a group
        "aq=====",      // one group and a part
        "aq~===",       // character above the 6-bit range
        "aq<===",       // character below it
    };
    for (const QByteArray &body : bodies)
        EXPECT_FALSE(sim::ParsePacket(body + sim::CheckCharacters("#" + body))) << body.constData();
    EXPECT_FALSE(sim::ParsePacket(QByteArray()));
}

TEST(SimFrameCodec, AgreesWithTheProgramCodecForEveryPayloadLength)
{
    std::mt19937 rng(11);
    static std::uint8_t slot[boardlink::kReceiveSlotSize];
    const char letters[] = {'D', 'Q', 'x', '0'};
    for (int n = 0; n <= 400; ++n) {
        QByteArray payload(n, '\0');
        for (char &c : payload)
            c = char(rng());
        const char letter = letters[n % 4];
        const auto address = std::uint8_t(n % 5);

        const QByteArray simFrame = sim::EncodeFrame(letter, address, payload);
        const QByteArray appFrame = boardlink::BuildFrame(letter, address, payload);
        ASSERT_EQ(simFrame, appFrame) << "payload length " << n;

        // The program reads what the boards write ...
        const QByteArray simPacket = packetOf(simFrame);
        ASSERT_TRUE(boardlink::CheckFrameChecksum(simPacket)) << n;
        const int got = boardlink::DecodeFramePayload(simPacket.constData(), int(simPacket.size()), slot, int(sizeof slot));
        ASSERT_EQ(QByteArray(reinterpret_cast<const char *>(slot), got), zeroFilled(payload)) << n;

        // ... and the boards read what the program writes.
        const std::optional<sim::SimFrame> f = sim::ParsePacket(packetOf(appFrame));
        ASSERT_TRUE(f) << n;
        EXPECT_EQ(f->letter, letter);
        EXPECT_EQ(f->address, address);
        ASSERT_EQ(f->payload, zeroFilled(payload)) << n;
    }
}
