// The waypoint generator and the camera tool on their real widgets
// (offscreen), with the real mission list and the map behind the struct's
// rows: "Generate" waits for a map click, patterns land in the list whole or
// not at all, "Draw Grid" hands the overlay's values to the map, and the
// camera tool's spacings reach the generator.
#include "../support/Contrast.h"
#include "missions/model/CameraFootprint.h"
#include "missions/model/MissionFiles.h"
#include "missions/model/MissionsNeeds.h"
#include "missions/windows/UCameraTool.h"
#include "missions/windows/UWPGenerator.h"
#include "missions/windows/UWPGeneratorParts.h"
#include "missions/windows/UWaypointList.h"

#include "../support/AnsweredBoxes.h"
#include "../support/PrivateUserFolders.h"

#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/FormStorage.h"
#include "platform/widgets/LedMatrix.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

namespace {

using namespace missions;

class Generator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user folders and the program folder are redirected into the temporary folder, so
        // each test starts with no stored settings and no camera.ini.
        userFolders.emplace(dir.path());
        QDir().mkpath(dir.filePath("program"));
        programFolder.emplace(dir.filePath("program"));
        // The map's callbacks are replaced by fixture fields. The target point lives in targetLat
        // and targetLon, and targetMoves counts the times it is set.
        MissionsNeeds &n = Needs();
        n.TargetPointLat = [this] { return targetLat; };
        n.TargetPointLon = [this] { return targetLon; };
        n.SetTargetPoint = [this](double lat, double lon) {
            targetLat = lat;
            targetLon = lon;
            ++targetMoves;
        };
        // This check reads the live generator and returns false after stop() has set it to null.
        n.GeneratorArmed = [] { return FWPGenerator && FWPGenerator->GeneratorArmed(); };
        // The camera tool's results reach the generator only through this callback.
        n.TakeCameraValues = [](const CameraValues &values) { FWPGenerator->TakeCameraValues(values); };
        n.DrawGrid = [this](const QVariantMap &named) { drawn = named; };
        n.CreateMap = [this](double lat, double lon, double w, double h) {
            createdMap = {lat, lon, w, h};
            return true;
        };
        // The aircraft heading is fixed at 123; the panorama's Button1 copies it.
        n.AircraftHeading = [] { return 123; };
        n.PositionCaptionTexts = [this] { return captions; };
        start();
    }
    // As the program starts: the map's target point at the stored grid centre.
    void start()
    {
        // The target point is moved to the stored grid centre before the windows are created. The
        // list is created before the generator, which is created before the camera tool.
        const TFWPGenerator::GridCentre centre = TFWPGenerator::StoredGridCentre();
        Needs().SetTargetPoint(centre.lat, centre.lon);
        FWaypointList = new TFWaypointList;
        FWPGenerator = new TFWPGenerator;
        FCameraTool = new TFCameraTool;
    }
    void stop()
    {
        // The windows are deleted in reverse order and the globals are set to null, so the
        // callbacks see no window.
        delete FCameraTool;
        delete FWPGenerator;
        delete FWaypointList;
        FCameraTool = nullptr;
        FWPGenerator = nullptr;
        FWaypointList = nullptr;
    }
    void TearDown() override
    {
        stop();
        programFolder.reset();
        userFolders.reset();
    }

    TFWPGenerator &gen() { return *FWPGenerator; }
    TFWaypointList &list() { return *FWaypointList; }
    // Rows are 1-based, which is why column() reads from 1 to PointCount.
    QString cell(int row, int column) { return list().Cell(row, column); }
    QStringList column(int c)
    {
        QStringList out;
        for (int r = 1; r <= list().PointCount(); ++r)
            out << cell(r, c);
        return out;
    }
    // If the list already holds n points or more, nothing is added.
    void fillList(int n)
    {
        while (list().PointCount() < n)
            list().AddPresetPoint(1);
    }
    // Generate stays disabled until a map click arms the generator, so the page is chosen, the
    // click is made and only then is Generate pressed.
    void generateOn(QWidget *page)
    {
        gen().PageControl1->setCurrentWidget(page);
        gen().MapClicked();
        gen().BGenerate->click();
    }
    void writeCameras(int n)
    {
        // Cam i gets width i + 5 and height 4.5, so Cam 2 has width 7.
        QFile f(QDir(dir.filePath("program")).filePath("camera.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < n; ++i)
            f.write("[Cam " + QByteArray::number(i) + "]\nChipWidth=" + QByteArray::number(i + 5) + "\nChipHeight=4.5\n");
    }

    QTemporaryDir dir;
    std::optional<PrivateUserFolders> userFolders;
    std::optional<platform::ScopedProgramFolder> programFolder;
    // Scripted dialogs record each message and take their answers from a queue.
    platform::ScopedScriptedDialogs dialogs;
    double targetLat = 0, targetLon = 0;
    int targetMoves = 0;
    QVariantMap drawn;
    std::vector<double> createdMap;
    QStringList captions;
};

TEST_F(Generator, GenerateWaitsForAMapClickAndSaysSoOnce)
{
    EXPECT_EQ(gen().windowTitle(), "Waypoint Generator");
    EXPECT_GE(gen().minimumHeight(), 600);
    EXPECT_TRUE(gen().windowFlags() & Qt::WindowStaysOnTopHint);
    const QStringList tabs = {"Area", "Circle", "Panorama", "New Map", "Draw Grid"};
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(gen().PageControl1->tabText(i), tabs[i]);
    // Before any map click, Generate is disabled and the generator is not armed.
    EXPECT_FALSE(gen().BGenerate->isEnabled());
    EXPECT_FALSE(Needs().GeneratorArmed());
    gen().FormActivate();
    // The first activation asks for an origin; the second one does not ask again.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.last()->text, "Please define origin in map (left mouse click).");
    EXPECT_EQ(dialogs.last()->caption, "Hovra-Tool");
    gen().FormActivate();
    EXPECT_EQ(dialogs.messages.size(), 1u);
    // Clicking the disabled button adds no points.
    gen().BGenerate->click();   // disabled: nothing
    EXPECT_EQ(list().PointCount(), 0);
    gen().MapClicked();
    EXPECT_TRUE(Needs().GeneratorArmed());
}

TEST_F(Generator, PresetPanelShowsWhatThePageTakes)
{
    gen().show();
    struct Case {
        QWidget *page;
        bool heading, camNick, speed, trigger, panels;
    };
    // Each case gives a page and which preset fields it shows. The New Map and Draw Grid pages
    // hide both panels.
    const Case cases[] = {{gen().TabGrid, true, true, true, true, true},
                          {gen().TabCircle, false, false, true, true, true},
                          {gen().TabPano, false, true, false, false, true},
                          {gen().TabNewMap, false, false, false, false, false},
                          {gen().TabDrawGrid, false, false, false, false, false}};
    for (const Case &c : cases) {
        gen().ShowOnPage(c.page);
        // PageControl1Change is what refreshes the panels for the page shown.
        gen().PageControl1Change();
        EXPECT_EQ(gen().PPresets->isVisible(), c.panels);
        EXPECT_EQ(gen().PGenerate->isVisible(), c.panels);
        if (!c.panels)
            continue;
        EXPECT_TRUE(gen().EAltitude->isVisible());
        EXPECT_EQ(gen().EHeading->isVisible(), c.heading);
        EXPECT_EQ(gen().ECamNick->isVisible(), c.camNick);
        EXPECT_EQ(gen().ESpeed->isVisible(), c.speed);
        EXPECT_EQ(gen().EAutoTrigger->isVisible(), c.trigger);
    }
}

TEST_F(Generator, AreaFillsTheListAndPutsTheTargetBack)
{
    targetLat = 0, targetLon = 0;
    gen().EWinkel->setValue(90);
    gen().EAutoTrigger->setValue(9);
    gen().CBHeadingAlwaysToFront->setChecked(true);
    gen().EPrefix->setText("Q");
    // The default 4 × 3 grid gives 12 points.
    generateOn(gen().TabGrid);
    ASSERT_EQ(list().PointCount(), 12);
    // After generating, the target point is back where it was.
    EXPECT_EQ(targetLat, 0);
    EXPECT_EQ(targetLon, 0);
    // The row ends halt 1 and the inner points halt 2, as in GenerateArea.
    EXPECT_EQ(column(ColTime), QStringList({"1", "2", "2", "1", "1", "2", "2", "1", "1", "2", "2", "1"}));
    EXPECT_EQ(column(ColAutoTrigger).mid(0, 3), QStringList({"0", "9", "9"}));
    // Rotation 90 flies even rows at 90 and odd rows at 270. Each row's first point, reached
    // northwards, is 360, and the very first point is 0.
    EXPECT_EQ(column(ColHeading), QStringList({"0", "90", "90", "90", "360", "270", "270", "270", "360", "90", "90", "90"}));
    EXPECT_EQ(cell(12, ColPrefix), "Q");
    // Point 4 ends row 0, still at latitude 0, and point 5 starts row 1 further north.
    EXPECT_EQ(cell(4, ColLatitude), "0");
    EXPECT_GT(cell(5, ColLatitude).toDouble(), 0.000134);

    // "Convert to AutoTrigger": rows of 2 points, 90 m long, triggered every 30 m
    // (the generated points, not saved, are discarded).
    dialogs.answers = {platform::IDNO};
    // The scripted No discards the unsaved generated points before the converted pattern replaces
    // them.
    gen().BConvertAutoTriggerClick();
    EXPECT_EQ(gen().EAutoTrigger->value(), 30);
    EXPECT_EQ(gen().EMeterx->value(), 90);
    EXPECT_EQ(gen().EXPoints->value(), 2);
    // 2 points per row × 3 rows = 6.
    EXPECT_EQ(list().PointCount(), 6);
    EXPECT_EQ(column(ColAutoTrigger), QStringList({"0", "30", "30", "30", "30", "30"}));
    // Rows of 2 points cannot be converted again, so the values and the list stay as they are.
    gen().BConvertAutoTriggerClick();   // 2 points: nothing
    EXPECT_EQ(gen().EAutoTrigger->value(), 30);
    EXPECT_EQ(list().PointCount(), 6);
}

TEST_F(Generator, CircleLooksAtItsPointOfInterest)
{
    targetLat = 47, targetLon = 8;
    gen().ECircleNumWP->setValue(4);
    gen().CBCloseCircle->setChecked(true);
    gen().EAutoTrigger->setValue(5);
    generateOn(gen().TabCircle);
    // The point of interest, 4 circle points and the closing point make 6.
    ASSERT_EQ(list().PointCount(), 6);
    EXPECT_EQ(list().PointModel().Type(1), 2);
    EXPECT_TRUE(list().ChkPOI->isChecked());
    // A heading of -k means "look at point k": here it is point 1, the point of interest.
    EXPECT_EQ(column(ColHeading).mid(1), QStringList({"-1", "-1", "-1", "-1", "-1"}));
    EXPECT_EQ(cell(2, ColCamNick), "121");
    // The closing point copies the first circle point, which is list row 2.
    EXPECT_EQ(cell(6, ColLatitude), cell(2, ColLatitude));
    EXPECT_EQ(targetLat, 47);

    // Added behind 3 points: they look at point 4; behind 100: no heading.
    list().ClearList();
    fillList(3);
    // Without the delete tick, the pattern is added behind the existing points, so the point of
    // interest becomes point 4 and the headings read -4.
    gen().CBCreateNewWPList->setChecked(false);
    gen().CBCloseCircle->setChecked(false);
    gen().BGenerate->click();
    // 3 + 1 + 4 = 8 points.
    ASSERT_EQ(list().PointCount(), 8);
    EXPECT_EQ(cell(8, ColHeading), "-4");
    list().ClearList();
    fillList(100);
    gen().BGenerate->click();
    // Behind 100 points the point of interest is point 101, and its circle points carry heading 0
    // instead of a reference.
    ASSERT_EQ(list().PointCount(), 105);
    EXPECT_EQ(cell(102, ColHeading), "0");
    // None of the generations above showed a message.
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Generator, PanoramaTurnsOnThePlace)
{
    targetLat = 50, targetLon = 7;
    gen().EPanoNumWP->setValue(4);
    gen().EPanoRotation->setValue(10);
    // Item 1 selects counter-clockwise, which matches the panorama table's offset 10, ccw case.
    gen().RGPanoDirection->SetItemIndex(1);
    generateOn(gen().TabPano);
    EXPECT_EQ(column(ColHeading), QStringList({"350", "260", "170", "80"}));
    EXPECT_EQ(column(ColLatitude), QStringList({"50", "50", "50", "50"}));
    // Button1 copies the aircraft heading (123) into the offset.
    gen().Button1Click();
    EXPECT_EQ(gen().EPanoRotation->value(), 123);
}

TEST_F(Generator, APatternThatDoesNotFitAddsNothing)
{
    gen().CBCreateNewWPList->setChecked(false);
    fillList(10);
    // 15 × 15 = 225 points do not fit, so the 10 existing points are kept unchanged.
    gen().EXPoints->setValue(15);
    gen().EYPoints->setValue(15);
    generateOn(gen().TabGrid);
    EXPECT_EQ(list().PointCount(), 10);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.last()->text, "Maximum count of waypoints reached!");
    EXPECT_EQ(dialogs.last()->caption, "Hovra-Tool");

    // 191 + 10 circle points + the point of interest = 202: refused up front.
    list().ClearList();
    fillList(191);
    gen().ECircleNumWP->setValue(10);
    // The circle is refused before any point is added; with 9 points, 191 + 9 + 1 = 201 are
    // accepted.
    generateOn(gen().TabCircle);
    EXPECT_EQ(list().PointCount(), 191);
    EXPECT_EQ(dialogs.messages.size(), 2u);
    gen().ECircleNumWP->setValue(9);
    gen().BGenerate->click();
    EXPECT_EQ(list().PointCount(), 201);

    // "Delete existing WPs" empties the list first (its points discarded), and it stays empty.
    gen().CBCreateNewWPList->setChecked(true);
    fillList(201);
    gen().PageControl1->setCurrentWidget(gen().TabGrid);
    // 100 × 3 = 300 points can never fit. The ticked delete still asks first (answered No) and
    // empties the list, and then the refusal follows, so 2 more messages appear.
    gen().EXPoints->setValue(100);
    gen().EYPoints->setValue(3);
    dialogs.answers = {platform::IDNO};
    gen().BGenerate->click();
    EXPECT_EQ(list().PointCount(), 0);
    EXPECT_EQ(dialogs.messages.size(), 4u);
}

