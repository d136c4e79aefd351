#pragma once
// One run of the lift-chart plug-in over a scored sheet: a column of actual
// classes and one score column per class; for every class the rows are sorted
// by its score and the lift, gain and ROC sheets filled.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/dslib/SortCall.h"

namespace dslib {
class DataSheet;
class KbxRunStatus;
}  // namespace dslib

namespace lift {

class LiftChart {
 public:
  // The slots as the caller gives them: [0] the scored sheet or null, [1] the
  // memory budget, [2] the layout flag, [3] the column position.
  LiftChart(const intptr_t* slots, dslib::KbxRunStatus* status);
  ~LiftChart();
  LiftChart(const LiftChart&) = delete;
  LiftChart& operator=(const LiftChart&) = delete;

  // The result code; on success the three result sheets can be taken.
  int run(const std::string& scoredFile, const std::string& sortArgument);
  dslib::DataSheet* take_lift() { return lift_.release(); }
  dslib::DataSheet* take_gain() { return gain_.release(); }
  dslib::DataSheet* take_roc() { return roc_.release(); }
  // After a run that failed with kResultOutputWrite: the result sheet that
  // could not keep its cells (its last_write_failure says why when the disk
  // refused its row store), or null.
  const dslib::DataSheet* refused_sheet() const { return refused_; }

  // The name of the x column: "x", or "x<random number>" when a class is
  // called "x" (drawn until it names no class).
  static std::string x_column_name(const std::vector<std::string>& classes);

 private:
  int open_working_sheet(const std::string& scoredFile);
  int read_classes();
  int make_result_sheets();
  // The column's cells from the first row on, rows_ + 1 of them; false (the
  // sheet kept as the refused one) when the sheet cannot keep them.
  bool put_column(dslib::DataSheet& sheet, int column, const std::vector<double>& values);
  bool finish_result_sheets();
  int fill_class(int a, const std::string& sortFile);
  void progress(double value);
  void add_progress(double step);
  // Tells that the cell (row from 0) of the sheet, the input or its copy
  // sorted by a score, could not be read; kResultInputRead.
  int unread(const dslib::DataSheet& sheet, int row, int column, bool sorted = false);

  dslib::KbxRunStatus* status_;
  dslib::DataSheet* given_;  // slot 0's sheet, the caller's after a success
  int64_t budget_;
  int classColumn_, firstScore_;
  int rows_ = 0, classes_ = 0;
  std::vector<std::string> names_;  // [0] the x column, then the classes
  std::vector<int> codeOfClass_;    // the class's code in the actual-class list, or -1
  std::vector<int> rowsOfCode_;
  std::unique_ptr<dslib::DataSheet> owned_;  // the sheet read from the file
  dslib::DataSheet* working_ = nullptr;
  dslib::SortCall sort_;  // declared before the sheets its code made
  std::unique_ptr<dslib::DataSheet> lift_, gain_, roc_;
  const dslib::DataSheet* refused_ = nullptr;
};

}  // namespace lift
