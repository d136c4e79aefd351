#pragma once
// PrmItemset: an item set given as text ("column,value,column,value,...",
// 1-based columns) matched against the rows of a transaction.  Shared by the
// interactive-rule and relation-diagram plug-ins.
#include <string>
#include <vector>

#include "plugins/interact/RowScan.h"

namespace rulescan {

class PrmItemset {
 public:
  struct Pair {
    std::string value;
    int column = 0;  // 0-based
    bool matched = false;
  };

  // (number of commas + 1) / 2 pairs; each column number read as an integer
  // (as atoi does) and stored minus 1, each value the text up to the next
  // comma or the end.  An empty text gives no pairs.
  explicit PrmItemset(const std::string& text);
  virtual ~PrmItemset() = default;

  // Marks every pair whose column's text in the row equals its value; marks
  // accumulate until reset.
  void match(const RowTexts& row);
  // Every pair is marked (a set without pairs always holds).
  bool holds() const;
  void reset();
  bool contains(int column, const std::string& text) const;

  const std::vector<Pair>& pairs() const { return pairs_; }

 private:
  std::vector<Pair> pairs_;
};

}  // namespace rulescan
