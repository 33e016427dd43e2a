#include "ScopeFiles.h"

#include "platform/Cp1252.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

namespace hub {

QString ScopeNumber(double v)
{
    char buf[64];
    std::to_chars_result r;
    // Board values and imported values are single precision: their shortest
    // form reads back to the same number.
    if (std::isfinite(v) && double(float(v)) == v)
        r = std::to_chars(buf, buf + sizeof buf, float(v));
    else
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

QByteArray ExportScopeCsv(const std::vector<ScopeSeriesData> &series)
{
    QByteArray out = "\"Index\"";
    size_t rows = 0;
    for (const ScopeSeriesData &s : series) {
        out += ";\"";
        out += s.title.isEmpty() ? QByteArray(" ") : platform::ToCp1252(s.title).replace('"', "\"\"");
        out += '"';
        rows = std::max(rows, s.values.size());
    }
    out += "\r\n";
    for (size_t r = 0; r < rows; ++r) {
        out += QByteArray::number(qulonglong(r));
        for (const ScopeSeriesData &s : series) {
            out += ';';
            // A shorter series leaves the field empty.
            if (r < s.values.size())
                out += ScopeNumber(s.values[r]).toLatin1();
        }
        out += "\r\n";
    }
    return out;
}

namespace {

// Walks the fields of one line. A field that starts with a quote runs to the
// quote that is not doubled; what follows it up to the separator is kept too.
// At most `keep` bytes of a field are kept: a line may be as long as the
// file, and no field is copied whole.
class FieldWalk {
public:
    FieldWalk(QByteArrayView line, char separator) : m_line(line), m_sep(separator) {}
    // The next field, none past the last. A plain field is a view of the
    // line; a quoted one is built in `buffer` (valid until the next call).
    std::optional<QByteArrayView> Next(QByteArray &buffer, qsizetype keep)
    {
        const qsizetype n = m_line.size();
        if (m_pos > n)
            return std::nullopt;
        qsizetype p = m_pos;
        const bool quoted = p < n && m_line[p] == '"';
        if (quoted) {
            buffer.resize(0);
            for (++p; p < n; ++p) {
                const bool doubled = m_line[p] == '"' && p + 1 < n && m_line[p + 1] == '"';
                if (m_line[p] == '"' && !doubled) {
                    ++p;
                    break;
                }
                if (buffer.size() < keep)
                    buffer += m_line[p];
                p += doubled ? 1 : 0;
            }
        }
        const qsizetype found = m_line.indexOf(m_sep, p);
        const qsizetype end = found < 0 ? n : found;
        m_pos = end + 1;
        if (!quoted)
            return m_line.sliced(p, std::min(end - p, keep));
        buffer.append(m_line.sliced(p, std::min(end - p, std::max<qsizetype>(0, keep - buffer.size()))));
        return QByteArrayView(buffer);
    }
    // Passes over a field without keeping it.
    bool Skip()
    {
        QByteArray ignored;
        return Next(ignored, 0).has_value();
    }

private:
    QByteArrayView m_line;
    char m_sep;
    qsizetype m_pos = 0;
};

// The longest title kept, and the longest value read: longer than any number
// is written (a field beyond it does not parse).
constexpr qsizetype kMaxTitleBytes = 1024;
constexpr qsizetype kMaxValueBytes = 512;

// ";" when the header has one outside quotes, else ",".
char headerSeparator(QByteArrayView header)
{
    bool quoted = false;
    for (char c : header) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted)
            return ';';
    }
    return ',';
}

// A value the scope can show: a finite number that stays finite as a float.
bool scopeValue(QByteArrayView field, double &v)
{
    if (field.size() > kMaxValueBytes)
        return false;
    field = field.trimmed();
    // One leading plus, as spreadsheets may write it; from_chars takes none.
    if (field.startsWith('+') && field.size() > 1 && field[1] != '-')
        field = field.sliced(1);
    const char *end = field.data() + field.size();
    const std::from_chars_result r = std::from_chars(field.data(), end, v);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(v) && std::isfinite(float(v));
}

} // namespace

ScopeCsvReader::ScopeCsvReader(ScopeImport &into, int maxSeries)
    : m_im(into)
    , m_maxSeries(std::clamp(maxSeries, 0, int(ScopeStore::kSeries)))
{
}

