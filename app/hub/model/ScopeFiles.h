#pragma once

#include "ScopeStore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

class QIODevice;

// The scope's export and import files, without widgets.
namespace hub {

struct ScopeSeriesData {
    QString title;
    std::vector<double> values;   // the y of point 0, 1, 2, ...
};

// Semicolon-separated text, CR LF line ends: a quoted header "Index";"title"...
// (a quote in a title doubled) and one line per point of the longest series;
// a shorter series leaves its field empty.
QByteArray ExportScopeCsv(const std::vector<ScopeSeriesData> &series);

// The longest title a file keeps: the import keeps no more of a title, and
// the export writes no more of one.
inline constexpr qsizetype kMaxScopeTitleBytes = 1024;

// The header line with its line end. Titles are Windows-1252, as the boards
// name their values; a header with a title that has no code there is written
// in UTF-8 whole, as is one whose Windows-1252 bytes would read as UTF-8.
// A line feed in a title is written as a blank.
QByteArray ScopeCsvHeader(const QStringList &titles);

// One column of an export: its title and the series of the recording it
// holds (none: an empty column).
struct ScopeExportColumn {
    QString title;
    int series = -1;
};

struct ScopeExport {
    enum Status { Ok, Failed, Cancelled };
    Status status = Failed;
    QString error;   // the system's reason a Failed export was not saved
};

// The data lines an export of the columns has: one per row of the recording,
// a value of a column in the row of its point, a gap an empty field. None
// when no column holds a point: the export has nothing to write.
qint64 ScopeExportLines(const ScopeStore &store, const std::vector<ScopeExportColumn> &columns);

// Writes the export of the columns to `path` a block at a time, through the
// program's one way to save a file: a cancelled or failed export leaves no
// file and the old one whole. `linesWritten` follows the write (of
// ScopeExportLines); `cancel` set ends it as Cancelled.
ScopeExport SaveScopeCsvFile(const QString &path, const ScopeStore &store, const std::vector<ScopeExportColumn> &columns,
                             const std::atomic<bool> *cancel = nullptr, std::atomic<qint64> *linesWritten = nullptr);

// The largest file read: the export of the longest recording, each value in
// its longest form, with a quarter more as margin. The lines are bounded by
// the recording's too: every line read costs the store a row.
inline constexpr qint64 kLongestScopeLine = 8 + ScopeStore::kSeries * 16 + 2;   // index, ";" + value each, CR LF
inline constexpr qint64 kMaxScopeCsvBytes = qint64(kMaxScopeRows) * kLongestScopeLine * 5 / 4;
inline constexpr int kMaxScopeCsvRecords = kMaxScopeRows;
// The export's longest line is its header: "Index" and 32 titles in quotes,
// a quote in them doubled. The longest line read is a few times that: other
// programs' files may have more columns than the series taken.
inline constexpr qint64 kLongestScopeHeader = 7 + ScopeStore::kSeries * (3 + 2 * kMaxScopeTitleBytes) + 2;
inline constexpr qint64 kMaxScopeLineBytes = 4 * kLongestScopeHeader;

struct ScopeImport {
    // NoRecording: the file gives no value to load (binary, no series in
    // its first line, no value in its lines); the recording stays.
    enum Status { Ok, TooFewLines, TooLarge, Unreadable, NoRecording, Cancelled };
    Status status = TooFewLines;
    QString error;               // why an Unreadable file could not be read, what a NoRecording one holds
    QStringList titles;          // one per series taken (at most 32)
    ScopeStore points;           // a row per data line at x = 1, 2, ...; series i holds column i's values
    int records = 0;             // data lines read
    int skipped = 0;             // values missing, unreadable, not finite or past the series taken (at most INT_MAX)
    bool enoughLines() const { return status == Ok; }
};

// Reads the scope's CSV a line at a time. The header's separator holds for
// the file: ";" when the header has one outside quotes, else ",". Titles are
// UTF-8 when the header is valid UTF-8, else Windows-1252. A field in
// double quotes keeps separators, "" in it stands for one quote. An empty or
// unreadable field, or a number that is not finite, is a gap of its series
// alone: every line is a row of the recording, with or without values.
// A file that gives no value is no recording (NoRecording, saying what it
// holds); ReadScopeCsv refuses one as binary by its start too.
class ScopeCsvReader {
public:
    explicit ScopeCsvReader(ScopeImport &into, int maxSeries = ScopeStore::kSeries,
                            int maxRecords = kMaxScopeCsvRecords);
    // One line without its line end; false once the file has more lines
    // than `maxRecords` (the import is then TooLarge), or when the line holds
    // a CR: the file's lines end in CR alone (Unreadable).
    bool AddLine(QByteArrayView line);
    // Sets the status after the last line.
    void Finish();

private:
    ScopeImport &m_im;
    int m_maxSeries;
    int m_maxRecords;
    bool m_header = true;
    QByteArray m_firstLine;   // the start of the header, to say what a file holds
    qint64 m_values = 0;
    char m_separator = ';';
    qint64 m_columns = 0;   // after the index
    qint64 m_skipped = 0;
};

// Reads `device` line by line, refusing one larger than `maxBytes` (before it
// is read when its size is known) or with a line longer than
// kMaxScopeLineBytes (as soon as the line has grown past it), or with more
// data lines than `maxRecords`, or with a control character but TAB and the
// line ends in its first 64 KiB (binary, NoRecording). `bytesRead` follows
// the read; `cancel` set ends it as Cancelled.
ScopeImport ReadScopeCsv(QIODevice &device, qint64 maxBytes = kMaxScopeCsvBytes,
                         const std::atomic<bool> *cancel = nullptr, std::atomic<qint64> *bytesRead = nullptr,
                         int maxRecords = kMaxScopeCsvRecords);
// The same for a regular file by name (a FIFO or device is Unreadable).
ScopeImport ReadScopeCsvFile(const QString &path, const std::atomic<bool> *cancel = nullptr,
                             std::atomic<qint64> *bytesRead = nullptr);
// A whole text, within the same limits.
ScopeImport ImportScopeCsv(const QByteArray &file, int maxSeries = ScopeStore::kSeries);

// A value as the export writes it: shortest form, a point, no fraction for integers.
QString ScopeNumber(double v);
// The same into `out`, which has room for 32 characters; returns the end.
char *WriteScopeNumber(char *out, double v);

} // namespace hub
