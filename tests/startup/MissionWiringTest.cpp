// The mission list where it meets the map window and the hub, as the start
// wires them.
#include "StartupFixture.h"

#include "common/mappicture/GeoComment.h"
#include "common/mappicture/JpegComment.h"
#include "common/mappicture/MapPicture.h"
#include "hub/model/HubNeeds.h"
#include "missions/model/MissionFiles.h"
#include "missions/windows/UCameraTool.h"
#include "missions/windows/USimulator.h"
#include "missions/windows/UWPGenerator.h"
#include "missions/windows/UWaypointList.h"
#include "navigation/model/NavNeeds.h"
#include "navigation/windows/NavPicture.h"
#include "navigation/windows/NavRoute.h"
#include "navigation/windows/UNav.h"

#include "platform/widgets/Gauges.h"
#include "../support/AnsweredBoxes.h"
#include "../support/Named.h"
#include "../support/WaitUntil.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

using MissionWiring = StartupFixture;

TEST_F(MissionWiring, TheListMeetsTheMapAndTheHub)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    // Points go to the map's target point.
    FNav->SetTargetPoint(48.25, 11.5);
    startup::Built(FWaypointList)->AddPresetPoint(1);
    FWaypointList->AddPresetPoint(2);
    FNav->SetTargetPoint(48.26, 11.5);
    FWaypointList->AddPresetPoint(1);
    EXPECT_EQ(FWaypointList->Cell(1, missions::ColLatitude), "48.25");
    EXPECT_EQ(FWaypointList->Cell(1, missions::ColLongitude), "11.5");

    // The map's waypoint labels read the flown points' cells.
    const std::optional<nav::WaypointCells> second = nav::Needs().WaypointCellsOf(2);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->name, "P3");
    EXPECT_EQ(second->speed, 30);
    EXPECT_FALSE(nav::Needs().WaypointCellsOf(3).has_value());
    FWaypointList->State().SetLabelColor(QColor(Qt::red));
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
    dialogs.answers = {platform::IDNO};   // the three points planned above are discarded
    FWaypointList->LoadFromFile(wpl);
    EXPECT_EQ(Named<QAction>(FNav, "Menu_GPSLat")->text(), "Lat: 47.1");
    EXPECT_EQ(Named<QAction>(FNav, "Menu_GPSLon")->text(), "Lon: 9.5");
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
    FNav->Route().Image1MouseDown(Qt::LeftButton, QPoint(200, 150), Qt::NoModifier);
    EXPECT_TRUE(FWPGenerator->BGenerate->isEnabled());
    EXPECT_TRUE(nav::Needs().GeneratorArmed());

    // An area from the map's target point; the target comes back.
    FNav->SetTargetPoint(48.001, 11.002);
    FWPGenerator->BGenerate->click();
    EXPECT_EQ(FWaypointList->PointCount(), 12);
    EXPECT_EQ(FWaypointList->Cell(1, missions::ColLatitude), "48.001");
    EXPECT_EQ(FNav->State().TargetPointLat(), 48.001);
    EXPECT_EQ(FNav->State().TargetPointLon(), 11.002);

    // "Draw Grid": the map takes the values, ticks "Show Grid" and draws.
    Named<QAction>(FNav, "ShowGrid1")->setChecked(false);
    FWPGenerator->FormPaint();
    FWPGenerator->EGridWidth->setValue(50);
    FWPGenerator->BDrawGrid->click();
    EXPECT_TRUE(Named<QAction>(FNav, "ShowGrid1")->isChecked());
    EXPECT_EQ(FNav->GridSettings.GridWidth, 50);
    EXPECT_EQ(FNav->GridSettings.GridCenterY, 48.001);
    const QImage &overlay = Named<platform::TOverlayImage>(FNav, "ImageGrid")->Picture();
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
    EXPECT_NEAR(FNav->Picture().Map.MapCorners[1], 60 + 150 * 8.9992800576e-6, 1e-6);

    // The map's "Draw Grid..." opens the page "Draw Grid"; closing the map hides the generator.
    FWPGenerator->PageControl1->setCurrentWidget(FWPGenerator->TabGrid);
    Named<QAction>(FNav, "DrawGrid1")->trigger();
    ASSERT_TRUE(waitUntil([] { return FWPGenerator->PageControl1->currentWidget() == FWPGenerator->TabDrawGrid; }, 10000));
    EXPECT_TRUE(FWPGenerator->isVisible());
    startup::Built(FSimulator)->show();
    FNav->close();
    EXPECT_FALSE(FWPGenerator->isVisible());
    EXPECT_FALSE(FSimulator->isVisible());
}

