#pragma once

#include "ServiceReplies.h"

// The order of the file list: a header click picks the column, a second click
// on the same column turns the direction round.
namespace routedesk {

enum SortColumnIndex { kColumnTitle = 0, kColumnPoints = 1, kColumnDate = 2, kColumnFileNumber = 3 };

struct SortState {
    int SortColumn = kColumnDate;
    int LastSortColumn = -1;
    bool SortDescending = false;

    // A click on the header of `column`.
    void ColumnClicked(int column);
    // After a refresh: newest first, the last click kept.
    void AfterRefresh();
};

// Negative when `a` comes before `b`: titles, dates and file numbers as text
// without regard to letter case, points as whole numbers (0 when not a
// number); descending swaps the two.
int CompareRows(const FileRow &a, const FileRow &b, int column, bool descending);

// Sorts the rows by the state (rows that compare equal keep their order).
void SortRows(QList<FileRow> &rows, const SortState &state);

} // namespace routedesk
