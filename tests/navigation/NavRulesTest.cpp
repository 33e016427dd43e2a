// The map window's rules that need no window: the data-link watchdog, the
// waypoint labels, the geodesic helpers, the heading needle and the map scale.
#include "navigation/model/Geodesy.h"
#include "navigation/model/LinkWatchdog.h"
#include "navigation/model/MapScale.h"
#include "navigation/model/WaypointLabels.h"

#include <gtest/gtest.h>

using namespace nav;

// Sixteen ticks with no frame: the first two show Ok, ticks 2 to 13 keep what is shown, and ticks
// 14 and 15 show Err, with Count then held at kHeldLost.
TEST(LinkWatchdog, ReportsTheLinkLostOnTheFifteenthTickAndGoodOnTheFirstAfterAFrame)
{
    using Show = LinkWatchdog::Show;
    LinkWatchdog w;
    std::vector<Show> shown;
    for (int i = 0; i < 16; ++i)
        shown.push_back(w.Tick(0));
    EXPECT_EQ(shown[0], Show::Ok);     // before any frame: the form's WAIT is replaced at once
    EXPECT_EQ(shown[1], Show::Ok);
    for (int i = 2; i < 14; ++i)
        EXPECT_EQ(shown[std::size_t(i)], Show::Keep) << i;
    EXPECT_EQ(shown[14], Show::Err);
    EXPECT_EQ(shown[15], Show::Err);
    EXPECT_EQ(w.Count, LinkWatchdog::kHeldLost);

    w.Reset();
    // After Reset a nonzero tick argument, here 0x10, shows RxOnly, while a zero argument after
    // another Reset shows Ok.
    EXPECT_EQ(w.Tick(0x10), Show::RxOnly);
    w.Reset();
    EXPECT_EQ(w.Tick(0), Show::Ok);
}

TEST(WaypointLabels, BeepsWhenTheBoardMovesOnFromAWaypoint)
{
    // Waypoint 0 at the start is no change; reaching waypoint 1 changes without a beep, moving on
    // from 2 to 3 beeps, dropping back to 0 changes and beeps, and a repeated 0 is no change.
    WaypointTracker t;
    EXPECT_FALSE(t.Update(0).changed);
    const auto first = t.Update(1);
    EXPECT_TRUE(first.changed);
    EXPECT_FALSE(first.beep);
    t.Update(2);
    const auto next = t.Update(3);
    EXPECT_TRUE(next.beep);
    const auto done = t.Update(0);
    EXPECT_TRUE(done.changed);
    EXPECT_TRUE(done.beep);
    EXPECT_FALSE(t.Update(0).changed);
    EXPECT_EQ(WaypointInfoText(3, 12), "3/12");
}

TEST(WaypointLabels, SpeedAndClimbCells)
{
    struct Case {
        QString cell;
        std::optional<QString> speed, climb;
    };
    // Only 255 gives a named climb text, while both 255 and 248 give named speed texts; other
    // numbers read as tenths, so 247 gives 24.7 and 30 gives 3; zero gives empty text; a negative
    // number keeps its speed but has empty climb; an empty cell has no speed; a non-number gives
    // neither.
    const Case cases[] = {
        {"255", QString("POTI1"), QString("AUTO")},
        {"248", QString("POTI8"), QString("24.8")},
        {"247", QString("24.7"), QString("24.7")},
        {"25", QString("2.5"), QString("2.5")},
        {"30", QString("3"), QString("3")},
        {"0", QString(""), QString("")},
        {"-5", QString("-0.5"), QString("")},
        {"", std::nullopt, QString("")},
        {"x", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WaypointSpeedText(c.cell), c.speed) << c.cell.toStdString();
        EXPECT_EQ(WaypointClimbText(c.cell), c.climb) << c.cell.toStdString();
    }
}

TEST(Geodesy, BearingsAndDistances)
{
    // The expected angles are 0 where only the fourth argument grows, 90 where only the third
    // grows and 180 where the fourth falls; equal points give exactly 0.
    EXPECT_NEAR(GetBearing(0, 0, 0, 1), 0, 1e-9);
    EXPECT_NEAR(GetBearing(0, 0, 1, 0), 90, 1e-6);
    EXPECT_NEAR(GetBearing(0, 0, 0, -1), 180, 1e-6);
    EXPECT_EQ(GetBearing(47.5, 11.2, 47.5, 11.2), 0);
    // The caller's compass bearing of due north.
    EXPECT_NEAR(std::fmod(90 - GetBearing(0, 0, 1, 0) + 360, 360), 0, 1e-6);

    // A step of one minute in the first coordinate is expected as about 1853.16 metres, to within
    // a centimetre.
    EXPECT_NEAR(GetDistance(47, 11, 47 + 1.0 / 60, 11), 1853.16, 0.01);
    // Coinciding points: the cosine may round past 1.
    for (double lat : {0.0, 47.123456789, -33.9, 89.9999})
        EXPECT_EQ(GetDistance(lat, 11.5, lat, 11.5), 0) << lat;
    EXPECT_NEAR(RadToDeg(DegToRad(123.0)), 123.0, 1e-12);
}

