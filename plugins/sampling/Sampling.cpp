/*
 * Draws a sample of rows, or of all rows belonging to sampled keys, from a data sheet and writes
 * the selected columns to a new sheet. The calls go read_parameters, run, take_output: the first
 * fills the settings from one of two file forms, the second loads the input and chooses row_mode
 * or key_mode. Both modes lay out the columns, create the output, copy rows through copy_row and
 * end in finish_output. Once the input is loaded, column numbers count only the kept columns, so
 * load_input, lay_out and key_mode must agree on which columns those are.
 */
#include "plugins/sampling/Sampling.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/CRand.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/InformationReader.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/dslib/KeyTable.h"
#include "plugins/dslib/PositionalFields.h"
#include "plugins/dslib/RandomChoice.h"
#include "plugins/dslib/RowKey.h"
#include "plugins/dslib/StringRemap.h"

using dslib::DataSheet;
using dslib::InformationReader;

namespace sampleplug {

namespace {

constexpr int64_t kKeyTableMemory = 2000000;

// Part `index` of an entry, or nothing when the entry or the part is absent.
std::optional<std::string> part(const InformationReader& reader, const char* name, size_t index) {
  // An empty part comes back as an empty string, not as nothing, so callers can tell an empty
  // value from a missing one.
  auto parts = reader.get_strings(name);
  if (!parts || index >= parts->size()) return std::nullopt;
  return (*parts)[index];
}

// Calls add_progress(1) each time another share of the rows has been passed.
class ProgressTicker {
 public:
  // With 7000 rows and 70 shares a tick falls on each 100th row. With fewer rows than shares the
  // division gives 0, and the lower bound of 1 keeps the loop in passed() from running forever.
  ProgressTicker(dslib::KbxRunStatus* status, int64_t rows, int shares)
      : status_(status), every_(std::max<int64_t>(1, rows / shares)), next_(every_) {}
  void passed(int64_t rows) {
    if (!status_) return;
    // The argument is the running total of rows, not an increment. One call can cross several
    // shares when a fixed interval skips many rows, hence a loop.
    while (rows >= next_) {
      status_->add_progress(1);
      next_ += every_;
    }
  }

