#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The mission's points as the list holds them: thirteen cell texts and a
// point type per row. Every cell is text; the rules below keep the texts
// within what the WayBoard and the mission files understand.
namespace missions {

// A mission holds at most this many points.
constexpr int kMaxPoints = 201;
// A flown point's altitude in metres, up and down: the list's own range.
constexpr int kMaxFlownAltitude = 3200;

enum class PointType : std::uint8_t { Waypoint = 1, POI = 2, Failsafe = 3, Landing = 4, FlyZone = 5 };

// The list's columns.
enum Column : int {
    ColNr = 0,
    ColTime = 1,          // hold time, s
    ColRadius = 2,        // m
    ColEvent = 3,         // event channel value 0..255
    ColAutoTrigger = 4,   // m
    ColClimbRate = 5,     // 0.1 m/s; 0 = off, 255 = automatic
    ColAltitude = 6,      // m
    ColHeading = 7,       // 0 off, 1..360, 361 direction of flight, -n look at point n
    ColSpeed = 8,         // 0.1 m/s; 248..255 potentiometer 8..1
    ColCamNick = 9,       // -120..120 degrees, 121 automatic
    ColPrefix = 10,       // one letter A..Z
    ColLatitude = 11,
    ColLongitude = 12,
    kColumnCount = 13
};

struct MissionPoint {
    std::array<QString, kColumnCount> cells;
    std::uint8_t type = std::uint8_t(PointType::Waypoint);
};
using MissionPoints = std::vector<MissionPoint>;

// Whole numbers and decimal numbers as the cells hold them (point as the
// decimal separator, whatever the locale).
std::optional<int> WholeNumber(const QString &text);
std::optional<double> DecimalNumber(const QString &text);
// The shortest decimal text of a value (12.5, 3, -0.1234567), never with an
// exponent: other readers of the files may not take one.
QString ShortestText(double value);
// The number text of a value the program computes (a position clicked on
// the map, moved or read back from the board): a plain decimal with up to 7
// decimals, the resolution of a coordinate (-0.0000001, 151.2, 10).
QString GeneralText(double value);
// The number text of a value read from a file, which keeps what it holds:
// up to 15 significant digits, rounded there, as a plain decimal without
// trailing zeros and never with an exponent (-151.21529678, 1e-9 as
// 0.000000001).
QString SignificantText(double value);
// A coordinate rounded up to 7 decimals (ceil(value x 10^7) / 10^7), the
// resolution the WayBoard stores.
double RoundUpToE7(double value);

// One cell after the list's rules: `stored` is the text the cell keeps (the
// typed text put right), `shown` what the list displays for it.
struct CellText {
    QString stored;
    QString shown;
};

// The rules for a cell of point row `row` (1 for the first point) of the
// given type. `climbRate` is the row's climb-rate cell after its own rule
// (the altitude column depends on it).
CellText NormaliseCell(std::uint8_t type, int column, const QString &text, const QString &climbRate, int row);

// The whole row, column by column; the cells are rewritten in place and the
// shown texts returned.
std::array<QString, kColumnCount> NormalisePoint(MissionPoint &point, int row);

// The point indices (row - 1) of the Waypoint and Landing points in list
// order: the points the aircraft flies through.
std::vector<int> FlyableRows(const MissionPoints &mission);

} // namespace missions
