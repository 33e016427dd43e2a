// Times the online map showing a view of 5 x 4 tiles with an empty cache:
// from the view's Show to its last tile shown, from the tile template in
// argv[1]. Prints the milliseconds and the tiles shown; scripts/bench_tiles.sh
// sets it beside curl fetching the same tiles from the same server.
#include "TileFetcher.h"
#include "TileMapView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QTemporaryDir cache;
    darav::TileSourceSettings s;
    s.tileTemplate = QString::fromLocal8Bit(argv[1]);
    s.attribution = QStringLiteral("bench");
    s.cacheFolder = cache.path();
    s.userAgent = QStringLiteral("Cubelogic_Downloader/bench");
    // The centre of the tile column and the edge between two tile rows: a
    // 1280 x 1024 view holds 5 x 4 whole tiles.
    const int zoom = 15, x = 17437, y = 11360;
    const double n = std::ldexp(1.0, zoom);
    const double lon = (x + 0.5) / n * 360.0 - 180.0;
    const double lat = std::atan(std::sinh(M_PI * (1.0 - 2.0 * y / n))) * 180.0 / M_PI;
    darav::TileMapView view(s);
    view.resize(1280, 1024);
    QElapsedTimer clock;
    clock.start();
    view.Show(lat, lon, zoom);
    view.show();
    auto shown = [&] {
        int count = 0;
        for (const darav::TileKey &k : view.VisibleTiles())
            count += view.TileShown(k) ? 1 : 0;
        return count;
    };
    const int wanted = int(view.VisibleTiles().size());
    QDeadlineTimer deadline(60000);
    while (shown() < wanted && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    const qint64 ms = clock.elapsed();
    std::printf("%lld %d %d\n", static_cast<long long>(ms), shown(), wanted);
    return shown() == wanted ? 0 : 1;
}
