// Peak memory and time of loading the scope's CSV: an export of 32 series
// (whole numbers as the board sends and fractions as an import keeps) read by
// the hub's import beside two floors: a read of the same file in blocks that
// keeps nothing, and a process that reads nothing. Each runs in a process of
// its own, so each peak is its own. Prints the import's peak above the empty
// process against the file's size and against the store it fills (goal: the
// file is never held whole, so the peak is about the store, not the store
// plus the file), and its time against the floor's.
//
//   scope_csv_bench [rows]        a file of so many rows (default 1000000)
//   scope_csv_bench --read FILE   the import; prints its figures
//   scope_csv_bench --floor FILE  the block read; prints its figures
//   scope_csv_bench --none        nothing; prints its figures
//
// Then the export of the same recording as the hub writes it (a copy of the
// recording written a block at a time, synced, put in place) beside its
// floor: the same bytes written from memory the same way. Prints the time
// ratio (goal: at most 3) and the export's peak above the recording it holds.
//
//   scope_csv_bench --export DIR ROWS  the export; prints its figures
//   scope_csv_bench --write DIR ROWS   the floor; prints its figures
#include "hub/model/ScopeFiles.h"

#include "platform/FileSave.h"

#include "ChildFigures.h"
#include "ResidentMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool writeExport(const QString &path, int rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "\"Index\"";
    for (int s = 0; s < hub::ScopeStore::kSeries; ++s)
        text += ";\"Analog" + QByteArray::number(s) + '"';
    text += "\r\n";
    for (int r = 0; r < rows; ++r) {
        text += QByteArray::number(r);
        for (int s = 0; s < hub::ScopeStore::kSeries; ++s) {
            const int v = int((qint64(r) * (s + 1) * 7919) % 65536) - 32768;
            text += ';';
            text += s % 4 == 3 ? hub::ScopeNumber(double(float(v) / 8.0f)).toLatin1() : QByteArray::number(v);
        }
        text += "\r\n";
        if (text.size() > (1 << 20)) {
            if (f.write(text) != text.size())
                return false;
            text.clear();
        }
    }
    return f.write(text) == text.size();
}

// The recording of the file above: whole numbers as the board sends, and
// fractions as an import keeps, a quarter of the series.
hub::ScopeStore recording(int rows)
{
    hub::ScopeStore store;
    for (int r = 0; r < rows; ++r)
        for (int s = 0; s < hub::ScopeStore::kSeries; ++s) {
            const int v = int((qint64(r) * (s + 1) * 7919) % 65536) - 32768;
            store.AddPoint(s, r + 1, s % 4 == 3 ? double(float(v) / 8.0f) : double(v));
        }
    return store;
}

std::vector<hub::ScopeExportColumn> allColumns()
{
    std::vector<hub::ScopeExportColumn> columns;
    for (int s = 0; s < hub::ScopeStore::kSeries; ++s)
        columns.push_back({"Analog" + QString::number(s), s});
    return columns;
}

int exportChild(const QString &mode, const QString &dir, int rows)
{
    hub::ScopeStore store = recording(rows);
    const long before = PeakResidentKb();
    const QString path = dir + "/export.csv";
    QElapsedTimer t;
    long long kept = 0;
    if (mode == "--export") {
        // What the hub does on the click: a copy, then the write beside it.
        t.start();
        const hub::ScopeStore copy = store.Copy();
        if (hub::SaveScopeCsvFile(path, copy, allColumns()).status != hub::ScopeExport::Ok)
            return 1;
        kept = (long long)(store.Bytes() / 1024);
    } else {
        std::vector<hub::ScopeSeriesData> values;
        for (const hub::ScopeExportColumn &c : allColumns())
            values.push_back({c.title, store.Values(c.series)});
        store = hub::ScopeStore();
        const QByteArray text = hub::ExportScopeCsv(values);
        values.clear();
        values.shrink_to_fit();
        t.start();
        platform::FileSave file(path);
        if (!file.Open())
            return 1;
        for (qsizetype at = 0; at < text.size(); at += 1 << 20)
            if (!file.Write(text.constData() + at, std::min<qsizetype>(1 << 20, text.size() - at)))
                return 1;
        if (!file.Commit())
            return 1;
        kept = (long long)(text.size() / 1024);
    }
    const long long ms = t.elapsed();
    std::printf("peak-kb %ld ms %lld kept %lld before-kb %ld\n", PeakResidentKb(), ms, kept, before);
    QFile::remove(path);
    return 0;
}

