// The OSD record, its partial records and the motor status, decoded into what
// the map window shows.
#include "navigation/model/OsdDisplay.h"

#include <gtest/gtest.h>

#include <functional>

using namespace nav;

namespace {

// A payload built byte by byte, little-endian.
struct Bytes {
    // Holds the payload; the constructor zero-fills it, so every field a case leaves unset reads
    // as zero to the decoder.
    QByteArray b;
    explicit Bytes(int size) : b(size, '\0') {}
    Bytes &u8(int at, int v)
    {
        // Only the low eight bits are stored. For example, u16(9, -12) writes 0xF4 here and then
        // 0xFF for -12 >> 8 == -1, which reads back as the signed 16-bit -12.
        b[at] = char(v & 0xFF);
        return *this;
    }
    // Little-endian: the low byte goes at `at` and the high byte at at + 1. For example, 162
    // becomes A2 00.
    Bytes &u16(int at, int v) { return u8(at, v).u8(at + 1, v >> 8); }
    // The cast to uint32 makes the shifts logical, so negative values split cleanly. For example,
    // -1 becomes FFFF written at `at` and FFFF at at + 2.
    Bytes &s32(int at, std::int32_t v) { return u16(at, int(std::uint32_t(v) & 0xFFFF)).u16(at + 2, int(std::uint32_t(v) >> 16)); }
    // The decoder functions take unsigned bytes, so the QByteArray's chars are reinterpreted
    // rather than copied.
    const std::uint8_t *data() const { return reinterpret_cast<const std::uint8_t *>(b.constData()); }
    int size() const { return int(b.size()); }
};

// A full version-9 record with the given fields set.
Bytes full(const std::function<void(Bytes &)> &set = {})
{
    // Starts as kOsdSize zero bytes, the length a full record needs; a version-9 record three
    // bytes shorter is dropped.
    Bytes r(kOsdSize);
    // Byte 0 is the version. 9 is accepted, while 8 is reported as incompatible.
    r.u8(0, 9);
    // The default empty function leaves a bare version-9 record.
    if (set)
        set(r);
    return r;
}

// Uses a fresh decoder per call, so the lamp, counters and merged record of one case never reach
// the next.
OsdView decodeOne(const Bytes &r)
{
    OsdDecoder d;
    OsdView v;
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a void function and this
    // one returns the view.
    EXPECT_EQ(d.DecodeOsdData(r.data(), r.size(), v), OsdDecoder::Outcome::Accepted);
    return v;
}

} // namespace

