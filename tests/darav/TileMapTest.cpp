// The online map's tiles against a local tile server: which tiles a view
// asks for and shows, the disk cache, tiles that fail or drip, and the saved
// map's geo comment.
#include "TileFetcher.h"
#include "TileMapView.h"

#include "../support/WaitUntil.h"
#include "../support/TileServer.h"

#include <QDir>
#include <QFile>
#include <QNetworkDiskCache>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using darav::TileKey;
using darav::TileMapView;

namespace {

// Munich, where the tile edges fall inside a 640 x 480 view at zoom 15.
constexpr double kLat = 48.137, kLon = 11.575;
const QColor kBlank(224, 224, 224);

// The standard slippy-map tile numbers, worked out here on their own.
int tileX(double lon, int z) { return int(std::floor((lon + 180.0) / 360.0 * std::ldexp(1.0, z))); }
int tileY(double lat, int z)
{
    const double r = lat * M_PI / 180.0;
    return int(std::floor((1.0 - std::log(std::tan(r) + 1.0 / std::cos(r)) / M_PI) / 2.0 * std::ldexp(1.0, z)));
}

QString key(const TileKey &k) { return QStringLiteral("%1 %2 %3").arg(k.z).arg(k.x).arg(k.y); }

class TileMap : public ::testing::Test {
protected:
    std::unique_ptr<TileMapView> view(const QString &tmpl, int timeoutMs = 15000, QSize size = QSize(640, 480))
    {
        darav::TileSourceSettings s;
        s.tileTemplate = tmpl;
        s.attribution = QStringLiteral("Test tiles");
        s.cacheFolder = cache.path();
        s.userAgent = QStringLiteral("Cubelogic_Downloader/test");
        s.timeoutMs = timeoutMs;
        auto v = std::make_unique<TileMapView>(s);
        v->resize(size);
        v->Show(kLat, kLon, 15);
        v->show();
        return v;
    }
    // No fetch is asked for or under way: a request the view made has reached the server's log.
    static bool fetchesDone(const TileMapView &v)
    {
        return waitForQueuedCalls() && waitUntil([&] { return v.Fetcher()->PendingCount() == 0; }, 30000);
    }
    static bool allShown(const TileMapView &v)
    {
        for (const TileKey &k : v.VisibleTiles())
            if (!v.TileShown(k))
                return false;
        return true;
    }
    // Requested tiles ("z x y") of one mode.
    QStringList requested(const char *mode) const
    {
        QStringList out;
        for (const QString &line : server.Requests())
            if (line.startsWith(QLatin1String(mode) + ' '))
                out << line.section('\t', 0, 0).section(' ', 1);
        return out;
    }

