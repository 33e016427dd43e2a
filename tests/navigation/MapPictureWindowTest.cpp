// Map pictures in the map window (offscreen): the File menu and the loader
// with its messages and question, geo-tagging through the corner dialog, the
// packed map's two pictures, a blank map, and the OSD captions and colours.
#include "common/mappicture/GeoComment.h"
#include "common/mappicture/JpegComment.h"
#include "common/mappicture/MapPicture.h"
#include "navigation/model/NavNeeds.h"
#include "navigation/windows/UGeoTag.h"
#include "navigation/windows/NavSources.h"
#include "navigation/windows/NavPicture.h"
#include "navigation/windows/NavRoute.h"
#include "navigation/windows/UNav.h"

#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/widgets/FormStorage.h"
#include "platform/widgets/Gauges.h"

#include "../support/Named.h"
#include "../support/WaitUntil.h"
#include "../support/PrivateUserFolders.h"
#include "../support/SvzFiles.h"
#include "../support/Contrast.h"

#include "platform/ProgramFolder.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// Makes a solid-colour picture of the given size to encode as test JPEGs; the colour only has to
// be something other than the black of a created map.
QImage picture(int w, int h, QColor c = QColor(40, 90, 160))
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Writes the bytes and hands back the path, so a test can build a file and pass it on in one
// expression.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Encodes a solid picture and adds the comment only when one is given. A default QString is null,
// so without a comment the bytes stay an untagged JPEG, which the loader treats as a picture with
// no GPS data.
QByteArray jpeg(int w, int h, const QString &comment = QString())
{
    const QByteArray plain = nav::EncodeJpeg(picture(w, h));
    return comment.isNull() ? plain : nav::WriteJpegComment(plain, comment);
}

// The WCAG contrast of two colours.
double contrast(QColor a, QColor b) { return Contrast(a, b); }

// Each test gets a fresh window over private user and program folders in one temporary directory.
// Scripted dialogs answer file choices and questions and record every message. The counters see
// what the window asks of the mission list.
class MapPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every file below is written here, so without a usable directory nothing else can run.
        ASSERT_TRUE(dir.isValid());
        userFolders.emplace(dir.path());
        // A program folder of the test's own: no utility library unless a test puts one there.
        programFolder.emplace(dir.path() + '/');
        // Hooks the window's calls to the mission list, so each test can count how often the list
        // was emptied and see the name it was given.
        nav::Needs().ClearList = [this] { ++cleared; };
        nav::Needs().SetMapFileName = [this](const QString &name) { mapFileName = name; };
        nav::Needs().RefreshMapMarkers = [this] { ++refreshed; };
        // The corner dialog is a global that the window reaches, so it must exist before the
        // window is built.
        FGeoTag = new TFGeoTag;
        w = std::make_unique<TFNav>();
        w->resize(1000, 700);
        w->show();
        // The map area only gets its real width after the layout runs; scale and marker checks
        // depend on that width.
        ASSERT_TRUE(waitUntil([&] { return Named<QLabel>(w, "Image1")->width() > 100; }));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the window goes before the dialog it can open and before
        // the folders it was created over.
        w.reset();
        delete FGeoTag;
        FGeoTag = nullptr;
        programFolder.reset();
        userFolders.reset();
    }
    const platform::ShownMessage *lastMessage() const { return dialogs.last(); }
    // The map window again, now with the utility library beside it.
    void reopenWithPackedMaps()
    {
        // The library must be in the program folder before the window is built, so the old window
        // is dropped and a new one made.
        w.reset();
        ASSERT_TRUE(QFile::copy(QStringLiteral(RUDOVO_LIBRARY), dir.filePath("librudovo.so")));
        w = std::make_unique<TFNav>();
        w->resize(1000, 700);
        w->show();
        ASSERT_TRUE(waitUntil([&] { return Named<QLabel>(w, "Image1")->width() > 100; }));
        // Without the library the packed-map tests would test nothing, so they stop here.
        ASSERT_TRUE(w->Sources().PackedMapSupport());
    }
    // Queues the name the scripted open dialog will return, then fires the menu action. Returns
    // true only once that name is used and the work queued after it has run, so messages and state
    // can be checked right away.
    bool loadFromMenu(const QString &file)
    {
        dialogs.openNames.push_back(file);
        Named<QAction>(w, "LoadPicture1")->trigger();
        return waitUntil([&] { return dialogs.openNames.empty(); }) && waitForQueuedCalls();
    }
    // Answers the corner dialog once it shows: edges, then "Save to file".
    // (A polling timer: the dialog runs its own loop, which a wait here would block.)
    void answerGeoTag(double top, double bottom, double left, double right, bool save = true)
    {
        // Parented to the window, so a timer that never sees the dialog is deleted with the
        // window.
        auto *poll = new QTimer(w.get());
        QObject::connect(poll, &QTimer::timeout, poll, [=] {
            // Polls every 5 ms until the dialog is on screen, since setting edges earlier would be
            // lost or too early.
            if (!FGeoTag->isVisible())
                return;
            // Stops at once so the dialog is answered only one time, even if it shows again later.
            poll->stop();
            poll->deleteLater();
            FGeoTag->SetEdges(top, bottom, left, right);
            (save ? FGeoTag->Button1 : FGeoTag->Button2)->click();
        });
        poll->start(5);
    }

    // Holds the private folders, the program folder, the pictures and the packed maps for one
    // test.
    QTemporaryDir dir;
    std::optional<PrivateUserFolders> userFolders;
    std::optional<platform::ScopedProgramFolder> programFolder;
    platform::ScopedScriptedDialogs dialogs;
    std::unique_ptr<TFNav> w;
    // How often the mission list was asked to clear; each test checks how much this grows to tell
    // a new map from the same one shown again.
    int cleared = 0;
    // The last name passed to the list; a failed load must leave it at the previous map.
    QString mapFileName;
    int refreshed = 0;   // the mission list was asked to draw its markers again
};

