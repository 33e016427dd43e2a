#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The scope's export and import files, without widgets.
namespace hub {

struct ScopeSeriesData {
    QString title;
    std::vector<double> values;   // the y of point 0, 1, 2, ...
};

// Semicolon-separated text, CR LF line ends: a quoted header "Index";"title"...
// and one line per point of the first series.
QByteArray ExportScopeCsv(const std::vector<ScopeSeriesData> &series);

struct ScopeImport {
    struct Point { int series; int x; double y; };
    QStringList titles;          // one per series taken (at most 32)
    std::vector<Point> points;   // x from 1, in file order
    int records = 0;             // data lines read
    int skipped = 0;             // values missing, unreadable or past the series taken (at most INT_MAX)
    bool enoughLines = false;    // at least a header and one line
};

// Reads ';' or ',' separated files; empty fields are skipped.
ScopeImport ImportScopeCsv(const QByteArray &file, int maxSeries = 32);

// A value as the export writes it: shortest form, a point, no fraction for integers.
QString ScopeNumber(double v);

} // namespace hub
