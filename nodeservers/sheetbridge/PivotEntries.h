#pragma once
// The entries of a pivot-table node: the item grid of its parameter form
// (row, column and page fields, data items with their aggregates), the
// check that turns them into item lists, and the node's info file.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sheetbridge::pivot {

// The data item that counts the rows of each key combination.
inline constexpr const char* kCountItem = "＜個数カウント＞";
// The nine aggregates of a data item, in the chooser's order.
inline const std::vector<std::string> kAggregates = {"合計", "平均", "最大", "最小", "積",
                                                     "分散", "標準偏差", "項目数", "中央値"};

// The grid's five columns: 0 row fields, 1 column fields, 2 page fields,
// 3 data items, 4 their aggregates.  Row 0 holds the headers.
struct PivotGrid {
  std::vector<std::array<std::string, 5>> cells;
  int32_t itemRows() const { return cells.empty() ? 0 : static_cast<int32_t>(cells.size()) - 1; }
};

// The item lists of a checked grid.  `all` holds the key items (row, then
// column, then page fields) followed by the data items as
// "<column>.<aggregate>"; `data` the data items' column names.
struct PivotItems {
  std::vector<std::string> all;
  std::vector<std::string> data;
  std::array<int32_t, 4> counts{};
  int32_t keyCount() const { return counts[0] + counts[1] + counts[2]; }
};

// Checks the workbook path and the grid and builds the item lists: "" when
// the entries are complete, else the error text.
std::string checkEntries(const std::string& workbook, const PivotGrid& grid, PivotItems& items);

// What the info file holds.
struct PivotSettings {
  std::string workbook;                         // "ExcelPath", untrimmed
  std::array<std::vector<std::string>, 3> keys;  // "行", "列", "Page"
  std::vector<std::string> dataPairs;           // "データアイテム": column, aggregate, ...
  bool openWorkbook = false;                    // "Excelを立ち上げる"
};

// The settings of a grid: the trimmed, non-empty key cells of each key
// column; for each row with a data column, the trimmed column and aggregate.
PivotSettings settingsOf(const std::string& workbook, const PivotGrid& grid, bool openWorkbook);
// Lays the settings into a grid of item rows (headers kept).  False when
// they hold more items than item rows: then every cell is cleared, the
// headers too.
bool fillGrid(PivotGrid& grid, const PivotSettings& settings);

// Writes the info file through the info-file object: "## Make Pivot Table",
// the header lines, then the entries.  False (file closed) on an error.
bool writePivotInfo(const std::string& path, const PivotSettings& settings, const std::string& inputFile,
                    int32_t memory);
// Reads the info file; false when there is none (the settings stay).
bool readPivotInfo(const std::string& path, PivotSettings& settings);

}  // namespace sheetbridge::pivot
