#include "ScopeFiles.h"

#include "platform/Cp1252.h"
#include "platform/FileSave.h"
#include "platform/FileState.h"
#include "platform/RegularFile.h"
#include "platform/TextLines.h"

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

char *WriteScopeNumber(char *out, double v)
{
    // Board values and imported values are single precision: their shortest
    // form reads back to the same number.
    if (std::isfinite(v) && double(float(v)) == v)
        return std::to_chars(out, out + 32, float(v)).ptr;
    return std::to_chars(out, out + 32, v, std::chars_format::general, 15).ptr;
}

QString ScopeNumber(double v)
{
    char buf[32];
    return QString::fromLatin1(buf, int(WriteScopeNumber(buf, v) - buf));
}

namespace {

// The bytes of `text` cut to at most `max`, never inside a character.
QByteArrayView wholeUtf8(QByteArrayView text, qsizetype max)
{
    if (text.size() <= max)
        return text;
    qsizetype end = max;
    // Back to the first byte of the character the cut falls in.
    while (end > 0 && (uchar(text[end]) & 0xC0) == 0x80)
        --end;
    return text.first(end);
}

// Writes the export's lines into a block, each value straight into its place.
class CsvLines {
public:
    // A block of a megabyte, or of as many lines as there are: a short
    // export reserves no more than it writes.
    CsvLines(qsizetype columns, qint64 rows)
        : m_lineRoom(24 + columns * 33 + 2)
    {
        m_text.resize(qsizetype(std::min<qint64>(kBlock, rows * m_lineRoom)) + m_lineRoom);
    }
    static constexpr qsizetype kBlock = 1 << 20;

    void Begin(qint64 index)
    {
        if (m_text.size() - m_end < m_lineRoom)
            m_text.resize(m_end + m_lineRoom);
        m_p = m_text.data() + m_end;
        m_p = std::to_chars(m_p, m_p + 24, index).ptr;
    }
    void Missing() { *m_p++ = ';'; }
    void Value(std::int16_t v)
    {
        *m_p++ = ';';
        m_p = std::to_chars(m_p, m_p + 8, int(v)).ptr;
    }
    void Value(double v)
    {
        *m_p++ = ';';
        m_p = WriteScopeNumber(m_p, v);
    }
    void End()
    {
        *m_p++ = '\r';
        *m_p++ = '\n';
        m_end = m_p - m_text.data();
    }
    bool Full() const { return m_end >= kBlock; }
    QByteArrayView Text() const { return QByteArrayView(m_text.constData(), m_end); }
    void Clear() { m_end = 0; }

private:
    const qsizetype m_lineRoom;
    QByteArray m_text;
    qsizetype m_end = 0;
    char *m_p = nullptr;
};

} // namespace

QByteArray ScopeCsvHeader(const QStringList &titles)
{
    bool cp1252 = true;
    for (const QString &t : titles)
        cp1252 = cp1252 && platform::FirstOutsideCp1252(t) < 0;
    const auto build = [&](bool utf8) {
        QByteArray out = "\"Index\"";
        for (const QString &t : titles) {
            out += ";\"";
            // No more than the import keeps of a title.
            QByteArray kept = utf8 ? wholeUtf8(t.toUtf8(), kMaxScopeTitleBytes).toByteArray()
                                   : platform::ToCp1252(QStringView(t).left(kMaxScopeTitleBytes));
            // A line end (a board's name may hold one) would end or break the
            // header inside the title, another control character make the
            // file read as binary: each is written as a blank.
            for (char &c : kept)
                if (uchar(c) < 0x20 && c != '\t')
                    c = ' ';
            out += kept.isEmpty() ? QByteArray(" ") : kept.replace('"', "\"\"");
            out += '"';
        }
        return out + "\r\n";
    };
    if (cp1252) {
        const QByteArray out = build(false);
        // Bytes beyond ASCII that form UTF-8 would be read as UTF-8.
        bool ascii = true;
        for (char c : out)
            ascii = ascii && uchar(c) < 0x80;
        if (ascii || !QByteArrayView(out).isValidUtf8())
            return out;
    }
    return build(true);
}