// The camera tool opened from the generator copies its values into it.
TEST_F(MissionWiring, TheCameraToolCopiesIntoTheGenerator)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    startup::Built(FWPGenerator)->EAltitude->setValue(60);
    QTimer::singleShot(0, [] {
        FCameraTool->CBAutoTrigger->setChecked(false);
        FCameraTool->EAltitude->setValue(80);
        FCameraTool->Button1->click();
    });
    FWPGenerator->BOpenCameraToolClick();
    EXPECT_EQ(FCameraTool->result(), QDialog::Accepted);
    EXPECT_EQ(FWPGenerator->EAltitude->value(), 80);
    EXPECT_EQ(FWPGenerator->EMeterx->value(), FCameraTool->SpacingX);
    EXPECT_EQ(FWPGenerator->EMetery->value(), FCameraTool->SpacingY);
    EXPECT_EQ(FWPGenerator->EAutoTrigger->value(), 0);
}

// A map picture whose corners lie around (lat, lon).
QString writeMap(const QString &path, double lat, double lon)
{
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(nav::WriteJpegComment(nav::EncodeJpeg(picture), nav::GeoText(lat + 0.01, lat - 0.01, lon - 0.01, lon + 0.01)));
    return path;
}

// A new map empties the list; points no file has are not lost without a
// question: Save (then the map, unless the save was not made), Discard
// (the map) or Cancel (neither changes).
TEST_F(MissionWiring, ANewMapAsksBeforeItEmptiesAPlanNoFileHolds)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    FNav->resize(1000, 700);
    FNav->show();
    startup::Built(FWaypointList)->AutoloadMap1->setChecked(false);
    const QString maps[] = {writeMap(dir.filePath("a.jpg"), 48, 11), writeMap(dir.filePath("b.jpg"), 49, 12)};
    enum class Plan { Unsaved, Saved, LoadedUnchanged };
    enum class Answer { Save, SaveNotMade, Discard, Cancel };
    struct Case {
        Plan plan;
        Answer answer;
        bool asked, mapLoaded;
    };
    const Case cases[] = {
        {Plan::Unsaved, Answer::Save, true, true},          {Plan::Unsaved, Answer::SaveNotMade, true, false},
        {Plan::Unsaved, Answer::Discard, true, true},       {Plan::Unsaved, Answer::Cancel, true, false},
        {Plan::Saved, Answer::Save, false, true},           {Plan::Saved, Answer::Discard, false, true},
        {Plan::Saved, Answer::Cancel, false, true},         {Plan::LoadedUnchanged, Answer::Save, false, true},
        {Plan::LoadedUnchanged, Answer::Discard, false, true}, {Plan::LoadedUnchanged, Answer::Cancel, false, true},
    };
    const QString planFile = dir.filePath("plan.wpl");
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        // The plan: two points, then saved or loaded as the case says.
        FWaypointList->ClearList();
        FNav->SetTargetPoint(48.001, 11.001);
        FWaypointList->AddPresetPoint(1);
        FWaypointList->AddPresetPoint(2);
        if (c.plan != Plan::Unsaved) {
            dialogs.saveNames = {planFile};
            FWaypointList->SaveToFile1Click();
            ASSERT_TRUE(QFile::exists(planFile));
        }
        if (c.plan == Plan::LoadedUnchanged)
            FWaypointList->LoadFromFile(planFile);
        QFile::remove(planFile);
        const QString before = FNav->Picture().OpenPictureDialog.FileName;
        // Another map than the one on show (that one, opened again, keeps the list).
        const QString map = before == maps[0] ? maps[1] : maps[0];
        ++n;
        dialogs.messages.clear();
        dialogs.answers = {c.answer == Answer::Discard ? platform::IDNO
                           : c.answer == Answer::Cancel ? platform::IDCANCEL
                                                        : platform::IDYES};
        if (c.answer == Answer::Save)
            dialogs.saveNames = {planFile};
        dialogs.openNames = {map};
        Named<QAction>(FNav, "LoadPicture1")->trigger();
        ASSERT_TRUE(waitUntil([&] { return dialogs.openNames.empty(); }));

        ASSERT_EQ(dialogs.messages.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(dialogs.messages[0].caption, "Mission Plan");
            EXPECT_EQ(dialogs.messages[0].buttons, platform::MB_SAVEDISCARDCANCEL);
        }
        EXPECT_EQ(FNav->Picture().OpenPictureDialog.FileName, c.mapLoaded ? map : before);
        EXPECT_EQ(FWaypointList->PointCount(), c.mapLoaded ? 0 : 2);
        EXPECT_EQ(FWaypointList->State().MapFileName(), QFileInfo(c.mapLoaded ? map : before).fileName());
        // Save wrote the plan before the map emptied the list.
        EXPECT_EQ(QFile::exists(planFile), c.asked && c.answer == Answer::Save);
        if (c.asked && c.answer == Answer::Save) {
            EXPECT_EQ(missions::ReadWpl(planFile).points.size(), 2u);
        }
        dialogs.answers.clear();
        dialogs.saveNames.clear();
    }
}

