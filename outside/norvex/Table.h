#pragma once
// Values of the script language.  Every value is a table: named, typed
// columns of equal length.  A number or a text is a table of one row and one
// column; a list in braces is one column.  A table read from a binary
// data-sheet file (or bound to a caller's data sheet) stays in that sheet and
// its columns are read only when a statement needs them.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace dslib {
class DataSheet;
}

namespace norvex {

enum class Kind { Int, Real, Str };

struct Column {
  Kind kind = Kind::Real;
  std::vector<double> num;       // integer and real columns
  std::vector<std::string> str;  // string columns

  int64_t size() const { return kind == Kind::Str ? int64_t(str.size()) : int64_t(num.size()); }
  bool numeric() const { return kind != Kind::Str; }
  std::string text(int64_t i) const;  // a cell as text (integers without a point)
  double number(int64_t i) const;     // a cell as a number (texts parsed, 0 when none)
};
using ColPtr = std::shared_ptr<const Column>;

// A data sheet behind a table; `owned` when the engine made it.  Blocks of a
// loop may read one sheet's columns on several threads: the sheet's cells are
// read without moving its window, and `lock` guards what is read once and
// kept (a whole column, a string list, the row store opened).
struct SheetRef {
  std::unique_ptr<dslib::DataSheet> owned;
  dslib::DataSheet* sheet = nullptr;
  std::mutex lock;
  std::vector<ColPtr> cache;                       // columns read so far
  std::vector<std::vector<std::string>> strings;   // string lists read so far, one a column
  bool stringsRead(int c) const { return c < int(strings.size()) && !strings[c].empty(); }
};

// A text column made a block of rows at a time from another column rather
// than held a text a row: its texts, and for rows [from, to) each row's index
// into them (always within the texts).  The rows are read from the source
// each time, so that the column holds no memory per row.
struct DerivedText {
  int64_t rows = 0;
  std::vector<std::string> texts;
  std::function<void(int64_t from, int64_t to, std::vector<int32_t>& codes)> codesOf;
};
using DerivedPtr = std::shared_ptr<const DerivedText>;

class Table {
 public:
  Table() = default;
  static Table number(double v, Kind kind = Kind::Real);
  static Table text(const std::string& s);
  static Table fromColumn(ColPtr col, const std::string& name = "");
  static Table fromSheet(std::shared_ptr<SheetRef> ref);
  static Table fromDerived(DerivedPtr derived, const std::string& name = "");

  int64_t nrow() const { return rows_; }
  int ncol() const { return static_cast<int>(names_.size()); }
  bool empty() const { return names_.empty(); }
  bool isScalar() const { return rows_ == 1 && ncol() == 1; }
  const std::string& name(int c) const { return names_[c]; }
  const std::vector<std::string>& names() const { return names_; }
  void setName(int c, const std::string& n) { names_[c] = n; }
  Kind kind(int c) const;
  ColPtr column(int c) const;  // reads the column from the sheet when needed
  // Rows [from, to) of a column.
  ColPtr columnRange(int c, int64_t from, int64_t to) const;
  void addColumn(ColPtr col, const std::string& name);
  // Adds column c of `from` as a column still held in its data sheet, when it
  // is one, of the same rows, and this table holds no column of another
  // sheet; false (nothing added) otherwise.
  bool addSheetColumn(const Table& from, int c, const std::string& name);
  // Adds a derived text column of this table's rows (of any rows when it is
  // the first column).
  void addDerivedColumn(DerivedPtr derived, const std::string& name);
  // The derived text column c, or null for any other column.
  const DerivedPtr& derived(int c) const { return derived_[c]; }
  const std::shared_ptr<SheetRef>& sheet() const { return sheet_; }
  // The sheet's column index of column c, or -1 for a column held in memory.
  int sheetColumn(int c) const { return sheet_ ? sheetCols_[c] : -1; }
  // For a text column held in its sheet: the string indices of rows [from,
  // to) into `codes` and the sheet's string list (an index outside it is an
  // empty text); for a derived text column its indices and texts.  False for
  // any other column.
  bool textCodes(int c, int64_t from, int64_t to, std::vector<int32_t>& codes,
                 const std::vector<std::string>** list) const;

  // First cell helpers.
  std::string textAt(int64_t row, int c) const { return column(c)->text(row); }
  double numberAt(int64_t row, int c) const { return column(c)->number(row); }

  // Columns picked by position (0-based), keeping the sheet behind them.
  Table pick(const std::vector<int>& cols) const;
  // Rows [from, to), in memory.
  Table rowsRange(int64_t from, int64_t to) const;

 private:
  std::vector<std::string> names_;
  std::vector<ColPtr> cols_;  // null entries are read from the sheet
  std::vector<int> sheetCols_;
  std::vector<DerivedPtr> derived_;  // per column, null unless derived
  std::shared_ptr<SheetRef> sheet_;
  int64_t rows_ = 0;
};

// Number formatting used for texts made from numbers.
std::string formatNumber(double v, Kind kind);
// Parses a leading number (0 when none); `whole` set when the text is exactly a number.
double parseNumber(std::string_view s, bool* whole = nullptr);

// A column of n copies of cell `row` of `col` (broadcast of one value).
ColPtr repeatCell(const Column& col, int64_t row, int64_t n);
// The column widened to n rows when it has one row.
ColPtr broadcast(const ColPtr& col, int64_t n);
// A column converted to a kind.
ColPtr convert(const ColPtr& col, Kind kind);

// --- data sheets
// Reads a sheet's string list of column c into the reference's cache.
const std::vector<std::string>& sheetStrings(SheetRef& ref, int c);
// A new data sheet holding the table (budget in bytes or megabytes, data-sheet
// rule).  Its rows are made on at most `threads` threads (0: the thread rule
// of platform::loopThreads; 1: the calling thread alone); the sheet is the same on any
// number.
std::unique_ptr<dslib::DataSheet> tableToSheet(const Table& t, int64_t budget, int threads = 0);
// A data sheet to hand to a caller: the table's own sheet when the engine made
// it and nothing else holds it, else a copy.
std::unique_ptr<dslib::DataSheet> releaseSheet(Table& t, int64_t budget);

// Ends a statement's run with the message `what` (a std::runtime_error).
[[noreturn]] void fail(const std::string& what);

}  // namespace norvex
