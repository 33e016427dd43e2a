#include "Geodesy.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace nav {

namespace {
// The board software's value of pi, kept so distances agree with it.
constexpr double kPi = 3.141592654;
}

double DegToRad(double x) { return x * kPi / 180; }
double RadToDeg(double x) { return x * 180 / kPi; }

double GetDistance(double lat1, double lon1, double lat2, double lon2)
{
    // The cosine formula leaves a few centimetres for one point near the poles.
    if (lat1 == lat2 && lon1 == lon2)
        return 0;
    const double p1 = DegToRad(lat1), p2 = DegToRad(lat2);
    double c = std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(DegToRad(lon1 - lon2));
    // Rounding lets c pass 1 for (nearly) coinciding points.
    c = std::clamp(c, -1.0, 1.0);
    return RadToDeg(std::acos(c)) * 60 * 1853.159616;
}

double GetBearing(double lat1, double lon1, double lat2, double lon2)
{
    if (lat1 == lat2 && lon1 == lon2)
        return 0;
    const double p1 = DegToRad(lat1), p2 = DegToRad(lat2), dl = DegToRad(lon2 - lon1);
    const double y = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
    const double x = std::sin(dl) * std::cos(p2);
    return RadToDeg(std::atan2(y, x));
}

int CompassAngle(double bearing)
{
    // Rounded to single precision before the truncation, as it was shown.
    const float turned = float(90 - bearing);
    return (int(std::trunc(turned)) + 360) % 360;
}

const char *const kPointerCaptionPattern = "Imagesize (%dx%d) Position %f : %f  Distance: %.0fm (%.0d\xB0)";

QString PointerCaption(const QString &pattern, int width, int height, double lat, double lon, double distance,
                       int angle)
{
    static const QRegularExpression placeholder(QStringLiteral("%(\\.0)?[df]"));
    static const QStringList expected = {"%d", "%d", "%f", "%f", "%.0f", "%.0d"};
    const QStringList values = {QString::number(width), QString::number(height), QString::asprintf("%f", lat),
                                QString::asprintf("%f", lon), QString::asprintf("%.0f", distance),
                                QString::number(angle)};
    auto fill = [&](const QString &p) -> std::optional<QString> {
        QString out;
        qsizetype from = 0;
        int n = 0;
        for (auto it = placeholder.globalMatch(p); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString text = p.mid(from, m.capturedStart() - from);
            if (n >= expected.size() || m.captured() != expected[n] || text.contains(QLatin1Char('%')))
                return std::nullopt;
            out += text + values[n++];
            from = m.capturedEnd();
        }
        // Any other conversion is not ours to fill.
        const QString rest = p.mid(from);
        if (n != expected.size() || rest.contains(QLatin1Char('%')))
            return std::nullopt;
        return out + rest;
    };
    if (auto filled = fill(pattern))
        return *filled;
    return *fill(QString::fromLatin1(kPointerCaptionPattern));
}

QPoint HeadingNeedleEnd(int heading)
{
    // Single precision with pi as 3.1415, as the marker was always drawn.
    const float a = float(heading) * 3.1415f / 180.0f;
    const int x = int(std::trunc(7.0 + 5.0 * std::sin(double(a))));
    const int y = int(std::trunc(7.0 - 5.0 * std::cos(double(a))));
    return {x, y};
}

} // namespace nav
