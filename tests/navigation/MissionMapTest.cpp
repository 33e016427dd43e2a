// The mission on the map window (offscreen), with the real mission list:
// points added by map clicks, dragged, retyped from the marker menu, the
// aircraft's position by F9, and the route and fly-zone lines in the picture.
#include "common/mappicture/GeoComment.h"
#include "common/mappicture/JpegComment.h"
#include "common/mappicture/MapPicture.h"
#include "startup/Startup.h"
#include "startup/WindowModels.h"
#include "hub/model/HubNeeds.h"
#include "link/model/LinkNeeds.h"
#include "missions/model/MissionsNeeds.h"
#include "missions/windows/UWaypointList.h"
#include "navigation/model/LastFix.h"
#include "navigation/model/NavNeeds.h"
#include "navigation/windows/NavPicture.h"
#include "navigation/windows/NavRoute.h"
#include "navigation/windows/UNav.h"

#include "platform/Dialogs.h"
#include "../support/Named.h"
#include "../support/ScriptedDialogs.h"
#include "platform/widgets/Gauges.h"

#include "../sim/SimOsd.h"
#include "../support/PrivateUserFolders.h"
#include "../support/WaitUntil.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

namespace mp = missions;
using nav::point::FlyZone;
using nav::point::Landing;
using nav::point::POI;
using nav::point::Waypoint;

// A picture whose every pixel differs from its neighbours', so a line drawn
// and taken away again shows in every byte.
QImage gradient(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    // Running the gradient along the diagonal makes the colour change with both x and y, so a line
    // of any slope crosses changing pixels and its removal can be checked byte for byte.
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(20, 120, 40));
    g.setColorAt(1, QColor(200, 180, 90));
    p.fillRect(img.rect(), g);
    return img;
}

// Pixels that differ between two pictures of the same size.
std::vector<QPoint> changed(const QImage &a, const QImage &b)
{
    // Walks rows then columns over the size of `a`, so `b` must be at least as large; the result
    // is empty when the pictures are identical.
    std::vector<QPoint> out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                out.emplace_back(x, y);
    return out;
}

// Projects p onto the segment and clamps t to [0, 1], so a projection past either end measures to
// that end; a zero-length segment gives t = 0 and the distance to a. Example: p (5,5), a (0,0), b
// (10,0) gives t 0.5, q (5,0), distance 5.
double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0.0;
    const QPointF q = a + d * t;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

