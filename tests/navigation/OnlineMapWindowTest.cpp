// The map window's online map (offscreen): binding the map library from the
// program folder, the embedded map and its control bar against a stand-in
// library, and the real library against a local tile server, saved and
// opened as a map picture.
#include "common/mappicture/GeoComment.h"
#include "common/mappicture/JpegComment.h"
#include "common/mappicture/MapPicture.h"
#include "navigation/model/MapLibraryBinding.h"
#include "navigation/model/NavNeeds.h"
#include "navigation/windows/UGeoTag.h"
#include "navigation/windows/NavSources.h"
#include "navigation/windows/NavPicture.h"
#include "navigation/windows/UNav.h"

#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/ProgramFolder.h"

#include "../support/Named.h"
#include "../support/PrivateUserFolders.h"
#include "../support/WaitUntil.h"
#include "../support/TileServer.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// Each case runs in a temporary folder that holds the private user folders, a cache folder reached
// through XDG_CACHE_HOME and a numbered program folder. The window hooks are replaced with empty
// functions, binding at creation is switched on and a FGeoTag is made.
class OnlineMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        userFolders.emplace(dir.path());
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
        // Raising the count gives each TearDown and SetUp pair inside a test loop a fresh program
        // folder, so a library copied for one case is absent from the next.
        ++m_case;
        QDir().mkpath(programFolder());
        nav::Needs().ClearList = [] {};
        nav::Needs().SetMapFileName = [](const QString &) {};
        nav::Needs().RefreshMapMarkers = [] {};
        nav::SetBindMapLibraryAtCreation(true);
        FGeoTag = new TFGeoTag;
    }
    void TearDown() override
    {
        // The window goes first, while FGeoTag, the moved program folder and the cache setting are
        // still in place; m_seen restarts at 0 for the next case's calls().
        w.reset();
        delete FGeoTag;
        FGeoTag = nullptr;
        nav::SetBindMapLibraryAtCreation(false);
        moved.reset();
        m_seen = 0;
        qputenv("XDG_CACHE_HOME", m_oldCache);
        userFolders.reset();
    }
    // A new program folder for each case.
    QString programFolder() const { return dir.filePath(QStringLiteral("program%1/").arg(m_case)); }
    // The fixed map library file name inside the current program folder.
    QString libraryCopy() const { return programFolder() + QLatin1String(nav::kMapLibraryFile); }
    // The map window made with `library` as the map library beside the program.
    void open(const char *library, const QString &lat = QStringLiteral("Lat: 48.5"),
              const QString &lon = QStringLiteral("Lon: 11.25"))
    {
        // An empty name copies nothing, so the program folder has no map library.
        if (*library) {
            ASSERT_TRUE(QFile::copy(QLatin1String(library), libraryCopy()));
        }
        // The program folder is moved before the window is made, because the library is bound at
        // creation.
        moved.emplace(programFolder());
        w = std::make_unique<TFNav>();
        w->State().ShowPosition(lat, lon);
        w->resize(1000, 700);
        w->show();
        // The stored captions are restored at the show; the test's count.
        w->State().ShowPosition(lat, lon);
        // Waits until layout has made the map panel wider than 100 pixels, so the sizes checked
        // later are laid-out ones.
        ASSERT_TRUE(waitUntil([&] { return Named<QWidget>(w, "Panel1")->width() > 100; }));
    }
    // The stand-in's record of calls since the last look.
    QStringList calls()
    {
        // Loads the copy and resolves FakeCalls; when that name is not exported the result is
        // empty. m_seen counts the entries already returned, so each call yields only the calls
        // made since the previous one.
        QLibrary lib(libraryCopy());
        auto record = reinterpret_cast<const QStringList *(*)()>(lib.resolve("FakeCalls"));
        if (!record)
            return {};
        const QStringList &all = *record();
        QStringList out = all.mid(m_seen);
        m_seen = int(all.size());
        return out;
    }
    // Resolves an exported function of the copied library by name and casts it to F without
    // checking; the result is null when the name is missing.
    template <typename F>
    F fake(const char *name)
    {
        QLibrary lib(libraryCopy());
        return reinterpret_cast<F>(lib.resolve(name));
    }
    void clickGetMap()
    {
        Named<QToolButton>(w.get(), "BGetMap")->click();
        // Fails the test if the queued calls started by the click do not finish.
        ASSERT_TRUE(waitForQueuedCalls());
    }
    // The real map library on the tile server's `mode`, opened at Munich.
    void openRealMap(const TileServer &server, const char *mode)
    {
        ASSERT_GT(server.port, 0);
        // The tile address is written to the user settings before the window opens, so the library
        // loads its tiles from the local server in the given mode.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Cubelogic_Downloader", "Cubelogic_Downloader")
            .setValue("OnlineMap/TileAddress", server.Template(mode));
        open(DARAV_LIBRARY, QStringLiteral("Lat: 48.137"), QStringLiteral("Lon: 11.575"));
        ASSERT_TRUE(w->Sources().MapLibraryBound());
        clickGetMap();
    }

    QTemporaryDir dir;
    std::optional<PrivateUserFolders> userFolders;
    std::optional<platform::ScopedProgramFolder> moved;
    // Records each message box instead of showing it; TearDown and SetUp leave it untouched.
    platform::ScopedScriptedDialogs dialogs;
    std::unique_ptr<TFNav> w;

