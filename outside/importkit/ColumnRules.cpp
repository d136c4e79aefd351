/*
 * Turns rule texts into settings and applies them to columns held in memory. Cells enter with a
 * mark when they are missing; detect adds marks for unwanted values, and complete then replaces
 * the marked cells or flags their rows for dropping. The mark list is the state the two steps
 * share, and it runs parallel to the numbers or text ids, so these must stay equally long.
 * Statistics are taken from unmarked cells, which is why detection has to run before completion.
 */
#include "outside/importkit/ColumnRules.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "platform/TextConvert.h"

namespace importkit {
double typedNumber(int32_t type, double v) {
  if (type != 2) return v;
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  // Clamping keeps a later cast to 32 bits in range.
  return std::clamp(std::nearbyint(v), static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX));
}

bool needsNoStatistic(const ColumnRule& rule) {
  return rule.detection == Detection::None && rule.completion == Completion::User;
}

double userNumber(const ColumnRule& rule) {
  double fill = 0;
  if (!parseNumber(rule.userValue, fill)) fill = 0;
  return typedNumber(rule.type, fill);
}

// On failure `out` keeps its former value, so callers set a default first or test the result.
bool parseNumber(const std::string& text, double& out) {
  const std::optional<double> v = platform::parseNumber(text);
  if (v) out = *v;
  return v.has_value();
}

bool detectionOf(const std::string& text, Detection& out) {
  // An empty text counts as no detection, whereas completionOf refuses one.
  if (text == "なし" || text.empty()) out = Detection::None;
  else if (text == "標準偏差") out = Detection::StdDev;
  else if (text == "平均偏差") out = Detection::MeanDev;
  else if (text == "出現率") out = Detection::Frequency;
  else if (text == "ユーザ指定") out = Detection::User;
  else return false;
  return true;
}

bool completionOf(const std::string& text, Completion& out) {
  if (text == "除外") out = Completion::Drop;
  else if (text == "平均値") out = Completion::Mean;
  else if (text == "中央値") out = Completion::Median;
  else if (text == "最大値") out = Completion::Max;
  else if (text == "最小値") out = Completion::Min;
  else if (text == "最頻値") out = Completion::Mode;
  else if (text == "ユーザ指定") out = Completion::User;
  else return false;
  return true;
}

int32_t typeOfText(const std::string& text) {
  if (text == "文字列") return 1;
  if (text == "整数") return 2;
  if (text == "実数") return 3;
  return 0;
}

bool ruleIsUsable(const ColumnRule& r) {
  double v = 0;
  const bool numeric = r.type != 1;
  switch (r.detection) {
    case Detection::None: break;
    case Detection::StdDev:
    case Detection::MeanDev:
      if (!numeric || !parseNumber(r.criterion, v) || v < 0) return false;
      break;
    case Detection::Frequency:
      // The criterion is a percentage of rows, hence the upper bound of 100.
      if (numeric || !parseNumber(r.criterion, v) || v < 0 || v > 100) return false;
      break;
    case Detection::User:
      if (numeric ? !parseNumber(r.criterion, v) : r.criterion.empty()) return false;
      break;
  }
  switch (r.completion) {
    case Completion::Mean:
    case Completion::Median:
    case Completion::Max:
    case Completion::Min: return numeric;
    case Completion::Mode: return !numeric;
    case Completion::User: return numeric ? parseNumber(r.userValue, v) : !r.userValue.empty();
    case Completion::Drop: break;
  }
  return true;
}

int32_t CleanColumn::idOf(const std::string& text) {
  // Most cells repeat a text already met: looked up first, so that only a
  // new text makes an entry.
  if (auto found = textIndex.find(text); found != textIndex.end()) return found->second;
  // An id is the text's position in `texts`, so the size before the push is the new id.
  auto [it, added] = textIndex.emplace(text, static_cast<int32_t>(texts.size()));
  if (added) texts.push_back(text);
  return it->second;
}

void CleanColumn::addText(const std::string& cell) {
  if (numeric()) {
    double v = 0;
    const bool ok = parseNumber(cell, v) && fitsType(rule.type, v);
    // A missing cell still stores a placeholder 0, which keeps the numbers in step with the marks.
    numbers.push_back(ok ? v : 0.0);
    marked.push_back(ok ? 0 : 1);
  } else {
    addTextId(idOf(cell), cell.empty());
  }
}