    TileServer server;
    QTemporaryDir cache;
};

TEST_F(TileMap, TheViewShowsItsTilesAndAsksForNoOther)
{
    ASSERT_GT(server.port, 0);
    auto v = view(server.Template("ok"));
    ASSERT_TRUE(waitUntil([&] { return allShown(*v); }, 30000));

    // The tile under the centre is the one the position lies in.
    const QImage shown = v->RenderMap();
    const auto centre = TileColour(15, tileX(kLon, 15), tileY(kLat, 15));
    EXPECT_EQ(shown.pixelColor(320, 240), QColor(centre[0], centre[1], centre[2]));
    // Each tile lies where its numbers say.
    const QPoint topLeft = v->TopLeft();
    QSet<QString> visible;
    for (int x = topLeft.x() / 256; x <= (topLeft.x() + 639) / 256; ++x)
        for (int y = topLeft.y() / 256; y <= (topLeft.y() + 479) / 256; ++y) {
            visible.insert(key(TileKey{15, x, y}));
            const QRect tile = QRect(x * 256, y * 256, 256, 256).translated(-topLeft) & shown.rect();
            const auto c = TileColour(15, x, y);
            EXPECT_EQ(shown.pixelColor(tile.center()), QColor(c[0], c[1], c[2])) << x << " " << y;
        }
    EXPECT_GE(visible.size(), 6);   // 640 x 480: at least 3 columns and 2 rows

    // Every tile asked for once, none outside the view, with our name.
    ASSERT_TRUE(fetchesDone(*v));
    const QStringList asked = requested("ok");
    EXPECT_EQ(asked.size(), visible.size());
    EXPECT_EQ(QSet<QString>(asked.begin(), asked.end()), visible);
    for (const QString &line : server.Requests())
        EXPECT_EQ(line.section('\t', 1), "Cubelogic_Downloader/test");
}

TEST_F(TileMap, ASecondLookComesFromTheDiskCacheWhenTheServerAllows)
{
    ASSERT_GT(server.port, 0);
    const struct {
        const char *mode;
        bool fromCache;     // fresh: the second look asks nothing
        bool revalidated;   // stale with a validator: asked again, answered 304
        bool kept;          // in the cache after the second look
    } cases[] = {{"ok", true, false, true},     {"expires", true, false, true},  {"nostore", false, false, false},
                 {"etag", false, true, true},   {"lastmod", false, true, true},
                 {"etagnostore", false, true, false}};   // the 304's no-store drops the entry
    for (const auto &c : cases) {
        {
            auto first = view(server.Template(c.mode));
            ASSERT_TRUE(waitUntil([&] { return allShown(*first); }, 30000)) << c.mode;
        }
        const qsizetype before = requested(c.mode).size();
        // A new map (a new run of the program) looks at the same place.
        auto second = view(server.Template(c.mode));
        ASSERT_TRUE(waitUntil([&] { return allShown(*second); }, 30000)) << c.mode;
        ASSERT_TRUE(fetchesDone(*second));
        EXPECT_EQ(requested(c.mode).size(), c.fromCache ? before : 2 * before) << c.mode;
        EXPECT_EQ(requested((QByteArray("304 ") + c.mode).constData()).size(), c.revalidated ? before : 0) << c.mode;
        const TileKey centre{15, tileX(kLon, 15), tileY(kLat, 15)};
        const QUrl url(darav::TileAddress(second->Fetcher()->Settings().tileTemplate, centre));
        EXPECT_EQ(second->Fetcher()->Cache()->metaData(url).isValid(), c.kept) << c.mode;
    }
}

TEST_F(TileMap, TilesThatDoNotComeStayBlankTheMapStillPansAndZoomsAndSavesNoBlankPicture)
{
    ASSERT_GT(server.port, 0);
    const struct {
        const char *name;
        QString tmpl;
        bool logged;   // the server sees the requests
    } cases[] = {
        {"down", QStringLiteral("http://127.0.0.1:%1/ok/{z}/{x}/{y}.png").arg(ClosedPort()), false},
        {"slow", server.Template("slow"), true},
        {"garbage", server.Template("garbage"), true},
        {"error", server.Template("error"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto v = view(c.tmpl, 1000);
        const TileKey centre{15, tileX(kLon, 15), tileY(kLat, 15)};
        ASSERT_TRUE(waitUntil([&] { return v->Fetcher()->Pending(centre); }));
        ASSERT_TRUE(waitUntil([&] { return v->Fetcher()->PendingCount() == 0; }, 30000));
        const QImage shown = v->RenderMap();
        EXPECT_EQ(shown.pixelColor(320, 240), kBlank);
        EXPECT_FALSE(v->TileShown(centre));
        // Nothing of it in the cache.
        const QUrl url(darav::TileAddress(v->Fetcher()->Settings().tileTemplate, centre));
        EXPECT_FALSE(v->Fetcher()->Cache()->metaData(url).isValid());

        // A drag pans, and the tiles are asked for again.
        const int asked = int(requested(c.name).count(key(centre)));
        const double lon = v->CentreLongitude();
        QTest::mousePress(v.get(), Qt::LeftButton, {}, QPoint(320, 240));
        QTest::mouseMove(v.get(), QPoint(300, 240));
        QTest::mouseRelease(v.get(), Qt::LeftButton, {}, QPoint(300, 240));
        EXPECT_GT(v->CentreLongitude(), lon);
        if (c.logged) {
            EXPECT_TRUE(waitUntil([&] { return requested(c.name).count(key(centre)) > asked; }, 30000));
        }
        // The wheel zooms.
        QWheelEvent wheel(QPointF(320, 240), v->mapToGlobal(QPointF(320, 240)), {}, QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(v.get(), &wheel);
        EXPECT_EQ(v->Zoom(), 16);
        // A map with no tile drawn saves no blank picture.
        EXPECT_FALSE(v->AnyTileShown());
        EXPECT_FALSE(v->property("tilesShown").toBool());
        QTemporaryDir maps;
        EXPECT_TRUE(v->SaveMap(maps.filePath(QStringLiteral("Maps"))).isEmpty());
        EXPECT_TRUE(QDir(maps.filePath(QStringLiteral("Maps"))).isEmpty());
    }
}

TEST_F(TileMap, ADrippingServerIsCutOffAtTheTimeoutAndTheTilesInViewAreStillAskedFor)
{
    // The server sends each tile's first answer one byte at a time: never a
    // gap long enough for a time-out between bytes, and never done. The view
    // (the online map at the map window's own size) shows more tiles than
    // there are connections to the server.
    ASSERT_GT(server.port, 0);
    auto v = view(server.Template("drip"), 1000, QSize(1056, 560));
    QSet<QString> visible;
    for (const TileKey &k : v->VisibleTiles())
        visible.insert(key(k));
    ASSERT_GT(visible.size(), 2 * darav::TileFetcher::kConnections);

    // A tile past its time-out lets its connection go, and a tile in view
    // that waited takes its place: every one reaches the server, with no move
    // of the map.
    auto asked = [&] {
        const QStringList r = requested("drip");
        return QSet<QString>(r.begin(), r.end());
    };
    EXPECT_TRUE(waitUntil([&] { return asked() == visible; }, 30000)) << asked().size() << " of " << visible.size();
    ASSERT_TRUE(waitUntil([&] { return v->Fetcher()->PendingCount() == 0; }, 30000));
    EXPECT_EQ(requested("drip").size(), visible.size());   // each once
    for (const TileKey &k : v->VisibleTiles())
        EXPECT_FALSE(v->TileShown(k));

    // Every dripping connection is let go.
    auto gone = [&] { return server.Requests().filter(QRegularExpression(QStringLiteral("^gone drip "))).size(); };
    EXPECT_TRUE(waitUntil([&] { return gone() == visible.size(); }, 30000)) << gone() << " of " << visible.size();

    // The same map asks again (a small drag) and the tiles that dripped come
    // this time, over the connections the dripping ones held.
    QTest::mousePress(v.get(), Qt::LeftButton, {}, QPoint(320, 240));
    QTest::mouseMove(v.get(), QPoint(310, 240));
    QTest::mouseRelease(v.get(), Qt::LeftButton, {}, QPoint(310, 240));
    // (A tile the drag brought into view drips in its turn.)
    auto drippedShown = [&] {
        for (const TileKey &k : v->VisibleTiles())
            if (visible.contains(key(k)) && !v->TileShown(k))
                return false;
        return true;
    };
    EXPECT_TRUE(waitUntil(drippedShown, 30000));
}

TEST_F(TileMap, TheSavedMapCarriesItsWebMercatorCorners)
{
    ASSERT_GT(server.port, 0);
    auto v = view(server.Template("ok"));
    ASSERT_TRUE(waitUntil([&] { return allShown(*v); }, 30000));
    EXPECT_TRUE(v->property("tilesShown").toBool());
    QTemporaryDir maps;
    const QString saved = v->SaveMap(maps.filePath(QStringLiteral("Maps")));
    ASSERT_TRUE(saved.startsWith(maps.filePath(QStringLiteral("Maps/"))));
    ASSERT_TRUE(saved.endsWith(QLatin1String(".jpg")));

    QProcess rdjpgcom;
    rdjpgcom.start(QStringLiteral("rdjpgcom"), {saved});
    ASSERT_TRUE(rdjpgcom.waitForFinished(60000));
    const QString comment = QString::fromLatin1(rdjpgcom.readAllStandardOutput()).trimmed();
    ASSERT_TRUE(comment.startsWith(QLatin1String("GEO-Information,"))) << comment.toStdString();
    const QStringList words = comment.split(QRegularExpression(QStringLiteral("[,:]")));
    ASSERT_EQ(words.size(), 10);

    // The corners of the view's pixels by the inverse Web-Mercator projection.
    const double world = 256.0 * (1 << 15);
    const QPoint tl = v->TopLeft();
    auto lon = [&](double x) { return x / world * 360.0 - 180.0; };
    auto lat = [&](double y) { return std::atan(std::sinh(M_PI * (1 - 2 * y / world))) * 180.0 / M_PI; };
    const double top = lat(tl.y()), bottom = lat(tl.y() + 480), left = lon(tl.x()), right = lon(tl.x() + 640);
    const double expected[8] = {top, right, top, left, bottom, right, bottom, left};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(words[1 + i].toDouble(), expected[i], 1e-6) << i;
    EXPECT_NEAR(top - bottom, 480 * 360.0 / world * std::cos(kLat * M_PI / 180), 1e-4);

    // The picture is what the view showed.
    QImage picture(saved);
    EXPECT_EQ(picture.size(), QSize(640, 480));
}

} // namespace
