/*
 * Draws the mission's route and fly-zone polygon into a copy of the map picture with exclusive-or,
 * and keeps tables of each drawn point's pixel position. Refresh rebuilds those tables and draws
 * every line. DrawRoute then uses the tables, with the same frame, to erase and redraw only the
 * segments next to one moved point. Lines lists what the tables hold, and LineStrips turns a line
 * into small shown-pixel rectangles. The file also builds the marker hints and warnings.
 */
#include "MissionDrawing.h"
#include "MapScale.h"

#include "platform/Colors.h"

#include <QLocale>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace nav {

namespace {

// Only Waypoint and Landing points form the route. FlyZone points go to the zone table, and other
// types to neither.
bool flyable(std::uint8_t type) { return type == point::Waypoint || type == point::Landing; }

// A point's hint says the climb rate only when one is set.
bool climbRateSet(const MissionMapPoint &p) { return p.climbRate.value_or(0) > 0; }

// The shortest form that reads back exactly: 12.5 gives "12.5" and 100 gives "100".
QString shortest(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }
// A value as the hint shows it; nothing when the point holds none.
QString shown(const std::optional<double> &v) { return v ? shortest(*v) : QString(); }
// Values held in tenths: 25 gives "2.5".
QString tenths(const std::optional<int> &v) { return v ? shortest(*v / 10.0) : QString(); }

std::optional<QPoint> bitmapPointOf(const MissionMapPoint &p, const PictureFrame &frame)
{
    // Either coordinate missing means no position.
    if (!p.latitude || !p.longitude)
        return std::nullopt;
    return frame.BitmapPoint(*p.longitude, *p.latitude);
}

} // namespace

QPoint PictureFrame::BitmapPoint(double lon, double lat) const
{
    // A shown size of zero gives 0, 0 rather than dividing by it.
    if (shown.width() <= 0 || shown.height() <= 0)
        return {0, 0};
    const QPointF d = map.GeoToMapPixel(lon, lat);
    // The map scale gives shown-picture pixels, and these are stretched to the picture's own size.
    // Example: picture 2000 wide, shown 500, offset 100 gives 400.
    return {WholePixel(picture.width() * d.x() / shown.width()), WholePixel(picture.height() * d.y() / shown.height())};
}

QColor RouteColor() { return QColor(0, 0, 128); }
QColor ZoneColor() { return platform::colors::kWhite; }

int LineWidthFor(const PictureFrame &frame)
{
    // Without usable sizes, the pen keeps its 4-pixel default.
    if (frame.shown.width() <= 0 || frame.picture.width() <= 0)
        return 4;
    // Example: a picture 2000 wide shown 500 wide gives 16 picture pixels, which show as 4. The
    // width is never below 1.
    return std::max(1, int(std::lround(4.0 * frame.picture.width() / frame.shown.width())));
}

bool PointReadable(const MissionMapPoint &p) { return p.latitude && p.longitude; }

bool PointWarns(const MissionMapPoint &p)
{
    // A missing altitude counts as 0 and does not warn.
    return p.refused || (p.type == point::Waypoint && p.altitude.value_or(0) < 0);
}

QString MarkerHint(const MissionMapPoint &p, int n, const std::function<QString(const QString &)> &tr)
{
    // Every hint starts like "P3 ".
    const QString head = QStringLiteral("P") + QString::number(n) + QLatin1Char(' ');
    switch (p.type) {
    case point::Waypoint: {
        // With prefix "W" and n = 3 this reads "P3 (W3) :   ".
        QString hint = head + QLatin1Char('(') + p.prefix + QString::number(n) + QStringLiteral(") :   ");
        if (climbRateSet(p))
            hint += tr(QStringLiteral("Altitude")) + QStringLiteral(": ") + shown(p.altitude) + QStringLiteral("m   ")
                    + tr(QStringLiteral("Climb rate")) + QStringLiteral(": ") + tenths(p.climbRate)
                    + QStringLiteral("m/s   ");
        // A missing time leaves nothing before "s".
        const QString time = p.time ? QString::number(*p.time) : QString();
        return hint + tr(QStringLiteral("Time")) + QStringLiteral(": ") + time + QStringLiteral("s   ")
               + tr(QStringLiteral("Speed")) + QStringLiteral(": ") + tenths(p.speed)
               + QStringLiteral("m/s");
    }
    case point::POI:
        return head + QStringLiteral("(POI) ") + tr(QStringLiteral("Altitude")) + QStringLiteral(": ")
               + shown(p.altitude) + QStringLiteral("m");
    // Other types show only the number.
    default:
        return head;
    }
}