// Both sides are converted to RGB32 so a picture taken from a pixmap compares by pixel values,
// whatever format it was stored in.
bool bytesEqual(const QImage &a, const QImage &b)
{
    return a.size() == b.size() && a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// Each test gets a fresh list and map joined by the program's own startup wiring, with a
// geo-tagged picture exactly the size of the map label, so fractions of the label turn directly
// into map coordinates.
class MissionMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user folders and the map file both live in this directory, so nothing can run
        // without it.
        ASSERT_TRUE(dir.isValid());
        // Held in an optional so TearDown can drop it after the windows and before the directory
        // goes.
        userFolders.emplace(dir.path());
        // The last fix is kept outside the fixture, so it is cleared here to let every test start
        // without one.
        nav::ProgramLastFix().Forget();
        // The program's own wiring between the map and the list, made before
        // the list, which takes the program's mission as it is built.
        startup::WireAreas();
        startup::EndModels();
        list = std::make_unique<TFWaypointList>();
        map = std::make_unique<TFNav>(nullptr, nullptr, &startup::Models().map);
        // The program reads the windows through these two globals, so they are set before
        // ConnectWindows and cleared first in TearDown.
        FWaypointList = list.get();
        FNav = map.get();
        startup::ConnectWindows();
        // The label gets its real size only once the window is shown and laid out; the waits let
        // that and the calls queued by the wiring finish.
        map->resize(1000, 700);
        map->show();
        ASSERT_TRUE(waitUntil([&] { return Named<QLabel>(map, "Image1")->width() > 100; }));
        ASSERT_TRUE(waitForQueuedCalls());
        // A picture as large as the map shows it: picture pixels are screen pixels.
        const QSize size = Named<QLabel>(map, "Image1")->size();
        // As the expectations below read it, the picture spans latitude 50.5 at the top to 49.5 at
        // the bottom and longitude 10 to 12 across, so its centre is 50.0 / 11.0 and a quarter of
        // the way across is 10.5.
        file = dir.filePath("map.jpg");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(nav::WriteJpegComment(nav::EncodeJpeg(gradient(size)), nav::GeoText(50.5, 49.5, 10.0, 12.0)));
        f.close();
        map->OpenMapFile(file);
        // Equal sizes mean one picture pixel per label pixel, which every pixel check below relies
        // on.
        ASSERT_EQ(map->Picture().MapPicture().size(), size);
        // The untouched picture, the reference every drawn line is compared against.
        picture = map->Picture().MapPicture().toImage();
        // Starts each test with POI unticked, since Ctrl clicks and POI retypes tick it.
        list->ChkPOI->setChecked(false);
    }
    void TearDown() override
    {
        // Globals are cleared before the windows are destroyed, the map before the list, the
        // folders last.
        FNav = nullptr;
        FWaypointList = nullptr;
        map.reset();
        list.reset();
        userFolders.reset();
    }

    // Turns fractions of the map label into label pixels, truncating; for example 0.25 of a
    // 1000-pixel-wide label is x 250.
    QPoint at(double fx, double fy) const
    {
        return QPoint(int(fx * Named<QLabel>(map, "Image1")->width()), int(fy * Named<QLabel>(map, "Image1")->height()));
    }
    void release(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods = {})
    {
        // Only a release is sent, to the overlay above the picture, with the point taken in the
        // overlay's own coordinates.
        QMouseEvent e(QEvent::MouseButtonRelease, p, Named<platform::TOverlayImage>(map, "ImageGrid")->mapToGlobal(p), button, Qt::NoButton, mods);
        QCoreApplication::sendEvent(Named<platform::TOverlayImage>(map, "ImageGrid"), &e);
    }
    // A right click adds a Waypoint (or, with Alt, a fly-zone corner) there.
    void addPoint(double fx, double fy, Qt::KeyboardModifiers mods = {}) { release(at(fx, fy), Qt::RightButton, mods); }
    // Sends straight to the widget, with no real cursor; `button` is the one that changes and
    // `buttons` those held after the event.
    void mouse(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, p, w->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    // Drags the marker of `row` so that its centre lands on map pixel `to`.
    void drag(int row, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        // The drag needs a marker for that row; rows without a drawn position have none.
        QLabel *m = map->Route().MissionMarker(row);
        ASSERT_NE(m, nullptr);
        // Markers are placed so their centre is 7 pixels in from their top-left corner, so
        // gripping at (7, 7) takes the marker by its centre.
        const QPoint grip(7, 7);
        mouse(m, QEvent::MouseButtonPress, grip, button, button);
        // `to` is in label coordinates; adding the label's position gives the parent's and
        // subtracting the marker's gives its own. Example: label at (0, 30), marker at (100, 100),
        // to (200, 200) gives (100, 130).
        const QPoint target = to + Named<QLabel>(map, "Image1")->pos() - m->pos();   // in the marker's own coordinates
        mouse(m, QEvent::MouseMove, target, Qt::NoButton, button);
        // Taken after the move and before the release, to catch what the drag itself draws.
        dragged = map->Route().MissionCanvas();
        // The marker has already moved, so this point works out to the grip (7, 7) and the release
        // adds no further movement.
        mouse(m, QEvent::MouseButtonRelease, to + Named<QLabel>(map, "Image1")->pos() - m->pos(), button, Qt::NoButton);
    }
    // Rows count from 1 here, as everywhere in these tests.
    std::uint8_t typeOf(int row) const { return list->PointModel().Type(row); }

    QTemporaryDir dir;
    std::optional<PrivateUserFolders> userFolders;
    // Records the dialogs the code shows instead of showing them, and lets a test read the last
    // one.
    platform::ScopedScriptedDialogs dialogs;
    std::unique_ptr<TFWaypointList> list;
    std::unique_ptr<TFNav> map;
    QString file;
    QImage picture;
    // Only drag() fills this.
    QImage dragged;   // the canvas after the drag's move, before its release
};