int child(const QString &mode, const QString &path)
{
    QElapsedTimer t;
    t.start();
    long long kept = 0;
    if (mode == "--read") {
        const hub::ScopeImport im = hub::ReadScopeCsvFile(path);
        if (im.status != hub::ScopeImport::Ok)
            return 1;
        kept = (long long)(im.points.Bytes() / 1024);
    } else if (mode == "--floor") {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 got; (got = f.read(block.data(), block.size())) > 0;)
            kept += QByteArrayView(block.constData(), got).count('\n');
    }
    std::printf("peak-kb %ld ms %lld kept %lld\n", PeakResidentKb(), (long long)t.elapsed(), kept);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && (args[1] == "--export" || args[1] == "--write"))
        return exportChild(args[1], args[2], args[3].toInt());
    if (args.size() >= 2 && args[1].startsWith("--"))
        return child(args[1], args.value(2));
    const int rows = args.size() >= 2 ? args[1].toInt() : int(hub::kMaxScopeRows);
    QTemporaryDir dir;
    const QString path = dir.filePath("scope.csv");
    if (!writeExport(path, rows)) {
        std::printf("cannot write %s\n", qPrintable(path));
        return 1;
    }
    const double fileMib = double(QFile(path).size()) / (1024.0 * 1024.0);
    const QString self = app.applicationFilePath();
    const ReadFigures none = ChildReadFigures(self, {"--none"});
    const ReadFigures floor = ChildReadFigures(self, {"--floor", path});
    const ReadFigures read = ChildReadFigures(self, {"--read", path});
    if (none.peakKb < 0 || floor.peakKb < 0 || read.peakKb < 0) {
        std::printf("summary: a measuring process failed\n");
        return 1;
    }
    const double importMib = double(read.peakKb - none.peakKb) / 1024.0;
    const double storeMib = double(read.kept) / 1024.0;
    std::printf("scope CSV import of %d rows x %d series, %.1f MiB file: peak %.1f MiB above an empty process "
                "(%.2f x the file, %.2f x the %.1f MiB store it fills; goal: near 1 x the store, never the store plus "
                "the file), %lld ms; floor (block read, nothing kept) peak %.1f MiB above, %lld ms; "
                "time ratio import/floor %.1f\n",
                rows, hub::ScopeStore::kSeries, fileMib, importMib, importMib / fileMib, importMib / storeMib, storeMib,
                read.ms, double(floor.peakKb - none.peakKb) / 1024.0, floor.ms,
                double(read.ms) / double(std::max(1LL, floor.ms)));
    QFile::remove(path);

    const QStringList sized = {dir.path(), QString::number(rows)};
    const auto figures = [&](const char *mode) { return ChildFigures(self, QStringList{mode} + sized); };
    const QMap<QByteArray, QByteArray> exported = figures("--export"), written = figures("--write");
    if (exported.isEmpty() || written.isEmpty()) {
        std::printf("summary: an export process failed\n");
        return 1;
    }
    const long long exportMs = exported.value("ms").toLongLong(), floorMs = written.value("ms").toLongLong();
    const double recordingMib = exported.value("kept").toDouble() / 1024.0;
    std::printf("scope CSV export of %d rows x %d series, %.1f MiB written: %lld ms (copy, build, write, sync); "
                "floor (the same bytes from memory, written and synced the same way) %lld ms; "
                "time ratio export/floor %.2f (goal: at most 3); peak %.1f MiB above an empty process, "
                "%.1f MiB above the %.1f MiB recording it exports\n",
                rows, hub::ScopeStore::kSeries, written.value("kept").toDouble() / 1024.0, exportMs, floorMs,
                double(exportMs) / double(std::max(1LL, floorMs)),
                double(exported.value("peak-kb").toLong() - none.peakKb) / 1024.0,
                double(exported.value("peak-kb").toLong() - exported.value("before-kb").toLong()) / 1024.0, recordingMib);
    return 0;
}
