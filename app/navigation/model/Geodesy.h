#pragma once

#include <QPoint>
#include <QString>

// Geodesic helpers of the map: angles in degrees, distances in metres.
namespace nav {

double DegToRad(double x);
double RadToDeg(double x);
// Great-circle distance, latitude before longitude.
double GetDistance(double lat1, double lon1, double lat2, double lon2);
// Direction from point 1 to point 2 as the mathematical angle (counter-clockwise
// from east) in (-180, 180]; 0 for coinciding points. A compass bearing is
// (90 - angle + 360) mod 360.
double GetBearing(double lat1, double lon1, double lat2, double lon2);

// The compass angle shown for a direction of GetBearing: whole degrees
// clockwise from north, 0..359.
int CompassAngle(double bearing);

// The map window's caption while the pointer is over the map, from its
// (translated) pattern "Imagesize (%dx%d) Position %f : %f  Distance: %.0fm
// (%.0d°)". A pattern whose placeholders differ from these is not used as a
// format: the untranslated one takes its place.
QString PointerCaption(const QString &pattern, int width, int height, double lat, double lon, double distance,
                       int angle);
extern const char *const kPointerCaptionPattern;

// End point of the 5-pixel heading needle from the centre (7, 7) of the 14 x 14
// aircraft marker; 0 degrees points up, 90 to the right.
QPoint HeadingNeedleEnd(int heading);

} // namespace nav