private:
    QByteArray m_oldCache;
    int m_seen = 0;
    int m_case = 0;
};

TEST_F(OnlineMap, OnlyAMapLibraryOfVersionOneIsBoundAndShowsTheMapButtons)
{
    const struct {
        const char *library;
        const char *message;
    } cases[] = {
        {"", "DARav.DLL not found"},
        {FAKE_NO_VERSION, "DARav.DLL Version not found"},
        {FAKE_V2, "DARav.DLL incomp."},
        {DARAV_LIBRARY, nullptr},
    };
    // Each library gets a rebuilt fixture. Only the real library binds; the missing, unversioned
    // and version 2 libraries each give exactly one message without an icon and hide the map
    // buttons.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.library);
        TearDown();
        SetUp();
        // Cleared because TearDown and SetUp do not reset the recorded messages.
        dialogs.messages.clear();
        open(c.library);
        if (c.message) {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.last()->text, c.message);
            EXPECT_EQ(dialogs.last()->icon, platform::MsgIcon::None);
        } else {
            EXPECT_TRUE(dialogs.messages.empty());
        }
        EXPECT_EQ(w->Sources().MapLibraryBound(), !c.message);
        EXPECT_EQ(Named<QToolButton>(w.get(), "BGetMap")->isVisible(), !c.message);
        EXPECT_EQ(Named<QAction>(w.get(), "Getoldonlinemap1")->isVisible(), !c.message);
        EXPECT_TRUE(Named<QAction>(w.get(), "Getonlinemap1")->isVisible());
        EXPECT_EQ(Named<QAction>(w.get(), "Getonlinemap1")->text(), "Get online map...");
        EXPECT_FALSE(Named<QWidget>(w.get(), "PMapControl")->isVisible());
        // Without a map library "Get online map..." opens the browser map; with
        // one, "Get old online map..." does.
        int browser = 0;
        // The browser map is counted instead of opened.
        w->Sources().OpenBrowserMap = [&] { ++browser; };
        (c.message ? Named<QAction>(w.get(), "Getonlinemap1") : Named<QAction>(w.get(), "Getoldonlinemap1"))->trigger();
        EXPECT_TRUE(waitUntil([&] { return browser == 1; }));
        EXPECT_FALSE(w->Sources().EmbeddedMap());
    }
}