void detect(CleanColumn& c) {
  const size_t n = c.size();
  double k = 0;
  switch (c.rule.detection) {
    case Detection::None: return;
    case Detection::StdDev:
    case Detection::MeanDev: {
      if (!c.numeric() || !parseNumber(c.rule.criterion, k)) return;
      double sum = 0;
      size_t m = 0;
      for (size_t i = 0; i < n; ++i)
        if (!c.marked[i]) sum += c.numbers[i], ++m;
      if (m == 0) return;
      const double mean = sum / static_cast<double>(m);
      double spread = 0;
      for (size_t i = 0; i < n; ++i) {
        if (c.marked[i]) continue;
        const double d = c.numbers[i] - mean;
        spread += c.rule.detection == Detection::StdDev ? d * d : std::fabs(d);
      }
      spread /= static_cast<double>(m);
      if (c.rule.detection == Detection::StdDev) spread = std::sqrt(spread);
      // For 1, 1, 1, 1, 6 the mean is 2 and the standard deviation 2; with k = 1.5 the limit is 3,
      // so 6, at distance 4, is marked. The mean absolute deviation would be 1.6 and the limit
      // 2.4. Both figures are fixed before marking starts, so new marks do not shift them.
      const double limit = k * spread;
      for (size_t i = 0; i < n; ++i)
        if (!c.marked[i] && std::fabs(c.numbers[i] - mean) > limit) c.marked[i] = 1;
      return;
    }
    case Detection::Frequency: {
      if (c.numeric() || !parseNumber(c.rule.criterion, k)) return;
      std::vector<int64_t> counts(c.texts.size(), 0);
      // Marked cells are counted too, as the share is taken of all n rows. With k = 5 and 40 rows,
      // a text found once is marked (100 < 200) and one found twice stays (200 is not below 200).
      for (size_t i = 0; i < n; ++i) ++counts[c.textIds[i]];
      for (size_t i = 0; i < n; ++i)
        if (!c.marked[i] && static_cast<double>(counts[c.textIds[i]]) * 100.0 < k * static_cast<double>(n))
          c.marked[i] = 1;
      return;
    }
    case Detection::User: {
      if (c.numeric()) {
        if (!parseNumber(c.rule.criterion, k)) return;
        for (size_t i = 0; i < n; ++i)
          if (!c.marked[i] && c.numbers[i] == k) c.marked[i] = 1;
      } else {
        auto it = c.textIndex.find(c.rule.criterion);
        if (it == c.textIndex.end()) return;
        for (size_t i = 0; i < n; ++i)
          if (c.textIds[i] == it->second) c.marked[i] = 1;
      }
      return;
    }
  }
}

void complete(CleanColumn& c, std::vector<uint8_t>& drop) {
  const size_t n = c.size();
  const Completion how = c.rule.completion;
  if (how == Completion::Drop) {
    // Flags are only ever set here, so a row goes as soon as one dropping column has a marked cell
    // in it.
    for (size_t i = 0; i < n; ++i)
      if (c.marked[i]) drop[i] = 1;
    return;
  }
  if (!c.numeric()) {
    std::string fill = "NA";
    if (how == Completion::User) {
      fill = c.rule.userValue;
    } else if (how == Completion::Mode) {
      // The most frequent unmarked text; the first seen among equals.
      std::vector<int64_t> counts(c.texts.size(), 0);
      for (size_t i = 0; i < n; ++i)
        if (!c.marked[i]) ++counts[c.textIds[i]];
      // Ids follow the order in which texts were first added, and max_element returns the first of
      // equal counts, which settles ties.
      auto best = std::max_element(counts.begin(), counts.end());
      // With every cell marked all counts are 0, and the fill stays "NA".
      if (best != counts.end() && *best > 0) fill = c.texts[best - counts.begin()];
    }
    // The fill gets an entry in `texts` even when no cell is marked, so the list can hold texts
    // that no cell uses.
    const int32_t id = c.idOf(fill);
    for (size_t i = 0; i < n; ++i)
      if (c.marked[i]) c.textIds[i] = id;
    return;
  }
  double fill = 0;
  if (how == Completion::User) {
    if (!parseNumber(c.rule.userValue, fill)) fill = 0;
  } else {
    std::vector<double> kept;
    kept.reserve(n);
    for (size_t i = 0; i < n; ++i)
      if (!c.marked[i]) kept.push_back(c.numbers[i]);
    if (!kept.empty()) {
      switch (how) {
        case Completion::Mean: {
          double s = 0;
          for (double v : kept) s += v;
          fill = s / static_cast<double>(kept.size());
          break;
        }
        case Completion::Median: {
          const size_t h = kept.size() / 2;
          // Only a partial sort: the element at h lands in place with nothing larger before it.
          // For 7, 1, 5, 3 that is 5 at h = 2; the count is even, so the largest of the first two,
          // 3, is averaged with it to give 4.
          std::nth_element(kept.begin(), kept.begin() + h, kept.end());
          fill = kept[h];
          if (kept.size() % 2 == 0) fill = (fill + *std::max_element(kept.begin(), kept.begin() + h)) / 2;
          break;
        }
        case Completion::Max: fill = *std::max_element(kept.begin(), kept.end()); break;
        case Completion::Min: fill = *std::min_element(kept.begin(), kept.end()); break;
        default: break;
      }
    }
  }
  // An integer column cannot hold a fraction, so a mean of 2.7 is stored as 3; a user value is
  // rounded likewise.
  fill = typedNumber(c.rule.type, fill);
  for (size_t i = 0; i < n; ++i)
    if (c.marked[i]) c.numbers[i] = fill;
}

// The first column sets the row count, so all columns need the same length. Each column is handled
// on its own: its statistics still include cells of rows that another column drops. Marks remain
// set after filling, and dropped rows stay in the columns, so the caller must skip them by the
// returned flags.
std::vector<uint8_t> applyRules(std::vector<CleanColumn>& columns) {
  const size_t n = columns.empty() ? 0 : columns.front().size();
  std::vector<uint8_t> drop(n, 0);
  for (CleanColumn& c : columns) {
    detect(c);
    complete(c, drop);
  }
  return drop;
}

}  // namespace importkit
