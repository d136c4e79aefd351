/*
 * Fills the lift, gain and ROC sheets from a scored sheet. run opens the working sheet, reads the
 * classes, creates the result sheets, and then for each class sorts a copy by its score, computes
 * the curves and writes that class's columns. The steps hand on row and class counts, names and
 * codes through members, so none can move ahead of the one that sets what it reads. A step that
 * gives a nonzero code ends the run, with a cell that could not be read told on the status object
 * first.
 */
#include "plugins/lift/LiftChart.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "platform/CRand.h"
#include "plugins/dslib/CellRead.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/lift/LiftCurves.h"

using dslib::DataSheet;

namespace lift {

LiftChart::LiftChart(const intptr_t* slots, dslib::KbxRunStatus* status)
    : status_(status),
      given_(reinterpret_cast<DataSheet*>(slots[0])),
      budget_(DataSheet::budget_bytes(slots[1])) {
  // The flag moves the two columns in opposite directions. Position 5 gives class column 5 and
  // first score column 8 without it, 4 and 9 with it.
  const bool shifted = slots[2] != 0;
  const int position = static_cast<int>(slots[3]);
  classColumn_ = shifted ? position - 1 : position;
  firstScore_ = shifted ? position + 4 : position + 3;
}

LiftChart::~LiftChart() = default;

void LiftChart::progress(double value) {
  if (status_) status_->set_progress(value);
}

void LiftChart::add_progress(double step) {
  if (status_) status_->add_progress(step);
}

int LiftChart::unread(const DataSheet& sheet, int row, int column, bool sorted) {
  const std::string source = sorted ? "スコア順に並べ替えた入力データ" : "入力データ";
  if (status_) status_->put_message_format("%s", dslib::cellReadFailure(source, sheet, row, column).c_str());
  return dslib::kResultInputRead;
}

std::string LiftChart::x_column_name(const std::vector<std::string>& classes) {
  auto taken = [&](const std::string& name) { return std::find(classes.begin(), classes.end(), name) != classes.end(); };
  std::string name = "x";
  if (!taken(name)) return name;
  // Seeded with the time in seconds, so the drawn name can differ from one run to the next.
  platform::CRand random(static_cast<uint32_t>(std::time(nullptr)));
  do {
    name = "x" + std::to_string(random.next());
  } while (taken(name));
  return name;
}

int LiftChart::open_working_sheet(const std::string& scoredFile) {
  if (given_) {
    // The working sheet gets half the budget and each of the three result sheets a quarter: of
    // 800, 400 and 200 each.
    if (!given_->reopen() || !given_->set_memory(budget_ / 2)) return dslib::kResultInputRead;
    working_ = given_;
    return 0;
  }
  owned_ = std::make_unique<DataSheet>();
  owned_->set_memory(budget_ / 2);
  if (scoredFile.empty() || !owned_->read_from_binary_file(scoredFile)) return dslib::kResultInputRead;
  working_ = owned_.get();
  return 0;
}

int LiftChart::read_classes() {
  DataSheet& s = *working_;
  if (classColumn_ < 0 || classColumn_ >= s.column_count() || s.column_type(classColumn_) != dslib::kStringColumn)
    return dslib::kResultNoResult;
  rows_ = s.row_count();
  // Every column from the first score column to the last counts as a class, named after its
  // column: 10 columns with the first score at 8 give 2 classes. The max only keeps a negative
  // position out of the subtraction; the next line refuses it.
  classes_ = s.column_count() - std::max(firstScore_, 0);
  if (firstScore_ < 0 || classes_ < 1) return dslib::kResultNoResult;  // no score column
  std::vector<std::string> classNames;
  for (int a = 0; a < classes_; ++a) classNames.push_back(s.column_name(firstScore_ + a));
  names_.assign(1, x_column_name(classNames));
  names_.insert(names_.end(), classNames.begin(), classNames.end());

  const int codes = s.string_count(classColumn_);
  codeOfClass_.assign(classes_, -1);
  // Column name and list text must match exactly, and the first matching code is taken. A class
  // left at -1 occurs in no row, and fill_class gives it zero curves without sorting.
  for (int a = 0; a < classes_; ++a)
    for (int code = 0; code < codes; ++code) {
      const std::optional<std::string> text = dslib::readListText(s, classColumn_, code);
      if (!text) {
        if (status_)
          status_->put_message_format("%s", dslib::listTextFailure("入力データ", s, classColumn_, code).c_str());
        return dslib::kResultInputRead;
      }
      if (classNames[a] == *text) {
        codeOfClass_[a] = code;
        break;
      }
    }
  rowsOfCode_.assign(codes, 0);
  for (int r = 0; r < rows_; ++r) {
    int32_t code = -1;
    if (!s.get_int_cell(r, classColumn_, &code)) return unread(s, r, classColumn_);
    // A code outside the list is counted for no class, but its row still counts in rows_.
    if (code >= 0 && code < codes) ++rowsOfCode_[code];
  }
  return 0;
}

int LiftChart::make_result_sheets() {
  auto sheet = [&](const std::vector<std::string>& names) {
    auto s = std::make_unique<DataSheet>();
    s->set_memory(budget_ / 4);
    s->create(static_cast<int>(names.size()), names,
              std::vector<int32_t>(names.size(), dslib::kRealColumn), rows_ + 1);
    return s;
  };
  lift_ = sheet(names_);
  gain_ = sheet(names_);
  std::vector<std::string> rocNames;
  for (int a = 1; a <= classes_; ++a) {
    rocNames.push_back(names_[a] + ".FP");
    rocNames.push_back(names_[a] + ".TP");
  }
  roc_ = sheet(rocNames);
  // Point 0 stands before the first row, hence rows_ + 1 cells. With 4 rows x is 0, 25, 50, 75,
  // 100; with none the loop is skipped and the single 0 remains. The ROC sheet has no x column.
  std::vector<double> x(rows_ + 1, 0.0);
  for (int k = 1; k <= rows_; ++k) x[k] = static_cast<double>(k) / rows_ * 100;
  return put_column(*lift_, 0, x) && put_column(*gain_, 0, x) ? 0 : dslib::kResultOutputWrite;
}

bool LiftChart::put_column(DataSheet& sheet, int column, const std::vector<double>& values) {
  if (sheet.set_column_values(column, 0, rows_ + 1, values.data())) return true;
  // Points into a sheet this object owns, so the caller must read the reason before the LiftChart
  // is destroyed.
  refused_ = &sheet;
  return false;
}

bool LiftChart::finish_result_sheets() {
  for (DataSheet* sheet : {lift_.get(), gain_.get(), roc_.get()})
    if (!sheet->finish()) {
      refused_ = sheet;
      return false;
    }
  return true;
}

namespace {

// Nothing when the cell cannot be read.
std::optional<double> numberIn(DataSheet& s, int row, int column) {
  if (s.column_type(column) == dslib::kStringColumn) return 0.0;  // a text score ranks no row above another
  return dslib::readNumberCell(s, row, column);
}

}  // namespace

int LiftChart::fill_class(int a, const std::string& sortFile) {
  Curves curves;
  const int code = codeOfClass_[a];
  // This path skips the sort but adds the same 10 progress in total as a sorted class.
  if (code < 0 || rows_ == 0) {
    add_progress(5);
    curves = zero_curves(rows_);
  } else {
    const int scoreColumn = firstScore_ + a;
    // The copy lives only in this block, so it is released before the next class sorts through the
    // same file.
    std::unique_ptr<DataSheet> sorted(sort_.sort(*working_, {scoreColumn}, budget_, 1, sortFile, status_));
    // The vectors below and the result columns are sized by rows_, so a copy with another row
    // count cannot be used.
    if (!sorted || sorted->row_count() != rows_) return dslib::kResultInputRead;
    add_progress(5);
    std::vector<double> scores(rows_);
    std::vector<char> positive(rows_);
    for (int r = 0; r < rows_; ++r) {
      int32_t c = -1;
      if (!sorted->get_int_cell(r, classColumn_, &c)) return unread(*sorted, r, classColumn_, true);
      positive[r] = c == code;
      const std::optional<double> score = numberIn(*sorted, r, scoreColumn);
      if (!score) return unread(*sorted, r, scoreColumn, true);
      scores[r] = *score;
    }
    curves = class_curves(scores, positive, rowsOfCode_[code]);
  }
  // Column 0 of lift and gain is x, so class a goes to a + 1; in the ROC sheet it takes a pair.
  // Class 1 fills column 2 of lift and gain, and columns 2 and 3 of ROC.
  if (!put_column(*lift_, a + 1, curves.lift) || !put_column(*gain_, a + 1, curves.gain) ||
      !put_column(*roc_, 2 * a, curves.falsePositive) || !put_column(*roc_, 2 * a + 1, curves.truePositive))
    return dslib::kResultOutputWrite;
  add_progress(5);
  return 0;
}

int LiftChart::run(const std::string& scoredFile, const std::string& sortArgument) {
  if (status_) status_->start_timing();
  if (const int code = open_working_sheet(scoredFile)) return code;
  progress(1);
  if (const int code = read_classes()) return code;
  progress(2);
  if (const int code = make_result_sheets()) return code;
  progress(3);
  // Split at the first comma, so a further comma stays in the library path.
  const size_t comma = sortArgument.find(',');
  if (comma == std::string::npos) return dslib::kResultParameterContent;
  const std::string sortFile = sortArgument.substr(0, comma);
  if (!sort_.open(sortArgument.substr(comma + 1))) return dslib::kResultLibraryLoad;
  progress(4);
  for (int a = 0; a < classes_; ++a)
    if (const int code = fill_class(a, sortFile)) return code;
  // When the sheet came from a file, working_ must not be used after this; a sheet given by the
  // caller is untouched.
  owned_.reset();
  return finish_result_sheets() ? dslib::kResultSuccess : dslib::kResultOutputWrite;
}

}  // namespace lift