std::vector<QRect> LineStrips(const QLine &line, int width, const PictureFrame &frame)
{
    std::vector<QRect> strips;
    // Without both sizes, no scale can be formed and no strips are answered.
    if (frame.picture.isEmpty() || frame.shown.isEmpty())
        return strips;
    const double sx = double(frame.shown.width()) / frame.picture.width();
    const double sy = double(frame.shown.height()) / frame.picture.height();
    // The line's ends are moved from picture pixels to shown pixels.
    const QPointF a(line.x1() * sx, line.y1() * sy), b(line.x2() * sx, line.y2() * sy);
    // Half the pen and a pixel for the smoothing of the shown picture.
    const double margin = width * std::max(sx, sy) / 2 + 2;
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    constexpr double kPiece = 24;   // shown pixels along the line per rectangle
    const int pieces = std::max(1, int(std::ceil(length / kPiece)));
    const QRect shown(QPoint(0, 0), frame.shown);
    for (int i = 0; i < pieces; ++i) {
        const QPointF p = a + (b - a) * (double(i) / pieces);
        const QPointF q = a + (b - a) * (double(i + 1) / pieces);
        const QRectF r = QRectF(p, q).normalized().adjusted(-margin, -margin, margin, margin);
        // Each piece is clipped to the shown picture, and a piece wholly outside it is dropped.
        const QRect cut = r.toAlignedRect() & shown;
        if (!cut.isEmpty())
            strips.push_back(cut);
    }
    return strips;
}

void MissionLines::Clear()
{
    // Every entry is reset to free (x = -1), so each table reads as empty.
    RouteTable.fill(TableEntry{});
    ZoneTable.fill(TableEntry{});
    TableIndex.fill(0);
}

// The same segment always runs the same way, so drawing it again takes away
// exactly the pixels it set.
void MissionLines::xorLine(QImage &canvas, const QColor &color, QPoint a, QPoint b) const
{
    if (canvas.isNull())
        return;
    // The ends are ordered by y, then x, so both argument orders give the same stroke.
    if (std::make_pair(b.y(), b.x()) < std::make_pair(a.y(), a.x()))
        std::swap(a, b);
    QPainter p(&canvas);
    // Without antialiasing, each pixel is either flipped or left alone. Blended edge pixels would
    // not cancel when drawn a second time.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(color, Width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawLine(a, b);
}

std::vector<QLine> MissionLines::Lines() const
{
    std::vector<QLine> lines;
    // The route ends at the first free entry.
    for (int i = 1; i < kMissionPoints && !RouteTable[i].Free(); ++i)
        lines.emplace_back(RouteTable[i - 1].x, RouteTable[i - 1].y, RouteTable[i].x, RouteTable[i].y);
    int z = 0;
    while (z < kMissionPoints && !ZoneTable[z].Free())
        ++z;
    for (int i = 1; i < z; ++i)
        lines.emplace_back(ZoneTable[i - 1].x, ZoneTable[i - 1].y, ZoneTable[i].x, ZoneTable[i].y);
    // A closing edge needs at least three corners, since two corners already share their single
    // line.
    if (z >= 3)
        lines.emplace_back(ZoneTable[z - 1].x, ZoneTable[z - 1].y, ZoneTable[0].x, ZoneTable[0].y);
    return lines;
}

int MissionLines::Refresh(QImage &canvas, const MissionMapPoints &points, const PictureFrame &frame)
{
    Clear();
    Width = LineWidthFor(frame);
    // Points past kMissionPoints are not looked at.
    const int count = std::min<int>(int(points.size()), kMissionPoints);
    int r = 0, z = 0, drawn = 0;
    for (int k = 0; k < count; ++k) {
        const MissionMapPoint &p = points[std::size_t(k)];
        // A point without a position has no place on the line; one bad
        // cell must not take the rest of the route with it.
        if (!PointReadable(p))
            continue;
        // PointReadable above ensures both coordinates exist, so bitmapPointOf yields a position
        // here.
        const QPoint at = *bitmapPointOf(p, frame);
        if (flyable(p.type)) {
            RouteTable[std::size_t(r)] = {at.x(), at.y(), k};
            // TableIndex maps a point's index to its slot. DrawRoute uses it to find the point
            // again.
            TableIndex[std::size_t(k)] = r;
            if (r > 0)
                xorLine(canvas, RouteColor(), {RouteTable[r - 1].x, RouteTable[r - 1].y}, at);
            ++r;
        } else if (p.type == point::FlyZone) {
            ZoneTable[std::size_t(z)] = {at.x(), at.y(), k};
            TableIndex[std::size_t(k)] = z;
            if (z > 0)
                xorLine(canvas, ZoneColor(), {ZoneTable[z - 1].x, ZoneTable[z - 1].y}, at);
            ++z;
        }
        // Every readable point counts, including POI and Failsafe points, which join no line.
        ++drawn;
    }
    // The polygon is closed once, after all its corners are drawn.
    if (z >= 3)
        xorLine(canvas, ZoneColor(), {ZoneTable[z - 1].x, ZoneTable[z - 1].y}, {ZoneTable[0].x, ZoneTable[0].y});
    return drawn;
}