// Each case seeds a record with lon 7 and opposite flag bytes, merges one partial record into it,
// then checks the fields the record sets and those it keeps.
TEST(ShortOsd, EachIndexMergesItsFieldsAndKeepsTheRest)
{
    // what labels the trace, payload fills a 40-byte buffer whose byte 0 is the record index, and
    // check inspects the merged record.
    struct Case {
        const char *what;
        std::function<void(Bytes &)> payload;
        std::function<void(const OsdData &)> check;
    };
    // Scaling shown by case 16: GroundSpeed byte 123 becomes 1230, Heading and CompassHeading
    // bytes are doubled (100 to 200, 45 to 90), and 0xFE reads as Variometer -2. SV_Flags gets the
    // 0xE4 bits of byte 12 and StatusFlags2 the 0x1B bits. Case 14 doubles its bearings too; case
    // 13 gives ranges in tens of metres (20 to 200) and unpacks 0x1D into fix type 5 plus two set
    // bits. Case 19 alters no seeded field, yet Version reads 9.
    const Case cases[] = {
        {"16: power, headings, thrust and the common part",
         [](Bytes &p) {
             p.u8(0, 16).s32(1, 113329150).s32(5, -299771860).u16(9, -12).u8(11, 123).u8(12, 0xFF);
             p.u16(13, 162).u16(15, 125).u16(17, 850).u8(19, 0xFE).u8(20, 100).u8(21, 45).u8(22, 90).u16(23, 17)
                 .u16(25, 30);
         },
         [](const OsdData &m) {
             EXPECT_EQ(m.Position(osd::CurrentPosition).lon, 113329150);
             EXPECT_EQ(m.Position(osd::CurrentPosition).lat, -299771860);
             EXPECT_EQ(m.S16(osd::Altimeter), -12);
             EXPECT_EQ(m.U16(osd::GroundSpeed), 1230);
             // Only the bits of each mask came from byte 12; the others were 0 and stay.
             EXPECT_EQ(m.SV_Flags(), 0xE4);
             EXPECT_EQ(m.StatusFlags2(), 0x1B);
             EXPECT_EQ(m.U16(osd::Voltage), 162);
             EXPECT_EQ(m.U16(osd::Current), 125);
             EXPECT_EQ(m.U16(osd::UsedCapacity), 850);
             EXPECT_EQ(m.S16(osd::Variometer), -2);
             EXPECT_EQ(m.S16(osd::Heading), 200);
             EXPECT_EQ(m.S16(osd::CompassHeading), 90);
             EXPECT_EQ(m.U8(osd::Thrust), 90);
             EXPECT_EQ(m.U16(osd::ShutterCounter), 17);
             EXPECT_EQ(m.S16(osd::SetpointAltitude), 30);
         }},
        {"18: only the trigger position, with a new-trigger status",
         [](Bytes &p) { p.u8(0, 18).s32(1, 111).s32(5, 222); },
         [](const OsdData &m) {
             EXPECT_EQ(m.Position(osd::TriggerPosition).lon, 111);
             EXPECT_EQ(m.Position(osd::TriggerPosition).lat, 222);
             EXPECT_EQ(m.Position(osd::TriggerPosition).status, 1);
             EXPECT_EQ(m.Position(osd::CurrentPosition).lon, 7);
         }},
        {"14: times, distances and halved bearings",
         [](Bytes &p) { p.u8(0, 14).u16(13, 125).u16(15, -15).u8(17, 100).u16(18, 300).u8(20, 45).u8(21, 0xF6).u8(22, 5).u8(23, 11); },
         [](const OsdData &m) {
             EXPECT_EQ(m.U16(osd::FlyingTime), 125);
             EXPECT_EQ(m.S16(osd::HomeDistance), -15);
             EXPECT_EQ(m.S16(osd::HomeBearing), 200);
             EXPECT_EQ(m.S16(osd::TargetDistance), 300);
             EXPECT_EQ(m.S16(osd::TargetBearing), 90);
             EXPECT_EQ(m.S8(osd::NickAngle), -10);
             EXPECT_EQ(m.S8(osd::RollAngle), 5);
             EXPECT_EQ(m.U8(osd::Sats), 11);
         }},
        {"13: home, ranges in tens of metres and the packed bits",
         [](Bytes &p) { p.u8(0, 13).s32(13, 5).s32(17, 6).u16(21, -3).u16(23, 250).u8(25, 4).u8(26, 20).u8(27, 50).u8(28, 0x1D); },
         [](const OsdData &m) {
             EXPECT_EQ(m.Position(osd::HomePosition).lon, 5);
             EXPECT_EQ(m.Position(osd::HomePosition).lat, 6);
             EXPECT_EQ(m.Position(osd::HomePosition).alt, -3);
             EXPECT_EQ(m.U16(osd::OperatingRange), 250);
             EXPECT_EQ(m.U8(osd::LipoVellCount), 4);
             EXPECT_EQ(m.U16(osd::DescendRange), 200);
             EXPECT_EQ(m.U16(osd::FlyingRange), 500);
             EXPECT_EQ(m.U8(osd::GpsFixType), 5);
             EXPECT_EQ(m.U8(osd::BoatMode), 1);
             EXPECT_EQ(m.U8(osd::ShutterExternal), 1);
         }},
        {"11: both flag bytes whole, and the WayBoard's bytes",
         [](Bytes &p) { p.u8(0, 11).u8(12, 0xFF).u8(13, 0x00).u8(14, 0x91).u8(16, 40).u8(17, 7).u8(18, '+').u8(19, 'P').u8(20, 3); },
         [](const OsdData &m) {
             EXPECT_EQ(m.SV_Flags(), 0xE4);
             EXPECT_EQ(m.StatusFlags2(), 0x1B);
             EXPECT_EQ(m.WB_Flags(), 0x91);
             EXPECT_EQ(m.U8(osd::Errorcode), 40);
             EXPECT_EQ(m.U8(osd::SpeakHoTT), 7);
             EXPECT_EQ(m.U8(osd::VarioCharacter), '+');
             EXPECT_EQ(m.U8(osd::GPS_ModeCharacter), 'P');
             EXPECT_EQ(m.U8(osd::Byte111), 3);
         }},
        {"12: target with its 16-bit altitude sign-extended, receiver quality",
         [](Bytes &p) { p.u8(0, 12).s32(13, -1).s32(17, 2).u16(21, -2).u8(23, 200); },
         [](const OsdData &m) {
             EXPECT_EQ(m.Position(osd::TargetPosition).lon, -1);
             EXPECT_EQ(m.Position(osd::TargetPosition).alt, -2);
             EXPECT_EQ(m.U8(osd::RCQuality), 200);
         }},
        {"15, 17 and 10",
         [](Bytes &p) { p.u8(0, 15).u8(13, 3).u8(14, 12).u8(15, 30).u8(16, 9); },
         [](const OsdData &m) {
             EXPECT_EQ(m.U8(osd::WaypointIndex), 3);
             EXPECT_EQ(m.U8(osd::WaypointNumber), 12);
             EXPECT_EQ(m.U8(osd::WaypointHoldTime), 30);
             EXPECT_EQ(m.U8(osd::Byte121), 9);
         }},
        {"19: nothing but the version", [](Bytes &p) { p.u8(0, 19); },
         [](const OsdData &m) {
             EXPECT_EQ(m.Version(), 9);
             EXPECT_EQ(m.Position(osd::CurrentPosition).lon, 7);
             EXPECT_EQ(m.SV_Flags(), 0x1B);
         }},
    };
    // A new OsdData per case, so one case's merge cannot satisfy another's check.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OsdData m;
        // Seeding lon 7 lets the cases that do not carry a current position prove it is kept.
        m.SetS32(osd::CurrentPosition + osd::Lon, 7);
        // Bits outside the partial record's masks are kept.
        m.SetU8(osd::SV_Flags, 0x1B);
        m.SetU8(osd::StatusFlags2, 0xE4);
        // 40 bytes is longer than each partial record here, so the length check passes; a payload
        // one byte short fails in the next test.
        Bytes p(40);
        c.payload(p);
        // 16 and 11 then hold all bits of both masks from their own bytes.
        if (p.b[0] == 16) {
            m.SetU8(osd::SV_Flags, 0);
            m.SetU8(osd::StatusFlags2, 0);
        }
        // ASSERT here stops the whole test at the first case the decoder rejects.
        ASSERT_TRUE(DecodeShortOsd(p.data(), p.size(), m));
        c.check(m);
    }
    // 17 and 10 use their own places.
    OsdData m;
    // The same record m takes both records 17 and 10 in turn; each writes its own fields.
    Bytes p17(21);
    p17.u8(0, 17).s32(13, 44).s32(17, 55);
    ASSERT_TRUE(DecodeShortOsd(p17.data(), p17.size(), m));
    EXPECT_EQ(m.Position(osd::FailsafePosition).lon, 44);
    EXPECT_EQ(m.Position(osd::FailsafePosition).lat, 55);
    Bytes p10(14);
    // 'R' is the lens board status character; the decoder test below shows it lighting lensRed.
    p10.u8(0, 10).u8(13, 'R');
    ASSERT_TRUE(DecodeShortOsd(p10.data(), p10.size(), m));
    EXPECT_EQ(m.U8(osd::LensBoardStatus), 'R');
}