// The totals follow a list the new map emptied at once, not at their timer's tick.
TEST_F(MissionWiring, TheTotalsFollowTheListANewMapEmptied)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    FNav->resize(1000, 700);
    FNav->show();
    startup::Built(FWaypointList)->Timer2->stop();
    FNav->SetTargetPoint(48.25, 11.5);
    FWaypointList->AddPresetPoint(1);
    FNav->SetTargetPoint(48.26, 11.5);
    FWaypointList->AddPresetPoint(1);
    EXPECT_EQ(FWaypointList->LTotalLength->text(), "1111 m");
    dialogs.answers = {platform::IDNO};
    dialogs.openNames = {writeMap(dir.filePath("a.jpg"), 48, 11)};
    Named<QAction>(FNav, "LoadPicture1")->trigger();
    ASSERT_TRUE(waitUntil([&] { return dialogs.openNames.empty(); }));
    ASSERT_EQ(FWaypointList->PointCount(), 0);
    EXPECT_EQ(FWaypointList->LTotalLength->text(), "0 m");
    EXPECT_EQ(FWaypointList->LEstTime->text(), "0:00 min");
}

// A mission downloaded through the Route Desk interface opens in the list as
// a file does: over points no file holds only at the pilot's word.
TEST_F(MissionWiring, ARouteDeskDownloadAsksBeforeItReplacesAPlanNoFileHolds)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(FAKE_ECHO), QDir(folder).filePath("libRoutedesk.so")));
    ASSERT_TRUE(startup::CreateWindows(start));
    FNav->show();
    const QString missions = dir.filePath("missions"), savedPlan = dir.filePath("plan.wpl");
    QDir().mkpath(missions);
    // The stand-in library hands back "mission.wpl" in the list's folder.
    QFile f(QDir(missions).filePath("mission.wpl"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\r\nFileVersion=4\r\nNumberOfWaypoints=1\r\n[Point1]\r\nLatitude=47.1\r\nLongitude=9.5\r\n");
    f.close();
    using B = QMessageBox;
    const struct {
        const char *what;
        B::StandardButton click;
        int points;
    } cases[] = {{"Save", B::Save, 1}, {"Discard", B::Discard, 1}, {"Cancel", B::Cancel, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Saved in the missions folder, then changed.
        startup::Built(FWaypointList)->ClearList();
        FNav->SetTargetPoint(48.25, 11.5);
        FWaypointList->AddPresetPoint(1);
        dialogs.saveNames = {QDir(missions).filePath("earlier.wpl")};
        FWaypointList->SaveToFile1->trigger();
        FWaypointList->AddPresetPoint(1);
        QFile::remove(savedPlan);
        AnsweredBoxes boxes;
        boxes.clicks = {c.click};
        boxes.saveNames = {savedPlan};
        Named<QToolButton>(FNav, "BRoutedesk")->click();
        ASSERT_TRUE(waitUntil([&] { return boxes.answered == int(boxes.messages.size()) && !boxes.messages.empty()
                                           && (c.click == B::Cancel || boxes.messages.size() == 2); }));
        EXPECT_EQ(boxes.messages[0].text, "The file replaces the mission list, whose points are not saved.\n\nSave them first?");
        EXPECT_EQ(FWaypointList->PointCount(), c.points);
        EXPECT_EQ(FWaypointList->Cell(1, missions::ColLatitude), c.points == 1 ? "47.1" : "48.25");
        EXPECT_EQ(QFile::exists(savedPlan), c.click == B::Save);
    }
}

// What the map tells the list shows the same whether the list was built
// before or is built after: the row a marker chose, the label's blink,
// "Use POI", hidden with the map.
TEST_F(MissionWiring, WhatTheMapTellsTheListShowsWhetherItWasBuiltOrNot)
{
    struct Case {
        const char *what;
        std::function<void()> tell;
    };
    nav::NavNeeds &n = nav::Needs();
    const Case cases[] = {
        {"a marker pressed", [&] {
             n.SelectPointRow(1);
             n.SetBlinkTimer(false);
         }},
        {"a marker released", [&] { n.SetBlinkTimer(true); }},
        {"a marker pressed and released", [&] {
             n.SetBlinkTimer(true);
             n.SelectPointRow(1);
             n.SetBlinkTimer(false);
         }},
        {"a point of interest", [&] { n.TickPOI(); }},
        {"the map closed", [&] { n.HideMissionList(); }},
        {"the map closed after a blink", [&] {
             n.SetBlinkTimer(true);
             n.HideMissionList();
         }},
    };
    auto shown = [] {
        TFWaypointList *list = startup::Built(FWaypointList);
        return QVariantList{list->CurrentRow(), list->Timer1->isActive(), list->ChkPOI->isChecked(), list->isVisible()};
    };
    for (const Case &c : cases) {
        QVariantList answers[2];
        for (bool builtFirst : {true, false}) {
            ASSERT_TRUE(startup::CreateWindows(start));
            if (builtFirst)
                startup::Built(FWaypointList);
            c.tell();
            answers[builtFirst] = shown();
            startup::DestroyWindows();
        }
        EXPECT_EQ(answers[false], answers[true]) << c.what;
    }

    // A built list with points follows at once, also after it unticked "Use POI" itself.
    ASSERT_TRUE(startup::CreateWindows(start));
    TFWaypointList *list = startup::Built(FWaypointList);
    list->show();
    list->AddPresetPoint(1);
    list->AddPresetPoint(1);
    ASSERT_EQ(list->CurrentRow(), 2);
    n.SelectPointRow(1);
    EXPECT_EQ(list->CurrentRow(), 1);
    n.SetBlinkTimer(true);
    EXPECT_TRUE(list->Timer1->isActive());
    n.SetBlinkTimer(false);
    EXPECT_FALSE(list->Timer1->isActive());
    n.TickPOI();
    EXPECT_TRUE(list->ChkPOI->isChecked());
    list->ChkPOI->setChecked(false);
    n.TickPOI();
    EXPECT_TRUE(list->ChkPOI->isChecked());
    n.HideMissionList();
    EXPECT_FALSE(list->isVisible());
    // The map's "Delete" takes its own row, not the list's current one.
    list->SetCell(2, missions::ColLatitude, "48.5");
    n.SelectPointRow(1);
    n.DeletePoint(2);
    ASSERT_EQ(list->PointCount(), 1);
    EXPECT_NE(list->Cell(1, missions::ColLatitude), "48.5");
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
