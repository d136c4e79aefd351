#pragma once
// Frequent sequential patterns by pattern growth over each sequence's
// possible end positions: a pattern grows by a new element of one item after
// its earliest end (sequence extension) or by an item added to its last
// element where that element can end (item extension).  Support is the number
// of sequences that hold the pattern; an element never holds two related
// items.
#include <vector>

#include "outside/rulemine/ItemSets.h"

namespace rulemine {

// An element: ascending distinct item ids; a sequence: elements in time order.
using Element = std::vector<int>;
using Sequence = std::vector<Element>;

struct SequencePattern {
  std::vector<Element> elements;
  int count = 0;
  int itemCount() const;
};

// Every pattern of at most maxItems items held by at least minCount sequences.
// Each pattern is paid for before it is kept; the growth stops, with the
// budget exceeded, at the first that does not fit.
std::vector<SequencePattern> frequentSequences(const std::vector<Sequence>& db, const Compatible& compatible,
                                               int minCount, int maxItems, Budget& budget);

struct SequenceRule {
  std::vector<Element> prefix;
  Element last;
  RuleMeasures measures;  // lift and conviction against the last element alone
};
// "<prefix> => <last element>" for every pattern of two or more elements that
// meets the thresholds; ordered by support, then confidence, descending.  Each
// kept rule is paid for as ruleBytes of its items; stops, with the budget
// exceeded, at the first that does not fit.
std::vector<SequenceRule> sequenceRules(const std::vector<SequencePattern>& patterns, int n, const Thresholds& t,
                                        Budget& budget, const std::vector<int64_t>& itemBytes);

}  // namespace rulemine
