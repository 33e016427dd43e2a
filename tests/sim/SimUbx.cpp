/*
 * Simulates a GPS receiver behind the pass-through that sends binary messages as raw bytes. A 200
 * ms timer drives tick, which does nothing unless the line reaches the GPS. When it does, tick
 * answers version polls found in the bytes the receiver has heard. While Sending, it also sends a
 * solution and a jittered position each tick, plus the satellite list every fifth tick. UbxMessage
 * wraps each payload with sync bytes, header and checksum.
 */
#include "SimUbx.h"
#include "SimBytes.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr int kTickMs = 200;          // five solutions a second
constexpr int kSvInfoEveryTicks = 5;  // satellites once a second
constexpr int kLeapSeconds = 18;

// A sky with every system: GPS, SBAS, GLONASS (one unknown), Galileo and
// BeiDou, one satellite unhealthy and one with a bad signal.
std::vector<SimUbxReceiver::Channel> defaultSky()
{
    using C = SimUbxReceiver::Channel;
    return {
        C{5, 0x03, 7, 44, 62, 40},    C{12, 0x01, 7, 38, 35, 120},  C{25, 0x01, 6, 31, 20, 250},
        C{29, 0x00, 4, 18, 8, 310},   C{120, 0x00, 7, 30, 28, 160}, C{124, 0x00, 7, 27, 30, 200},
        C{67, 0x01, 7, 36, 48, 80},   C{80, 0x00, 5, 22, 15, 20},   C{255, 0x00, 1, 12, 0, 0},
        C{213, 0x01, 7, 40, 55, 290}, C{224, 0x00, 5, 26, 12, 180}, C{35, 0x01, 7, 33, 40, 140},
        C{160, 0x10, 7, 29, 22, 60},  C{7, 0x00, 0, 9, 3, 100},
    };
}

} // namespace

QByteArray UbxMessage(std::uint8_t cls, std::uint8_t id, const QByteArray &payload)
{
    // Layout: two sync bytes, class, id, 16-bit little-endian length, payload, then two checksum
    // bytes.
    QByteArray m = QByteArrayLiteral("\xB5\x62");
    m.append(char(cls));
    m.append(char(id));
    m.append(char(payload.size() & 0xFF));
    m.append(char((payload.size() >> 8) & 0xFF));
    m.append(payload);
    std::uint8_t a = 0, b = 0;
    // The running sums cover class through payload, skipping the sync bytes; both wrap at 256.
    for (qsizetype i = 2; i < m.size(); ++i) {
        a = std::uint8_t(a + std::uint8_t(m[i]));
        b = std::uint8_t(b + a);
    }
    m.append(char(a));
    m.append(char(b));
    return m;
}

SimUbxReceiver::SimUbxReceiver(SimBoards &boards, SimPassThrough &pass)
    : Channels(defaultSky())
    , m_boards(boards)
    , m_pass(pass)
{
    // The timer runs from construction, so ticks begin whether or not the line reaches the GPS.
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    m_timer.start(kTickMs);
}

QByteArray SimUbxReceiver::NavSol(std::uint32_t iTOW, std::uint8_t gpsFix, std::uint8_t flags, std::uint8_t numSV)
{
    // All fields except those set below stay zero.
    QByteArray p(52, '\0');
    PutLe32(p, 0, iTOW);
    PutLe16(p, 8, 2400);
    p[10] = char(gpsFix);
    p[11] = char(flags);
    p[47] = char(numSV);
    return UbxMessage(0x01, 0x06, p);
}

QByteArray SimUbxReceiver::NavSvInfo(const std::vector<Channel> &channels, int numCh)
{
    QByteArray p(8 + 12 * int(channels.size()), '\0');
    // A negative numCh announces the real channel count; any other value lets the header disagree
    // with the blocks that follow.
    p[4] = char(numCh < 0 ? int(channels.size()) : numCh);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        // Each channel takes 12 bytes after the 8-byte header, so 14 channels make a 176-byte
        // payload.
        const int at = 8 + 12 * int(i);
        const Channel &c = channels[i];
        p[at] = char(i);
        p[at + 1] = char(c.svid);
        p[at + 2] = char(c.flags);
        p[at + 3] = char(c.quality);
        p[at + 4] = char(c.cno);
        p[at + 5] = char(c.elev);
        PutLe16(p, at + 6, std::uint16_t(c.azim));
    }
    return UbxMessage(0x01, 0x30, p);
}

