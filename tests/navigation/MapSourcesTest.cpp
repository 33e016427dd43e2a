// The map window's other map sources (offscreen): the utility library's
// binding and packed maps through the File menu, the default map at the
// first show, the browser map and the manual's page through the desktop's
// URL handlers.
#include "../support/SvzFiles.h"

#include "common/mappicture/GeoComment.h"
#include "common/mappicture/JpegComment.h"
#include "common/mappicture/MapPicture.h"
#include "navigation/model/NavNeeds.h"
#include "navigation/windows/NavGpx.h"
#include "navigation/windows/NavSources.h"
#include "navigation/windows/NavPicture.h"
#include "navigation/windows/UNav.h"

#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/FormStorage.h"

#include "../support/Named.h"
#include "../support/PrivateUserFolders.h"
#include "../support/WaitUntil.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

using namespace svz_test;

namespace {

// Builds a solid green JPEG of w by h pixels whose comment holds the map's edges in the order top,
// bottom, left, right. For example, geoJpeg(200, 100, 50.5, 49.5, 10, 12) spans one degree of
// latitude and two of longitude.
QByteArray geoJpeg(int w, int h, double top, double bottom, double left, double right)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(30, 120, 60));
    return nav::WriteJpegComment(nav::EncodeJpeg(img), nav::GeoText(top, bottom, left, right));
}

// Returns the path it was given, so a call can stand wherever the file's name is needed.
QString writeMapFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Catches what the desktop would open in a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Each URL the desktop handed over, in order; the tests clear it before each case they check.
    QList<QUrl> opened;
public slots:
    // The slot's name "open" is the member name passed to setUrlHandler, which calls it with the
    // URL given to QDesktopServices::openUrl.
    void open(const QUrl &url) { opened.append(url); }
};

// Scripted message boxes; web pages go to the desktop's URL handlers, as
// the program's own dialogs send them.
class DesktopDialogs : public platform::ScopedScriptedDialogs {
public:
    // Sends pages through QDesktopServices, so a registered UrlCatcher receives them. With no
    // handler, the offscreen desktop's result is what AFailedBrowserStartIsReported sees.
    bool OpenUrl(const QString &url) override { return QDesktopServices::openUrl(QUrl(url)); }
};

class MapSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The trailing slash matters: the tests append file names straight to this path.
        program = dir.filePath("program/");
        QDir().mkpath(program);
        userFolders.emplace(dir.filePath("user"));
        // Counts each list clear the window asks for; a successful packed-map load adds one.
        nav::Needs().ClearList = [this] { ++cleared; };
    }
    void TearDown() override
    {
        // URL handlers are process-wide, so they are removed even when a test fails before its own
        // removal, leaving none pointing at a destroyed UrlCatcher.
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("file");
        // The window goes first, while the program and user folders it was made with are still in
        // place.
        w.reset();
        moved.reset();
        userFolders.reset();
    }
    // The map window in a program folder with or without the utility library.
    void Open(bool withLibrary)
    {
        // The library must sit in the program folder before the window is created, since the
        // window decides at creation whether GPX and packed maps are offered.
        if (withLibrary) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(RUDOVO_LIBRARY), program + "librudovo.so"));
        }
        moved.emplace(program);
        w = std::make_unique<TFNav>();
        w->resize(1000, 700);
        w->show();
        // A first Image1 width above 100 shows that the layout has run after the first show.
        ASSERT_TRUE(waitUntil([&] { return Named<QLabel>(w, "Image1")->width() > 100; }));
    }
    // Queues the file name for the scripted open dialog and triggers the menu item. It returns
    // false if the dialog never took the name or queued calls did not finish.
    bool loadFromMenu(const QString &file)
    {
        dialogs.openNames.push_back(file);
        Named<QAction>(w, "LoadPicture1")->trigger();
        return waitUntil([&] { return dialogs.openNames.empty(); }) && waitForQueuedCalls();
    }

    QTemporaryDir dir;
    QString program;
    std::optional<PrivateUserFolders> userFolders;
    std::optional<platform::ScopedProgramFolder> moved;
    DesktopDialogs dialogs;
    std::unique_ptr<TFNav> w;
    int cleared = 0;
};

TEST_F(MapSources, WithoutTheUtilityLibraryNoGpxMenuAndPicturesOnly)
{
    Open(false);
    QAction *gpxMenu = Named<QAction>(w.get(), "GPXLog1");
    ASSERT_NE(gpxMenu, nullptr);
    EXPECT_EQ(gpxMenu->text(), "GPX Log");
    EXPECT_FALSE(gpxMenu->isVisible());
    EXPECT_FALSE(w->GpxLog().Available());
    EXPECT_FALSE(w->Sources().PackedMapSupport());
    // The filter is a series of description|pattern pairs; without the library only JPEG is
    // listed.
    EXPECT_EQ(w->Picture().OpenPictureDialog.Filter, "(*.jpg)|*.jpg");
    EXPECT_TRUE(dialogs.messages.empty());
    // Nothing of the exchange library either: its button and item stay hidden.
    EXPECT_TRUE(Named<QToolButton>(w.get(), "BRoutedesk")->isHidden());
    EXPECT_FALSE(Named<QAction>(w.get(), "Routedeskinterface")->isVisible());
}

