#pragma once
// Sampling: the run object of one call of the sampling export.  It reads the
// sampling node's parameter file, keeps the selected columns of the input
// sheet (in the order of the selection list) and takes the first N rows, every
// k-th row or N rows at random; with key columns the same methods choose among
// the distinct key values and every row of a chosen key is kept.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dslib {
class DataSheet;
class KbxRunStatus;
class StringRemap;
}  // namespace dslib

namespace sampleplug {

enum Method { kFromTop = 1, kFixedInterval = 2, kRandom = 3 };

class Sampling {
 public:
  // Takes over the input sheet (may be null: the input file of the parameter
  // file is read then).  inputUsable: the sheet could be reopened.
  Sampling(dslib::DataSheet* input, bool inputUsable, dslib::KbxRunStatus* status);
  virtual ~Sampling();
  Sampling(const Sampling&) = delete;
  Sampling& operator=(const Sampling&) = delete;

  // 0, or the result code of the failure: 101 for a file that cannot be used
  // (an input column list not fitting the input is written as 9900 first),
  // 102 for values that cannot be applied.
  int read_parameters(const std::string& path);
  // False when the input cannot be read or reduced, or a row cannot be copied.
  bool run();
  // The output sheet, finished, for the caller.
  dslib::DataSheet* take_output();

  // Facts of the parameters read (for tests and messages).
  Method method() const { return method_; }
  int64_t sample_count() const { return count_; }
  int64_t option() const { return option_; }

 private:
  int read_info_form(const std::string& path);
  int read_positional_form(const std::string& path);
  int check_values() const;
  bool load_input();
  struct OutColumn;
  std::vector<OutColumn> lay_out(dslib::StringRemap& remap, bool keepStrings);
  bool new_output(const std::vector<OutColumn>& columns, int64_t rows);
  bool copy_row(int row, const std::vector<OutColumn>& columns, dslib::StringRemap& remap);
  bool row_mode(int64_t rows);
  bool key_mode(int64_t rows);
  bool finish_output(dslib::StringRemap& remap, int64_t taken);
  void progress(double percent);

  std::unique_ptr<dslib::DataSheet> sheet_;  // the input, later the output
  std::unique_ptr<dslib::DataSheet> output_;
  bool inputUsable_;
  dslib::KbxRunStatus* status_;
  std::string inputPath_;
  int columnCount_ = 0;
  std::vector<int> selected_;  // position in the selection list per column, or -1
  std::vector<int> keys_;      // 1 for a key column
  Method method_ = kFromTop;
  int64_t option_ = 0;
  int64_t count_ = 0;
  bool percent_ = false;       // the count is a percentage of the rows
  double percentage_ = 0;
  int64_t memory_ = 0;         // "max_memory", megabytes
  std::vector<char> rowIn_, rowOut_;
};

}  // namespace sampleplug
