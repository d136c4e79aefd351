/*
 * Keeps a table of text cells in one flat vector, row after row, and reads and writes it as
 * comma-separated lines. Callers count rows and columns from 1. The two sizes and the vector must
 * change together, since each cell's index is computed from the column count.
 */
#include "framework/MatrixData.h"

#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"

std::function<void(const std::string&)>& MatrixData::messagePrinter() {
  // One printer serves the whole program. It is empty until assigned through the returned
  // reference, so callers test it before use.
  static std::function<void(const std::string&)> printer;
  return printer;
}

// Commas always separate; quotes have no special meaning. "a,,b" gives three fields with an empty
// middle one, "a,b," gives two, and an empty line gives none.
std::vector<std::string> MatrixData::splitLine(const std::string& line) {
  std::vector<std::string> fields;
  if (line.empty()) return fields;
  size_t start = 0;
  for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
    fields.push_back(line.substr(start, comma - start));
  // A comma at the very end adds no empty field.
  if (start < line.size()) fields.push_back(line.substr(start));
  return fields;
}

bool MatrixData::initFromSize(int32_t nRow, int32_t nCol) {
  if (nRow < 0 || nCol < 0) return false;
  m_nRow = nRow;
  m_nCol = nCol;
  // Widening before the multiplication matters: 70000 × 70000 cells would overflow 32 bits.
  m_cells.assign(static_cast<size_t>(nRow) * static_cast<size_t>(nCol), std::string());
  return true;
}

bool MatrixData::initFromCsvFile(const std::string& path) {
  if (!platform::fileExists(path)) {
    if (auto& print = messagePrinter()) print("ファイル " + path + " が存在しません。");
    return false;
  }
  auto lines = platform::readTextLines(path);
  if (!lines) return false;  // exists but cannot be read: a failure, not an empty table

  // First pass: count and check only.
  size_t n = 0, count = 0;
  // The first line fixes the width and a later empty line ends the table. Widths 3, 3, 0, 5 give
  // two rows, the last line being ignored; widths 3, 3, 2 fail.
  for (const std::string& line : *lines) {
    const size_t fields = splitLine(line).size();
    if (count == 0) {
      n = fields;
    } else if (fields == 0) {
      break;
    } else if (fields != n) {
      return false;
    }
    ++count;
  }
  // Reached with zero for a file without lines or one whose first line is empty.
  if (count * n == 0) {
    m_nRow = 0;
    m_nCol = 0;
    m_cells.clear();
    return true;
  }
  // Second pass: store.
  std::vector<std::string> cells;
  cells.reserve(count * n);
  for (size_t i = 0; i < count; ++i)
    for (std::string& f : splitLine((*lines)[i])) cells.push_back(std::move(f));
  // The failure returns all lie above, so a failed load keeps the previous table.
  m_cells = std::move(cells);
  m_nCol = static_cast<int32_t>(n);
  m_nRow = static_cast<int32_t>(count);
  return true;
}

std::string MatrixData::getData(int32_t row, int32_t col) const {
  if (row < 1 || row > m_nRow || col < 1 || col > m_nCol) {
    platform::msgBox("internal error : MatrixData::getData()", platform::vbOKOnly);
    return "";
  }
  // In a table of 4 columns, row 2, column 3 is index 1 * 4 + 2 = 6.
  return m_cells[static_cast<size_t>(row - 1) * m_nCol + (col - 1)];
}

bool MatrixData::setData(int32_t row, int32_t col, const std::string& str) {
  if (row < 1 || row > m_nRow || col < 1 || col > m_nCol) {
    platform::msgBox("internal error : MatrixData::setData()", platform::vbOKOnly);
    return false;
  }
  m_cells[static_cast<size_t>(row - 1) * m_nCol + (col - 1)] = str;
  return true;
}

bool MatrixData::saveToFile(const std::string& path) const {
  std::vector<std::string> lines;
  lines.reserve(m_nRow);
  for (int32_t r = 0; r < m_nRow; ++r) {
    std::string line;
    for (int32_t c = 0; c < m_nCol; ++c) {
      if (c) line += ',';
      line += m_cells[static_cast<size_t>(r) * m_nCol + c];
    }
    lines.push_back(std::move(line));
  }
  return platform::writeTextLines(path, lines);
}

bool MatrixData::diffMatrixData(const MatrixData* other) const {
  if (!other) return true;
  // Sizes are compared first because a 2 × 3 and a 3 × 2 table can hold identical vectors.
  if (other->m_nCol != m_nCol || other->m_nRow != m_nRow) return true;
  return other->m_cells != m_cells;
}
