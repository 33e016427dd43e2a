#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The waypoint generator's patterns: a serpentine area grid, a circle or arc
// around a point of interest, and a panorama of headings at one place. Each
// pattern is computed whole before the mission list takes its first point,
// so a pattern that cannot be flown is refused without touching the list.
namespace missions {

// One metre in degrees of latitude; east-west it is divided by the cosine
// of the latitude.
inline constexpr double kMetreInDegrees = 8.9992800576e-6;
// Beyond this latitude an east-west metre has no useful size in degrees.
inline constexpr double kPatternLatitudeLimit = 89.9;

double DegToRad(double x);
// The east and the north part of a distance r in the compass direction a
// (whole degrees, 0 north, clockwise).
double PolarToX(double r, int a);
double PolarToY(double r, int a);
// Rounded up to the next 1e-7 degree, the resolution the WayBoard keeps.
double RoundToE7(double x);

// One point of a pattern and the presets the list takes just for it.
struct GeneratedPoint {
    double lat = 0, lon = 0;
    std::uint8_t type = 1;                 // 1 Waypoint, 2 POI
    std::optional<int> haltTime;           // the list's delay preset
    std::optional<int> autoTrigger;        // the list's auto-trigger preset
    std::optional<int> heading;            // the list's heading preset
    std::optional<int> headingCell;        // the point's heading cell, rewritten once added
};

struct Pattern {
    std::vector<GeneratedPoint> points;
    QString error;   // untranslated; set: refused, no points
    bool ok() const { return error.isEmpty(); }
};

struct AreaParams {
    int xPoints = 4, yPoints = 3;
    double meterX = 30, meterY = 15;   // a negative distance turns its axis round
    int rotation = 0;                  // compass direction of the X axis
    bool curveDelay = true;            // 1 s delay at both ends of a row
    int haltTime = 2;
    int autoTrigger = 0;
    bool headingToFront = false;       // every point looks where it is flown to
};

struct CircleParams {
    double radius = 25;
    int points = 10;
    int rotation = 0;   // compass direction of the first point
    int arc = 360;
    bool ccw = false;
    bool close = false;   // one more point on the first one
};

struct PanoramaParams {
    int points = 8;
    int offset = 0;   // heading of the first point
    bool ccw = false;
};

// From the start point (lat, lon). Positions stay within +-90 and +-180
// (longitudes run on across the date line); a pattern that reaches beyond
// the latitude limit is refused.
Pattern GenerateArea(double lat, double lon, const AreaParams &p);
Pattern GenerateCircle(double lat, double lon, const CircleParams &p);
Pattern GeneratePanorama(double lat, double lon, const PanoramaParams &p);

// A row flown between its two end points while the camera triggers every
// former X distance: the new X distance and point count, and the trigger
// distance; nothing for rows of 2 points or fewer.
struct AutoTriggerRows {
    double meterX = 0;
    int xPoints = 2;
    double autoTrigger = 0;
};
std::optional<AutoTriggerRows> ConvertToAutoTrigger(double meterX, int xPoints, double triggerDistance);

} // namespace missions
