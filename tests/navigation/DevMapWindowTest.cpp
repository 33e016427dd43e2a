// The deviation map window offscreen: what it draws, its buttons and menu,
// and the choices it keeps.
#include "navigation/windows/UDevMap.h"

#include "platform/Delay.h"
#include "platform/widgets/FormStorage.h"
#include "../support/PrivateUserFolders.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

constexpr double kDevLat = 48, kDevLon = 11;

// Shifts the reference longitude by a distance east, dividing by the cosine of the latitude
// because a degree of longitude spans fewer metres away from the equator; latNorth needs no such
// factor.
double lonEast(double metres) { return kDevLon + metres * nav::DegreesPerMetre / std::cos(kDevLat * M_PI / 180); }
double latNorth(double metres) { return kDevLat + metres * nav::DegreesPerMetre; }

// Each test gets a private temporary user folder, so the window's stored choices land there and no
// test sees another's, and platform delays run at a tenth of their length.
class DevMapWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        userFolders.emplace(dir.path());
        platform::SetDelayScale(0.1);
    }
    void TearDown() override
    {
        // Drops the user folders while the temporary directory still exists.
        userFolders.reset();
    }
    // Counts pixels of roughly this colour in a square around the point.
    static int pixelsNear(const QImage &img, QPointF at, QColor color, int radius = 4)
    {
        // Checks a square of (2 × radius + 1)² pixels, 81 for the default radius, skipping pixels
        // off the image; a pixel counts when each channel is within 40 of the colour.
        int n = 0;
        for (int y = int(at.y()) - radius; y <= int(at.y()) + radius; ++y)
            for (int x = int(at.x()) - radius; x <= int(at.x()) + radius; ++x) {
                if (!img.rect().contains(x, y))
                    continue;
                const QColor c = img.pixelColor(x, y);
                if (std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40 &&
                    std::abs(c.blue() - color.blue()) < 40)
                    ++n;
            }
        return n;
    }
    QTemporaryDir dir;
    std::optional<PrivateUserFolders> userFolders;
};

TEST_F(DevMapWindow, DrawsTheTrackInMetresAndTheSatellitesOnTheSkyPlot)
{
    TFDevMap w;
    EXPECT_EQ(w.windowTitle(), "Deviation map");
    EXPECT_EQ(w.TimeRange(), 3);
    EXPECT_TRUE(w.N5min->isChecked());
    w.show();
    // The sky plot's menu entry stays disabled until a satellite has been reported.
    EXPECT_FALSE(w.MenuShowSatellites->isEnabled());

    // The first position becomes the reference, so the track starts at the chart's origin.
    w.AddNavPosition(kDevLon, kDevLat);
    for (int i = 0; i <= 40; ++i)
        w.AddNavPosition(lonEast(i * 0.1), latNorth(i * 0.1));   // a line north-east to (4, 4)
    // Elevation 0 at azimuth 90 lies on the sky plot at (10, 0), the east end of its horizon.
    w.AddSatellite(12, 0, 90, "G", QColor(0, 255, 0), "GPS 12", 12);   // east on the horizon
    EXPECT_TRUE(w.MenuShowSatellites->isEnabled());
    const QImage img = w.Chart->grab().toImage();
    // Setting DEVMAP_SHOT saves a picture of the whole window for a look by eye; nothing is
    // checked on it.
    if (const QByteArray shot = qgetenv("DEVMAP_SHOT"); !shot.isEmpty())
        w.grab().save(QString::fromLocal8Bit(shot));

    // (2, 2) lies on the line from the origin to (4, 4); (-2, 2) lies well off it.
    EXPECT_GT(pixelsNear(img, w.Chart->FromMetres({2, 2}), Qt::red), 3);
    EXPECT_EQ(pixelsNear(img, w.Chart->FromMetres({-2, 2}), Qt::red), 0);
    EXPECT_GT(pixelsNear(img, w.Chart->FromSky({10, 0}), QColor(0, 255, 0)), 20);
    // The only satellite is at index 0 of the sky plot.
    EXPECT_EQ(w.Chart->SatelliteAt(w.Chart->FromSky({10, 0}).toPoint()), 0);

    // Hiding the sky plot from the menu.
    w.MenuShowSatellites->trigger();
    const QImage noSky = w.Chart->grab().toImage();
    EXPECT_EQ(pixelsNear(noSky, w.Chart->FromSky({10, 0}), QColor(0, 255, 0)), 0);
    // While the sky plot is hidden, new satellites are not taken at all.
    w.AddSatellite(13, 90, 0, "G", QColor(0, 255, 0), "GPS 13", 13);
    EXPECT_EQ(w.Sky().IndexOf(13), -1);

    // The timer ages out satellites that are not reported.
    w.Timer1Timer();
    w.Timer1Timer();
    EXPECT_TRUE(w.Sky().Points().empty());
}

