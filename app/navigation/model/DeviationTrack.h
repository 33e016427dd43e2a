#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

#include <array>
#include <vector>

// The deviation map's rules: a reported position as metres east and north of
// a reference, kept as a fading track, and a sky plot of the satellites by
// elevation and azimuth. No widgets: the window only draws what these hold.
namespace nav {

// Degrees of latitude per metre.
inline constexpr double DegreesPerMetre = 8.9992800576e-6;
inline constexpr QRgb kTrackColor = 0xFFFF0000;   // red
inline constexpr QRgb kAgeingColor = 0xFFB1B100;  // RGB (177, 177, 0)
inline constexpr double kSkyHorizon = 10;
// Points that keep their colour before ageing starts, and the points before
// the time limit from which the oldest fade.
inline constexpr int kFreshPoints = 50;
inline constexpr int kFadePoints = 120;

// For each channel: a + ceil((b - a) * percent / 100), kept in a byte.
QRgb BlendColor(QRgb a, QRgb b, int percent);

// One axis of the chart; both track axes always share range and step.
struct AxisRange {
    double Minimum = -5, Maximum = 5, Increment = 1;
    double Range() const { return Maximum - Minimum; }
    friend bool operator==(const AxisRange &, const AxisRange &) = default;
};

struct TrackPoint {
    double X = 0, Y = 0;   // metres east, north of the reference
    QRgb Color = kTrackColor;
};

class DeviationTrack {
public:
    // Time range in minutes; the window starts with 3.
    int TimeRange = 3;
    bool TrackingEnabled = true;

    double RefLon = 0, RefLat = 0;        // unset while RefLon is exactly 0
    double CurLon = 0, CurLat = 0;
    double TargetLon = 0, TargetLat = 0;  // unset while TargetLon is exactly 0

    AxisRange Bottom, Left;
    const std::vector<TrackPoint> &Points() const { return m_points; }

    // rate: positions per second of the caller. Returns whether a point was
    // added. A longitude of exactly 0 is a board without a fix: ignored.
    bool AddPosition(int rate, double lon, double lat);
    bool AddNavPosition(double lon, double lat) { return AddPosition(3, lon, lat); }
    void SetTargetPosition(double lon, double lat);
    void SetReference(double lon, double lat);
    // Reference on the current position (true) or the target; axes back to
    // -5..5 and the track emptied.
    void ResetGraph(bool useCurrent);
    // Moves the origin to (x, y) metres: the track shifts, the reference follows.
    void Recenter(double x, double y);

    // Metres east and north of the reference.
    QPointF ToMetres(double lon, double lat) const;

private:
    void grow(double x, double y);
    std::vector<TrackPoint> m_points;
};

// Sky plot position: the zenith at the centre, the horizon at 10, north up.
QPointF SkyPosition(int elevation, int azimuth);

struct SatPoint {
    double X = 0, Y = 0;
    QString Label;
    QColor Color;
};

class SkyPlot {
public:
    static constexpr int kSatellites = 256;
    SkyPlot();

    // Plots or moves the satellite; false for a number outside 0..255.
    bool AddSatellite(int number, int elevation, int azimuth, const QString &letter, const QColor &color,
                      const QString &hint, int systemNumber);
    // A timer tick: satellites not reported since the previous tick go.
    void Tick();
    void Clear();

    const std::vector<SatPoint> &Points() const { return m_points; }
    int IndexOf(int number) const { return SatIndex[number]; }
    QString HintOf(int number) const { return SatHints[number]; }
    // The satellite number whose point has this index, -1 for none.
    int NumberAt(int index) const;

private:
    std::array<int, kSatellites> SatIndex;
    std::array<int, kSatellites> SatAge;
    std::array<QString, kSatellites> SatHints;
    std::vector<SatPoint> m_points;
};

// The dotted distance rings: steps in pixels along each axis and the number
// of rings, one more than reaches the axes' end.
struct RingLayout {
    double Dx = 0, Dy = 0;
    int Count = 0;
};
RingLayout DistanceRings(double areaWidth, double areaHeight, const AxisRange &left, const AxisRange &bottom);

} // namespace nav