// Checks the File menu, then opens a tagged map and checks the scale, the target point and where
// the markers land.
TEST_F(MapPictures, FileMenuOpensAGeoTaggedPictureAndTheMarkersFindTheirPlaces)
{
    const QList<QAction *> menus = w->menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus.first()->text(), "File");
    EXPECT_EQ(Named<QAction>(w, "LoadPicture1")->text(), "Load Picture...");
    EXPECT_EQ(Named<QAction>(w, "GeoTag1")->text(), "GeoTag...");

    // Top 50.5, bottom 49.5, left 10, right 12: 2 degrees across and 1 down on an 800 x 400
    // picture. This gives aspect 2.0 and a horizontal scale of the map width over 2.
    const QString file = writeFile(dir.filePath("map.jpg"), jpeg(800, 400, nav::GeoText(50.5, 49.5, 10.0, 12.0)));
    ASSERT_TRUE(loadFromMenu(file));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(mapFileName, "map.jpg");
    EXPECT_EQ(w->Picture().OpenPictureDialog.FileName, file);
    EXPECT_FLOAT_EQ(w->Picture().MapAspect, 2.0f);
    EXPECT_DOUBLE_EQ(w->Picture().Map.PixPerDegX, Named<QLabel>(w, "Image1")->width() / 2.0);
    // The target starts at the centre: longitude (10 + 12) / 2 = 11 exactly. The latitude, near
    // 50, may be off by up to one pixel's worth of degrees.
    EXPECT_DOUBLE_EQ(w->State().TargetPointLon(), 11.0);
    EXPECT_NEAR(w->State().TargetPointLat(), 50.0, 1.0 / w->Picture().Map.PixPerDegY);
    // The corner dialog is filled from the loaded comment, so a later "GeoTag..." starts from
    // these edges.
    EXPECT_DOUBLE_EQ(FGeoTag->EOben->value(), 50.5);
    EXPECT_DOUBLE_EQ(FGeoTag->ERechts->value(), 12.0);
    EXPECT_GE(w->minimumWidth(), 790);

    // Aircraft, target and home at their places.
    w->AircraftLon = 10.5;
    // Each point is a simple fraction of the 2 x 1 degree map. The aircraft at 10.5 is 0.5 of 2, a
    // quarter across, and at 50.0 it is half way down. The target at 11.5 and 50.25 is three
    // quarters across and a quarter down. Home at 11.0 and 49.75 is half across and three quarters
    // down.
    w->AircraftLat = 50.0;
    w->OsdTargetLon = 11.5;
    w->OsdTargetLat = 50.25;
    w->HomeLon = 11.0;
    w->HomeLat = 49.75;
    // The markers move only on the timer tick, so the test calls it directly instead of waiting.
    w->Timer1Timer();
    // Measures marker centres from the map's top-left corner, since the markers share the map's
    // parent. The 2-pixel slack covers rounding of odd widths.
    auto centre = [&](QLabel *m) { return m->geometry().center() - Named<QLabel>(w, "Image1")->geometry().topLeft(); };
    const int W = Named<QLabel>(w, "Image1")->width(), H = Named<QLabel>(w, "Image1")->height();
    EXPECT_NEAR(centre(Named<QLabel>(w, "ImgPos")).x(), W / 4, 2);
    EXPECT_NEAR(centre(Named<QLabel>(w, "ImgPos")).y(), H / 2, 2);
    EXPECT_NEAR(centre(Named<QLabel>(w, "ITarget")).x(), 3 * W / 4, 2);
    EXPECT_NEAR(centre(Named<QLabel>(w, "ITarget")).y(), H / 4, 2);
    EXPECT_NEAR(centre(Named<QLabel>(w, "IHome")).x(), W / 2, 2);
    EXPECT_NEAR(centre(Named<QLabel>(w, "IHome")).y(), 3 * H / 4, 2);

    // The file is remembered.
    w->close();
    // Closing the window stores the file name under the form's storage, which later starts read
    // again.
    EXPECT_EQ(platform::TFormStorage("OSD_Setup").ReadString("OpenPictureDialog.FileName"), file);
}

