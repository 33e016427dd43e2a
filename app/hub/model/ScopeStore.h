#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace hub {

// The most samples a recording holds (69 hours at the 50 ms interval, some
// 360 MB): the scope stops recording there, and the import reads as many
// lines, so every recording can be loaded again.
inline constexpr int kMaxScopeRows = 5000000;

// The scope's recording, without widgets: one row per sample, its key (the
// sample index) and a value of each of the 32 series. Values are kept as the
// 16-bit numbers the board sends; a series that is given any other value (an
// imported file's) keeps floats from then on. Rows are stored in chunks of a
// fixed size, so a long recording grows by one chunk at a time and is never
// copied. A row holds only the series given a value there (imported files
// may lack some).
//
// Copies share their chunks: a chunk held by more than one store is never
// written again, a write to it goes to a copy of it made then. A copy of a
// long recording thus costs a pointer per chunk, and a reader on another
// thread reads its copy while this one goes on recording.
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
    // A store read on another thread takes the place of the shown one whole;
    // the one moved from is left empty.
    ScopeStore(ScopeStore &&other) noexcept;
    ScopeStore &operator=(ScopeStore &&other) noexcept;
    // A copy of the whole recording, for a reader on another thread while
    // this one goes on recording: it shares the chunks (see above).
    ScopeStore Copy() const;

    void Clear();
    // A sample of the first `series` series at the key.
    void Append(int key, const std::array<std::int16_t, kSeries> &values, int series = kSeries);
    // One value of one series (a point read from a file).
    void AddPoint(int series, int key, double value);
    // A row of the key without values (a line of a file that gives none);
    // the points of the key added next share it.
    void AddRow(int key) { insertRow(key); }

    int Rows() const { return m_rows; }
    int PointCount(int series) const { return m_count[size_t(series)]; }
    // The point-th value of the series (0 when there is none).
    double Value(int series, int point) const;
    // Every value of the series in order.
    std::vector<double> Values(int series) const;

    int Key(int row) const;
    bool Has(int row, int series) const;
    double At(int row, int series) const;
    // The rows [first, last) whose points of the series are those a chart's
    // sorted data gives for a view of the keys lo..hi: the points in lo..hi,
    // the last one before and the first one behind (the last point alone when
    // all lie before, the first alone when all lie behind).
    std::pair<int, int> SeriesRowsInView(int series, double lo, double hi) const;
    // f(key, value) for each point of the series in the rows [first, last), in order.
    template <class F>
    void ForEachPoint(int series, int first, int last, F &&f) const;

    // The memory the recording holds.
    std::size_t Bytes() const;

    // Walks the points of one series in order, without a look-up per point.
    class Points;

private:
    struct Chunk {
        std::array<std::int32_t, kChunkRows> keys{};
        std::array<std::uint32_t, kChunkRows> present{};   // bit s: series s has a value
        std::array<std::array<std::int16_t, kChunkRows>, kSeries> raw{};
        // Only for the series that hold other than 16-bit values.
        std::array<std::unique_ptr<std::array<float, kChunkRows>>, kSeries> scaled;
    };
    const Chunk &chunk(int row) const;
    // The chunk of the row to write to, copied first while another store
    // holds it too.
    Chunk &writable(int row);
    // A new empty row where a row of the key belongs; returns its index.
    int insertRow(int key);
    void set(int row, int series, double value);
    void promote(int series);
    // The first row whose key is above the key.
    int upperBound(double key) const;
    int lowerBound(double key) const;

    std::vector<std::shared_ptr<Chunk>> m_chunks;
    int m_rows = 0;
    std::array<int, kSeries> m_count{};
    std::array<bool, kSeries> m_float{};
};

class ScopeStore::Points {
public:
    Points(const ScopeStore &store, int series)
        : m_store(store), m_bit(1u << series), m_series(std::size_t(series)), m_float(store.m_float[m_series])
    {
    }
    // To the next point; false past the last.
    bool Next()
    {
        while (++m_row < m_store.m_rows) {
            const std::size_t i = std::size_t(m_row % kChunkRows);
            if (i == 0 || !m_chunk)
                m_chunk = m_store.m_chunks[std::size_t(m_row / kChunkRows)].get();
            if (m_chunk->present[i] & m_bit)
                return true;
        }
        return false;
    }
    // The row of the point; Rows() past the last.
    int Row() const { return m_row; }
    // The series holds other than the board's 16-bit values: Scaled(), else Raw().
    bool Floats() const { return m_float; }
    std::int16_t Raw() const { return m_chunk->raw[m_series][std::size_t(m_row % kChunkRows)]; }
    float Scaled() const { return (*m_chunk->scaled[m_series])[std::size_t(m_row % kChunkRows)]; }

private:
    const ScopeStore &m_store;
    const Chunk *m_chunk = nullptr;
    std::uint32_t m_bit;
    std::size_t m_series;
    bool m_float;
    int m_row = -1;
};

template <class F>
void ScopeStore::ForEachPoint(int series, int first, int last, F &&f) const
{
    // A chunk at a time: the chart reads every point in view at each draw.
    const std::size_t s = std::size_t(series);
    const std::uint32_t bit = 1u << series;
    for (int row = std::max(first, 0); row < std::min(last, m_rows);) {
        const Chunk &c = *m_chunks[std::size_t(row / kChunkRows)];
        const int end = std::min(last, std::min(m_rows, (row / kChunkRows + 1) * kChunkRows));
        for (; row < end; ++row) {
            const std::size_t i = std::size_t(row % kChunkRows);
            if (c.present[i] & bit)
                f(c.keys[i], m_float[s] ? double((*c.scaled[s])[i]) : double(c.raw[s][i]));
        }
    }
}

} // namespace hub
