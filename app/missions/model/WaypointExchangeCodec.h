#pragma once

#include "MissionPoints.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The one point record the WayBoard takes and gives back, and the rules that
// turn a list row into it: every field from the cell's text, exactly, and no
// cell whose value the field cannot hold.
namespace missions {

// 30 bytes, little-endian, packed: the payload of 'w' and 's', bytes 2..31 of 'X'.
struct WaypointRecord {
    static constexpr int kSize = 30;

    std::int32_t Longitude = 0;   // degrees x 10^7
    std::int32_t Latitude = 0;
    std::int32_t Altitude = 0;    // decimetres; a POI: whole metres x 100
    std::uint8_t Status = 0;      // 1 a point, 0 clear the list, 3 simulator switch
    std::int16_t Heading = 0;     // 0 off, 1..360, 361 direction of flight, -n look at point n
    std::uint8_t Radius = 0;      // m
    std::uint8_t HoldTime = 0;    // s
    std::uint8_t EventFlag = 0;
    std::uint8_t Index = 0;       // position in the transferred list, from 1
    std::uint8_t Type = 0;        // point type - 1
    std::uint8_t EventChannel = 0;
    std::uint8_t ClimbRate = 0;   // 0.1 m/s
    std::uint8_t Speed = 0;       // 0.1 m/s
    std::int8_t CamNick = 0;      // degrees
    std::array<char, 4> Name{};   // no terminating zero when four long
    std::uint8_t AutoTrigger = 0; // m
    std::uint8_t Reserved = 0;

    QByteArray Bytes() const;
    // The record in the first 30 bytes; nothing when fewer arrived.
    static std::optional<WaypointRecord> Read(const std::uint8_t *data, int size);
    friend bool operator==(const WaypointRecord &, const WaypointRecord &) = default;
};

// A decimal text (sign, digits, point, exponent) times 10^decimals, truncated
// toward zero, computed on the digits: "48.1234567" with 7 decimals is
// 481234567 whatever binary doubles would make of it. Magnitudes beyond
// 10^15 come out as +-10^15. Nothing when the text is no number.
std::optional<long long> ScaledDecimal(const QString &text, int decimals);
// The shortest decimal text of `value` / 10^decimals ("48.1234567", "-0.5", "12").
QString ScaledText(long long value, int decimals);

// A cell of a row to send whose value its field cannot hold.
struct CellFault {
    int row = 0;      // list row, from 1
    int column = 0;
    QString text;     // the cell as it stands
    QString allowed;  // the values the field takes, for the message
};

// The values a cell's field takes ("0 .. 255"), when the cell holds none of
// them or no number: what the send refuses and the list marks. Nothing when
// the board takes the cell as it stands (and for the number and the prefix).
std::optional<QString> RefusedCell(const MissionPoint &point, int column);

// The rows first..last (list rows from 1) as they would be sent, checked
// before anything goes to the board: each cell by RefusedCell, the position
// first, then the heading, the whole numbers and the altitude (a flown
// point's within +-kMaxFlownAltitude, a POI's in its field's whole range).
// A heading cell that is no whole number becomes "0" (in `rows`, which the
// caller writes back). A Waypoint row whose negative heading names a point
// outside first..last breaks the send as its own fault.
struct RangeCheck {
    std::optional<CellFault> fault;
    int headingRow = 0;   // a Waypoint row looking at a point outside the range
    bool ok() const { return !fault && headingRow == 0; }
};
RangeCheck CheckRowsToSend(MissionPoints &rows, int first, int last);

// A single target row (the list's hidden fly-to): its position, radius and
// hold time, the cells such a command sends.
std::optional<CellFault> CheckTargetRow(const MissionPoint &point, int row);
// Writes a checked target row's position, radius and hold time into `record`.
void WriteTargetToRecord(WaypointRecord &record, const MissionPoint &point);

// A negative heading -n as the board numbers the sent points: -(n - first + 1).
int RenumberedHeading(int heading, int first);

// Writes a checked row into `record` as point `index` of a send that begins
// at list row `first`: the defaults first, then the cells in the order of
// conversion, status 1 and the type. Fields it does not name stay as they are.
void WriteRowToRecord(WaypointRecord &record, const MissionPoint &row, int index, int first);

// The name field: the prefix followed by the point number, first 4 characters.
std::array<char, 4> PointName(const QString &prefix, int number);

} // namespace missions
