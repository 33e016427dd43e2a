// The deviation map's rules without a window: the track in metres with its
// growing axes, fading and ageing, the sky plot and the distance rings.
#include "navigation/model/DeviationTrack.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace nav;

namespace {
constexpr double kLat = 48, kLon = 11;
// kRed is the colour a new track point gets.
constexpr QRgb kRed = kTrackColor;
} // namespace

TEST(DeviationTrack, FirstPositionBecomesReferenceAndTargetAndLiesAtTheOrigin)
{
    DeviationTrack t;
    // AddNavPosition returns true when the position is plotted.
    ASSERT_TRUE(t.AddNavPosition(kLon, kLat));
    ASSERT_EQ(t.Points().size(), 1u);
    EXPECT_EQ(t.Points()[0].X, 0);
    EXPECT_EQ(t.Points()[0].Y, 0);
    EXPECT_EQ(t.RefLon, kLon);
    EXPECT_EQ(t.RefLat, kLat);
    EXPECT_EQ(t.TargetLon, kLon);
    EXPECT_EQ(t.CurLat, kLat);

    // A target already given is kept.
    DeviationTrack u;
    u.SetTargetPosition(12, 49);
    u.AddNavPosition(kLon, kLat);
    EXPECT_EQ(u.TargetLon, 12);
}

TEST(DeviationTrack, AxesGrowInStepsOfFiveAndStaySymmetric)
{
    // Each case starts from the default axes of ±5 and adds one position; the expected maxima
    // follow max + 5 × trunc(|value| / max), with the step a fifth of the maximum, and both axes
    // share one range.
    struct Case {
        double x, y;               // metres of the second position
        AxisRange bottom, left;    // afterwards
    };
    // For example x = 12: 5 + 5 × trunc(2.4) = 15, step 3; y = -7: 5 + 5 × trunc(1.4) = 10.
    const Case cases[] = {
        {1, 1, {-5, 5, 1}, {-5, 5, 1}},
        {12, 0, {-15, 15, 3}, {-15, 15, 3}},
        {-12, 0, {-15, 15, 3}, {-15, 15, 3}},
        {0, 23, {-25, 25, 5}, {-25, 25, 5}},
        {0, -7, {-10, 10, 2}, {-10, 10, 2}},
        {7, 23, {-20, 20, 4}, {-20, 20, 4}},   // x to 10, then y: 10 + 5 * trunc(2.3)
    };
    for (const Case &c : cases) {
        DeviationTrack t;
        t.AddNavPosition(kLon, kLat);
        const double lon = kLon + c.x * DegreesPerMetre / std::cos(kLat * M_PI / 180);
        const double lat = kLat + c.y * DegreesPerMetre;
        t.AddNavPosition(lon, lat);
        EXPECT_EQ(t.Bottom, c.bottom) << c.x << "," << c.y;
        EXPECT_EQ(t.Left, c.left) << c.x << "," << c.y;
    }

    // One step can leave the point outside; the next position grows further.
    DeviationTrack t;
    // Starting at ±10, x = 23 gives 10 + 5 × trunc(2.3) = 20, still short of 23; the next position
    // gives 20 + 5 × trunc(1.15) = 25.
    t.Bottom = t.Left = {-10, 10, 2};
    t.AddNavPosition(kLon, kLat);
    const double lon23 = kLon + 23 * DegreesPerMetre / std::cos(kLat * M_PI / 180);
    t.AddNavPosition(lon23, kLat);
    EXPECT_EQ(t.Bottom.Maximum, 20);
    t.AddNavPosition(lon23, kLat);
    EXPECT_EQ(t.Bottom.Maximum, 25);
}

TEST(DeviationTrack, TenThousandthOfADegreeEastAtLatitude48)
{
    DeviationTrack t;
    t.AddNavPosition(kLon, kLat);
    t.AddNavPosition(kLon + 0.0001, kLat);
    EXPECT_NEAR(t.Points()[1].X, 7.4354, 1e-3);
    EXPECT_NEAR(t.Points()[1].Y, 0, 1e-9);
    // 7.4354 m is past the default 5, so the axes grow once: 5 + 5 × trunc(1.49) = 10.
    EXPECT_EQ(t.Bottom, (AxisRange{-10, 10, 2}));
    EXPECT_EQ(t.Left, (AxisRange{-10, 10, 2}));
}

