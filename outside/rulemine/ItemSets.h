#pragma once
// Frequent item sets and association rules over transactions of item ids.
// Apriori: level k's candidates join two frequent sets of level k - 1 that
// share all but their last item and survive when every subset of size k - 1
// is frequent; each is counted by intersecting the row lists of the joined
// set and the added item.  A set never holds two items the caller calls
// related (an item and one of its ancestors).
#include <cstdint>
#include <functional>
#include <vector>

namespace rulemine {

// The memory a miner may still take, in bytes.  Each part is paid for before
// it is made; a part that does not fit is not made, and the budget stays
// exceeded, so that the run is refused instead of building on.
class Budget {
 public:
  explicit Budget(int64_t bytes) : left_(bytes) {}
  bool pay(int64_t bytes) {
    if (exceeded_ || bytes > left_) return exceeded_ = true, false;
    left_ -= bytes;
    return true;
  }
  // Bytes of parts given up again.
  void refund(int64_t bytes) { left_ += bytes; }
  bool exceeded() const { return exceeded_; }

 private:
  int64_t left_;
  bool exceeded_ = false;
};

// Transactions: each a sorted list of distinct item ids (0 .. itemCount - 1).
using Transactions = std::vector<std::vector<int>>;
// Whether two items may stand in one set.
using Compatible = std::function<bool(int, int)>;

struct FrequentSet {
  std::vector<int> items;  // ascending
  int count = 0;           // transactions holding every item
};

// The smallest count meeting a minimum support in percent of n transactions
// (at least 1).
int minimumCount(double minSupportPercent, int n);

// Every set of at most maxLength items held by at least minCount transactions,
// level by level, each level in ascending order of its items.  Stops, with
// the budget exceeded, at the first set or row list that does not fit.
std::vector<FrequentSet> frequentSets(const Transactions& transactions, int itemCount, const Compatible& compatible,
                                      int minCount, int maxLength, Budget& budget);

struct RuleMeasures {
  double support = 0;     // percent of the transactions holding premise and conclusion
  double confidence = 0;  // percent of the premise's transactions holding the conclusion
  double lift = 0;
  double conviction = 0;  // infinite at 100 % confidence
};
// The measures of a rule from the counts of the whole set, the premise and the
// conclusion among n transactions.
RuleMeasures measuresOf(int both, int premise, int conclusion, int n);

struct Thresholds {
  double support = 0, confidence = 0, lift = 0, conviction = 0;  // support, confidence in percent
  bool passes(const RuleMeasures& m) const;
};

struct ItemRule {
  std::vector<int> premise, conclusion;
  RuleMeasures measures;
};
// What a kept rule costs: its own bytes and, per item, `itemBytes[item]` (what
// the caller builds from it, such as the item's text in the answer).
int64_t ruleBytes(const std::vector<int>& items, const std::vector<int64_t>& itemBytes);

// Every rule A => B of a frequent set of two or more items (A, B non-empty,
// disjoint, together the set) that meets the thresholds; ordered by support,
// then confidence, descending.  Each kept rule is paid for by ruleBytes;
// stops, with the budget exceeded, at the first that does not fit.
std::vector<ItemRule> associationRules(const std::vector<FrequentSet>& sets, int n, const Thresholds& t,
                                       Budget& budget, const std::vector<int64_t>& itemBytes);

}  // namespace rulemine