 private:
  dslib::KbxRunStatus* status_;
  int64_t every_;
  int64_t next_;
};

}  // namespace

// One output column: where its cell comes from in the reduced input row.
struct Sampling::OutColumn {
  int source;       // column of the reduced input
  int inOffset;
  int outOffset;
  int width;
  int map;          // string map number, -1 for numbers
};

// The object owns the sheet it is given and frees it in finish_output. With a null sheet,
// load_input reads the input from inputPath_ instead.
Sampling::Sampling(DataSheet* input, bool inputUsable, dslib::KbxRunStatus* status)
    : sheet_(input), inputUsable_(inputUsable), status_(status) {}

Sampling::~Sampling() = default;

void Sampling::progress(double percent) {
  if (status_) status_->set_progress(percent);
}

int Sampling::read_parameters(const std::string& path) {
  int code = InformationReader::is_info_form(path) ? read_info_form(path)
                                                   : read_positional_form(path);
  return code != 0 ? code : check_values();
}

int Sampling::read_info_form(const std::string& path) {
  InformationReader reader;
  if (reader.read_information_file(path) != 0) return dslib::kResultParameterRead;
  if (!sheet_) {
    auto file = part(reader, "input_qdt_file", 0);
    if (!file) return dslib::kResultParameterRead;
    inputPath_ = *file;
  }
  if (reader.check_input_columns(sheet_.get(), inputPath_) != 0) {
    // The status object receives the column mismatch, while the caller gets the general parameter
    // error.
    if (status_) status_->set_result(dslib::kResultColumnMismatch);
    return dslib::kResultParameterRead;
  }
  columnCount_ = InformationReader::get_table_column_count(inputPath_, sheet_.get());
  if (columnCount_ <= 0) return dslib::kResultParameterRead;
  // selected_ holds each column's place in the selection list, or -1 when it is not selected;
  // keys_ holds 1 for key columns. The two are independent, so a column may be both.
  selected_.assign(columnCount_, -1);
  keys_.assign(columnCount_, 0);

  std::vector<std::string> cache;
  auto selection = reader.get_full_value("選択列名");
  if (!selection) return dslib::kResultParameterRead;
  auto positions = reader.get_column_indices(inputPath_, sheet_.get(), *selection, cache);
  if (!positions) return dslib::kResultParameterRead;
  // Selecting the third column and then the first sets selected_[2] = 0 and selected_[0] = 1.
  for (size_t i = 0; i < positions->size(); ++i) selected_[(*positions)[i]] = static_cast<int>(i);

  // Key columns up to the first empty part; an empty value means none.
  if (auto keyNames = reader.get_strings("キー列名")) {
    for (const std::string& name : *keyNames) {
      if (name.empty()) break;
      auto index = reader.get_column_indices(inputPath_, sheet_.get(), name, cache);
      if (!index) return dslib::kResultParameterRead;
      keys_[(*index)[0]] = 1;
    }
  }

  auto method = part(reader, "サンプリング方法", 0);
  if (!method) return dslib::kResultParameterRead;
  if (*method == "先頭から") method_ = kFromTop;
  else if (*method == "一定間隔") method_ = kFixedInterval;
  else if (*method == "ランダム") method_ = kRandom;
  else return dslib::kResultParameterRead;

  auto count = part(reader, "サンプル数", 0);
  auto option = part(reader, "オプション", 0);
  auto memory = part(reader, "max_memory", 0);
  if (!count || !option || !memory) return dslib::kResultParameterRead;
  // "10%" sets percentage_ to 10 and leaves count_ to be worked out in run(), where the row count
  // is known. Text without a leading number reads as 0.
  if (!count->empty() && count->back() == '%') {
    percentage_ = std::strtod(count->substr(0, count->size() - 1).c_str(), nullptr);
    percent_ = true;
  } else {
    count_ = std::strtol(count->c_str(), nullptr, 10);
  }
  option_ = static_cast<int32_t>(std::strtol(option->c_str(), nullptr, 10));
  memory_ = static_cast<int32_t>(std::strtol(memory->c_str(), nullptr, 10));
  return 0;
}

// Input path, column count n, n selected positions, n key flags, method code,
// sample count, option, memory in megabytes.
int Sampling::read_positional_form(const std::string& path) {
  dslib::PositionalFields fields(false);
  if (!fields.open(path)) return dslib::kResultParameterRead;
  std::string file;
  int64_t n = 0;
  if (!fields.next(file) || !fields.next_int(n) || n < 0 || n > 1000000)
    return dslib::kResultParameterRead;
  // A sheet passed to the constructor takes precedence over the file name, which is read only to
  // keep the fields in step.
  if (!sheet_ && !file.empty()) inputPath_ = file;
  // The flags are applied column by column: they must describe the sheet given.
  if (sheet_ && n != sheet_->column_count()) return dslib::kResultParameterRead;
  columnCount_ = static_cast<int>(n);
  selected_.assign(n, -1);
  keys_.assign(n, 0);
  int64_t value = 0;
  for (int64_t c = 0; c < n; ++c) {
    if (!fields.next_int(value)) return dslib::kResultParameterRead;
    selected_[c] = value >= 0 ? static_cast<int>(value) : -1;
  }
  for (int64_t c = 0; c < n; ++c) {
    if (!fields.next_int(value)) return dslib::kResultParameterRead;
    keys_[c] = value == 1;
  }
  if (!fields.next_int(value) || value < kFromTop || value > kRandom)
    return dslib::kResultParameterRead;
  method_ = static_cast<Method>(value);
  if (!fields.next_int(count_) || !fields.next_int(option_) || !fields.next_int(memory_))
    return dslib::kResultParameterRead;
  return 0;
}

// Values that read well but cannot be applied: a negative interval, a
// negative count or percentage.
int Sampling::check_values() const {
  // An option of -1 would make the step 0, and row_mode divides by the step. The random method
  // uses the option as its seed, so negative values are allowed there.
  if (method_ == kFixedInterval && option_ < 0) return dslib::kResultParameterContent;
  if (percent_ ? percentage_ < 0 : count_ < 0) return dslib::kResultParameterContent;
  return 0;
}

bool Sampling::load_input() {
  std::vector<int32_t> keep(columnCount_);
  bool all = true;
  for (int c = 0; c < columnCount_; ++c) {
    // Key columns are kept even when not selected: key_mode needs them to tell the rows apart, and
    // lay_out leaves them out of the output.
    keep[c] = selected_[c] >= 0 || keys_[c];
    all = all && keep[c];
  }
  if (sheet_) {
    if (!inputUsable_) return false;
    // Keeping every column changes nothing: the copy is skipped.
    return all || sheet_->select_columns(keep.data());
  }
  if (inputPath_.empty()) return false;
  // The selection is one flag per file column.
  if (InformationReader::get_table_column_count(inputPath_, nullptr) != columnCount_) return false;
  // The sheet becomes sheet_ only after a complete read, so a failed read leaves sheet_ null.
  auto sheet = std::make_unique<DataSheet>(memory_);
  if (!sheet->read_from_binary_file(inputPath_, keep.data())) return false;
  sheet_ = std::move(sheet);
  return true;
}

bool Sampling::run() {
  if (!load_input()) return false;
  progress(20);
  const int64_t rows = sheet_->row_count();
  // The fraction is cut off: 3 percent of 250 rows is 7.5 and gives 7.
  if (percent_) count_ = static_cast<int64_t>(rows * percentage_ / 100);
  // A single key flag is enough to switch from sampling rows to sampling keys.
  bool keyed = std::find(keys_.begin(), keys_.end(), 1) != keys_.end();
  return keyed ? key_mode(rows) : row_mode(rows);
}

// The output columns in the order of the selection list; string columns get a
// code map (every code kept under its number when keepStrings).
std::vector<Sampling::OutColumn> Sampling::lay_out(dslib::StringRemap& remap, bool keepStrings) {
  std::vector<std::pair<int, int>> order;  // (list position, reduced column)
  int reduced = 0;
  for (int c = 0; c < columnCount_; ++c) {
    // This is the keep rule of load_input; a difference between the two would shift the reduced
    // numbers and read the wrong cells. With columns A, B, C, where C is selected first, A second
    // and B is only a key, the reduced numbers are 0, 1, 2 and order becomes C (2), A (0) after
    // sorting.
    if (selected_[c] < 0 && !keys_[c]) continue;
    if (selected_[c] >= 0) order.emplace_back(selected_[c], reduced);
    ++reduced;
  }
  // The positional form can give two columns the same place; the stable sort then keeps them in
  // input order.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<OutColumn> columns;
  int offset = 0;
  for (const auto& [position, source] : order) {
    OutColumn col{source, sheet_->cell_offset(source), offset,
                  dslib::cell_width(sheet_->column_type(source)), -1};
    if (sheet_->column_type(source) == dslib::kStringColumn) {
      col.map = remap.add_column(source, static_cast<int>(columns.size()),
                                 sheet_->string_count(source));
      if (keepStrings) remap.keep_all(col.map);
    }
    offset += col.width;
    columns.push_back(col);
  }
  return columns;
}

bool Sampling::new_output(const std::vector<OutColumn>& columns, int64_t rows) {
  std::vector<std::string> names;
  std::vector<int32_t> types;
  int width = 0;
  for (const OutColumn& c : columns) {
    names.push_back(sheet_->column_name(c.source));
    types.push_back(sheet_->column_type(c.source));
    width += c.width;
  }
  // Input and output are both open while rows are copied, so the output starts with half the
  // memory figure.
  output_ = std::make_unique<DataSheet>(memory_ / 2);
  // At least one byte is allocated, so that the row buffers are never empty even without columns.
  rowIn_.assign(std::max(sheet_->row_width(), 1), 0);
  rowOut_.assign(std::max(width, 1), 0);
  return output_->create(static_cast<int>(columns.size()), names, types, static_cast<int>(rows));
}

// Copies one input row to the end of the output, reusing rowIn_ and rowOut_ for each call. Callers
// must have run new_output with the same columns, since the offsets rely on its buffer sizes.
bool Sampling::copy_row(int row, const std::vector<OutColumn>& columns, dslib::StringRemap& remap) {
  if (!sheet_->get_row(row, rowIn_.data())) return false;
  for (const OutColumn& c : columns) {
    const char* in = rowIn_.data() + c.inOffset;
    char* out = rowOut_.data() + c.outOffset;
    if (c.map < 0) {
      std::memcpy(out, in, c.width);
    } else {
      // A string cell holds a four-byte code. It goes through memcpy because packed offsets need
      // not be aligned for an int32_t.
      int32_t code;
      std::memcpy(&code, in, 4);
      code = remap.map(c.map, code);
      std::memcpy(out, &code, 4);
    }
  }
  return output_->append_row(rowOut_.data());
}

bool Sampling::row_mode(int64_t rows) {
  dslib::StringRemap remap;
  auto columns = lay_out(remap, false);
  const int64_t n = std::max<int64_t>(0, count_);
  int64_t take = std::min(rows, n);
  const int64_t step = option_ + 1;
  // Rounding up counts the first row of a last, incomplete interval: 10 rows with option 2 give
  // step 3 and (10 + 2) / 3 = 4 rows, namely 0, 3, 6 and 9. The last index thus stays below the
  // row count.
  if (method_ == kFixedInterval) take = std::min(n, (rows + step - 1) / step);
  if (!new_output(columns, take)) return false;
  ProgressTicker ticker(status_, rows, 70);
  switch (method_) {
    case kFromTop:
      for (int64_t r = 0; r < take; ++r) {
        if (!copy_row(static_cast<int>(r), columns, remap)) return false;
        ticker.passed(r + 1);
      }
      break;
    case kFixedInterval:
      for (int64_t t = 0; t < take; ++t) {
        if (!copy_row(static_cast<int>(t * step), columns, remap)) return false;
        ticker.passed(t * step + 1);
      }
      break;
    case kRandom: {
      if (take < rows) platform::crtSrand(static_cast<uint32_t>(option_));
      auto chosen = dslib::choose_positions(rows, take, 5.0 * static_cast<double>(rows));
      // Rows are visited in input order, so a random sample keeps that order.
      for (int64_t r = 0; r < rows; ++r) {
        if (chosen[r] && !copy_row(static_cast<int>(r), columns, remap)) return false;
        ticker.passed(r + 1);
      }
      break;
    }
  }
  return finish_output(remap, take);
}

// Samples keys instead of rows: a first pass gives each row the table entry of its key, then
// entries are marked, and a second pass copies the rows whose entry is marked. count_ and the
// interval therefore apply to keys, and the output may hold more rows than count_.
bool Sampling::key_mode(int64_t rows) {
  std::vector<int> keyColumns;
  int reduced = 0;
  for (int c = 0; c < columnCount_; ++c) {
    if (selected_[c] < 0 && !keys_[c]) continue;
    if (keys_[c]) keyColumns.push_back(reduced);
    ++reduced;
  }
  dslib::RowKey key(*sheet_, keyColumns);
  dslib::KeyTable table(kKeyTableMemory, key.width());
  std::vector<int32_t> entryOf(rows);
  std::vector<char> row(std::max(sheet_->row_width(), 1));
  for (int64_t r = 0; r < rows; ++r) {
    if (!sheet_->get_row(static_cast<int>(r), row.data())) return false;
    // The entry number later indexes marked, so it must lie below key_count(); a negative number
    // means the key could not be inserted.
    entryOf[r] = table.insert_key(key.of(row.data()));
    if (entryOf[r] < 0) return false;
  }
  const int64_t keyCount = table.key_count();
  progress(45);

  const int64_t n = std::max<int64_t>(0, count_);
  // The fixed interval is excluded because it skips keys however large n is. For the other
  // methods, passing this test means n is below keyCount, which keeps the fill of the first n
  // marks inside the vector.
  const bool everything = method_ != kFixedInterval && n >= keyCount;
  std::vector<uint8_t> marked;
  if (!everything) {
    marked.assign(keyCount, 0);
    if (method_ == kFromTop) {
      std::fill(marked.begin(), marked.begin() + n, 1);
    } else if (method_ == kRandom) {
      platform::crtSrand(static_cast<uint32_t>(option_));
      marked = dslib::choose_positions(keyCount, n, 5.0 * static_cast<double>(keyCount));
    } else {
      const int64_t step = option_ + 1;
      const int64_t limit = std::min(n, keyCount);
      // With 10 keys and step 3, n = 2 marks entries 0 and 3, while n = 9 marks 0, 3, 6 and 9 and
      // stops when k reaches 12.
      for (int64_t t = 0, k = 0; t < limit && k < keyCount; ++t, k += step) marked[k] = 1;
    }
  }
  int64_t take = rows;
  if (!everything) {
    take = 0;
    // The output needs its row count before copying starts. If three keys own 4, 1 and 2 rows and
    // the first and third are marked, take is 6.
    for (int64_t r = 0; r < rows; ++r) take += marked[entryOf[r]];
  }

  dslib::StringRemap remap;
  // When all rows are taken, the string codes keep their numbers.
  auto columns = lay_out(remap, everything);
  if (!new_output(columns, take)) return false;
  ProgressTicker ticker(status_, rows, 45);
  for (int64_t r = 0; r < rows; ++r) {
    if ((everything || marked[entryOf[r]]) && !copy_row(static_cast<int>(r), columns, remap))
      return false;
    ticker.passed(r + 1);
  }
  return finish_output(remap, take);
}

// Fills the output's string lists, frees the input and leaves the output with
// a small window: its memory becomes the "max_memory" number taken as bytes.
bool Sampling::finish_output(dslib::StringRemap& remap, int64_t taken) {
  // The string lists are filled from the input sheet, so this must come before sheet_ is released.
  if (!remap.fill_strings(*sheet_, *output_)) return false;
  if (!output_->set_row_count(static_cast<int>(taken))) return false;
  sheet_.reset();
  return output_->set_memory(memory_);
}

// Ownership passes to the caller, and a second call returns null. output_ exists from new_output
// on, before any row is copied, so the result of run() and not a non-null pointer tells whether
// the sample is complete.
DataSheet* Sampling::take_output() {
  if (!output_) return nullptr;
  output_->finish();
  return output_.release();
}

}  // namespace sampleplug
