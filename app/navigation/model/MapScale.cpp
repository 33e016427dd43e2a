/*
 * Converts between picture pixels and longitude and latitude using the eight corner values.
 * UpdateMapScale must run after the corners are set: until then both scales are 0, and every
 * position maps to pixel 0, 0.
 */
#include "MapScale.h"

#include <cmath>

namespace nav {

namespace {
double scaleOf(int pixels, double degrees)
{
    // fabs keeps the scale positive whichever way round the edges lie. Edges without extent divide
    // by zero, and the non-finite result becomes 0.
    const double s = std::fabs(pixels / degrees);
    return std::isfinite(s) ? s : 0;
}
} // namespace

void MapScale::UpdateMapScale(int imageWidth, int imageHeight)
{
    PixPerDegX = scaleOf(imageWidth, LeftEdge() - RightEdge());
    PixPerDegY = scaleOf(imageHeight, TopLeftLat() - BottomEdge());
}

QPointF MapScale::GeoToMapPixel(double lon, double lat) const
{
    // y is counted down from the top-right latitude, x across from the left edge.
    return {(lon - LeftEdge()) * PixPerDegX, (TopRightLat() - lat) * PixPerDegY};
}

QPointF MapScale::MapPixelToGeo(int x, int y, int imageHeight) const
{
    // With a zero scale, the edge itself is answered instead of dividing by zero.
    const double lon = PixPerDegX != 0 ? LeftEdge() + x / PixPerDegX : LeftEdge();
    // y runs downward, so the latitude is counted up from the bottom edge by imageHeight - y.
    const double lat = PixPerDegY != 0 ? BottomEdge() + (imageHeight - y) / PixPerDegY : BottomEdge();
    return {lon, lat};
}

int WholePixel(double v)
{
    // Held within ±1e6 before the cast, and NaN or infinity becomes 0.
    return std::isfinite(v) ? int(std::trunc(std::fmax(-1e6, std::fmin(1e6, v)))) : 0;
}

QPoint MapScale::WholePixels(double lon, double lat) const
{
    const QPointF p = GeoToMapPixel(lon, lat);
    return {WholePixel(p.x()), WholePixel(p.y())};
}

QPoint MapScale::MarkerPosition(const QRect &image, double lon, double lat, int halfWidth, int halfHeight) const
{
    const QPointF p = GeoToMapPixel(lon, lat);
    return {WholePixel(image.left() + p.x() - halfWidth), WholePixel(image.top() + p.y() - halfHeight)};
}

} // namespace nav
