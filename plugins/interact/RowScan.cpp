/*
 * Turns sheet rows into texts, walks them as transactions for callbacks, and holds the input sheet
 * with its sorted copy. The walk refills one RowTexts for every row, so a callback has to copy
 * whatever it wants to keep. Only neighbouring rows are compared, so rows of one key must already
 * be adjacent; sorting through RuleInput and walking its sheet() gives that order. open has to
 * succeed before sort_by or sheet(), because both use the input it sets.
 */
#include "plugins/interact/RowScan.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/Encoding.h"
#include "plugins/dslib/CellRead.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/Fatal.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace rulescan {

const std::string& RowTexts::text(int column) const {
  static const std::string kNone;
  return has_text(column) ? texts_[column] : kNone;
}

RowReader::RowReader(dslib::DataSheet& sheet)
    : sheet_(sheet), bytes_(static_cast<size_t>(sheet.row_width()) + 8) {}

bool RowReader::read(int row, RowTexts& out) {
  const int n = sheet_.column_count();
  out.texts_.resize(n);
  out.textual_.resize(n);
  // Reset before the row is fetched, so a failed get_row reports -1 and not a column left from an
  // earlier read.
  failedColumn_ = -1;
  if (!sheet_.get_row(row, bytes_.data())) return false;
  for (int c = 0; c < n; ++c) {
    const int type = sheet_.column_type(c);
    out.textual_[c] = type != dslib::kRealColumn;
    std::string& text = out.texts_[c];
    if (type == dslib::kRealColumn) {
      text.clear();
      continue;
    }
    int32_t value = 0;
    // An integer cell holds its value here; a cell that is neither integer nor real holds a code
    // that readListText turns into the text.
    std::memcpy(&value, bytes_.data() + sheet_.cell_offset(c), 4);
    if (type == dslib::kIntegerColumn) {
      text = std::to_string(value);
    } else {
      std::optional<std::string> s = dslib::readListText(sheet_, c, value);
      if (!s) {
        failedColumn_ = c;
        return false;
      }
      text = std::move(*s);
    }
  }
  return true;
}

int walk_transactions(dslib::DataSheet& sheet, const std::vector<int>& keys, int progressEvery,
                      dslib::KbxRunStatus* status, const std::function<void(const RowTexts&)>& onRow,
                      const std::function<void(int)>& onEnd) {
  RowReader reader(sheet);
  RowTexts row;
  const int rows = sheet.row_count();
  auto unread = [&](int i) {
    const std::string source = keys.empty() ? "入力データ" : "キー列で並べ替えた入力データ";
    if (status)
      status->put_message_format("%s", dslib::cellReadFailure(source, sheet, i, reader.failed_column()).c_str());
    return -1;
  };
  if (keys.empty()) {
    for (int i = 0; i < rows; ++i) {
      if (!reader.read(i, row)) return unread(i);
      if (status && i % progressEvery == 0) status->add_progress(1);
      onRow(row);
      onEnd(i);
    }
    return rows;
  }
  // Keys compared text by text: "1"|"23" and "12"|"3" are two transactions.
  std::vector<std::string> key, previous;
  int number = 0;
  for (int i = 0; i < rows; ++i) {
    if (!reader.read(i, row)) return unread(i);
    if (status && i % progressEvery == 0) status->add_progress(1);
    key.clear();
    // A real key column gives the empty text in every row, so it never separates transactions.
    for (int k : keys) key.push_back(row.text(k));
    if (i == 0) {
      number = 1;
    } else if (key != previous) {
      // The previous transaction ends before onRow sees the first row of the next. Keys a, a, b
      // give onRow, onRow, onEnd(1), onRow, onEnd(2).
      onEnd(number);
      ++number;
    }
    previous.swap(key);
    onRow(row);
  }
  // No key change follows the last row, so its transaction is ended here; a sheet without rows
  // ends none and gives 0.
  if (rows > 0) onEnd(number);
  return number;
}

void run_rule_export(dslib::KbxRunStatus* status, double firstStep, const std::function<int()>& body) {
  if (status) {
    status->start_timing();
    status->add_progress(firstStep);
  }
  int code;
  try {
    code = body();
  } catch (const std::bad_alloc&) {
    dslib::fatalExit("メモリ確保に失敗しました.", 0);
  }
  if (status) status->set_result(code);
}

std::optional<std::vector<std::string>> read_parameter_lines(const std::string& path) {
  return platform::readTextLines(path);
}

std::vector<int> int_list_minus_one(const std::string& text) {
  std::vector<int> values;
  if (text.empty()) return values;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // Without a further comma the length runs past the end and substr takes the rest. "3,,5" gives
    // 2, -1, 4, since atoi reads the empty piece as 0.
    values.push_back(std::atoi(text.substr(start, comma - start).c_str()) - 1);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return values;
}

std::vector<int> key_columns(const std::vector<int>& list) {
  // Only the first value decides: -1, 2 means no keys, while 2, -1 is returned whole and fails the
  // range check in sort_by.
  if (list.empty() || list.front() < 0) return {};
  return list;
}

RuleInput::~RuleInput() {
  sorted_.reset();
  if (!workFile_.empty()) ::unlink(workFile_.c_str());
}

bool RuleInput::open(intptr_t slot, const std::string& path, int64_t budget) {
  input_ = reinterpret_cast<dslib::DataSheet*>(slot);
  if (input_) return input_->reopen();
  owned_ = std::make_unique<dslib::DataSheet>(budget);
  if (path.empty() || !owned_->read_from_binary_file(path)) {
    owned_.reset();
    return false;
  }
  input_ = owned_.get();
  return true;
}

int RuleInput::sort_by(const std::vector<int>& keys, const std::string& libraryPath, int64_t budget,
                       dslib::KbxRunStatus* status) {
  if (keys.empty()) return 0;
  for (int k : keys)
    if (k < 0 || k >= input_->column_count()) return dslib::kResultParameterContent;
  if (!sort_.open(libraryPath)) return dslib::kResultInputRead;
  // Kept in the member before the sort runs, so the destructor unlinks the file even when no
  // sorted sheet comes back.
  workFile_ = dslib::new_sort_work_file();
  sorted_.reset(sort_.sort(*input_, keys, dslib::DataSheet::budget_bytes(budget), 0, workFile_, status));
  return sorted_ ? 0 : dslib::kResultInputRead;
}

}  // namespace rulescan
