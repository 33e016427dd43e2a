/*
 * Converts between latitude/longitude and the world pixels of the Web-Mercator square, and finds
 * the tiles a view covers. WorldPixel maps positions to pixels, and PixelLatitude and
 * PixelLongitude map them back. ColumnsTouching gives unwrapped tile indices along one axis;
 * TilesTouching wraps the columns and drops rows outside the world.
 */
#include "TileMath.h"

#include <algorithm>
#include <cmath>

namespace darav {
namespace {
// Rounds toward minus infinity, unlike int division: -1 / 256 gives -1, not 0, so a view starting
// left of pixel 0 includes column -1.
int floorDiv(int a, int b) { return int(std::floor(double(a) / b)); }
} // namespace

double WorldSize(int zoom) { return kTileSize * std::ldexp(1.0, zoom); }

QPointF WorldPixel(double lat, double lon, int zoom)
{
    const double size = WorldSize(zoom);
    // Latitude is clamped so tan stays finite near the poles; latitude 0, longitude 0 at zoom 0
    // gives (128, 128).
    const double phi = std::clamp(lat, -kMaxLatitude, kMaxLatitude) * M_PI / 180.0;
    const double x = (lon + 180.0) / 360.0 * size;
    const double y = (1.0 - std::asinh(std::tan(phi)) / M_PI) / 2.0 * size;
    return {x, y};
}

double PixelLatitude(double worldY, int zoom)
{
    const double n = M_PI * (1.0 - 2.0 * worldY / WorldSize(zoom));
    return std::atan(std::sinh(n)) * 180.0 / M_PI;
}

double PixelLongitude(double worldX, int zoom) { return worldX / WorldSize(zoom) * 360.0 - 180.0; }

Edges ViewEdges(QPoint topLeft, QSize view, int zoom)
{
    Edges e;
    e.left = PixelLongitude(topLeft.x(), zoom);
    e.right = PixelLongitude(topLeft.x() + view.width(), zoom);
    e.top = PixelLatitude(topLeft.y(), zoom);
    e.bottom = PixelLatitude(topLeft.y() + view.height(), zoom);
    return e;
}

QList<int> ColumnsTouching(int left, int width)
{
    QList<int> out;
    if (width <= 0)
        return out;
    // With start -10 and length 300 this gives columns -1, 0 and 1; column 2 starts at pixel 512,
    // past the end at 290.
    for (int c = floorDiv(left, kTileSize); c * kTileSize < left + width; ++c)
        out.append(c);
    return out;
}

QList<TileKey> TilesTouching(QPoint topLeft, QSize view, int zoom)
{
    QList<TileKey> out;
    const int tiles = 1 << zoom;
    const QList<int> columns = ColumnsTouching(topLeft.x(), view.width());
    for (int row : ColumnsTouching(topLeft.y(), view.height())) {
        if (row < 0 || row >= tiles)
            continue;
        for (int column : columns) {
            const int x = ((column % tiles) + tiles) % tiles;
            const TileKey key{zoom, x, row};
            // A view wider than the world meets a tile more than once.
            if (!out.contains(key))
                out.append(key);
        }
    }
    return out;
}

QString TileAddress(const QString &tmpl, const TileKey &key)
{
    QString s = tmpl;
    s.replace(QLatin1String("{z}"), QString::number(key.z));
    s.replace(QLatin1String("{x}"), QString::number(key.x));
    s.replace(QLatin1String("{y}"), QString::number(key.y));
    // {s} always becomes the single letter a.
    s.replace(QLatin1String("{s}"), QLatin1String("a"));
    return s;
}

} // namespace darav