TEST(Geodesy, PointerCaptionAndCompassAngle)
{
    // The expected values match 90 minus the angle, wrapped into 0 to 360 and rounded: -90 gives
    // 180, and 89.6 gives 0.4, which rounds to 0.
    EXPECT_EQ(CompassAngle(90), 0);
    EXPECT_EQ(CompassAngle(0), 90);
    EXPECT_EQ(CompassAngle(180), 270);
    EXPECT_EQ(CompassAngle(-90), 180);
    EXPECT_EQ(CompassAngle(89.6), 0);

    // The built-in pattern gives the size, the position with six decimals, the distance rounded to
    // whole metres and the angle with a degree sign.
    const QString plain = QString::fromLatin1(kPointerCaptionPattern);
    EXPECT_EQ(PointerCaption(plain, 800, 600, 47.5, 11.25, 0, 0),
              QString("Imagesize (800x600) Position 47.500000 : 11.250000  Distance: 0m (0") + QChar(0xB0) + ")");
    // A translation with the same placeholders in the same order is used as the format, and 1234.6
    // rounds to 1235.
    EXPECT_EQ(PointerCaption("Bild %dx%d bei %f/%f: %.0fm %.0d Grad", 8, 6, 1, 2, 1234.6, 45),
              "Bild 8x6 bei 1.000000/2.000000: 1235m 45 Grad");
    // A translation with other placeholders is not used as a format.
    for (const char *bad : {"%s %d %d %f %f %.0f %.0d", "%d %d %f %f %.0f", "%d %d %f %f %.0f %.0d %n", "%d%d%f%f%.0f%.0f"})
        EXPECT_EQ(PointerCaption(bad, 1, 2, 3, 4, 5, 6),
                  QString("Imagesize (1x2) Position 3.000000 : 4.000000  Distance: 5m (6") + QChar(0xB0) + ")")
            << bad;
}

TEST(Geodesy, HeadingNeedleEnds)
{
    // The needle ends at the top for 0, to the right for 90, at the bottom for 180 and to the left
    // for 270.
    EXPECT_EQ(HeadingNeedleEnd(0), QPoint(7, 2));
    EXPECT_EQ(HeadingNeedleEnd(90), QPoint(11, 6));
    EXPECT_EQ(HeadingNeedleEnd(180), QPoint(7, 11));
    EXPECT_EQ(HeadingNeedleEnd(270), QPoint(2, 7));
}

TEST(MapScale, ConversionsAndMarkers)
{
    MapScale m;
    // top-right, top-left, bottom-right, bottom-left: lon, lat
    m.MapCorners = {12.0, 48.0, 10.0, 48.0, 12.0, 47.0, 10.0, 47.0};
    // Two degrees of longitude on 800 pixels and one degree of latitude on 400 pixels give 400
    // pixels per degree each way.
    m.UpdateMapScale(800, 400);
    EXPECT_DOUBLE_EQ(m.PixPerDegX, 400);
    EXPECT_DOUBLE_EQ(m.PixPerDegY, 400);
    // Traced: (11 − 10) × 400 = 400 across and (48 − 47.5) × 400 = 200 down from the top edge.
    EXPECT_EQ(m.GeoToMapPixel(11.0, 47.5), QPointF(400, 200));
    EXPECT_EQ(m.MapPixelToGeo(400, 200, 400), QPointF(11.0, 47.5));
    // The rectangle's origin is added and the last two arguments are subtracted: 400 + 5 − 6 = 399
    // and 200 + 3 − 6 = 197.
    EXPECT_EQ(m.MarkerPosition(QRect(5, 3, 800, 400), 11.0, 47.5, 6, 6), QPoint(399, 197));

    // Corners without extent give no scale rather than an endless one.
    MapScale flat;
    flat.UpdateMapScale(800, 400);
    // With no corners set the scale stays 0, and the marker falls back to minus its last two
    // arguments.
    EXPECT_EQ(flat.PixPerDegX, 0);
    EXPECT_EQ(flat.MarkerPosition(QRect(0, 0, 800, 400), 31.1, 29.9, 7, 7), QPoint(-7, -7));

    // A position far off a very fine map stays a pixel position, off the map.
    MapScale fine;
    fine.MapCorners = {1e-9, 1e-9, 0, 1e-9, 1e-9, 0, 0, 0};
    fine.UpdateMapScale(800, 400);
    const QPoint far = fine.MarkerPosition(QRect(0, 0, 800, 400), 179.0, -89.0, 7, 7);
    // The pixel position lies far outside the map and comes back capped at 1000000 on each axis.
    EXPECT_EQ(far, QPoint(1000000, 1000000));
}
