/*
 * Keeps a table of fixed-width rows in one buffer, the window, which holds either the whole sheet
 * or a run of consecutive rows starting at windowStart_, with the other rows in a temporary row
 * store. create lays out the columns and sizes the window. Appending and cell access then move the
 * window by writing changed rows back before loading others, with windowChanged_ as the mark that
 * links the two. String cells hold only an index: the texts go to a heap and then to an overflow
 * kept through the same store, and a hash dictionary gives repeated texts of a column one index.
 * Appended rows do not raise rowCount_, so a sheet of unknown length needs set_row_count after its
 * last append_row.
 */
#include "plugins/dslib/DataSheet.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "plugins/dslib/Fatal.h"
#include "plugins/dslib/Primes.h"
#include "platform/FailureLog.h"

namespace dslib {

namespace {
constexpr double kDictionaryFactor = 0.6180339887498949;  // (sqrt(5) - 1) / 2
// Handed out for a string index that has no text, so that callers get an empty string and can keep
// null for failure.
const char kEmpty[1] = {'\0'};

// Gives null instead of throwing, so that the caller can end with its own message. A size of zero
// or less still allocates one byte.
char* allocateBytes(int64_t n) { return new (std::nothrow) char[n > 0 ? n : 1]; }

// FNV-1a over the text's bytes.
uint32_t text_fingerprint(const char* text, int64_t length) {
  uint32_t h = 2166136261u;
  for (int64_t i = 0; i < length; ++i) {
    // The byte is taken as unsigned, so the hash is the same whether char is signed or not.
    h ^= static_cast<unsigned char>(text[i]);
    h *= 16777619u;
  }
  return h;
}
}  // namespace

// 64 gives 64,000,000 bytes, and 999,999 gives 999,999,000,000. 1,000,000 is already bytes and
// stays 1,000,000. Only values given in bytes can reach the cap.
int64_t DataSheet::budget_bytes(int64_t value) {
  int64_t bytes = value > 999999 ? value : value * 1000000;
  return std::min(bytes, kBudgetCap);
}

DataSheet::DataSheet() = default;

DataSheet::DataSheet(int64_t memoryBudget) : budget_(budget_bytes(memoryBudget)) {}

DataSheet::~DataSheet() = default;

// Leaves budget_ alone, because create calls this first and then sizes the window from the budget
// set earlier.
void DataSheet::clear() {
  window_.release();
  store_.reset();
  columnCount_ = rowCount_ = rowWidth_ = capacity_ = rowsInWindow_ = 0;
  windowStart_ = 0;
  windowChanged_ = allInMemory_ = false;
  types_.clear();
  names_.clear();
  offsets_.clear();
  dictionary_.clear();
  dictionarySize_ = dictionaryEntries_ = 0;
  stringCounts_.clear();
  stringOffsets_.clear();
  heap_.reset();
  heapUsed_ = heapFill_ = 0;
  overflow_.reset();
  fingerprints_.clear();
}

// Exchanges the table's whole content. The scratch text, the long-text slots and the last error
// stay with their own object, so a text pointer into those slots does not move with the content. A
// new content field must be added here and in clear.
void DataSheet::swap_content(DataSheet& o) {
  std::swap(window_, o.window_);
  std::swap(store_, o.store_);
  std::swap(budget_, o.budget_);
  std::swap(columnCount_, o.columnCount_);
  std::swap(rowCount_, o.rowCount_);
  std::swap(types_, o.types_);
  std::swap(names_, o.names_);
  std::swap(rowWidth_, o.rowWidth_);
  std::swap(capacity_, o.capacity_);
  std::swap(rowsInWindow_, o.rowsInWindow_);
  std::swap(windowStart_, o.windowStart_);
  std::swap(windowChanged_, o.windowChanged_);
  std::swap(allInMemory_, o.allInMemory_);
  std::swap(offsets_, o.offsets_);
  std::swap(dictionary_, o.dictionary_);
  std::swap(dictionarySize_, o.dictionarySize_);
  std::swap(dictionaryEntries_, o.dictionaryEntries_);
  std::swap(stringCounts_, o.stringCounts_);
  std::swap(stringOffsets_, o.stringOffsets_);
  std::swap(heap_, o.heap_);
  std::swap(heapUsed_, o.heapUsed_);
  std::swap(heapFill_, o.heapFill_);
  std::swap(overflow_, o.overflow_);
  std::swap(fingerprints_, o.fingerprints_);
}

// Packs the cells without padding: types 1, 3, 2 give offsets 0, 4, 12 and a row width of 16. A
// double may therefore start at an offset that is not a multiple of 8, which is why cells are
// copied with memcpy and not read through typed pointers.
void DataSheet::setup_columns(const std::vector<std::string>& names,
                              const std::vector<int32_t>& types) {
  columnCount_ = static_cast<int>(types.size());
  types_ = types;
  names_ = names;
  names_.resize(types.size());
  offsets_.assign(columnCount_, 0);
  rowWidth_ = 0;
  for (int c = 0; c < columnCount_; ++c) {
    offsets_[c] = rowWidth_;
    rowWidth_ += cell_width(types_[c]);
  }
  stringCounts_.assign(columnCount_, 0);
  stringOffsets_.assign(columnCount_, {});
}

bool DataSheet::create(int columnCount, const std::vector<std::string>& names,
                       const std::vector<int32_t>& types, int expectedRows) {
  clear();
  // Surplus types are cut off and missing ones become integer columns, so types_ has exactly
  // columnCount entries.
  std::vector<int32_t> t(types.begin(), types.begin() + std::min<size_t>(columnCount, types.size()));
  t.resize(columnCount, kIntegerColumn);
  setup_columns(names, t);
  if (expectedRows > 0) {
    // The budget can only shrink here: 1,000 rows of 16 bytes bring it down to 16,000. When it was
    // at least that large, it now equals the size of all rows, and allocate_window keeps the sheet
    // whole in memory.
    budget_ = std::min<int64_t>(budget_, static_cast<int64_t>(expectedRows) * rowWidth_);
    rowCount_ = expectedRows;
  }
  store_ = std::make_unique<VMEM>();
  allocate_window();
  return true;
}

// Tries the whole sheet first when the budget covers it, then falls back to a window of as many
// rows as fit. It discards the current window without writing it, so callers holding changed rows
// must flush before.
void DataSheet::allocate_window() {
  window_.release();
  rowsInWindow_ = 0;
  windowStart_ = 0;
  windowChanged_ = false;
  const int64_t all = static_cast<int64_t>(rowCount_) * rowWidth_;
  if (rowWidth_ == 0 || (rowCount_ > 0 && budget_ >= all)) {
    window_.allocate(all);
    if (window_) {
      window_.prepare_fill(0, all);  // every row will be written
      allInMemory_ = true;
      capacity_ = rowCount_;
      budget_ = all;
      return;
    }
  }
  // A sheet of unknown length (no rows yet) gets a window of the budget.
  allInMemory_ = false;
  // At least one row is held even when the budget is smaller than a row, and the count must fit
  // the int capacity_.
  int64_t cap = std::clamp<int64_t>(budget_ / rowWidth_, 1, INT_MAX);
  // A refused allocation is retried with a fifth fewer rows, at least 5: from 1,000 rows it goes
  // to 800, 600, 400 and 200. There the step would reach zero, so it continues 199, 198 and so on
  // down to one row.
  const int64_t step = std::max<int64_t>(5, static_cast<int64_t>(cap * 0.2));
  while (cap > 0) {
    window_.allocate(cap * rowWidth_);
    if (window_) break;
    cap -= step >= cap ? 1 : step;
  }
  if (!window_) {
    char text[128];
    std::snprintf(text, sizeof text, "DataSheet::メモリ(%d)確保に失敗しました.", rowWidth_);
    fatalExit(text, 0);
  }
  capacity_ = static_cast<int>(cap);
  // The budget becomes the size really obtained, a whole number of rows. set_memory compares later
  // requests with this figure.
  budget_ = cap * rowWidth_;
}

// rowCount_ must be set before the call, since the capacity is taken from it. rowsInWindow_ can
// stay 0 because window_extent goes by rowCount_ while every row is in memory.
bool DataSheet::map_cells(VMEM& file, int64_t offset, int64_t bytes) {
  window_.release();
  rowsInWindow_ = 0;
  windowStart_ = 0;
  windowChanged_ = false;
  if (!window_.map_file(file.descriptor(), offset, bytes)) return false;
  allInMemory_ = true;
  capacity_ = rowCount_;
  budget_ = bytes;
  return true;
}

// Rows of a sheet held whole in memory are not written to the row store here. The overflow is
// flushed before the store closes because it writes through that store.
bool DataSheet::finish() {
  bool ok = true;
  if (!allInMemory_ && windowChanged_) ok = flush_window(windowStart_);
  // The flush stands before "&& ok" so that the texts are still written out when the window's rows
  // could not be.
  if (store_ && store_->is_open()) ok = overflow_.flush(*store_) && ok;
  if (store_) store_->close();
  return ok;
}

// A sheet has no store until create has made one. A store closed by finish is opened again on
// first need, so most callers need not call reopen.
bool DataSheet::ensure_store_open() {
  if (!store_) return false;
  return store_->is_open() || store_->open_update();
}

bool DataSheet::reopen() { return ensure_store_open(); }

// ---------------------------------------------------------------- window

int64_t DataSheet::window_extent() const {
  if (allInMemory_) return rowCount_;
  int64_t byCount = std::clamp<int64_t>(rowCount_ - windowStart_, 0, capacity_);
  return std::max<int64_t>(rowsInWindow_, byCount);
}

bool DataSheet::in_window(int64_t row) const {
  return row >= windowStart_ && row < windowStart_ + window_extent();
}

bool DataSheet::write_store(const void* data, int64_t offset, int64_t size) {
  if (size == 0) return true;
  if (!ensure_store_open()) return false;
  if (store_->write_at(data, offset, size)) return true;
  // A row store the disk refuses (full, or past the file-size limit) fails
  // the sheet's work with the reason, as a refused sheet file does.
  note_write_failure(store_->path(), last_write_error());
  return false;
}

// startRow says where in the store the rows go, while the bytes are taken from the start of the
// window, so it must be the row the window begins with. After a failed write windowChanged_ stays
// set, so the rows are not taken as stored.
bool DataSheet::flush_window(int64_t startRow) {
  int64_t n = window_extent();
  bool ok = write_store(window_.data(), startRow * rowWidth_, n * rowWidth_);
  if (ok) windowChanged_ = false;
  return ok;
}

// Replaces the window's rows without writing them back, so changed rows must be flushed first, as
// load_window does. A start at or past rowCount_ reads nothing and leaves an empty window placed
// there, ready to be filled.
bool DataSheet::load_window_rows(int64_t startRow) {
  int64_t n = std::clamp<int64_t>(rowCount_ - startRow, 0, capacity_);
  int64_t bytes = n * rowWidth_;
  auto fill = [&] {
    if (!ensure_store_open()) return false;
    // Rows the store still borrows from a file are mapped from its cached
    // pages rather than copied: the same bytes without a pass through memory.
    int fd = -1;
    int64_t fileOffset = 0;
    if (store_->borrowed_range(startRow * rowWidth_, bytes, fd, fileOffset) &&
        window_.view_file(fd, fileOffset, bytes))
      return true;
    window_.own_memory(bytes);
    const int64_t got = store_->read_at(window_.data(), startRow * rowWidth_, bytes);
    if (got < 0) return false;
    // Rows never written are zero.
    if (got < bytes) std::memset(window_.data() + got, 0, bytes - got);
    return true;
  };
  if (bytes > 0 && !fill()) {
    // The window's memory may hold part of the rows asked for and no longer
    // the rows it held: it holds none from now on (its start past the last
    // row), and every row is read from the store until a window is loaded.
    // The store holds them all: a changed window is written before a load.
    platform::logFailure("rows " + std::to_string(startRow) + " to " + std::to_string(startRow + n - 1) +
                         " of a sheet could not be loaded from its row store " + (store_ ? store_->path() : ""));
    allInMemory_ = false;
    windowStart_ = rowCount_;
    rowsInWindow_ = 0;
    windowChanged_ = false;
    return false;
  }
  windowStart_ = startRow;
  rowsInWindow_ = static_cast<int>(n);
  windowChanged_ = false;
  return true;
}

// With the whole sheet in memory there is nothing to move, so only the range is checked. If the
// changed rows cannot be written, the window stays where it is and keeps them.
bool DataSheet::load_window(int64_t startRow) {
  if (allInMemory_) return startRow >= 0 && startRow <= rowCount_;
  if (startRow < 0) return false;
  if (windowChanged_ && !flush_window(windowStart_)) return false;
  return load_window_rows(startRow);
}

// The window is moved to begin at the wanted row. Ascending access thus loads once per window,
// while descending access loads again for each row. Negative rows fail in load_window, which
// callers such as set_column_values count on.
bool DataSheet::bring_into_window(int64_t row) {
  if (in_window(row)) return true;
  return !allInMemory_ && row < rowCount_ && load_window(row) && in_window(row);
}

// With a capacity of 100, rows 0 to 99 fill the window. Row 100 writes them to the store, moves
// the start to 100 and goes into the first place.
bool DataSheet::append_row(const void* row) {
  if (rowsInWindow_ >= capacity_) {
    if (capacity_ == 0 || !flush_window(windowStart_)) return false;
    windowStart_ += capacity_;
    rowsInWindow_ = 0;
    // A sheet that was whole in memory has outgrown it: its first rows are now only in the store,
    // so it goes on with a moving window.
    allInMemory_ = false;
  }
  window_.prepare_through(static_cast<int64_t>(rowsInWindow_ + 1) * rowWidth_);
  std::memcpy(window_.data() + static_cast<int64_t>(rowsInWindow_) * rowWidth_, row, rowWidth_);
  ++rowsInWindow_;
  windowChanged_ = true;
  return true;
}

// Copies as much as the window has room for in one go and leaves the moving of a full window to
// append_row. With a capacity of 100 and 30 rows held, 250 new rows go in as 70, 1, 99, 1 and 79.
bool DataSheet::append_rows(const void* rows, int64_t count) {
  const char* from = static_cast<const char*>(rows);
  while (count > 0) {
    if (rowsInWindow_ >= capacity_) {  // a full window: the row moves it on
      if (!append_row(from)) return false;
      from += rowWidth_;
      --count;
      continue;
    }
    const int64_t n = std::min<int64_t>(count, capacity_ - rowsInWindow_);
    window_.prepare_through((rowsInWindow_ + n) * rowWidth_);
    std::memcpy(window_.data() + static_cast<int64_t>(rowsInWindow_) * rowWidth_, from, n * rowWidth_);
    rowsInWindow_ += static_cast<int>(n);
    windowChanged_ = true;
    from += n * rowWidth_;
    count -= n;
  }
  return true;
}

void DataSheet::rows_written(int count) {
  // A count outside the window is cut to its bounds, so the extent cannot run past the allocated
  // rows.
  rowsInWindow_ = std::clamp(count, 0, capacity_);
  windowChanged_ = true;
}

// The rows count as present as soon as this returns, so the caller must fill them all before
// anything flushes or reads the window. The capacity is widened to 64 bits to match count, and
// negative counts are refused.
char* DataSheet::append_space(int64_t count) {
  if (count < 0 || count > int64_t(capacity_) - rowsInWindow_) return nullptr;
  char* at = window_.data() + static_cast<int64_t>(rowsInWindow_) * rowWidth_;
  rowsInWindow_ += static_cast<int>(count);
  windowChanged_ = true;
  return at;
}

void* DataSheet::get_row(int row, void* out) {
  if (row < 0) return nullptr;
  if (!bring_into_window(row)) return nullptr;
  std::memcpy(out, row_ptr(row), rowWidth_);
  return out;
}

bool DataSheet::set_row(int row, const void* bytes) {
  if (row < 0) return false;
  if (!bring_into_window(row)) return false;
  std::memcpy(row_ptr(row), bytes, rowWidth_);
  windowChanged_ = true;
  return true;
}

// A cell from the window when its row is there, else straight from the store.
bool DataSheet::get_cell(int row, int column, void* out, int width) {
  if (row < 0 || column < 0 || column >= columnCount_) return false;
  if (in_window(row)) {
    std::memcpy(out, row_ptr(row) + offsets_[column], width);
    return true;
  }
  if (allInMemory_ || !ensure_store_open()) return false;
  return store_->read_at(out, static_cast<int64_t>(row) * rowWidth_ + offsets_[column], width) == width;
}

// Neither this nor get_real_cell checks the column's type. The caller picks by width: 4 bytes for
// integers and string indices, 8 for reals.
bool DataSheet::get_int_cell(int row, int column, int32_t* out) { return get_cell(row, column, out, 4); }

bool DataSheet::get_real_cell(int row, int column, double* out) { return get_cell(row, column, out, 8); }

// String columns are refused, because their indices are checked against the text list in
// set_string_index. A failure part way leaves the earlier runs written.
bool DataSheet::set_column_values(int column, int firstRow, int count, const void* values) {
  if (column < 0 || column >= columnCount_ || types_[column] == kStringColumn) return false;
  const int width = cell_width(types_[column]);
  const char* src = static_cast<const char*>(values);
  // The cells go in a run at a time: every row from the first to the end of
  // the window it brings in (the whole sheet when it is in memory).
  auto copyRun = [&](auto cellWidth, char* to, const char* from, int64_t run) {
    for (int64_t k = 0; k < run; ++k) std::memcpy(to + k * rowWidth_, from + k * cellWidth, cellWidth);
  };
  for (int i = 0; i < count;) {
    const int64_t row = static_cast<int64_t>(firstRow) + i;
    if (!bring_into_window(row)) return false;
    // With a window of 100 rows, 250 values from row 0 go in as runs of 100, 100 and 50. The run
    // never exceeds what is left to copy, so i stays within int.
    const int64_t run = std::min<int64_t>(count - i, windowStart_ + window_extent() - row);
    char* to = row_ptr(row) + offsets_[column];
    const char* from = src + static_cast<int64_t>(i) * width;
    if (width == 8) copyRun(std::integral_constant<int64_t, 8>(), to, from, run);
    else if (width == 4) copyRun(std::integral_constant<int64_t, 4>(), to, from, run);
    else copyRun(static_cast<int64_t>(width), to, from, run);
    // Must be set before the next run, whose bring_into_window would otherwise replace these rows
    // without writing them.
    windowChanged_ = true;
    i += static_cast<int>(run);
  }
  return true;
}

// Works through the range in up to three pieces. For a window of rows 100 to 199, reading 50 to
// 249 takes 50 to 99 from the store, 100 to 199 from memory and 200 to 249 from the store.
bool DataSheet::read_rows(int64_t firstRow, int64_t count, void* out) const {
  if (firstRow < 0 || count < 0 || firstRow + count > rowCount_) return false;
  char* to = static_cast<char*>(out);
  const int64_t windowEnd = windowStart_ + window_extent(), end = firstRow + count;
  for (int64_t row = firstRow; row < end;) {
    if (row >= windowStart_ && row < windowEnd) {
      const int64_t last = std::min(end, windowEnd), bytes = (last - row) * rowWidth_;
      std::memcpy(to, window_.data() + (row - windowStart_) * rowWidth_, bytes);
      to += bytes;
      row = last;
      continue;
    }
    if (allInMemory_ || !store_ || !store_->is_open()) return false;
    // A piece that starts before the window must stop at it, since the store may hold older bytes
    // for the window's rows.
    const int64_t last = row < windowStart_ ? std::min(end, windowStart_) : end, bytes = (last - row) * rowWidth_;
    const int64_t got = store_->read_at(to, row * rowWidth_, bytes);
    if (got < 0) return false;
    if (got < bytes) std::memset(to + got, 0, bytes - got);  // rows never written are zero
    to += bytes;
    row = last;
  }
  return true;
}

bool DataSheet::get_column_values(int column, int firstRow, int count, void* values) {
  if (column < 0 || column >= columnCount_ || firstRow < 0 || count < 0 ||
      static_cast<int64_t>(firstRow) + count > rowCount_)
    return false;
  const int width = cell_width(types_[column]);
  char* out = static_cast<char*>(values);
  int64_t row = firstRow;
  const int64_t end = static_cast<int64_t>(firstRow) + count;
  while (row < end) {
    if (!bring_into_window(row)) {
      // A window that cannot be moved (its changes not written): the rest
      // cell by cell, from the window or the store.
      for (; row < end; ++row, out += width)
        if (!get_cell(static_cast<int>(row), column, out, width)) return false;
      return true;
    }
    // Reads to the end of the window just brought in. The loops below advance row, so the next
    // pass starts at the first row not yet copied and moves the window there.
    const int64_t last = std::min(end, windowStart_ + window_extent());
    const char* cell = row_ptr(row) + offsets_[column];
    if (width == 8) {
      for (; row < last; ++row, cell += rowWidth_, out += 8) std::memcpy(out, cell, 8);
    } else {
      for (; row < last; ++row, cell += rowWidth_, out += 4) std::memcpy(out, cell, 4);
    }
  }
  return true;
}

bool DataSheet::fill_column(int column, const void* values) {
  return set_column_values(column, 0, rowCount_, values);
}

// Sets the number of rows and places the window to match. A growing sheet is left ready for
// appending after its last filled row, a shrinking one at its first row.
bool DataSheet::set_row_count(int rows) {
  if (rows == rowCount_) return true;
  if (rows > rowCount_) {
    if (allInMemory_) {
      // The rows exist only in memory so far, and the window is about to start moving, so the
      // store must receive them all first.
      if (!flush_window(0)) return false;
      allInMemory_ = false;
      windowStart_ = 0;
      // The window is marked as full, so the next append_row moves it on instead of writing over
      // existing rows.
      rowsInWindow_ = capacity_ = rowCount_;
      rowCount_ = rows;
      return true;
    }
    // The window ends at the last row filled so far, so that appending goes on
    // after it.
    const int64_t filled = std::max<int64_t>(rowCount_, windowStart_ + rowsInWindow_);
    // With a capacity of 100 and 250 rows appended, the window starts at 200 and holds 50. It is
    // reloaded from row 150 with 100 rows, so that it is full and ends at the last one.
    const int64_t start = std::max<int64_t>(0, filled - capacity_);
    if (rows == filled && windowStart_ == start && windowStart_ + rowsInWindow_ == filled) {
      // The window already holds what it would be loaded with: the rows up to
      // the last one filled. It stays as it is (written back when it moves).
      rowCount_ = rows;
      return true;
    }
    if (windowChanged_ && !flush_window(windowStart_)) return false;
    rowCount_ = rows;
    if (!load_window_rows(start)) return false;
    // Loading counted all rows up to rowCount_. Only the filled ones may count here: growing an
    // empty sheet to 500 rows gives 0, and appending begins at row 0.
    rowsInWindow_ = static_cast<int>(filled - start);
    return true;
  }
  // The flush comes before rowCount_ changes, because window_extent uses rowCount_ to decide how
  // many rows to write.
  if (!allInMemory_ && windowChanged_ && !flush_window(windowStart_)) return false;
  rowCount_ = rows;
  capacity_ = std::min(capacity_, rows);
  rowsInWindow_ = std::min(rowsInWindow_, capacity_);
  if (!allInMemory_) return load_window_rows(0);
  return true;
}

bool DataSheet::keep_rows_in_memory() {
  if (allInMemory_) return true;
  // rowsInWindow_ must equal rowCount_, so set_row_count has to be called after the last append.
  if (rowCount_ == 0 || windowStart_ != 0 || rowsInWindow_ != rowCount_ || rowCount_ > capacity_) return false;
  allInMemory_ = true;
  // The capacity shrinks to the rows held, so a further append_row finds the window full, writes
  // it out and returns to a moving window.
  capacity_ = rowCount_;
  return true;
}

bool DataSheet::set_memory(int64_t bytes) {
  if (bytes == budget_) return true;
  // More memory gains nothing when every row is already held.
  if (bytes > budget_ && allInMemory_) return true;
  if (!window_) {  // nothing built yet: only the budget
    budget_ = bytes;
    return true;
  }
  // The window is released and read back from the store below, so the store must be complete. For
  // a sheet held in memory this applies even when windowChanged_ is false, since its rows may
  // never have been written there.
  if (windowChanged_ || (bytes < budget_ && allInMemory_)) {
    if (!flush_window(allInMemory_ ? 0 : windowStart_)) return false;
  }
  window_.release();
  budget_ = bytes;
  allocate_window();
  return load_window_rows(0);
}

// Builds a second sheet with the kept columns and swaps it in at the end, so a failure on the way
// leaves this sheet's columns and texts as they were. The old content goes with the temporary
// sheet.
bool DataSheet::select_columns(const int32_t* keep) {
  std::vector<std::string> names;
  std::vector<int32_t> types;
  std::vector<int> from;
  for (int c = 0; c < columnCount_; ++c) {
    if (!keep[c]) continue;
    names.push_back(names_[c]);
    types.push_back(types_[c]);
    from.push_back(c);
  }
  DataSheet fresh(budget_);
  // The constructor would read a small budget as megabytes, 4,000 bytes becoming 4,000 MB, so the
  // exact number is put back.
  fresh.budget_ = budget_;
  fresh.create(static_cast<int>(types.size()), names, types, rowCount_);
  std::vector<char> oldRow(std::max(rowWidth_, 1)), newRow(std::max(fresh.rowWidth_, 1));
  for (int r = 0; r < rowCount_; ++r) {
    if (!get_row(r, oldRow.data())) return false;
    for (size_t k = 0; k < from.size(); ++k)
      std::memcpy(newRow.data() + fresh.offsets_[k], oldRow.data() + offsets_[from[k]],
                  cell_width(types[k]));
    if (!fresh.append_row(newRow.data())) return false;
  }
  // Writes the last appended rows to the store and returns the window to the first row.
  if (!fresh.allInMemory_ && !fresh.load_window(0)) return false;
  // The kept string columns' texts move into the new heap and overflow file.
  bool hasStrings = false;
  for (size_t k = 0; k < from.size(); ++k) {
    if (types[k] != kStringColumn) continue;
    if (!hasStrings) fresh.ensure_heap();
    hasStrings = true;
    int c = from[k];
    fresh.stringOffsets_[k].assign(std::max<size_t>(stringOffsets_[c].size(), 1), -1);
    for (int i = 0; i < stringCounts_[c]; ++i) {
      const char* text = get_column_string(c, i, scratch_);
      if (!text) return false;
      // Each text keeps its index, so the indices already copied into the cells remain right. An
      // index without a text is stored as an empty one.
      if (!fresh.set_column_string(static_cast<int>(k), i, text,
                                   static_cast<int64_t>(std::strlen(text)) + 1))
        return false;
    }
    fresh.stringCounts_[k] = stringCounts_[c];
  }
  if (hasStrings && dictionarySize_ > 0) {
    fresh.dictionarySize_ = dictionarySize_;
    fresh.rebuild_dictionary();
  }
  swap_content(fresh);
  return true;
}

// Returns a copy, because the text may lie in the local buffer. A missing cell or an unreadable
// text gives an empty string.
std::string DataSheet::string_cell(int row, int column) {
  int32_t index = 0;
  char buf[1024];
  if (!get_int_cell(row, column, &index)) return {};
  const char* text = get_column_string(column, index, buf);
  return text ? text : "";
}

// ---------------------------------------------------------------- strings

int DataSheet::string_count(int column) const {
  if (column < 0 || column >= columnCount_ || types_[column] != kStringColumn) return 0;
  return stringCounts_[column];
}

void DataSheet::ensure_heap() {
  if (heap_) return;
  heap_.reset(allocateBytes(kHeapSize));
  if (!heap_) outOfMemoryExit("DataSheet::ハッシュメモリ確保に失敗しました.");
  // A new heap begins the text storage afresh, so the counters and the overflow are emptied with
  // it.
  heapUsed_ = heapFill_ = 0;
  overflow_.reset();
}

// counts has one entry per column of the sheet, though only those of string columns are used. The
// texts count as existing at once and read as empty until set_column_string stores them.
void DataSheet::allocate_strings(const int32_t* counts) {
  ensure_heap();
  for (int c = 0; c < columnCount_; ++c) {
    if (types_[c] != kStringColumn) continue;
    stringOffsets_[c].assign(std::max(counts[c], 1), -1);
    stringCounts_[c] = counts[c];
  }
}

// The length includes the terminator, which readers rely on to find the end. Setting an index
// again stores the new text elsewhere and leaves the old bytes unused.
bool DataSheet::set_column_string(int column, int index, const char* text,
                                  int64_t lengthWithTerminator) {
  if (column < 0 || column >= columnCount_ || types_[column] != kStringColumn || index < 0)
    return false;
  ensure_heap();
  auto& offs = stringOffsets_[column];
  if (static_cast<size_t>(index) >= offs.size())
    offs.resize(std::max<size_t>(offs.size() * 2, static_cast<size_t>(index) + 1), -1);
  const int64_t len = lengthWithTerminator;
  // heapUsed_ also counts overflow bytes, so once one text has overflowed all later ones do too.
  // With 1,999,990 bytes used, a text of 20 goes to the overflow and brings the count to
  // 2,000,010, so even a text of 2 no longer enters the heap.
  if (heapUsed_ + len < kHeapSize) {
    std::memcpy(heap_.get() + heapFill_, text, len);
    offs[index] = heapFill_;
    heapFill_ += len;
  } else {
    const int64_t at = overflow_.size();
    if (!ensure_store_open() || !overflow_.append(*store_, text, len)) return false;
    // The first overflow text gets position 2,000,000, the next one after 20 bytes gets 2,000,020.
    // Any position from kHeapSize up therefore means the overflow.
    offs[index] = kHeapSize + at;
  }
  heapUsed_ += len;
  if (index >= stringCounts_[column]) stringCounts_[column] = index + 1;
  return true;
}

// A heap text's pointer holds until the heap is replaced, while one to a buffer holds until that
// buffer is used again. Callers that keep a text must copy it.
const char* DataSheet::get_column_string(int column, int index, char* buffer) {
  if (column < 0 || column >= columnCount_ || types_[column] != kStringColumn) return nullptr;
  const auto& offs = stringOffsets_[column];
  if (index < 0 || static_cast<size_t>(index) >= offs.size()) return nullptr;
  int64_t off = offs[index];
  if (off < 0) return kEmpty;
  if (off < kHeapSize) return heap_.get() + off;
  char* out = buffer ? buffer : scratch_;
  int64_t pos = off - kHeapSize;
  // The text's length is not recorded, so up to a full buffer is read, which may run into the
  // following texts. The terminator found next marks where this one ends.
  int64_t n = std::min<int64_t>(1024, overflow_.size() - pos);
  if (n <= 0 || !ensure_store_open() || !overflow_.read(*store_, pos, out, n)) return nullptr;
  if (std::memchr(out, '\0', static_cast<size_t>(n))) return out;
  if (pos + n >= overflow_.size()) {
    out[n - 1] = '\0';  // an unterminated last text (never stored so)
    return out;
  }
  // A text longer than the buffer is read whole into one of a few long-text
  // slots, so that it is never cut.
  std::string& text = longTexts_[nextLongText_++ % longTexts_.size()];
  text.assign(out, static_cast<size_t>(n));
  char chunk[4096];
  for (int64_t at = pos + n; at < overflow_.size();) {
    const int64_t m = std::min<int64_t>(sizeof chunk, overflow_.size() - at);
    if (!overflow_.read(*store_, at, chunk, m)) return nullptr;
    const void* end = std::memchr(chunk, '\0', static_cast<size_t>(m));
    text.append(chunk, end ? static_cast<const char*>(end) - chunk : m);
    if (end) break;
    at += m;
  }
  return text.c_str();
}

// Starts the texts anew: earlier lists, heap contents and overflow are dropped, so indices already
// in cells lose their meaning. Without string columns dictionarySize_ stays as it was.
void DataSheet::begin_strings() {
  int stringColumns = 0;
  for (int c = 0; c < columnCount_; ++c) {
    if (types_[c] != kStringColumn) continue;
    ++stringColumns;
    stringOffsets_[c].assign(kStringInitialCapacity, -1);
    stringCounts_[c] = 0;
  }
  if (stringColumns == 0) return;
  // One dictionary serves all string columns. With a prime size, any step from 1 to size - 1
  // visits every slot before repeating.
  dictionarySize_ = next_prime(static_cast<int64_t>(stringColumns) * kStringInitialCapacity);
  dictionary_.assign(dictionarySize_, -1);
  dictionaryEntries_ = 0;
  fingerprints_.assign(columnCount_, {});
  ensure_heap();
  heapUsed_ = heapFill_ = 0;
  overflow_.reset();
}

void DataSheet::reset_strings() {
  // While a dictionary exists the texts are kept, because indices from intern_string may already
  // be in use.
  if (dictionarySize_ > 0) return;
  heap_.reset();
  for (auto& o : stringOffsets_) o.clear();
  std::fill(stringCounts_.begin(), stringCounts_.end(), 0);
  begin_strings();
}

// Frees only what is needed to look texts up. The texts and their indices stay, and a later
// intern_string builds the dictionary again from them.
void DataSheet::end_strings() {
  dictionary_.clear();
  dictionary_.shrink_to_fit();
  dictionarySize_ = dictionaryEntries_ = 0;
  fingerprints_.clear();
  fingerprints_.shrink_to_fit();
}

// Turns the text into a number and uses the fraction of its product with the factor as the place
// in the table. "A" is 65, times the factor about 40.172, so a table of 101 slots gives slot 17.
// Spaces are left out, so "a b" and "ab" start at the same slot and are told apart by comparing
// the texts.
int64_t DataSheet::text_slot(const char* text, int64_t length) const {
  double a = 0;
  auto take = [&](int64_t i) {
    signed char c = static_cast<signed char>(text[i]);
    if (c != ' ') a = std::abs(static_cast<int>(c)) + 1.3 * a;
  };
  if (length <= 30) {
    for (int64_t i = 0; i < length; ++i) take(i);
  } else {
    for (int64_t i = 0; i < 10; ++i) take(i);
    // Of a long text only 30 bytes count: the first 10, 10 from the middle and the last 10. For a
    // length of 100 these are 0 to 9, 45 to 54 and 90 to 99.
    int64_t d = std::max<int64_t>(10, static_cast<int64_t>((length - 10) * 0.5));
    for (int64_t i = d; i < d + 10; ++i) take(i);
    for (int64_t i = std::max(length - 10, d + 10); i < length; ++i) take(i);
  }
  double x = a * kDictionaryFactor;
  int64_t slot = static_cast<int64_t>((x - std::floor(x)) * dictionarySize_);
  return std::clamp<int64_t>(slot, 0, dictionarySize_ - 1);
}

// The distance between probes depends on the first two bytes: "ab" gives 256 - (97 + 98) = 61. An
// empty text gives 256, and for a single byte the terminator adds nothing. The result lies between
// 1 and 256, and callers reduce it to the table size.
int64_t DataSheet::text_step(const char* text, int64_t length) const {
  int s = static_cast<signed char>(text[0]);
  if (length > 0) s += static_cast<signed char>(text[1]);
  s %= 256;
  int64_t step = 256 - std::abs(s);
  if (step == dictionarySize_) --step;
  return step;
}

// Enters the index without looking for an equal text, so each text of a column should be entered
// once. A free slot must exist, or the probing would not end.
void DataSheet::dictionary_insert(int index, const char* text) {
  int64_t len = static_cast<int64_t>(std::strlen(text));
  int64_t slot = text_slot(text, len), step = text_step(text, len) % dictionarySize_;
  // A step that is a multiple of the table size would probe the same slot for ever.
  if (step == 0) step = 1;
  while (dictionary_[slot] != -1) slot = (slot + step) % dictionarySize_;
  dictionary_[slot] = index;
}

// A text's slot depends on the table size, so a larger table means entering every text again. The
// string indices do not change, and the fingerprints are remade in index order.
void DataSheet::rebuild_dictionary() {
  dictionarySize_ = next_prime(dictionarySize_ * 2);
  dictionary_.assign(dictionarySize_, -1);
  fingerprints_.assign(columnCount_, {});
  char buf[1024];
  for (int c = 0; c < columnCount_; ++c) {
    if (types_[c] != kStringColumn) continue;
    fingerprints_[c].reserve(stringCounts_[c]);
    for (int i = 0; i < stringCounts_[c]; ++i) {
      const char* text = get_column_string(c, i, buf);
      if (!text) text = "";
      dictionary_insert(i, text);
      fingerprints_[c].push_back(text_fingerprint(text, static_cast<int64_t>(std::strlen(text))));
    }
  }
}

// fps[i] must belong to string i, so gaps before the index are filled first. An entry that already
// exists is left alone.
void DataSheet::add_fingerprint(int column, int index, uint32_t fingerprint) {
  auto& fps = fingerprints_[column];
  char buf[1024];
  // Strings stored other than by interning get theirs from their texts.
  while (static_cast<int>(fps.size()) < index) {
    const char* text = get_column_string(column, static_cast<int>(fps.size()), buf);
    if (!text) text = "";
    fps.push_back(text_fingerprint(text, static_cast<int64_t>(std::strlen(text))));
  }
  if (static_cast<int>(fps.size()) == index) fps.push_back(fingerprint);
}

// Returns the index of an equal text in the column, or stores the text as a new last one. Texts
// are compared exactly, including case and spaces. -1 means a column that holds no strings or a
// text that could not be stored.
int DataSheet::intern_string(const char* text, int column) {
  if (column < 0 || column >= columnCount_ || types_[column] != kStringColumn) return -1;
  if (dictionarySize_ == 0) {
    // Outside begin_strings/end_strings: a sheet with texts keeps them all,
    // and this one joins its column's list.
    int stringColumns = 0;
    int64_t texts = 0;
    for (int c = 0; c < columnCount_; ++c)
      if (types_[c] == kStringColumn) ++stringColumns, texts += stringCounts_[c];
    if (texts == 0) {
      begin_strings();
    } else {
      // rebuild_dictionary doubles the size and enters every text.
      dictionarySize_ = std::max<int64_t>(static_cast<int64_t>(stringColumns) * kStringInitialCapacity / 2, texts);
      rebuild_dictionary();
      dictionaryEntries_ = texts;
    }
  }
  // Must come before fps is bound below, since resizing could move the column's list.
  if (fingerprints_.size() != static_cast<size_t>(columnCount_)) fingerprints_.resize(columnCount_);
  const int64_t len = static_cast<int64_t>(std::strlen(text));
  int64_t slot = text_slot(text, len), step = text_step(text, len) % dictionarySize_;
  if (step == 0) step = 1;
  const int count = stringCounts_[column];
  const uint32_t fingerprint = text_fingerprint(text, len);
  const std::vector<uint32_t>& fps = fingerprints_[column];
  char buf[1024];
  while (dictionary_[slot] != -1) {
    int index = dictionary_[slot];
    // A string of another column or of another hash is not read.
    if (index < count && (static_cast<size_t>(index) >= fps.size() || fps[index] == fingerprint)) {
      const char* have = get_column_string(column, index, buf);
      if (have && std::strcmp(have, text) == 0) return index;
    }
    slot = (slot + step) % dictionarySize_;
  }
  dictionary_[slot] = count;
  if (!set_column_string(column, count, text, len + 1)) return -1;
  add_fingerprint(column, count, fingerprint);
  ++dictionaryEntries_;
  // Free slots are what ends a probe for an unknown text, so the table grows before it gets
  // crowded. For 10,007 slots the 8,006th text triggers it.
  if (dictionaryEntries_ > 0.8 * dictionarySize_) rebuild_dictionary();
  return count;
}

// The text is interned before the row is reached, so it stays in the column's list even when the
// cell cannot be set.
bool DataSheet::set_string_cell(int row, int column, const char* text) {
  if (row < 0) return false;
  const int index = intern_string(text, column);
  return index >= 0 && set_string_index(row, column, index);
}

// Unlike set_row this also accepts rows past rowCount_ on a sheet with a moving window, so that a
// sheet can be filled before its length is known.
bool DataSheet::set_string_index(int row, int column, int index) {
  if (row < 0 || column < 0 || column >= columnCount_ || types_[column] != kStringColumn || index < 0 ||
      index >= stringCounts_[column])
    return false;
  if (!allInMemory_ && !in_window(row)) {
    if (row >= windowStart_ + capacity_) {
      // Rows are filled in ascending order: the window moves on by its capacity.
      if (windowChanged_ && !flush_window(windowStart_)) return false;
      int64_t next = windowStart_ + capacity_;
      // With a capacity of 100 and a start of 0, row 130 moves the window to 100. Row 450 lies
      // beyond that next window too, so the window starts at 450 itself.
      if (row >= next + capacity_) next = row;
      if (!load_window_rows(next)) return false;
    } else if (!load_window(row)) {
      return false;
    }
  }
  if (!in_window(row)) {
    if (allInMemory_ || row >= windowStart_ + capacity_) return false;
    // A row past rowCount_ is not counted after loading, so the window's extent is raised to
    // include it. rowCount_ itself does not change.
    rowsInWindow_ = static_cast<int>(row - windowStart_ + 1);
  }
  std::memcpy(row_ptr(row) + offsets_[column], &index, 4);
  windowChanged_ = true;
  return true;
}

// rowCount_ must be set beforehand, as it decides how many lines are read. Fields are parsed into
// one row buffer and added with append_row. The text store is closed and the dictionary dropped on
// failure as well.
bool DataSheet::read_text_rows(VMEM& textStore, const int32_t* keep, const int32_t* types,
                               int fileColumnCount) {
  bool hasStrings = std::find(types_.begin(), types_.end(), kStringColumn) != types_.end();
  if (hasStrings && dictionarySize_ == 0) begin_strings();
  std::vector<char> row(std::max(rowWidth_, 1));
  char field[1024];
  bool ok = true;
  for (int r = 0; r < rowCount_ && ok; ++r) {
    std::memset(row.data(), 0, row.size());
    int delimiter = ',';
    // Counts the sheet's columns while f counts the file's: with keep flags 1, 0, 1 the file's
    // third field goes to the sheet's second column.
    int kept = 0;
    for (int f = 0; f < fileColumnCount; ++f) {
      // A short line leaves its missing fields empty.
      if (delimiter == ',') delimiter = textStore.read_field(field, sizeof field);
      else field[0] = '\0';
      if (f == 0 && delimiter < 0 && field[0] == '\0') {
        ok = false;  // fewer lines than rows
        break;
      }
      // A dropped field is skipped only after it was read, so that the next read starts at the
      // following field.
      if (!keep[f]) continue;
      char* cell = row.data() + offsets_[kept];
      switch (types[f]) {
        case kStringColumn: {
          int32_t index = intern_string(field, kept);
          if (index < 0) ok = false;
          std::memcpy(cell, &index, 4);
          break;
        }
        case kRealColumn: {
          // Text that is no number becomes 0 here and in the integer case, and trailing characters
          // are ignored, so "12abc" gives 12.
          double v = std::strtod(field, nullptr);
          std::memcpy(cell, &v, 8);
          break;
        }
        default: {
          int32_t v = static_cast<int32_t>(std::strtol(field, nullptr, 10));
          std::memcpy(cell, &v, 4);
          break;
        }
      }
      ++kept;
    }
    if (!ok) break;
    if (delimiter == ',') textStore.skip_line();  // more fields than columns
    ok = append_row(row.data());
  }
  // Writes the last rows to the store and shows the sheet from its first row again.
  if (ok && !allInMemory_) ok = load_window(0);
  textStore.close();
  end_strings();
  return ok;
}

}  // namespace dslib