TEST_F(OnlineMap, TheEmbeddedMapGoesToTheStoredPositionWhenItIsOne)
{
    const struct {
        const char *lat, *lon;
        QStringList goTo;   // after execute and resize
        QStringList moveTo;
    } cases[] = {
        {"Lat: 48.5", "Lon:  11.25 ", {"MapGoTo 48.5000 11.2500", "MapSetHovraPos 48.5000 11.2500"},
         {"MapPanTo 48.5000 11.2500", "MapSetHovraPos 48.5000 11.2500"}},
        // Whole-number parts of 0: no position.
        {"Lat: 0.5", "Lon: 10.3", {}, {}},
        {"Lat: 47.25", "Lon: 0.75", {}, {}},
        // A latitude that is no number: the positions before stay.
        {"Lat: north", "Lon: 11.25", {"MapGoTo 29.9772 31.1329", "MapSetHovraPos 29.9772 31.1329"},
         {"MapPanTo 29.9772 31.1329", "MapSetHovraPos 29.9772 31.1329"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lat);
        TearDown();
        SetUp();
        open(FAKE_V1, QLatin1String(c.lat), QLatin1String(c.lon));
        ASSERT_TRUE(w->Sources().MapLibraryBound());
        clickGetMap();
        // Expected order: registry check, execute and resize, then the case's positioning calls.
        EXPECT_EQ(calls(), QStringList({"DoCheckRegistry", "MapExecute", "MapResize"}) + c.goTo);
        ASSERT_TRUE(w->Sources().EmbeddedMap());
        EXPECT_EQ(w->Sources().EmbeddedMap()->parentWidget(), Named<QWidget>(w, "Panel1"));
        EXPECT_EQ(w->Sources().EmbeddedMap()->geometry(), Named<QWidget>(w, "Panel1")->rect());
        // The markers move (and raise themselves) under the map.
        w->Timer1Timer();
        // The map must remain the panel's last child after the markers are raised.
        EXPECT_EQ(Named<QWidget>(w, "Panel1")->children().last(), w->Sources().EmbeddedMap());
        EXPECT_TRUE(Named<QWidget>(w.get(), "PMapControl")->isVisible());
        EXPECT_EQ(Named<QPushButton>(w.get(), "BMapSave")->text(), "Save Map");
        EXPECT_EQ(Named<QPushButton>(w.get(), "BMapMoveTo")->text(), "GoTo Skyvane...");
        EXPECT_EQ(Named<QPushButton>(w.get(), "BMapClose")->text(), "Close Online Map");
        Named<QPushButton>(w.get(), "BMapMoveTo")->click();
        EXPECT_EQ(calls(), c.moveTo);
        // The map follows the map area.
        w->resize(1100, 750);
        EXPECT_TRUE(waitUntil(
            [&] { return w->Sources().EmbeddedMap()->geometry() == Named<QWidget>(w, "Panel1")->rect(); }));
        // Closing sends MapClose and hides the control bar without any message.
        Named<QPushButton>(w.get(), "BMapClose")->click();
        EXPECT_EQ(calls(), QStringList{"MapClose"});
        EXPECT_FALSE(Named<QWidget>(w.get(), "PMapControl")->isVisible());
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

TEST_F(OnlineMap, AFailedRegistryCheckWarnsOnceAndLeavesErrorMap)
{
    open(FAKE_V1);
    fake<void (*)(int)>("FakeSetRegistry")(0);
    clickGetMap();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.last()->caption, "WARNING");
    EXPECT_EQ(dialogs.last()->icon, platform::MsgIcon::Warning);
    EXPECT_EQ(dialogs.last()->text, "Map-Handler could not be added to Windows-Registry !\n\nMaybe no write access for "
                                     "this user ? \n\nTry to restart DO-Ruzi as adminsitrator once. ");
    EXPECT_EQ(w->windowTitle(), "ERROR Map");
    EXPECT_FALSE(w->Sources().MapLibraryBound());
    EXPECT_EQ(calls(), QStringList{"DoCheckRegistry"});
    w->setWindowTitle("OSD Data");
    // A second click after the title change brings back the ERROR Map title, but it shows no new
    // message and makes no library call.
    clickGetMap();
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(w->windowTitle(), "ERROR Map");
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(OnlineMap, SaveMapOpensThePictureItNamesAndNothingKeepsTheMapOpen)
{
    open(FAKE_V1);
    clickGetMap();
    // Drains the calls from opening the map, so the next look shows only the save.
    calls();
    Named<QPushButton>(w.get(), "BMapSave")->click();
    EXPECT_EQ(calls(), QStringList{"MapSave"});
    EXPECT_TRUE(Named<QWidget>(w.get(), "PMapControl")->isVisible());
    EXPECT_TRUE(Named<QPushButton>(w.get(), "BMapSave")->isEnabled());
    EXPECT_TRUE(Named<QPushButton>(w.get(), "BMapMoveTo")->isEnabled());

    const QString picture = dir.filePath(QStringLiteral("saved.jpg"));
    QFile f(picture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // Writes a JPEG whose comment carries the geo text, so the window can open it as a map picture
    // with a left edge of 11.0.
    f.write(nav::WriteJpegComment(nav::EncodeJpeg(image), nav::GeoText(48.6, 48.4, 11.0, 11.5)));
    f.close();
    fake<void (*)(const char16_t *)>("FakeSetSaveName")(reinterpret_cast<const char16_t *>(picture.utf16()));
    Named<QPushButton>(w.get(), "BMapSave")->click();
    EXPECT_EQ(calls(), QStringList({"MapSave", "MapClose"}));
    EXPECT_FALSE(Named<QWidget>(w.get(), "PMapControl")->isVisible());
    EXPECT_FALSE(w->Sources().EmbeddedMap());
    EXPECT_EQ(w->Picture().OpenPictureDialog.FileName, picture);
    EXPECT_DOUBLE_EQ(w->Picture().Map.LeftEdge(), 11.0);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(OnlineMap, ClosingTheWindowReleasesTheLibraryAndTheNextShowBindsItAgain)
{
    // Closing the window closes the map, unbinds the library and hides the control bar; showing it
    // again binds the library anew.
    open(FAKE_V1);
    clickGetMap();
    ASSERT_TRUE(w->Sources().EmbeddedMap());
    calls();
    w->close();
    EXPECT_EQ(calls(), QStringList{"MapClose"});
    EXPECT_FALSE(w->Sources().MapLibraryBound());
    EXPECT_FALSE(w->Sources().EmbeddedMap());
    EXPECT_FALSE(Named<QWidget>(w.get(), "PMapControl")->isVisible());
    w->show();
    ASSERT_TRUE(waitUntil([&] { return w->isVisible(); }));
    EXPECT_TRUE(w->Sources().MapLibraryBound());
    clickGetMap();
    EXPECT_EQ(calls().mid(0, 2), QStringList({"DoCheckRegistry", "MapExecute"}));
    EXPECT_TRUE(w->Sources().EmbeddedMap());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(OnlineMap, TheRealLibraryShowsTilesAndItsSavedMapOpensWithTheCentreInPlace)
{
    TileServer server;
    openRealMap(server, "ok");
    ASSERT_TRUE(w->Sources().EmbeddedMap());
    // The tile beside the aircraft symbol in the centre arrives (zoom 15, 30
    // pixels to the right).
    const double lat = 48.137, lon = 11.575;
    // Zoom 15 has 32768 tiles of 256 pixels per side; x and y are the tile numbers of the point 30
    // pixels right of the centre, with y from the Web Mercator formula.
    const double world = 256.0 * 32768;
    const int x = int(std::floor(((lon + 180) / 360 * world + 30) / 256));
    const double r = lat * M_PI / 180;
    const int y = int(std::floor((1 - std::log(std::tan(r) + 1 / std::cos(r)) / M_PI) / 2 * 32768));
    const auto c = TileColour(15, x, y);
    const QPoint beside = QPoint(w->Sources().EmbeddedMap()->width() / 2 + 30, w->Sources().EmbeddedMap()->height() / 2);
    // Waits up to 30 seconds for that pixel of the map's grab to take the colour the server gives
    // that tile.
    ASSERT_TRUE(waitUntil([&] { return w->Sources().EmbeddedMap()->grab().toImage().pixelColor(beside) == QColor(c[0], c[1], c[2]); },
                          30000));
    // Checks the second tab-separated field of every logged request for the expected prefix.
    for (const QString &line : server.Requests())
        EXPECT_TRUE(line.section('\t', 1).startsWith("Cubelogic_Downloader/2.")) << line.toStdString();

    // Nowhere to save: the map stays open.
    QFile blocker(programFolder() + "Maps");
    // A plain file named Maps is created in the program folder before the first save.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Named<QPushButton>(w.get(), "BMapSave")->click();
    EXPECT_TRUE(w->Sources().EmbeddedMap());
    EXPECT_TRUE(Named<QWidget>(w.get(), "PMapControl")->isVisible());
    ASSERT_TRUE(QFile::remove(programFolder() + "Maps"));

    // With that file removed, the save writes into a Maps folder, closes the map and opens the
    // picture.
    Named<QPushButton>(w.get(), "BMapSave")->click();
    EXPECT_FALSE(w->Sources().EmbeddedMap());
    EXPECT_FALSE(Named<QWidget>(w.get(), "PMapControl")->isVisible());
    const QString saved = w->Picture().OpenPictureDialog.FileName;
    EXPECT_TRUE(saved.startsWith(programFolder() + "Maps/")) << saved.toStdString();
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_TRUE(dialogs.messages.empty());
    // The stored position lands at the picture's centre.
    ASSERT_GT(w->Picture().Map.PixPerDegX, 0);
    const QPointF at = w->Picture().Map.GeoToMapPixel(lon, lat);
    EXPECT_NEAR(at.x(), Named<QLabel>(w, "Image1")->width() / 2.0, 1.0);
    EXPECT_NEAR(at.y(), Named<QLabel>(w, "Image1")->height() / 2.0, 1.0);
}

TEST_F(OnlineMap, SaveMapBeforeAnyTileIsShownIsRefusedWithAMessage)
{
    // The tile server answers every tile with an error: the map stays blank.
    TileServer server;
    openRealMap(server, "error");
    ASSERT_TRUE(w->Sources().EmbeddedMap());
    // Waits until the server has logged a request, so the library has tried to load tiles and got
    // only errors.
    ASSERT_TRUE(waitUntil([&] { return !server.Requests().isEmpty(); }, 30000));
    const QString before = w->Picture().OpenPictureDialog.FileName;

    // Saving is refused with one information message: nothing is written, the opened picture name
    // is unchanged, and the map and its save button stay.
    Named<QPushButton>(w.get(), "BMapSave")->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.last()->text, "The online map shows no tiles yet. Save the map once they are shown.");
    EXPECT_EQ(dialogs.last()->caption, "INFORMATION");
    EXPECT_EQ(dialogs.last()->icon, platform::MsgIcon::Information);
    // No picture written or opened; the online map stays.
    EXPECT_TRUE(QDir(programFolder() + "Maps").isEmpty());
    EXPECT_EQ(w->Picture().OpenPictureDialog.FileName, before);
    EXPECT_TRUE(w->Sources().EmbeddedMap());
    EXPECT_TRUE(Named<QWidget>(w.get(), "PMapControl")->isVisible());
    EXPECT_TRUE(Named<QPushButton>(w.get(), "BMapSave")->isEnabled());
}

} // namespace
