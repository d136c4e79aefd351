#pragma once
// One run of the relation-diagram plug-in: in which transactions each item set
// holds, and for every ordered pair of item sets the support, confidence,
// lift and conviction of the rule from the first to the second, written as a
// diagram file.
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/interact/ItemSet.h"

namespace dslib {
class DataSheet;
class KbxRunStatus;
}  // namespace dslib

namespace diagram {

struct Parameters {
  std::string inputFile;  // read when slot 0 is empty
  std::string diagramFile;
  std::vector<int> keys;  // key list, minus 1
  double minSupport = 0, minConfidence = 0, minLift = 0, minConviction = 0;
  int64_t budget = 0;
  std::vector<std::string> itemSets;  // up to the first empty line
};

// 0, or 101 when the file cannot be opened.
int read_parameters(const std::string& path, Parameters& p);

// An item set with the ascending numbers of the transactions in which it held.
class DiagramItemset : public rulescan::PrmItemset {
 public:
  explicit DiagramItemset(const std::string& text) : PrmItemset(text) {}
  // After a transaction: its number is recorded when the set holds.
  void record(int transaction) {
    if (holds()) transactions_.push_back(transaction);
  }
  int count() const { return static_cast<int>(transactions_.size()); }
  // "<column>-<value>" per pair (1-based column), joined by "&".
  std::string label() const;
  // The number of transactions in which both sets held.
  int common(const DiagramItemset& other) const;

 private:
  std::vector<int> transactions_;
};

// The four values of the rule from a set held c_i times to one held c_j
// times, both together d times, over n transactions; all 0 when a minimum
// fails.
struct RuleCell {
  double support = 0, confidence = 0, lift = 0, conviction = 0;
};
RuleCell rate_rule(int n, int ci, int cj, int d, const Parameters& p);

// Counts the item sets over the sheet (rows, or transactions of adjacent rows
// with equal key texts); the number of rows or transactions, -1 when a row
// cannot be read.
int count_item_sets(dslib::DataSheet& sheet, const std::vector<int>& keys, std::vector<DiagramItemset>& sets,
                    dslib::KbxRunStatus* status);

// Writes the diagram file; the result code.
int write_diagram(const std::string& path, int n, const std::vector<DiagramItemset>& sets, const Parameters& p,
                  dslib::KbxRunStatus* status);

}  // namespace diagram
