/*
 * Keeps the file list's sort column and direction and orders rows by them. A header click goes to
 * ColumnClicked, a refresh to AfterRefresh, and SortRows turns the resulting state into a stable
 * sort through CompareRows.
 */
#include "FileSorting.h"

#include <algorithm>

namespace routedesk {

void SortState::ColumnClicked(int column)
{
    SortColumn = column;
    // A click on a new column starts ascending, and a second click on the same column flips it:
    // date, then date again, gives ascending, then descending.
    SortDescending = column == LastSortColumn ? !SortDescending : false;
    LastSortColumn = column;
}

void SortState::AfterRefresh()
{
    // LastSortColumn is left as it was, so a click on the date column after a refresh that
    // followed a date click flips newest-first to ascending.
    SortColumn = kColumnDate;
    SortDescending = true;
}

namespace {
qint64 pointsOf(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}
} // namespace

int CompareRows(const FileRow &a, const FileRow &b, int column, bool descending)
{
    // Descending swaps the operands rather than negating the result, so rows that compare equal
    // still give 0.
    const FileRow &x = descending ? b : a;
    const FileRow &y = descending ? a : b;
    switch (column) {
    case kColumnTitle: return x.title.compare(y.title, Qt::CaseInsensitive);
    case kColumnPoints: {
        // The difference is taken as qint64, so subtracting two int values cannot overflow; "abc"
        // counts as 0.
        const qint64 d = pointsOf(x.points) - pointsOf(y.points);
        return d < 0 ? -1 : d > 0 ? 1 : 0;
    }
    case kColumnDate: return x.date.compare(y.date, Qt::CaseInsensitive);
    case kColumnFileNumber: return x.fileNumber.compare(y.fileNumber, Qt::CaseInsensitive);
    default: return 0;
    }
}

void SortRows(QList<FileRow> &rows, const SortState &state)
{
    std::stable_sort(rows.begin(), rows.end(), [&state](const FileRow &a, const FileRow &b) {
        return CompareRows(a, b, state.SortColumn, state.SortDescending) < 0;
    });
}

} // namespace routedesk
