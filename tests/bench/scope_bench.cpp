// The scope: what one debug-data sample costs, from its arrival to the chart
// drawn on screen, with all 32 series recording and the hub's own window of
// points on the time axis (its "points" setting), at the chart's size in the
// hub window. Beside it, the floor: QCustomPlot fed as its documentation
// recommends for a scrolling window (addData, removeBefore, setRange, replot),
// and Qt Charts fed as its documentation recommends (append, removePoints on a
// bounded window, the axis range), each drawing into a shown widget of the
// same size. Also the scope's memory: resident-memory growth per recorded
// sample through the hub's own path over 60 simulated minutes, and the
// resident memory after them.
//
//   scope_bench [benchmark flags]     (QT_QPA_PLATFORM=offscreen when empty)
//
// Closes with one summary line: figures and ratios.
#include "BenchSummary.h"
#include "ResidentMemory.h"

#include "hub/windows/UDebug.h"
#include "link/protocol/FrameLink.h"

#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/widgets/FormStorage.h"
#include "../support/PrivateUserFolders.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kSeries = 32;
constexpr int kPollMs = 50;           // the hub's smallest debug-data interval
constexpr int kHourOfSamples = 3600 * 1000 / kPollMs;
constexpr int kMemorySamples = kHourOfSamples;

// Filled in main() from the hub window as it is shown.
QSize g_chartSize;
int g_window = 0;

double sample(int s, int x) { return std::round(100.0 * std::sin(0.01 * x + s)); }

// Counts the paints a widget receives: each sample must reach the screen.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Settings of its own for the hub window, before the window reads them.
struct PrivateSettings {
    QTemporaryDir dir;
    PrivateUserFolders folders{dir.path()};
};

// The hub window shown at its own size, polling stopped, the scope recording
// every series.
struct ShownHub {
    PrivateSettings settings;
    platform::ScopedScriptedDialogs dialogs;
    boardlink::FrameLink link;
    TFDebug hub;
    QByteArray record = QByteArray(2 + 2 * kSeries, '\0');

    ShownHub()
    {
        hub.AttachLink(&link);
        hub.show();
        QCoreApplication::processEvents();
        hub.Timer1->stop();   // no port: nothing to poll
        for (int i = 0; i < kSeries; ++i)
            hub.SetSeriesActive(i, true);
        hub.BStartClick();
        record[0] = 0x0F;
    }
    // A debug-data frame as the link delivers it: the axis moves, the sample is added.
    void Receive(int x)
    {
        for (int s = 0; s < kSeries; ++s) {
            const auto v = std::int16_t(sample(s, x));
            record[2 + 2 * s] = char(v & 0xFF);
            record[3 + 2 * s] = char((v >> 8) & 0xFF);
        }
        hub.UpdateScopeAxis();
        hub.ShowDebugData({reinterpret_cast<const std::uint8_t *>(record.constData()), int(record.size())});
    }
};

// The hub's own path; range(0): samples recorded before (the hub keeps them all).
void BM_Scope_Hub(benchmark::State &state)
{
    ShownHub h;
    const int history = int(state.range(0));
    if (history > 0) {
        std::array<std::int16_t, kSeries> values{};
        for (int x = 1; x <= history; ++x) {
            for (int s = 0; s < kSeries; ++s)
                values[size_t(s)] = std::int16_t(sample(s, x));
            h.hub.ScopeData.Append(x, values);
        }
        h.hub.ScopeSampleIndex = history;
    }
    PaintCounter counter;
    h.hub.Chart1->installEventFilter(&counter);
    int x = history;
    for (auto _ : state) {
        h.Receive(++x);
        h.hub.Chart1->replot(QCustomPlot::rpImmediateRefresh);
        QCoreApplication::processEvents();   // the value labels and the rest of the window
    }
    state.counters["paints_per_sample"] = double(counter.paints) / double(state.iterations());
    state.counters["points_per_series"] = h.hub.SeriesPointCount(0);
}
BENCHMARK(BM_Scope_Hub)->Arg(0)->Arg(kHourOfSamples)->Unit(benchmark::kMillisecond)->Iterations(400);