TEST(ShortOsd, APayloadShorterThanItsRecordMergesNothing)
{
    // Covers each index from 10 to 18, the ones ShortOsdSize is queried for.
    for (int index = 10; index <= 18; ++index) {
        OsdData m;
        // One byte short of what ShortOsdSize requires for that index. The filler 0x5A would show
        // up in the record if anything were merged.
        Bytes p(ShortOsdSize(std::uint8_t(index)) - 1);
        p.u8(0, index);
        for (int i = 1; i < p.size(); ++i)
            p.u8(i, 0x5A);
        EXPECT_FALSE(DecodeShortOsd(p.data(), p.size(), m)) << index;
        // Compares raw storage with a default record, so even a single merged byte fails.
        EXPECT_EQ(m.b, OsdData().b) << index;
    }
}

// The decoder keeps MergedOsd across calls. Partial records accumulate into it, while a full
// record is shown without touching it.
TEST(OsdDecoder, PartialRecordsBuildOneRecordAndAFullRecordLeavesItAlone)
{
    OsdDecoder d;
    OsdView v;
    Bytes p16(27);
    // Voltage 126 in tenths is shown as "12.6V".
    p16.u8(0, 16).u16(13, 126).u16(15, 125);
    ASSERT_EQ(d.DecodeOsdData(p16.data(), p16.size(), v), OsdDecoder::Outcome::Accepted);
    Bytes p14(24);
    // FlyingTime 125 seconds is shown as "2:05", while the voltage from record 16 still stands.
    p14.u8(0, 14).u16(13, 125);
    ASSERT_EQ(d.DecodeOsdData(p14.data(), p14.size(), v), OsdDecoder::Outcome::Accepted);
    // The merged record shows the latest value of both partial records.
    EXPECT_EQ(v.voltageText, "12.6V");
    EXPECT_EQ(v.flyTimeText, "2:05");

    // Offset 83 is the voltage in a full record: 100 is shown as "10.0V", yet MergedOsd keeps 126.
    const Bytes f = full([](Bytes &r) { r.u16(83, 100); });
    ASSERT_EQ(d.DecodeOsdData(f.data(), f.size(), v), OsdDecoder::Outcome::Accepted);
    EXPECT_EQ(v.voltageText, "10.0V");
    EXPECT_EQ(d.MergedOsd.U16(osd::Voltage), 126);
}

