#pragma once

#include "SimPassThrough.h"

#include <QByteArray>
#include <QTimer>

#include <cstdint>
#include <vector>

namespace sim {

// A UBX message: sync bytes, class, id, length, payload and its Fletcher
// checksum, built here on its own.
QByteArray UbxMessage(std::uint8_t cls, std::uint8_t id, const QByteArray &payload);

// The WayBoard's u-blox receiver behind the pass-through: while the line
// reaches it, it sends NAV-SOL and NAV-POSLLH five times a second (the
// position jittering a few metres), NAV-SVINFO once a second with satellites
// of every system, and answers each MON-VER poll. What it hears stays in the
// pass-through's GpsBytes.
class SimUbxReceiver {
public:
    struct Channel {
        std::uint8_t svid = 0;
        std::uint8_t flags = 0;
        std::uint8_t quality = 7;
        std::uint8_t cno = 0;
        std::int8_t elev = 0;
        std::int16_t azim = 0;
    };

    SimUbxReceiver(SimBoards &boards, SimPassThrough &pass);

    bool Sending = true;           // off: only answers the version poll
    double BaseLat = 47.2692, BaseLon = 11.4041;
    double JitterMetres = 3.0;
    QByteArray SwVersion = "7.03 (45969)";
    QByteArray HwVersion = "00040007";
    std::vector<Channel> Channels;

    int MonVerPolls = 0;           // polls heard
    int NavSolSent = 0;

    // Messages as the receiver sends them.
    static QByteArray NavSol(std::uint32_t iTOW, std::uint8_t gpsFix, std::uint8_t flags, std::uint8_t numSV);
    static QByteArray NavSvInfo(const std::vector<Channel> &channels, int numCh = -1);
    static QByteArray NavPosLlh(double lon, double lat);
    static QByteArray MonVer(const QByteArray &sw, const QByteArray &hw);

private:
    void tick();
    void lookForPolls();

    SimBoards &m_boards;
    SimPassThrough &m_pass;
    QTimer m_timer;
    qsizetype m_scanned = 0;
    int m_ticks = 0;
};

} // namespace sim
