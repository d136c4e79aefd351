#pragma once
// DataDiv: divides the rows of the input data sheet at random into two output
// sheets in the ratio A:B.  Without key columns the sizes of the two parts are
// fixed exactly in advance; with key columns every row of a key goes to the
// same part and the ratio applies to the distinct keys.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dslib {
class DataSheet;
class KbxRunStatus;
class StringRemap;
}  // namespace dslib

namespace splitplug {

class DataDiv {
 public:
  // Takes over the input sheet (may be null: the input file of the parameter
  // file is read then).  inputUsable: the sheet could be reopened.
  DataDiv(dslib::DataSheet* input, bool inputUsable, dslib::KbxRunStatus* status);
  virtual ~DataDiv();
  DataDiv(const DataDiv&) = delete;
  DataDiv& operator=(const DataDiv&) = delete;

  // 0, 101 for a file that cannot be used, 102 for a ratio that cannot be
  // applied (a negative part, or both parts 0).
  int read_parameters(const std::string& path);
  // False when the input cannot be read or a row cannot be copied.
  bool divide();
  // After a failed divide: why a sheet's write was refused, empty when none
  // was.
  std::string write_failure() const;
  // The errno of that write; 0 when none is known.
  int write_refusal() const;
  // Output sheet 0 or 1, finished, for the caller.
  dslib::DataSheet* take_output(int part);

  double part_a() const { return a_; }
  double part_b() const { return b_; }

 private:
  int read_info_form(const std::string& path);
  int read_positional_form(const std::string& path);
  bool load_input();
  bool create_outputs(int rows1, int rows2);
  bool append(int part, dslib::StringRemap* remaps);
  bool plain_division(dslib::StringRemap* remaps);
  bool keyed_division(dslib::StringRemap* remaps);
  double share_a() const { return a_ / (a_ + b_); }
  double share_b() const { return b_ / (a_ + b_); }

  dslib::KbxRunStatus* status_;
  std::unique_ptr<dslib::DataSheet> out_[2];
  std::unique_ptr<dslib::DataSheet> input_;
  bool inputUsable_;
  std::string inputPath_;
  int columnCount_ = 0;
  std::vector<int> keys_;  // 1 for a key column
  double a_ = 0;
  double b_ = 0;
  int64_t memory_ = 0;  // M
  int64_t rows_ = 0;    // R
  int64_t rowsOf_[2] = {0, 0};
  std::vector<char> record_;
};

}  // namespace splitplug
