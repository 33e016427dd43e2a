// The receiver's UBX messages as the GPS monitor reads them: packets and
// their checksum, the four messages read no further than they reach, the
// receiver's UTC clock and how each satellite is shown. Messages come from
// the simulated receiver's own builder.
#include "navigation/model/Ubx.h"

#include "SimUbx.h"

#include "../support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace nav;
using sim::SimUbxReceiver;

namespace {

QString same(const QString &t) { return t; }

// A packet as the splitters deliver it: the message and the next sync pair.
QByteArray packetOf(const QByteArray &message) { return message + kUbxSync; }

SvChannel channel(std::uint8_t svid, std::uint8_t flags = 0x01, std::uint8_t quality = 7, std::uint8_t cno = 40)
{
    SvChannel c;
    c.svid = svid;
    c.flags = flags;
    c.quality = quality;
    c.cno = cno;
    return c;
}

} // namespace

// GPS time is 18 s ahead of UTC; the first 18 s of a week still belong to the
// previous week's last day. Without both time flags the clock stands at zero.
TEST(Ubx, ClockIsUtcEighteenSecondsBehindGpsTime)
{
    struct Case {
        std::uint32_t iTOW;
        std::uint8_t flags;
        QTime shown;
    } cases[] = {
        {5000, 0x0C, QTime(23, 59, 47)},
        {5000, 0x04, QTime(0, 0, 0)},
        {5000, 0x08, QTime(0, 0, 0)},
        {5000, 0x00, QTime(0, 0, 0)},
        {17999, 0x0C, QTime(23, 59, 59)},
        {18000, 0x0C, QTime(0, 0, 0)},
        {3 * 86400000u + 3600000u + 61000u + 18999u, 0x0E, QTime(1, 1, 1)},
        {604799999u, 0x0C, QTime(23, 59, 41)},
        {0xFFFFFFFFu, 0x0C, QTime(17, 2, 29)},   // past the week: still a time of day
    };
    for (const Case &c : cases)
        EXPECT_EQ(GpsUtcTimeOfDay(c.iTOW, c.flags), c.shown) << c.iTOW << " flags " << int(c.flags);
    EXPECT_EQ(kGpsUtcLeapSeconds, 18);
}

TEST(Ubx, FixModeTexts)
{
    struct Case {
        int fix, flags;
        const char *text;
    } cases[] = {{0, 0, "no Fix!"}, {2, 0, "2D-Fix"}, {3, 0, "3D-Fix"}, {3, 0x02, "3D-Fix+D"},
                 {1, 0, ""},        {5, 0, ""},       {1, 0x02, "+D"},   {5, 0x0E, "+D"}, {4, 0x0C, ""}};
    for (const Case &c : cases)
        EXPECT_EQ(FixModeText(std::uint8_t(c.fix), std::uint8_t(c.flags), same), QString::fromLatin1(c.text)) << c.fix;
}

// Every edge of the svid ranges: system letter, number within the system,
// colour and the hint, for a satellite used without SBAS corrections.
TEST(Ubx, SatelliteSystemsByTheirIds)
{
    const QColor used(0, 113, 0), galileo(26, 26, 255), grey(128, 128, 128), purple(128, 0, 128);
    const QString usage = "Used for navigation\n\rNo SBAS correction available\n\r";
    struct Case {
        int svid;
        const char *letter;
        int number, flag;
        QColor color;
        QString hintHead;   // the lines before the signal line
    } cases[] = {
        {1, "G", 1, 0, used, "GPS Sat #1\n\rNormal GPS SV.\n\r" + usage},
        {32, "G", 32, 0, used, "GPS Sat #32\n\rNormal GPS SV.\n\r" + usage},
        {33, "B", 1, 2, used, "BeiDou Sat #33\n\rNormal BeiDou SV.\n\r" + usage},
        {64, "B", 32, 2, used, "BeiDou Sat #64\n\rNormal BeiDou SV.\n\r" + usage},
        {65, "R", 1, 1, used, "GLONASS Sat #65\n\rNormal GLONASS SV.\n\r" + usage},
        {96, "R", 32, 1, used, "GLONASS Sat #96\n\rNormal GLONASS SV.\n\r" + usage},
        {97, "", 97, -1, grey, ""},
        {119, "", 119, -1, grey, ""},
        {120, "S", 120, -1, purple, "SBAS Sat #120\n\rSV transmits SBAS correction data.\n\r"},
        {158, "S", 158, -1, purple, "SBAS Sat #158\n\rSV transmits SBAS correction data.\n\r"},
        {159, "B", 127, 2, used, "BeiDou Sat #159\n\rNormal BeiDou SV.\n\r" + usage},
        {163, "B", 131, 2, used, "BeiDou Sat #163\n\rNormal BeiDou SV.\n\r" + usage},
        {164, "", 164, -1, grey, ""},
        {210, "", 210, -1, grey, ""},
        {211, "E", 1, 3, galileo, "Galileo Sat #211\n\rNormal Galileo SV.\n\r" + usage},
        {246, "E", 36, 3, galileo, "Galileo Sat #246\n\rNormal Galileo SV.\n\r" + usage},
        {247, "", 247, -1, grey, ""},
        {255, "R", 255, 1, used, "GLONASS Sat ID unknown\n\rNormal GLONASS SV.\n\r" + usage},
        {0, "", 0, -1, grey, ""},
    };
    for (const Case &c : cases) {
        const SatelliteLook look = LookOf(channel(std::uint8_t(c.svid)), same);
        EXPECT_EQ(look.letter, QString::fromLatin1(c.letter)) << c.svid;
        EXPECT_EQ(look.number, c.number) << c.svid;
        EXPECT_EQ(look.flagIndex, c.flag) << c.svid;
        EXPECT_EQ(look.color, c.color) << c.svid;
        EXPECT_EQ(look.hint, c.hintHead + "Signal: 40dB") << c.svid;
        EXPECT_TRUE(look.used);
        EXPECT_EQ(look.signalColor, QColor(0, 255, 0));
    }
}