// QCustomPlot as documented for a scrolling window, set up as the hub's chart.
void BM_Scope_QCustomPlot(benchmark::State &state)
{
    QCustomPlot plot;
    plot.setBackground(Qt::black);
    plot.axisRect()->setBackground(Qt::black);
    plot.xAxis->setBasePen(QPen(Qt::gray));
    plot.xAxis->setTickLabelColor(Qt::gray);
    plot.yAxis->setVisible(false);
    plot.yAxis2->setVisible(true);
    plot.yAxis2->setBasePen(QPen(Qt::gray));
    plot.yAxis2->setTickLabelColor(Qt::gray);
    plot.yAxis2->setRange(-110, 110);
    plot.setNotAntialiasedElements(QCP::aeAll);
    plot.setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
    for (int s = 0; s < kSeries; ++s) {
        QCPGraph *g = plot.addGraph(plot.xAxis, plot.yAxis2);
        g->setPen(QPen(QColor::fromHsv(s * 360 / kSeries, 255, 255)));
        g->setAdaptiveSampling(true);
        for (int x = 1; x <= g_window; ++x)
            g->addData(x, sample(s, x));
    }
    plot.resize(g_chartSize);
    plot.show();
    QCoreApplication::processEvents();
    PaintCounter counter;
    plot.installEventFilter(&counter);
    int x = g_window;
    for (auto _ : state) {
        ++x;
        for (int s = 0; s < kSeries; ++s) {
            plot.graph(s)->addData(x, sample(s, x));
            plot.graph(s)->data()->removeBefore(x - g_window);
        }
        plot.xAxis->setRange(x, g_window, Qt::AlignRight);
        plot.replot(QCustomPlot::rpImmediateRefresh);
        QCoreApplication::processEvents();
    }
    state.counters["paints_per_sample"] = double(counter.paints) / double(state.iterations());
    state.counters["points_per_series"] = plot.graph(0)->dataCount();
}
BENCHMARK(BM_Scope_QCustomPlot)->Unit(benchmark::kMillisecond)->Iterations(400);

// Qt Charts as documented: a bounded window of points per series.
void BM_Scope_QtCharts(benchmark::State &state)
{
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundBrush(Qt::black);
    chart->setAnimationOptions(QChart::NoAnimation);
    auto *axisX = new QValueAxis;
    auto *axisY = new QValueAxis;
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignRight);
    axisY->setRange(-110, 110);
    axisX->setRange(1, g_window);
    std::vector<QLineSeries *> series;
    for (int s = 0; s < kSeries; ++s) {
        auto *ls = new QLineSeries;
        ls->setPen(QPen(QColor::fromHsv(s * 360 / kSeries, 255, 255)));
        QList<QPointF> points;
        for (int x = 1; x <= g_window; ++x)
            points.append(QPointF(x, sample(s, x)));
        ls->replace(points);
        chart->addSeries(ls);
        ls->attachAxis(axisX);
        ls->attachAxis(axisY);
        series.push_back(ls);
    }
    QChartView view(chart);
    view.resize(g_chartSize);
    view.show();
    QCoreApplication::processEvents();
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    int x = g_window;
    for (auto _ : state) {
        ++x;
        for (int s = 0; s < kSeries; ++s) {
            QLineSeries *ls = series[size_t(s)];
            ls->append(x, sample(s, x));
            if (ls->count() > g_window)
                ls->removePoints(0, ls->count() - g_window);
        }
        axisX->setRange(x - g_window + 1, x);
        // The scene is drawn from the event loop.
        const int before = counter.paints;
        for (int i = 0; i < 10 && counter.paints == before; ++i)
            QCoreApplication::processEvents();
    }
    state.counters["paints_per_sample"] = double(counter.paints) / double(state.iterations());
    state.counters["points_per_series"] = series[0]->count();
}
BENCHMARK(BM_Scope_QtCharts)->Unit(benchmark::kMillisecond)->Iterations(100);

