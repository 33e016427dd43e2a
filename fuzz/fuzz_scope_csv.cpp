// The scope's CSV import.

#include "FuzzSupport.h"

#include <cmath>

#include "hub/model/ScopeFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const hub::ScopeImport im = hub::ImportScopeCsv(file);
    FUZZ_CHECK(im.titles.size() <= 32);
    FUZZ_CHECK(im.records >= 0 && im.skipped >= 0);
    // Only a line longer than any export is refused at this size, a file
    // with a CR inside a line (its lines end in CR alone), and one that gives
    // no value, saying what it holds.
    bool crInLine = false;
    for (qsizetype i = 0; i + 1 < file.size() && !crInLine; ++i)
        crInLine = file[i] == '\r' && file[i + 1] != '\n';
    FUZZ_CHECK(im.status == hub::ScopeImport::Ok || im.status == hub::ScopeImport::TooFewLines
               || (im.status == hub::ScopeImport::TooLarge && qint64(size) > hub::kMaxScopeLineBytes)
               || (im.status == hub::ScopeImport::Unreadable && crInLine)
               || (im.status == hub::ScopeImport::NoRecording && !im.error.isEmpty()));
    FUZZ_CHECK(im.enoughLines() || (im.records == 0 && im.points.Rows() == 0));
    // Every line read is a row, with or without values; a file loaded gave one.
    FUZZ_CHECK(!im.enoughLines() || im.points.Rows() == im.records);
    // Every point sits in a series taken, at the number of its line, and is finite.
    std::int64_t points = 0;
    for (int s = 0; s < hub::ScopeStore::kSeries; ++s) {
        FUZZ_CHECK(s < im.titles.size() || im.points.PointCount(s) == 0);
        int lastX = 0;
        im.points.ForEachPoint(s, 0, im.points.Rows(), [&](int x, double y) {
            FUZZ_CHECK(x > lastX && x <= im.records);
            FUZZ_CHECK(std::isfinite(y));
            lastX = x;
            ++points;
        });
    }
    // Every column of every record is either a point or a skipped value; the
    // columns past the 32 taken are skipped.
    const std::int64_t cells = std::int64_t(im.records) * im.titles.size();
    const std::int64_t accounted = points + im.skipped;
    if (im.titles.size() < 32)
        FUZZ_CHECK(accounted == cells);
    else
        FUZZ_CHECK(accounted >= cells);
    // The titles read come back from an export of them, whatever their bytes.
    std::vector<hub::ScopeSeriesData> series;
    for (const QString &t : im.titles)
        series.push_back({t.isEmpty() ? QStringLiteral(" ") : t, {1}});
    const hub::ScopeImport back = hub::ImportScopeCsv(hub::ExportScopeCsv(series));
    FUZZ_CHECK(back.titles.size() == qsizetype(series.size()));
    for (size_t i = 0; i < series.size(); ++i)
        FUZZ_CHECK(back.titles[qsizetype(i)] == series[i].title);
    // Any bytes as a title (a board's name, a title typed in) leave the
    // export's header one line: the file reads back with one title and its record.
    const QString raw = QString::fromLatin1(file.left(hub::kMaxScopeTitleBytes));
    const hub::ScopeImport one = hub::ImportScopeCsv(hub::ExportScopeCsv({{raw, {1}}}));
    FUZZ_CHECK(one.titles.size() == 1 && one.records == 1 && one.skipped == 0);
    return 0;
}