QByteArray ExportScopeCsv(const std::vector<ScopeSeriesData> &series)
{
    QStringList titles;
    size_t rows = 0;
    for (const ScopeSeriesData &s : series) {
        titles << s.title;
        rows = std::max(rows, s.values.size());
    }
    QByteArray out = ScopeCsvHeader(titles);
    CsvLines lines(qsizetype(series.size()), qint64(rows));
    for (size_t r = 0; r < rows; ++r) {
        lines.Begin(qint64(r));
        for (const ScopeSeriesData &s : series) {
            // A shorter series leaves the field empty.
            if (r < s.values.size())
                lines.Value(s.values[r]);
            else
                lines.Missing();
        }
        lines.End();
        if (lines.Full()) {
            out += lines.Text();
            lines.Clear();
        }
    }
    return out += lines.Text();
}

qint64 ScopeExportLines(const ScopeStore &store, const std::vector<ScopeExportColumn> &columns)
{
    for (const ScopeExportColumn &c : columns)
        if (c.series >= 0 && c.series < ScopeStore::kSeries && store.PointCount(c.series) > 0)
            return store.Rows();
    return 0;
}

ScopeExport SaveScopeCsvFile(const QString &path, const ScopeStore &store, const std::vector<ScopeExportColumn> &columns,
                             const std::atomic<bool> *cancel, std::atomic<qint64> *linesWritten)
{
    ScopeExport result;
    platform::FileSave file(path);
    const auto failed = [&] {
        result.error = file.ErrorString();
        return result;
    };
    QStringList titles;
    std::vector<std::optional<ScopeStore::Points>> points;
    for (const ScopeExportColumn &c : columns) {
        titles << c.title;
        points.emplace_back();
        if (c.series >= 0 && c.series < ScopeStore::kSeries)
            points.back().emplace(store, c.series);
    }
    if (!file.Open() || !file.Write(ScopeCsvHeader(titles)))
        return failed();
    const qint64 rows = ScopeExportLines(store, columns);
    CsvLines lines(qsizetype(columns.size()), rows);
    // Each column's walk stands at its next point.
    for (std::optional<ScopeStore::Points> &p : points)
        if (p)
            p->Next();
    for (qint64 r = 0; r < rows; ++r) {
        lines.Begin(r);
        for (std::optional<ScopeStore::Points> &p : points) {
            // A row without a point of the column (a gap of a loaded file)
            // leaves its field empty: no value moves to another line.
            if (!p || p->Row() != r) {
                lines.Missing();
                continue;
            }
            if (p->Floats())
                lines.Value(double(p->Scaled()));
            else
                lines.Value(p->Raw());
            p->Next();
        }
        lines.End();
        if (lines.Full() || r + 1 == rows) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                result.status = ScopeExport::Cancelled;
                return result;
            }
            if (!file.Write(lines.Text().data(), lines.Text().size()))
                return failed();
            lines.Clear();
            if (linesWritten)
                linesWritten->store(r + 1, std::memory_order_relaxed);
        }
    }
    // A cancel up to the moment the new file takes the old one's place,
    // the sync included, keeps the old file.
    if (!file.Commit(cancel)) {
        if (!file.Cancelled())
            return failed();
        result.status = ScopeExport::Cancelled;
        return result;
    }
    result.status = ScopeExport::Ok;
    return result;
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

// The longest value read: longer than any number is written (a field beyond
// it does not parse).
constexpr qsizetype kMaxValueBytes = 512;

// The place of the first control character but TAB and the line ends, -1
// for none: no text holds one.
qsizetype controlCharacter(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes[i]);
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n')
            return i;
    }
    return -1;
}

