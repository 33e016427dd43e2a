/*
 * Implements the chunked, copy-on-write recording. A row's chunk is row / kChunkRows and its slot
 * is row % kChunkRows. Every change to an existing chunk goes through writable(), which first
 * copies a chunk that another store still holds. insertRow opens an empty row where its key
 * belongs. set stores a value as 16 bits, or as a float once promote has converted that series'
 * whole column. The per-row present bits and the per-series counts let Value, Values and
 * SeriesRowsInView find one series' points among rows that lack it.
 */
#include "ScopeStore.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

namespace hub {

ScopeStore::ScopeStore() = default;
ScopeStore::~ScopeStore() = default;

// The members start empty and then take other's state through the move assignment.
ScopeStore::ScopeStore(ScopeStore &&other) noexcept { *this = std::move(other); }

ScopeStore &ScopeStore::operator=(ScopeStore &&other) noexcept
{
    if (this != &other) {
        // std::exchange leaves the moved-from store as a valid empty recording: no chunks, no
        // rows, no counts and no float series.
        m_chunks = std::exchange(other.m_chunks, {});
        m_rows = std::exchange(other.m_rows, 0);
        m_count = std::exchange(other.m_count, {});
        m_float = std::exchange(other.m_float, {});
    }
    return *this;
}

ScopeStore ScopeStore::Copy() const
{
    ScopeStore out;
    // Only the chunk pointers are copied. After this each chunk's use_count is above one, so the
    // next write by either store makes its own copy first.
    out.m_chunks = m_chunks;
    out.m_rows = m_rows;
    out.m_count = m_count;
    out.m_float = m_float;
    return out;
}

void ScopeStore::Clear()
{
    m_chunks.clear();
    // Also asks to give back the pointer array's capacity, which Bytes counts.
    m_chunks.shrink_to_fit();
    m_rows = 0;
    m_count.fill(0);
    m_float.fill(false);
}

// Row 2500, for example, is in chunk 2 (2500 / 1024) at slot 452.
const ScopeStore::Chunk &ScopeStore::chunk(int row) const { return *m_chunks[size_t(row / kChunkRows)]; }

ScopeStore::Chunk &ScopeStore::writable(int row)
{
    std::shared_ptr<Chunk> &c = m_chunks[size_t(row / kChunkRows)];
    if (c.use_count() == 1) {
        // The last other holder let go on its own thread: its reads come
        // before the writes here.
        std::atomic_thread_fence(std::memory_order_acquire);
        return *c;
    }
    // The chunk is shared, so this store's pointer is replaced by a deep copy, including every
    // allocated float column. Other holders keep the old chunk unchanged.
    auto copy = std::make_shared<Chunk>();
    copy->keys = c->keys;
    copy->present = c->present;
    copy->raw = c->raw;
    for (size_t s = 0; s < kSeries; ++s)
        if (c->scaled[s])
            copy->scaled[s] = std::make_unique<std::array<float, kChunkRows>>(*c->scaled[s]);
    c = std::move(copy);
    return *c;
}

int ScopeStore::Key(int row) const { return chunk(row).keys[size_t(row % kChunkRows)]; }

bool ScopeStore::Has(int row, int series) const
{
    return (chunk(row).present[size_t(row % kChunkRows)] >> series) & 1u;
}

double ScopeStore::At(int row, int series) const
{
    const Chunk &c = chunk(row);
    const size_t i = size_t(row % kChunkRows);
    return m_float[size_t(series)] ? double((*c.scaled[size_t(series)])[i]) : double(c.raw[size_t(series)][i]);
}

// The binary search needs keys that never decrease, and insertRow keeps them that way. With keys
// 1,2,2,3, upperBound(2) gives 3 and lowerBound(2) gives 1.
int ScopeStore::upperBound(double key) const
{
    int lo = 0, hi = m_rows;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (Key(mid) <= key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int ScopeStore::lowerBound(double key) const
{
    int lo = 0, hi = m_rows;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (Key(mid) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int ScopeStore::insertRow(int key)
{
    // A key not below the last one is appended without a search. Otherwise upperBound puts the row
    // after every row with an equal key, so a later point sorts after earlier points of the same
    // key.
    const int pos = (m_rows == 0 || key >= Key(m_rows - 1)) ? m_rows : upperBound(key);
    // Every chunk is full. The new chunk gets float columns for the promoted series at once, so
    // set and the shift below can write into them.
    if (m_rows == int(m_chunks.size()) * kChunkRows) {
        auto c = std::make_shared<Chunk>();
        for (int s = 0; s < kSeries; ++s)
            if (m_float[size_t(s)])
                c->scaled[size_t(s)] = std::make_unique<std::array<float, kChunkRows>>();
        m_chunks.push_back(std::move(c));
    }
    ++m_rows;
    // A key below the last (a recording continued after its start was reset)
    // moves the rows behind it up by one.
    for (int r = m_rows - 1; r > pos; --r) {
        // Rows are shifted from the end down to pos. writable is asked for each target row, so a
        // shared chunk is copied before it changes.
        Chunk &to = writable(r);
        const Chunk &from = chunk(r - 1);
        const size_t t = size_t(r % kChunkRows), f = size_t((r - 1) % kChunkRows);
        to.keys[t] = from.keys[f];
        to.present[t] = from.present[f];
        for (size_t s = 0; s < kSeries; ++s) {
            to.raw[s][t] = from.raw[s][f];
            if (m_float[s])
                (*to.scaled[s])[t] = (*from.scaled[s])[f];
        }
    }
    Chunk &c = writable(pos);
    c.keys[size_t(pos % kChunkRows)] = key;
    // Clearing present marks the slot as empty, even though it still holds the values shifted out
    // of it.
    c.present[size_t(pos % kChunkRows)] = 0;
    return pos;
}

void ScopeStore::promote(int series)
{
    const size_t s = size_t(series);
    // Converts every slot of every chunk, including rows without a value and unused slots of the
    // last chunk. m_float is set afterwards, and from then on reads use the float column.
    for (size_t n = 0; n < m_chunks.size(); ++n) {
        Chunk &c = writable(int(n) * kChunkRows);
        c.scaled[s] = std::make_unique<std::array<float, kChunkRows>>();
        for (int i = 0; i < kChunkRows; ++i)
            (*c.scaled[s])[size_t(i)] = float(c.raw[s][size_t(i)]);
    }
    m_float[s] = true;
}

void ScopeStore::set(int row, int series, double value)
{
    const size_t s = size_t(series);
    // -0 and fractions, numbers beyond 16 bits, NaN: the series keeps floats.
    const bool fits16 = value == std::trunc(value) && value >= std::numeric_limits<std::int16_t>::min()
                        && value <= std::numeric_limits<std::int16_t>::max() && !(value == 0 && std::signbit(value));
    if (!m_float[s] && !fits16)
        promote(series);
    Chunk &c = writable(row);
    const size_t i = size_t(row % kChunkRows);
    if (m_float[s])
        (*c.scaled[s])[i] = float(value);
    else
        c.raw[s][i] = std::int16_t(value);
    // Marks the row as holding the series and counts the point, which Value and Values rely on.
    c.present[i] |= 1u << series;
    ++m_count[s];
}

void ScopeStore::Append(int key, const std::array<std::int16_t, kSeries> &values, int series)
{
    const int row = insertRow(key);
    // Series past the given count stay absent in this row.
    for (int s = 0; s < std::min(series, int(kSeries)); ++s)
        set(row, s, values[size_t(s)]);
}

void ScopeStore::AddPoint(int series, int key, double value)
{
    if (series < 0 || series >= kSeries)
        return;
    // Points of one line of a file share its row.
    const int row = (m_rows > 0 && Key(m_rows - 1) == key && !Has(m_rows - 1, series)) ? m_rows - 1 : insertRow(key);
    set(row, series, value);
}

double ScopeStore::Value(int series, int point) const
{
    if (point < 0 || point >= PointCount(series))
        return 0;
    // When every row holds the series, the point index is the row index. Otherwise a linear scan
    // counts the rows that have it.
    if (PointCount(series) == m_rows)
        return At(point, series);
    for (int r = 0, n = 0; r < m_rows; ++r)
        if (Has(r, series) && n++ == point)
            return At(r, series);
    return 0;
}

std::vector<double> ScopeStore::Values(int series) const
{
    std::vector<double> v;
    v.reserve(size_t(PointCount(series)));
    for (int r = 0; r < m_rows; ++r)
        if (Has(r, series))
            v.push_back(At(r, series));
    return v;
}

std::pair<int, int> ScopeStore::SeriesRowsInView(int series, double lo, double hi) const
{
    // The neighbours may lie rows away where rows lack the series (files).
    const std::uint32_t bit = 1u << series;
    const auto has = [&](int row) { return (chunk(row).present[size_t(row % kChunkRows)] & bit) != 0; };
    // Walks back from the first row in view to the nearest row holding the series. For a series
    // only at rows 0 and 10 and a view of rows 4..6, the result is [0, 11).
    int first = lowerBound(lo);
    for (int row = first - 1; row >= 0; --row)
        if (has(row)) {
            first = row;
            break;
        }
    int last = upperBound(hi);
    for (int row = last; row < m_rows; ++row)
        if (has(row)) {
            last = row + 1;
            break;
        }
    return {first, last};
}

std::size_t ScopeStore::Bytes() const
{
    // Each chunk counts at full size, plus one float column per promoted series. Chunks shared
    // with copies are counted in every store that holds them.
    std::size_t bytes = sizeof(*this) + m_chunks.capacity() * sizeof(m_chunks[0]) + m_chunks.size() * sizeof(Chunk);
    for (int s = 0; s < kSeries; ++s)
        if (m_float[size_t(s)])
            bytes += m_chunks.size() * sizeof(std::array<float, kChunkRows>);
    return bytes;
}

} // namespace hub
