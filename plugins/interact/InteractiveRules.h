#pragma once
// One run of the interactive-rule plug-in: for a fixed premise and conclusion,
// every candidate item (one value of one candidate column) is counted over
// the transactions, and the extended rules "premise + item => conclusion"
// that meet the minimums are written to the rule file, best first.
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/interact/ItemSet.h"
#include "plugins/interact/ItemTable.h"

namespace dslib {
class DataSheet;
class KbxRunStatus;
}  // namespace dslib

namespace interact {

// The line-per-value parameter file.
struct Parameters {
  std::string inputFile;   // read when slot 0 is empty
  std::string ruleFile;
  std::vector<int> codes;  // per column, minus 1: -1 candidate, >= 0 candidate with that parent, else none
  std::vector<int> keys;   // key list, minus 1
  double minSupport = 0, minConfidence = 0, minLift = 0, minConviction = 0;
  int maxRules = 0;
  std::string premise, conclusion;
  int64_t budget = 0;
};

// 0, or 101 when the file cannot be opened.  Lines the file lacks are empty.
int read_parameters(const std::string& path, Parameters& p);

class InteractiveRules {
 public:
  InteractiveRules(const Parameters& p, dslib::KbxRunStatus* status);

  // Counts the items over the sheet; key columns (0-based) make transactions
  // of adjacent rows and are never candidates.  Gives the number of
  // transactions, or -1 when a row cannot be read.
  int count(dslib::DataSheet& sheet, const std::vector<int>& keys);
  // Rates the items, writes the rule file and gives the result code.
  int evaluate_and_write();

  const Hashtable& items() const { return table_; }

 private:
  bool is_candidate(int column) const;
  void count_row(const rulescan::RowTexts& row, int transaction, bool conclusionHolds);
  void mark_rule_items();
  bool skipped(const VItem* item) const;

  const Parameters& p_;
  dslib::KbxRunStatus* status_;
  rulescan::PrmItemset premise_, conclusion_;
  Hashtable table_;
  std::vector<char> candidate_;  // per column
  std::vector<VItem*> rowItems_;  // per column: the item of the row being counted
  int conclusionCount_ = 0;       // B
  int transactions_ = 0;          // N
};

}  // namespace interact
