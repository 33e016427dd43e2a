// The point record the WayBoard takes: a list row turned into its 30 bytes,
// decimal cells taken exactly, and the checks that keep a value its field
// cannot hold from going out.
#include "missions/model/WaypointExchangeCodec.h"
#include "PointTypes.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

using namespace missions;

// A row with the cells of the example point.
MissionPoint examplePoint(std::uint8_t type = WP)
{
    // Every case below starts from these cells and changes at most one of them, so each expected
    // record in the first test differs from the example only where that cell lands.
    MissionPoint p;
    p.type = type;
    p.cells[ColNr] = "1";
    p.cells[ColLatitude] = "48.125";
    p.cells[ColLongitude] = "11.5625";
    p.cells[ColTime] = "5";
    p.cells[ColRadius] = "20";
    p.cells[ColEvent] = "30";
    p.cells[ColClimbRate] = "0";
    p.cells[ColAltitude] = "15";
    p.cells[ColHeading] = "0";
    p.cells[ColSpeed] = "30";
    p.cells[ColCamNick] = "-120";
    p.cells[ColPrefix] = "P";
    p.cells[ColAutoTrigger] = "0";
    return p;
}

// Drops the spaces before decoding, so an expected record can be written as readable byte pairs;
// the result is 30 bytes for each record string below.
QByteArray hex(const char *spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }

TEST(WaypointRecord, RowsBecomeTheBoardsBytes)
{
    // Each case writes one row, with its type and one cell replaced, into a record as send index
    // `index` of a range starting at row `first`.
    struct Case {
        const char *what;
        std::uint8_t type;
        int column;   // -1: the example as it stands
        const char *text;
        int index, first;
        const char *bytes;   // the whole record
    };
    // The altitude field depends on type: a Waypoint "15" gives 0x96 = 150 decimetres, a POI
    // "12.7" keeps whole metres times 100 (0x04b0 = 1200), and a landing "-2.59" gives 0xffffffe7
    // = -25. The name bytes follow the index, not the Nr cell: index 3 gives "P3".
    const Case cases[] = {
        {"example", WP, -1, "", 1, 1,
         "28 4c e4 06 d0 4a af 1c 96 00 00 00 01 00 00 14 05 00 01 00 1e 00 1e 88 50 31 00 00 00 00"},
        {"POI at 12.7 m: whole metres x 100", POI, ColAltitude, "12.7", 1, 1,
         "28 4c e4 06 d0 4a af 1c b0 04 00 00 01 00 00 14 05 00 01 01 1e 00 1e 88 50 31 00 00 00 00"},
        {"Waypoint at 12.7 m: decimetres", WP, ColAltitude, "12.7", 1, 1,
         "28 4c e4 06 d0 4a af 1c 7f 00 00 00 01 00 00 14 05 00 01 00 1e 00 1e 88 50 31 00 00 00 00"},
        {"heading -6 of rows 5..8 is the second sent", WP, ColHeading, "-6", 2, 5,
         "28 4c e4 06 d0 4a af 1c 96 00 00 00 01 fe ff 14 05 00 02 00 1e 00 1e 88 50 32 00 00 00 00"},
        {"landing, negative altitude truncated toward zero", LAND, ColAltitude, "-2.59", 3, 1,
         "28 4c e4 06 d0 4a af 1c e7 ff ff ff 01 00 00 14 05 00 03 03 1e 00 1e 88 50 33 00 00 00 00"},
        {"a cell that is no number ends the conversion: defaults after it", WP, ColRadius, "x", 1, 1,
         "28 4c e4 06 d0 4a af 1c 0a 00 00 00 01 00 00 05 00 00 01 00 00 00 00 88 50 31 00 00 00 00"},
    };
    for (const Case &c : cases) {
        MissionPoint p = examplePoint(c.type);
        if (c.column >= 0)
            p.cells[c.column] = c.text;
        WaypointRecord r;
        // WriteRowToRecord leaves Reserved as it was, so it is cleared here to make the expected
        // bytes fixed.
        r.Reserved = 0;
        WriteRowToRecord(r, p, c.index, c.first);
        EXPECT_EQ(r.Bytes().toHex(' '), hex(c.bytes).toHex(' ')) << c.what;
        // Reading the written bytes back must give an equal record, so every field the writer
        // fills survives the round trip.
        EXPECT_EQ(WaypointRecord::Read(reinterpret_cast<const std::uint8_t *>(r.Bytes().constData()), 30), r) << c.what;
    }

    // The name: prefix and point number, four characters at most.
    const struct {
        const char *prefix;
        int number;
        std::array<char, 4> name;
    } names[] = {{"P", 1234, {'P', '1', '2', '3'}}, {"P", 7, {'P', '7', 0, 0}}, {"A", 12, {'A', '1', '2', 0}}};
    // PointName joins prefix and number, cuts the result to four characters and pads the rest with
    // zero bytes.
    for (const auto &n : names)
        EXPECT_EQ(PointName(n.prefix, n.number), n.name) << n.prefix << n.number;
}

