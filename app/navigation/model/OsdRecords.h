#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The WayBoard's OSD record (frame 'O'), its partial records and the motor
// controllers' status (frame 'K'). Little-endian, packed.
namespace nav {

constexpr int kOsdSize = 126;
constexpr std::uint8_t kOsdVersion = 9;
// A payload's first byte: below this a full record's version, from it on the
// index of a short record.
constexpr std::uint8_t kFirstShortIndex = 10;
constexpr int kMotorStatusSize = 5;
constexpr int kMotorCount = 16;

// Byte offsets of the fields of `OsdData`.
namespace osd {
enum Offset : int {
    Version = 0, CurrentPosition = 1, TargetPosition = 14, TargetDistance = 27, TargetBearing = 29,
    HomePosition = 31, HomeDistance = 44, HomeBearing = 46, FailsafePosition = 48, TriggerPosition = 61,
    WaypointIndex = 74, WaypointNumber = 75, Sats = 76, Altimeter = 77, Variometer = 79, FlyingTime = 81,
    Voltage = 83, GroundSpeed = 85, Heading = 87, CompassHeading = 89, NickAngle = 91, RollAngle = 92,
    RCQuality = 93, SV_Flags = 94, WB_Flags = 95, Errorcode = 96, TopSpeed = 97, WaypointHoldTime = 99,
    StatusFlags2 = 100, SetpointAltitude = 101, Thrust = 103, Current = 104, UsedCapacity = 106,
    SpeakHoTT = 108, VarioCharacter = 109, GPS_ModeCharacter = 110, Byte111 = 111, LipoVellCount = 112,
    ShutterCounter = 113, OperatingRange = 115, DescendRange = 117, FlyingRange = 119, Byte121 = 121,
    LensBoardStatus = 122, GpsFixType = 123, BoatMode = 124, ShutterExternal = 125,
};
// Inside an `OsdPosition` (13 bytes).
constexpr int Lon = 0, Lat = 4, Alt = 8, Status = 12;

// Bits of `WB_Flags`, the WayBoard's flags.
namespace wb {
constexpr std::uint8_t FreeMode = 0x01, PositionHold = 0x02, ComingHome = 0x04;
constexpr std::uint8_t RxOnly = 0x10;     // the data link is reported as "RX only"
constexpr std::uint8_t Manual = 0x40;
constexpr std::uint8_t GpsFix = 0x80;     // the position is valid
} // namespace wb
// Bits of `SV_Flags`, the HelmBoard's flags.
namespace sv {
constexpr std::uint8_t Recording = 0x02;  // the altitude chart and the GPX log record
constexpr std::uint8_t LowVoltage = 0x20;
constexpr std::uint8_t ClimbUp = 0x40, ClimbDown = 0x80;
} // namespace sv
// Bits of `StatusFlags2`.
namespace status2 {
constexpr std::uint8_t CareFree = 0x01, SetpointActive = 0x02, Out1 = 0x08, Out2 = 0x10;
} // namespace status2
} // namespace osd

struct OsdPosition {
    std::int32_t lon = 0, lat = 0, alt = 0;   // 1e-7 degree; altitude as sent
    std::uint8_t status = 0;
    double LonDeg() const { return lon / 1e7; }
    double LatDeg() const { return lat / 1e7; }
};

// The full record, kept as its bytes: partial records merge byte-wise.
struct OsdData {
    std::array<std::uint8_t, kOsdSize> b{};

    std::uint8_t U8(int at) const { return b[std::size_t(at)]; }
    std::int8_t S8(int at) const { return std::int8_t(b[std::size_t(at)]); }
    std::uint16_t U16(int at) const { return std::uint16_t(b[std::size_t(at)] | (b[std::size_t(at) + 1] << 8)); }
    std::int16_t S16(int at) const { return std::int16_t(U16(at)); }
    std::int32_t S32(int at) const
    {
        return std::int32_t(std::uint32_t(U16(at)) | (std::uint32_t(U16(at + 2)) << 16));
    }
    OsdPosition Position(int at) const
    {
        return {S32(at + osd::Lon), S32(at + osd::Lat), S32(at + osd::Alt), U8(at + osd::Status)};
    }
    void SetU8(int at, std::uint8_t v) { b[std::size_t(at)] = v; }
    void SetU16(int at, std::uint16_t v)
    {
        b[std::size_t(at)] = std::uint8_t(v);
        b[std::size_t(at) + 1] = std::uint8_t(v >> 8);
    }
    void SetS32(int at, std::int32_t v)
    {
        SetU16(at, std::uint16_t(std::uint32_t(v)));
        SetU16(at + 2, std::uint16_t(std::uint32_t(v) >> 16));
    }

    // The named fields.
    std::uint8_t Version() const { return U8(osd::Version); }
    std::uint8_t SV_Flags() const { return U8(osd::SV_Flags); }
    std::uint8_t WB_Flags() const { return U8(osd::WB_Flags); }
    std::uint8_t StatusFlags2() const { return U8(osd::StatusFlags2); }
};

// The record a frame 'O' carries: a full record taken as it is, or a partial
// record (first byte 10 or more) merged into `merged`, which is then the
// record. Nothing when the payload is shorter than its record; `merged` is
// then left as it was.
std::optional<OsdData> OsdRecordOf(const std::uint8_t *data, int size, OsdData &merged);

// Merges a partial record into `merged`. False (nothing merged) when the
// payload is shorter than the partial record of its index.
bool DecodeShortOsd(const std::uint8_t *data, int size, OsdData &merged);
// Bytes a partial record of `index` needs (1 for indices without own bytes).
int ShortOsdSize(std::uint8_t index);

// One motor controller's status.
struct MotorStatus {
    std::uint8_t index = 0;        // 0..15
    std::uint8_t current = 0;      // 0.1 A
    std::uint8_t temperature = 0;  // degrees C
    std::uint8_t state = 0;
    std::uint8_t present = 0;      // byte 4: bit 7 present, bits 0..6 bus errors

    static std::optional<MotorStatus> Parse(const std::uint8_t *data, int size);
    bool Present() const { return present & 0x80; }
    int BusErrors() const { return present & 0x7F; }
};

} // namespace nav