TEST_F(MapSources, PackedMapsOpenThroughTheFileMenuAndTheirFolderGoesAtClose)
{
    // A leftover of an earlier run goes at creation.
    QDir().mkpath(program + ".$$$tmp$$");
    // The placeholder content only needs to exist, so that the check below can see the folder
    // removed at creation.
    writeMapFile(program + ".$$$tmp$$/svmapgen.jpg", "old");
    Open(true);
    EXPECT_TRUE(Named<QAction>(w.get(), "GPXLog1")->isVisible());
    EXPECT_TRUE(w->GpxLog().Available());
    EXPECT_TRUE(w->Sources().PackedMapSupport());
    // With the library the filter offers both kinds together, then JPEG alone, then SVZ alone.
    EXPECT_EQ(w->Picture().OpenPictureDialog.Filter, "(*.jpg, *.svz)|*.jpg;*.svz|(*.jpg)|*.jpg|(*.svz)|*.svz");
    EXPECT_EQ(w->Sources().MapTempFolder(), program + ".$$$tmp$$/");
    EXPECT_FALSE(QFileInfo::exists(program + ".$$$tmp$$"));

    const QString first = writeMapFile(dir.filePath("wide.jpg"), geoJpeg(200, 100, 50.5, 49.5, 10, 12));
    const QString second = writeMapFile(dir.filePath("close.jpg"), geoJpeg(300, 300, 50.1, 49.9, 10.9, 11.1));
    const QString svz = dir.filePath("area.SVZ");
    ASSERT_TRUE(MakeSvz(svz, {{"svmapgen.jpg", first, {}, true}, {"svmapgen1.jpg", second, {}, true}}));
    ASSERT_TRUE(loadFromMenu(svz));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(Named<QToolButton>(w, "BToogleMapView")->isHidden());
    // The map shown after the load is close.jpg's: 300 by 300 with left edge 10.9, not wide.jpg's
    // 200 by 100 at 10.
    EXPECT_EQ(w->Picture().MapPicture().size(), QSize(300, 300));
    EXPECT_EQ(w->Picture().Map.LeftEdge(), 10.9);
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(QFileInfo::exists(w->Sources().MapTempFolder() + "svmapgen1.jpg"));
    // The toggle switches to the package's other map, wide.jpg.
    Named<QToolButton>(w, "BToogleMapView")->click();
    EXPECT_EQ(w->Picture().MapPicture().size(), QSize(200, 100));

    // Damaged: the message, and the map on show stays.
    ASSERT_TRUE(MakeSvz(dir.filePath("broken.svz"), {{"svmapgen.jpg", first, {}, false, -1, true}}));
    ASSERT_TRUE(loadFromMenu(dir.filePath("broken.svz")));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.last()->text, "File corrupted !");
    EXPECT_EQ(dialogs.last()->caption, "ERROR");
    // A failed load keeps the previous map and does not clear the list again.
    EXPECT_EQ(w->Picture().MapPicture().size(), QSize(200, 100));
    EXPECT_EQ(cleared, 1);

    w->close();
    EXPECT_FALSE(QFileInfo::exists(program + ".$$$tmp$$"));
}

TEST_F(MapSources, FirstShowOpensTheStoredMapElseEarthThenBlank)
{
    const QString earth = dir.filePath("earth-source.jpg");
    writeMapFile(earth, geoJpeg(400, 200, 80, -80, -180, 180));
    ASSERT_TRUE(MakeSvz(program + "earth.svz", {{"svmapgen.jpg", earth}}));
    writeMapFile(program + "blank.jpg", geoJpeg(100, 100, 1, 0, 0, 1));
    {
        // The storage is flushed and destroyed inside the block, before the window reads it.
        // gone.jpg never exists, so the first show falls back to earth.svz, then to blank.jpg.
        platform::TFormStorage stored(QStringLiteral("OSD_Setup"));
        stored.WriteString("OpenPictureDialog.FileName", dir.filePath("gone.jpg"));
        stored.Flush();
    }
    Open(true);
    EXPECT_EQ(w->Picture().OpenPictureDialog.FileName, program + "earth.svz");
    EXPECT_EQ(w->Picture().MapPicture().size(), QSize(400, 200));
    EXPECT_TRUE(dialogs.messages.empty());
    // The window is destroyed before earth.svz is removed, so the next window starts again from
    // the stored name.
    w.reset();

    // Without earth.svz: blank.jpg.
    QFile::remove(program + "earth.svz");
    {
        platform::TFormStorage stored(QStringLiteral("OSD_Setup"));
        stored.WriteString("OpenPictureDialog.FileName", dir.filePath("gone.jpg"));
        stored.Flush();
    }
    w = std::make_unique<TFNav>();
    w->show();
    ASSERT_TRUE(waitUntil([&] { return !w->Picture().MapPicture().isNull(); }));
    EXPECT_EQ(w->Picture().OpenPictureDialog.FileName, program + "blank.jpg");
}