// Loads a good map first, so each bad comment can be shown to leave its corners and scale in
// place.
TEST_F(MapPictures, CommentsThatGiveNoCornersLeaveTheScaleAlone)
{
    ASSERT_TRUE(loadFromMenu(writeFile(dir.filePath("good.jpg"), jpeg(400, 200, nav::GeoText(50.5, 49.5, 10, 12)))));
    const std::array<double, 8> corners = w->Picture().Map.MapCorners;
    const double scale = w->Picture().Map.PixPerDegX;
    const struct {
        const char *comment;
        const char *message;
    } cases[] = {
        {"GEO-Information,1:2,1:1,0:2,0:1", "Illegal GPS JPEG comment! \n\r9 words not 10 !\n\nGEO-Information,1:2,1:1,0:2,0:1"},
        {"GEO-Information,1:2,1:1,0:2,0:1,0,0", "Illegal GPS JPEG comment! \n\r11 words not 10 !\n\nGEO-Information,1:2,1:1,0:2,0:1,0,0"},
        {"geo-information,1:2,1:1,0:2,0:1,0", "Wrong header in JPEG comment!"},
        {"GEO-Information,1:2,1:2,0:2,0:2,0", "Can't read GPS coordinates from JPEG comment !"},
        {"GEO-Information,1:2,1:1,1:2,1:1,0", "Can't read GPS coordinates from JPEG comment !"},
    };
    int n = 0;
    for (const auto &c : cases) {
        dialogs.messages.clear();
        // Each case gets its own file name, so a stored or cached result from an earlier case
        // cannot hide a failure.
        ASSERT_TRUE(loadFromMenu(writeFile(dir.filePath(QStringLiteral("bad%1.jpg").arg(n++)),
                                           jpeg(300, 300, QString::fromLatin1(c.comment)))));
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.comment;
        EXPECT_EQ(lastMessage()->text, QString::fromLatin1(c.message));
        EXPECT_EQ(lastMessage()->caption, "ERROR");
        EXPECT_EQ(lastMessage()->icon, platform::MsgIcon::Error);
        EXPECT_EQ(w->Picture().Map.MapCorners, corners) << c.comment;
        EXPECT_DOUBLE_EQ(w->Picture().Map.PixPerDegX, scale);
        // The picture stays shown.
        EXPECT_EQ(w->Picture().MapPicture().size(), QSize(300, 300));
    }
    // Letters read as 0 and are accepted.
    ASSERT_TRUE(loadFromMenu(writeFile(dir.filePath("letters.jpg"), jpeg(300, 300, "GEO-Information,1:x,1:-1,y:x,0:-1,0"))));
    // Reading "x" and "y" as 0 gives the corners (1:0), (1:-1), (0:0) and (0:-1), so the edges are
    // -1 and 0.
    EXPECT_EQ(w->Picture().Map.LeftEdge(), -1);
    EXPECT_EQ(w->Picture().Map.RightEdge(), 0);
}

// Neither a cut-off JPEG nor bytes that are no picture at all may replace anything: list, picture,
// corners and stored name stay those of good.jpg.
TEST_F(MapPictures, ABrokenFileKeepsListPictureCornersAndStoredName)
{
    const QByteArray good = jpeg(400, 200, nav::GeoText(50.5, 49.5, 10, 12));
    const QString goodFile = writeFile(dir.filePath("good.jpg"), good);
    ASSERT_TRUE(loadFromMenu(goodFile));
    // The cache key identifies the pixmap itself, so an equal key shows the same picture is still
    // shown and no copy was made.
    const qint64 shown = w->Picture().MapPicture().cacheKey();
    const std::array<double, 8> corners = w->Picture().Map.MapCorners;

    // A third of a valid file and a non-JPEG are both written to one name, so the message must
    // name the file the user chose.
    for (const QByteArray &bytes : {good.left(good.size() / 3), QByteArray("not a picture")}) {
        dialogs.messages.clear();
        const QString cut = writeFile(dir.filePath("cut.jpg"), bytes);
        ASSERT_TRUE(loadFromMenu(cut));
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(lastMessage()->text.contains(cut)) << lastMessage()->text.toStdString();
        EXPECT_EQ(cleared, 1);
        EXPECT_EQ(mapFileName, "good.jpg");
        EXPECT_EQ(w->Picture().OpenPictureDialog.FileName, goodFile);
        EXPECT_EQ(w->Picture().MapPicture().cacheKey(), shown);
        EXPECT_EQ(w->Picture().Map.MapCorners, corners);
    }
}