TEST(Ubx, UsageHealthAndSignalColours)
{
    struct Case {
        std::uint8_t svid, flags, quality, cno;
        QColor color, signal;
        QString tail;   // the hint after the system lines
    } cases[] = {
        {5, 0x03, 7, 40, QColor(0, 174, 0), QColor(0, 255, 0), "Used for navigation\n\rSBAS correction available\n\rSignal: 40dB"},
        {215, 0x03, 7, 40, QColor(26, 26, 255), QColor(0, 255, 0), "Used for navigation\n\rSBAS correction available\n\rSignal: 40dB"},
        {5, 0x00, 7, 24, QColor(0, 128, 128), QColor(192, 192, 192), "Not used for navigation\n\rSignal: 24dB"},
        {5, 0x00, 7, 25, QColor(0, 128, 128), QColor(255, 255, 0), "Not used for navigation\n\rSignal: 25dB"},
        {5, 0x00, 7, 34, QColor(0, 128, 128), QColor(255, 255, 0), "Not used for navigation\n\rSignal: 34dB"},
        {5, 0x00, 7, 35, QColor(0, 128, 128), QColor(0, 128, 0), "Not used for navigation\n\rSignal: 35dB"},
        {5, 0x10, 0, 12, QColor(255, 0, 0), QColor(192, 192, 192),
         "Not used for navigation\n\rSV is unhealthy !\n\rBad signal quality !\n\rSignal: 12dB"},
        {130, 0x11, 7, 30, QColor(255, 0, 0), QColor(0, 255, 0), "SV is unhealthy !\n\rSignal: 30dB"},
    };
    for (const Case &c : cases) {
        const SatelliteLook look = LookOf(channel(c.svid, c.flags, c.quality, c.cno), same);
        EXPECT_EQ(look.color, c.color) << int(c.svid) << " " << int(c.flags);
        EXPECT_EQ(look.signalColor, c.signal) << int(c.cno);
        EXPECT_TRUE(look.hint.endsWith(c.tail)) << look.hint.toStdString();
        EXPECT_EQ(look.used, bool(c.flags & 1));
    }
}

TEST(Ubx, PacketsAreDroppedWhenShortTooLongOrWrong)
{
    const QByteArray sol = SimUbxReceiver::NavSol(5000, 3, 0x0C, 9);
    const std::optional<QByteArray> payload = UbxPayload(packetOf(sol));
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->size(), 52);
    EXPECT_EQ(DecodeNavSol(*payload)->numSV, 9);

    QByteArray wrong = packetOf(sol);
    wrong[20] = char(wrong[20] ^ 1);
    EXPECT_FALSE(UbxPayload(wrong));
    QByteArray wrongSum = packetOf(sol);
    wrongSum[wrongSum.size() - 3] = char(wrongSum[wrongSum.size() - 3] + 1);
    EXPECT_FALSE(UbxPayload(wrongSum));
    EXPECT_FALSE(UbxPayload(QByteArray::fromHex("b56201")));
    // A header without its payload and checksum.
    EXPECT_FALSE(UbxPayload(QByteArray::fromHex("b5620106b562")));

    // The working copy is 1000 bytes: a longer packet is dropped, good checksum or not.
    const QByteArray fits = packetOf(sim::UbxMessage(0x01, 0x30, QByteArray(1000 - 10, '\x01')));
    ASSERT_EQ(fits.size(), 1000);
    EXPECT_TRUE(UbxPayload(fits));
    const QByteArray big = packetOf(sim::UbxMessage(0x01, 0x30, QByteArray(1200 - 10, '\x01')));
    ASSERT_EQ(big.size(), 1200);
    EXPECT_FALSE(UbxPayload(big));
}

