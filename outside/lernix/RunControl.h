#pragma once
// The three files through which the engine follows a run: the status file
// (progress, a number on the first line), the return-code file
// ("<export>,<code>" on the first line) and the stop file (its removal asks
// the run to stop).
#include <string>
#include <vector>

namespace lernix {

// Return codes of the library.
enum ReturnCode {
  kOk = 0,
  kBadParameterFile = 101,
  kBadData = 103,
  kOutputNotWritten = 109,
  kBadConstraints = 701,
  kColumnMissing = 704,
  kCliqueTooLarge = 705,
  kStopped = 9990,
  kBadArguments = 9993,
  // Refusals of the data, each handed on with the texts naming its cause.
  kTooManyLabels = 710,      // column, most labels
  kDuplicateColumn = 711,    // column name, data file
  kRaggedRows = 712,         // data file, line, its cells, the first line's cells, more such rows
  kNotCsv = 713,             // data file, line
};

class RunControl {
 public:
  // files: status, return code, stop.
  RunControl(const char* exportName, const char* const* files);
  // Writes the progress; false when the stop file is gone.
  bool progress(int percent);
  bool stopAsked() const;
  // Writes the return code (and 100 as progress when it is 0), followed by
  // the texts naming the cause of a refusal; gives code.
  int finish(int code, const std::vector<std::string>& texts = {});

 private:
  std::string exportName_;
  std::string status_, returnCode_, stop_;
  int lastPercent_ = -1;
};

struct DataTable;

// Reads the run's columns of the data file, stopping when the run is asked
// to stop: kOk, kBadData (unreadable, or no complete row) or kStopped.
int readRunData(const std::string& file, const std::vector<int>& columns, DataTable& data, RunControl& control);

// The runs behind the exports; each gives its return code.
int runStructure(const std::string& parameterFile, RunControl& control);
int runTable(int argc, const char* const* argv, RunControl& control);

}  // namespace lernix
