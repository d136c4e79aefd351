#pragma once
// What the clustering stand-ins share: the clustering node's "##" parameter
// file, the rows of the chosen columns (numbers as read or z-scored, strings
// one-hot, through the learning kit's encoder), the distance measures between
// rows, and the result sheet: the input rows with columns added.
#include <Eigen/Core>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/learnkit/LearnData.h"

namespace dslib {
class DataSheet;
}

namespace clusterkit {

// Rows x columns, row-major, so that a row is one contiguous block.
using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// The entries every clustering node's parameter file carries.
struct ClusterSpec : learnkit::SpecEntries {
  std::string inputPath;             // "input_qdt_file"
  std::vector<std::string> columns;  // "対象列名"
  bool normalise = false;            // "規格化オプション" = "規格化"
  std::string distance;              // "距離計算方法"
  int64_t memoryMB = 0;              // "max_memory"
};
// Reads the parameter file; "" or why it cannot be used.
std::string readClusterSpec(const std::string& path, ClusterSpec& spec);

// The rows of the spec's columns from the sheet, leaving out every row with a
// missing value (NaN, an infinity, an empty text) in one of them, so that no
// missing value enters a mean, a spread or a distance; `kept` gets the sheet
// row of each row of x, `infinite` (when given) how many rows were left out
// for an infinity.  A number whose square does not fit a double is refused.
// "" or the reason.
std::string buildRows(dslib::DataSheet& sheet, const ClusterSpec& spec, Matrix& x, std::vector<int>& kept,
                      int* infinite = nullptr);

// A whole-number entry at least `min`; false when it is not one.
bool wholeEntry(const ClusterSpec& spec, const std::string& name, int64_t min, int64_t& out);
// A number entry; false when it is not one.
bool numberEntry(const ClusterSpec& spec, const std::string& name, double& out);
// The seed of "乱数の初期値": "自動" (or none) the clock.
uint32_t seedEntry(const ClusterSpec& spec);

// Distances between two rows.
enum class Metric { Euclid, Manhattan, Cosine };
double distance(Metric m, const double* a, const double* b, int d);

// A column added to the result: integers or reals.
struct AddedColumn {
  std::string name;
  int type = 2;  // 2 integer, 3 real
  std::vector<double> values;
};
// The value of a row left out of a run: NaN in a real column; an integer
// column holds no missing value, so it takes kNotClustered.
inline constexpr int kNotClustered = -1;
// The column's values per kept row spread over all `rows` sheet rows, the
// rows left out given the missing value of the column's type.
AddedColumn spreadOver(const AddedColumn& column, const std::vector<int>& kept, int rows);
// The input's rows (every column, string lists kept) followed by the added
// columns; null when the sheet cannot be made.  An added column named like
// a column before it (an input column named "クラスター") is suffixed, each
// renaming added to notes as a line for the message window.
dslib::DataSheet* withColumns(dslib::DataSheet& input, const std::vector<AddedColumn>& added, int64_t memoryMB,
                              std::vector<std::string>* notes = nullptr);

// The name of the cluster column of every result.
inline constexpr const char* kClusterColumn = "クラスター";

}  // namespace clusterkit
