#pragma once

#include "MapScale.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

class QPainter;

// The map overlay: radius circles and a grid around the grid centre, the
// board's ranges around home, each with its label, on a transparent layer the
// size of the map picture.
namespace nav {

// One metre in degrees of latitude (east-west: divided by the latitude's cosine).
inline constexpr double kDegreesPerMetre = 8.9992800576e-6;

// A colour value of the stored settings (red in the low byte, blue in the high one).
QColor ColorFromValue(int value);
int ValueOfColor(const QColor &color);

// The overlay's named values, stored in the section "WPGenerator"; the
// generator's "Draw Grid" writes them.
struct OverlaySettings {
    double GridCenterX = 0, GridCenterY = 0;   // longitude, latitude
    bool DrawGrid = true, DrawRadius = true;
    double Radius1 = 100, Radius2 = 250;
    double GridWidth = 100, GridHeight = 100;
    int ColorGrid = 8421504, ColorRadius = 12632256;
    bool DrawFlyingRange = true, DrawDescendRange = true;
    int ColorFlyingRange = 16711935, ColorDescendRange = 255, ColorOperatingRange = 65280;
    bool DrawOperatingRange = false;

    static constexpr const char *kSection = "WPGenerator";
    using Reader = std::function<QVariant(const QString &name, const QVariant &fallback)>;
    using Writer = std::function<void(const QString &name, const QVariant &value)>;
    // Every named value through `read`, with the current one as its fallback.
    void Read(const Reader &read);
    void Write(const Writer &write) const;
};

// What the overlay is drawn over.
struct OverlayInput {
    QSize size;                 // the map picture control
    MapScale map;
    bool showGrid = false;      // "Show Grid"
    double homeLon = 0, homeLat = 0;
    std::uint16_t flyingRange = 0, operatingRange = 0, descendRange = 0;
};

inline constexpr QRgb kLabelSilver = 0xFFC0C0C0;

// A label: `text` in `color` on black, its top-left corner at (x, y).
void DrawOverlayLabel(QPainter &canvas, int x, int y, const QString &text, const QColor &color);

// The whole layer, transparent where nothing is drawn.
QImage DrawMapOverlay(const OverlaySettings &s, const OverlayInput &in);

} // namespace nav