// numCh drives the channel blocks read, the message's end bounds them: a
// block reaching past it counts as not reported, and only 32 are shown.
TEST(Ubx, ChannelBlocksAreReadOnlyWithinTheMessage)
{
    std::vector<SimUbxReceiver::Channel> two{{5, 1, 7, 40, 10, 20}, {66, 0, 7, 30, -5, 300}};
    auto decode = [](const QByteArray &message) { return DecodeNavSvInfo(*UbxPayload(packetOf(message))); };

    std::optional<NavSvInfo> info = decode(SimUbxReceiver::NavSvInfo(two, 20));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->numCh, 20);
    ASSERT_EQ(info->channels.size(), 2u);
    EXPECT_EQ(info->channels[1].svid, 66);
    EXPECT_EQ(info->channels[1].elev, -5);
    EXPECT_EQ(info->channels[1].azim, 300);

    // A block cut short by the message's end.
    QByteArray payload = *UbxPayload(packetOf(SimUbxReceiver::NavSvInfo(two, 2)));
    payload.chop(1);
    info = DecodeNavSvInfo(payload);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channels.size(), 1u);

    std::vector<SimUbxReceiver::Channel> many(40, {7, 1, 7, 33, 45, 90});
    info = decode(SimUbxReceiver::NavSvInfo(many));
    EXPECT_EQ(info->numCh, 40);
    EXPECT_EQ(int(info->channels.size()), kUbxShownChannels);

    EXPECT_FALSE(DecodeNavSvInfo(QByteArray(4, '\0')));
    EXPECT_FALSE(DecodeNavSol(QByteArray(47, '\0')));
    EXPECT_FALSE(DecodeNavPosLlh(QByteArray(11, '\0')));
}

TEST(Ubx, VersionTextsEndAtTheirZeroOrTheMessage)
{
    MonVer v = DecodeMonVer(*UbxPayload(packetOf(SimUbxReceiver::MonVer("7.03 (45969)", "00040007"))));
    EXPECT_EQ(v.swVersion, "7.03");
    EXPECT_EQ(v.hwVersion, "00040007");
    v = DecodeMonVer(*UbxPayload(packetOf(SimUbxReceiver::MonVer("ROM CORE", "0123456789AB"))));
    EXPECT_EQ(v.hwVersion, "012345678");

    // hwVersion without its zero: read up to the message's end, no further.
    QByteArray payload(30, '\0');
    payload.replace(0, 4, "2.01");
    payload += "0004";
    v = DecodeMonVer(*UbxPayload(packetOf(sim::UbxMessage(0x0A, 0x04, payload))));
    EXPECT_EQ(v.swVersion, "2.01");
    EXPECT_EQ(v.hwVersion, "0004");
    v = DecodeMonVer(QByteArray("7.", 2));
    EXPECT_EQ(v.swVersion, "7.");
    EXPECT_EQ(v.hwVersion, "");
}

TEST(Ubx, PositionInDegrees)
{
    const std::optional<NavPosLlh> p =
        DecodeNavPosLlh(*UbxPayload(packetOf(SimUbxReceiver::NavPosLlh(-11.4041234, 47.2692567))));
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->lon, -114041234 / 1e7);
    EXPECT_DOUBLE_EQ(p->lat, 472692567 / 1e7);
}

// The splitter keeps its start and stop strings, compares them byte for byte
// and ends a packet at the first sync pair, also one inside a payload.
TEST(Ubx, SplitterCutsFromStartToTheNextSyncPair)
{
    UbxSplitter s(kUbxNavSolStart);
    std::vector<QByteArray> packets;
    s.OnPacket = [&](const QByteArray &p) { packets.push_back(p); };
    auto feed = [&](const QByteArray &bytes) {
        s.Packets.RxBuf(bytes.constData(), int(bytes.size()));
        QCoreApplication::sendPostedEvents();
    };
    const QByteArray sol = SimUbxReceiver::NavSol(5000, 3, 0x0C, 9);
    const QByteArray pos = SimUbxReceiver::NavPosLlh(11, 47);
    feed(QByteArray("noise") + sol + pos);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], sol + kUbxSync);
    EXPECT_TRUE(UbxPayload(packets[0]));

    // 0x42 is 0x62 in the other case: no start for a byte-for-byte splitter.
    QByteArray otherCase = sol;
    otherCase[1] = 'B';
    packets.clear();
    feed(otherCase + pos);
    EXPECT_TRUE(packets.empty());

    // B5 62 inside the payload ends the packet there; the shorter message fails its checksum.
    QByteArray cut = SimUbxReceiver::NavSol(5000, 3, 0x0C, 9);
    cut[6 + 20] = char(0xB5);
    cut[6 + 21] = char(0x62);
    cut = sim::UbxMessage(0x01, 0x06, cut.mid(6, 52));
    feed(cut + pos);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].size(), 6 + 20 + 2);
    EXPECT_FALSE(UbxPayload(packets[0]));
}