TEST(WaypointRecord, FieldsTheCommandDoesNotNameStayInTheBuffer)
{
    // The record acts as a reused buffer: writing a row replaces only the fields the row names.
    WaypointRecord buffer;
    buffer.EventFlag = 3;      // named by the row: back to 0
    buffer.Reserved = 0x5A;    // not named: kept
    WriteRowToRecord(buffer, examplePoint(), 1, 1);
    EXPECT_EQ(buffer.EventFlag, 0);
    EXPECT_EQ(buffer.Reserved, 0x5A);

    // Read back: a camera nick byte 246 is -10, a heading fe ff is -2, short input is nothing.
    QByteArray bytes = hex("00 00 00 00 00 00 00 00 00 00 00 00 01 fe ff 00 00 00 01 00 00 00 00 f6 50 31 00 00 00 00");
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    // Read takes the camera nick as a signed byte and the heading as a little-endian signed 16-bit
    // value; anything shorter than 30 bytes gives no record.
    const std::optional<WaypointRecord> r = WaypointRecord::Read(data, 30);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->CamNick, -10);
    EXPECT_EQ(r->Heading, -2);
    EXPECT_FALSE(WaypointRecord::Read(data, 29));
}

TEST(WaypointRecord, DecimalCellsAreTakenExactly)
{
    const struct {
        const char *text;
        int decimals;
        std::optional<long long> value;
    } cases[] = {
        {"48.1234567", 7, 481234567},   {"-48.1234567", 7, -481234567}, {"11.56250009", 7, 115625000},
        {"0.29", 7, 2900000},           {"-0.00000019", 7, -1},         {"-0.00000001", 7, 0},
        {"1e-05", 7, 100},              {"1.5E+1", 7, 150000000},       {" 12.5 ", 1, 125},
        {"+.5", 1, 5},                  {"7.", 1, 70},                  {"000.0700", 2, 7},
        {"99999999999999999999", 7, 1000000000000000LL}, {"-1e400", 0, -1000000000000000LL},
        {"", 7, std::nullopt},          {".", 7, std::nullopt},         {"1.2.3", 7, std::nullopt},
        {"12,5", 1, std::nullopt},      {"1e", 7, std::nullopt},        {"nan", 7, std::nullopt},
        {"inf", 7, std::nullopt},       {"0x10", 7, std::nullopt},      {"4 8", 7, std::nullopt},
    };
    // ScaledDecimal reads the text as an exact integer of value times 10^decimals. Extra digits
    // are cut toward zero ("-0.00000019" gives -1, "-0.00000001" gives 0). Exponents, outer
    // spaces, a leading "+" and a bare leading or trailing dot are accepted. Magnitudes beyond
    // 10^15 are clamped to ±10^15. Anything else, such as a comma, a second dot, a dangling "e",
    // nan, inf, hex or an inner space, gives nullopt.
    for (const auto &c : cases)
        EXPECT_EQ(ScaledDecimal(c.text, c.decimals), c.value) << c.text;

    // Every 7-decimal coordinate survives text -> field -> text, where doubles
    // (x 1e7, truncated) lose one unit in many of them.
    QRandomGenerator gen(29);
    int doubleMisses = 0;
    for (int i = 0; i < 20000; ++i) {
        // bounded() excludes its limit, so values run from -1800000000 to 1800000000, that is ±180
        // degrees at seven decimals; the fixed seed makes the run repeatable.
        const long long e7 = (long long)gen.bounded(3600000001LL) - 1800000000LL;
        const QString text = ScaledText(e7, 7);
        ASSERT_EQ(ScaledDecimal(text, 7), e7) << text.toStdString();
        // Counts values where going through a double, times 1e7 and truncated, lands one unit off.
        doubleMisses += (long long)(text.toDouble() * 10000000.0) != e7;
    }
    // At least one miss must occur, which shows that the exact parser is needed rather than a
    // double.
    EXPECT_GT(doubleMisses, 0);
    // ScaledText drops trailing zeros and a bare point, and keeps the sign and leading zero for
    // values below one unit.
    EXPECT_EQ(ScaledText(-5, 1), "-0.5");
    EXPECT_EQ(ScaledText(1200, 2), "12");
    EXPECT_EQ(ScaledText(0, 7), "0");
}