std::vector<QLine> MissionLines::DrawRoute(QImage &canvas, int row, const MissionMapPoints &points,
                                           const PictureFrame &frame, bool *ok)
{
    if (ok)
        *ok = true;
    std::vector<QLine> touched;
    // Rows count from 1 and points from 0.
    const int k = row - 1;
    if (k < 0 || k >= int(points.size()) || k >= kMissionPoints)
        return touched;
    const std::uint8_t type = points[std::size_t(k)].type;
    const bool zone = type == point::FlyZone;
    if (!zone && !flyable(type))
        return touched;
    PointTable &table = zone ? ZoneTable : RouteTable;
    const QColor color = zone ? ZoneColor() : RouteColor();
    // last ends as the slot of the last occupied entry, or -1 for an empty table.
    int last = -1;
    while (last + 1 < kMissionPoints && !table[std::size_t(last + 1)].Free())
        ++last;
    // With fewer than two entries there is no line to redraw.
    if (last < 1)
        return touched;
    // An unreadable point's TableIndex still holds an old slot. The check below catches a slot
    // that belongs to another point.
    int i = std::clamp(TableIndex[std::size_t(k)], 0, last);
    if (table[std::size_t(i)].index != k)
        return touched;   // the point was not drawn: its position is no number
    int prev, next;
    if (zone) {
        // Zone corners wrap around: with last = 3 and i = 0, prev is 3 and next is 1.
        prev = i == 0 ? last : i - 1;
        next = i == last ? 0 : i + 1;
    } else {
        // Route ends are moved inward so that the triple keeps both of the moved point's segments.
        // With i = last = 5, i becomes 4, prev 3 and next 5. With last = 1, i ends at 1, prev 0
        // and next -1.
        if (i == last)
            i = last - 1;
        if (i < 1)
            i += 1;
        prev = i - 1;
        next = i + 1 <= last ? i + 1 : -1;
    }
    // The segments of the triple; two fly-zone corners share their one line.
    auto segments = [&] {
        std::vector<std::pair<int, int>> s{{prev, i}};
        // In a two-corner zone, next equals prev, so only one segment is drawn.
        if (next >= 0 && !(zone && next == prev))
            s.emplace_back(i, next);
        return s;
    };
    auto lineOf = [&](std::pair<int, int> s) {
        const TableEntry &a = table[std::size_t(s.first)], &b = table[std::size_t(s.second)];
        return QLine(a.x, a.y, b.x, b.y);
    };
    // The triple's places from their cells; a cell that is no number
    // leaves the lines as they are.
    std::vector<std::pair<int, QPoint>> moved;
    // All three positions are read before anything is erased, so a failed read leaves both the
    // canvas and the tables untouched.
    for (int e : {prev, i, next}) {
        if (e < 0)
            continue;
        const TableEntry &entry = table[std::size_t(e)];
        if (entry.Free() || entry.index < 0 || entry.index >= int(points.size()))
            continue;
        const std::optional<QPoint> at = bitmapPointOf(points[std::size_t(entry.index)], frame);
        if (!at) {
            // On failure, the answer is an empty list with false in *ok.
            if (ok)
                *ok = false;
            return touched;
        }
        moved.emplace_back(e, *at);
    }
    // Away with the old segments, then the new ones.
    for (const auto &s : segments()) {
        // The old segments are drawn again from the table's old positions, and exclusive-or
        // removes them.
        const QLine l = lineOf(s);
        xorLine(canvas, color, l.p1(), l.p2());
        touched.push_back(l);
    }
    // The table takes the new positions only after the old lines are gone.
    for (const auto &[e, at] : moved) {
        table[std::size_t(e)].x = at.x();
        table[std::size_t(e)].y = at.y();
    }
    for (const auto &s : segments()) {
        const QLine l = lineOf(s);
        xorLine(canvas, color, l.p1(), l.p2());
        touched.push_back(l);
    }
    // The answer lists the old segments first, then the new ones.
    return touched;
}

} // namespace nav
