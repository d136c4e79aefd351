#pragma once
// Rows streamed into a new data sheet: the sheet keeps at most its memory
// budget of rows in memory and the rest in its row store, so an import of
// any length holds one row at a time besides the sheet.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dslib {
class DataSheet;
}

namespace importkit {

class SheetRows {
 public:
  // Types 1 string, 2 integer, 3 real.
  SheetRows(const std::vector<std::string>& names, const std::vector<int32_t>& types, int64_t budgetBytes);
  ~SheetRows();

  // The cells of the current row; a cell of the wrong kind for its column
  // fails the row.  A text is kept up to its first NUL byte.
  void text(size_t column, std::string_view value);
  void integer(size_t column, int32_t value);
  void real(size_t column, double value);
  // Appends the current row; false when the sheet cannot take it.
  bool endRow();
  int rows() const { return rows_; }
  // The sheet with every row; null when a row could not be written or
  // `settle` (given the sheet with every row, before its row store is
  // closed) failed.
  std::unique_ptr<dslib::DataSheet> finish(const std::function<bool(dslib::DataSheet&)>& settle = {});
  // Why a row or the sheet could not be written (the sheet's own words:
  // the file and the reason), empty when that is not known.
  std::string error() const;

 private:
  struct Memo;
  std::unique_ptr<dslib::DataSheet> sheet_;
  std::vector<Memo> memos_;  // one a column; open for text columns
  std::string scratch_;      // a text with its NUL, for the sheet
  std::vector<char> row_;
  std::vector<int> offsets_;
  int rows_ = 0;
  bool ok_ = true;
  std::string error_;
};

}  // namespace importkit
