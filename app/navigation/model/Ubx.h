#pragma once

// The u-blox receiver's UBX messages as the GPS monitor reads them from the
// WayBoard's pass-through: packets cut from the port, their checksum, and the
// four messages it shows (NAV-SOL, NAV-SVINFO, MON-VER, NAV-POSLLH), each read
// no further than the message reaches.
#include "platform/ComDataPacket.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QTime>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace nav {

// GPS time runs ahead of UTC by the leap seconds since 1980: 18 since the
// start of 2017. The receiver's own leap-second count is not used.
constexpr int kGpsUtcLeapSeconds = 18;
constexpr int kSecondsPerGpsWeek = 604800;

// A packet is one message and the two sync bytes of the next one; a handler
// works on a copy of at most this many bytes and drops longer packets.
constexpr int kUbxPacketCopySize = 1000;
// What a splitter collects at most before it drops its buffer.
constexpr int kUbxSplitterBuffer = 4096;
// Bar columns of the monitor: channels beyond are neither shown nor passed on.
constexpr int kUbxShownChannels = 32;

inline const QByteArray kUbxSync = QByteArrayLiteral("\xB5\x62");
// Start strings: the sync bytes, class and id.
inline const QByteArray kUbxNavSolStart = QByteArrayLiteral("\xB5\x62\x01\x06");
inline const QByteArray kUbxNavSvInfoStart = QByteArrayLiteral("\xB5\x62\x01\x30");
inline const QByteArray kUbxMonVerStart = QByteArrayLiteral("\xB5\x62\x0A\x04");
inline const QByteArray kUbxNavPosLlhStart = QByteArrayLiteral("\xB5\x62\x01\x02");

// Raw messages the monitor writes: the MON-VER poll, and CFG-MSG switching
// NAV-SVINFO off.
inline const QByteArray kUbxMonVerPoll = QByteArrayLiteral("\xB5\x62\x0A\x04\x00\x00\x0E\x34");
inline const QByteArray kUbxNavSvInfoOff = QByteArrayLiteral("\xB5\x62\x06\x01\x06\x00\x01\x30\x00\x00\x00\x00\x3E\x6B");

// Cuts one message kind out of the port's bytes: from its start string up to
// and including the next sync pair, both kept in the packet, compared byte for
// byte. Delivery follows the port's packet splitter (queued, one at a time).
class UbxSplitter {
public:
    explicit UbxSplitter(const QByteArray &start);

    platform::TComDataPacket Packets;
    std::function<void(const QByteArray &packet)> OnPacket;

    const QByteArray &Start() const { return m_start; }

private:
    QByteArray m_start;
};

// The 8-bit Fletcher checksum over class, id, length and payload of the first
// `n` bytes of `message` (n: the message length, the packet less the next
// message's sync pair), compared with its last two bytes.
bool CheckUbxChecksum(const std::uint8_t *message, int n);

// The payload of a packet, or nothing when the handlers drop it: shorter than
// a header and checksum, longer than the working copy, or a wrong checksum.
std::optional<QByteArray> UbxPayload(const QByteArray &packet);

struct NavSol {
    std::uint32_t iTOW = 0;    // ms into the GPS week
    std::int16_t week = 0;
    std::uint8_t gpsFix = 0;
    std::uint8_t flags = 0;    // bit 1 differential, 2 week valid, 3 time of week valid
    std::uint8_t numSV = 0;
};
// Nothing when the message ends before its last field used (numSV).
std::optional<NavSol> DecodeNavSol(const QByteArray &payload);

struct SvChannel {
    std::uint8_t svid = 0;
    std::uint8_t flags = 0;    // bit 0 used, 1 differential available, 4 unhealthy
    std::uint8_t quality = 0;
    std::uint8_t cno = 0;      // dB
    std::int8_t elev = 0;      // degrees
    std::int16_t azim = 0;     // degrees
};
struct NavSvInfo {
    int numCh = 0;                  // as the receiver reports it
    std::vector<SvChannel> channels; // the blocks the message holds, at most kUbxShownChannels
};
// Nothing when the message ends before numCh. A channel block that reaches
// past the message's end is not reported.
std::optional<NavSvInfo> DecodeNavSvInfo(const QByteArray &payload);

struct MonVer {
    QString swVersion;   // at most 4 characters
    QString hwVersion;   // at most 9 characters
};
// Texts end at their terminating zero or at the message's end.
MonVer DecodeMonVer(const QByteArray &payload);

struct NavPosLlh {
    double lon = 0;      // degrees
    double lat = 0;
};
std::optional<NavPosLlh> DecodeNavPosLlh(const QByteArray &payload);

// The receiver's UTC time of day from NAV-SOL; 00:00:00 unless week and time
// of week are both valid. Seconds before the leap seconds count back into the
// previous week.
QTime GpsUtcTimeOfDay(std::uint32_t iTOW, std::uint8_t flags);

// "Fix mode" of NAV-SOL: "no Fix!", "2D-Fix", "3D-Fix" or empty, "+D" added
// with differential corrections.
QString FixModeText(std::uint8_t gpsFix, std::uint8_t flags, const std::function<QString(const QString &)> &tr);

// How a channel's satellite is shown: its system, number within the system,
// colour, hint (lines ended by LF CR) and the colour of its signal number.
struct SatelliteLook {
    QString letter;           // "G", "R", "E", "B", "S" or empty
    int flagIndex = -1;       // 0 GPS, 1 GLONASS, 2 BeiDou, 3 Galileo; -1 none
    int number = 0;
    QColor color;
    QString hint;
    bool used = false;        // used for navigation: its LED is lit
    QColor signalColor;
};
SatelliteLook LookOf(const SvChannel &ch, const std::function<QString(const QString &)> &tr);

} // namespace nav
