// The scope's export and import files.
#include "hub/model/ScopeFiles.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>

#include <sys/stat.h>

using namespace hub;

namespace {
using SeriesPoints = std::vector<std::vector<std::pair<int, double>>>;   // (x, y) of each series taken

SeriesPoints pointsOf(const ScopeImport &im)
{
    SeriesPoints out(size_t(im.titles.size()));
    for (int s = 0; s < im.titles.size(); ++s)
        im.points.ForEachPoint(s, 0, im.points.Rows(), [&](int x, double y) { out[size_t(s)].emplace_back(x, y); });
    return out;
}

size_t pointCount(const ScopeImport &im)
{
    size_t n = 0;
    for (const auto &s : pointsOf(im))
        n += s.size();
    return n;
}
} // namespace

TEST(ScopeFiles, ExportLayout)
{
    std::vector<ScopeSeriesData> s = {{"Analog0", {1, -45, 3}}, {"", {0.5, 2, 1e20}}};
    const QByteArray csv = ExportScopeCsv(s);
    EXPECT_EQ(csv, QByteArray("\"Index\";\"Analog0\";\" \"\r\n"
                              "0;1;0.5\r\n"
                              "1;-45;2\r\n"
                              "2;3;1e+20\r\n"));
    EXPECT_EQ(ScopeNumber(0.1), "0.1");
    EXPECT_EQ(ScopeNumber(double(0.1f)), "0.1");
    EXPECT_EQ(ScopeNumber(-32768), "-32768");
}

TEST(ScopeFiles, ExportThenImportGivesTheSameSeries)
{
    std::vector<ScopeSeriesData> s;
    for (int i = 0; i < 32; ++i) {
        ScopeSeriesData d{QStringLiteral("Name %1").arg(i), {}};
        for (int r = 0; r < 50; ++r)
            d.values.push_back(double(float((r * 37 + i * 11) % 2000 - 1000) / 8.0f));
        s.push_back(d);
    }
    const ScopeImport im = ImportScopeCsv(ExportScopeCsv(s));
    ASSERT_TRUE(im.enoughLines());
    EXPECT_EQ(im.records, 50);
    EXPECT_EQ(im.skipped, 0);
    ASSERT_EQ(im.titles.size(), 32);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(im.titles[i], s[size_t(i)].title);
        EXPECT_EQ(im.points.Values(i), s[size_t(i)].values);
    }
}

