/*
 * Builds the WayBoard's OSD records from the `Now` flight state. It streams them after an 'o'
 * request and answers 'k' with one motor record per controller. Handle stores the sender, sends
 * one record at once and starts a timer whose ticks call SendRecord until a 5000 ms budget runs
 * out. SendRecord first moves the aircraft with step when Moving. It then sends either the
 * 126-byte full record or the next partial record. Partial records rotate through 10 to 17, and a
 * pending camera trigger puts record 18 in their place.
 */
#include "SimOsd.h"
#include "SimBytes.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// The stream runs this long after the last request.
constexpr int kStreamMs = 5000;
constexpr double kCircleRadius = 20000;   // 1e-7 degree, about 220 m

// Only the low byte of v is kept, so a wider value is cut to eight bits; 300 becomes 44.
void put8(QByteArray &b, int at, int v) { b[at] = char(v & 0xFF); }
// A position: longitude, latitude, altitude, status.
void putPosition(QByteArray &b, int at, std::int32_t lon, std::int32_t lat, std::int32_t alt, int status)
{
    // Takes 13 bytes from `at`: three 32-bit values, then the status byte.
    PutLe32(b, at, lon);
    PutLe32(b, at + 4, lat);
    PutLe32(b, at + 8, alt);
    put8(b, at + 12, status);
}

} // namespace

SimOsd::SimOsd(QObject *parent)
    : QObject(parent)
{
    // The aircraft starts at home; step later puts it on the circle around that point.
    Now.lon = Now.homeLon;
    Now.lat = Now.homeLat;
    connect(&m_stream, &QTimer::timeout, this, [this] {
        // Each tick spends one interval of the 5000 ms budget. With a 500 ms interval the tenth
        // tick reaches 0 and stops, so one request yields the immediate record plus nine more.
        // Setting Silent stops a running stream at its next tick.
        m_streamLeft -= m_stream.interval();
        if (Silent || m_streamLeft <= 0) {
            m_stream.stop();
            return;
        }
        SendRecord();
    });
}

QByteArray SimOsd::FullRecord() const
{
    const Flight &n = Now;
    // Bytes no line below writes, such as 111, 120 and 121, stay zero.
    QByteArray b(126, '\0');
    put8(b, 0, Version);
    // The altimeter appears twice: as the 32-bit altitude of the position and as the 16-bit field
    // at 77.
    putPosition(b, 1, n.lon, n.lat, n.altimeter, 1);
    putPosition(b, 14, n.targetLon, n.targetLat, 0, 1);
    PutLe16(b, 27, n.targetDistance);
    PutLe16(b, 29, n.targetBearing);
    putPosition(b, 31, n.homeLon, n.homeLat, 0, 1);
    PutLe16(b, 44, n.homeDistance);
    PutLe16(b, 46, n.homeBearing);
    putPosition(b, 48, n.failsafeLon, n.failsafeLat, 0, 1);
    // Only the trigger position carries a changing status; every other position reports 1.
    putPosition(b, 61, n.triggerLon, n.triggerLat, 0, n.triggerStatus);
    put8(b, 74, n.waypointIndex);
    put8(b, 75, n.waypointNumber);
    put8(b, 76, n.sats);
    PutLe16(b, 77, n.altimeter);
    PutLe16(b, 79, n.variometer);
    PutLe16(b, 81, n.flyingTime);
    PutLe16(b, 83, n.voltage);
    PutLe16(b, 85, n.groundSpeed);
    PutLe16(b, 87, n.heading);
    PutLe16(b, 89, n.compassHeading);
    put8(b, 91, n.nick);
    put8(b, 92, n.roll);
    put8(b, 93, n.rcQuality);
    put8(b, 94, n.svFlags);
    put8(b, 95, n.wbFlags);
    put8(b, 96, n.errorcode);
    PutLe16(b, 97, n.topSpeed);
    put8(b, 99, n.holdTime);
    put8(b, 100, n.statusFlags2);
    PutLe16(b, 101, n.setpointAltitude);
    put8(b, 103, n.thrust);
    PutLe16(b, 104, n.current);
    PutLe16(b, 106, n.usedCapacity);
    put8(b, 108, n.speakHoTT);
    put8(b, 109, n.varioChar);
    put8(b, 110, n.gpsModeChar);
    put8(b, 112, n.cells);
    PutLe16(b, 113, n.shutterCounter);
    PutLe16(b, 115, n.operatingRange);
    PutLe16(b, 117, n.descendRange);
    PutLe16(b, 119, n.flyingRange);
    put8(b, 122, n.lensStatus);
    put8(b, 123, n.gpsFixType);
    put8(b, 124, n.boatMode);
    put8(b, 125, n.shutterExternal);
    return b;
}

