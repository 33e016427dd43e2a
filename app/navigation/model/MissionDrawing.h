#pragma once

#include "MapScale.h"

#include <QColor>
#include <QImage>
#include <QLine>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The mission on the map picture: where its points lie, the route through the
// Waypoint and Landing points and the fly zone's polygon. The lines are drawn
// with exclusive-or into a working copy of the picture, so drawing a line a
// second time takes it away again and a drag redraws only its segments.
namespace nav {

constexpr int kMissionPoints = 201;

// The point types as the mission list holds them.
namespace point {
constexpr std::uint8_t Waypoint = 1, POI = 2, Failsafe = 3, Landing = 4, FlyZone = 5;
}

// One mission point as the map draws it: its type and its values as numbers,
// as the mission holds them; a value its cell holds no number for is absent.
struct MissionMapPoint {
    std::uint8_t type = point::Waypoint;
    std::optional<int> time, climbRate, speed;   // s, 0.1 m/s, 0.1 m/s
    std::optional<double> altitude;              // m
    std::optional<double> latitude, longitude;
    QString prefix;                              // one letter
    bool refused = false;   // a cell besides its position the WayBoard would not take
};
using MissionMapPoints = std::vector<MissionMapPoint>;

// One entry of the route and zone tables: a point's place in the picture's
// pixels and its point index (row - 1); x = -1 marks a free entry, and the
// first free entry ends the table.
struct TableEntry {
    int x = -1, y = -1, index = -1;
    bool Free() const { return x == -1; }
};
using PointTable = std::array<TableEntry, kMissionPoints>;

// The picture and how it is shown: its own size, the size it is stretched to,
// and the scale of the shown picture.
struct PictureFrame {
    QSize picture;
    QSize shown;
    MapScale map;
    // A position in the picture's pixels, cut to whole pixels.
    QPoint BitmapPoint(double lon, double lat) const;
};

// The pens: route navy, fly zone white; both `width` picture pixels wide.
QColor RouteColor();
QColor ZoneColor();
// The width in picture pixels that shows as 4 pixels on the screen.
int LineWidthFor(const PictureFrame &frame);

// A point whose marker can be drawn: its position is known. What its other
// cells hold changes only its picture and its hint.
bool PointReadable(const MissionMapPoint &p);
// A point whose marker warns: a Waypoint below the ground, or any point with
// a cell the WayBoard would not take, as the list marks it.
bool PointWarns(const MissionMapPoint &p);
// The hint of the marker of point `n` (from 1); `tr` translates the words.
QString MarkerHint(const MissionMapPoint &p, int n, const std::function<QString(const QString &)> &tr);

// Rectangles (in shown pixels) that cover a line of the picture drawn `width`
// picture pixels wide: short pieces along it, so a long diagonal does not
// count its whole bounding box.
std::vector<QRect> LineStrips(const QLine &line, int width, const PictureFrame &frame);

class MissionLines {
public:
    PointTable RouteTable;
    PointTable ZoneTable;
    // Per point: the index of its entry in the table of its kind.
    std::array<int, kMissionPoints> TableIndex{};
    int Width = 4;

    // Rebuilds the tables for `points` and draws every line into `canvas`
    // (a fresh copy of the untouched picture; may be null: nothing is drawn).
    // A point whose position cannot be read is left out and the line joins
    // its neighbours; the tables describe exactly the lines drawn. Answers
    // the number of points drawn.
    int Refresh(QImage &canvas, const MissionMapPoints &points, const PictureFrame &frame);
    // The point of grid row `row` (from 1) moved: its two segments are drawn
    // again. Answers the segments touched (old and new), nothing when no line
    // changed; false in `*ok` when a cell could not be read.
    std::vector<QLine> DrawRoute(QImage &canvas, int row, const MissionMapPoints &points, const PictureFrame &frame,
                                 bool *ok = nullptr);
    // Every line in the tables.
    std::vector<QLine> Lines() const;
    void Clear();

private:
    void xorLine(QImage &canvas, const QColor &color, QPoint a, QPoint b) const;
};

} // namespace nav
