/*
 * Projects positions onto a flat metre grid around a reference point and keeps them as a red track
 * that ages and fades, with both chart axes growing together. AddPosition takes the first fix as
 * reference and target, projects it and grows the axes. It then darkens, trims and blends older
 * points before appending the new one. SkyPlot keeps one point per satellite number. SatIndex maps
 * numbers to point indices, and SatAge counts ticks since each satellite's last report.
 */
#include "DeviationTrack.h"

#include "Geodesy.h"

#include <algorithm>
#include <cmath>

namespace nav {

QRgb BlendColor(QRgb a, QRgb b, int percent)
{
    auto channel = [percent](int ca, int cb) {
        // The sum is cut to its low byte: red 255 moving toward 177 at 5 percent gives 255 +
        // ceil(-3.9) = 252.
        return static_cast<int>(static_cast<unsigned char>(ca + static_cast<int>(std::ceil((cb - ca) * percent / 100.0))));
    };
    return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)));
}

QPointF DeviationTrack::ToMetres(double lon, double lat) const
{
    return {std::cos(DegToRad(RefLat)) * (lon - RefLon) / DegreesPerMetre, (lat - RefLat) / DegreesPerMetre};
}

void DeviationTrack::SetReference(double lon, double lat)
{
    RefLon = lon;
    RefLat = lat;
}

void DeviationTrack::SetTargetPosition(double lon, double lat)
{
    TargetLon = lon;
    TargetLat = lat;
}

// Grows by whole multiples of 5 so the axes stay symmetric and one growth
// step per position is enough for a slowly drifting fix.
void DeviationTrack::grow(double x, double y)
{
    auto growAxis = [](AxisRange &a, AxisRange &other, double v) {
        bool changed = false;
        if (v > a.Maximum) {
            // For a maximum of 5 and x = 12, the maximum becomes 5 + 5 * 2 = 15 and the minimum
            // -15. The step becomes 15 / 5 = 3, and all of it is copied to the other axis.
            a.Maximum += 5 * std::trunc(v / a.Maximum);
            a.Minimum = -a.Maximum;
            changed = true;
        } else if (v < a.Minimum) {
            a.Minimum -= 5 * std::trunc(v / a.Minimum);
            a.Maximum = -a.Minimum;
            changed = true;
        }
        if (changed) {
            other.Minimum = a.Minimum;
            other.Maximum = a.Maximum;
            a.Increment = std::trunc(a.Maximum) / 5;
            other.Increment = a.Increment;
        }
    };
    growAxis(Bottom, Left, x);
    growAxis(Left, Bottom, y);
}

bool DeviationTrack::AddPosition(int rate, double lon, double lat)
{
    if (!TrackingEnabled || lon == 0)
        return false;
    // A RefLon or TargetLon of zero means unset, so the first usable fix fills both.
    if (RefLon == 0)
        SetReference(lon, lat);
    if (TargetLon == 0)
        SetTargetPosition(lon, lat);
    CurLat = lat;
    CurLon = lon;
    const QPointF p = ToMetres(lon, lat);
    if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
        m_points.clear();
        return false;
    }
    grow(p.x(), p.y());

    // With 3 minutes at 3 positions per second the limit is 540. Once the track passes 420 points,
    // its oldest count - 420 points each lose 2 per channel, darkening on every call until they
    // are removed.
    const long long limit = static_cast<long long>(TimeRange) * rate * 60;
    const long long count = static_cast<long long>(m_points.size());
    if (count > limit - kFadePoints) {
        const long long fading = std::min(count, count - (limit - kFadePoints));
        for (long long i = 0; i < fading; ++i) {
            QRgb &c = m_points[i].Color;
            c = qRgb(std::max(qRed(c) - 2, 0), std::max(qGreen(c) - 2, 0), std::max(qBlue(c) - 2, 0));
        }
    }
    if (count > limit && !m_points.empty())
        m_points.erase(m_points.begin());

    const long long n = static_cast<long long>(m_points.size());
    if (n > kFreshPoints) {
        const long long m = std::min<long long>(n - kFreshPoints, kFreshPoints);
        // Blends m - 1 points just older than the newest 50 toward the ageing colour: with 60
        // points, indices 9 down to 1.
        for (long long i = n - kFreshPoints - 1; i >= n - kFreshPoints - (m - 1); --i)
            m_points[i].Color = BlendColor(m_points[i].Color, kAgeingColor, 5);
    }
    m_points.push_back({p.x(), p.y(), kTrackColor});
    return true;
}