// The version is checked before the length, so version 8 is Incompatible even at 3 bytes. A short
// version-9 record and a null or empty payload are Dropped, and LastOsd stays default.
TEST(OsdDecoder, OtherVersionsAreIncompatibleAndShortRecordsDropped)
{
    OsdDecoder d;
    OsdView v;
    Bytes v8(kOsdSize);
    v8.u8(0, 8);
    EXPECT_EQ(d.DecodeOsdData(v8.data(), v8.size(), v), OsdDecoder::Outcome::Incompatible);
    Bytes v8short(3);
    v8short.u8(0, 8);
    EXPECT_EQ(d.DecodeOsdData(v8short.data(), v8short.size(), v), OsdDecoder::Outcome::Incompatible);
    Bytes v9short(kOsdSize - 3);
    v9short.u8(0, 9);
    EXPECT_EQ(d.DecodeOsdData(v9short.data(), v9short.size(), v), OsdDecoder::Outcome::Dropped);
    EXPECT_EQ(d.DecodeOsdData(nullptr, 0, v), OsdDecoder::Outcome::Dropped);
    EXPECT_EQ(d.LastOsd.b, OsdData().b);
}

TEST(OsdDecoder, TextsOfTheWorkedExamples)
{
    struct Case {
        std::function<void(Bytes &)> set;
        std::function<QString(const OsdView &)> shown;
        QString expected;
    };
    // Worked numbers: speed 1234 gives "12.3", and distances in tenths of a metre are cut toward
    // zero (-15 gives "-1m", 1239 gives "123m"). 12.5 A at 16.0 V gives 200 W. Cell counts 2 and 8
    // map to ranges in tenths, 87..126 and 203..294. Error 46 is "unknown" and 0 is empty. Fix
    // type 4 reads "float", while 0 and 6 are empty. 311329150 / 1e7 is shown to six decimals.
    const Case cases[] = {
        {[](Bytes &r) { r.u16(83, 126); }, [](const OsdView &v) { return v.voltageText; }, "12.6V"},
        {[](Bytes &r) { r.u16(85, 1234); }, [](const OsdView &v) { return v.speedText; }, "12.3"},
        {[](Bytes &r) { r.u16(44, -15); }, [](const OsdView &v) { return v.homeDistanceText; }, "-1m"},
        {[](Bytes &r) { r.u16(27, 1239); }, [](const OsdView &v) { return v.targetDistanceText; }, "123m"},
        {[](Bytes &r) { r.u16(81, 125); }, [](const OsdView &v) { return v.flyTimeText; }, "2:05"},
        {[](Bytes &r) { r.u8(99, 61); }, [](const OsdView &v) { return v.waypointTimeText; }, "1:01"},
        {[](Bytes &r) { r.u16(104, 125).u16(83, 160); }, [](const OsdView &v) { return v.currentText + " " + v.powerText; },
         "12.5A 200W"},
        {[](Bytes &r) { r.u16(106, 65535); }, [](const OsdView &v) { return v.capacityText; }, "65535mAh"},
        {[](Bytes &r) { r.u8(112, 2); },
         [](const OsdView &v) { return QString("%1..%2").arg(v.voltageMin).arg(v.voltageMax); }, "87..126"},
        {[](Bytes &r) { r.u8(112, 8); },
         [](const OsdView &v) { return QString("%1..%2").arg(v.voltageMin).arg(v.voltageMax); }, "203..294"},
        {[](Bytes &r) { r.u8(96, 40); }, [](const OsdView &v) { return v.errorText; }, "ERR: 5V RC-Supply"},
        {[](Bytes &r) { r.u8(96, 46); }, [](const OsdView &v) { return v.errorText; }, "unknown"},
        {[](Bytes &r) { r.u8(96, 0); }, [](const OsdView &v) { return v.errorText; }, ""},
        {[](Bytes &r) { r.u8(123, 0); }, [](const OsdView &v) { return v.fixInfo; }, ""},
        {[](Bytes &r) { r.u8(123, 4); }, [](const OsdView &v) { return v.fixInfo; }, "float"},
        {[](Bytes &r) { r.u8(123, 6); }, [](const OsdView &v) { return v.fixInfo; }, ""},
        {[](Bytes &r) { r.u8(76, 9); }, [](const OsdView &v) { return v.satText; }, "#Sat 9"},
        {[](Bytes &r) { r.u16(77, -4).u16(101, 30); }, [](const OsdView &v) { return v.altitudeText + v.setAltitudeText; },
         "-4m30m"},
        {[](Bytes &r) { r.u8(95, 0x42).u8(124, 1); }, [](const OsdView &v) { return v.flightMode; }, "PH(man) boat"},
        {[](Bytes &r) { r.u8(95, 0x84); }, [](const OsdView &v) { return v.flightMode; }, "CH"},
        {[](Bytes &r) { r.u8(122, 0); }, [](const OsdView &v) { return v.lensText; }, " "},
        {[](Bytes &r) { r.u8(95, 0x80).s32(1, 311329150).s32(5, -299771860); },
         [](const OsdView &v) { return v.gpsLatText + " " + v.gpsLonText; }, "Lat: -29.977186 Lon: 31.132915"},
    };
    // Each case decodes a single full record with its own decoder.
    for (const Case &c : cases) {
        const OsdView v = decodeOne(full(c.set));
        EXPECT_EQ(c.shown(v), c.expected);
    }
}