// An untagged picture asks whether to add GPS data. Answering No leaves an empty map; Yes writes
// the corners into that same file and opens it.
TEST_F(MapPictures, AnUntaggedPictureIsTaggedInPlaceOrLeftEmpty)
{
    ASSERT_TRUE(loadFromMenu(writeFile(dir.filePath("good.jpg"), jpeg(400, 200, nav::GeoText(50.5, 49.5, 10, 12)))));
    const std::array<double, 8> corners = w->Picture().Map.MapCorners;

    // No: the map area is left empty, the corners stay.
    const QString file = writeFile(dir.filePath("plain.jpg"), jpeg(300, 200));
    dialogs.answers.push_back(platform::IDNO);
    ASSERT_TRUE(loadFromMenu(file));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(lastMessage()->text, "No GPS position data found in picture.\n\rDo you want to add the data now ?");
    EXPECT_EQ(lastMessage()->caption, "Add GPS data to file ?");
    EXPECT_EQ(lastMessage()->buttons, platform::MB_YESNO);
    // On No the map area is emptied, yet the corners of the earlier map are kept.
    EXPECT_TRUE(Named<QLabel>(w, "Image1")->pixmap().isNull());
    EXPECT_EQ(w->Picture().Map.MapCorners, corners);

    // Yes: the corner dialog, then the file carries them and opens again.
    dialogs.answers.push_back(platform::IDYES);
    // The answer timer is armed before loading, because the corner dialog runs its own loop inside
    // the load.
    answerGeoTag(48.2, 48.1, 16.3, 16.5);
    ASSERT_TRUE(loadFromMenu(file));
    // The file is written and read again after the dialog closes, so the test waits for the new
    // edge.
    ASSERT_TRUE(waitUntil([&] { return w->Picture().Map.LeftEdge() == 16.3; }));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    // FFD8 opens every JPEG and FFFE marks a comment segment, so the comment sits straight after
    // the start marker.
    EXPECT_TRUE(written.startsWith(QByteArray::fromHex("FFD8FFFE")));
    EXPECT_EQ(nav::ReadJpegComment(written), nav::GeoText(48.2, 48.1, 16.3, 16.5));
    EXPECT_EQ(w->Picture().Map.TopLeftLat(), 48.2);
    EXPECT_EQ(w->Picture().Map.RightEdge(), 16.5);
    EXPECT_EQ(w->Picture().MapPicture().size(), QSize(300, 200));
    // Written in place: nothing else in the folder, nothing in the current one.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.jpg"}, QDir::Files).size(), 2);
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("tmp$$$01.jpg")));

    // "GeoTag..." with Cancel leaves the file alone.
    answerGeoTag(1, 0, 0, 1, false);
    // The menu shows the dialog for the current map; the timer presses the second button instead
    // of saving.
    Named<QAction>(w, "GeoTag1")->trigger();
    ASSERT_TRUE(waitUntil([&] { return !FGeoTag->isVisible(); }));
    ASSERT_TRUE(waitForQueuedCalls());
    QFile again(file);
    again.open(QIODevice::ReadOnly);
    // Byte-for-byte equal to the tagged file: cancelling writes nothing.
    EXPECT_EQ(again.readAll(), written);
}

// The four corner labels show "(latitude : longitude)" from the top, bottom, left and right edits.
// Saving is allowed only while top is above bottom and left is west of right.
TEST_F(MapPictures, CornerDialogShowsTheCornersAndSavesOnlyARealRectangle)
{
    EXPECT_EQ(FGeoTag->windowTitle(), "Please insert GPS positions...");
    FGeoTag->SetEdges(1, 0, 0, 2);
    EXPECT_EQ(FGeoTag->Lor->text(), "(1 : 2)");
    EXPECT_EQ(FGeoTag->Lol->text(), "(1 : 0)");
    EXPECT_EQ(FGeoTag->Lul->text(), "(0 : 0)");
    EXPECT_EQ(FGeoTag->Lur->text(), "(0 : 2)");
    EXPECT_TRUE(FGeoTag->Button1->isEnabled());
    // Bottom equal to top gives no height, so saving is disabled. Left equal to right, below,
    // likewise gives no width.
    FGeoTag->EUnten->setValue(1);
    EXPECT_EQ(FGeoTag->Lul->text(), "(1 : 0)");
    EXPECT_FALSE(FGeoTag->Button1->isEnabled());
    FGeoTag->EUnten->setValue(0.5);
    FGeoTag->ELinks->setValue(2);
    EXPECT_FALSE(FGeoTag->Button1->isEnabled());
    FGeoTag->ELinks->setValue(1.123456);
    EXPECT_TRUE(FGeoTag->Button1->isEnabled());
    // Values keep six decimals in the labels, as typed.
    EXPECT_EQ(FGeoTag->Lol->text(), "(1 : 1.123456)");

    // Edges off the earth (a map's comment may hold them) are not pinned to
    // the edits' limits and offered: they change nothing.
    const struct {
        double top, bottom, left, right;
    } offEarth[] = {{1e300, 0, 0, 2}, {1, -1e300, 0, 2}, {1, 0, -1000, 2}, {1, 0, 0, 1000}, {1000, 0, 0, 2}};
    for (const auto &c : offEarth) {
        // SetEdges reports false and leaves every edit and label as it was, shown by the labels
        // still holding the last valid edges.
        EXPECT_FALSE(FGeoTag->SetEdges(c.top, c.bottom, c.left, c.right)) << c.top << " " << c.left;
        EXPECT_EQ(FGeoTag->Lol->text(), "(1 : 1.123456)");
        EXPECT_EQ(FGeoTag->Lur->text(), "(0.5 : 2)");
    }
}

