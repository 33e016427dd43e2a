// The scope's recording: each series' points in the order a chart's sorted
// data keeps them, the rows a view needs, and an hour of samples through the
// export and import files.
#include "hub/model/ScopeFiles.h"
#include "hub/model/ScopeStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

using namespace hub;

namespace {

// The reference: every series a list sorted by key, a point placed behind
// the points of an equal key (as QCustomPlot's data container inserts).
struct Reference {
    std::vector<std::vector<std::pair<int, double>>> series = std::vector<std::vector<std::pair<int, double>>>(32);
    void add(int s, int key, double v)
    {
        auto &pts = series[size_t(s)];
        auto at = std::upper_bound(pts.begin(), pts.end(), key, [](int k, const auto &p) { return k < p.first; });
        pts.insert(at, {key, v});
    }
};

void expectSame(const ScopeStore &store, const Reference &ref)
{
    for (int s = 0; s < 32; ++s) {
        SCOPED_TRACE(s);
        const auto &pts = ref.series[size_t(s)];
        ASSERT_EQ(store.PointCount(s), int(pts.size()));
        const std::vector<double> values = store.Values(s);
        for (size_t p = 0; p < pts.size(); ++p) {
            // Bit for bit: -0 stays -0.
            EXPECT_EQ(std::signbit(values[p]), std::signbit(pts[p].second)) << p;
            if (std::isnan(pts[p].second))
                EXPECT_TRUE(std::isnan(values[p])) << p;
            else
                EXPECT_EQ(values[p], pts[p].second) << p;
            EXPECT_EQ(std::isnan(store.Value(s, int(p))), std::isnan(pts[p].second));
        }
    }
}

} // namespace

TEST(ScopeStore, KeepsEachSeriesInTheChartsOrder)
{
    ScopeStore store;
    Reference ref;
    std::array<std::int16_t, 32> v{};
    // Samples, a key repeated, a recording whose index went back to 1, and
    // the series past the shown count left out.
    const std::vector<std::pair<int, int>> samples = {{1, 32}, {2, 32}, {2, 32}, {3, 32}, {1, 32}, {2, 10}, {5, 32}};
    int n = 0;
    for (auto [key, count] : samples) {
        for (int s = 0; s < 32; ++s)
            v[size_t(s)] = std::int16_t(n * 100 + s - (s % 3 ? 0 : 32768 / 2));
        store.Append(key, v, count);
        for (int s = 0; s < count; ++s)
            ref.add(s, key, v[size_t(s)]);
        ++n;
    }
    expectSame(store, ref);

    // Points of a file: fractions, -0, numbers beyond 16 bits, NaN and gaps
    // turn the series they reach into floats and keep the others.
    const struct { int series, key; double value; } points[] = {
        {0, 6, 0.5}, {1, 6, -0.0}, {2, 6, 1e20}, {4, 7, 70000}, {0, 7, 3}, {0, 7, 4}, {5, 4, std::nan("")},
        {6, 1, -32768}, {6, 8, 32767},
    };
    for (const auto &p : points) {
        store.AddPoint(p.series, p.key, p.value);
        ref.add(p.series, p.key, double(float(p.value)));
    }
    expectSame(store, ref);

    store.Clear();
    EXPECT_EQ(store.Rows(), 0);
    EXPECT_EQ(store.PointCount(0), 0);
    EXPECT_EQ(store.Value(0, 0), 0);
}

