#pragma once
// Rows written through a prepared statement a block at a time: the cells of
// a block go into column-wise parameter arrays and one SQLExecute sends the
// whole block.  A driver that takes no arrays of parameters gets the rows
// one at a time through the same buffers.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::odbc {

class Statement;

class ParamBlocks {
 public:
  enum class Kind { Integer, Real, Text };
  // The statement must be prepared with one parameter per kind, in order.
  ParamBlocks(Statement& statement, const std::vector<Kind>& kinds, size_t blockRows = 4096);
  ~ParamBlocks();
  ParamBlocks(const ParamBlocks&) = delete;
  ParamBlocks& operator=(const ParamBlocks&) = delete;

  // The cells of the next row, column by column (0-based), each of the
  // column's kind; then endRow.  A full block is sent at endRow.
  void setInteger(size_t column, int32_t value);
  void setReal(size_t column, double value);
  void setText(size_t column, std::string_view value);
  void endRow();
  // Sends the rows not yet sent.  Throws Error when the driver refuses one.
  void flush();

 private:
  struct Column {
    Kind kind = Kind::Text;
    std::vector<int32_t> ints;
    std::vector<double> reals;
    std::vector<char> text;        // the block's texts, one after another
    std::vector<size_t> starts;    // where each row's text begins in `text`
    std::vector<char> bound;       // texts in cells of one width, as bound
    std::vector<int64_t> length;   // the length indicator per row
  };
  void bind(size_t first, size_t rows);
  void send(size_t first, size_t rows);
  Statement& statement_;
  std::vector<Column> columns_;
  std::vector<uint16_t> status_;
  uint64_t processed_ = 0;
  size_t blockRows_;
  size_t rows_ = 0;
  bool arrays_ = false;
};

}  // namespace platform::odbc
