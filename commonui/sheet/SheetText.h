#pragma once
// The files the data-sheet window reads and writes, without the window: the
// header and rows of a table text file, the page size, the layout line of
// the column widths, the statistics file and the association-diagram file.
#include <cstdint>
#include <string>
#include <vector>

namespace sheettext {

using Row = std::vector<std::string>;

// The first record of a table text file (platform/CsvText.h).  nCol is 0
// when the file holds no record; hasData is false when no second record
// follows.  False when the file cannot be read.
struct Header {
  int32_t nCol = 0;
  std::vector<std::string> names;
  bool hasData = false;
};
bool readHeader(const std::string& path, Header& header);

// Rows a page of a table of nCol columns holds: 225,000 cells a page, at
// most 8,999 rows, at least one.
int32_t rowsPerPage(int32_t nCol);

// The rows of a page text (header record first, skipped), each record one
// row: missing cells empty, extra cells dropped; missing records give empty
// rows.  With raw, the bytes of each record of nCol cells (its line end
// included) as the page holds them, "" for the others: a row written back
// unchanged is written so.
std::vector<Row> pageRows(const std::string& text, int32_t nRows, int32_t nCol,
                          std::vector<std::string>* raw = nullptr);

// A table text: one record per row (platform::csvRecordText), CR LF line
// ends.
std::string tableText(const std::vector<Row>& rows);

// A cell that counts as a number for the alignment: "Infinity" or a text
// that converts to a double.
bool isNumericCell(const std::string& text);

// The layout line "<grid columns>,<width 0>,...,<window width>,<height>"
// (twips).  parseLayout: 1 when it fits gridCols (widths filled), 0 when the
// count differs, -1 when the text is no layout line.
struct Layout {
  std::vector<int32_t> widths;
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
};
int parseLayout(const std::string& text, int32_t gridCols, Layout& layout);
std::string formatLayout(const Layout& layout);

// A statistics file as a grid: 2n + 1 columns, header row included (column
// 0 left empty for the row numbers).  error is the message of the failure.
struct Grid {
  int32_t rows = 0;
  int32_t cols = 0;
  std::vector<Row> cells;  // rows x cols
};
bool readStatistics(const std::string& path, Grid& grid, std::string& error);
inline constexpr const char* kStaReadFailed = "統計情報ファイルの読み込みに失敗しました。";
inline constexpr const char* kStaShowFailed = "統計情報ファイルの表示に失敗しました。";

// An association-diagram file as the rule grid: N x N + 1 rows, 7 columns.
// 0 when read, 1 when it has fewer than two item names (no message), -1 on a
// read failure.
int readWebDiagram(const std::string& path, Grid& grid);
inline constexpr const char* kWebDgReadFailed = "関連性ダイアグラムファイルの読み込みに失敗しました。";

}  // namespace sheettext
