/*
 * Turns frame payloads into OSD records and motor status. A payload whose first byte is below
 * kFirstShortIndex is a full record, copied as it is. A higher first byte marks a short partial
 * record. DecodeShortOsd writes each partial record into the caller's merged record, so the merged
 * record builds up over many frames, and OsdRecordOf hands back a copy of it. Reader reads
 * little-endian fields from the payload.
 */
#include "OsdRecords.h"

#include <cstring>

namespace nav {

namespace {

// Indexes from kFirstShortIndex up to, but not including, this one carry position, altitude, speed
// and flags in bytes 1 to 12; index 18 does not.
constexpr std::uint8_t kLastShortIndex = 18;
// Flag bits a partial record's byte 12 carries for each flag byte.
constexpr std::uint8_t kSvMask = 0xE4;
// The two masks share no bit, so byte 12 splits between the flag bytes without overlap.
constexpr std::uint8_t kStatus2Mask = 0x1B;

struct Reader {
    const std::uint8_t *d;
    std::uint8_t u8(int i) const { return d[i]; }
    // Bytes 0x34, 0x12 give 0x1234.
    std::uint16_t u16(int i) const { return std::uint16_t(d[i] | (d[i + 1] << 8)); }
    std::int16_t s16(int i) const { return std::int16_t(u16(i)); }
    // The low word comes first, then the high word.
    std::int32_t s32(int i) const { return std::int32_t(std::uint32_t(u16(i)) | (std::uint32_t(u16(i + 2)) << 16)); }
};

void mergeCommon(const Reader &r, OsdData &m)
{
    m.SetS32(osd::CurrentPosition + osd::Lon, r.s32(1));
    m.SetS32(osd::CurrentPosition + osd::Lat, r.s32(5));
    m.SetU16(osd::Altimeter, r.u16(9));
    // The speed byte is stored ten times larger: 25 becomes 250.
    m.SetU16(osd::GroundSpeed, std::uint16_t(r.u8(11) * 10));
    const std::uint8_t flags = r.u8(12);
    // Only the masked bits are replaced; the other bits keep what earlier records set.
    m.SetU8(osd::SV_Flags, std::uint8_t((m.SV_Flags() & ~kSvMask) | (flags & kSvMask)));
    m.SetU8(osd::StatusFlags2, std::uint8_t((m.StatusFlags2() & ~kStatus2Mask) | (flags & kStatus2Mask)));
}

void mergePosition(const Reader &r, int from, OsdData &m, int position)
{
    m.SetS32(position + osd::Lon, r.s32(from));
    m.SetS32(position + osd::Lat, r.s32(from + 4));
}

} // namespace

// These are minimum payload sizes; an unknown index needs only its index byte.
int ShortOsdSize(std::uint8_t index)
{
    switch (index) {
    case 10: return 14;
    case 11: return 21;
    case 12: return 24;
    case 13: return 29;
    case 14: return 24;
    case 15: return 17;
    case 16: return 27;
    case 17: return 21;
    case 18: return 9;
    default: return 1;
    }
}

bool DecodeShortOsd(const std::uint8_t *data, int size, OsdData &m)
{
    if (size < 1)
        return false;
    const std::uint8_t index = data[0];
    // A short payload leaves the merged record untouched and reports failure.
    if (size < ShortOsdSize(index))
        return false;
    const Reader r{data};
    // Each partial record stamps the merged record with the current version, so DecodeOsdData
    // accepts it.
    m.SetU8(osd::Version, kOsdVersion);
    if (index >= kFirstShortIndex && index < kLastShortIndex)
        mergeCommon(r, m);
    switch (index) {
    case 10:
        m.SetU8(osd::LensBoardStatus, r.u8(13));
        break;
    case 11:
        // Both flag bytes are rebuilt wholly from bytes 12 and 13, replacing what mergeCommon just
        // set.
        m.SetU8(osd::SV_Flags, std::uint8_t((r.u8(12) & kSvMask) | (r.u8(13) & kStatus2Mask)));
        m.SetU8(osd::StatusFlags2, std::uint8_t((r.u8(12) & kStatus2Mask) | (r.u8(13) & kSvMask)));
        m.SetU8(osd::WB_Flags, r.u8(14));
        m.SetU8(osd::Errorcode, r.u8(16));
        m.SetU8(osd::SpeakHoTT, r.u8(17));
        m.SetU8(osd::VarioCharacter, r.u8(18));
        m.SetU8(osd::GPS_ModeCharacter, r.u8(19));
        m.SetU8(osd::Byte111, r.u8(20));
        break;
    case 12:
        mergePosition(r, 13, m, osd::TargetPosition);
        m.SetS32(osd::TargetPosition + osd::Alt, r.s16(21));
        m.SetU8(osd::RCQuality, r.u8(23));
        break;
    case 13: {
        mergePosition(r, 13, m, osd::HomePosition);
        m.SetS32(osd::HomePosition + osd::Alt, r.s16(21));
        m.SetU16(osd::OperatingRange, r.u16(23));
        m.SetU8(osd::LipoVellCount, r.u8(25));
        m.SetU16(osd::DescendRange, std::uint16_t(r.u8(26) * 10));
        m.SetU16(osd::FlyingRange, std::uint16_t(r.u8(27) * 10));
        const std::uint8_t bits = r.u8(28);
        // Byte 28 packs the fix type in bits 0 to 2, the external shutter in bit 3 and boat mode
        // in bit 4.
        m.SetU8(osd::GpsFixType, bits & 0x07);
        m.SetU8(osd::BoatMode, (bits & 0x10) ? 1 : 0);
        m.SetU8(osd::ShutterExternal, (bits & 0x08) ? 1 : 0);
        break;
    }
    case 14:
        m.SetU16(osd::FlyingTime, r.u16(13));
        m.SetU16(osd::HomeDistance, r.u16(15));
        // Bearings arrive halved to fit a byte: 90 becomes 180.
        m.SetU16(osd::HomeBearing, std::uint16_t(r.u8(17) * 2));
        m.SetU16(osd::TargetDistance, r.u16(18));
        m.SetU16(osd::TargetBearing, std::uint16_t(r.u8(20) * 2));
        m.SetU8(osd::NickAngle, r.u8(21));
        m.SetU8(osd::RollAngle, r.u8(22));
        m.SetU8(osd::Sats, r.u8(23));
        break;
    case 15:
        m.SetU8(osd::WaypointIndex, r.u8(13));
        m.SetU8(osd::WaypointNumber, r.u8(14));
        m.SetU8(osd::WaypointHoldTime, r.u8(15));
        m.SetU8(osd::Byte121, r.u8(16));
        break;
    case 16:
        m.SetU16(osd::Voltage, r.u16(13));
        m.SetU16(osd::Current, r.u16(15));
        m.SetU16(osd::UsedCapacity, r.u16(17));
        // The variometer byte is signed: 0xFE widens to -2 and is stored as 0xFFFE.
        m.SetU16(osd::Variometer, std::uint16_t(std::int16_t(std::int8_t(r.u8(19)))));
        m.SetU16(osd::Heading, std::uint16_t(r.u8(20) * 2));
        m.SetU16(osd::CompassHeading, std::uint16_t(r.u8(21) * 2));
        m.SetU8(osd::Thrust, r.u8(22));
        m.SetU16(osd::ShutterCounter, r.u16(23));
        m.SetU16(osd::SetpointAltitude, r.u16(25));
        break;
    case 17:
        mergePosition(r, 13, m, osd::FailsafePosition);
        break;
    case 18:
        mergePosition(r, 1, m, osd::TriggerPosition);
        // Status 1 marks a new trigger position for DecodeOsdData to show.
        m.SetU8(osd::TriggerPosition + osd::Status, 1);
        break;
    default:
        break;
    }
    return true;
}

std::optional<OsdData> OsdRecordOf(const std::uint8_t *data, int size, OsdData &merged)
{
    if (size < 1)
        return std::nullopt;
    if (data[0] >= kFirstShortIndex) {
        if (!DecodeShortOsd(data, size, merged))
            return std::nullopt;
        // Returns a copy; the merged record keeps gathering later partial records.
        return merged;
    }
    // A full record must hold all kOsdSize bytes; any extra bytes are ignored.
    if (size < kOsdSize)
        return std::nullopt;
    OsdData rec;
    std::memcpy(rec.b.data(), data, kOsdSize);
    return rec;
}

std::optional<MotorStatus> MotorStatus::Parse(const std::uint8_t *data, int size)
{
    if (size < kMotorStatusSize)
        return std::nullopt;
    // The five bytes are taken in payload order.
    return MotorStatus{data[0], data[1], data[2], data[3], data[4]};
}

} // namespace nav