// The data-link lamp changes colour on each accepted record: dark green, lime, then yellow. Record
// 0x50 has no mode bits, so the previous mode text stands with "(man)" added once.
TEST(OsdDecoder, LampAlternatesAndFlightModeKeepsItsTextWithoutModeBits)
{
    OsdDecoder d;
    OsdView v;
    const Bytes free = full([](Bytes &r) { r.u8(95, 0x01); });
    const Bytes rxOnlyNoMode = full([](Bytes &r) { r.u8(95, 0x50); });
    ASSERT_EQ(d.DecodeOsdData(free.data(), free.size(), v), OsdDecoder::Outcome::Accepted);
    EXPECT_EQ(v.dataLinkLit, colors::kDarkGreen);
    EXPECT_EQ(v.flightMode, "FREE");
    d.DecodeOsdData(rxOnlyNoMode.data(), rxOnlyNoMode.size(), v);
    EXPECT_EQ(v.dataLinkLit, colors::kLime);
    EXPECT_EQ(v.flightMode, "FREE(man)");
    d.DecodeOsdData(rxOnlyNoMode.data(), rxOnlyNoMode.size(), v);
    EXPECT_EQ(v.dataLinkLit, colors::kYellow);
    // The suffix of the previous record is not appended again.
    EXPECT_EQ(v.flightMode, "FREE(man)");
}

// Byte 94 bit 0x20 flags low voltage. The sound fires on each tenth record, 2 in 20, but never
// while the voltage is zero, even though LowVoltageCount still counts those 10 records.
TEST(OsdDecoder, LowVoltageSoundsEveryTenthRecordUnlessNoVoltage)
{
    OsdDecoder d;
    OsdView v;
    const Bytes low = full([](Bytes &r) { r.u8(94, 0x20).u16(83, 105); });
    int sounds = 0;
    for (int i = 0; i < 20; ++i) {
        d.DecodeOsdData(low.data(), low.size(), v);
        EXPECT_TRUE(v.lowVoltage);
        sounds += v.lowVoltageSound;
    }
    EXPECT_EQ(sounds, 2);
    const Bytes lowNoVoltage = full([](Bytes &r) { r.u8(94, 0x20); });
    for (int i = 0; i < 10; ++i)
        d.DecodeOsdData(lowNoVoltage.data(), lowNoVoltage.size(), v);
    EXPECT_FALSE(v.lowVoltageSound);
    EXPECT_EQ(d.LowVoltageCount, 30u);
}

