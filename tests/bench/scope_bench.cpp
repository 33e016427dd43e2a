// The scope's worst case: 32 series of 100,000 points each; one sample is
// added to every series and the chart is drawn again, as on every debug-data
// frame. It must stay well inside one 50 ms poll tick.
//
//   scope_bench                      (QT_QPA_PLATFORM=offscreen is set when empty)
//
// BM_HubScope runs the hub window's own path (UpdateScopeAxis, ShowDebugData,
// the QCustomPlot chart drawn into an image); BM_QtCharts is the same work on
// Qt Charts, kept as the measurement behind the choice of chart library.
#include "hub/windows/UDebug.h"
#include "link/protocol/FrameLink.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/widgets/FormStorage.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kSeries = 32;
constexpr int kPoints = 100000;
constexpr int kShown = 200;

double sample(int s, int x) { return std::round(100.0 * std::sin(0.01 * x + s)); }

void BM_HubScope_AddSampleAndRedraw(benchmark::State &state)
{
    QTemporaryDir dir;
    platform::SetSettingsFileForTests(dir.filePath("settings.ini"));
    platform::ScopedScriptedDialogs dialogs;
    boardlink::FrameLink link;
    TFDebug hub;
    hub.AttachLink(&link);
    hub.resize(1000, 800);
    hub.FormPaint();
    for (int i = 0; i < kSeries; ++i)
        hub.SetSeriesActive(i, true);
    hub.BStartClick();
    for (int s = 0; s < kSeries; ++s) {
        QVector<double> keys, values;
        keys.reserve(kPoints);
        values.reserve(kPoints);
        for (int x = 1; x <= kPoints; ++x) {
            keys << x;
            values << sample(s, x);
        }
        hub.Chart1->graph(s)->setData(keys, values, true);
    }
    hub.ScopeSampleIndex = kPoints;
    hub.SEAnzahlPunkte->setValue(kShown);
    QImage img(hub.Chart1->size(), QImage::Format_ARGB32_Premultiplied);
    QByteArray record(66, '\0');
    record[0] = 0x0F;
    int x = kPoints;
    for (auto _ : state) {
        ++x;
        for (int s = 0; s < kSeries; ++s) {
            const auto v = std::int16_t(sample(s, x));
            record[2 + 2 * s] = char(v & 0xFF);
            record[3 + 2 * s] = char((v >> 8) & 0xFF);
        }
        hub.UpdateScopeAxis();
        hub.ShowDebugData({reinterpret_cast<const std::uint8_t *>(record.constData()), int(record.size())});
        hub.Chart1->replot(QCustomPlot::rpImmediateRefresh);
        QPainter p(&img);
        hub.Chart1->render(&p);
    }
    state.counters["points_per_series"] = hub.SeriesPointCount(0);
    platform::SetSettingsFileForTests(QString());
}
BENCHMARK(BM_HubScope_AddSampleAndRedraw)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_QtCharts_AddSampleAndRedraw(benchmark::State &state)
{
    auto *chart = new QChart;
    auto *axisX = new QValueAxis;
    auto *axisY = new QValueAxis;
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignRight);
    std::vector<QLineSeries *> series;
    for (int s = 0; s < kSeries; ++s) {
        auto *ls = new QLineSeries;
        QList<QPointF> pts;
        pts.reserve(kPoints);
        for (int x = 1; x <= kPoints; ++x)
            pts.append(QPointF(x, sample(s, x)));
        ls->replace(pts);
        chart->addSeries(ls);
        ls->attachAxis(axisX);
        ls->attachAxis(axisY);
        series.push_back(ls);
    }
    axisY->setRange(-120, 120);
    QChartView view(chart);
    view.resize(1000, 500);
    QImage img(view.size(), QImage::Format_ARGB32_Premultiplied);
    int x = kPoints;
    for (auto _ : state) {
        ++x;
        for (int s = 0; s < kSeries; ++s)
            series[size_t(s)]->append(x, sample(s, x));
        axisX->setRange(x - kShown, x);
        QPainter p(&img);
        view.render(&p);
    }
}
BENCHMARK(BM_QtCharts_AddSampleAndRedraw)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
