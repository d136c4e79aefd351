/*
 * Finds the item sequences shared by enough input sequences and turns them into rules that predict
 * a last element from those before it. Growth works depth first: a pattern carries the places
 * where it can end in each sequence that holds it, and those places yield its extensions. Each
 * list of places holds one entry per sequence, so its length is the pattern's count. The rule step
 * looks up the counts of a pattern's parts among the patterns found, so it needs the complete list
 * from a growth that stayed within the budget.
 */
#include "outside/rulemine/Sequences.h"

#include <algorithm>
#include <map>

#include "outside/learnkit/RunSteps.h"

namespace rulemine {

int SequencePattern::itemCount() const {
  int n = 0;
  for (const auto& e : elements) n += static_cast<int>(e.size());
  return n;
}

namespace {

// The positions in one sequence where the pattern's last element can stand
// with the rest of the pattern before it (ascending).
struct Projection {
  int sequence = 0;
  std::vector<int> ends;
};
using Projections = std::vector<Projection>;

// Looks just at the last entry, so calls for one item must come in order of sequence and then of
// position; otherwise a sequence would get two entries and be counted twice.
void addEnd(Projections& list, int sequence, int position) {
  if (list.empty() || list.back().sequence != sequence) list.push_back({sequence, {}});
  if (list.back().ends.empty() || list.back().ends.back() != position) list.back().ends.push_back(position);
}

// Projections gathered per item for one pattern's extensions; only the items
// touched are visited and cleared.
class Buckets {
 public:
  explicit Buckets(int items) : lists_(items) {}
  void add(int item, int sequence, int position) {
    if (lists_[item].empty()) touched_.push_back(item);
    addEnd(lists_[item], sequence, position);
  }
  // The touched items in ascending order with their projections, handed over.
  std::vector<std::pair<int, Projections>> take() {
    std::sort(touched_.begin(), touched_.end());
    std::vector<std::pair<int, Projections>> out;
    out.reserve(touched_.size());
    // The lists are moved out and the slots emptied, so nested growth can reuse the buckets while
    // the caller walks its own result.
    for (int x : touched_) out.emplace_back(x, std::move(lists_[x])), lists_[x].clear();
    touched_.clear();
    return out;
  }

 private:
  std::vector<Projections> lists_;
  std::vector<int> touched_;
};

class Growth {
 public:
  Growth(const std::vector<Sequence>& db, const Compatible& compatible, int minCount, int maxItems, int items,
         Budget& budget)
      : db_(db), compatible_(compatible), minCount_(minCount), maxItems_(maxItems), buckets_(items), budget_(budget) {}

