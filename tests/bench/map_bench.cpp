// The map's zoom between the two pictures of a packed map: what one wheel
// notch costs, from the event to the window drawn again, against one repaint
// of the map area with nothing changed. Both pictures are 6000 x 4000
// pixels, the map window at its own size.
//
//   map_bench [benchmark flags]     (QT_QPA_PLATFORM=offscreen when empty)
//
// Closes with one summary line: figures and the ratio.
#include "BenchSummary.h"
#include "../support/PrivateUserFolders.h"

#include "common/mappicture/GeoComment.h"
#include "common/mappicture/JpegComment.h"
#include "common/mappicture/MapPicture.h"
#include "navigation/model/NavNeeds.h"
#include "navigation/windows/NavSources.h"
#include "navigation/windows/NavPicture.h"
#include "navigation/windows/UNav.h"

#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/widgets/FormStorage.h"
#include "platform/widgets/Gauges.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

QByteArray bigPicture(QColor a, QColor b, const QString &geo)
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, kWidth, kHeight);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(img.rect(), g);
    p.end();
    return nav::WriteJpegComment(nav::EncodeJpeg(img), geo);
}

// The map window shown with a packed map whose two big pictures lie in a
// folder of their own.
struct ShownMap {
    QTemporaryDir dir;
    PrivateUserFolders userFolders{dir.path()};
    platform::ScopedScriptedDialogs dialogs;
    std::unique_ptr<TFNav> map;
    QWidget *mapArea = nullptr;   // the map area the window paints
    QByteArray first, second;

    ShownMap()
    {
        first = bigPicture(Qt::darkGreen, Qt::yellow, nav::GeoText(50.5, 49.5, 10, 12));
        second = bigPicture(Qt::darkBlue, Qt::white, nav::GeoText(50.1, 49.9, 10.9, 11.1));
        // A packed map made by Python's zipfile, unpacked by librudovo.so beside the bench.
        for (auto [name, bytes] : {std::pair{"svmapgen.jpg", &first}, std::pair{"svmapgen1.jpg", &second}}) {
            QFile f(dir.filePath(QLatin1String(name)));
            f.open(QIODevice::WriteOnly);
            f.write(*bytes);
        }
        const QString packed = dir.filePath("area.svz");
        QProcess zip;
        zip.setWorkingDirectory(dir.path());
        zip.start(QStringLiteral("python3"),
                  {QStringLiteral("-c"), QStringLiteral("import sys, zipfile\n"
                                                        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                        "    z.write('svmapgen.jpg'); z.write('svmapgen1.jpg')"),
                   packed});
        zip.waitForFinished(60000);
        map = std::make_unique<TFNav>();
        if (!map->Sources().PackedMapSupport())
            std::fprintf(stderr, "librudovo.so is missing beside the bench: no packed map\n");
        map->findChild<QAction *>("ShowGrid1")->setChecked(true);
        map->show();   // the controls come with the first show
        mapArea = map->findChild<QWidget *>("Panel1");
        QCoreApplication::processEvents();
        map->OpenMapFile(packed);
        map->repaint();
    }
    ~ShownMap()
    {
        map.reset();
        nav::Needs() = nav::NavNeeds{};
    }
    void wheel(int dy)
    {
        QWheelEvent e(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(map.get(), &e);
        mapArea->repaint();
    }
};

ShownMap *g_map = nullptr;

// Counts the paints the map picture receives: each benchmark must reach the screen.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void BM_Map_WheelNotch(benchmark::State &state)
{
    PaintCounter counter;
    g_map->map->findChild<QLabel *>("Image1")->installEventFilter(&counter);
    bool down = true;
    for (auto _ : state) {
        g_map->wheel(down ? -120 : 120);
        down = !down;
    }
    state.counters["paints"] = double(counter.paints) / double(state.iterations());
    if (g_map->map->Picture().ToogleMapViewTag != 1)
        g_map->wheel(120);
}
BENCHMARK(BM_Map_WheelNotch)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_Map_Repaint(benchmark::State &state)
{
    PaintCounter counter;
    g_map->map->findChild<QLabel *>("Image1")->installEventFilter(&counter);
    // The map area drawn again: the picture and the overlay over it.
    for (auto _ : state)
        g_map->mapArea->repaint();
    state.counters["paints"] = double(counter.paints) / double(state.iterations());
}
BENCHMARK(BM_Map_Repaint)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShownMap shown;
    g_map = &shown;
    std::printf("map window %dx%d, packed map of two %dx%d pictures\n", shown.map->width(), shown.map->height(), kWidth,
                kHeight);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto *notch = reporter.Find("BM_Map_WheelNotch/iterations:40");
    const auto *repaint = reporter.Find("BM_Map_Repaint/iterations:40");
    if (!notch || !repaint) {
        std::printf("summary: not every map benchmark ran\n");
        return 0;
    }
    std::printf("map zoom (two %dx%d pictures, window %dx%d): wheel notch %.2f ms, one repaint %.2f ms; ratio %.2f "
                "(goal <= 2)\n",
                kWidth, kHeight, shown.map->width(), shown.map->height(), notch->seconds * 1e3, repaint->seconds * 1e3,
                notch->seconds / repaint->seconds);
    return 0;
}