QString binaryReason(char byte, qint64 offset)
{
    return QStringLiteral("it holds binary data (byte 0x%1 at offset %2), not text")
        .arg(uint(uchar(byte)), 2, 16, QLatin1Char('0'))
        .arg(offset);
}

// The start of a file looked at for binary data, as tools that tell text
// from binary look: every binary format has control bytes early on.
constexpr qint64 kBinarySniffBytes = 64 * 1024;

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

ScopeCsvReader::ScopeCsvReader(ScopeImport &into, int maxSeries, int maxRecords)
    : m_im(into)
    , m_maxSeries(std::clamp(maxSeries, 0, int(ScopeStore::kSeries)))
    , m_maxRecords(std::max(0, maxRecords))
{
}

bool ScopeCsvReader::AddLine(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    // A CR within a line: the file's lines end in CR alone (or in CR until a
    // LF), and read at the LFs several of its lines would run into one.
    if (line.contains('\r')) {
        m_im.status = ScopeImport::Unreadable;
        m_im.error = QStringLiteral("The lines of the file end in a CR alone");
        return false;
    }
    QByteArray buffer;
    if (m_header) {
        m_header = false;
        // Titles hold no control character, however long the header.
        if (const qsizetype at = controlCharacter(line); at >= 0) {
            m_im.status = ScopeImport::NoRecording;
            m_im.error = binaryReason(line[at], at);
            return false;
        }
        m_firstLine = line.first(std::min<qsizetype>(line.size(), 60)).toByteArray();
        if (m_firstLine.size() < line.size())
            m_firstLine += "...";
        m_separator = headerSeparator(line);
        // The export writes UTF-8 where Windows-1252 cannot hold a title, and
        // other programs write UTF-8: a header that is valid UTF-8 is that.
        const bool utf8 = line.isValidUtf8();
        FieldWalk walk(line, m_separator);
        walk.Skip();   // "Index"
        while (const std::optional<QByteArrayView> field = walk.Next(buffer, kMaxScopeTitleBytes + 1)) {
            if (m_im.titles.size() < m_maxSeries)
                m_im.titles << (utf8 ? QString::fromUtf8(wholeUtf8(*field, kMaxScopeTitleBytes))
                                     : platform::FromCp1252(field->first(std::min(field->size(), kMaxScopeTitleBytes))));
            ++m_columns;
        }
        return true;
    }
    if (m_im.records >= m_maxRecords) {
        m_im.status = ScopeImport::TooLarge;
        return false;
    }
    const int x = ++m_im.records;
    // The line is a row whether it gives values or not: exported again, its
    // gaps stay in their line.
    m_im.points.AddRow(x);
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
    m_values += read;
    m_skipped += m_columns - read;
    m_im.skipped = int(std::min<qint64>(m_skipped, std::numeric_limits<int>::max()));
    return true;
}

void ScopeCsvReader::Finish()
{
    if (m_im.status != ScopeImport::TooFewLines || m_im.records == 0)
        return;
    if (m_values > 0) {
        m_im.status = ScopeImport::Ok;
        return;
    }
    // Nothing to load: say what the file holds instead.
    m_im.status = ScopeImport::NoRecording;
    const QString first = (m_firstLine.isValidUtf8() ? QString::fromUtf8(m_firstLine) : platform::FromCp1252(m_firstLine))
                              .simplified();
    if (m_im.titles.isEmpty())
        m_im.error =
            QStringLiteral("its first line \"%1\" names no series (a scope export's names one in each column after the "
                           "first)")
                .arg(first);
    else
        m_im.error = QStringLiteral("none of its %1 lines after the first gives a value").arg(m_im.records);
}