void DeviationTrack::ResetGraph(bool useCurrent)
{
    if (useCurrent)
        SetReference(CurLon, CurLat);
    else
        SetReference(TargetLon, TargetLat);
    Bottom = AxisRange{};
    Left = AxisRange{};
    m_points.clear();
}

void DeviationTrack::Recenter(double x, double y)
{
    for (TrackPoint &p : m_points) {
        p.X -= x;
        p.Y -= y;
    }
    RefLat += y * DegreesPerMetre;
    RefLon += x / std::cos(DegToRad(RefLat)) * DegreesPerMetre;
}

QPointF SkyPosition(int elevation, int azimuth)
{
    // Elevation 90 lands at the centre and 0 on the horizon. Azimuth 0 gives angle 90, so north
    // points up.
    const double r = kSkyHorizon - elevation * kSkyHorizon / 90;
    const double a = DegToRad(90 - azimuth);
    return {r * std::cos(a), r * std::sin(a)};
}

SkyPlot::SkyPlot()
{
    SatIndex.fill(-1);
    SatAge.fill(0);
}

bool SkyPlot::AddSatellite(int number, int elevation, int azimuth, const QString &letter, const QColor &color,
                           const QString &hint, int systemNumber)
{
    if (number < 0 || number >= kSatellites)
        return false;
    const QPointF p = SkyPosition(elevation, azimuth);
    SatHints[number] = hint;
    if (SatIndex[number] < 0) {
        m_points.push_back({p.x(), p.y(), letter + QString::number(systemNumber), color});
        SatIndex[number] = static_cast<int>(m_points.size()) - 1;
    } else {
        SatPoint &s = m_points[SatIndex[number]];
        s.X = p.x();
        s.Y = p.y();
        s.Color = color;
    }
    // Age 0 keeps the point through the next Tick, which raises it to 1. A satellite not reported
    // again before the tick after that is removed.
    SatAge[number] = 0;
    return true;
}

void SkyPlot::Tick()
{
    for (int n = 0; n < kSatellites; ++n) {
        if (SatIndex[n] < 0 || SatAge[n] <= 0)
            continue;
        const int removed = SatIndex[n];
        m_points.erase(m_points.begin() + removed);
        // Points after the erased one move down by one, so their stored indices follow.
        for (int &i : SatIndex)
            if (i > removed)
                --i;
        SatIndex[n] = -1;
    }
    for (int &age : SatAge)
        ++age;
}

void SkyPlot::Clear()
{
    m_points.clear();
    SatIndex.fill(-1);
    SatAge.fill(0);
}

int SkyPlot::NumberAt(int index) const
{
    const auto it = std::find(SatIndex.begin(), SatIndex.end(), index);
    return index < 0 || it == SatIndex.end() ? -1 : static_cast<int>(it - SatIndex.begin());
}

RingLayout DistanceRings(double areaWidth, double areaHeight, const AxisRange &left, const AxisRange &bottom)
{
    RingLayout r;
    const int leftSteps = static_cast<int>(std::trunc(left.Range() / left.Increment));
    r.Dx = areaWidth / (left.Range() / left.Increment);
    r.Dy = areaHeight / (bottom.Range() / bottom.Increment);
    // Rings are half the left axis's steps (at least 2) plus one: -5..5 by 1 gives 10 steps and 6
    // rings.
    r.Count = std::max(2, leftSteps / 2) + 1;
    return r;
}

} // namespace nav