TEST_F(MapSources, BrowserMapAddressFollowsTheStoredPositionAndTheMapArea)
{
    Open(false);
    UrlCatcher browser;
    QDesktopServices::setUrlHandler("https", &browser, "open");
    QDesktopServices::setUrlHandler("http", &browser, "open");
    QDesktopServices::setUrlHandler("file", &browser, "open");
    // Each case sets Image1's size and the position texts as the GPS menu shows them. Wider areas
    // are scaled down to 1280 keeping their shape: 2000 by 1000 gives 1280 by 640, and 1600 by 900
    // gives 719, not 720. A latitude that is no number replaces both coordinates with 29.9771 and
    // 31.132915.
    struct Case {
        QSize area;
        const char *lat, *lon;
        const char *expected;
    } cases[] = {
        {{1600, 900}, "Lat: 48.137", "Lon: 11.575",
         "https://maps.test/map.php?lat=48.137&lon=11.575&screen_width=1280&screen_height=719&fullsize=true&src=1"},
        {{2000, 1000}, "Lat: 48.137", "Lon: 11.575",
         "https://maps.test/map.php?lat=48.137&lon=11.575&screen_width=1280&screen_height=640&fullsize=true&src=1"},
        {{1000, 700}, "Lat: -33.9", "Lon: 151.2",
         "https://maps.test/map.php?lat=-33.9&lon=151.2&screen_width=1000&screen_height=700&fullsize=true&src=1"},
        {{1000, 700}, "Lat: nowhere", "Lon: 11.575",
         "https://maps.test/map.php?lat=29.9771&lon=31.132915&screen_width=1000&screen_height=700&fullsize=true&src=1"},
    };
    {
        // OpenBrowserMap reads the stored base at each call, which the loops below rely on.
        platform::TFormStorage stored(QStringLiteral("OSD_Setup"));
        stored.WriteString("OnlineMapBaseAddress", "https://maps.test/map.php");
        stored.Flush();
    }
    for (const Case &c : cases) {
        browser.opened.clear();
        // ShowPosition takes the texts with their "Lat: " and "Lon: " prefixes, as the menu items
        // show them.
        w->State().ShowPosition(QLatin1String(c.lat), QLatin1String(c.lon));
        Named<QLabel>(w, "Image1")->resize(c.area);
        w->Sources().OpenBrowserMap();
        ASSERT_EQ(browser.opened.size(), 1) << c.expected;
        EXPECT_EQ(browser.opened[0].toString(QUrl::FullyEncoded), QLatin1String(c.expected));
    }
    EXPECT_TRUE(dialogs.messages.empty());

    // A base that is no web address is not opened; an empty one is explained.
    for (const char *base : {"file:///etc/passwd", ""}) {
        platform::TFormStorage stored(QStringLiteral("OSD_Setup"));
        stored.WriteString("OnlineMapBaseAddress", QLatin1String(base));
        stored.Flush();
        browser.opened.clear();
        dialogs.messages.clear();
        w->Sources().OpenBrowserMap();
        EXPECT_TRUE(browser.opened.isEmpty()) << base;
        ASSERT_EQ(dialogs.messages.size(), 1u) << base;
        EXPECT_EQ(dialogs.last()->icon, platform::MsgIcon::Error);
    }
    // This checks only the message of the last base, the empty one.
    EXPECT_TRUE(dialogs.last()->text.contains("OnlineMapBaseAddress"));

    // The manual's page of the map window.
    browser.opened.clear();
    dialogs.messages.clear();
    Named<QAction>(w.get(), "HowTo1")->trigger();
    // The manual's page may arrive through a queued call, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return !browser.opened.isEmpty(); }));
    EXPECT_EQ(browser.opened[0].toString(), "https://www.hovra.example/manual/help/en/NavigationMap.html");
    EXPECT_TRUE(dialogs.messages.empty());
    for (const char *scheme : {"https", "http", "file"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

TEST_F(MapSources, AFailedBrowserStartIsReported)
{
    Open(false);
    // No handler: the offscreen desktop has no browser to start.
    w->Sources().OpenBrowserMap();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.last()->text.startsWith("No web browser could be started to open:"));
    EXPECT_TRUE(dialogs.last()->text.contains("https://www.hovra.example/onlinemap/?lat="));
}

} // namespace

#include "MapSourcesTest.moc"
