#pragma once

#include "SimFrameCodec.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>

namespace sim {

// The WayBoard's OSD data and the motor controllers' status:
//   'o' [interval in 10 ms, ...] -> 'O' records every interval for a few
//       seconds (0: the stream stops); each record moves the aircraft a step
//       on its circle around home.
//   'k' [interval]               -> one 'K' [index, current 0.1 A, degrees C,
//       state, present | bus errors] per motor controller.
// The records are laid out here from the board's side, field by field.
class SimOsd : public QObject {
    Q_OBJECT
public:
    using Sender = std::function<void(char letter, const QByteArray &payload)>;

    // The flight as the board reports it.
    struct Flight {
        std::int32_t homeLon = 311329150, homeLat = 299771860;   // 1e-7 degree
        std::int32_t lon = 0, lat = 0;
        std::int32_t targetLon = 311339150, targetLat = 299781860;
        std::int32_t failsafeLon = 311319150, failsafeLat = 299761860;
        std::int32_t triggerLon = 0, triggerLat = 0;
        std::uint8_t triggerStatus = 0;
        std::int16_t targetDistance = 1234, targetBearing = 45;
        std::int16_t homeDistance = 800, homeBearing = 270;
        std::uint8_t waypointIndex = 0, waypointNumber = 0, sats = 9;
        std::int16_t altimeter = 25, variometer = 3;
        std::uint16_t flyingTime = 0, voltage = 162, groundSpeed = 520;
        std::int16_t heading = 0, compassHeading = 0;
        std::int8_t nick = 0, roll = 0;
        std::uint8_t rcQuality = 200, svFlags = 0x02, wbFlags = 0x82, errorcode = 0;
        std::int16_t topSpeed = 0;
        std::uint8_t holdTime = 0, statusFlags2 = 0x01;
        std::int16_t setpointAltitude = 30;
        std::uint8_t thrust = 90;
        std::uint16_t current = 125, usedCapacity = 850;
        std::uint8_t speakHoTT = 0;
        char varioChar = ' ', gpsModeChar = 'P';
        std::uint8_t cells = 4;
        std::uint16_t shutterCounter = 17, operatingRange = 250, descendRange = 200, flyingRange = 500;
        char lensStatus = 0;
        std::uint8_t gpsFixType = 3, boatMode = 0, shutterExternal = 0;
    };
    struct Motor {
        std::uint8_t current = 12, temperature = 30, state = 250, present = 0x80;
    };

    explicit SimOsd(QObject *parent = nullptr);

    // The HelmBoard's start flag (SV_Flags bit 1): set while the aircraft
    // flies; the ground station's GPX log records meanwhile.
    static constexpr std::uint8_t kStartFlag = 0x02;
    void SetStartFlag(bool on) { Now.svFlags = std::uint8_t(on ? Now.svFlags | kStartFlag : Now.svFlags & ~kStartFlag); }
    bool StartFlag() const { return Now.svFlags & kStartFlag; }

    Flight Now;
    std::uint8_t Version = 9;
    std::array<Motor, 4> Motors;
    bool Silent = false;            // 'o' is not answered, a running stream stops
    bool Moving = true;             // each record moves the aircraft
    // Partial records in place of full ones: 10 to 17 in turn, and 18 after
    // each camera trigger (every tenth record while moving).
    bool Partial = false;
    int Records = 0;                // 'O' frames sent
    int LastPartialIndex = 0;       // index of the partial record sent last

    // The full record of `Now` (126 bytes).
    QByteArray FullRecord() const;
    QByteArray MotorRecord(int index) const;
    // The partial record `index` (10 to 18) of `Now`.
    QByteArray PartialRecord(int index) const;

    // Handles 'o' and 'k'; false for any other letter.
    bool Handle(const SimFrame &f, const Sender &send);
    // Sends one record now (and moves the aircraft).
    void SendRecord();

private:
    void step();

    Sender m_send;
    QTimer m_stream;
    int m_streamLeft = 0;
    int m_angle = 0;
    int m_nextPartial = 10;
};

} // namespace sim