QByteArray SimOsd::PartialRecord(int index) const
{
    const Flight &n = Now;
    // Every partial record starts with its index byte.
    QByteArray b(1, char(index));
    // Record 18 holds only the trigger position: 9 bytes in all.
    if (index == 18) {
        b.resize(9);
        PutLe32(b, 1, n.triggerLon);
        PutLe32(b, 5, n.triggerLat);
        return b;
    }
    // The part every record 10 to 17 carries: position, altitude, speed and
    // one byte of mixed flags.
    b.resize(30, '\0');
    PutLe32(b, 1, n.lon);
    PutLe32(b, 5, n.lat);
    PutLe16(b, 9, n.altimeter);
    // Ground speed goes in tenths to fit a byte: 520 becomes 52.
    put8(b, 11, n.groundSpeed / 10);
    // Byte 12 mixes bits 0xE4 of svFlags with bits 0x1B of statusFlags2, and record 11 carries the
    // complementary bits at byte 13. With the defaults 0x02 and 0x01, byte 12 is 0x01 and record
    // 11's byte 13 is 0x02.
    put8(b, 12, (n.svFlags & 0xE4) | (n.statusFlags2 & 0x1B));
    // Each case fills the zeroed 30-byte buffer and then cuts it to that record's length, so
    // skipped bytes in between stay zero.
    switch (index) {
    case 10:
        put8(b, 13, n.lensStatus);
        b.resize(14);
        break;
    case 11:
        put8(b, 13, (n.svFlags & 0x1B) | (n.statusFlags2 & 0xE4));
        put8(b, 14, n.wbFlags);
        put8(b, 16, n.errorcode);
        put8(b, 17, n.speakHoTT);
        put8(b, 18, n.varioChar);
        put8(b, 19, n.gpsModeChar);
        b.resize(21);
        break;
    case 12:
        PutLe32(b, 13, n.targetLon);
        PutLe32(b, 17, n.targetLat);
        PutLe16(b, 21, 0);
        put8(b, 23, n.rcQuality);
        b.resize(24);
        break;
    case 13:
        PutLe32(b, 13, n.homeLon);
        PutLe32(b, 17, n.homeLat);
        PutLe16(b, 21, 0);
        PutLe16(b, 23, n.operatingRange);
        put8(b, 25, n.cells);
        put8(b, 26, n.descendRange / 10);
        put8(b, 27, n.flyingRange / 10);
        put8(b, 28, (n.gpsFixType & 0x07) | (n.shutterExternal ? 0x08 : 0) | (n.boatMode ? 0x10 : 0));
        b.resize(29);
        break;
    case 14:
        PutLe16(b, 13, n.flyingTime);
        PutLe16(b, 15, n.homeDistance);
        // Bearings are halved to fit a byte: 270 becomes 135.
        put8(b, 17, n.homeBearing / 2);
        PutLe16(b, 18, n.targetDistance);
        put8(b, 20, n.targetBearing / 2);
        put8(b, 21, n.nick);
        put8(b, 22, n.roll);
        put8(b, 23, n.sats);
        b.resize(24);
        break;
    case 15:
        put8(b, 13, n.waypointIndex);
        put8(b, 14, n.waypointNumber);
        put8(b, 15, n.holdTime);
        b.resize(17);
        break;
    case 16:
        PutLe16(b, 13, n.voltage);
        PutLe16(b, 15, n.current);
        PutLe16(b, 17, n.usedCapacity);
        // The variometer is clamped to a signed byte, so 200 is sent as 127.
        put8(b, 19, std::clamp<int>(n.variometer, -128, 127));
        // Headings are first brought into 0 to 359, so -90 becomes 270, and then halved to 135.
        put8(b, 20, ((n.heading % 360 + 360) % 360) / 2);
        put8(b, 21, ((n.compassHeading % 360 + 360) % 360) / 2);
        put8(b, 22, n.thrust);
        PutLe16(b, 23, n.shutterCounter);
        PutLe16(b, 25, n.setpointAltitude);
        b.resize(27);
        break;
    case 17:
        PutLe32(b, 13, n.failsafeLon);
        PutLe32(b, 17, n.failsafeLat);
        b.resize(21);
        break;
    default:
        // Any other index yields the index byte alone.
        b.resize(1);
        break;
    }
    return b;
}