QByteArray SimUbxReceiver::NavPosLlh(double lon, double lat)
{
    QByteArray p(28, '\0');
    // Degrees go in 1e-7 units, rounded: 11.5754 becomes 115754000.
    PutLe32(p, 4, std::uint32_t(std::int32_t(std::lround(lon * 1e7))));
    PutLe32(p, 8, std::uint32_t(std::int32_t(std::lround(lat * 1e7))));
    return UbxMessage(0x01, 0x02, p);
}

QByteArray SimUbxReceiver::MonVer(const QByteArray &sw, const QByteArray &hw)
{
    QByteArray p(40, '\0');
    // The software text fills at most 29 of 30 bytes and the hardware text at most 9 of 10, so
    // bytes 29 and 39 stay zero and each string ends.
    p.replace(0, std::min<qsizetype>(sw.size(), 29), sw.left(29));
    p.replace(30, std::min<qsizetype>(hw.size(), 9), hw.left(9));
    return UbxMessage(0x0A, 0x04, p);
}

void SimUbxReceiver::lookForPolls()
{
    static const QByteArray kPoll = QByteArray::fromHex("b5620a0400000e34");
    const QByteArray &heard = m_pass.GpsBytes;
    qsizetype at;
    // Each search starts at m_scanned. Afterwards m_scanned is moved to no earlier than seven
    // bytes before the end (93 after 100 bytes heard), so each poll is answered once and old bytes
    // are not searched again.
    while ((at = heard.indexOf(kPoll, m_scanned)) >= 0) {
        m_scanned = at + kPoll.size();
        ++MonVerPolls;
        m_boards.SendRaw(MonVer(SwVersion, HwVersion));
    }
    // A poll split over two reads is found at the next look.
    m_scanned = std::max(m_scanned, heard.size() - kPoll.size() + 1);
}

void SimUbxReceiver::tick()
{
    if (m_pass.Reached() != SimPassThrough::Target::Gps)
        return;
    lookForPolls();
    // Version polls are answered even while Sending is off.
    if (!Sending)
        return;
    ++m_ticks;
    // GPS time of week from the clock: UTC plus the leap seconds.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday), and % 7 makes Sunday day 0. Tuesday 00:00:01
    // UTC gives 2 x 86400000 + 1000 + 18000 = 172819000 ms.
    const qint64 ms = (now.date().dayOfWeek() % 7) * 86400000LL + now.time().msecsSinceStartOfDay() + kLeapSeconds * 1000;
    // Wraps at a week, so the leap seconds added late on Saturday carry over into the start of the
    // next week.
    const std::uint32_t iTOW = std::uint32_t(ms % (604800LL * 1000));
    int used = 0;
    for (const Channel &c : Channels)
        used += c.flags & 0x01;
    QByteArray out = NavSol(iTOW, 3, 0x0C | 0x01 | 0x02, std::uint8_t(used));
    ++NavSolSent;
    QRandomGenerator *rnd = QRandomGenerator::global();
    // Roughly normal, within the jitter: the sum of three even spreads.
    const auto spread = [rnd, this] {
        // Three uniform draws in [0, 1), minus 1.5 and divided by 1.5, fall in [-1, 1), so each
        // offset stays within JitterMetres.
        return (rnd->generateDouble() + rnd->generateDouble() + rnd->generateDouble() - 1.5) / 1.5 * JitterMetres;
    };
    const double dn = spread();
    const double de = spread();
    // A metre is taken as 1/111320 degree of latitude; longitude degrees shrink with the cosine of
    // the latitude.
    const double lat = BaseLat + dn / 111320.0;
    const double lon = BaseLon + de / (111320.0 * std::cos(BaseLat * M_PI / 180));
    out += NavPosLlh(lon, lat);
    if (m_ticks % kSvInfoEveryTicks == 0) {
        // The sky turns slowly and the signals flicker.
        for (Channel &c : Channels) {
            c.azim = std::int16_t((c.azim + 1) % 360);
            // bounded(-2, 3) adds -2 to 2, and the result is kept between 5 and 50.
            const int cno = int(c.cno) + rnd->bounded(-2, 3);
            c.cno = std::uint8_t(std::clamp(cno, 5, 50));
        }
        out += NavSvInfo(Channels);
    }
    // Everything from one tick goes out in a single raw write.
    m_boards.SendRaw(out);
}

} // namespace sim