// With TimeRange 1 and three positions a second, the track holds 181 points, 3 × 60 + 1; past that
// each new point drops the oldest.
TEST(DeviationTrack, OneMinuteAtRateThreeKeeps181PointsFadingAndAgeingTheOldest)
{
    DeviationTrack t;
    t.TimeRange = 1;
    auto add = [&](int i) { t.AddPosition(3, kLon + i * 1e-7, kLat); };
    int i = 0;
    for (; i < 53; ++i)
        add(i);
    // The newest 50 keep their colour; ageing blends 5 % toward (177, 177, 0).
    EXPECT_EQ(t.Points()[1].Color, qRgb(252, 9, 0));
    EXPECT_EQ(t.Points()[2].Color, kRed);
    EXPECT_EQ(t.Points()[0].Color, kRed);
    for (; i < 61; ++i)
        add(i);
    EXPECT_EQ(t.Points()[0].Color, kRed);   // 60 points before the call: no fading yet
    add(i++);
    EXPECT_EQ(t.Points()[0].Color, qRgb(253, 0, 0));   // found 61 points: the oldest one darker by 2
    add(i++);
    EXPECT_EQ(t.Points()[0].Color, qRgb(251, 0, 0));   // found 62: the oldest two
    for (; i < 181; ++i)
        add(i);
    // 181 positions have been added here, filling the track exactly.
    EXPECT_EQ(t.Points().size(), 181u);
    const double oldest = t.Points()[0].X;
    add(i++);
    EXPECT_EQ(t.Points().size(), 181u);
    // The oldest point is now the next one added, which lies a little further east.
    EXPECT_GT(t.Points()[0].X, oldest);
    EXPECT_EQ(t.Points().back().Color, kRed);
}

