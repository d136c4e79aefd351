#pragma once
// The rows of a result read a block at a time: the columns are bound to
// column-wise buffers, so one driver call brings up to a block of rows, and
// integers and reals arrive in their binary form.  A text longer than its
// bound buffer is read whole with SQLGetData on its row.  A driver that
// cannot read a bound column of a block row is read a row at a time, a cell
// at a time, through the same calls.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::odbc {

class Statement;

class RowBlocks {
 public:
  enum class Kind { Integer, Real, Text };
  // The bound buffers of a block take about this much.
  static constexpr size_t kBlockBytes = size_t{1} << 20;
  // One kind for every column of the statement's result, in order.
  RowBlocks(Statement& statement, const std::vector<Kind>& kinds);
  ~RowBlocks();
  RowBlocks(const RowBlocks&) = delete;
  RowBlocks& operator=(const RowBlocks&) = delete;

  // Fetches the next block; its number of rows, 0 at the end.
  size_t fetch();
  // The cells of the current block (row and column 0-based).
  bool isNull(size_t row, size_t column) const;
  int64_t integer(size_t row, size_t column) const;
  double real(size_t row, size_t column) const;
  // A text as Statement::text gives it; valid until the next call.
  std::string_view text(size_t row, size_t column);

 private:
  struct Column {
    Kind kind = Kind::Text;
    size_t width = 0;  // bytes a cell takes in data
    std::vector<char> data;
    std::vector<int64_t> length;  // the driver's length or null indicator, per row
    std::vector<std::string> texts;  // a row at a time: the texts read
  };
  void bindColumns();
  void readRow();
  Statement& statement_;
  std::vector<Column> columns_;
  std::vector<uint16_t> status_;
  uint64_t fetched_ = 0;
  size_t blockRows_ = 1;
  bool bound_ = false;
  std::string scratch_;
};

}  // namespace platform::odbc