// A packed map holds two pictures: svmapgen.jpg (200 x 100) and svmapgen1.jpg (300 x 300). The
// second shows first, and the wheel and the button switch between them.
TEST_F(MapPictures, PackedMapShowsItsSecondPictureFirstAndTheWheelSwapsThem)
{
    reopenWithPackedMaps();
    if (HasFatalFailure())
        return;
    // Wheel steps of ±120 are sent to the window itself; negative goes to the first picture,
    // positive to the second.
    auto wheel = [&](int dy) {
        QWheelEvent e(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        // (A synthesized wheel event does not travel up from the map to the window.)
        QCoreApplication::sendEvent(w.get(), &e);
    };

    // A plain JPEG: the wheel does nothing.
    ASSERT_TRUE(loadFromMenu(writeFile(dir.filePath("plain.jpg"), jpeg(400, 200, nav::GeoText(50.5, 49.5, 10, 12)))));
    wheel(-120);
    wheel(120);
    // A single picture has nothing to switch to: no marker redraw and no toggle button.
    EXPECT_EQ(refreshed, 0);
    EXPECT_TRUE(Named<QToolButton>(w, "BToogleMapView")->isHidden());

    const QString packed = dir.filePath("area.SVZ");
    const QString first = writeFile(dir.filePath("first.jpg"), jpeg(200, 100, nav::GeoText(50.5, 49.5, 10, 12)));
    const QString second = writeFile(dir.filePath("second.jpg"), jpeg(300, 300, nav::GeoText(50.1, 49.9, 10.9, 11.1)));
    ASSERT_TRUE(svz_test::MakeSvz(packed, {{"svmapgen.jpg", first}, {"svmapgen1.jpg", second}}));
    const QByteArray packedBytes = svz_test::ReadAll(packed);
    ASSERT_TRUE(loadFromMenu(packed));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(Named<QToolButton>(w, "BToogleMapView")->isHidden());
    EXPECT_EQ(Named<QToolButton>(w, "BToogleMapView")->toolTip(), "Toogle Zoom");
    // The second picture and its own corners (left edge 10.9) are shown, not the first.
    EXPECT_EQ(w->Picture().MapPicture().size(), QSize(300, 300));
    EXPECT_EQ(w->Picture().Map.LeftEdge(), 10.9);
    EXPECT_EQ(mapFileName, "area.SVZ");

    // A packed map is not overwritten by "GeoTag...".
    Named<QAction>(w, "GeoTag1")->trigger();
    // Instead of the corner dialog a message says the packed file cannot be tagged, and its bytes
    // stay the same.
    ASSERT_TRUE(waitUntil([&] { return !dialogs.messages.empty(); }));
    EXPECT_FALSE(FGeoTag->isVisible());
    EXPECT_EQ(svz_test::ReadAll(packed), packedBytes);
    dialogs.messages.clear();

    // The pictures were decoded once: with the file gone the zoom still swaps them.
    QFile::remove(packed);
    // The view starts at Tag 1; a further step up changes nothing, so the markers are not redrawn.
    wheel(120);   // up at Tag 1: nothing
    EXPECT_EQ(refreshed, 0);
    wheel(-120);
    // One step down switches to Tag 0, the first picture and its corners, and redraws the markers
    // once.
    EXPECT_EQ(w->Picture().ToogleMapViewTag, 0);
    EXPECT_EQ(w->Picture().MapPicture().size(), QSize(200, 100));
    EXPECT_EQ(w->Picture().Map.LeftEdge(), 10.0);
    EXPECT_EQ(refreshed, 1);
    wheel(-120);  // down at Tag 0: nothing
    EXPECT_EQ(refreshed, 1);
    Named<QToolButton>(w, "BToogleMapView")->click();
    EXPECT_EQ(w->Picture().ToogleMapViewTag, 1);
    EXPECT_EQ(w->Picture().MapPicture().size(), QSize(300, 300));
    EXPECT_TRUE(dialogs.messages.empty());
    // Two clears, one each for plain.jpg and area.SVZ; switching pictures inside a packed map
    // never empties the list.
    EXPECT_EQ(cleared, 2);

    // A file the unpacking refuses.
    ASSERT_TRUE(loadFromMenu(writeFile(dir.filePath("broken.svz"), "x")));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(lastMessage()->text, "File corrupted !");
}

// A few hundred bytes that claim `w` x `h` pixels: a small JPEG whose frame
// header says more (the decoder fills what the data does not hold).
QByteArray hugeJpeg(int w, int h, const QString &comment)
{
    // Encodes a real 16 x 16 picture, then rewrites its baseline frame header. After FF C0 come a
    // 2-byte length and a precision byte, so height is at +5 and +6 and width at +7 and +8,
    // big-endian. An encoding without that marker gives empty bytes.
    QByteArray bytes = nav::EncodeJpeg(picture(16, 16));
    const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0)
        return {};
    bytes[sof + 5] = char(h >> 8);
    bytes[sof + 6] = char(h & 0xFF);
    bytes[sof + 7] = char(w >> 8);
    bytes[sof + 8] = char(w & 0xFF);
    return nav::WriteJpegComment(bytes, comment);
}

