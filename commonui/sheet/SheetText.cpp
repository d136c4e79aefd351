/*
 * Turns the data sheet's text files into rows and grids, and rows and layouts back into text.
 * Nothing is kept between calls, so no order of calls is needed. Headers and pages go through the
 * CSV reader, which handles whole records; the layout, statistics and diagram texts are split line
 * by line instead. The integer results differ in meaning: 1 is success from parseLayout but a
 * quiet refusal from readWebDiagram.
 */
#include "commonui/sheet/SheetText.h"

#include <cmath>
#include <fstream>

#include "platform/TextConvert.h"
#include "outside/sheettools/SheetTools.h"
#include "platform/CsvText.h"
#include "platform/Encoding.h"

namespace sheettext {
namespace {

bool nextLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Rounding of the 32-bit conversion: halves to even.
int64_t roundEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

}  // namespace

// A file that opens but holds no record still returns true, with nCol 0 and no names.
bool readHeader(const std::string& path, Header& header) {
  platform::CsvReader in(path, ',', true);
  if (!in.opened()) return false;
  header = Header{};
  platform::CsvRecord record;
  if (!in.next(record)) return true;
  header.names = std::move(record.fields);
  header.nCol = static_cast<int32_t>(header.names.size());
  header.hasData = in.ok() && in.next(record);
  return true;
}

int32_t rowsPerPage(int32_t nCol) {
  if (nCol <= 0) return 1;
  // 30 columns give 7500 rows; 80 give 2812.5, which rounds to the even 2812. 25 or fewer reach
  // 9000 and are cut to 8999.
  int64_t r = roundEven(225000.0 / nCol);
  if (r >= 9000) r = 8999;
  if (r < 1) r = 1;
  return static_cast<int32_t>(r);
}

std::vector<Row> pageRows(const std::string& text, int32_t nRows, int32_t nCol, std::vector<std::string>* raw) {
  std::vector<Row> rows;
  rows.reserve(nRows);
  if (raw) raw->assign(nRows, std::string());
  platform::CsvReader in(text);
  platform::CsvRecord record;
  in.next(record);  // the page's own header record
  for (int32_t r = 0; r < nRows; ++r) {
    // The offsets before and after the read frame the record's bytes, line end included. A record
    // with missing or extra cells leaves its raw entry empty, since the fitted row no longer
    // matches those bytes.
    const size_t from = in.offset();
    Row cells;
    if (in.ok() && in.next(record)) {
      cells = std::move(record.fields);
      record.fields.clear();
      if (raw && cells.size() == static_cast<size_t>(nCol) && in.ok())
        (*raw)[r].assign(text, from, in.offset() - from);
    }
    sheettools::fitCells(cells, nCol);
    rows.push_back(std::move(cells));
  }
  return rows;
}

std::string tableText(const std::vector<Row>& rows) {
  std::string out;
  for (const auto& row : rows) {
    out += platform::csvRecordText(row);
    out += "\r\n";
  }
  return out;
}

bool isNumericCell(const std::string& text) {
  return text == "Infinity" || platform::parseNumber(text).has_value();
}

int parseLayout(const std::string& text, int32_t gridCols, Layout& layout) {
  auto items = sheettools::splitCells(text);
  std::vector<int32_t> v;
  for (const auto& item : items) {
    int64_t n = 0;
    if (!sheettools::parseInteger(item, n)) return -1;
    v.push_back(static_cast<int32_t>(n));
  }
  if (v.empty()) return -1;
  // The count is compared before the length, so a line for another grid gives 0 even when it is
  // short. With gridCols 2, "2,1500,900,9000,6000" gives widths 1500 and 900 and a window of 9000
  // by 6000; four numbers would give -1.
  if (v[0] != gridCols) return 0;
  if (static_cast<int64_t>(v.size()) < 1 + static_cast<int64_t>(gridCols) + 2) return -1;
  layout.widths.assign(v.begin() + 1, v.begin() + 1 + gridCols);
  layout.windowWidth = v[1 + gridCols];
  layout.windowHeight = v[2 + gridCols];
  return 1;
}

std::string formatLayout(const Layout& layout) {
  std::string out = std::to_string(layout.widths.size());
  for (int32_t w : layout.widths) out += "," + std::to_string(w);
  out += "," + std::to_string(layout.windowWidth) + "," + std::to_string(layout.windowHeight);
  return out;
}

bool readStatistics(const std::string& path, Grid& grid, std::string& error) {
  auto lines = platform::readTextLines(path);
  // The message is set ahead of the steps it belongs to, so an early return leaves the right one.
  error = kStaReadFailed;
  if (!lines || lines->empty()) return false;
  auto head = sheettools::splitCells((*lines)[0]);
  int64_t n = 0;
  if (!sheettools::parseInteger(head[0], n) || n < 0 || static_cast<size_t>(n) + 1 > lines->size()) return false;
  std::vector<Row> fields;
  size_t maxIndex = 0;
  for (int64_t i = 1; i <= n; ++i) {
    fields.push_back(sheettools::splitCells((*lines)[i]));
    maxIndex = std::max(maxIndex, fields.back().size() - 1);
  }
  error = kStaShowFailed;
  // Names and values pair up from item 5 on. A line of 9 items has last index 8, so (8 - 4) / 2 +
  // 1 = 3 rows: the header and two pairs. A line of exactly 5 items holds four figures instead and
  // needs 5 rows.
  int64_t rows = roundEven((static_cast<double>(maxIndex) - 4) / 2 + 1);
  for (const auto& f : fields)
    if (f.size() == 5) rows = std::max<int64_t>(rows, 5);
  if (rows < 1) rows = 1;
  grid.rows = static_cast<int32_t>(rows);
  grid.cols = static_cast<int32_t>(2 * n + 1);
  grid.cells.assign(grid.rows, Row(grid.cols));
  static const char* kNumericLabels[] = {"合計", "平均", "偏差", "中央値"};
  for (int64_t i = 1; i <= n; ++i) {
    const Row& f = fields[i - 1];
    const size_t name = 2 * i - 1, value = 2 * i;
    grid.cells[0][name] = f[0];
    grid.cells[0][value] = "数" + std::to_string(i - 1);
    if (f.size() == 5) {
      for (int k = 0; k < 4; ++k) {
        grid.cells[k + 1][name] = kNumericLabels[k];
        grid.cells[k + 1][value] = f[k + 1];
      }
      continue;
    }
    size_t r = 1;
    for (size_t k = 5; k < f.size(); k += 2, ++r) {
      if (r >= grid.cells.size()) return false;
      grid.cells[r][name] = f[k];
      grid.cells[r][value] = k + 1 < f.size() ? f[k + 1] : std::string();
    }
  }
  for (int32_t r = 1; r < grid.rows; ++r) grid.cells[r][0] = std::to_string(r);
  error.clear();
  return true;
}

int readWebDiagram(const std::string& path, Grid& grid) {
  auto text = platform::readTextFile(path);
  if (!text) return -1;
  auto lines = platform::splitLines(*text);
  if (lines.empty()) return 1;
  const auto names = sheettools::splitCells(lines[0]);
  const size_t n = names.size();
  if (n < 2) return 1;
  // The values, one item at a time: commas and line ends both separate.
  std::vector<std::string> values;
  for (size_t i = 1; i < lines.size(); ++i)
    for (auto& v : sheettools::splitCells(lines[i])) values.push_back(std::move(v));
  // Four values belong to each ordered pair of names: 3 names need 36 values for 9 rules. Surplus
  // values are ignored.
  if (values.size() < n * n * 4) return -1;
  grid.rows = static_cast<int32_t>(n * n + 1);
  grid.cols = 7;
  grid.cells.assign(grid.rows, Row(7));
  const char* head[] = {"前提", "結論", "サポート", "信頼度", "Lift", "Conviction"};
  for (int c = 0; c < 6; ++c) grid.cells[0][c + 1] = head[c];
  size_t k = 0;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j, ++k) {
      // k numbers the pairs: with 3 names, i = 1 and j = 2 make k = 5, which puts values 20 to 23
      // into grid row 6.
      Row& row = grid.cells[k + 1];
      row[0] = std::to_string(k + 1);
      row[1] = names[i];
      row[2] = i == j ? " " : names[j];
      for (int v = 0; v < 4; ++v) row[3 + v] = values[k * 4 + v];
    }
  return 0;
}

}  // namespace sheettext
