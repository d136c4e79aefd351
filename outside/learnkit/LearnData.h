#pragma once
// What every learner of the kit shares: the learning node's "##" parameter
// file, the columns read from a data sheet, the design matrix (numbers
// standardised, categories one-hot) and the target (classes or a number).
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/SplitAt.h"

namespace dslib {
class DataSheet;
}

namespace learnkit {

enum class Weighting { None, Column, Class };

// Every entry of a "##" parameter file by name, whole value.
struct SpecEntries {
  std::map<std::string, std::string> entries;
  // The whole value of an entry; `fallback` when absent.
  std::string value(const std::string& name, const std::string& fallback = "") const;
};

// Reads every entry of a "##" parameter file; false when it cannot be read.
bool readSpecEntries(const std::string& path, SpecEntries& spec);
// The parts of a comma-joined entry; none for an empty text.
inline std::vector<std::string> splitComma(const std::string& text) { return platform::splitItems(text, ','); }

// The entries of a learning node's parameter file.
struct LearnSpec : SpecEntries {
  std::string inputPath;  // "input_qdt_file"
  std::string modelPath;  // "model_qdt_file"
  std::string target;     // "目的変数"
  std::vector<std::string> features;  // "説明変数"
  Weighting weighting = Weighting::None;
  std::string weightColumn;  // "重み列"
  std::vector<std::pair<std::string, double>> classWeights;  // "重みクラス"
  int64_t memoryMB = 0;      // "max_memory"
};

// Reads the parameter file; "" on success, else why it cannot be used.
std::string readLearnSpec(const std::string& path, LearnSpec& spec);

// The entries of a prediction node's parameter file ("##予測") that every
// predictor reads; the others by name.
struct PredictSpec : SpecEntries {
  std::string modelPath;  // "input_mod_file"
  std::string inputPath;  // "input_qdt_file"
  int64_t memoryMB = 0;   // "max_memory"
};
std::string readPredictSpec(const std::string& path, PredictSpec& spec);

// One column of a sheet: numbers, or texts for a string column.
struct RawColumn {
  std::string name;
  int type = 0;  // 1 string, 2 integer, 3 real
  std::vector<double> numbers;
  std::vector<std::string> texts;
  // A string column read by its indices: each row's index into `list`
  // (an index outside it is an empty text), `texts` left empty.
  bool byIndex = false;
  std::vector<int32_t> codes;
  std::vector<std::string> list;
  // The text of row r of a string column.
  const std::string& text(size_t r) const;
  // True when row r holds a missing value: NaN, an infinity (no mean, spread
  // or distance can take it) or an empty text.
  bool missing(size_t r) const;
  // True when row r holds an infinity (a missing value too).
  bool infinite(size_t r) const;
  size_t size() const { return type == 1 ? (byIndex ? codes.size() : texts.size()) : numbers.size(); }
};
// The rows (ascending) in which none of the columns is missing; n rows.
std::vector<int> completeRows(const std::vector<const RawColumn*>& columns, int n);
// How many of the n rows hold an infinity in one of the columns.
int infiniteRows(const std::vector<const RawColumn*>& columns, int n);
// The note that tells a run's user that rows with an infinity were taken as
// rows with a missing value; "" for none.
std::string infiniteNote(int rows);
// Whether a finite value's square fits a double.  A larger one would turn a
// mean, a spread or a distance into an infinity, so no run takes it.
inline bool squareFits(double v) { return !(std::isfinite(v) && !std::isfinite(v * v)); }
// The refusal of a number column holding a finite value whose square does not
// fit a double, naming the column and the value; "" when it holds none.
std::string tooLargeValue(const RawColumn& column);
// The column of that name; false when the sheet has none.  With byIndex a
// string column keeps the sheet's indices instead of a text a row.
bool readColumn(dslib::DataSheet& sheet, const std::string& name, RawColumn& out, bool byIndex = false);
// The same of the column at that place.
bool readColumnAt(dslib::DataSheet& sheet, int column, RawColumn& out, bool byIndex = false);

// An explanatory column in the design: a number standardised by the training
// mean and (population) standard deviation, or a category as one indicator
// per training level.
struct InputColumn {
  std::string name;
  int type = 0;
  double mean = 0, sd = 1;
  std::vector<std::string> levels;
  int width() const { return type == 1 ? static_cast<int>(levels.size()) : 1; }
};

struct Encoder {
  std::vector<InputColumn> columns;
  int width() const;
  // Learns means, deviations and levels from the given rows of the training
  // columns (rows without a missing value).
  void fit(const std::vector<RawColumn>& raw, const std::vector<int>& rows);
  // The same over the rows of the columns without a missing value.
  void fit(const std::vector<RawColumn>& raw);
  // Row-major design matrix of the given rows of the columns (same order as
  // `columns`); an unknown level gives zeros.
  std::vector<double> encode(const std::vector<RawColumn>& raw, const std::vector<int>& rows) const;
  // Every row; a missing value gives NaN or zeros.
  std::vector<double> encode(const std::vector<RawColumn>& raw) const;
  // Every row into out (rows x width, row-major, zeroed here).
  void encode(const std::vector<RawColumn>& raw, double* out) const;
};

// The target: classes in sorted order for a string column, else a number.
struct TargetInfo {
  std::string name;
  int type = 0;
  std::vector<std::string> classes;
  bool isClass() const { return type == 1; }
  // Index of a class; -1 when unknown.
  int classIndex(const std::string& text) const;
};

// Training rows ready for a learner: the sheet's rows without a missing
// value in a used column.
struct Dataset {
  int rows = 0, cols = 0;
  std::vector<double> x;  // rows x cols, row-major
  std::vector<double> y;  // class index or value
  std::vector<double> w;  // row weights
  std::vector<int> sheetRows;  // the sheet row of each row
  int sheetRowCount = 0;       // rows of the sheet, those left out included
  int infiniteRows = 0;        // of those left out, the rows with an infinity
  int leftOut() const { return sheetRowCount - rows; }
  double at(int r, int c) const { return x[static_cast<size_t>(r) * cols + c]; }
};

// The training set of a spec from the sheet: target, design, weights (the
// weight column's values or the class weights, else 1), leaving out the rows
// with a missing value in the target, an explanatory or the weight column.
// "" or the reason.
std::string buildTraining(dslib::DataSheet& sheet, const LearnSpec& spec, TargetInfo& target, Encoder& encoder,
                          Dataset& data);

// The sheet's own column of the target (texts for classes, numbers for a
// number target); null when the sheet has none of that kind.
std::unique_ptr<RawColumn> actualColumn(dslib::DataSheet& sheet, const TargetInfo& target, bool byIndex = false);

// Rows to score: the design of the encoder's columns read by name (rows with
// a missing value in one of them left out), and the target column when the
// sheet has it.  "" or the reason.
std::string buildScoring(dslib::DataSheet& sheet, const TargetInfo& target, const Encoder& encoder, Dataset& data,
                         std::unique_ptr<RawColumn>& targetColumn);

}  // namespace learnkit
