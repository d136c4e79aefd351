#pragma once
// A rectangular table of strings moved to and from comma-separated text
// files.  Rows and columns count from 1; a file has no header row of its
// own: every line is a row.  Lines are split at every comma, without quoting.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MatrixData {
 public:
  // Where a program prints the "file missing" notice of initFromCsvFile.  The
  // node-server programs set it to their message window; the workbench leaves
  // it empty and prints nothing.
  static std::function<void(const std::string&)>& messagePrinter();

  // A table of nRow x nCol empty cells; false for a negative size.
  bool initFromSize(int32_t nRow, int32_t nCol);
  // Loads the file.  False when it is missing or cannot be read, or when a
  // row's field count differs from the first line's (the table is then
  // unchanged).  Reading stops at the first later line without fields.
  bool initFromCsvFile(const std::string& path);
  int32_t getNRow() const { return m_nRow; }
  int32_t getNCol() const { return m_nCol; }
  // Out of range: an internal-error message box, "" / false.
  std::string getData(int32_t row, int32_t col) const;
  bool setData(int32_t row, int32_t col, const std::string& str);
  // One CR LF line per row, cells joined with ","; the file is replaced.
  bool saveToFile(const std::string& path) const;
  // True when other is none or the two differ in size or in any cell.
  bool diffMatrixData(const MatrixData* other) const;

  // The fields of one line as the reader splits it.
  static std::vector<std::string> splitLine(const std::string& line);

 private:
  int32_t m_nRow = 0;
  int32_t m_nCol = 0;
  std::vector<std::string> m_cells;  // row-major, 0-based here
};
