#include "outside/rulemine/ItemSets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>

#include "outside/learnkit/RunSteps.h"

namespace rulemine {

int minimumCount(double minSupportPercent, int n) {
  int c = std::max(1, static_cast<int>(std::floor(minSupportPercent * n / 100.0)));
  // The same test as a rule's support: 100 * count / n against the minimum.
  while (c > 1 && 100.0 * (c - 1) / n >= minSupportPercent) --c;
  while (100.0 * c / n < minSupportPercent) ++c;
  return c;
}

namespace {

using RowList = std::vector<int>;

struct LevelSet {
  std::vector<int> items;
  RowList rows;
};

RowList intersect(const RowList& a, const RowList& b) {
  RowList out;
  out.reserve(std::min(a.size(), b.size()));
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// Every subset of the candidate without one item is a frequent set of the level.
bool subsetsFrequent(const std::vector<int>& candidate, const std::set<std::vector<int>>& level) {
  if (candidate.size() <= 2) return true;
  std::vector<int> sub(candidate.size() - 1);
  for (size_t skip = 0; skip + 2 < candidate.size(); ++skip) {  // the last two are the joined sets
    size_t k = 0;
    for (size_t i = 0; i < candidate.size(); ++i)
      if (i != skip) sub[k++] = candidate[i];
    if (!level.count(sub)) return false;
  }
  return true;
}

// Bytes of a small vector of n ints on the heap, with the allocator's share.
int64_t vectorBytes(size_t n) { return static_cast<int64_t>(sizeof(std::vector<int>) + 4 * n + 32); }

// A set kept in the answer (the answer vector may hold twice its size) with
// its entry in the counts the rules look up, and a set of a level with its row
// list and its place among the known sets.
int64_t setBytes(size_t items) { return 2 * static_cast<int64_t>(sizeof(FrequentSet)) + 2 * vectorBytes(items) + 64; }
int64_t levelBytes(size_t items, size_t rows) {
  return 2 * static_cast<int64_t>(sizeof(LevelSet)) + 2 * vectorBytes(items) + vectorBytes(rows) + 64;
}

}  // namespace

std::vector<FrequentSet> frequentSets(const Transactions& transactions, int itemCount, const Compatible& compatible,
                                      int minCount, int maxLength, Budget& budget) {
  std::vector<FrequentSet> out;
  int64_t listed = 0;
  for (const auto& t : transactions) listed += static_cast<int64_t>(t.size());
  if (!budget.pay(static_cast<int64_t>(itemCount) * vectorBytes(0) + 4 * listed)) return out;
  std::vector<RowList> itemRows(itemCount);
  for (size_t t = 0; t < transactions.size(); ++t)
    for (int item : transactions[t]) itemRows[item].push_back(static_cast<int>(t));
  std::vector<LevelSet> level;
  int64_t levelCost = 0;
  for (int i = 0; i < itemCount; ++i)
    if (static_cast<int>(itemRows[i].size()) >= minCount) {
      const int64_t cost = levelBytes(1, itemRows[i].size());
      if (!budget.pay(setBytes(1) + cost)) return out;
      levelCost += cost;
      out.push_back({{i}, static_cast<int>(itemRows[i].size())});
      level.push_back({{i}, itemRows[i]});
    }
  for (int k = 2; k <= maxLength && level.size() > 1; ++k) {
    std::set<std::vector<int>> known;
    for (const auto& s : level) known.insert(s.items);
    std::vector<LevelSet> next;
    int64_t nextCost = 0;
    // Level k takes the band from 90 - 80/(k-1) to 90 - 80/k percent: the
    // bar only moves on, whatever the number of levels.
    const double from = 90.0 - 80.0 / (k - 1), to = 90.0 - 80.0 / k;
    for (size_t a = 0; a < level.size(); ++a) {
      learnkit::runStep(from, to, static_cast<long long>(a), static_cast<long long>(level.size()));
      for (size_t b = a + 1; b < level.size(); ++b) {
        const auto& x = level[a].items;
        const auto& y = level[b].items;
        if (!std::equal(x.begin(), x.end() - 1, y.begin())) break;  // sorted: no later set shares the prefix
        if (!compatible(x.back(), y.back())) continue;
        std::vector<int> candidate = x;
        candidate.push_back(y.back());
        if (!subsetsFrequent(candidate, known)) continue;
        // The row list is at most the shorter of the two joined.
        const size_t bound = std::min(level[a].rows.size(), itemRows[y.back()].size());
        if (static_cast<int>(bound) < minCount) continue;
        if (!budget.pay(vectorBytes(bound))) return out;
        RowList rows = intersect(level[a].rows, itemRows[y.back()]);
        budget.refund(vectorBytes(bound));
        if (static_cast<int>(rows.size()) < minCount) continue;
        const int64_t cost = levelBytes(k, rows.size());
        if (!budget.pay(setBytes(k) + cost)) return out;
        nextCost += cost;
        out.push_back({candidate, static_cast<int>(rows.size())});
        next.push_back({std::move(candidate), std::move(rows)});
      }
    }
    level = std::move(next);
    budget.refund(levelCost);
    levelCost = nextCost;
  }
  return out;
}

RuleMeasures measuresOf(int both, int premise, int conclusion, int n) {
  RuleMeasures m;
  const double N = n;
  m.support = 100.0 * both / N;
  const double confidence = static_cast<double>(both) / premise;
  m.confidence = 100.0 * confidence;
  m.lift = both * N / (static_cast<double>(premise) * conclusion);
  m.conviction = both == premise ? std::numeric_limits<double>::infinity()
                                 : (1.0 - conclusion / N) / (1.0 - confidence);
  return m;
}

bool Thresholds::passes(const RuleMeasures& m) const {
  return m.support >= support && m.confidence >= confidence && m.lift >= lift && m.conviction >= conviction;
}

int64_t ruleBytes(const std::vector<int>& items, const std::vector<int64_t>& itemBytes) {
  // The rule with its two lists, in a vector that may hold twice its size.
  int64_t bytes = 2 * static_cast<int64_t>(sizeof(ItemRule)) + 2 * vectorBytes(items.size());
  for (int i : items) bytes += static_cast<size_t>(i) < itemBytes.size() ? itemBytes[i] : 0;
  return bytes;
}

std::vector<ItemRule> associationRules(const std::vector<FrequentSet>& sets, int n, const Thresholds& t,
                                       Budget& budget, const std::vector<int64_t>& itemBytes) {
  std::vector<ItemRule> rules;
  std::map<std::vector<int>, int> counts;
  // Rules are counted by a mask of the set's items: at most 31 of them.
  for (const auto& s : sets)
    if (s.items.size() > 31) return budget.pay(INT64_MAX), rules;
  // Without a bar on confidence, lift or conviction every split of a set of
  // enough support is kept: what the rules take is known from the sets
  // alone and is paid for before any rule is made.
  const bool keepsAll = t.confidence <= 0 && t.lift <= 0 && t.conviction <= 0;
  if (keepsAll) {
    int64_t total = 0;
    for (const auto& s : sets) {
      const size_t k = s.items.size();
      if (k < 2 || 100.0 * s.count / n < t.support) continue;  // a set's rules share its support
      const int64_t splits = (int64_t{1} << k) - 2;
      const int64_t cost = ruleBytes(s.items, itemBytes);
      if (cost > 0 && splits > (INT64_MAX - total) / cost) return budget.pay(INT64_MAX), rules;
      total += splits * cost;
    }
    if (!budget.pay(total)) return rules;
  }
  for (const auto& s : sets) counts[s.items] = s.count;
  for (const auto& s : sets) {
    const size_t k = s.items.size();
    if (k < 2) continue;
    const int64_t cost = ruleBytes(s.items, itemBytes);
    for (unsigned mask = 1; mask + 1 < (1u << k); ++mask) {
      ItemRule r;
      for (size_t i = 0; i < k; ++i) (mask & (1u << i) ? r.premise : r.conclusion).push_back(s.items[i]);
      r.measures = measuresOf(s.count, counts.at(r.premise), counts.at(r.conclusion), n);
      if (!t.passes(r.measures)) continue;
      if (!keepsAll && !budget.pay(cost)) return rules;
      rules.push_back(std::move(r));
    }
  }
  std::stable_sort(rules.begin(), rules.end(), [](const ItemRule& a, const ItemRule& b) {
    if (a.measures.support != b.measures.support) return a.measures.support > b.measures.support;
    return a.measures.confidence > b.measures.confidence;
  });
  return rules;
}

}  // namespace rulemine