  void grow(SequencePattern& pattern, int items, const Projections& projections) {
    if (budget_.exceeded()) return;
    if (items > 0) {
      // The pattern kept (in a vector that may hold twice its size) and its entry among the known counts.
      const int64_t bytes = 3 * static_cast<int64_t>(sizeof(SequencePattern) + 32) +
                            static_cast<int64_t>(pattern.elements.size()) * (sizeof(Element) + 32) * 2 + 8 * items;
      if (!budget_.pay(bytes)) return;
      pattern.count = static_cast<int>(projections.size());
      out.push_back(pattern);
    }
    // The limit counts items over all elements, not elements: (a,b)(c) has length 3.
    if (items >= maxItems_) return;
    // Sequence extensions: an item in any element after the earliest end.
    for (const auto& p : projections) {
      const Sequence& s = db_[p.sequence];
      // The earliest end is enough, as whatever follows a later end follows it too: with ends {1,
      // 4} in six elements, positions 2 to 5 are searched.
      for (int j = p.ends.front() + 1; j < static_cast<int>(s.size()); ++j)
        for (int x : s[j]) buckets_.add(x, p.sequence, j);
    }
    auto firstItems = buckets_.take();
    long long done = 0;
    for (auto& [x, list] : firstItems) {
      // the patterns are grown from each first item in turn
      if (items == 0) learnkit::runStep(10, 90, done++, static_cast<long long>(firstItems.size()));
      // An extension is never held by more sequences than the pattern it grew from, so everything
      // below an infrequent one can be skipped.
      if (static_cast<int>(list.size()) < minCount_) continue;
      pattern.elements.push_back({x});
      grow(pattern, items + 1, list);
      pattern.elements.pop_back();
    }
    // The empty starting pattern has no last element to add an item to.
    if (items == 0) return;
    // Item extensions: a larger item in an element where the last one ends.
    const Element last = pattern.elements.back();
    for (const auto& p : projections) {
      const Sequence& s = db_[p.sequence];
      // Here all ends are needed: in (1)(1,2) the pattern (1) ends at 0 and 1, but item 2 stands
      // with it just at 1. Taking larger items alone builds {1,2} once, from 1 and not again from
      // 2.
      for (int j : p.ends)
        for (int x : s[j])
          if (x > last.back()) buckets_.add(x, p.sequence, j);
    }
    for (auto& [x, list] : buckets_.take()) {
      if (static_cast<int>(list.size()) < minCount_) continue;
      // `last` is a copy, so it stays unchanged while items are pushed to and popped from the
      // pattern. Related items are kept apart within an element, not across elements.
      if (!std::all_of(last.begin(), last.end(), [&](int y) { return compatible_(x, y); })) continue;
      pattern.elements.back().push_back(x);
      grow(pattern, items + 1, list);
      pattern.elements.back().pop_back();
    }
  }

  std::vector<SequencePattern> out;

 private:
  const std::vector<Sequence>& db_;
  const Compatible& compatible_;
  int minCount_, maxItems_;
  Buckets buckets_;
  Budget& budget_;
};

}  // namespace

std::vector<SequencePattern> frequentSequences(const std::vector<Sequence>& db, const Compatible& compatible,
                                               int minCount, int maxItems, Budget& budget) {
  int items = 0;
  for (const auto& s : db)
    for (const auto& e : s)
      for (int x : e) items = std::max(items, x + 1);
  // A minimum of 0 is raised to 1.
  Growth g(db, compatible, std::max(minCount, 1), maxItems, items, budget);
  Projections all;
  // End -1 makes the search for first items begin at position 0 in every sequence.
  for (size_t i = 0; i < db.size(); ++i) all.push_back({static_cast<int>(i), {-1}});
  SequencePattern empty;
  g.grow(empty, 0, all);
  return std::move(g.out);
}

std::vector<SequenceRule> sequenceRules(const std::vector<SequencePattern>& patterns, int n, const Thresholds& t,
                                        Budget& budget, const std::vector<int64_t>& itemBytes) {
  std::map<std::vector<Element>, int> counts;
  for (const auto& p : patterns) counts[p.elements] = p.count;
  std::vector<SequenceRule> rules;
  for (const auto& p : patterns) {
    if (p.elements.size() < 2) continue;
    SequenceRule r;
    r.prefix.assign(p.elements.begin(), p.elements.end() - 1);
    r.last = p.elements.back();
    // at() throws on a missing key. Both parts are present in a complete list: the prefix was kept
    // before the pattern grew from it, and the last element alone is held by at least as many
    // sequences.
    r.measures = measuresOf(p.count, counts.at(r.prefix), counts.at({r.last}), n);
    if (!t.passes(r.measures)) continue;
    std::vector<int> items;
    for (const auto& e : p.elements) items.insert(items.end(), e.begin(), e.end());
    if (!budget.pay(ruleBytes(items, itemBytes))) break;
    rules.push_back(std::move(r));
  }
  // The stable sort leaves ties in the order of growth.
  std::stable_sort(rules.begin(), rules.end(), [](const SequenceRule& a, const SequenceRule& b) {
    if (a.measures.support != b.measures.support) return a.measures.support > b.measures.support;
    return a.measures.confidence > b.measures.confidence;
  });
  return rules;
}

}  // namespace rulemine
