#pragma once
// DataSheet: the table every data plug-in works on.  Typed columns (1 string,
// 2 integer, 3 real), rows of fixed width, string cells holding an index into
// the column's string list.  A sheet larger than its memory budget keeps a
// window of consecutive rows in memory and every row in a temporary row store;
// string texts live in a 2,000,000-byte heap with an overflow file.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/dslib/OverflowStore.h"
#include "plugins/dslib/Vmem.h"
#include "plugins/dslib/WindowBuffer.h"

namespace dslib {

enum ColumnType : int32_t { kStringColumn = 1, kIntegerColumn = 2, kRealColumn = 3 };

inline int cell_width(int type) { return type == kRealColumn ? 8 : 4; }

class DataSheet {
 public:
  static constexpr int64_t kHeapSize = 2000000;
  static constexpr int64_t kBudgetCap = 9500000000000LL;
  static constexpr int kStringInitialCapacity = 10000;

  // The budget rule: above 999,999 the number is bytes, else megabytes; capped.
  static int64_t budget_bytes(int64_t value);

  DataSheet();  // the budget is set before use (set_memory)
  explicit DataSheet(int64_t memoryBudget);
  virtual ~DataSheet();
  DataSheet(const DataSheet&) = delete;
  DataSheet& operator=(const DataSheet&) = delete;

  // --- construction and lifetime
  // Sets up the columns; with expected rows > 0 the budget shrinks to what
  // those rows need and the row count is set.  Creates the row store and the
  // row window.
  bool create(int columnCount, const std::vector<std::string>& names,
              const std::vector<int32_t>& types, int expectedRows);
  // Writes back a changed window and closes the row store (files stay).
  bool finish();
  // Opens the row store again; nothing when it is open.
  bool reopen();

  // --- rows and cells
  bool append_row(const void* row);
  // Appends `count` rows laid out one after another, as many append_row calls.
  bool append_rows(const void* rows, int64_t count);
  // Copies the row into `out`; null when the row cannot be loaded.
  void* get_row(int row, void* out);
  bool set_row(int row, const void* bytes);
  bool get_int_cell(int row, int column, int32_t* out);
  bool get_real_cell(int row, int column, double* out);
  // Count consecutive cells of a numeric column from 4-byte integers or
  // 8-byte doubles (by the column's type).
  bool set_column_values(int column, int firstRow, int count, const void* values);
  // Count consecutive cells of a column into `values` (4-byte integers or string indices, 8-byte
  // doubles), a window of rows at a time (past a window that cannot move, cell by cell).
  bool get_column_values(int column, int firstRow, int count, void* values);
  // Count consecutive rows into `out` from where they are kept (the window,
  // else the row store), leaving the window where it is, so that several
  // threads may read at once while no thread changes the sheet.  The row
  // store must be open (reopen).  False when a row cannot be read.
  bool read_rows(int64_t firstRow, int64_t count, void* out) const;
  // When every row is in memory, the rows one after another (null
  // otherwise): for reading on several threads while no thread changes the
  // sheet, or, writable, for threads each filling rows of their own, the
  // filling ended by rows_written(count of rows filled from the first).
  const char* rows_in_memory() const { return allInMemory_ ? window_.data() : nullptr; }
  char* rows_for_writing() { return allInMemory_ ? window_.data() : nullptr; }
  void rows_written(int count);
  // Room for `count` more rows appended in the window as it stands, for
  // threads each filling rows of their own; null (nothing appended) when
  // the window has not that room.
  char* append_space(int64_t count);
  bool fill_column(int column, const void* values);
  bool load_window(int64_t startRow);
  bool flush_window(int64_t startRow);
  bool set_row_count(int rows);
  // A sheet of rows appended whose window holds them all, from the first,
  // keeps them in memory only from now on, as one created for that many
  // rows: finish writes none of them to the row store.  False (nothing
  // changed) when it has no rows or some row is outside the window.
  bool keep_rows_in_memory();
  bool set_memory(int64_t bytes);
  // Keeps the columns whose flag is non-zero (one flag per column).
  bool select_columns(const int32_t* keep);

  // --- strings
  int string_count(int column) const;
  void allocate_strings(const int32_t* counts);
  bool set_column_string(int column, int index, const char* text, int64_t lengthWithTerminator);
  // A text in the heap is given in place; one in the overflow file is read into
  // `buffer` (1024 bytes; the sheet's scratch text when null), or, when longer,
  // into one of four slots of the sheet that later long texts reuse.  Null
  // when the index has no text or the overflow file cannot be read.
  const char* get_column_string(int column, int index, char* buffer = nullptr);
  void begin_strings();
  void reset_strings();
  int intern_string(const char* text, int column);
  bool set_string_cell(int row, int column, const char* text);
  // The cell holds the column's text of that index (from intern_string).
  bool set_string_index(int row, int column, int index);
  void end_strings();
  // Reads the sheet's row count of comma-separated lines: keep flags and types
  // per file column; kept columns become the sheet's columns in order.
  bool read_text_rows(VMEM& textStore, const int32_t* keep, const int32_t* types,
                      int fileColumnCount);

