#include "ScopeFiles.h"

#include "platform/Cp1252.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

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
    for (const ScopeSeriesData &s : series) {
        out += ";\"";
        out += s.title.isEmpty() ? QByteArray(" ") : platform::ToCp1252(s.title);
        out += '"';
    }
    out += "\r\n";
    const size_t rows = series.empty() ? 0 : series.front().values.size();
    for (size_t r = 0; r < rows; ++r) {
        out += QByteArray::number(qulonglong(r));
        for (const ScopeSeriesData &s : series) {
            out += ';';
            // A shorter series (after an import with gaps) leaves the field empty.
            if (r < s.values.size())
                out += ScopeNumber(s.values[r]).toLatin1();
        }
        out += "\r\n";
    }
    return out;
}

namespace {
// The non-empty fields of a line, split at ';' and ',': the first `limit` of
// them, all when no limit is given.
QList<QByteArray> fields(const QByteArray &line, qsizetype limit = std::numeric_limits<qsizetype>::max())
{
    QList<QByteArray> out;
    QByteArray cur;
    for (char c : line) {
        if (c == ';' || c == ',') {
            if (!cur.isEmpty()) {
                out << cur;
                if (out.size() >= limit)
                    return out;
            }
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    if (!cur.isEmpty() && out.size() < limit)
        out << cur;
    return out;
}
} // namespace

ScopeImport ImportScopeCsv(const QByteArray &file, int maxSeries)
{
    ScopeImport im;
    QList<QByteArray> lines = file.split('\n');
    if (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    if (lines.size() < 2)
        return im;
    im.enoughLines = true;
    QByteArray header = lines[0];
    header.replace('"', QByteArray());
    const QList<QByteArray> head = fields(header);
    const qsizetype columns = std::max<qsizetype>(0, head.size() - 1);   // after the index
    const int taken = int(std::clamp<qsizetype>(maxSeries, 0, columns));
    for (int i = 1; i <= taken; ++i)
        im.titles << platform::FromCp1252(head[i]);
    // Only the columns taken are read; every other column of a line counts as
    // skipped without a look at it, so a wide file costs its size, not its
    // columns times its lines.
    qint64 skipped = 0;
    for (int l = 1; l < lines.size(); ++l) {
        const QList<QByteArray> f = fields(lines[l], taken + 1);
        const int x = l;
        qsizetype read = 0;
        for (int i = 0; i < taken && i + 1 < f.size(); ++i) {
            bool ok = false;
            const double v = QString::fromLatin1(f[i + 1].trimmed()).toDouble(&ok);
            if (!ok)
                continue;
            im.points.push_back({i, x, double(float(v))});
            ++read;
        }
        skipped += columns - read;
        ++im.records;
    }
    im.skipped = int(std::min<qint64>(skipped, std::numeric_limits<int>::max()));
    return im;
}

} // namespace hub
