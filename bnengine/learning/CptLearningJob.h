#pragma once
// Reads the result file of the learning library's table learning and writes
// its probabilities and information value into a node's table.
#include <string>
#include <vector>

#include "bnengine/com/ComTypes.h"

namespace bn {

class NetNode;

class CptLearningJob {
 public:
  // Reads the file of a node with parentCount parents: the header (parent
  // names, then state labels), the probability rows and the last
  // information line ("key=value"; a line without "=" is skipped).
  cvapi::HRESULT readResult(const std::string& fileName, int parentCount, double* infoValue);
  // Sets the cells the rows name (columns matched by parent name and state
  // label) and writes infoValue (the shortest text that reads back as the same double) under the table's first "info_" key.
  void apply(NetNode& node, double infoValue) const;

  const std::string& errorText() const { return errorText_; }

 private:
  struct Row {
    std::vector<std::string> parentLabels;
    std::vector<double> probabilities;
  };
  std::vector<std::string> parentColumns_;
  std::vector<std::string> stateColumns_;
  std::vector<Row> rows_;
  std::string errorText_;
};

}  // namespace bn
