// The tile fetcher against the hostile server's rows: each tile fails, none
// is cached, and the server sees its connection closed within a second.
#include "TileFetcher.h"

#include "../support/HostileServer.h"
#include "../support/WaitUntil.h"

#include "common/fetch/FetchPolicy.h"

#include <QDir>
#include <QImage>
#include <QNetworkDiskCache>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(HostileTiles, EveryRowFailsTheTileAndKeepsNothing)
{
    HostileServer server;
    ASSERT_GT(server.port, 0);
    QDir().mkpath(server.Root() + QStringLiteral("/15/3"));
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(Qt::darkGreen);
    ASSERT_TRUE(tile.save(server.Root() + QStringLiteral("/15/3/4.png")));
    QTemporaryDir cache;
    // Zoom 15, x 3, y 4, so the fetcher asks for the file saved above under each row's name.
    const darav::TileKey key{15, 3, 4};
    for (const HostileRow &row : HostileRows()) {
        SCOPED_TRACE(row.name);
        fetch::SetTimeScale(row.timeScale);
        darav::TileSourceSettings s;
        s.tileTemplate = server.Url(QLatin1String(row.name) + QStringLiteral("/{z}/{x}/{y}.png"));
        s.cacheFolder = cache.path();
        s.userAgent = QStringLiteral("Cubelogic_Downloader/test");
        s.timeoutMs = 1000;
        darav::TileFetcher fetcher(s);
        bool failed = false, ready = false;
        // Started only when TileFailed fires, so ClosedWithinASecond measures from the failure.
        QElapsedTimer sinceError;
        QObject::connect(&fetcher, &darav::TileFetcher::TileFailed, [&] {
            failed = true;
            sinceError.start();
        });
        QObject::connect(&fetcher, &darav::TileFetcher::TileReady, [&] { ready = true; });
        fetcher.Fetch(key);
        // Either signal ends the wait, so a tile that wrongly succeeds fails the next check
        // instead of waiting out 30000 ms.
        ASSERT_TRUE(waitUntil([&] { return failed || ready; }, 30000));
        EXPECT_TRUE(failed);
        const QString path = QStringLiteral("/%1/15/3/4.png").arg(QLatin1String(row.name));
        EXPECT_TRUE(ClosedWithinASecond(server, path, sinceError));
        // mid(1) drops the leading slash, giving the same relative form the template was built
        // with.
        const QUrl url(server.Url(path.mid(1)));
        EXPECT_FALSE(fetcher.Cache()->metaData(url).isValid());
        // The cache is checked twice, for its metadata and for its data; the returned device is
        // owned here.
        const std::unique_ptr<QIODevice> cached(fetcher.Cache()->data(url));
        EXPECT_EQ(cached, nullptr);
    }
    fetch::SetTimeScale(1.0);
}

} // namespace