// A copy shares the recording's chunks: what the recording takes afterwards
// (samples into its last chunk, a sample whose key moves every later row, a
// series turned to floats) never reaches the copy, a reader on another
// thread, and the recording has all of it.
TEST(ScopeStore, ACopyStaysAsItWasWhileTheRecordingGoesOn)
{
    ScopeStore store;
    Reference ref;
    std::array<std::int16_t, 32> v{};
    const auto append = [&](int key) {
        for (int s = 0; s < 32; ++s)
            v[size_t(s)] = std::int16_t(key * 3 + s);
        store.Append(key, v);
        for (int s = 0; s < 32; ++s)
            ref.add(s, key, v[size_t(s)]);
    };
    // Three chunks and a part of a fourth.
    for (int key = 1; key <= 3 * ScopeStore::kChunkRows + 100; ++key)
        append(key);
    const ScopeStore copy = store.Copy();
    const Reference copied = ref;
    for (int key = 3 * ScopeStore::kChunkRows + 101; key <= 3 * ScopeStore::kChunkRows + 200; ++key)
        append(key);
    append(5);
    store.AddPoint(3, 9, 0.25);
    ref.add(3, 9, 0.25);
    expectSame(copy, copied);
    expectSame(store, ref);
}

TEST(ScopeStore, AViewGetsThePointsTheChartWouldDraw)
{
    // An imported file with gaps: a series' neighbours of the view may lie
    // rows away. The chart draws the points in lo..hi and the one on either
    // side of them, as its sorted data would give them: exactly those.
    ScopeStore store;
    Reference ref;
    std::mt19937 rnd(7);
    for (int key = 1; key <= 3000; ++key)
        for (int s = 0; s < 32; ++s)
            if (rnd() % (s + 1) == 0 && !(s == 31 && key > 1000)) {   // series s has about one point in s + 1 rows
                store.AddPoint(s, key, double(key % 200));
                ref.add(s, key, double(key % 200));
            }
    for (auto [lo, hi] : std::vector<std::pair<double, double>>{
             {1.0, 200.0}, {1500.5, 1700.0}, {2900.0, 3000.0}, {-50.0, 0.0}, {3100.0, 3300.0}, {1700.0, 1700.0}, {20.5, 20.7}}) {
        SCOPED_TRACE(lo);
        for (int s = 0; s < 32; ++s) {
            const auto &pts = ref.series[size_t(s)];
            auto b = std::lower_bound(pts.begin(), pts.end(), lo, [](const auto &p, double k) { return p.first < k; });
            auto e = std::upper_bound(pts.begin(), pts.end(), hi, [](double k, const auto &p) { return k < p.first; });
            if (b != pts.begin())
                --b;
            if (e != pts.end())
                ++e;
            const std::vector<std::pair<int, double>> expected(b, e);
            std::vector<std::pair<int, double>> given;
            const auto [first, last] = store.SeriesRowsInView(s, lo, hi);
            store.ForEachPoint(s, first, last, [&given](int key, double value) { given.push_back({key, value}); });
            EXPECT_EQ(given, expected) << "series " << s;
        }
    }
}

TEST(ScopeStore, AnHourOfSamplesRoundTripsThroughTheFiles)
{
    // 72,000 samples: an hour at the smallest interval, 32 series.
    ScopeStore store;
    std::array<std::int16_t, 32> v{};
    for (int key = 1; key <= 72000; ++key) {
        for (int s = 0; s < 32; ++s)
            v[size_t(s)] = std::int16_t(std::int64_t(key) * (s + 1) * 7919 % 65536 - 32768);
        store.Append(key, v);
    }
    std::vector<ScopeSeriesData> series;
    for (int s = 0; s < 32; ++s)
        series.push_back({QStringLiteral("A%1").arg(s), store.Values(s)});
    const ScopeImport im = ImportScopeCsv(ExportScopeCsv(series));
    ASSERT_EQ(im.records, 72000);
    EXPECT_EQ(im.skipped, 0);
    const ScopeStore &back = im.points;
    ASSERT_EQ(back.Rows(), 72000);
    for (int s = 0; s < 32; ++s)
        EXPECT_EQ(back.Values(s), store.Values(s)) << s;
    // Whole numbers stay 16-bit: an hour takes about as much as its raw bytes.
    EXPECT_LT(back.Bytes(), std::size_t(72000) * 80);
}