TEST_F(DevMapWindow, RightClickRecentresResetButtonAndTimeRange)
{
    TFDevMap w;
    w.show();
    w.AddNavPosition(kDevLon, kDevLat);
    // The target lies 20 m south-west of the first position.
    w.SetTargetPosition(lonEast(-20), latNorth(-20));
    w.AddNavPosition(lonEast(1), latNorth(1));

    // The click lands on a whole pixel, so the expectations use the metres of that pixel, not
    // exactly (3, 4).
    const QPoint at = w.Chart->FromMetres({3, 4}).toPoint();
    const QPointF clicked = w.Chart->ToMetres(at);
    QTest::mouseClick(w.Chart, Qt::RightButton, {}, at);
    // Recentring moves the reference to the clicked point, so the first point, once at the origin,
    // now lies at minus the click.
    EXPECT_NEAR(w.Track().Points()[0].X, -clicked.x(), 1e-9);
    EXPECT_NEAR(w.Track().Points()[0].Y, -clicked.y(), 1e-9);
    EXPECT_NEAR(w.Track().RefLat, kDevLat + clicked.y() * nav::DegreesPerMetre, 1e-12);
    EXPECT_TRUE(w.Track().TrackingEnabled);
    // A left click does nothing.
    QTest::mouseClick(w.Chart, Qt::LeftButton, {}, at);
    EXPECT_NEAR(w.Track().Points()[0].X, -clicked.x(), 1e-9);

    // Right button on the reset: the reference goes to the target.
    QTest::mouseClick(w.BResetGraph, Qt::RightButton);
    EXPECT_TRUE(w.Track().Points().empty());
    EXPECT_EQ(w.Track().RefLon, lonEast(-20));
    // Left button: to the current position.
    QTest::mouseClick(w.BResetGraph, Qt::LeftButton);
    // The current position is the last one added, 1 m north-east.
    EXPECT_EQ(w.Track().RefLon, lonEast(1));
    EXPECT_EQ(w.Track().RefLat, latNorth(1));

    w.AddNavPosition(lonEast(2), latNorth(2));
    // Changing the time range also clears the track and puts the reference at the current
    // position.
    w.N10min->trigger();
    EXPECT_EQ(w.TimeRange(), 10);
    EXPECT_TRUE(w.N10min->isChecked());
    EXPECT_FALSE(w.N5min->isChecked());
    EXPECT_TRUE(w.Track().Points().empty());
    EXPECT_EQ(w.Track().RefLon, lonEast(2));
}

TEST_F(DevMapWindow, KeepsTimeRangeAndSatelliteChoiceInSectionDevMap)
{
    {
        TFDevMap w;
        w.show();
        w.N15min->trigger();
        // No satellite was added, so the entry is enabled by hand before the trigger turns the sky
        // plot off.
        w.MenuShowSatellites->setEnabled(true);
        w.MenuShowSatellites->trigger();
        w.hide();
    }
    platform::TFormStorage storage("DevMap");
    EXPECT_EQ(storage.ReadInteger("PopupMenu1.Tag"), 15);
    TFDevMap again;
    EXPECT_EQ(again.TimeRange(), 15);
    EXPECT_TRUE(again.N15min->isChecked());
    EXPECT_FALSE(again.N5min->isChecked());
    EXPECT_FALSE(again.MenuShowSatellites->isChecked());
}

} // namespace