// Each value stays in its column; what is not a finite number is a missing
// value of its series alone, counted as skipped.
TEST(ScopeFiles, ImportKeepsColumns)
{
    struct Case {
        const char *name;
        QByteArray file;
        QStringList titles;
        SeriesPoints points;
        int records, skipped;
    } cases[] = {
        {"gaps", "\"Index\";\"A\";\"B\"\r\n1;;500\r\n2;7;\r\n3;;\r\n", {"A", "B"}, {{{2, 7}}, {{1, 500}}}, 3, 4},
        {"a shorter series", "\"Index\";\"A\";\"B\"\r\n0;1;2;\r\n1;;200\r\n", {"A", "B"}, {{{1, 1}}, {{1, 2}, {2, 200}}}, 2, 1},
        {"a decimal comma", "Index;A;B\n1;1,5;2,5\n2;3;4\n", {"A", "B"}, {{{2, 3}}, {{2, 4}}}, 2, 2},
        {"separators and quotes in titles", "\"Index\";\"Alt, m\";\"say \"\"hi\"\"; ok\"\n1;2;3\n",
         {"Alt, m", "say \"hi\"; ok"}, {{{1, 2}}, {{1, 3}}}, 1, 0},
        {"commas", "Index,\"A;1\",B\n1,,3\n2,\"4\",5\n", {"A;1", "B"}, {{{2, 4}}, {{1, 3}, {2, 5}}}, 2, 1},
        {"not finite", "Index;A;B;C;D;E\n0;1e308;nan;inf;-inf;1e400\n1;1;2;3;4;5\n", {"A", "B", "C", "D", "E"},
         {{{2, 1}}, {{2, 2}}, {{2, 3}}, {{2, 4}}, {{2, 5}}}, 2, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ScopeImport im = ImportScopeCsv(c.file);
        EXPECT_EQ(im.titles, c.titles);
        EXPECT_EQ(pointsOf(im), c.points);
        EXPECT_EQ(im.records, c.records);
        EXPECT_EQ(im.skipped, c.skipped);
    }
}

// Series of different lengths and titles with the separators and quotes
// come back as they were exported.
TEST(ScopeFiles, ExportOfUnevenSeriesReadsBackUnchanged)
{
    const std::vector<ScopeSeriesData> s = {
        {"Alt; m", {1, 2}},
        {"Speed, km/h", {0.5, -3, 1024.25, 7}},
        {"say \"hi\"", {}},
        {"\"", {4}},
    };
    const QByteArray csv = ExportScopeCsv(s);
    EXPECT_TRUE(csv.startsWith("\"Index\";\"Alt; m\";\"Speed, km/h\";\"say \"\"hi\"\"\";\"\"\"\"\r\n"));
    const ScopeImport im = ImportScopeCsv(csv);
    ASSERT_EQ(im.titles.size(), 4);
    EXPECT_EQ(im.records, 4);
    const SeriesPoints back = pointsOf(im);
    for (size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(im.titles[int(i)], s[i].title);
        std::vector<double> values;
        for (size_t p = 0; p < back[i].size(); ++p) {
            EXPECT_EQ(back[i][p].first, int(p) + 1);
            values.push_back(back[i][p].second);
        }
        EXPECT_EQ(values, s[i].values);
    }
}

TEST(ScopeFiles, ShortFilesAndWideHeaders)
{
    EXPECT_FALSE(ImportScopeCsv("\"Index\";\"A\"\r\n").enoughLines());
    EXPECT_FALSE(ImportScopeCsv("").enoughLines());
    QByteArray header = "Index";
    QByteArray line = "0";
    for (int i = 0; i < 34; ++i) {
        header += ";S" + QByteArray::number(i);
        line += ";" + QByteArray::number(i);
    }
    const ScopeImport im = ImportScopeCsv(header + "\n" + line + "\n");
    EXPECT_EQ(im.titles.size(), 32);
    EXPECT_EQ(pointCount(im), 32u);
    EXPECT_EQ(im.skipped, 2);
}

// A file of 50,000 columns and 50,000 lines: every value past the 32 series
// taken is skipped, more than an int counts. Only the columns taken are read
// (the import once walked every header column on every line).
TEST(ScopeFiles, HugeFilesCountSkippedValuesWithoutOverflow)
{
    const int columns = 50000, lines = 50000;
    QByteArray file = "Index" + QByteArray(";S").repeated(columns - 1) + "\n";
    file += QByteArray("0;1\n").repeated(lines);
    const ScopeImport im = ImportScopeCsv(file);
    EXPECT_EQ(im.titles.size(), 32);
    EXPECT_EQ(im.records, lines);
    EXPECT_EQ(pointCount(im), size_t(lines));
    // 50,000 x 49,998 skipped values, held at the largest count.
    EXPECT_EQ(im.skipped, std::numeric_limits<int>::max());
}

// A file over the size limit, or with more lines than the largest export, is
// refused whole; one just at the limits is read. What is no regular file is
// refused without waiting for a writer.
TEST(ScopeFiles, FilesOverTheLimitsAreRefused)
{
    const QByteArray sized = "Index;A\n" + QByteArray("1;2\n").repeated(1000);
    struct Case {
        const char *name;
        QByteArray file;
        qint64 limit;
        int lines;
        ScopeImport::Status status;
    } cases[] = {
        {"at the size limit", sized, sized.size(), kMaxScopeCsvRecords, ScopeImport::Ok},
        {"a byte over it", sized, sized.size() - 1, kMaxScopeCsvRecords, ScopeImport::TooLarge},
        {"at the line limit", sized, kMaxScopeCsvBytes, 1000, ScopeImport::Ok},
        {"a line over it", sized + "\n", kMaxScopeCsvBytes, 1000, ScopeImport::TooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.setData(c.file);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        const ScopeImport im = ReadScopeCsv(buffer, c.limit, nullptr, nullptr, c.lines);
        EXPECT_EQ(im.status, c.status);
        if (c.status != ScopeImport::Ok) {
            EXPECT_EQ(im.points.Rows(), 0);
        }
    }
    QTemporaryDir dir;
    const QString fifo = dir.filePath("scope.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(ReadScopeCsvFile(fifo).status, ScopeImport::Unreadable);
}

namespace {
// One endless line of `size` bytes made as it is read, and how much of it was.
class EndlessLine : public QIODevice {
public:
    EndlessLine(QByteArray start, qint64 size) : m_start(std::move(start)), m_size(size) { open(ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 served = 0;

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = std::min(max, m_size - served);
        for (qint64 i = 0; i < n; ++i)
            data[i] = served + i < m_start.size() ? m_start[served + i] : '7';
        served += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_start;
    qint64 m_size;
};
} // namespace

// A line longer than any the export writes is refused as soon as it has
// grown past the limit, whatever line it is: the reader holds at most that
// much of it, never the file.
TEST(ScopeFiles, ALineLongerThanAnyExportIsRefusedAsItIsRead)
{
    const qint64 size = 300LL * 1000 * 1000;
    const struct {
        const char *name;
        QByteArray start;
    } rows[] = {
        {"a header of one line", "Index;"},
        {"a data line", "Index;A\n1;2\n2;"},
        {"a quoted title", "Index;\""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EndlessLine device(row.start, size);
        EXPECT_EQ(ReadScopeCsv(device, kMaxScopeCsvBytes).status, ScopeImport::TooLarge);
        EXPECT_LE(device.served, kMaxScopeLineBytes + (2 << 20));
    }
    // The export's longest header reads back: 32 titles of the longest kept,
    // each all quotes.
    std::vector<ScopeSeriesData> widest(ScopeStore::kSeries, {QString(kMaxScopeTitleBytes, '"'), {1}});
    const ScopeImport im = ImportScopeCsv(ExportScopeCsv(widest));
    ASSERT_EQ(im.status, ScopeImport::Ok);
    EXPECT_EQ(im.titles.size(), ScopeStore::kSeries);
    EXPECT_EQ(im.titles[31], widest[31].title);
    // A sparse file of one 300 MB line, under the size limit, costs no disk;
    // text where the import looks for binary data.
    QTemporaryDir dir;
    QFile sparse(dir.filePath("line.csv"));
    const QByteArray text = "Index;" + QByteArray(100000, 'A');
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.write(text) == text.size() && sparse.resize(size));
    sparse.close();
    std::atomic<qint64> read{0};
    EXPECT_EQ(ReadScopeCsvFile(sparse.fileName(), nullptr, &read).status, ScopeImport::TooLarge);
    EXPECT_LE(read.load(), kMaxScopeLineBytes + (2 << 20));
}

// Titles in the export read back as they were: Windows-1252 as the boards
// name their values, UTF-8 where that cannot hold a title; a UTF-8 file of
// another program reads as UTF-8.
TEST(ScopeFiles, TitlesReadBackInTheirEncoding)
{
    const struct {
        const char *name;
        QStringList titles;
        QByteArray header;   // as written; empty: not pinned
    } rows[] = {
        {"Windows-1252", {u"Beta \u00fc"_qs, "Alt"}, "\"Index\";\"Beta \xfc\";\"Alt\"\r\n"},
        {"beyond Windows-1252", {u"Beta \u00fc"_qs, u"\u03b1 rate"_qs}, "\"Index\";\"Beta \xc3\xbc\";\"\xce\xb1 rate\"\r\n"},
        {"Windows-1252 bytes that form UTF-8", {u"\u00c3\u00bc"_qs}, "\"Index\";\"\xc3\x83\xc2\xbc\"\r\n"},
        {"a long title cut whole", {QString(kMaxScopeTitleBytes - 1, 'a') + u"\u03b1"_qs}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ScopeSeriesData> series;
        for (const QString &t : row.titles)
            series.push_back({t, {1, 2}});
        const QByteArray csv = ExportScopeCsv(series);
        if (!row.header.isEmpty()) {
            EXPECT_TRUE(csv.startsWith(row.header)) << csv.left(60).toStdString();
        }
        QStringList expected = row.titles;
        if (expected.last().toUtf8().size() > kMaxScopeTitleBytes)
            expected.last().chop(1);
        EXPECT_EQ(ImportScopeCsv(csv).titles, expected);
    }
    EXPECT_EQ(ImportScopeCsv("\xef\xbb\xbfIndex;Beta \xc3\xbc\n1;2\n").titles, QStringList{u"Beta \u00fc"_qs});
    EXPECT_EQ(ImportScopeCsv("Index;Beta \xfc\n1;2\n").titles, QStringList{u"Beta \u00fc"_qs});
}

// A name the board sends may hold a line feed: the header stays one line,
// and the file reads back with its titles and records in place.
TEST(ScopeFiles, ATitleWithALineFeedKeepsTheHeaderOneLine)
{
    // Nor does another control character make the file read as binary.
    for (const QString &title : {QStringLiteral("Alt\nitude"), u"\u03b1\nrate"_qs, QStringLiteral("Alt\ritude"),
                                 QStringLiteral("Alt\r\nitude"), QStringLiteral("Alt\x04it\x1bude")}) {
        SCOPED_TRACE(title.toStdString());
        const ScopeImport im = ImportScopeCsv(ExportScopeCsv({{title, {1, 2}}, {"B", {3, 4}}}));
        QString blanks = title;
        for (QChar &c : blanks)
            if (c.unicode() < 0x20)
                c = u' ';
        EXPECT_EQ(im.titles, (QStringList{blanks, "B"}));
        EXPECT_EQ(im.records, 2);
        EXPECT_EQ(im.skipped, 0);
    }
}

namespace {
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}
} // namespace

// The recording written to a file a block at a time: a line per row, board
// values, fractions, gaps left empty in their own line, an empty column. A
// cancelled write leaves the old file whole.
TEST(ScopeFiles, TheRecordingSavedIsTheExportOfItsValues)
{
    ScopeStore store;
    const int rows = 3 * ScopeStore::kChunkRows + 17;
    const std::vector<ScopeExportColumn> columns = {{"first", 0}, {"gaps", 30}, {"", -1}, {"one", 31}, {"last", 29}};
    QByteArray expected = ScopeCsvHeader({"first", "gaps", "", "one", "last"});
    for (int r = 0; r < rows; ++r) {
        std::array<std::int16_t, ScopeStore::kSeries> v{};
        for (int s = 0; s < ScopeStore::kSeries; ++s)
            v[size_t(s)] = std::int16_t((r * (s + 3) * 7919) % 65536 - 32768);
        store.Append(r + 1, v, 30);
        // Fractions with gaps, and a single point: each in its own line,
        // the gaps empty fields.
        const double fraction = double(float(r) / 8.0f) - 1e6;
        if (r % 3 == 0)
            store.AddPoint(30, r + 1, fraction);
        if (r == 4)
            store.AddPoint(31, r + 1, 1e20);
        expected += QByteArray::number(r) + ';' + QByteArray::number(v[0]) + ';'
                    + (r % 3 == 0 ? ScopeNumber(fraction).toLatin1() : QByteArray()) + ";;"
                    + (r == 4 ? QByteArray("1e+20") : QByteArray()) + ';' + QByteArray::number(v[29]) + "\r\n";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("scope.csv");
    std::atomic<qint64> lines{0};
    ASSERT_EQ(SaveScopeCsvFile(path, store, columns, nullptr, &lines).status, ScopeExport::Ok);
    EXPECT_EQ(fileBytes(path), expected);
    EXPECT_EQ(lines.load(), rows);
    EXPECT_EQ(ScopeExportLines(store, columns), rows);
    // No column, or none with a point: nothing to write.
    EXPECT_EQ(ScopeExportLines(store, {}), 0);
    EXPECT_EQ(ScopeExportLines(store, {{"none", -1}}), 0);
    EXPECT_EQ(ScopeExportLines(ScopeStore(), {{"first", 0}}), 0);

    const std::atomic<bool> cancel{true};
    EXPECT_EQ(SaveScopeCsvFile(path, store, {{"other", 1}}, &cancel).status, ScopeExport::Cancelled);
    EXPECT_EQ(fileBytes(path), expected);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"scope.csv"});
    const ScopeExport failed = SaveScopeCsvFile(dir.filePath("none/scope.csv"), store, columns);
    EXPECT_EQ(failed.status, ScopeExport::Failed);
    EXPECT_FALSE(failed.error.isEmpty());
}

// Files that give no value are refused, saying what they hold, with nothing
// read kept.
TEST(ScopeFiles, AFileThatGivesNoValueIsNoRecording)
{
    QByteArray binary(3000, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 131 + 7) % 256 == '\r' ? 0 : (i * 131 + 7) % 256);
    binary.replace('\r', '\0');
    const struct {
        const char *name;
        QByteArray file;
        const char *says;
    } rows[] = {
        {"firmware HEX", ":100000000C9434000C9446000C9446000C944600A6\n:100010000C9446000C9446000C9446000C94460084\n"
                         ":00000001FF\n",
         "names no series"},
        {"GPX track", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\">\n<trk><trkseg>\n"
                      "<trkpt lat=\"52.5\" lon=\"13.4\"><ele>34</ele></trkpt>\n</trkseg></trk>\n</gpx>\n",
         "names no series"},
        {"a note", "Shopping, to do\nbread, milk\ncall Anna\n", "none of its 2 lines after the first gives a value"},
        {"a header and a blank line", "\"Index\";\"A\";\"B\"\r\n\r\n", "none of its 1 lines"},
        {"binary without a CR", binary, "binary data (byte 0x"},
        {"binary with a CR", "\x7f" "ELF\x02\x01\r\x01\0\0\0", "binary data (byte 0x02 at offset 4)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ScopeImport im = ImportScopeCsv(row.file);
        EXPECT_EQ(im.status, ScopeImport::NoRecording);
        EXPECT_TRUE(im.error.contains(QLatin1String(row.says))) << im.error.toStdString();
        EXPECT_EQ(im.points.Rows(), 0);
        EXPECT_TRUE(im.titles.isEmpty());
    }
    // One value anywhere is a recording.
    EXPECT_EQ(ImportScopeCsv("Index;A;B\n0;;\n1;;2\n").status, ScopeImport::Ok);
}

// A loaded file with gaps, an empty line and a blank title writes back byte
// for byte: each gap stays in its line and column.
TEST(ScopeFiles, ALoadedFileWithGapsExportsByteForByte)
{
    const QByteArray file = "\"Index\";\"A\";\"B\";\" \"\r\n"
                            "0;1;10;\r\n"
                            "1;;11;0.5\r\n"
                            "2;3;;\r\n"
                            "3;;;\r\n"
                            "4;4;13;-2\r\n";
    ScopeImport im = ImportScopeCsv(file);
    ASSERT_EQ(im.status, ScopeImport::Ok);
    EXPECT_EQ(im.records, 5);
    std::vector<ScopeExportColumn> columns;
    for (int i = 0; i < im.titles.size(); ++i)
        columns.push_back({im.titles[i], i});
    QTemporaryDir dir;
    const QString path = dir.filePath("again.csv");
    ASSERT_EQ(SaveScopeCsvFile(path, im.points, columns).status, ScopeExport::Ok);
    EXPECT_EQ(fileBytes(path), file);
}