namespace {

ScopeImport readCsv(QIODevice &device, qint64 maxBytes, int maxSeries, int maxRecords, const std::atomic<bool> *cancel,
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
    ScopeCsvReader reader(im, maxSeries, maxRecords);
    // A line the reader refused: why, or too large.
    const auto refused = [&] {
        const bool said = im.status == ScopeImport::Unreadable || im.status == ScopeImport::NoRecording;
        return refuse(said ? im.status : ScopeImport::TooLarge, im.error);
    };
    // A block of a megabyte, or of what a smaller file holds: an import of a
    // short recording reserves no more than it reads.
    constexpr qint64 kBlock = 1 << 20;
    constexpr qint64 kSmallBlock = 64 << 10;
    const qint64 blockSize =
        device.isSequential() ? kBlock : std::clamp(device.size() - device.pos(), kSmallBlock, kBlock);
    QByteArray block(blockSize, Qt::Uninitialized);
    QByteArray pending;   // the start of a line that runs on into the next block
    qint64 total = 0;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return refuse(ScopeImport::Cancelled);
        const qint64 got = device.read(block.data(), blockSize);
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
        if (const qint64 sniffed = total - got; sniffed < kBinarySniffBytes) {
            const qsizetype at = controlCharacter(data.first(std::min(got, kBinarySniffBytes - sniffed)));
            if (at >= 0)
                return refuse(ScopeImport::NoRecording, binaryReason(data[at], sniffed + at));
        }
        qsizetype start = 0;
        for (qsizetype nl; (nl = data.indexOf('\n', start)) >= 0; start = nl + 1) {
            if (pending.size() + (nl - start) > kMaxScopeLineBytes)
                return refuse(ScopeImport::TooLarge);
            bool more = true;
            if (pending.isEmpty()) {
                more = reader.AddLine(data.sliced(start, nl - start));
            } else {
                pending.append(data.sliced(start, nl - start));
                more = reader.AddLine(pending);
                pending.clear();
            }
            if (!more)
                return refused();
        }
        // A line longer than any the export writes is refused before it is held.
        if (pending.size() + (got - start) > kMaxScopeLineBytes)
            return refuse(ScopeImport::TooLarge);
        pending.append(data.sliced(start));
    }
    // A last line without its end, unless it is blank.
    if (!pending.trimmed().isEmpty() && !reader.AddLine(pending))
        return refused();
    reader.Finish();
    if (im.status == ScopeImport::NoRecording)
        return refuse(im.status, im.error);
    return im;
}

} // namespace

ScopeImport ReadScopeCsv(QIODevice &device, qint64 maxBytes, const std::atomic<bool> *cancel,
                         std::atomic<qint64> *bytesRead, int maxRecords)
{
    return readCsv(device, maxBytes, ScopeStore::kSeries, maxRecords, cancel, bytesRead);
}

ScopeImport ReadScopeCsvFile(const QString &path, const std::atomic<bool> *cancel, std::atomic<qint64> *bytesRead)
{
    QFile file;
    QString error;
    std::optional<platform::FileState> before;
    const bool opened = platform::OpenRegularFile(file, path, &error);
    if (opened) {
        before = platform::FileStateOf(file.handle());
        error = platform::TextCodingFault(file.peek(4));
    }
    if (!opened || !error.isEmpty()) {
        ScopeImport im;
        im.status = ScopeImport::Unreadable;
        im.error = error;
        return im;
    }
    ScopeImport im = ReadScopeCsv(file, kMaxScopeCsvBytes, cancel, bytesRead);
    // Lines of two versions of a file could read as one sound recording.
    if (im.status == ScopeImport::Ok && !platform::UnchangedSince(before, file.handle(), path)) {
        im = ScopeImport();
        im.status = ScopeImport::Unreadable;
        im.error = platform::ChangedWhileReadReason();
    }
    return im;
}

ScopeImport ImportScopeCsv(const QByteArray &file, int maxSeries)
{
    QBuffer buffer;
    buffer.setData(file);   // shared, not copied
    buffer.open(QIODevice::ReadOnly);
    return readCsv(buffer, kMaxScopeCsvBytes, maxSeries, kMaxScopeCsvRecords, nullptr, nullptr);
}

} // namespace hub