QByteArray SimOsd::MotorRecord(int index) const
{
    // Precondition: index 0 to 3, since Motors is indexed directly.
    const Motor &m = Motors[std::size_t(index)];
    QByteArray b(5, '\0');
    put8(b, 0, index);
    put8(b, 1, m.current);
    put8(b, 2, m.temperature);
    put8(b, 3, m.state);
    put8(b, 4, m.present);
    return b;
}

void SimOsd::step()
{
    // Round home, a degree per record; the compass follows the track.
    m_angle = (m_angle + 3) % 360;
    const double a = m_angle * M_PI / 180.0;
    // Offsets are in 1e-7 degree around home; at angle 0 the aircraft is kCircleRadius east of
    // home.
    Now.lon = Now.homeLon + std::int32_t(std::lround(kCircleRadius * std::cos(a)));
    Now.lat = Now.homeLat + std::int32_t(std::lround(kCircleRadius * std::sin(a)));
    // The compass runs opposite to the angle: at angle 90 it reads 270.
    Now.compassHeading = std::int16_t((360 - m_angle) % 360);
    Now.heading = Now.compassHeading;
    // Altitude saws between 25 and 34 m every 60 degrees; angle 57 gives 25 + 9 = 34.
    Now.altimeter = std::int16_t(25 + (m_angle % 60) / 6);
    Now.flyingTime = std::uint16_t(Now.flyingTime + 1);
    // Voltage drops one unit every 20 records and stops at 140.
    if (Now.flyingTime % 20 == 0 && Now.voltage > 140)
        --Now.voltage;
    Now.usedCapacity = std::uint16_t(Now.usedCapacity + 1);
    // Motor temperatures rise a degree every ten records and wrap from 49 back to 30.
    for (Motor &m : Motors)
        m.temperature = std::uint8_t(30 + (Now.flyingTime / 10) % 20);
}

void SimOsd::SendRecord()
{
    // Before the first 'o' there is no sender, so nothing is sent and the aircraft does not move.
    if (!m_send)
        return;
    if (Moving) {
        step();
        // The camera takes a picture every tenth record.
        if (Now.flyingTime % 10 == 0) {
            Now.triggerLon = Now.lon;
            Now.triggerLat = Now.lat;
            Now.triggerStatus = 1;
        }
    }
    if (Partial) {
        int index = m_nextPartial;
        // A pending trigger sends record 18 without advancing the rotation, which resumes where it
        // left off.
        if (Now.triggerStatus) {
            index = 18;
            Now.triggerStatus = 0;
        } else {
            m_nextPartial = m_nextPartial >= 17 ? 10 : m_nextPartial + 1;
        }
        LastPartialIndex = index;
        m_send('O', PartialRecord(index));
    } else {
        m_send('O', FullRecord());
        // The full record has already carried the trigger status, so it is cleared for the next
        // record.
        Now.triggerStatus = 0;
    }
    ++Records;
}

bool SimOsd::Handle(const SimFrame &f, const Sender &send)
{
    // The first payload byte is the interval in 10 ms units; an empty payload counts as 0.
    const int interval = f.payload.isEmpty() ? 0 : std::uint8_t(f.payload[0]);
    if (f.letter == 'o') {
        // The sender is kept even when Silent, so a later SendRecord call can still send.
        m_send = send;
        if (Silent)
            return true;
        if (interval == 0) {
            m_stream.stop();
            return true;
        }
        SendRecord();
        // Each request restarts the 5000 ms budget; interval 50 gives a record every 500 ms.
        m_streamLeft = kStreamMs;
        m_stream.start(interval * 10);
        return true;
    }
    if (f.letter == 'k') {
        // 'k' answers at once through the passed sender, not the stored one.
        if (interval != 0 && !Silent)
            for (int i = 0; i < int(Motors.size()); ++i)
                send('K', MotorRecord(i));
        return true;
    }
    return false;
}

} // namespace sim

#include "moc_SimOsd.cpp"
