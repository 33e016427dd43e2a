#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace hub {

// The scope's recording, without widgets: one row per sample, its key (the
// sample index) and a value of each of the 32 series. Values are kept as the
// 16-bit numbers the board sends; a series that is given any other value (an
// imported file's) keeps floats from then on. Rows are stored in chunks of a
// fixed size, so a long recording grows by one chunk at a time and is never
// copied. A row holds only the series given a value there (imported files
// may lack some).
//
// The points of one series are ordered as a chart's sorted data would order
// them: by key, a point added later after the points of the same key.
class ScopeStore {
public:
    static constexpr int kSeries = 32;
    static constexpr int kChunkRows = 1024;

    ScopeStore();
    ~ScopeStore();
    ScopeStore(const ScopeStore &) = delete;
    ScopeStore &operator=(const ScopeStore &) = delete;

    void Clear();
    // A sample of the first `series` series at the key.
    void Append(int key, const std::array<std::int16_t, kSeries> &values, int series = kSeries);
    // One value of one series (a point read from a file).
    void AddPoint(int series, int key, double value);

    int Rows() const { return m_rows; }
    int PointCount(int series) const { return m_count[size_t(series)]; }
    // The point-th value of the series (0 when there is none).
    double Value(int series, int point) const;
    // Every value of the series in order.
    std::vector<double> Values(int series) const;

    int Key(int row) const;
    bool Has(int row, int series) const;
    double At(int row, int series) const;
    // The rows a chart needs to draw the keys lo..hi: those keys, and the row
    // on either side that the lines leave the view to. [first, last).
    std::pair<int, int> RowsInView(double lo, double hi) const;

    // The memory the recording holds.
    std::size_t Bytes() const;

private:
    struct Chunk;
    Chunk &chunk(int row) const;
    // A new empty row where a row of the key belongs; returns its index.
    int insertRow(int key);
    void set(int row, int series, double value);
    void promote(int series);
    // The first row whose key is above the key.
    int upperBound(double key) const;
    int lowerBound(double key) const;

    std::vector<std::unique_ptr<Chunk>> m_chunks;
    int m_rows = 0;
    std::array<int, kSeries> m_count{};
    std::array<bool, kSeries> m_float{};
};

} // namespace hub
