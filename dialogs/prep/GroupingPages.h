#pragma once
// The rules of the grouping dialog's two pages without a window.  Numeric
// page: the split table (one row per interval), the group count, the
// equal-count split, the interval bounds of the counts, the split-table
// check and the histogram's figures.  Category page: the default groups,
// the value list, the group table, assigning, removing and typing members,
// the group count, the page check and the restore of a column's groups.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/prep/GroupingParams.h"

namespace grouping {

// ---------------------------------------------------------------- numbers
// "0.0###": one to four decimals.
std::string formatSplit(double v);
// "0.0##": one to three decimals.
std::string formatEdge(double v);
// "#.0##": one to three decimals, no zero before the point.
std::string formatAxis(double v);

// ---------------------------------------------------------------- numeric page

// One interval row of the split table (rows from 1 in the grid).
struct SplitRow {
  std::string lower, upper, name, count;
  bool operator==(const SplitRow&) const = default;
};

// The table from the column's split lists; two empty intervals when none.
std::vector<SplitRow> splitRows(const Column& column);
// The group count changed to g (the last row's upper bound emptied, rows
// added with their default names from the former last row on, or dropped;
// the new last row's upper bound "inf").
void changeGroupCount(std::vector<SplitRow>& rows, int32_t g);
// Empty bounds and counts, default names; "-inf" and "inf" at the ends.
void clearRows(std::vector<SplitRow>& rows);
// An upper-bound cell stored: also the next row's lower bound.
void storeUpper(std::vector<SplitRow>& rows, size_t row, const std::string& text);
// The g - 1 points of an equal-count split written as the bounds.
void applyEqualSplit(std::vector<SplitRow>& rows, const std::vector<double>& points);
// One (lower, upper) pair per row for the counts: "-inf" -1e20, "inf" +1e20,
// a number its value, any other text the bound that counts no row.
std::vector<double> intervalBounds(const std::vector<SplitRow>& rows);
// Any lower bound from the second row on filled.
bool anySplitFilled(const std::vector<SplitRow>& rows);
// The split-table check: "" when it passes.
std::string checkSplitRows(const std::vector<SplitRow>& rows);
// The page's commit into the record: "" on success, else the message.
std::string commitNumeric(Column& column, const std::vector<SplitRow>& rows);

// A computed histogram kept in the record (prepared).
void storeHistogram(Column& column, int32_t k, double maximum, double minimum, int32_t largest,
                    const std::vector<int32_t>& counts);
// A bar of the histogram in twips within the picture.
struct Bar {
  int left, width, top, height;
};
Bar barGeometry(int32_t bin, int32_t k, int32_t count, int32_t largest, int pictureWidth, int pictureHeight);
// The bar's tool tip: lower edge "0.0##", "(", count, "/", running total, ")".
std::string barTip(const Column& column, int32_t bin);
// Axis label i (0..5): minimum + (i + 1) * (maximum - minimum) / 7, "#.0##".
std::string axisLabel(const Column& column, int i);

// ---------------------------------------------------------------- category page

// Values fetched: nothing assigned, g groups of default names, each with a
// blank entry; none without values.  The record is prepared.
void makeDefaultGroups(Column& column, const std::vector<std::string>& values, const std::vector<int32_t>& counts,
                       int32_t g);
// The unassigned values as (index, "value ... frequency"), in value order.
std::vector<std::pair<int32_t, std::string>> listEntries(const Column& column);
// The group table's cells, [row][column], fixed row and column included.
std::vector<std::vector<std::string>> groupTable(const Column& column);
// Double click on group column `group` (from 1) with these values selected.
void assignValues(Column& column, int32_t group, const std::vector<int32_t>& selected);
// Delete on table rows first..last of group column `group`; false when the
// selection does not allow it.
bool removeMembers(Column& column, int32_t group, int32_t firstRow, int32_t lastRow);
// The group count changed to g.
void setGroupCount(Column& column, int32_t g);
// Whether the cell editor may open on a table cell.
bool canEditCell(const Column& column, int32_t row, int32_t col);
// The editor's text stored into a table cell (a name or a typed member).
void storeCell(Column& column, int32_t row, int32_t col, const std::string& text);
// A group has a member whose text is not blank.
bool hasMembers(const Column& column);
// The page check: "" when it passes.
std::string checkCategory(const Column& column);
// The page's commit: "" on success (a column without members is no longer
// prepared), else the message.
std::string commitCategory(Column& column);
// The commit of the shown page (the numeric rows or the category record),
// then the result name of a column that stays specified: "" on success,
// else the message.
std::string commitPage(Column& column, const std::vector<SplitRow>& rows);

// The groups of a restored "カテゴリ" entry: pairs of member value and group
// name; values missing from the column stay as typed members.
void restoreCategory(Column& column, const std::vector<std::string>& values, const std::vector<int32_t>& counts,
                     const std::vector<std::string>& pairs);

}  // namespace grouping
