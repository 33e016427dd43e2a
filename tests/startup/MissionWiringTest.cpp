// The mission list where it meets the map window and the hub, as the start
// wires them.
#include "StartupFixture.h"

#include "hub/model/HubNeeds.h"
#include "missions/windows/UWaypointList.h"
#include "navigation/model/NavNeeds.h"
#include "navigation/windows/UNav.h"

#include <QAction>
#include <QToolButton>

namespace {

using MissionWiring = StartupFixture;

TEST_F(MissionWiring, TheListMeetsTheMapAndTheHub)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    // Points go to the map's target point.
    FNav->TargetPointLat = 48.25;
    FNav->TargetPointLon = 11.5;
    FWaypointList->AddPresetPoint(1);
    FWaypointList->AddPresetPoint(2);
    FNav->TargetPointLat = 48.26;
    FWaypointList->AddPresetPoint(1);
    EXPECT_EQ(FWaypointList->Cell(1, missions::ColLatitude), "48.25");
    EXPECT_EQ(FWaypointList->Cell(1, missions::ColLongitude), "11.5");

    // The map's waypoint labels read the flown points' cells.
    const std::optional<nav::WaypointCells> second = nav::Needs().WaypointCellsOf(2);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->name, "P3");
    EXPECT_EQ(second->speed, "30");
    EXPECT_FALSE(nav::Needs().WaypointCellsOf(3).has_value());
    FWaypointList->ColorDialogColor = QColor(Qt::red);
    EXPECT_EQ(nav::Needs().MissionLabelColor(), QColor(Qt::red));

    // The flight estimate measures the legs on the earth: 0.01 degrees of
    // latitude are about 1112 m.
    FWaypointList->UpdateTotals();
    EXPECT_EQ(FWaypointList->LTotalLength->text(), "1111 m");

    // The hub reveals the memory-card items.
    EXPECT_TRUE(FWaypointList->BSaveToSD->isHidden());
    hub::Needs().ShowSaveToSdItems();
    EXPECT_TRUE(FWaypointList->SaveToSDcard1->isVisible());
    EXPECT_TRUE(FWaypointList->TrennerN7->isVisible());
    EXPECT_FALSE(FWaypointList->BSaveToSD->isHidden());

    // A loaded mission's first point becomes the map's stored position.
    const QString wpl = dir.filePath("m.wpl");
    QFile f(wpl);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\r\nFileVersion=4\r\nNumberOfWaypoints=1\r\n[Point1]\r\nLatitude=47.1\r\nLongitude=9.5\r\n");
    f.close();
    FWaypointList->LoadFromFile(wpl);
    EXPECT_EQ(FNav->Menu_GPSLat->text(), "Lat: 47.1");
    EXPECT_EQ(FNav->Menu_GPSLon->text(), "Lon: 9.5");
    EXPECT_EQ(dialogs.last()->text, "1 waypoints read from file.");
}

} // namespace
