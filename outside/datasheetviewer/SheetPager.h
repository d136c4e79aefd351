#pragma once
// One table of the data-sheet viewer read page by page through the
// data-sheet library: the binary data-sheet file is opened once and the rows
// of a page are turned into texts when the page is shown.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dslib {
class DataSheet;
}

namespace datasheetviewer {

// How numbers are printed: significant digits (0: as many as needed) and
// the exponent form.
struct NumberFormat {
  int digits = 0;
  bool exponent = false;
};

class SheetPager {
 public:
  static constexpr int kRowsPerPage = 1000;

  SheetPager();
  ~SheetPager();
  SheetPager(const SheetPager&) = delete;
  SheetPager& operator=(const SheetPager&) = delete;

  // Opens the file; false when it is not a readable data-sheet file.
  // memoryMB is the sheet's memory budget (0: 100 MB).
  bool open(const std::string& path, int64_t memoryMB = 0);

  int rowCount() const;
  int columnCount() const;
  const std::vector<std::string>& columnNames() const;
  // Pages of kRowsPerPage rows; a table without rows has one empty page.
  int pageCount() const;
  // The cells of page n (1-based) as texts, row by row.
  std::vector<std::vector<std::string>> page(int n, const NumberFormat& format);
  // The first row (0-based) of page n.
  static int firstRow(int n) { return (n - 1) * kRowsPerPage; }

 private:
  std::string cell(int row, int column, const NumberFormat& format);
  std::unique_ptr<dslib::DataSheet> sheet_;
};

std::string formatNumber(double value, const NumberFormat& format);

}  // namespace datasheetviewer
