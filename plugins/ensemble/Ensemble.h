#pragma once
// Ensemble weights and predictions over the output files of several models.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace dslib {
class DataSheet;
}

namespace ensemble {

// A cell that cannot be read: what() names its row and column.  The
// weights and the prediction end on it, never taking it as 0 or "".
struct UnreadCell : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The text of a cell: strings as they stand, integers "%d", reals "%g".
std::string cellText(dslib::DataSheet& sheet, int row, int column);
// A numeric cell as a double (0 for a string column).
double cellNumber(dslib::DataSheet& sheet, int row, int column);
// Both throw UnreadCell for a cell that cannot be read.

// Computes one weight per model from a weight parameter file and writes the
// weight file.  Messages of the solver steps, and of a cell that cannot be
// read (no weight file then), go to standard output.
void buildWeights(const std::string& parameterFile, const std::string& weightFile,
                  const std::string& solverFolder, int64_t memory);

struct PredictionRequest {
  std::string weightFile, resultFile, matrixFile, modelBase, modelKind;
  int modelCount = 0;
  std::string rootDir;
  int64_t memory = 0;
  std::string sourceDataFile;
  int outputMode = 0;
  bool detail = false;
  // The prediction column of every model (negative counts from the end).
  std::vector<int> predictionColumns;
};

// 0 success, 1 weight file missing or empty or a cell that cannot be read
// (told on standard output), 2 bad model count or weights.
int makePrediction(const PredictionRequest& request);
// Model k's data file: "<base><k>.qdt".
std::string modelFileName(const std::string& base, int k);

// The base of the output names: the target column's name without ".Data"
// (or its ".目的変数" ending), else without its last 9 bytes.
std::string outputBaseName(const std::string& targetName);

}  // namespace ensemble
