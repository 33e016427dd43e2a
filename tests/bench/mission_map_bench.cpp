// One step of a marker drag on the map (the two segments next to it drawn
// again, the map area shown again) with a mission of 201 Waypoints over a
// 6000 x 4000 picture, against one repaint of the map area with nothing
// changed.
//
//   mission_map_bench [benchmark flags]     (QT_QPA_PLATFORM=offscreen when empty)
//
// Closes with one summary line: figures and the ratio.
#include "BenchSummary.h"
#include "../support/PrivateUserFolders.h"

#include "common/mappicture/GeoComment.h"
#include "common/mappicture/JpegComment.h"
#include "common/mappicture/MapPicture.h"
#include "navigation/model/NavNeeds.h"
#include "navigation/windows/NavRoute.h"
#include "navigation/windows/UNav.h"

#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kPoints = 201;
constexpr double kTop = 50.5, kBottom = 49.5, kLeft = 10, kRight = 12;

QByteArray bigPicture()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, kWidth, kHeight);
    g.setColorAt(0, Qt::darkGreen);
    g.setColorAt(1, Qt::yellow);
    p.fillRect(img.rect(), g);
    p.end();
    return nav::WriteJpegComment(nav::EncodeJpeg(img), nav::GeoText(kTop, kBottom, kLeft, kRight));
}

// The map window shown with a mission of 201 Waypoints in rows over the
// picture, as the generator lays out an area.
struct ShownMission {
    QTemporaryDir dir;
    PrivateUserFolders userFolders{dir.path()};
    platform::ScopedScriptedDialogs dialogs;
    std::unique_ptr<TFNav> map;
    QWidget *mapArea = nullptr;   // the map area the window paints
    nav::MissionMapPoints points;
    bool toggle = false;

    ShownMission()
    {
        for (int i = 0; i < kPoints; ++i) {
            const int row = i / 20, column = row % 2 ? 19 - i % 20 : i % 20;
            nav::MissionMapPoint p;
            p.time = 5;
            p.climbRate = 0;
            p.altitude = 30;
            p.speed = 30;
            p.prefix = "P";
            p.latitude = kTop - 0.05 - row * 0.09;
            p.longitude = kLeft + 0.05 + column * 0.095;
            points.push_back(p);
        }
        nav::NavNeeds &n = nav::Needs();
        n.MissionPoints = [this] { return points; };
        n.SetPointPosition = [this](int row, double lat, double lon) {
            points[std::size_t(row - 1)].latitude = lat;
            points[std::size_t(row - 1)].longitude = lon;
        };
        n.RefreshMapMarkers = [this] { map->RefreshMapMarkers(); };
        map = std::make_unique<TFNav>();
        map->show();   // the controls come with the first show
        mapArea = map->findChild<QWidget *>("Panel1");
        QCoreApplication::processEvents();
        const QString file = dir.filePath("area.jpg");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(bigPicture());
        f.close();
        map->OpenMapFile(file);
        map->RefreshMapMarkers();
        map->repaint();
        // The drag holds the marker of a point in the middle of the mission.
        send(QEvent::MouseButtonPress, QPoint(7, 7), Qt::LeftButton);
    }
    ~ShownMission()
    {
        map.reset();
        nav::Needs() = nav::NavNeeds{};
    }
    QLabel *marker() const { return map->Route().MissionMarker(kPoints / 2); }
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button)
    {
        QLabel *m = marker();
        QMouseEvent e(type, at, m->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(m, &e);
    }
    // A step of 9 pixels, back and forth.
    void step()
    {
        toggle = !toggle;
        send(QEvent::MouseMove, QPoint(toggle ? 16 : -2, toggle ? 16 : -2), Qt::LeftButton);
        mapArea->repaint();
    }
};

ShownMission *g_mission = nullptr;

void BM_Mission_DragStep(benchmark::State &state)
{
    for (auto _ : state)
        g_mission->step();
}
BENCHMARK(BM_Mission_DragStep)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_Mission_Repaint(benchmark::State &state)
{
    for (auto _ : state)
        g_mission->mapArea->repaint();
}
BENCHMARK(BM_Mission_Repaint)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShownMission shown;
    g_mission = &shown;
    std::printf("map window %dx%d, %d Waypoints over a %dx%d picture\n", shown.map->width(), shown.map->height(), kPoints,
                kWidth, kHeight);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto *drag = reporter.Find("BM_Mission_DragStep/iterations:40");
    const auto *repaint = reporter.Find("BM_Mission_Repaint/iterations:40");
    if (!drag || !repaint) {
        std::printf("summary: not every mission benchmark ran\n");
        return 0;
    }
    std::printf("mission drag (%d points, %dx%d picture): drag step %.2f ms, one repaint %.2f ms; ratio %.2f "
                "(goal <= 2)\n",
                kPoints, kWidth, kHeight, drag->seconds * 1e3, repaint->seconds * 1e3, drag->seconds / repaint->seconds);
    return 0;
}