// Resident-memory growth while the scope records, through the hub's own path.
void BM_Scope_Memory(benchmark::State &state)
{
    for (auto _ : state) {
        ShownHub h;
        QCoreApplication::processEvents();
        const long before = ResidentKb();
        for (int x = 1; x <= kMemorySamples; ++x) {
            h.Receive(x);
            // The chart is drawn at its own rate, about every other sample.
            if (x % 2 == 0)
                h.hub.Chart1->replot(QCustomPlot::rpImmediateRefresh);
        }
        const long after = ResidentKb();
        const double perSample = double(after - before) * 1024.0 / kMemorySamples;
        state.counters["bytes_per_sample"] = perSample;
        state.counters["store_bytes_per_sample"] = double(h.hub.ScopeData.Bytes()) / kMemorySamples;
        state.counters["kB_per_min"] = perSample * (60000.0 / kPollMs) / 1024.0;
        state.counters["rss_kB_after"] = double(after);
        state.counters["points_per_series"] = h.hub.SeriesPointCount(0);
    }
}
BENCHMARK(BM_Scope_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        ShownHub h;
        g_chartSize = h.hub.Chart1->size();
        g_window = h.hub.SEAnzahlPunkte->value();
    }
    std::printf("hub chart %dx%d, %d series, %d points in view\n", g_chartSize.width(), g_chartSize.height(), kSeries,
                g_window);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto *hub = reporter.Find("BM_Scope_Hub/" + std::to_string(kHourOfSamples) + "/iterations:400");
    const auto *qcp = reporter.Find("BM_Scope_QCustomPlot/iterations:400");
    const auto *charts = reporter.Find("BM_Scope_QtCharts/iterations:100");
    const auto *memory = reporter.Find("BM_Scope_Memory/iterations:1");
    if (!hub || !qcp || !charts || !memory) {
        std::printf("summary: not every scope benchmark ran\n");
        return 0;
    }
    const double bytes = memory->counters.at("bytes_per_sample");
    // The resident growth hides what earlier benchmarks freed: the goal is
    // judged on the larger of it and the store's own bytes.
    const double mibPerMin = std::max(bytes, memory->counters.at("store_bytes_per_sample")) * (60000.0 / kPollMs)
                             / (1024.0 * 1024.0);
    const double rssMib = memory->counters.at("rss_kB_after") / 1024.0;
    std::printf("scope per sample (%d series, %d points in view, chart %dx%d): hub %.3f ms with 1 h recorded "
                "(%.1f %% of the %d ms tick), QCustomPlot as documented %.3f ms, Qt Charts as documented %.3f ms; "
                "ratio hub/QCustomPlot %.2f, Qt Charts/QCustomPlot %.2f; scope memory over %d min at %d ms: "
                "%.0f bytes per sample resident growth, %.1f in the store (the raw values are %d), %.3f MiB per minute "
                "(goal <= 0.2: %s), RSS after %.1f MiB (goal <= 80: %s)\n",
                kSeries, g_window, g_chartSize.width(), g_chartSize.height(), hub->seconds * 1e3,
                100.0 * hub->seconds * 1e3 / kPollMs, kPollMs, qcp->seconds * 1e3, charts->seconds * 1e3,
                hub->seconds / qcp->seconds, charts->seconds / qcp->seconds, kMemorySamples * kPollMs / 60000, kPollMs,
                bytes, memory->counters.at("store_bytes_per_sample"), 4 + 2 * kSeries, mibPerMin,
                mibPerMin <= 0.2 ? "met" : "NOT met", rssMib, rssMib <= 80 ? "met" : "NOT met");
    return 0;
}
