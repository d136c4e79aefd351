#include "outside/rulemine/ItemSets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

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

}  // namespace

std::vector<FrequentSet> frequentSets(const Transactions& transactions, int itemCount, const Compatible& compatible,
                                      int minCount, int maxLength) {
  std::vector<RowList> itemRows(itemCount);
  for (size_t t = 0; t < transactions.size(); ++t)
    for (int item : transactions[t]) itemRows[item].push_back(static_cast<int>(t));
  std::vector<FrequentSet> out;
  std::vector<LevelSet> level;
  for (int i = 0; i < itemCount; ++i)
    if (static_cast<int>(itemRows[i].size()) >= minCount) {
      out.push_back({{i}, static_cast<int>(itemRows[i].size())});
      level.push_back({{i}, itemRows[i]});
    }
  for (int k = 2; k <= maxLength && level.size() > 1; ++k) {
    std::set<std::vector<int>> known;
    for (const auto& s : level) known.insert(s.items);
    std::vector<LevelSet> next;
    for (size_t a = 0; a < level.size(); ++a) {
      for (size_t b = a + 1; b < level.size(); ++b) {
        const auto& x = level[a].items;
        const auto& y = level[b].items;
        if (!std::equal(x.begin(), x.end() - 1, y.begin())) break;  // sorted: no later set shares the prefix
        if (!compatible(x.back(), y.back())) continue;
        std::vector<int> candidate = x;
        candidate.push_back(y.back());
        if (!subsetsFrequent(candidate, known)) continue;
        RowList rows = intersect(level[a].rows, itemRows[y.back()]);
        if (static_cast<int>(rows.size()) < minCount) continue;
        out.push_back({candidate, static_cast<int>(rows.size())});
        next.push_back({std::move(candidate), std::move(rows)});
      }
    }
    level = std::move(next);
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

std::vector<ItemRule> associationRules(const std::vector<FrequentSet>& sets, int n, const Thresholds& t) {
  std::map<std::vector<int>, int> counts;
  for (const auto& s : sets) counts[s.items] = s.count;
  std::vector<ItemRule> rules;
  for (const auto& s : sets) {
    const size_t k = s.items.size();
    if (k < 2) continue;
    for (unsigned mask = 1; mask + 1 < (1u << k); ++mask) {
      ItemRule r;
      for (size_t i = 0; i < k; ++i) (mask & (1u << i) ? r.premise : r.conclusion).push_back(s.items[i]);
      r.measures = measuresOf(s.count, counts.at(r.premise), counts.at(r.conclusion), n);
      if (t.passes(r.measures)) rules.push_back(std::move(r));
    }
  }
  std::stable_sort(rules.begin(), rules.end(), [](const ItemRule& a, const ItemRule& b) {
    if (a.measures.support != b.measures.support) return a.measures.support > b.measures.support;
    return a.measures.confidence > b.measures.confidence;
  });
  return rules;
}

}  // namespace rulemine
