/*
 * Turns generator parameters into complete point lists: a serpentine grid, a ring of points around
 * a point of interest, and a set of headings at one place. The area and circle patterns advance
 * through a Walker. Each position it moves to is rounded to 1e-7 degree and checked; once a
 * position is not finite or passes the latitude limit, the pattern is refused. Otherwise the
 * latitude is held within the poles and the longitude is wrapped across the date line. Any refusal
 * returns a Pattern holding only the error text.
 */
#include "GeneratorPatterns.h"

#include "MissionPoints.h"

#include <cmath>

namespace missions {

double DegToRad(double x) { return x * 3.141592654 / 180; }

double PolarToX(double r, int a) { return r * std::cos(DegToRad(90 - a)); }

double PolarToY(double r, int a) { return r * std::sin(DegToRad(90 - a)); }

double RoundToE7(double x) { return RoundUpToE7(x); }

namespace {

const char *const kBeyondLimit = "The pattern would reach beyond latitude 89.9 degrees north or south; no point was added.";
const char *const kNotANumber = "The pattern's distances must be numbers; no point was added.";

// Longitudes run on across the date line; latitudes stop at the poles.
double wrapLongitude(double lon)
{
    // Values already in range come back unchanged, so both 180 and -180 stay as they are. For
    // example, 190 gives fmod(370, 360) = 10 and then -170, while -190 gives -10, plus 360 is 350,
    // and then 170.
    if (lon >= -180 && lon <= 180)
        return lon;
    lon = std::fmod(lon + 180, 360);
    if (lon < 0)
        lon += 360;
    return lon - 180;
}

double clampLatitude(double lat) { return std::fmax(-90, std::fmin(90, lat)); }

// Where a pattern walks: every position is checked before it is used, so the
// east-west metre never comes from a vanishing cosine.
class Walker {
public:
    Walker(double lat, double lon) : m_lat(lat), m_lon(lon) { check(); }
    double lat() const { return m_lat; }
    double lon() const { return m_lon; }
    bool failed() const { return m_error != nullptr; }
    const char *error() const { return m_error; }
    // Degrees of longitude of one metre east at the current latitude.
    double eastMetre() const { return kMetreInDegrees / std::cos(DegToRad(m_lat)); }
    // After a failure the walker stays where it stopped, so the first error met is the one kept.
    // Rounding happens before the check, and clamping and wrapping only after the check passes.
    void moveTo(double lat, double lon)
    {
        if (failed())
            return;
        m_lat = RoundToE7(lat);
        m_lon = RoundToE7(lon);
        check();
        if (!failed()) {
            m_lat = clampLatitude(m_lat);
            m_lon = wrapLongitude(m_lon);
        }
    }

private:
    void check()
    {
        if (!std::isfinite(m_lat) || !std::isfinite(m_lon))
            m_error = kNotANumber;
        else if (std::fabs(m_lat) > kPatternLatitudeLimit)
            m_error = kBeyondLimit;
    }
    double m_lat, m_lon;
    const char *m_error = nullptr;
};

Pattern refused(const char *error)
{
    Pattern p;
    p.error = QString::fromLatin1(error);
    return p;
}

int positiveModulo(int v, int m) { return ((v % m) + m) % m; }

} // namespace

Pattern GenerateArea(double lat, double lon, const AreaParams &p)
{
    Pattern out;
    Walker at(lat, lon);
    // sx and sy are the east and north parts of one metre along the X axis. With rotation 0, sx is
    // about 0 and sy is 1, so a 30 m step moves 30 × 8.99928e-6 ≈ 2.7e-4 degrees north.
    const double sx = PolarToX(1, p.rotation), sy = PolarToY(1, p.rotation);
    const int f = p.meterX < 0 ? 180 : 0, g = p.meterY < 0 ? 180 : 0;
    for (int row = 0; row < p.yPoints && !at.failed(); ++row) {
        for (int col = 0; col < p.xPoints && !at.failed(); ++col) {
            GeneratedPoint point;
            point.lat = at.lat();
            point.lon = at.lon();
            const bool rowEnd = col == 0 || col == p.xPoints - 1;
            point.haltTime = p.curveDelay && rowEnd ? 1 : p.haltTime;
            point.autoTrigger = row == 0 && col == 0 ? 0 : p.autoTrigger;
            if (p.headingToFront) {
                // Even rows look along X and odd rows look back against it. The first point of
                // each later row looks along the Y step, 270 degrees from the X axis. Example with
                // rotation 0 and positive distances: row 0 gives 0, which is stored as 360; row 1
                // gives 180, and its first point gives 270.
                int h = row % 2 == 0 ? positiveModulo(p.rotation + f + 360, 360)
                                     : positiveModulo(p.rotation + f + 180, 360);
                if (col == 0)
                    h = row == 0 ? -1 : positiveModulo(p.rotation + g + 270, 360);
                // The very first point has no heading; elsewhere north is 360.
                point.headingCell = h < 0 ? 0 : (h == 0 ? 360 : h);
            }
            out.points.push_back(point);
            if (col < p.xPoints - 1) {
                const double sign = row % 2 == 0 ? 1 : -1;
                const double dLon = p.meterX * sx * at.eastMetre();
                const double dLat = p.meterX * sy * kMetreInDegrees;
                at.moveTo(at.lat() + sign * dLat, at.lon() + sign * dLon);
            }
        }
        // The Y step is the X direction turned 90 degrees counterclockwise, with north taking the
        // east part and east taking the negated north part. No step follows the last row.
        if (row < p.yPoints - 1 && !at.failed())
            at.moveTo(at.lat() + p.meterY * sx * kMetreInDegrees, at.lon() - p.meterY * sy * at.eastMetre());
    }
    return at.failed() ? refused(at.error()) : out;
}

Pattern GenerateCircle(double lat, double lon, const CircleParams &p)
{
    Pattern out;
    Walker centre(lat, lon);
    if (centre.failed())
        return refused(centre.error());
    GeneratedPoint poi;
    poi.lat = centre.lat();
    poi.lon = centre.lon();
    poi.type = 2;
    out.points.push_back(poi);
    for (int i = 0; i < p.points; ++i) {
        const double turn = double(p.arc) * i / p.points;
        // This is the math angle, truncated to whole degrees; clockwise subtracts the turn. With
        // rotation 0, 10 points and a 360-degree arc, i = 1 gives t = 54, which is compass 36
        // degrees.
        const int t = int(std::trunc(p.ccw ? 90 - p.rotation + turn : 90 - p.rotation - turn));
        const double east = p.radius * std::cos(DegToRad(t));
        const double north = p.radius * std::sin(DegToRad(t));
        const double dLat = north * kMetreInDegrees;
        // This first walker sits at the point's own latitude, so the east offset is scaled by the
        // cosine there and not at the centre.
        Walker at(lat + dLat, lon);
        if (at.failed())
            return refused(at.error());
        at.moveTo(lat + dLat, lon + east * at.eastMetre());
        if (at.failed())
            return refused(at.error());
        GeneratedPoint point;
        point.lat = at.lat();
        point.lon = at.lon();
        out.points.push_back(point);
    }
    // points[1] is the first ring point, because points[0] is the POI. With zero ring points
    // nothing is added.
    if (p.close && out.points.size() > 1)
        out.points.push_back(out.points[1]);
    return out;
}

Pattern GeneratePanorama(double lat, double lon, const PanoramaParams &p)
{
    Pattern out;
    const Walker at(lat, lon);
    if (at.failed())
        return refused(at.error());
    for (int i = 0; i < p.points; ++i) {
        // Headings are spread evenly from the offset: 8 points from 0 give 0, 45 … 315.
        // Counterclockwise mirrors them, so 45 becomes 315, and 0 is stored as 360.
        int h = int(std::trunc(p.offset + i * 360.0 / p.points));
        if (p.ccw)
            h = 360 - h;
        if (h > 360)
            h -= 360;
        if (h < 0)
            h += 360;
        if (h == 0)
            h = 360;
        GeneratedPoint point;
        point.lat = lat;
        point.lon = lon;
        point.heading = h;
        out.points.push_back(point);
    }
    return out;
}

std::optional<AutoTriggerRows> ConvertToAutoTrigger(double meterX, int xPoints, double triggerDistance)
{
    if (xPoints <= 2)
        return std::nullopt;
    return AutoTriggerRows{meterX * (xPoints - 1), 2, triggerDistance};
}

} // namespace missions