TEST(WaypointRecord, EveryRowOfTheRangeIsCheckedBeforeSending)
{
    struct Case {
        const char *what;
        std::uint8_t type;
        int column;
        const char *text;
        int faultColumn;      // -1: none
        bool headingFault;
    };
    // Row 6 of rows 5..8 gets the cell.
    const Case cases[] = {
        {"radius 300 does not fit its byte", WP, ColRadius, "300", ColRadius, false},
        {"radius -1", WP, ColRadius, "-1", ColRadius, false},
        {"a letter in the hold time", WP, ColTime, "5s", ColTime, false},
        {"camera nick 200", WP, ColCamNick, "200", ColCamNick, false},
        {"latitude 91", WP, ColLatitude, "91", ColLatitude, false},
        {"longitude no number", WP, ColLongitude, "east", ColLongitude, false},
        {"longitude -180 is one", WP, ColLongitude, "-180", -1, false},
        {"heading 400", WP, ColHeading, "400", ColHeading, false},
        {"altitude no number", WP, ColAltitude, "high", ColAltitude, false},
        {"POI altitude beyond its field", POI, ColAltitude, "30000000", ColAltitude, false},
        {"a Waypoint at 99999 m, hidden by its climb rate 0", WP, ColAltitude, "99999", ColAltitude, false},
        {"a landing at -3200.5 m", LAND, ColAltitude, "-3200.5", ColAltitude, false},
        {"a Waypoint at 3200 m is one", WP, ColAltitude, "3200", -1, false},
        {"a POI at 99999 m is one", POI, ColAltitude, "99999", -1, false},
        {"a Waypoint looking at a point outside the range", WP, ColHeading, "-3", -1, true},
        {"a POI looking outside is not tested", POI, ColHeading, "-3", -1, false},
        {"looking at a point inside the range", WP, ColHeading, "-8", -1, false},
        {"speed 255, climb rate 255", WP, ColSpeed, "255", -1, false},
    };
    for (const Case &c : cases) {
        // Rows are numbered from 1 in the check, so rows[5] is reported as row 6, the second of
        // rows 5..8.
        MissionPoints rows(8, examplePoint());
        rows[5].type = c.type;
        rows[5].cells[c.column] = c.text;
        // The fault names the first bad cell by row, column and original text. Altitude limits
        // depend on type: a Waypoint at 99999 m fails while a POI at 99999 m passes. headingRow is
        // 0 unless a Waypoint's negative heading names a row outside first..last, since -3 points
        // at row 3, outside 5..8.
        const RangeCheck check = CheckRowsToSend(rows, 5, 8);
        EXPECT_EQ(check.fault ? check.fault->column : -1, c.faultColumn) << c.what;
        if (check.fault) {
            EXPECT_EQ(check.fault->row, 6) << c.what;
            EXPECT_EQ(check.fault->text, c.text) << c.what;
        }
        EXPECT_EQ(check.headingRow, c.headingFault ? 6 : 0) << c.what;
    }

    // Rows outside the range are not looked at; a heading that is no number
    // becomes "0" and goes out as 0.
    MissionPoints rows(8, examplePoint());
    // Row 1 lies outside 5..8, so its radius 999 must not cause a fault.
    rows[0].cells[ColRadius] = "999";
    rows[6].cells[ColHeading] = "north";
    EXPECT_TRUE(CheckRowsToSend(rows, 5, 8).ok());
    // The check takes the rows by reference and rewrites a heading that is no number to "0" in
    // place.
    EXPECT_EQ(rows[6].cells[ColHeading], "0");
    // A negative heading names a row and is renumbered against the first row sent: row 6 with
    // first 5 is the second sent, so -6 becomes -2. A positive heading stays as it is.
    EXPECT_EQ(RenumberedHeading(-6, 5), -2);
    EXPECT_EQ(RenumberedHeading(90, 5), 90);
}

} // namespace
