// The mission list where it meets the map window and the hub, as the start
// wires them.
#include "StartupFixture.h"

#include "hub/model/HubNeeds.h"
#include "missions/windows/USimulator.h"
#include "missions/windows/UWPGenerator.h"
#include "missions/windows/UWaypointList.h"
#include "navigation/model/NavNeeds.h"
#include "navigation/windows/UNav.h"

#include "platform/widgets/Gauges.h"
#include "../support/WaitUntil.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace {

using MissionWiring = StartupFixture;

TEST_F(MissionWiring, TheListMeetsTheMapAndTheHub)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    // Points go to the map's target point.
    FNav->TargetPointLat = 48.25;
    FNav->TargetPointLon = 11.5;
    startup::Built(FWaypointList)->AddPresetPoint(1);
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

TEST_F(MissionWiring, TheGeneratorWalksTheMapsTargetAndDrawsItsOverlay)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    FNav->resize(1000, 700);
    FNav->show();
    ASSERT_TRUE(FNav->CreateMap(48.0, 11.0, 2000, 1500));
    // "Generator..." opens it on "Area"; the first click on the map arms it.
    startup::Built(FWPGenerator)->PageControl1->setCurrentWidget(FWPGenerator->TabPano);
    FNav->Generator1Click();
    EXPECT_TRUE(FWPGenerator->isVisible());
    EXPECT_EQ(FWPGenerator->PageControl1->currentWidget(), FWPGenerator->TabGrid);
    EXPECT_FALSE(FWPGenerator->BGenerate->isEnabled());
    EXPECT_FALSE(nav::Needs().GeneratorArmed());
    FNav->Image1MouseDown(Qt::LeftButton, QPoint(200, 150), Qt::NoModifier);
    EXPECT_TRUE(FWPGenerator->BGenerate->isEnabled());
    EXPECT_TRUE(nav::Needs().GeneratorArmed());

    // An area from the map's target point; the target comes back.
    FNav->TargetPointLat = 48.001;
    FNav->TargetPointLon = 11.002;
    FWPGenerator->BGenerate->click();
    EXPECT_EQ(FWaypointList->PointCount(), 12);
    EXPECT_EQ(FWaypointList->Cell(1, missions::ColLatitude), "48.001");
    EXPECT_EQ(FNav->TargetPointLat, 48.001);
    EXPECT_EQ(FNav->TargetPointLon, 11.002);

    // "Draw Grid": the map takes the values, ticks "Show Grid" and draws.
    FNav->ShowGrid1->setChecked(false);
    FWPGenerator->FormPaint();
    FWPGenerator->EGridWidth->setValue(50);
    FWPGenerator->BDrawGrid->click();
    EXPECT_TRUE(FNav->ShowGrid1->isChecked());
    EXPECT_EQ(FNav->GridSettings.GridWidth, 50);
    EXPECT_EQ(FNav->GridSettings.GridCenterY, 48.001);
    const QImage &overlay = FNav->ImageGrid->Picture();
    int drawn = 0;
    for (int y = 0; y < overlay.height(); y += 3)
        for (int x = 0; x < overlay.width(); x += 3)
            drawn += qAlpha(overlay.pixel(x, y)) != 0;
    EXPECT_GT(drawn, 100);

    // "Create Map" on the page "New Map" makes the black map there.
    FWPGenerator->ELat->setValue(60);
    FWPGenerator->ELon->setValue(10);
    FWPGenerator->BCreateMapClick();
    EXPECT_EQ(FWaypointList->PointCount(), 0);
    EXPECT_NEAR(FNav->Map.MapCorners[1], 60 + 150 * 8.9992800576e-6, 1e-6);

    // The map's "Draw Grid..." opens the page "Draw Grid"; closing the map hides the generator.
    FWPGenerator->PageControl1->setCurrentWidget(FWPGenerator->TabGrid);
    FNav->DrawGrid1->trigger();
    ASSERT_TRUE(waitUntil([] { return FWPGenerator->PageControl1->currentWidget() == FWPGenerator->TabDrawGrid; }, 10000));
    EXPECT_TRUE(FWPGenerator->isVisible());
    startup::Built(FSimulator)->show();
    FNav->close();
    EXPECT_FALSE(FWPGenerator->isVisible());
    EXPECT_FALSE(FSimulator->isVisible());
}

TEST_F(MissionWiring, ClosingTheMapHidesTheList)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    FNav->show();
    startup::Built(FWaypointList)->show();
    ASSERT_TRUE(FWaypointList->isVisible());
    FNav->close();
    EXPECT_FALSE(FWaypointList->isVisible());
}

} // namespace