// "Delete existing WPs" empties a list whose points no file holds only at
// the pilot's word: Save writes them first, Discard goes on, Cancel changes
// nothing, "Convert to AutoTrigger"'s values included. Unticked, or over a
// saved list, nothing is asked.
TEST_F(Generator, DeletingPointsNoFileHoldsAsksFirst)
{
    // This is the path the Save answer writes the earlier points to.
    const QString saved = dir.filePath("plan.wpl");
    using B = QMessageBox;
    struct Case {
        const char *what;
        // The member pointer lets one table drive both the Generate and the Convert button.
        QPushButton *TFWPGenerator::*button;
        bool unsaved, deleteTicked;
        B::StandardButton click;
        int points;   // afterwards
    };
    // Each case gives the button, whether the list is unsaved, whether delete is ticked, the
    // answer, and the point count afterwards; for example, added behind gives 3 + 12 = 15.
    const Case cases[] = {
        {"Generate, Save", &TFWPGenerator::BGenerate, true, true, B::Save, 12},
        {"Generate, Discard", &TFWPGenerator::BGenerate, true, true, B::Discard, 12},
        {"Generate, Cancel", &TFWPGenerator::BGenerate, true, true, B::Cancel, 3},
        {"Generate over a saved list", &TFWPGenerator::BGenerate, false, true, B::Cancel, 12},
        {"Generate, added behind", &TFWPGenerator::BGenerate, true, false, B::Cancel, 15},
        {"Convert, Discard", &TFWPGenerator::BConvertAutoTrigger, true, true, B::Discard, 6},
        {"Convert, Cancel", &TFWPGenerator::BConvertAutoTrigger, true, true, B::Cancel, 3},
    };
    gen().PageControl1->setCurrentWidget(gen().TabGrid);
    gen().MapClicked();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gen().EXPoints->setValue(4);
        gen().EMeterx->setValue(30);
        gen().EAutoTrigger->setValue(0);
        gen().CBCreateNewWPList->setChecked(c.deleteTicked);
        list().ClearList();
        fillList(3);
        // Saving to another file first marks the 3 points as held by a file, so no question is
        // asked.
        if (!c.unsaved) {
            dialogs.saveNames = {dir.filePath("earlier.wpl")};
            list().SaveToFile1->trigger();
        }
        // The file is removed so that its existence shows only what this case wrote.
        QFile::remove(saved);
        AnsweredBoxes boxes;
        boxes.clicks = {c.click};
        boxes.saveNames = {saved};
        (gen().*c.button)->click();

        // The question appears only when the list is unsaved and delete is ticked.
        const bool asked = c.unsaved && c.deleteTicked;
        ASSERT_EQ(boxes.messages.size(), asked ? 1u : 0u);
        if (asked) {
            EXPECT_EQ(boxes.messages[0].text,
                      "The generated points replace the mission list, whose points are not saved.\n\nSave them first?");
            EXPECT_EQ(boxes.messages[0].buttons, platform::MB_SAVEDISCARDCANCEL);
            EXPECT_EQ(boxes.answered, 1);
        }
        EXPECT_EQ(list().PointCount(), c.points);
        // Only Save writes the file, and it holds the 3 earlier points.
        EXPECT_EQ(QFile::exists(saved), asked && c.click == B::Save);
        if (QFile::exists(saved)) {
            EXPECT_EQ(ReadWpl(saved).points.size(), 3u);
        }
        // A conversion the pilot cancelled leaves the grid's values to convert later.
        const bool converted = c.button == &TFWPGenerator::BConvertAutoTrigger && c.click != B::Cancel;
        EXPECT_EQ(gen().EXPoints->value(), converted ? 2 : 4);
        EXPECT_EQ(gen().EMeterx->value(), converted ? 90 : 30);
        EXPECT_EQ(gen().EAutoTrigger->value(), converted ? 30 : 0);
    }
}