TEST(DeviationTrack, BlendColorRoundsTheStepUpPerChannel)
{
    // The step from a toward b is rounded up as a signed value in each channel; only the low 24
    // bits are compared, so alpha is ignored.
    struct Case { QRgb a, b; int percent; QRgb expected; };
    // Red 255 to 177 at 5 %: -3.9 rounds up to -3, giving 252; green 0 to 177: 8.85 rounds up to
    // 9.
    const Case cases[] = {
        {kRed, kAgeingColor, 5, qRgb(252, 9, 0)},
        {qRgb(0, 0, 0), qRgb(255, 255, 255), 50, qRgb(128, 128, 128)},
        {qRgb(255, 255, 255), qRgb(0, 0, 0), 50, qRgb(128, 128, 128)},
        {qRgb(10, 20, 30), qRgb(10, 20, 30), 5, qRgb(10, 20, 30)},
        {qRgb(10, 20, 30), qRgb(200, 100, 0), 100, qRgb(200, 100, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BlendColor(c.a, c.b, c.percent) & 0xFFFFFF, c.expected & 0xFFFFFF) << c.percent;
}

TEST(DeviationTrack, ResetRecentreAndPositionsWithoutFix)
{
    DeviationTrack t;
    t.AddNavPosition(kLon, kLat);
    // 10.5 m north grows the axes to 5 + 5 × trunc(2.1) = 15.
    t.AddNavPosition(kLon, kLat + 10.5 * DegreesPerMetre);
    EXPECT_EQ(t.Left.Maximum, 15);

    // A right click at (3, 4) metres.
    const double refLat = t.RefLat;
    // Every point shifts by minus the click: the point at 10.5 m north moves to 6.5.
    t.Recenter(3, 4);
    EXPECT_NEAR(t.Points()[0].X, -3, 1e-9);
    EXPECT_NEAR(t.Points()[0].Y, -4, 1e-9);
    EXPECT_NEAR(t.Points()[1].Y, 6.5, 1e-9);
    EXPECT_NEAR(t.RefLat, refLat + 4 * DegreesPerMetre, 1e-12);
    // The new reference longitude uses the cosine of the new reference latitude.
    EXPECT_NEAR(t.RefLon, kLon + 3 / std::cos((refLat + 4 * DegreesPerMetre) * M_PI / 180) * DegreesPerMetre, 1e-12);

    // A board without a fix reports longitude 0: nothing is plotted.
    EXPECT_FALSE(t.AddNavPosition(0, 0));
    EXPECT_EQ(t.Points().size(), 2u);
    // A rejected position leaves the current position unchanged.
    EXPECT_EQ(t.CurLat, kLat + 10.5 * DegreesPerMetre);

    // ResetGraph(true) clears the points, puts the reference at the current position and returns
    // the axes to their default; ResetGraph(false) puts the reference at the target.
    t.ResetGraph(true);
    EXPECT_TRUE(t.Points().empty());
    EXPECT_EQ(t.RefLat, kLat + 10.5 * DegreesPerMetre);
    EXPECT_EQ(t.Left, AxisRange{});
    t.SetTargetPosition(12, 49);
    t.ResetGraph(false);
    EXPECT_EQ(t.RefLon, 12);
    EXPECT_EQ(t.RefLat, 49);

    // During a re-centring positions are not taken.
    t.TrackingEnabled = false;
    EXPECT_FALSE(t.AddNavPosition(kLon, kLat));
    EXPECT_TRUE(t.Points().empty());
}

TEST(SkyPlot, PositionsByElevationAndAzimuth)
{
    struct Case { int elevation, azimuth; double x, y; };
    // The distance from the centre is 10 × (90 − elevation) / 90, drawn at the azimuth clockwise
    // from north: elevation 45 at azimuth 180 is 5 south, (0, -5).
    const Case cases[] = {{90, 0, 0, 0}, {0, 90, 10, 0}, {0, 0, 0, 10}, {45, 180, 0, -5}, {0, 270, -10, 0}};
    for (const Case &c : cases) {
        const QPointF p = SkyPosition(c.elevation, c.azimuth);
        EXPECT_NEAR(p.x(), c.x, 1e-6) << c.elevation << "/" << c.azimuth;
        EXPECT_NEAR(p.y(), c.y, 1e-6) << c.elevation << "/" << c.azimuth;
    }
}

TEST(SkyPlot, UnreportedSatelliteGoesAtTheSecondTickAndIndicesStayRight)
{
    SkyPlot s;
    // Numbers from 0 to 255 are accepted; 256 and -1 are refused and add nothing.
    EXPECT_TRUE(s.AddSatellite(3, 10, 0, "G", Qt::green, "three", 3));
    EXPECT_TRUE(s.AddSatellite(7, 20, 0, "R", Qt::blue, "seven", 1));
    EXPECT_TRUE(s.AddSatellite(255, 30, 0, "E", Qt::cyan, "last", 12));
    EXPECT_FALSE(s.AddSatellite(256, 30, 0, "E", Qt::cyan, "out", 13));
    EXPECT_FALSE(s.AddSatellite(-1, 30, 0, "E", Qt::cyan, "out", 13));
    ASSERT_EQ(s.Points().size(), 3u);

    s.Tick();
    EXPECT_EQ(s.Points().size(), 3u);
    // 7 moves and is recoloured, its label stays; 255 is reported too.
    s.AddSatellite(7, 90, 0, "X", Qt::red, "seven again", 9);
    s.AddSatellite(255, 30, 0, "E", Qt::cyan, "last", 12);
    s.Tick();
    ASSERT_EQ(s.Points().size(), 2u);
    // Satellite 3 was not reported since the first tick and is gone; the remaining satellites move
    // down an index.
    EXPECT_EQ(s.IndexOf(3), -1);
    EXPECT_EQ(s.IndexOf(7), 0);
    EXPECT_EQ(s.IndexOf(255), 1);
    EXPECT_EQ(s.Points()[0].Label, "R1");
    EXPECT_EQ(s.Points()[0].Color, QColor(Qt::red));
    EXPECT_NEAR(s.Points()[0].X, 0, 1e-9);
    EXPECT_EQ(s.Points()[1].Label, "E12");
    EXPECT_EQ(s.NumberAt(1), 255);
    EXPECT_EQ(s.HintOf(7), "seven again");

    s.Tick();
    EXPECT_TRUE(s.Points().empty());
    // NumberAt returns -1 for an index past the end.
    EXPECT_EQ(s.NumberAt(0), -1);
}

TEST(DistanceRings, OneRingBeyondTheAxesEnd)
{
    // The ring spacing is a tenth of the width and height: 500 × 400 gives 50 and 40; the default
    // axes and ±10 axes both give six rings.
    const RingLayout r = DistanceRings(500, 400, AxisRange{}, AxisRange{});
    EXPECT_DOUBLE_EQ(r.Dx, 50);
    EXPECT_DOUBLE_EQ(r.Dy, 40);
    EXPECT_EQ(r.Count, 6);
    const RingLayout g = DistanceRings(600, 600, AxisRange{-10, 10, 2}, AxisRange{-10, 10, 2});
    EXPECT_DOUBLE_EQ(g.Dx, 60);
    EXPECT_EQ(g.Count, 6);
}
