/*
 * Splits a sheet's rows at random into two new sheets, either by single rows or by whole keys.
 * read_parameters must succeed before divide, since it sets the ratio, the memory figure, the
 * column count and the key flags that the later steps use. divide loads the input if none was
 * handed over, picks the positions for part 1, and passes every row through the shared record_
 * buffer into one part. Afterwards it fills the parts' string lists from the input, frees the
 * input and sets the outputs' final memory. take_output then hands each part to the caller.
 */
#include "plugins/division/DataDiv.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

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

namespace splitplug {

namespace {
constexpr int64_t kKeyTableMemory = 2000000;
}

DataDiv::DataDiv(DataSheet* input, bool inputUsable, dslib::KbxRunStatus* status)
    : status_(status), input_(input), inputUsable_(inputUsable) {}

DataDiv::~DataDiv() = default;

int DataDiv::read_parameters(const std::string& path) {
  int code = InformationReader::is_info_form(path) ? read_info_form(path)
                                                   : read_positional_form(path);
  if (code != 0) return code;
  // Both parts 0 would divide by zero; a negative part gives no division.
  if (!(a_ >= 0) || !(b_ >= 0) || a_ + b_ <= 0) return dslib::kResultParameterContent;
  return 0;
}

int DataDiv::read_info_form(const std::string& path) {
  InformationReader reader;
  if (reader.read_information_file(path) != 0) return dslib::kResultParameterRead;
  if (!input_) {
    auto file = reader.get_strings("input_qdt_file");
    if (!file) return dslib::kResultParameterRead;
    inputPath_ = (*file)[0];
  }
  if (reader.get_count("分割比") < 2 || !reader.get_double("分割比", 0, &a_) ||
      !reader.get_double("分割比", 1, &b_))
    return dslib::kResultParameterRead;
  auto seed = reader.get_strings("乱数の初期値");
  // A missing seed entry counts as automatic: the clock seeds the generator, so runs differ. A
  // given number makes the seed repeatable.
  if (!seed || (*seed)[0] == "自動")
    platform::crtSrand(static_cast<uint32_t>(std::time(nullptr)));
  else
    platform::crtSrand(static_cast<uint32_t>(std::strtol((*seed)[0].c_str(), nullptr, 10)));
  // get_int fills a 32-bit integer, hence the detour before the 64-bit memory_.
  int32_t memory = 0;
  if (!reader.get_int("max_memory", 0, &memory)) return dslib::kResultParameterRead;
  memory_ = memory;
  columnCount_ = InformationReader::get_table_column_count(inputPath_, input_.get());
  // This form sets no key flag, so divide() always takes the plain division after it.
  keys_.assign(columnCount_ > 0 ? columnCount_ : 0, 0);
  return 0;
}

// Input path, column count n, n key flags, ratio parts A and B, memory M.  No
// seed: the generator goes on from its state.
int DataDiv::read_positional_form(const std::string& path) {
  dslib::PositionalFields fields(true);
  if (!fields.open(path)) return dslib::kResultParameterRead;
  std::string file;
  int64_t n = 0;
  // The count is bounded before it sizes keys_, so a damaged file cannot ask for a huge or
  // negative allocation.
  if (!fields.next(file) || !fields.next_int(n) || n < 0 || n > 1000000)
    return dslib::kResultParameterRead;
  // The path field is read even when a sheet was handed over, because the fields are positional;
  // its value is then ignored.
  if (!input_) inputPath_ = file;
  // The key flags are applied column by column: they must describe the sheet.
  if (input_ && n != input_->column_count()) return dslib::kResultParameterRead;
  columnCount_ = static_cast<int>(n);
  keys_.assign(n, 0);
  int64_t flag = 0;
  for (int64_t c = 0; c < n; ++c) {
    if (!fields.next_int(flag)) return dslib::kResultParameterRead;
    keys_[c] = flag == 1;
  }
  if (!fields.next_double(a_) || !fields.next_double(b_) || !fields.next_int(memory_))
    return dslib::kResultParameterRead;
  return 0;
}

bool DataDiv::load_input() {
  if (input_) return inputUsable_;  // its layout is used as it stands
  if (inputPath_.empty()) return false;
  // The input works with half of M; create_outputs shares the other half between the parts.
  auto sheet = std::make_unique<DataSheet>(memory_ / 2);
  if (!sheet->read_from_binary_file(inputPath_)) return false;
  // keys_ and the column loops are sized by columnCount_, so a file with another column count is
  // refused.
  if (sheet->column_count() != columnCount_) return false;
  input_ = std::move(sheet);
  return true;
}

bool DataDiv::create_outputs(int rows1, int rows2) {
  const int64_t half = memory_ / 2;
  // With M = 1000 and a ratio of 3:1, the parts start with 375 and 125.
  out_[0] = std::make_unique<DataSheet>(static_cast<int64_t>(half * share_a()));
  out_[1] = std::make_unique<DataSheet>(static_cast<int64_t>(half * share_b()));
  const auto& names = input_->column_names();
  const auto& types = input_->column_types();
  return out_[0]->create(columnCount_, names, types, rows1) &&
         out_[1]->create(columnCount_, names, types, rows2);
}

// Appends the record to part 0 or 1, string codes mapped through the part's maps.
bool DataDiv::append(int part, dslib::StringRemap* remaps) {
  dslib::StringRemap& remap = remaps[part];
  for (int m = 0; m < remap.size(); ++m) {
    // The codes are replaced inside record_ itself, so the caller must load the row afresh before
    // each append; appending one record twice would map its codes twice.
    char* cell = record_.data() + input_->cell_offset(remap.input_column(m));
    int32_t code;
    std::memcpy(&code, cell, 4);
    code = remap.map(m, code);
    std::memcpy(cell, &code, 4);
  }
  ++rowsOf_[part];
  return out_[part]->append_row(record_.data());
}

bool DataDiv::divide() {
  if (!load_input()) return false;
  rows_ = input_->row_count();
  record_.assign(std::max(input_->row_width(), 1), 0);
  // One set of maps per part, as each output sheet has its own string lists.
  dslib::StringRemap remaps[2];
  for (int c = 0; c < columnCount_; ++c) {
    if (input_->column_type(c) != dslib::kStringColumn) continue;
    for (auto& remap : remaps) remap.add_column(c, c, input_->string_count(c));
  }
  bool keyed = std::find(keys_.begin(), keys_.end(), 1) != keys_.end();
  if (!(keyed ? keyed_division(remaps) : plain_division(remaps))) return false;
  // The lists are filled from the input's texts, so this must precede the reset of input_. Only
  // after the input is gone are the parts given their shares of the whole M.
  for (int p = 0; p < 2; ++p)
    if (!remaps[p].fill_strings(*input_, *out_[p])) return false;
  input_.reset();
  for (int p = 0; p < 2; ++p) {
    // Plain: M x share; keyed: the part's rows x M / R.
    int64_t bytes = keyed ? (rows_ > 0 ? rowsOf_[p] * memory_ / rows_ : 0)
                          : static_cast<int64_t>(memory_ * (p == 0 ? share_a() : share_b()));
    if (!out_[p]->set_memory(bytes)) return false;
  }
  return true;
}

std::string DataDiv::write_failure() const {
  for (const DataSheet* sheet : {input_.get(), out_[0].get(), out_[1].get()})
    if (sheet && sheet->last_error_code() == dslib::kResultOutputWrite) return sheet->last_error();
  return "";
}

int DataDiv::write_refusal() const {
  // The sheets are searched in the same order as in write_failure, so the errno and the sentence
  // come from the same sheet.
  for (const DataSheet* sheet : {input_.get(), out_[0].get(), out_[1].get()})
    if (sheet && sheet->last_error_code() == dslib::kResultOutputWrite) return sheet->last_write_failure().error;
  return 0;
}

bool DataDiv::plain_division(dslib::StringRemap* remaps) {
  // Part 1 gets R x A/(A+B) rows, rounded half up.
  int64_t rows1 = static_cast<int64_t>(std::floor(rows_ * share_a() + 0.5));
  rows1 = std::clamp<int64_t>(rows1, 0, rows_);
  if (!create_outputs(static_cast<int>(rows1), static_cast<int>(rows_ - rows1))) return false;
  auto first = dslib::choose_positions(rows_, rows1, static_cast<double>(rows_));
  for (int64_t r = 0; r < rows_; ++r) {
    if (!input_->get_row(static_cast<int>(r), record_.data())) return false;
    // Rows are visited in input order, so each part keeps that order; only the choice of part is
    // random.
    if (!append(first[r] ? 0 : 1, remaps)) return false;
  }
  return true;
}

bool DataDiv::keyed_division(dslib::StringRemap* remaps) {
  // How many rows each part receives is known only after the keys are dealt out, so both are
  // created for all rows and cut to their real counts at the end.
  if (!create_outputs(static_cast<int>(rows_), static_cast<int>(rows_))) return false;
  std::vector<int> keyColumns;
  for (int c = 0; c < columnCount_; ++c)
    if (keys_[c]) keyColumns.push_back(c);
  dslib::RowKey key(*input_, keyColumns);
  dslib::KeyTable table(kKeyTableMemory, key.width());
  // The first pass only numbers the keys: rows with equal keys share an entry. The total must be
  // known before any key can be chosen, hence the second pass that copies.
  std::vector<int32_t> entryOf(rows_);
  for (int64_t r = 0; r < rows_; ++r) {
    if (!input_->get_row(static_cast<int>(r), record_.data())) return false;
    entryOf[r] = table.insert_key(key.of(record_.data()));
    if (entryOf[r] < 0) return false;
  }
  // The keys of part 1: K x A/(A+B), truncated.
  const int64_t keys = table.key_count();
  // Seven keys at 1:1 give 3 to part 1 and 4 to part 2. A single key at 9:1 truncates to 0, so all
  // rows go to part 2.
  const auto firstKeys = static_cast<int64_t>(keys * share_a());
  auto first = dslib::choose_positions(keys, firstKeys, static_cast<double>(keys));
  for (int64_t r = 0; r < rows_; ++r) {
    if (!input_->get_row(static_cast<int>(r), record_.data())) return false;
    if (!append(first[entryOf[r]] ? 0 : 1, remaps)) return false;
  }
  return out_[0]->set_row_count(static_cast<int>(rowsOf_[0])) &&
         out_[1]->set_row_count(static_cast<int>(rowsOf_[1]));
}

DataSheet* DataDiv::take_output(int part) {
  if (!out_[part]) return nullptr;
  // The sheet is finished before ownership passes to the caller; a second call for the same part
  // returns null.
  out_[part]->finish();
  return out_[part].release();
}

}  // namespace splitplug