// The other areas read the map's items, captions and target point through
// the state the start owns; the map shows what they tell it.
TEST_F(MissionMap, TheRowsReadTheMapsStateAndTheMapFollowsIt)
{
    // Each entry pairs a map menu item with the shared state another area reads.
    const struct {
        const char *item;
        bool (*row)();
    } items[] = {
        {"ChkReadOnly", [] { return boardlink::Needs().ReadOnly(); }},
        {"SpeakTelemetryData", [] { return hub::Needs().SpeakTelemetryData(); }},
        {"ShowHottSpeech_", [] { return hub::Needs().ShowHottSpeech(); }},
        {"ShowSBInfo", [] { return hub::Needs().ShowSBInfo(); }},
        {"Show3Dalwaysontop", [] { return hub::Needs().Show3DAlwaysOnTop(); }},
    };
    for (const auto &i : items) {
        SCOPED_TRACE(i.item);
        // True, false, then true again checks both directions and that the final true is not left
        // over from the start.
        for (bool on : {true, false, true}) {
            Named<QAction>(map, i.item)->setChecked(on);
            EXPECT_EQ(i.row(), on);
        }
    }

    // Captions set from the missions side must appear on the map's menu items and read back
    // unchanged.
    mp::Needs().SetPositionCaptions("Lat: 1.25", "Lon: 2.5");
    EXPECT_EQ(Named<QAction>(map, "Menu_GPSLat")->text(), "Lat: 1.25");
    EXPECT_EQ(Named<QAction>(map, "Menu_GPSLon")->text(), "Lon: 2.5");
    EXPECT_EQ(mp::Needs().PositionCaptionTexts(), QStringList({"Lat: 1.25", "Lon: 2.5"}));

    // A plain left release arms the generator, seen the same way through both areas' needs.
    EXPECT_FALSE(mp::Needs().GeneratorArmed());
    release(at(0.5, 0.5), Qt::LeftButton);
    EXPECT_TRUE(mp::Needs().GeneratorArmed());
    EXPECT_TRUE(nav::Needs().GeneratorArmed());
    // The centre of the map: longitude 11.0 and latitude 50.0 from the picture's corners.
    EXPECT_NEAR(mp::Needs().TargetPointLon(), 11.0, 0.01);
    EXPECT_NEAR(mp::Needs().TargetPointLat(), 50.0, 0.01);
    // Set from the missions side, read from the map's own state.
    mp::Needs().SetTargetPoint(48.5, 9.25);
    EXPECT_EQ(map->State().TargetPointLat(), 48.5);
    EXPECT_EQ(map->State().TargetPointLon(), 9.25);
}

TEST_F(MissionMap, ClicksSetTheTargetPointAndTheRightButtonAddsThePointItsModifiersName)
{
    struct Case {
        const char *name;
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
        bool menuShown;
        std::optional<std::uint8_t> added;
        bool poiTicked;
    };
    // Ctrl wins over Alt; the middle and left buttons only set the target point, and a hidden
    // WayPoints menu stops a right click from adding anything.
    const Case cases[] = {
        {"right: Waypoint", Qt::RightButton, {}, true, Waypoint, false},
        {"right + Ctrl: POI", Qt::RightButton, Qt::ControlModifier, true, POI, true},
        {"right + Alt: FlyZone", Qt::RightButton, Qt::AltModifier, true, FlyZone, false},
        {"right + Ctrl + Alt: POI", Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, true, POI, true},
        {"middle: target only", Qt::MiddleButton, {}, true, std::nullopt, false},
        {"left: target only", Qt::LeftButton, {}, true, std::nullopt, false},
        {"WayPoints hidden: no point", Qt::RightButton, {}, false, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty list and POI unticked, so the count is 0 or 1.
        list->ClearList();
        list->ChkPOI->setChecked(false);
        Named<QMenu>(map, "WayPointsMenu")->menuAction()->setVisible(c.menuShown);
        // Hidden first, so seeing it afterwards shows the release put the click marker up.
        Named<QLabel>(map, "Image3")->hide();
        release(at(0.25, 0.5), c.button, c.mods);
        // A quarter across at mid height: longitude 10.5, latitude 50.0.
        EXPECT_NEAR(map->State().TargetPointLon(), 10.5, 0.01);
        EXPECT_NEAR(map->State().TargetPointLat(), 50.0, 0.01);
        EXPECT_TRUE(Named<QLabel>(map, "Image3")->isVisible());
        EXPECT_TRUE(map->State().TargetPointClicked());
        ASSERT_EQ(list->PointCount(), c.added ? 1 : 0);
        if (c.added) {
            EXPECT_EQ(typeOf(1), *c.added);
            // The cell carries the target point's longitude to within 1e-7, the cell's seven
            // decimals.
            EXPECT_NEAR(list->Cell(1, mp::ColLongitude).toDouble(), map->State().TargetPointLon(), 1e-7);
            EXPECT_NE(map->Route().MissionMarker(1), nullptr);
        }
        // Only the cases that add a POI tick the box.
        EXPECT_EQ(list->ChkPOI->isChecked(), c.poiTicked);
    }
    // A right release on the click marker adds a Waypoint at the target point.
    Named<QMenu>(map, "WayPointsMenu")->menuAction()->setVisible(true);
    list->ClearList();
    // A release on the click marker itself, at (7, 7) in its own coordinates.
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(7, 7), Named<QLabel>(map, "Image3")->mapToGlobal(QPointF(7, 7)), Qt::RightButton,
                  Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Named<QLabel>(map, "Image3"), &e);
    ASSERT_EQ(list->PointCount(), 1);
    EXPECT_EQ(typeOf(1), Waypoint);
}

