#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>

#include <array>

// The map picture's geo-reference: corners, scale and the conversion between
// pixels of the shown picture and longitude and latitude.
namespace nav {

// A pixel coordinate, truncated and held within a million pixels of the
// picture so that positions far off it cannot overflow.
int WholePixel(double v);

struct MapScale {
    // Top-right, top-left, bottom-right, bottom-left; each longitude, latitude.
    std::array<double, 8> MapCorners{};
    double PixPerDegX = 0, PixPerDegY = 0;

    double LeftEdge() const { return MapCorners[2]; }
    double RightEdge() const { return MapCorners[4]; }
    double BottomEdge() const { return MapCorners[5]; }
    double TopLeftLat() const { return MapCorners[3]; }
    double TopRightLat() const { return MapCorners[1]; }

    // From the picture control's size. Corners without extent give no scale (0).
    void UpdateMapScale(int imageWidth, int imageHeight);
    // Pixel offsets of a position on the picture.
    QPointF GeoToMapPixel(double lon, double lat) const;
    // Longitude (x) and latitude (y) of a pixel of the picture.
    QPointF MapPixelToGeo(int x, int y, int imageHeight) const;
    // The pixel offsets truncated to whole pixels (held within a million
    // pixels of the picture, far beyond any screen).
    QPoint WholePixels(double lon, double lat) const;
    // Top-left of a marker centred by its half size over a position, with the
    // picture at `image`'s top-left.
    QPoint MarkerPosition(const QRect &image, double lon, double lat, int halfWidth, int halfHeight) const;
};

} // namespace nav
