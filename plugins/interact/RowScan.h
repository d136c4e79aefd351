#pragma once
// What the interactive-rule and relation-diagram plug-ins share: the texts of
// a row, the walk over the rows as transactions, the line-per-value parameter
// file and the input sheet with its copy sorted by the key columns.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/dslib/SortCall.h"

namespace dslib {
class DataSheet;
class KbxRunStatus;
}  // namespace dslib

namespace rulescan {

// The texts of one row: a string cell gives its text, an integer cell its
// value in decimal; a real cell gives no text and equals nothing.
class RowTexts {
 public:
  int size() const { return static_cast<int>(texts_.size()); }
  bool has_text(int column) const { return column >= 0 && column < size() && textual_[column]; }
  // The text of the column; empty for a real cell or a column outside the row.
  const std::string& text(int column) const;
  bool equals(int column, const std::string& value) const {
    return has_text(column) && texts_[column] == value;
  }

 private:
  friend class RowReader;
  std::vector<std::string> texts_;
  std::vector<char> textual_;
};

class RowReader {
 public:
  explicit RowReader(dslib::DataSheet& sheet);
  // False when the row, or a text of it, cannot be read.
  bool read(int row, RowTexts& out);
  // After a false read: the column whose text could not be read, -1 for
  // the row.
  int failed_column() const { return failedColumn_; }

 private:
  dslib::DataSheet& sheet_;
  std::vector<char> bytes_;
  int failedColumn_ = -1;
};

// Walks the rows as transactions.  Without key columns each row is one
// transaction, numbered by its row index; with key columns the adjacent rows
// whose key texts are equal column by column form one, numbered from 1.
// onRow runs for every row, onEnd after the last row of each transaction.
// Every `progressEvery` rows the progress goes up by 1.  Gives the number of
// transactions, or -1 when a row or a text of it cannot be read (told on
// the status object, by its row and column).
int walk_transactions(dslib::DataSheet& sheet, const std::vector<int>& keys, int progressEvery,
                      dslib::KbxRunStatus* status, const std::function<void(const RowTexts&)>& onRow,
                      const std::function<void(int)>& onEnd);

// The frame of a rule export: timing started and the first progress step
// taken, the body run, a memory shortage ending the process with its message,
// and the body's result code written.
void run_rule_export(dslib::KbxRunStatus* status, double firstStep, const std::function<int()>& body);

// The lines of a parameter file (CR LF or LF; bytes that are not UTF-8 taken
// as CP932); nullopt when it cannot be opened.
std::optional<std::vector<std::string>> read_parameter_lines(const std::string& path);
// Comma-separated integers (read as atoi does), each minus 1; empty for an
// empty text.
std::vector<int> int_list_minus_one(const std::string& text);
// The 0-based key columns of a key list: none when its first value is below 0.
std::vector<int> key_columns(const std::vector<int>& list);

// The input sheet of a rule run and its copy sorted by the key columns.  The
// sheet of slot 0 stays the caller's; a sheet read from a file, the sorted
// copy and the sort's work file go with this object.
class RuleInput {
 public:
  RuleInput() = default;
  RuleInput(const RuleInput&) = delete;
  RuleInput& operator=(const RuleInput&) = delete;
  ~RuleInput();

  // Slot 0's sheet reopened, or a new sheet with the budget read from the
  // file; false when neither can be had.
  bool open(intptr_t slot, const std::string& path, int64_t budget);
  // With key columns, sorts through `dsSort` of the library.  0, or the
  // result code: 102 for a key column outside the sheet, 103 when the library
  // or its entry is missing or no sorted sheet comes back.
  int sort_by(const std::vector<int>& keys, const std::string& libraryPath, int64_t budget,
              dslib::KbxRunStatus* status);
  // The sorted copy when there is one, else the input.
  dslib::DataSheet& sheet() { return sorted_ ? *sorted_ : *input_; }

 private:
  std::unique_ptr<dslib::DataSheet> owned_;
  dslib::DataSheet* input_ = nullptr;
  dslib::SortCall sort_;  // declared before the copy: the copy's code lives in the library
  std::unique_ptr<dslib::DataSheet> sorted_;
  std::string workFile_;
};

}  // namespace rulescan