// The process's resident memory in MB.
qint64 residentMb()
{
    // The second field of statm is resident pages. With 4096-byte pages, 51200 pages read as 200
    // MB. Where the file cannot be opened this is 0.
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split(' ').value(1).toLongLong() * 4096 / (1024 * 1024);
}

// Two claimed 8200 x 8200 pictures share one budget for the whole map. Each fits alone, so it is
// the second, svmapgen1.jpg, that is refused.
TEST_F(MapPictures, APackedMapsPicturesShareOneMemoryBudget)
{
    reopenWithPackedMaps();
    if (HasFatalFailure())
        return;

    // Two 8200 x 8200 pictures in a file of a few kilobytes: each (269 MB
    // decoded) under the limit of one picture, both together over it.
    const QString geo = nav::GeoText(50.5, 49.5, 10, 12);
    const QString first = writeFile(dir.filePath("first.jpg"), hugeJpeg(8200, 8200, geo));
    const QString second = writeFile(dir.filePath("second.jpg"), hugeJpeg(8200, 8200, geo));
    const QString packed = dir.filePath("huge.svz");
    ASSERT_TRUE(svz_test::MakeSvz(packed, {{"svmapgen.jpg", first, {}, true}, {"svmapgen1.jpg", second, {}, true}}));
    // Tiny files with huge frame headers check the decoded-size rule, not the file size.
    EXPECT_LT(QFileInfo(packed).size(), 4096);

    const qint64 before = residentMb();
    ASSERT_TRUE(loadFromMenu(packed));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(lastMessage()->text.startsWith("Can't read picture ")) << lastMessage()->text.toStdString();
    EXPECT_TRUE(lastMessage()->text.contains("svmapgen1.jpg")) << lastMessage()->text.toStdString();
    EXPECT_TRUE(lastMessage()->text.contains("8200 x 8200 pixels")) << lastMessage()->text.toStdString();
    // When either picture is refused, nothing of the map is shown.
    EXPECT_TRUE(w->Picture().MapPicture().isNull());
    // The first picture, decoded and refused with the map, is not kept.
    EXPECT_LT(residentMb() - before, 150) << before;

    // A map whose pictures fit still opens after it.
    dialogs.messages.clear();
    const QString small = writeFile(dir.filePath("small.jpg"), jpeg(200, 100, geo));
    // The same name is reused, so the earlier failure must not be remembered for the path.
    ASSERT_TRUE(svz_test::MakeSvz(packed, {{"svmapgen.jpg", small}, {"svmapgen1.jpg", small}}));
    ASSERT_TRUE(loadFromMenu(packed));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(w->Picture().MapPicture().size(), QSize(200, 100));
}