TEST_F(Generator, PolesAreRefusedBeforeAnyPointIsAdded)
{
    gen().CBCreateNewWPList->setChecked(true);
    fillList(3);
    // At 89.99 the pattern is refused before the delete tick empties the list, so the 3 points are
    // kept.
    targetLat = 89.99;
    generateOn(gen().TabGrid);
    EXPECT_EQ(list().PointCount(), 3);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.last()->text.contains("89.9"));
    targetLat = 0;   // 20,000 km north
    gen().EWinkel->setValue(90);
    // A meterY of 20,000 km puts the second row past the pole, which is refused the same way.
    gen().EMetery->setValue(2e7);
    gen().BGenerate->click();
    EXPECT_EQ(list().PointCount(), 3);
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

TEST_F(Generator, DrawGridHandsTheValuesToTheMapAndTheTargetComesBack)
{
    gen().ShowOnPage(gen().TabDrawGrid);
    // FormPaint loads the stored or default values into the Draw Grid page.
    gen().FormPaint();
    EXPECT_TRUE(gen().CBGrid->isChecked());
    EXPECT_EQ(gen().EGridRadius2->value(), 250);
    EXPECT_EQ(gen().ColGrid->currentData().toInt(), 8421504);
    EXPECT_EQ(gen().ColRadius->currentData().toInt(), 12632256);
    targetLat = 48.1234567, targetLon = 11.7654321;
    gen().EGridWidth->setValue(40);
    gen().CBOperatingRange->setChecked(true);
    // findData selects the colour entry whose data is 255.
    gen().ColGrid->setCurrentIndex(gen().ColGrid->findData(255));
    gen().BDrawGrid->click();
    // The map receives 16 named values. GridCenterX is the longitude and GridCenterY the latitude.
    ASSERT_EQ(drawn.size(), 16);
    EXPECT_EQ(drawn["GridCenterX"].toDouble(), 11.7654321);
    EXPECT_EQ(drawn["GridCenterY"].toDouble(), 48.1234567);
    EXPECT_EQ(drawn["GridWidth"].toDouble(), 40);
    EXPECT_EQ(drawn["ColorGrid"].toInt(), 255);
    EXPECT_TRUE(drawn["DrawOperatingRange"].toBool());
    {
        // The values are stored under "WPGenerator". The scope ends the storage object before the
        // restart.
        const platform::TFormStorage stored(QStringLiteral("WPGenerator"));
        EXPECT_EQ(stored.Value("GridWidth").toDouble(), 40);
        EXPECT_EQ(stored.Value("GridCenterY").toDouble(), 48.1234567);
    }

    // After a restart the target point starts at the grid centre and the
    // page shows the stored values.
    stop();
    targetLat = targetLon = 0;
    start();
    // start() moved the target point to the stored grid centre.
    EXPECT_EQ(targetLat, 48.1234567);
    EXPECT_EQ(targetLon, 11.7654321);
    EXPECT_EQ(gen().FGridCenterLat, 48.1234567);
    gen().FormPaint();
    EXPECT_EQ(gen().EGridWidth->value(), 40);
    EXPECT_EQ(gen().ColGrid->currentData().toInt(), 255);
}