// Bit 0x02 of byte 94 records altitude. The first record restarts the chart at x 1 with y 12, 600
// more reach x 601 with the axis scrolled to 2..602, and an idle record stops it so the next one
// restarts.
TEST(OsdDecoder, AltitudeChartRunsWhileRecordingAndScrollsPast600)
{
    OsdDecoder d;
    OsdView v;
    const Bytes rec = full([](Bytes &r) { r.u8(94, 0x02).u16(77, 12); });
    const Bytes idle = full();
    d.DecodeOsdData(rec.data(), rec.size(), v);
    EXPECT_TRUE(v.chartRestart);
    EXPECT_EQ(v.chartX, 1);
    EXPECT_EQ(v.chartY, 12);
    for (int i = 0; i < 600; ++i)
        d.DecodeOsdData(rec.data(), rec.size(), v);
    EXPECT_FALSE(v.chartRestart);
    EXPECT_EQ(v.chartX, 601);
    EXPECT_EQ(v.chartAxisMin, 2);
    EXPECT_EQ(v.chartAxisMax, 602);
    d.DecodeOsdData(idle.data(), idle.size(), v);
    EXPECT_FALSE(v.chartRecording);
    d.DecodeOsdData(rec.data(), rec.size(), v);
    EXPECT_TRUE(v.chartRestart);
    EXPECT_EQ(v.chartX, 1);
}

// A 9-byte record 18 marks the shutter at 100000000 / 1e7 = 10.0 and 20.0 without moving the
// aircraft. The view's record shows trigger status 0, but the merged record keeps 1, so the next
// partial record marks again.
TEST(OsdDecoder, TriggerMarkFollowsEveryRecordAfterAPartialTrigger)
{
    OsdDecoder d;
    OsdView v;
    Bytes trigger(9);
    trigger.u8(0, 18).s32(1, 100000000).s32(5, 200000000);
    d.DecodeOsdData(trigger.data(), trigger.size(), v);
    ASSERT_TRUE(v.shutterMark);
    EXPECT_DOUBLE_EQ(v.shutterMark->first, 10.0);
    EXPECT_DOUBLE_EQ(v.shutterMark->second, 20.0);
    EXPECT_EQ(v.aircraftLon, 0);
    EXPECT_EQ(d.LastOsd.Position(osd::TriggerPosition).status, 0);
    // The merged record keeps its new-trigger status: the next partial record marks again.
    Bytes other(14);
    other.u8(0, 10).u8(13, 'R');
    d.DecodeOsdData(other.data(), other.size(), v);
    EXPECT_TRUE(v.shutterMark);
    EXPECT_TRUE(v.lensRed);
    // A full record without a trigger does not.
    const Bytes f = full();
    d.DecodeOsdData(f.data(), f.size(), v);
    // A full record carries no trigger, so the mark is cleared.
    EXPECT_FALSE(v.shutterMark);
}

// Byte 0 is the motor index, shown as SB plus one, and 15 is the highest accepted. Index 16 or a
// 4-byte payload yields no view.
TEST(MotorStatus, LabelsHintsAndTones)
{
    OsdDecoder d;
    const std::uint8_t warn[] = {0, 12, 30, 40, 0};
    auto v = DecodeMotorStatus(warn, 5, d);
    ASSERT_TRUE(v);
    // The temperature is padded to two places, so both "30" and " 5" keep the caption's width, and
    // the texts are also kept per motor in the decoder.
    EXPECT_EQ(v->caption, QString("SB1: 30") + QChar(0xB0) + "C  1A");
    EXPECT_EQ(v->tone, MotorView::Tone::Warning);
    EXPECT_FALSE(v->show);
    EXPECT_EQ(d.MotorTemperatureTexts[0], "30");
    EXPECT_EQ(d.MotorCurrentTexts[0], "1");

    const std::uint8_t third[] = {2, 255, 5, 250, 133};
    v = DecodeMotorStatus(third, 5, d);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->hint, "SB3: I2C errors: 5");
    EXPECT_EQ(v->caption, QString("SB3:  5") + QChar(0xB0) + "C 25A");
    EXPECT_EQ(v->tone, MotorView::Tone::Normal);
    EXPECT_TRUE(v->show);

    const std::uint8_t fault[] = {15, 0, 0, 7, 0};
    // Index 15, the last one accepted, comes out with the fault tone.
    EXPECT_EQ(DecodeMotorStatus(fault, 5, d)->tone, MotorView::Tone::Fault);
    const std::uint8_t beyond[] = {16, 1, 1, 250, 0x80};
    EXPECT_FALSE(DecodeMotorStatus(beyond, 5, d));
    EXPECT_FALSE(DecodeMotorStatus(third, 4, d));
}