TEST_F(MapPictures, OnlyAPictureOverTheBudgetIsRefusedAsTooLargeWithItsSizeAndTheLimit)
{
    reopenWithPackedMaps();
    if (HasFatalFailure())
        return;
    // A budget of 2 MB, so small pictures show the rule.
    nav::SetPictureBudgetBytes(2 * 1024 * 1024);
    // Restores the real limit when the test leaves, even through a failed ASSERT, so later tests
    // see the normal budget.
    struct Restore {
        ~Restore() { nav::SetPictureBudgetBytes(qint64(nav::kPictureAllocationLimitMb) * 1024 * 1024); }
    } restore;
    const QString geo = nav::GeoText(50.5, 49.5, 10, 12);
    const struct {
        const char *name;
        // Sizes are decoded at 4 bytes a pixel. 1000 x 1000 is 4,000,000 bytes, which the text
        // gives as 4 MB. 500 x 400 is 800,000 and 700 x 500 is 1,400,000. After the first, 1.24
        // MiB of the 2 MiB is left, given as 1 MB, and the second's 1.34 MiB is given as 2 MB.
        QSize first, second;   // no second: a plain picture
        const char *message;   // none: the map opens
    } cases[] = {
        // 3.8 MB decoded.
        {"plain", {1000, 1000}, {}, "1000 x 1000 pixels need 4 MB; the map's pictures may take 2 MB together, 2 MB are left."},
        // 0.8 MB and 1.4 MB: the second over what the first left.
        {"packed", {500, 400}, {700, 500}, "700 x 500 pixels need 2 MB; the map's pictures may take 2 MB together, 1 MB are left."},
        // 0.8 MB and 1.2 MB, together under 2 MB: both decode.
        {"packed-fits", {500, 400}, {600, 500}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        // first.jpg and second.jpg are overwritten each round; only the packed file names differ
        // between cases.
        const QString first = writeFile(dir.filePath("first.jpg"), jpeg(c.first.width(), c.first.height(), geo));
        QString file = first;
        if (c.second.isValid()) {
            const QString second = writeFile(dir.filePath("second.jpg"), jpeg(c.second.width(), c.second.height(), geo));
            file = dir.filePath(QStringLiteral("%1.svz").arg(QLatin1String(c.name)));
            ASSERT_TRUE(svz_test::MakeSvz(file, {{"svmapgen.jpg", first}, {"svmapgen1.jpg", second}}));
        }
        ASSERT_TRUE(loadFromMenu(file));
        if (!c.message) {
            EXPECT_TRUE(dialogs.messages.empty()) << lastMessage()->text.toStdString();
            EXPECT_EQ(w->Picture().OpenPictureDialog.FileName, file);
            continue;
        }
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(lastMessage()->text.startsWith("Can't read picture ")) << lastMessage()->text.toStdString();
        EXPECT_TRUE(lastMessage()->text.endsWith(QLatin1String("\nThe picture is too large: ") + c.message))
            << lastMessage()->text.toStdString();
        // A refused picture is not stored as the open file, so the previous name stays.
        EXPECT_NE(w->Picture().OpenPictureDialog.FileName, file);
    }
}

// The map on show under another name (a copy, a renamed file) has the same
// corners: the points still lie where they were planned, and the list stays.
// Another map empties it, as does a new map of the same corners made anew.
TEST_F(MapPictures, TheSameMapUnderAnotherNameKeepsTheList)
{
    // The same bytes under two names give the same corners, so the second load keeps the list. Any
    // change of corners from the map last shown empties it.
    const QByteArray lodz = jpeg(800, 400, nav::GeoText(51.8, 51.7, 19.4, 19.5));
    ASSERT_TRUE(loadFromMenu(writeFile(dir.filePath(QString::fromUtf8("Łódź.jpg")), lodz)));
    EXPECT_EQ(cleared, 1);
    ASSERT_TRUE(loadFromMenu(writeFile(dir.filePath("Lodz.jpg"), lodz)));
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(mapFileName, "Lodz.jpg");
    ASSERT_TRUE(loadFromMenu(writeFile(dir.filePath("other.jpg"), jpeg(800, 400, nav::GeoText(50.5, 49.5, 10.0, 12.0)))));
    EXPECT_EQ(cleared, 2);
    // Lodz.jpg follows other.jpg with different corners, so the list is emptied again: the check
    // compares with the last map only.
    ASSERT_TRUE(loadFromMenu(dir.filePath("Lodz.jpg")));
    EXPECT_EQ(cleared, 3);
    // A created map replaces the shown corners, so reopening Lodz.jpg afterwards counts as a new
    // map.
    ASSERT_TRUE(w->CreateMap(51.75, 19.45, 500, 300));
    EXPECT_EQ(cleared, 4);
    ASSERT_TRUE(loadFromMenu(dir.filePath("Lodz.jpg")));
    EXPECT_EQ(cleared, 5);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MapPictures, CreateMapMakesABlackMapAroundTheCentre)
{
    // Centre latitude 60, longitude 10, 500 x 300. The map fills the whole map area with opaque
    // black and empties the list once.
    ASSERT_TRUE(w->CreateMap(60, 10, 500, 300));
    EXPECT_EQ(cleared, 1);
    const QImage img = w->Picture().MapPicture().toImage();
    EXPECT_EQ(img.size(), Named<QLabel>(w, "Image1")->size());
    EXPECT_EQ(img.pixel(img.width() - 5, img.height() - 5), 0xFF000000);
    // The right edge is half the width, 250, times 2 times the factor east of the centre. The top
    // edge is half the height, 150, times the factor north of it.
    EXPECT_NEAR(w->Picture().Map.RightEdge() - 10, 250 * 2 * 8.9992800576e-6, 1e-6);
    EXPECT_NEAR(w->Picture().Map.TopLeftLat() - 60, 150 * 8.9992800576e-6, 1e-6);
    EXPECT_NEAR(FGeoTag->EOben->value(), w->Picture().Map.TopLeftLat(), 1e-6);
    // The scale comes from the map area's width over the created longitude span, as for a loaded
    // picture.
    EXPECT_DOUBLE_EQ(w->Picture().Map.PixPerDegX, Named<QLabel>(w, "Image1")->width() / (w->Picture().Map.RightEdge() - w->Picture().Map.LeftEdge()));

    const std::array<double, 8> corners = w->Picture().Map.MapCorners;
    // A centre at latitude 90 is refused with one message and changes neither corners nor list.
    EXPECT_FALSE(w->CreateMap(90, 10, 500, 300));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(w->Picture().Map.MapCorners, corners);
    EXPECT_EQ(cleared, 1);
}

TEST_F(MapPictures, EveryOsdValueHasACaptionAndTheBatteryTextReads)
{
    // Pairs each OSD value widget with the caption text it should have.
    const std::pair<QWidget *, const char *> captions[] = {
        {Named<QLabel>(w, "LAltitude"), "Height:"},       {Named<QLabel>(w, "LSetAltitude"), "Altitude:"}, {Named<QLabel>(w, "LSpeed"), "Speed (m/s):"},
        {Named<QLabel>(w, "LHomeDistance"), "Home:"},     {Named<QLabel>(w, "LTargetDistance"), "Target:"}, {Named<QLabel>(w, "LInfoWaypoint"), "Waypoint:"},
        {Named<QLabel>(w, "LCurrent"), "Current:"},       {Named<QLabel>(w, "LActPower"), "Power:"},        {Named<QLabel>(w, "LCapacity"), "Used:"},
        {Named<QLabel>(w.get(), "LGPXStatus"), "GPX-Log:"},     {Named<QLabel>(w, "LFlytime"), "Flight time:"},  {Named<QLabel>(w, "LShutterCounter"), "Shutter:"},
        {Named<QLabel>(w, "LWaypointTime"), "Hold time:"}, {Named<QLabel>(w, "LWaypointAltitude"), "WP alt. (m):"}, {Named<platform::TVrGauge>(w, "Spannung"), "Battery:"},      {Named<QLabel>(w, "LFlightMode"), "Mode:"},
    };
    for (const auto &[value, text] : captions) {
        // The caption sits just left of its value, on the same line.
        const QList<QLabel *> labels = value->parentWidget()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        bool found = false;
        for (const QLabel *l : labels)
            found = found || (l->text() == QLatin1String(text) && l->geometry().right() < value->geometry().left());
        EXPECT_TRUE(found) << text;
    }
    EXPECT_EQ(Named<QLabel>(w.get(), "LGPXStatus")->text(), "waiting");
    // With their captions the values still fit the window's width, the
    // altitude chart (160 wide) beside them.
    Named<QWidget>(w, "ChartAltitude")->hide();
    // The chart is hidden so the panel's hint counts the captions and values only. Adding the
    // chart's 160 must still stay within 1056.
    EXPECT_LE(Named<QWidget>(w, "POSD")->minimumSizeHint().width() + 160, 1056);

    // The battery text against the meter's fill, from a grabbed frame.
    Named<platform::TVrGauge>(w, "Spannung")->SetRange(87, 126);
    Named<platform::TVrGauge>(w, "Spannung")->SetPosition(126);
    Named<platform::TVrGauge>(w, "Spannung")->SetText("12.6V");
    const QImage img = Named<platform::TVrGauge>(w, "Spannung")->grab().toImage();
    // The pixel at x = 4 mid-height is taken as the fill, away from the centred text.
    const QColor fill = img.pixelColor(4, img.height() / 2);
    double best = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            best = std::max(best, contrast(img.pixelColor(x, y), fill));
    // 4.5 is the WCAG minimum for normal text. Some pixel, the text, must reach it against the
    // fill.
    EXPECT_GE(best, 4.5);
    EXPECT_GE(contrast(QColor(192, 192, 192), fill), 4.5);
}

TEST_F(MapPictures, TheStoredMapOpensAtTheFirstShowAndAMissingOneIsSkipped)
{
    // The stored name is written before each window is built, since it is read when the window
    // first shows.
    const QString file = writeFile(dir.filePath("stored.jpg"), jpeg(400, 200, nav::GeoText(50.5, 49.5, 10, 12)));
    for (const QString &stored : {file, dir.filePath("gone.jpg")}) {
        w.reset();
        platform::TFormStorage("OSD_Setup").WriteString("OpenPictureDialog.FileName", stored);
        w = std::make_unique<TFNav>();
        w->show();
        ASSERT_TRUE(waitUntil([&] { return Named<QLabel>(w, "Image1")->width() > 100; }));
        EXPECT_TRUE(dialogs.messages.empty());
        // A missing stored file is skipped without a message: no picture and edges of 0.
        EXPECT_EQ(w->Picture().MapPicture().isNull(), stored != file) << stored.toStdString();
        EXPECT_EQ(w->Picture().Map.LeftEdge(), stored == file ? 10.0 : 0.0);
    }
}

// A stored map picture that cannot be read is reported by the show that
// tried it, and by no later show, in this run or the next: the defaults take
// over from it.
TEST_F(MapPictures, AStoredPictureThatCannotBeReadIsReportedOnce)
{
    w.reset();
    // The bytes start like a JPEG but hold no picture, so the read is tried and fails.
    const QString broken = writeFile(dir.filePath("broken.jpg"), QByteArray("\xff\xd8\xff\xe0 not a picture"));
    {
        platform::TFormStorage stored(QStringLiteral("OSD_Setup"));
        stored.WriteString("OpenPictureDialog.FileName", broken);
        // Flushed so the new window reads the name from storage and not from a cache.
        stored.Flush();
    }
    dialogs.messages.clear();
    // Two windows, each shown twice, give four shows. Only the first reports the failure; the
    // stored name is then replaced by the default.
    for (int start = 0; start < 2; ++start) {
        w = std::make_unique<TFNav>();
        for (int show = 0; show < 2; ++show) {
            w->show();
            ASSERT_TRUE(waitForQueuedCalls());
            w->close();
        }
        w.reset();
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The message names the stored path, so the user can tell which file failed.
    EXPECT_TRUE(dialogs.messages.front().text.startsWith("Can't read picture " + broken)) << dialogs.messages.front().text.toStdString();
}

} // namespace