TEST_F(Generator, NewMapPageCopiesThePositionAndAsksTheMap)
{
    // Each caption is parsed after its "Lat: " or "Lon: " prefix.
    captions = {"Lat: 47.123456", "Lon: 8.654321"};
    gen().BCopySVPositionClick();
    EXPECT_EQ(gen().ELat->value(), 47.123456);
    EXPECT_EQ(gen().ELon->value(), 8.654321);
    captions = {"Lat: ---", "Lon: 8.6"};
    gen().BCopySVPositionClick();
    // A latitude that cannot be parsed sets both fields to one fixed position, including the
    // longitude that could be parsed.
    EXPECT_EQ(gen().ELat->value(), 29.977186);
    EXPECT_EQ(gen().ELon->value(), 31.132915);
    gen().BCreateMapClick();
    // The map is asked for a map at the fields' position with width 500 and height 300.
    EXPECT_EQ(createdMap, (std::vector<double>{29.977186, 31.132915, 500, 300}));
}

// ---------------------------------------------------------------- camera tool

TEST_F(Generator, CameraDefaultsGiveTheSpacingsAndPreviews)
{
    TFCameraTool &cam = *FCameraTool;
    EXPECT_EQ(cam.windowTitle(), "CameraTool");
    EXPECT_EQ(cam.size(), QSize(371, 484));
    cam.FormPaint();
    // The defaults match ComputeFootprint's 40%/40% case: 50 m and 74 m, with preview offsets 36
    // and 24.
    EXPECT_EQ(cam.EDistanceX->Text().trimmed(), "50 m");
    EXPECT_EQ(cam.EDistanceY->Text().trimmed(), "74 m");
    EXPECT_EQ(cam.ShapeY2.left() - cam.ShapeY1.left(), 36);
    EXPECT_EQ(cam.ShapeX2.top() - cam.ShapeX1.top(), 24);
    // No camera.ini: "manually" as the text, nothing chosen, and the chip
    // size the pilot's to set, as "manually" says; the text reads as text.
    EXPECT_EQ(cam.CBCameraList->count(), 0);
    EXPECT_EQ(cam.CBCameraList->placeholderText(), "manually");
    EXPECT_TRUE(cam.GroupManual->isEnabled());
    EXPECT_TRUE(cam.EChipWidth->isEnabled());
    // The placeholder must keep a contrast ratio of at least 4.5 against the button colour.
    EXPECT_GE(Contrast(cam.CBCameraList->palette().color(QPalette::PlaceholderText),
                       cam.CBCameraList->palette().color(QPalette::Button)),
              4.5);

    cam.EOverlappingX->setValue(0);
    cam.EOverlappingY->setValue(0);
    // With no overlap the spacings are 83 and 124, and the preview offset is 60.
    EXPECT_EQ(cam.SpacingX, 83);
    EXPECT_EQ(cam.SpacingY, 124);
    EXPECT_EQ(cam.ShapeY2.left() - cam.ShapeY1.left(), 60);
    cam.EOverlappingX->setValue(99);
    cam.EOverlappingY->setValue(99);
    EXPECT_EQ(cam.EDistanceX->Text().trimmed(), "1 m");
    EXPECT_EQ(cam.EDistanceY->Text().trimmed(), "1 m");

    // Out of range: dark red (it reads on the white edit), and the results stay.
    cam.EFocalLength->setValue(1);
    // Only the field out of range turns red, and the spacings keep their last result.
    EXPECT_EQ(cam.EFocalLength->palette().color(QPalette::Text), QColor(200, 0, 0));
    EXPECT_EQ(cam.EChipWidth->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(cam.SpacingX, 1);
    cam.EFocalLength->setValue(18);
    EXPECT_EQ(cam.EFocalLength->palette().color(QPalette::Text), QColor(Qt::black));
}

// A camera list that could not be read offers no models, and says why.
TEST_F(Generator, ACameraListNotReadSaysWhy)
{
    {
        QFile f(QDir(dir.filePath("program")).filePath("camera.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Cam A]\nChipWidth=" + QByteArray(70000, '1') + "\n");
    }
    TFCameraTool &cam = *FCameraTool;
    cam.FormPaint();
    EXPECT_EQ(cam.CBCameraList->count(), 0);
    EXPECT_EQ(cam.CBCameraList->placeholderText(), "INI file cannot be read");
    EXPECT_EQ(cam.CBCameraList->toolTip(), "Line 2 is longer than 65536 characters");
}

TEST_F(Generator, CameraValuesLandInTheGenerator)
{
    TFCameraTool &cam = *FCameraTool;
    cam.FormPaint();
    // The camera tool's Button1 hands its values over through TakeCameraValues.
    gen().EXPoints->setValue(4);
    gen().EMeterx->setValue(30);
    cam.CBAutoTrigger->setChecked(true);
    cam.Button1->click();
    EXPECT_EQ(cam.result(), QDialog::Accepted);
    // With AutoTrigger ticked, the trigger becomes spacingX (50), and the 4-point rows of 30 m
    // become 2 points 90 m apart. The Y spacing (74) and the altitude (100) are copied as well.
    EXPECT_EQ(gen().EAutoTrigger->value(), 50);
    EXPECT_EQ(gen().EMeterx->value(), 90);
    EXPECT_EQ(gen().EXPoints->value(), 2);
    EXPECT_EQ(gen().EMetery->value(), 74);
    EXPECT_EQ(gen().EAltitude->value(), 100);

    // Unticked, the X spacing itself becomes the row spacing and the trigger is 0.
    cam.CBAutoTrigger->setChecked(false);
    cam.Button1Click();
    EXPECT_EQ(gen().EMeterx->value(), 50);
    EXPECT_EQ(gen().EAutoTrigger->value(), 0);

    // The generator's altitude goes to the tool before it opens.
    gen().EAltitude->setValue(60);
    // The queued click closes the modal tool once BOpenCameraToolClick's dialog is running;
    // Button2 rejects it.
    QTimer::singleShot(0, &cam, [&cam] { cam.Button2->click(); });
    gen().BOpenCameraToolClick();
    EXPECT_EQ(cam.EAltitude->value(), 60);
    EXPECT_EQ(cam.result(), QDialog::Rejected);
}

TEST_F(Generator, CameraModelsComeFromTheFileInOrder)
{
    // The list is read only at start, so a restart is needed.
    writeCameras(48);
    stop();
    start();
    TFCameraTool &cam = *FCameraTool;
    // The pilot chooses in the window on screen: a window never shown keeps
    // what is stored.
    cam.show();
    cam.FormPaint();
    ASSERT_EQ(cam.CBCameraList->count(), 49);
    EXPECT_EQ(cam.CBCameraList->itemText(0), "manually");
    EXPECT_EQ(cam.CBCameraList->itemText(48), "Cam 47");
    // The stored name is the design text: nothing chosen, the list reads "manually".
    EXPECT_EQ(cam.CBCameraList->currentIndex(), -1);
    EXPECT_TRUE(cam.GroupManual->isEnabled());
    // Index 0 is "manually", so index 3 is Cam 2, with width 2 + 5 = 7.
    cam.CBCameraList->setCurrentIndex(3);
    cam.CBCameraListChange();
    EXPECT_EQ(cam.EChipWidth->value(), 7);
    EXPECT_EQ(cam.EChipHeight->value(), 4.5);
    EXPECT_EQ(cam.LItemName->text(), "Cam 2");
    EXPECT_FALSE(cam.GroupManual->isEnabled());
    // Choosing "manually" again frees the fields and restores the standard width of 22.3.
    cam.CBCameraList->setCurrentIndex(0);
    cam.CBCameraListChange();
    EXPECT_TRUE(cam.GroupManual->isEnabled());
    EXPECT_EQ(cam.EChipWidth->value(), 22.3);
    // Cam 2 is chosen again so that its name is stored for the restart.
    cam.CBCameraList->setCurrentIndex(3);
    cam.CBCameraListChange();

    // Found again by name after a restart, also when the file moved it.
    writeCameras(0);
    {
        QFile f(QDir(dir.filePath("program")).filePath("camera.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Other]\nChipWidth=9\n[Cam 2]\nChipWidth=7\nChipHeight=4.5\n");
    }
    stop();
    start();
    FCameraTool->FormPaint();
    // In the new file Cam 2 is the second section, so it is entry 2 after "manually".
    EXPECT_EQ(FCameraTool->CBCameraList->currentIndex(), 2);
    EXPECT_EQ(FCameraTool->EChipWidth->value(), 7);

    // A name the file does not hold: nothing chosen, the chip stays, to be set by hand.
    {
        QFile f(QDir(dir.filePath("program")).filePath("camera.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Other]\nChipWidth=9\n");
    }
    stop();
    start();
    FCameraTool->FormPaint();
    EXPECT_EQ(FCameraTool->CBCameraList->currentIndex(), -1);
    // The stored chip size of 7 stays and can be edited again.
    EXPECT_EQ(FCameraTool->EChipWidth->value(), 7);
    EXPECT_TRUE(FCameraTool->GroupManual->isEnabled());

    // 49 cameras is one too many, so no list is shown.
    writeCameras(49);
    stop();
    start();
    FCameraTool->FormPaint();
    EXPECT_EQ(FCameraTool->CBCameraList->count(), 0);
    EXPECT_EQ(FCameraTool->CBCameraList->placeholderText(), "too many cameras in INI file");
    EXPECT_EQ(FCameraTool->CBCameraList->currentIndex(), -1);

    // A file over 1 MB is not read, and the list says so.
    {
        QFile f(QDir(dir.filePath("program")).filePath("camera.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The padding alone reaches kMaxCameraFileBytes, so the file is over the limit.
        f.write("[Big]\nChipWidth=9\n" + QByteArray(kMaxCameraFileBytes, ';'));
    }
    stop();
    start();
    FCameraTool->FormPaint();
    EXPECT_EQ(FCameraTool->CBCameraList->count(), 0);
    EXPECT_EQ(FCameraTool->CBCameraList->placeholderText(), "INI file too large (over 1 MB)");
    EXPECT_EQ(FCameraTool->CBCameraList->currentIndex(), -1);
    // A file too large to read also disables the manual group.
    EXPECT_FALSE(FCameraTool->GroupManual->isEnabled());
}

} // namespace