  // --- binary data-sheet file (".qdt")
  bool write_to_binary_file(const std::string& path);
  // selection: one flag per file column (1 = keep), or null for every column.
  bool read_from_binary_file(const std::string& path, const int32_t* selection = nullptr);
  // Why the last write was refused (of the file or of the sheet's row
  // store), and the run result code that fits it.
  const std::string& last_error() const { return lastError_; }
  int last_error_code() const { return lastErrorCode_; }
  // The file whose write the disk refused and the errno (0 unknown), when
  // that was why; an empty path otherwise.
  struct WriteFailure {
    std::string path;
    int error = 0;
  };
  const WriteFailure& last_write_failure() const { return lastWriteFailure_; }

  // --- facts
  int column_count() const { return columnCount_; }
  int row_count() const { return rowCount_; }
  int column_type(int c) const { return types_[c]; }
  const std::string& column_name(int c) const { return names_[c]; }
  const std::vector<std::string>& column_names() const { return names_; }
  const std::vector<int32_t>& column_types() const { return types_; }
  int row_width() const { return rowWidth_; }
  int cell_offset(int c) const { return offsets_[c]; }
  int64_t memory_budget() const { return budget_; }
  int window_capacity() const { return capacity_; }
  int64_t window_start() const { return windowStart_; }
  bool all_in_memory() const { return allInMemory_; }
  const VMEM* row_store() const { return store_.get(); }
  int64_t heap_used() const { return heapUsed_; }
  // The text of a string cell (empty when it has none).
  std::string string_cell(int row, int column);

 private:
  void clear();
  void setup_columns(const std::vector<std::string>& names, const std::vector<int32_t>& types);
  void allocate_window();
  // The window as a private mapping of the file's cell block: every row in
  // memory.  False when the file cannot be mapped.
  bool map_cells(VMEM& file, int64_t offset, int64_t bytes);
  int64_t window_extent() const;
  bool in_window(int64_t row) const;
  bool bring_into_window(int64_t row);
  bool get_cell(int row, int column, void* out, int width);  // loads the window at the row when outside
  bool ensure_store_open();
  bool load_window_rows(int64_t startRow);  // reads what the store holds, zero-fills the rest
  char* row_ptr(int64_t row) { return window_.data() + (row - windowStart_) * rowWidth_; }
  bool write_store(const void* data, int64_t offset, int64_t size);
  // Keeps why the write of that file failed (errno `error`, 0 unknown).
  void note_write_failure(const std::string& path, int error);
  void ensure_heap();
  void reserve_column_strings(int column, int capacity);
  void dictionary_insert(int index, const char* text);
  int64_t text_slot(const char* text, int64_t length) const;
  int64_t text_step(const char* text, int64_t length) const;
  void rebuild_dictionary();
  void add_fingerprint(int column, int index, uint32_t fingerprint);
  bool strings_writable(std::string& why);
  bool read_binary(const std::string& path, const int32_t* selection);
  bool copy_rows_from(VMEM& file, int64_t cellBlock, int fileWidth,
                      const std::vector<int32_t>& fileTypes, const int32_t* keep);
  bool read_string_lists(VMEM& file, const std::vector<int32_t>& fileTypes, const int32_t* keep);
  void swap_content(DataSheet& other);

  WindowBuffer window_;
  std::unique_ptr<VMEM> store_;
  int64_t budget_ = 0;
  int columnCount_ = 0;
  int rowCount_ = 0;
  std::vector<int32_t> types_;
  std::vector<std::string> names_;
  int rowWidth_ = 0;
  int capacity_ = 0;
  int rowsInWindow_ = 0;
  int64_t windowStart_ = 0;
  bool windowChanged_ = false;
  bool allInMemory_ = false;
  std::vector<int32_t> offsets_;

  std::vector<int32_t> dictionary_;
  int64_t dictionarySize_ = 0;
  int64_t dictionaryEntries_ = 0;
  std::vector<int32_t> stringCounts_;
  char scratch_[1024] = {};
  std::array<std::string, 4> longTexts_;
  size_t nextLongText_ = 0;
  // Per column the position of each string: below the heap size in the heap,
  // else in the overflow file at (offset - heap size); -1 = no text.
  std::vector<std::vector<int64_t>> stringOffsets_;
  std::unique_ptr<char[]> heap_;
  int64_t heapUsed_ = 0;      // heap and overflow together
  int64_t heapFill_ = 0;      // bytes of the heap in use
  OverflowStore overflow_;    // texts beyond the heap
  // While the dictionary exists: per column a hash of each string's text, so
  // that a probe reads a text only when its hash is equal.
  std::vector<std::vector<uint32_t>> fingerprints_;

  std::string lastError_;
  int lastErrorCode_ = 0;
  WriteFailure lastWriteFailure_;
};

}  // namespace dslib