bool ScopeCsvReader::AddLine(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    QByteArray buffer;
    if (m_header) {
        m_header = false;
        m_separator = headerSeparator(line);
        FieldWalk walk(line, m_separator);
        walk.Skip();   // "Index"
        while (const std::optional<QByteArrayView> field = walk.Next(buffer, kMaxTitleBytes)) {
            if (m_im.titles.size() < m_maxSeries)
                m_im.titles << platform::FromCp1252(*field);
            ++m_columns;
        }
        return true;
    }
    if (m_im.records >= kMaxScopeCsvRecords) {
        m_im.status = ScopeImport::TooLarge;
        return false;
    }
    const int x = ++m_im.records;
    // Only the columns taken are read; the others count as skipped without a
    // look, so a wide file costs its size, not its columns times its lines.
    const int taken = int(m_im.titles.size());
    FieldWalk walk(line, m_separator);
    walk.Skip();
    qint64 read = 0;
    for (int i = 0; i < taken; ++i) {
        const std::optional<QByteArrayView> field = walk.Next(buffer, kMaxValueBytes + 1);
        if (!field)
            break;
        double v = 0;
        if (!scopeValue(*field, v))
            continue;
        m_im.points.AddPoint(i, x, double(float(v)));
        ++read;
    }
    m_skipped += m_columns - read;
    m_im.skipped = int(std::min<qint64>(m_skipped, std::numeric_limits<int>::max()));
    return true;
}

void ScopeCsvReader::Finish()
{
    if (m_im.status == ScopeImport::TooFewLines && m_im.records > 0)
        m_im.status = ScopeImport::Ok;
}

namespace {

ScopeImport readCsv(QIODevice &device, qint64 maxBytes, int maxSeries, const std::atomic<bool> *cancel,
                    std::atomic<qint64> *bytesRead)
{
    // A refused file leaves nothing of what was read.
    auto refuse = [](ScopeImport::Status status, const QString &error = QString()) {
        ScopeImport out;
        out.status = status;
        out.error = error;
        return out;
    };
    if (!device.isSequential() && device.size() > maxBytes)
        return refuse(ScopeImport::TooLarge);
    ScopeImport im;
    ScopeCsvReader reader(im, maxSeries);
    constexpr qint64 kBlock = 1 << 20;
    QByteArray block(kBlock, Qt::Uninitialized);
    QByteArray pending;   // the start of a line that runs on into the next block
    qint64 total = 0;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return refuse(ScopeImport::Cancelled);
        const qint64 got = device.read(block.data(), kBlock);
        if (got < 0)
            return refuse(ScopeImport::Unreadable, device.errorString());
        if (got == 0)
            break;
        total += got;
        if (bytesRead)
            bytesRead->store(total, std::memory_order_relaxed);
        // A file that grew past the limit since its size was looked at.
        if (total > maxBytes)
            return refuse(ScopeImport::TooLarge);
        const QByteArrayView data(block.constData(), got);
        qsizetype start = 0;
        for (qsizetype nl; (nl = data.indexOf('\n', start)) >= 0; start = nl + 1) {
            bool more = true;
            if (pending.isEmpty()) {
                more = reader.AddLine(data.sliced(start, nl - start));
            } else {
                pending.append(data.sliced(start, nl - start));
                more = reader.AddLine(pending);
                pending.clear();
            }
            if (!more)
                return refuse(ScopeImport::TooLarge);
        }
        pending.append(data.sliced(start));
    }
    // A last line without its end, unless it is blank.
    if (!pending.trimmed().isEmpty() && !reader.AddLine(pending))
        return refuse(ScopeImport::TooLarge);
    reader.Finish();
    return im;
}

} // namespace

ScopeImport ReadScopeCsv(QIODevice &device, qint64 maxBytes, const std::atomic<bool> *cancel,
                         std::atomic<qint64> *bytesRead)
{
    return readCsv(device, maxBytes, ScopeStore::kSeries, cancel, bytesRead);
}

ScopeImport ReadScopeCsvFile(const QString &path, const std::atomic<bool> *cancel, std::atomic<qint64> *bytesRead)
{
    QFile file;
    QString error;
    if (!platform::OpenRegularFile(file, path, &error)) {
        ScopeImport im;
        im.status = ScopeImport::Unreadable;
        im.error = error;
        return im;
    }
    return ReadScopeCsv(file, kMaxScopeCsvBytes, cancel, bytesRead);
}

ScopeImport ImportScopeCsv(const QByteArray &file, int maxSeries)
{
    QBuffer buffer;
    buffer.setData(file);   // shared, not copied
    buffer.open(QIODevice::ReadOnly);
    return readCsv(buffer, kMaxScopeCsvBytes, maxSeries, nullptr, nullptr);
}

} // namespace hub