TEST_F(MissionMap, ADragWritesThePositionRoundedUpTo7DecimalsAndStopsTheBlinkUntilTheRelease)
{
    // The left edge at -0.12345678: the drag there writes -0.1234567.
    map->Picture().Map.MapCorners[2] = -0.12345678;
    map->Picture().Map.MapCorners[3] = 50.5;
    map->Picture().Map.UpdateMapScale(Named<QLabel>(map, "Image1")->width(), Named<QLabel>(map, "Image1")->height());
    addPoint(0.5, 0.5);
    addPoint(0.7, 0.6);
    // Started so the press can show that it stops the timer.
    list->Timer1->start();
    QLabel *m = map->Route().MissionMarker(1);
    ASSERT_NE(m, nullptr);
    // Pressing selects row 1 and raises the dragging flag before any movement.
    mouse(m, QEvent::MouseButtonPress, QPoint(7, 7), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(MarkerDragging);
    EXPECT_FALSE(list->Timer1->isActive());
    EXPECT_EQ(list->CurrentRow(), 1);
    // The label's left edge at mid height, in the marker's own coordinates.
    const QPoint edge = QPoint(0, Named<QLabel>(map, "Image1")->height() / 2) + Named<QLabel>(map, "Image1")->pos() - m->pos();
    mouse(m, QEvent::MouseMove, edge, Qt::NoButton, Qt::LeftButton);
    // The cell keeps seven decimals, "-0.1234567", while the target point keeps the full
    // -0.12345678.
    EXPECT_EQ(list->Cell(1, mp::ColLongitude), "-0.1234567");
    EXPECT_DOUBLE_EQ(map->State().TargetPointLon(), -0.12345678);
    // The marker's top-left sits 7 pixels left of and above the point, so its centre lies on the
    // edge.
    EXPECT_EQ(m->pos(), Named<QLabel>(map, "Image1")->pos() + QPoint(-7, Named<QLabel>(map, "Image1")->height() / 2 - 7));
    // The label hides while dragging and comes back on release; the timer resumes on release as
    // well.
    EXPECT_FALSE(map->Route().MissionLabel(1)->isVisible());
    mouse(m, QEvent::MouseButtonRelease, edge, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(MarkerDragging);
    EXPECT_TRUE(list->Timer1->isActive());
    EXPECT_TRUE(map->Route().MissionLabel(1)->isVisible());
}

TEST_F(MissionMap, TheMarkerMenuChangesTypesInItsOrderAndDeletes)
{
    // Items in their order, separators before FlyZone and Delete.
    QStringList names;
    for (QAction *a : Named<QMenu>(map, "WaypointPopupMenu")->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(names, QStringList({"Changepointtype1", "ChangePointtypetoWaypoint1", "ChangePointtypetoFailsafe1",
                                  "ChangePointtoFailsafe1", "-", "ChangePointtypetoFlyZone1", "-", "Delete1"}));
    // The items' object names and texts differ; the cases below go by the texts.
    EXPECT_EQ(Named<QAction>(map, "ChangePointtypetoFailsafe1")->text(), "Change Point-type to Landing");
    EXPECT_EQ(Named<QAction>(map, "ChangePointtoFailsafe1")->text(), "Change Point-type to Failsafe");

    struct Case {
        std::uint8_t from;
        const char *item;
        std::uint8_t to;
    };
    // Changepointtype1 toggles: POI goes to Waypoint, Landing and Waypoint go to POI; the others
    // set one type each.
    const Case cases[] = {
        {POI, "Changepointtype1", Waypoint},       {Landing, "Changepointtype1", POI},
        {Waypoint, "Changepointtype1", POI},       {POI, "ChangePointtypetoWaypoint1", Waypoint},
        {Waypoint, "ChangePointtypetoFailsafe1", Landing}, {Waypoint, "ChangePointtoFailsafe1", 3},
        {Waypoint, "ChangePointtypetoFlyZone1", FlyZone},
    };
    // Two points, so row 2 can be retyped while row 1 shows that the other rows keep their type.
    addPoint(0.3, 0.3);
    addPoint(0.6, 0.6);
    for (const Case &c : cases) {
        // Row 2 is reset to the case's start type and redrawn so its marker matches, with POI
        // unticked again.
        list->SetPointType(2, c.from);
        list->RefreshMap();
        list->ChkPOI->setChecked(false);
        // A right click on the marker opens its menu; the item acts on its row.
        QLabel *m = map->Route().MissionMarker(2);
        mouse(m, QEvent::MouseButtonPress, QPoint(7, 7), Qt::RightButton, Qt::RightButton);
        mouse(m, QEvent::MouseButtonRelease, QPoint(7, 7), Qt::RightButton, Qt::NoButton);
        // The menu can appear after the release returns, hence the wait.
        ASSERT_TRUE(waitUntil([&] { return Named<QMenu>(map, "WaypointPopupMenu")->isVisible(); }));
        Named<QAction>(map, c.item)->trigger();
        // Hidden so the next case opens it afresh.
        Named<QMenu>(map, "WaypointPopupMenu")->hide();
        EXPECT_EQ(typeOf(2), c.to) << int(c.from) << " -> " << Named<QAction>(map, c.item)->text().toStdString();
        EXPECT_EQ(typeOf(1), Waypoint);
        EXPECT_EQ(list->ChkPOI->isChecked(), c.to == POI);
    }
    // Opens the menu for row 1 without a click; Delete then removes that row and the other point
    // is renumbered 1.
    map->ShowMarkerMenu(1);
    Named<QAction>(map, "Delete1")->trigger();
    Named<QMenu>(map, "WaypointPopupMenu")->hide();
    ASSERT_EQ(list->PointCount(), 1);
    EXPECT_EQ(list->Cell(1, mp::ColNr), "1");
}

TEST_F(MissionMap, F9AddsTheAircraftsLastFixAndRefusesBeforeOne)
{
    // The captions say where a mission's first point lies, not the aircraft.
    map->State().ShowPosition("Lat: 29.977186", "Lon: 31.132915");
    map->AddSVPostoWaypointlist1Click();
    EXPECT_EQ(list->PointCount(), 0);
    ASSERT_NE(dialogs.last(), nullptr);
    EXPECT_EQ(dialogs.last()->caption, "ERROR");

    sim::SimOsd board;
    // The record holds positions in units of 1e-7 degrees: 105000000 reads back as 10.5 and
    // 202500000 as 20.25.
    board.Now.lat = 105000000;
    board.Now.lon = 202500000;
    board.Now.altimeter = 37;
    board.Now.compassHeading = 123;
    // A record without a fix (bit 7 clear) is no position.
    board.Now.wbFlags = 0x02;
    QByteArray record = board.FullRecord();
    map->DecodeOsdData({reinterpret_cast<const std::uint8_t *>(record.constData()), int(record.size())});
    // Flags 0x02 leave bit 7 clear, so no fix is kept; 0x82 sets it.
    EXPECT_FALSE(nav::ProgramLastFix().Get().has_value());
    board.Now.wbFlags = 0x82;
    record = board.FullRecord();
    map->DecodeOsdData({reinterpret_cast<const std::uint8_t *>(record.constData()), int(record.size())});
    // Captions changed after the fix must not move the added point: it lands at 10.5, not 1.5.
    map->State().ShowPosition("Lat: 1.5", "Lon: 31.132915");   // a mission loaded since
    Named<QAction>(map, "AddSVPostoWaypointlist1")->trigger();
    // The point can be added after the trigger returns, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return list->PointCount() == 1; }));
    EXPECT_EQ(typeOf(1), Waypoint);
    EXPECT_EQ(list->Cell(1, mp::ColLatitude), "10.5");
    EXPECT_EQ(list->Cell(1, mp::ColLongitude), "20.25");
    EXPECT_EQ(list->Cell(1, mp::ColAltitude), "37");
    EXPECT_EQ(list->Cell(1, mp::ColHeading), "123");
}

TEST_F(MissionMap, LinesAreTakenAwayWithoutATraceAndTheFlyZoneClosesAtThreeCorners)
{
    // With no points the canvas is the bare picture.
    EXPECT_TRUE(bytesEqual(map->Route().MissionCanvas(), picture));
    addPoint(0.2, 0.2);
    addPoint(0.5, 0.3);
    addPoint(0.4, 0.7);
    addPoint(0.8, 0.2, Qt::AltModifier);
    // The canvas with only two fly-zone corners, held to show the closing side is missing then.
    const QImage twoCorners = [&] {
        addPoint(0.8, 0.8, Qt::AltModifier);
        return map->Route().MissionCanvas();
    }();
    addPoint(0.6, 0.5, Qt::AltModifier);
    const QImage threeCorners = map->Route().MissionCanvas();
    EXPECT_FALSE(bytesEqual(threeCorners, picture));
    // The route's middle, the zone's first side; the closing side only with three.
    const auto lit = [&](const QImage &img, QPoint p) {
        for (int dy = -1; dy <= 1; ++dy)
            if (img.pixel(p + QPoint(0, dy)) != picture.pixel(p + QPoint(0, dy)))
                return true;
        return false;
    };
    EXPECT_TRUE(lit(threeCorners, (at(0.2, 0.2) + at(0.5, 0.3)) / 2));
    EXPECT_TRUE(lit(twoCorners, (at(0.8, 0.2) + at(0.8, 0.8)) / 2));
    const QPoint closing = (at(0.6, 0.5) + at(0.8, 0.2)) / 2;
    EXPECT_FALSE(lit(twoCorners, closing));
    EXPECT_TRUE(lit(threeCorners, closing));
    // On the route the pixel has the top bit of its blue byte flipped; drawing the same line again
    // flips it back, which is how lines go without a trace.
    EXPECT_EQ(map->Route().MissionCanvas().pixel((at(0.2, 0.2) + at(0.5, 0.3)) / 2),
              picture.pixel((at(0.2, 0.2) + at(0.5, 0.3)) / 2) ^ 0x000080u);

    // The picture reloaded: the lines again, no trace of the old ones.
    ASSERT_TRUE(map->Picture().LoadMapPicture(file, false));
    nav::Needs().RefreshMapMarkers();
    EXPECT_TRUE(bytesEqual(map->Route().MissionCanvas(), threeCorners));

    // An empty list leaves the bare picture and no markers.
    list->ClearList();
    EXPECT_TRUE(bytesEqual(map->Route().MissionCanvas(), picture));
    EXPECT_EQ(map->Route().MissionMarker(1), nullptr);
}

TEST_F(MissionMap, ADragChangesOnlyThePixelsNearItsSegments)
{
    const QPoint a = at(0.1, 0.2), b = at(0.4, 0.4), c = at(0.7, 0.2), d = at(0.9, 0.8), b2 = at(0.5, 0.8);
    // Turned back into fractions so addPoint places the points at a to d, up to rounding.
    for (QPoint p : {a, b, c, d})
        addPoint(double(p.x()) / Named<QLabel>(map, "Image1")->width(), double(p.y()) / Named<QLabel>(map, "Image1")->height());
    const QImage before = map->Route().MissionCanvas();
    drag(2, b2);
    const std::vector<QPoint> diff = changed(before, dragged);
    ASSERT_FALSE(diff.empty());
    // The drag sets the target point to the point's new position, so its pixel is where b landed.
    const QPointF bn = map->Picture().Map.WholePixels(map->State().TargetPointLon(), map->State().TargetPointLat());
    // Every changed pixel must lie within 4 pixels of a segment erased (a-b, b-c) or drawn (a-bn,
    // bn-c).
    for (const QPoint &p : diff) {
        const double near = std::min({distanceToSegment(p, a, b), distanceToSegment(p, b, c), distanceToSegment(p, a, bn),
                                      distanceToSegment(p, bn, c)});
        ASSERT_LE(near, 4.0) << p.x() << "," << p.y();
    }
    // The far segment c-d is untouched; after the release the whole picture
    // equals one drawn from scratch.
    EXPECT_EQ(dragged.pixel((c + d) / 2), before.pixel((c + d) / 2));
    const QImage released = map->Route().MissionCanvas();
    // A redraw from scratch must equal both the released canvas and the one seen during the move.
    list->RefreshMap();
    EXPECT_TRUE(bytesEqual(map->Route().MissionCanvas(), released));
    EXPECT_TRUE(bytesEqual(dragged, released));
}

// Whatever the other cells hold, every point whose position reads has its
// marker and the route runs through it; a cell the list shows red gives its
// point the warning marker. A point without a position is left out, the line
// joins its neighbours, and once its cell is right again no ghost remains.
TEST_F(MissionMap, EveryPointWithAPositionIsDrawnWhateverItsOtherCellsHold)
{
    struct Cell {
        int row, column;
        QString text;
    };
    struct Case {
        const char *name;
        std::vector<Cell> cells;
        std::vector<int> drawn, warned;   // the route runs through the points drawn
    };
    // Rows listed under `warned` must show the warning marker; the last two cases drop a point and
    // join its neighbours.
    const Case cases[] = {
        {"altitudes no number and out of range, climb rates 0",
         {{1, mp::ColClimbRate, "0"}, {2, mp::ColClimbRate, "0"}, {1, mp::ColAltitude, "abc"},
          {2, mp::ColAltitude, "4000"}},
         {1, 2, 3}, {1, 2}},
        {"radius no number", {{1, mp::ColRadius, "x"}}, {1, 2, 3}, {1}},
        {"hold time out of range", {{3, mp::ColTime, "300"}}, {1, 2, 3}, {3}},
        {"below the ground", {{2, mp::ColAltitude, "-4000"}}, {1, 2, 3}, {2}},
        {"latitude no number", {{2, mp::ColLatitude, "abc"}}, {1, 3}, {}},
        {"longitude no number, first point", {{1, mp::ColLongitude, "?"}}, {2, 3}, {}},
    };
    addPoint(0.1, 0.1);
    addPoint(0.5, 0.8);
    addPoint(0.9, 0.2);
    // The canvas with all three points drawn, the reference for the restore checks.
    const QImage whole = map->Route().MissionCanvas();
    const auto lit = [&](QPoint p) {
        for (int dy = -1; dy <= 1; ++dy)
            if (map->Route().MissionCanvas().pixel(p + QPoint(0, dy)) != picture.pixel(p + QPoint(0, dy)))
                return true;
        return false;
    };
    // The warning marker's picture, compared against each marker's pixmap.
    const QImage warn = Named<QLabel>(map, "IWaypointWarn")->pixmap().toImage();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Old texts are kept so the case can restore them afterwards.
        std::vector<QString> kept;
        for (const Cell &cell : c.cells) {
            kept.push_back(list->Cell(cell.row, cell.column));
            list->SetCell(cell.row, cell.column, cell.text);
        }
        list->RefreshMap();
        for (int row = 1; row <= 3; ++row) {
            const bool drawn = std::count(c.drawn.begin(), c.drawn.end(), row) > 0;
            // ASSERT rather than EXPECT, since the warning check below reads the marker.
            ASSERT_EQ(map->Route().MissionMarker(row) != nullptr, drawn) << "point " << row;
            EXPECT_EQ(map->Route().MissionLabel(row) != nullptr, drawn) << "point " << row;
            if (drawn) {
                EXPECT_EQ(map->Route().MissionMarker(row)->pixmap().toImage() == warn,
                          std::count(c.warned.begin(), c.warned.end(), row) > 0)
                    << "point " << row;
            }
        }
        const QPoint corners[] = {at(0.1, 0.1), at(0.5, 0.8), at(0.9, 0.2)};
        const auto middle = [&](int a, int b) { return (corners[a - 1] + corners[b - 1]) / 2; };
        // Warnings change only markers, so with all three points drawn the lines equal the full
        // route.
        if (c.drawn.size() == 3) {
            EXPECT_TRUE(bytesEqual(map->Route().MissionCanvas(), whole));
        }
        // Each pair of drawn points in order is joined; for {1, 3} the midpoint of 1-3 must be
        // lit.
        for (std::size_t i = 1; i < c.drawn.size(); ++i)
            EXPECT_TRUE(lit(middle(c.drawn[i - 1], c.drawn[i]))) << c.drawn[i - 1] << "-" << c.drawn[i];
        // A point left out has no line to any drawn point.
        for (int row = 1; row <= 3; ++row) {
            if (std::count(c.drawn.begin(), c.drawn.end(), row) > 0)
                continue;
            for (int other : c.drawn) {
                EXPECT_FALSE(lit(middle(row, other))) << row << "-" << other;
            }
        }
        // Restored in reverse order, so a cell set twice gets back the text it had first.
        for (std::size_t i = c.cells.size(); i-- > 0;)
            list->SetCell(c.cells[i].row, c.cells[i].column, kept[i]);
        list->RefreshMap();
        // With the cells right again the canvas returns to the full route with no trace of the
        // dropped point.
        EXPECT_TRUE(bytesEqual(map->Route().MissionCanvas(), whole));
        EXPECT_NE(map->Route().MissionMarker(2)->pixmap().toImage(), warn);
    }
}

TEST_F(MissionMap, MarkersShowTheirPointsHintsAndLabels)
{
    // The altitude spin box sets the altitude of the next point added: -5 gives point 1 the
    // warning marker, 12 the POI.
    list->EAltitude->setValue(-5);
    addPoint(0.3, 0.3);
    list->EAltitude->setValue(12);
    addPoint(0.5, 0.5, Qt::ControlModifier);
    list->State().SetLabelColor(QColor(255, 0, 255));
    list->RefreshMap();
    EXPECT_EQ(map->Route().MissionMarker(1)->pixmap().toImage(), Named<QLabel>(map, "IWaypointWarn")->pixmap().toImage());
    EXPECT_EQ(map->Route().MissionMarker(2)->pixmap().toImage(), Named<QLabel>(map, "IPoi")->pixmap().toImage());
    // The hint reads label, type name and altitude in metres.
    EXPECT_EQ(map->Route().MissionMarker(2)->toolTip(), "P2 (POI) Altitude: 12m");
    EXPECT_EQ(map->Route().MissionLabel(2)->text(), "P2");
    EXPECT_EQ(map->Route().MissionLabel(2)->palette().color(QPalette::WindowText), QColor(255, 0, 255));
    // The label ends exactly one pixel before the marker starts: it sits right against the
    // marker's left side.
    EXPECT_EQ(map->Route().MissionLabel(2)->geometry().right() + 1, map->Route().MissionMarker(2)->x());
    EXPECT_TRUE(map->Route().MissionMarker(1)->toolTip().startsWith("P1 (P1) :   "));
    // The marker's centre, in label coordinates, lies within 2 pixels of where the click was.
    const QPoint centre = map->Route().MissionMarker(2)->geometry().center() - Named<QLabel>(map, "Image1")->pos();
    EXPECT_LE((centre - at(0.5, 0.5)).manhattanLength(), 2);
}

TEST_F(MissionMap, TheCurrentPointsLabelBlinksBetweenBlackAndWhite)
{
    addPoint(0.3, 0.3);
    addPoint(0.6, 0.6);
    list->State().SetLabelColor(QColor(255, 255, 0));
    list->RefreshMap();
    auto colorOf = [&](int row) { return map->Route().MissionLabel(row)->palette().color(QPalette::WindowText); };
    // Each timer tick swaps the current row's label between black and white, starting with black.
    list->SetCurrentRow(2);
    list->Timer1Timer();
    EXPECT_EQ(colorOf(2), QColor(Qt::black));
    list->Timer1Timer();
    EXPECT_EQ(colorOf(2), QColor(Qt::white));
    // Another row: the last one gets the label colour back.
    list->SetCurrentRow(1);
    list->Timer1Timer();
    EXPECT_EQ(colorOf(2), QColor(255, 255, 0));
    EXPECT_EQ(colorOf(1), QColor(Qt::black));
}

TEST_F(MissionMap, TheMissionButtonsAndMenuItemsReachTheirWindowsAndDoNothingWhileNoneIsThere)
{
    // The map's own rows, none filled.
    nav::Needs() = nav::NavNeeds{};
    QToolButton *buttons[] = {Named<QToolButton>(map, "BSendToWb"),     Named<QToolButton>(map, "BReceiveFromWB"),
                              Named<QToolButton>(map, "BHomePosition"), Named<QToolButton>(map, "BFlyTo"),
                              Named<QToolButton>(map, "BSimulator"),    Named<QToolButton>(map, "BWPGen")};
    // With nothing filled, clicking must do nothing.
    for (QToolButton *b : buttons)
        b->click();   // nothing filled: nothing happens
    Named<QAction>(map, "Generator1")->trigger();
    // Lets any queued work from the item run now, so a late call would be counted once the
    // callbacks are set.
    ASSERT_TRUE(waitForQueuedCalls());
    QStringList calls;
    nav::NavNeeds &n = nav::Needs();
    n.SendToWayBoard = [&] { calls << "send"; };
    n.ReceiveFromWayBoard = [&] { calls << "receive"; };
    n.ShowMissionList = [&] { calls << "list"; };
    n.DeleteAndFlyHome = [&] { calls << "home"; };
    n.ShowFlyTo = [&] { calls << "flyto"; };
    n.ShowSimulator = [&] { calls << "simulator"; };
    n.ShowGenerator = [&] { calls << "generator"; };
    for (QToolButton *b : buttons)
        b->click();
    Named<QAction>(map, "Editor1")->trigger();
    Named<QAction>(map, "Generator1")->trigger();
    // Six buttons give seven calls, one button making two; the two menu items add "list" and
    // "generator". Some calls can be queued, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 9; }));
    EXPECT_EQ(calls, QStringList({"send", "list", "receive", "home", "flyto", "simulator", "generator", "list",
                                  "generator"}));
    EXPECT_EQ(Named<QToolButton>(map, "BSendToWb")->toolTip(), "Send waypoints to WayBoard");
    EXPECT_EQ(Named<QToolButton>(map, "BHomePosition")->toolTip(), "Delete waypoint and fly to HomePosition...");
    // F9 is the shortcut the F9 test above relies on.
    EXPECT_EQ(Named<QAction>(map, "AddSVPostoWaypointlist1")->shortcut(), QKeySequence(Qt::Key_F9));
}

} // namespace
