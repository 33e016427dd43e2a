#pragma once

#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

// Web-Mercator ("slippy map") arithmetic: positions as pixels of the whole
// world at a zoom level, 256-pixel tiles numbered z/x/y from the top-left.
namespace darav {

inline constexpr int kTileSize = 256;
inline constexpr int kMinZoom = 0;
inline constexpr int kMaxZoom = 19;
// The latitude at which the square world ends.
inline constexpr double kMaxLatitude = 85.0511287798066;

struct TileKey {
    int z = 0, x = 0, y = 0;
    friend bool operator==(const TileKey &a, const TileKey &b) { return a.z == b.z && a.x == b.x && a.y == b.y; }
};
inline size_t qHash(const TileKey &k, size_t seed = 0) { return ::qHash(qint64(k.z) << 48 ^ qint64(k.x) << 24 ^ k.y, seed); }

// The world's width (and height) in pixels.
double WorldSize(int zoom);
// Pixel of the world for a position; latitudes beyond the square are held at its edge.
QPointF WorldPixel(double lat, double lon, int zoom);
// Latitude (y) and longitude (x) of a world pixel; longitudes are not wrapped.
double PixelLatitude(double worldY, int zoom);
double PixelLongitude(double worldX, int zoom);

// The edges of a view whose top-left lies at `topLeft` of the world.
struct Edges {
    double top = 0, bottom = 0, left = 0, right = 0;
};
Edges ViewEdges(QPoint topLeft, QSize view, int zoom);

// Tiles that share pixels with the view; x wraps round the world, rows
// beyond its top and bottom have none. In rows from the top.
QList<TileKey> TilesTouching(QPoint topLeft, QSize view, int zoom);
// The tile columns (or rows) that share pixels with [start, start + length),
// unwrapped.
QList<int> ColumnsTouching(int start, int length);

// The tile address from a template with {z}, {x} and {y} (also {s}: "a").
QString TileAddress(const QString &tmpl, const TileKey &key);

} // namespace darav
