/*
 * Groups the rows of a table by key columns and reduces each group to counts or statistics; three
 * further functions profile columns, pivot a list into a matrix and turn counts into shares.
 * summarize() picks the path: the item counter tries codedCounter(), then counterTable(); the
 * summary tries groupByNumberKeys() with summaryByNumbers(), then groupRows() with statistic().
 * Both paths of a method are meant to give the same table, so a change to column names, kinds or
 * order in one belongs in the other too. Groups come out in ascending key order.
 */
#include "outside/norvex/Summary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "outside/norvex/NumberKeyGroups.h"

namespace norvex {

namespace {

// The search runs from the left, so of two columns with one name the first is taken.
int columnIndex(const Table& t, const std::string& name) {
  auto it = std::find(t.names().begin(), t.names().end(), name);
  if (it == t.names().end()) fail("集計: 列(" + name + ")がありません");
  return int(it - t.names().begin());
}

// Groups of rows by the values of the given columns, in ascending key order.
struct Groups {
  std::vector<int64_t> first;               // a row of each group
  std::vector<std::vector<int64_t>> rows;   // the rows of each group
};

// Ids of a column's cells by their text (Column::text): cells of the same
// text get the same id, 0, 1, ... in order of first appearance.  A number
// is formatted once for each distinct value, not once for each cell.
std::vector<uint32_t> textIds(const Column& c, int64_t n, uint32_t& count) {
  std::vector<uint32_t> ids(static_cast<size_t>(n));
  count = 0;
  if (c.kind == Kind::Str) {
    // The views point into c.str, which outlives the map, so no text is copied. count equals the
    // map's size before the insert and is therefore the next unused id.
    std::unordered_map<std::string_view, uint32_t> byText;
    for (int64_t r = 0; r < n; ++r) {
      ids[r] = byText.try_emplace(c.str[r], count).first->second;
      count = uint32_t(byText.size());
    }
    return ids;
  }
  // Keyed by the bits rather than the double: a NaN is unequal to itself and would add a new entry
  // at every row.
  std::unordered_map<uint64_t, uint32_t> byValue;
  std::unordered_map<std::string, uint32_t> byText;
  for (int64_t r = 0; r < n; ++r) {
    uint64_t bits;
    std::memcpy(&bits, &c.num[r], sizeof bits);
    auto [it, added] = byValue.try_emplace(bits, 0);
    if (added) {
      // Two values of one text (as 0.1 + 0.2 and 0.3 in 15 digits) share an id.
      it->second = byText.try_emplace(formatNumber(c.num[r], c.kind), count).first->second;
      count = uint32_t(byText.size());
    }
    ids[r] = it->second;
  }
  return ids;
}

Groups groupRows(const std::vector<ColPtr>& keys, int64_t n) {
  // An empty table gives no group at all rather than one empty group, so the statistics below do
  // not meet a group without rows.
  if (keys.empty()) {  // one group of every row
    Groups all;
    if (n == 0) return all;
    all.first.push_back(0);
    all.rows.emplace_back();
    for (int64_t r = 0; r < n; ++r) all.rows[0].push_back(r);
    return all;
  }
  // A row's group is the texts of its keys: the ids of the first key,
  // combined with each further key's ids into ids of the pairs met.
  uint32_t count = 0;
  std::vector<uint32_t> group = textIds(*keys[0], n, count);
  for (size_t k = 1; k < keys.size(); ++k) {
    uint32_t more = 0;
    const std::vector<uint32_t> ids = textIds(*keys[k], n, more);
    // Both halves are 32 bits wide, so the packed key is unique: group 2 with id 3 becomes 2 *
    // 2^32 + 3. pairs.size() is read before the insert and so is the id of a new pair. After each
    // round, group numbers the distinct combinations of the keys handled so far.
    std::unordered_map<uint64_t, uint32_t> pairs;
    for (int64_t r = 0; r < n; ++r)
      group[r] = pairs.try_emplace((uint64_t(group[r]) << 32) | ids[r], uint32_t(pairs.size())).first->second;
    count = uint32_t(pairs.size());
  }
  // Groups numbered in order of their first row.
  std::vector<uint32_t> number(count, UINT32_MAX);
  Groups g;
  // Rows are visited upwards, so first holds the lowest row of its group and each row list is
  // ascending. Sums over a group thus run in row order.
  for (int64_t r = 0; r < n; ++r) {
    uint32_t& at = number[group[r]];
    if (at == UINT32_MAX) {
      at = uint32_t(g.first.size());
      g.first.push_back(r);
      g.rows.emplace_back();
    }
    g.rows[at].push_back(r);
  }
  // Indices are sorted, not the row lists. The comparison uses the values in each group's first
  // row, not the texts that formed the groups, so the number 2 comes before 10; text keys compare
  // by their bytes. Groups that tie keep the order of their first rows.
  std::vector<size_t> order(g.first.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    for (const auto& c : keys) {
      int64_t ra = g.first[a], rb = g.first[b];
      if (c->kind == Kind::Str) {
        int cmp = c->str[ra].compare(c->str[rb]);
        if (cmp) return cmp < 0;
      } else if (c->num[ra] != c->num[rb]) {
        return c->num[ra] < c->num[rb];
      }
    }
    return false;
  });
  Groups sorted;
  for (size_t i : order) {
    sorted.first.push_back(g.first[i]);
    sorted.rows.push_back(std::move(g.rows[i]));
  }
  return sorted;
}

// Builds a new column with the cells in the order of rows and leaves the source as it is. Given
// Groups::first, it yields one key value per group.
ColPtr gather(const ColPtr& src, const std::vector<int64_t>& rows) {
  auto c = std::make_shared<Column>();
  c->kind = src->kind;
  for (int64_t r : rows) {
    if (src->kind == Kind::Str) c->str.push_back(src->str[r]);
    else c->num.push_back(src->num[r]);
  }
  return c;
}

// The p-quantile of sorted values by linear interpolation between the
// order statistics at (n - 1) p.
double quantile(const std::vector<double>& sorted, double p) {
  // For 1, 2, 3, 4 and p = 0.25, h is 0.75, so the result lies three quarters of the way from 1 to
  // 2: 1.75. hi is held at the last element for p = 1 or a single value. The list must not be
  // empty, which statistic() ensures by returning earlier.
  const double h = (double(sorted.size()) - 1) * p;
  const size_t lo = static_cast<size_t>(std::floor(h));
  const size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (h - double(lo)) * (sorted[hi] - sorted[lo]);
}

// What one group's statistics share: its values in row order, the same
// sorted (made when a quantile first asks), and the distinct count of the
// texts of its cells (counted when first asked).
struct GroupValues {
  std::vector<double> v, sorted;
  // Has to be reset whenever v changes, or quantiles would be answered from the previous group's
  // values.
  bool sortedReady = false;
  // Filled in by the caller before statistic() runs, which merely reads it. Both callers store 0
  // when 項目数 is not requested.
  int64_t distinct = -1;
};

// The distinct texts among the rows: ids stamped with the group's number.
int64_t distinctTexts(const std::vector<int64_t>& rows, const std::vector<uint32_t>& ids,
                      std::vector<uint32_t>& stamp, uint32_t group) {
  // Each id remembers the last group that met it, so the array needs no clearing between groups.
  // Rows with the ids 0, 1, 0 in group 5 stamp two entries and give 2. A group number may be used
  // once per stamp array and must differ from the initial UINT32_MAX.
  int64_t n = 0;
  for (int64_t r : rows)
    if (stamp[ids[r]] != group) stamp[ids[r]] = group, ++n;
  return n;
}

// The names that depend on counts alone are answered first; the others give 0 for a group without
// values. total is the row count of the whole table, so 3 rows of 12 make a 件数割合 of 25.
double statistic(const std::string& s, GroupValues& g, int64_t total) {
  const std::vector<double>& v = g.v;
  const double n = double(v.size());
  if (s == "件数") return n;
  if (s == "件数割合") return total > 0 ? 100.0 * n / double(total) : 0;
  if (s == "項目数") return double(g.distinct);
  if (v.empty()) return 0;
  if (s == "合計" || s == "平均" || s == "分散" || s == "標準偏差") {
    double sum = 0;
    for (double x : v) sum += x;
    if (s == "合計") return sum;
    const double mean = sum / n;
    if (s == "平均") return mean;
    // Sample variance, dividing by n - 1: the values 2, 4, 6 have mean 4 and squares adding up to
    // 8, so the variance is 4 and the deviation 2. A single value gives 0 instead of a division by
    // zero.
    double ss = 0;
    for (double x : v) ss += (x - mean) * (x - mean);
    const double var = n > 1 ? ss / (n - 1) : 0;
    return s == "分散" ? var : std::sqrt(var);
  }
  if (s == "最大") return *std::max_element(v.begin(), v.end());
  if (s == "最小") return *std::min_element(v.begin(), v.end());
  if (s == "積") {
    double p = 1;
    for (double x : v) p *= x;
    return p;
  }
  if (s == "中央値" || s == "1Q" || s == "3Q") {
    // The sorted copy is kept in g, so the median and both quartiles of a group cost one sort. v
    // itself stays in row order for the sums.
    if (!g.sortedReady) {
      g.sorted = v;
      std::sort(g.sorted.begin(), g.sorted.end());
      g.sortedReady = true;
    }
    return quantile(g.sorted, s == "1Q" ? 0.25 : s == "3Q" ? 0.75 : 0.5);
  }
  if (s == "歪度" || s == "尖度") {
    // Sample skewness G1 and sample excess kurtosis G2; 0 where undefined.
    double mean = 0;
    for (double x : v) mean += x;
    mean /= n;
    double m2 = 0, m3 = 0, m4 = 0;
    for (double x : v) {
      const double d = x - mean;
      m2 += d * d;
      m3 += d * d * d;
      m4 += d * d * d * d;
    }
    const double var = n > 1 ? m2 / (n - 1) : 0;
    // Equal values have no spread, and dividing by sd would fail to give a number.
    if (var <= 0) return 0;
    const double sd = std::sqrt(var);
    // Needs three values, as n - 2 is a divisor. For 1, 1, 4 the mean is 2, m3 is 6 and var is 3,
    // so the result is 1.5 * 6 / 3^1.5, about 1.73.
    if (s == "歪度") return n > 2 ? n / ((n - 1) * (n - 2)) * m3 / (sd * sd * sd) : 0;
    if (n <= 3) return 0;
    // For 1 to 5, var is 2.5 and m4 is 34: 1.25 * 34 / 6.25 is 6.8, less 8 gives -1.2. The divisor
    // n - 3 is why four values are needed.
    return n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * m4 / (var * var) - 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3));
  }
  fail("集計: サマリ項目(" + s + ")は使えません");
}

// Takes the values by value and moves them in, so a caller that passes a temporary or std::move
// avoids a copy.
ColPtr numbers(Kind kind, std::vector<double> values) {
  auto c = std::make_shared<Column>();
  c->kind = kind;
  c->num = std::move(values);
  return c;
}

// Fails on a laid-out form that names no part (matrix, totals, ratios).
void checkCounterForm(const SummaryRequest& q, const std::string& form) {
  // One of the marks anywhere in the name is enough, and several may stand together;
  // counterLayout() looks for each on its own.
  for (const char* part : {"マ", "合", "横", "縦"})
    if (form.find(part) != std::string::npos) return;
  fail("集計: 結果形式(" + q.form + ")は使えません");
}

// The laid-out forms of the item counter from the counts of each target
// group (columns) in each key group (rows), both ascending: `keys` holds
// each key column's value of every key group, `labels` each target group's
// title.
Table counterLayout(const SummaryRequest& q, const std::string& form, std::vector<std::shared_ptr<Column>> keys,
                    const std::vector<std::string>& labels, const std::vector<std::vector<double>>& count, size_t R) {
  // The columns come out in a fixed order: keys, counts with their total, ratios across, ratios
  // down. count is indexed by column first, count[c][r], and every inner list must have R entries.
  Table out;
  const bool matrix = form.find("マ") != std::string::npos;
  const bool sums = form.find("合") != std::string::npos;
  const bool across = form.find("横") != std::string::npos;
  const bool down = form.find("縦") != std::string::npos;
  const size_t C = labels.size();
  std::vector<double> rowTotal(R, 0), colTotal(C, 0);
  double grand = 0;
  for (size_t c = 0; c < C; ++c)
    for (size_t r = 0; r < R; ++r) {
      rowTotal[r] += count[c][r];
      colTotal[c] += count[c][r];
      grand += count[c][r];
    }
  // The total table (and any ratio table beside it) has a last row of totals.
  for (size_t i = 0; i < q.keys.size(); ++i) {
    auto& key = keys[i];
    if (sums) {
      // A number column cannot hold the word 合計, so its total row carries 0. The push changes the
      // column passed in, which is why callers hand over columns of their own.
      if (key->kind == Kind::Str) key->str.push_back("合計");
      else key->num.push_back(0);
    }
    out.addColumn(key, q.keys[i] + ".Key");
  }
  // v is a copy, so the extra entry does not reach count, which the ratio tables read afterwards.
  // Key columns and value columns grow by the same one row when sums is set.
  auto withTotal = [&](std::vector<double> v, double total) {
    if (sums) v.push_back(total);
    return v;
  };
  // Asking for totals alone still brings the matrix, since the totals are its last row and column.
  if (matrix || sums) {
    for (size_t c = 0; c < C; ++c) out.addColumn(numbers(Kind::Int, withTotal(count[c], colTotal[c])), labels[c]);
    if (sums) out.addColumn(numbers(Kind::Int, withTotal(rowTotal, grand)), "合計");
  }
  // Percent, with 0 where the whole is 0. Counts 1 and 3 in one row give 25 and 75 across; the
  // total row divides the column totals by the grand total in the same way.
  auto ratio = [](double part, double whole) { return whole > 0 ? 100.0 * part / whole : 0.0; };
  if (across) {
    for (size_t c = 0; c < C; ++c) {
      std::vector<double> v;
      for (size_t r = 0; r < R; ++r) v.push_back(ratio(count[c][r], rowTotal[r]));
      out.addColumn(numbers(Kind::Real, withTotal(v, ratio(colTotal[c], grand))), labels[c] + ".割合（横）");
    }
  }
  if (down) {
    for (size_t c = 0; c < C; ++c) {
      std::vector<double> v;
      for (size_t r = 0; r < R; ++r) v.push_back(ratio(count[c][r], colTotal[c]));
      // A column's shares of itself add up to 100, so the total is written directly; it is 0 for a
      // column without counts.
      out.addColumn(numbers(Kind::Real, withTotal(v, colTotal[c] > 0 ? 100.0 : 0.0)), labels[c] + ".割合（縦）");
    }
  }
  return out;
}

// The item counter: counts of key and target value combinations, as a list
// or laid out with one column per target value combination.
Table counterTable(const SummaryRequest& q, const std::vector<ColPtr>& keyCols, const std::vector<ColPtr>& targets,
                   int64_t n) {
  Table out;
  const std::string form = q.form.empty() ? "リスト" : q.form;
  if (form == "リスト") {
    // In the list form keys and targets together are the grouping key, so each combination that
    // occurs becomes one row, ordered by keys first and then by targets.
    std::vector<ColPtr> all = keyCols;
    all.insert(all.end(), targets.begin(), targets.end());
    const Groups cells = groupRows(all, n);
    for (size_t i = 0; i < q.keys.size(); ++i) out.addColumn(gather(keyCols[i], cells.first), q.keys[i] + ".Key");
    for (size_t i = 0; i < targets.size(); ++i) out.addColumn(gather(targets[i], cells.first), q.targets[i]);
    std::vector<double> counts;
    for (const auto& rows : cells.rows) counts.push_back(double(rows.size()));
    out.addColumn(numbers(Kind::Int, counts), "件数");
    return out;
  }
  checkCounterForm(q, form);
  // Rows: key groups; columns: target value combinations, both ascending.
  const Groups rowGroups = groupRows(keyCols, n);
  const Groups colGroups = groupRows(targets, n);
  // Every row lies in exactly one group of each grouping, so both arrays are filled completely,
  // and one more pass can add each row to its cell.
  std::vector<int64_t> rowOf(n), colOf(n);
  for (size_t g = 0; g < rowGroups.rows.size(); ++g)
    for (int64_t r : rowGroups.rows[g]) rowOf[r] = int64_t(g);
  for (size_t g = 0; g < colGroups.rows.size(); ++g)
    for (int64_t r : colGroups.rows[g]) colOf[r] = int64_t(g);
  const size_t R = rowGroups.rows.size(), C = colGroups.rows.size();
  // Starts at 0, which is what a key and target combination without rows keeps.
  std::vector<std::vector<double>> count(C, std::vector<double>(R, 0));
  for (int64_t r = 0; r < n; ++r) count[colOf[r]][rowOf[r]] += 1;
  std::vector<std::string> labels;
  for (size_t c = 0; c < C; ++c) {
    std::string text;
    // Two targets with the values a and b give the label a/b.
    for (size_t i = 0; i < targets.size(); ++i) text += (i ? "/" : "") + targets[i]->text(colGroups.first[c]);
    labels.push_back(text);
  }
  std::vector<std::shared_ptr<Column>> keys;
  // gather() returns a shared pointer that is not typed for changes, so each column is copied into
  // one that counterLayout() may extend by its total row.
  for (const auto& k : keyCols) keys.push_back(std::make_shared<Column>(*gather(k, rowGroups.first)));
  return counterLayout(q, form, std::move(keys), labels, count, R);
}

// The item counter over text columns that stay in their data sheets: a
// cell's text is known by its string index, so the combinations are counted
// from the indices, a block of rows at a time, into an array ordered as the
// texts are.  The same table as counterTable; false (nothing done) when a
// column is not such a column or the combinations are too many.
bool codedCounter(const Table& input, const SummaryRequest& q, const std::vector<int>& keyIdx,
                  const std::vector<int>& targetIdx, Table& out) {
  // The limit of 1048576 combinations bounds the counts array. Rows are handled 65536 at a time,
  // so index and codes stay small however long the table is.
  constexpr uint64_t kMaxCells = uint64_t(1) << 20;
  constexpr int64_t kBlock = 1 << 16;
  std::vector<int> cols = keyIdx;
  cols.insert(cols.end(), targetIdx.begin(), targetIdx.end());
  // Per column: its distinct texts ascending ("" first, for an index
  // outside the list) and the rank of each string index among them.
  struct Coded {
    std::vector<std::string> texts;
    std::vector<uint32_t> rankOf;
    uint64_t stride = 1;
  };
  std::vector<Coded> coded(cols.size());
  std::vector<int32_t> codes;
  const std::vector<std::string>* list = nullptr;
  uint64_t cells = 1;
  // The lists' sizes bound the combinations before any list is sorted.
  for (int col : cols) {
    // An empty row range fetches the list of texts without any codes. One more is added for "",
    // and testing after each factor keeps the product from running away.
    if (!input.textCodes(col, 0, 0, codes, &list)) return false;
    cells *= list->size() + 1;
    if (cells > kMaxCells) return false;
  }
  cells = 1;
  for (size_t i = 0; i < cols.size(); ++i) {
    input.textCodes(cols[i], 0, 0, codes, &list);
    Coded& c = coded[i];
    // A list of b, a, b becomes "", a, b with the ranks 2, 1, 2: repeated texts share a rank and
    // count as one value. "" sorts first and so has rank 0; if the list already holds it, unique()
    // removes the second one.
    c.texts.assign(list->begin(), list->end());
    c.texts.emplace_back();
    std::sort(c.texts.begin(), c.texts.end());
    c.texts.erase(std::unique(c.texts.begin(), c.texts.end()), c.texts.end());
    cells *= c.texts.size();
    c.rankOf.reserve(list->size());
    for (const auto& text : *list)
      c.rankOf.push_back(uint32_t(std::lower_bound(c.texts.begin(), c.texts.end(), text) - c.texts.begin()));
  }
  // The last column has stride 1 and each earlier one the product of the sizes to its right. Sizes
  // 3, 4, 5 give strides 20, 5, 1, and the ranks 2, 1, 3 become 40 + 5 + 3 = 48.
  for (size_t i = cols.size(); i-- > 1;) coded[i - 1].stride = coded[i].stride * coded[i].texts.size();
  // counts[combination]: the columns' ranks in mixed radix, keys first.
  std::vector<uint64_t> counts(cells, 0), index;
  const int64_t n = input.nrow();
  for (int64_t from = 0; from < n; from += kBlock) {
    const int64_t to = std::min(n, from + kBlock);
    index.assign(size_t(to - from), 0);
    // Column by column, each row's index gathers its rank times the stride; it is complete, and
    // may be counted, only after the last column.
    for (size_t i = 0; i < cols.size(); ++i) {
      input.textCodes(cols[i], from, to, codes, &list);
      const Coded& c = coded[i];
      const uint32_t size = uint32_t(c.rankOf.size());
      for (size_t r = 0; r < codes.size(); ++r) {
        // The cast turns a negative code into a very large one, so a single comparison sends
        // everything outside the list to rank 0, the empty text.
        const uint32_t code = uint32_t(codes[r]);
        index[r] += (code < size ? c.rankOf[code] : 0) * c.stride;
      }
    }
    for (uint64_t at : index) ++counts[at];
  }
  // Undoes the mixed radix: with sizes 3, 4, 5, combination 48 gives 48 / 20 = 2, then 9 % 4 = 1,
  // then 48 % 5 = 3.
  auto textOf = [&](size_t i, uint64_t combination) {
    return coded[i].texts[(combination / coded[i].stride) % coded[i].texts.size()];
  };
  auto textColumn = [] {
    auto c = std::make_shared<Column>();
    c->kind = Kind::Str;
    return c;
  };
  const size_t nk = keyIdx.size();
  const std::string form = q.form.empty() ? "リスト" : q.form;
  if (form == "リスト") {
    std::vector<std::shared_ptr<Column>> values(cols.size());
    for (auto& v : values) v = textColumn();
    std::vector<double> found;
    // Ranks follow the sorted texts and the keys have the larger strides, so counting upwards
    // yields the rows in the order groupRows() would sort them.
    for (uint64_t at = 0; at < cells; ++at) {
      if (counts[at] == 0) continue;
      for (size_t i = 0; i < cols.size(); ++i) values[i]->str.push_back(textOf(i, at));
      found.push_back(double(counts[at]));
    }
    for (size_t i = 0; i < cols.size(); ++i) out.addColumn(values[i], i < nk ? q.keys[i] + ".Key" : q.targets[i - nk]);
    out.addColumn(numbers(Kind::Int, std::move(found)), "件数");
    return true;
  }
  checkCounterForm(q, form);
  // Key combinations (rows) and target combinations (columns) that occur.
  const uint64_t targetCells = coded[nk].stride * coded[nk].texts.size();
  // The target columns are the low digits of a combination, so at / targetCells is its key part
  // and at % targetCells its target part. Without key columns keyCells is 1, which makes a single
  // row.
  const uint64_t keyCells = cells / targetCells;
  std::vector<bool> keyMet(keyCells, false), targetMet(targetCells, false);
  for (uint64_t at = 0; at < cells; ++at)
    if (counts[at]) keyMet[at / targetCells] = true, targetMet[at % targetCells] = true;
  std::vector<uint64_t> keyRows, targetColumns;
  for (uint64_t k = 0; k < keyCells; ++k)
    if (keyMet[k]) keyRows.push_back(k);
  for (uint64_t t = 0; t < targetCells; ++t)
    if (targetMet[t]) targetColumns.push_back(t);
  std::vector<std::shared_ptr<Column>> keys(nk);
  for (size_t i = 0; i < nk; ++i) {
    keys[i] = textColumn();
    // Multiplying by targetCells puts the key part back in its place with all target ranks 0. A
    // target part needs no such step, as textOf(i, t) below shows.
    for (uint64_t k : keyRows) keys[i]->str.push_back(textOf(i, k * targetCells));
  }
  std::vector<std::string> labels;
  std::vector<std::vector<double>> count;
  for (uint64_t t : targetColumns) {
    std::string text;
    for (size_t i = nk; i < cols.size(); ++i) text += (i > nk ? "/" : "") + textOf(i, t);
    labels.push_back(text);
    count.emplace_back();
    for (uint64_t k : keyRows) count.back().push_back(double(counts[k * targetCells + t]));
  }
  out = counterLayout(q, form, std::move(keys), labels, count, keyRows.size());
  return true;
}

// The statistics a pass over the rows adds up group by group; the others need
// each group's rows.
bool runningStatistic(const std::string& s) {
  // Each name listed here needs its own branch in summaryByNumbers(). Without one it would fall
  // through to statistic(), for which no values have been gathered.
  return s == "合計" || s == "平均" || s == "積" || s == "最小" || s == "最大" || s == "件数" || s == "件数割合";
}

// サマリ over groups of whole-number keys (NumberKeyGroups): the same table as
// the grouping by texts, from one pass over the rows.
Table summaryByNumbers(const Table& input, const SummaryRequest& q, const std::vector<int>& keyIdx,
                       const std::vector<int>& targetIdx, const std::vector<std::string>& stats,
                       const NumberKeyGroups& g) {
  const int64_t n = input.nrow();
  const size_t width = keyIdx.size(), groups = g.counts.size();
  // g.keys holds width values per group, so key i of group a is at a * width + i. Only order is
  // sorted; g stays in order of first rows, and every output column has to be written through
  // order to line up.
  std::vector<size_t> order(groups);
  for (size_t i = 0; i < groups; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    for (size_t i = 0; i < width; ++i)
      if (g.keys[a * width + i] != g.keys[b * width + i]) return g.keys[a * width + i] < g.keys[b * width + i];
    return false;
  });
  Table out;
  for (size_t i = 0; i < width; ++i) {
    std::vector<double> v;
    v.reserve(groups);
    for (size_t k : order) v.push_back(g.keys[k * width + i]);
    out.addColumn(numbers(input.kind(keyIdx[i]), std::move(v)), q.keys[i] + ".Key");
  }
  if (q.withCount) {
    std::vector<double> v;
    for (size_t k : order) v.push_back(double(g.counts[k]));
    out.addColumn(numbers(Kind::Int, std::move(v)), "キー毎件数");
  }
  std::vector<std::vector<int64_t>> rowsOf;  // each group's rows, for the other statistics
  // Filled when summarize() asked for row groups, which it does under the same runningStatistic()
  // test as anyOther below. Whenever values are gathered, the row lists are therefore there.
  if (!g.groupOfRow.empty()) {
    rowsOf.resize(groups);
    for (size_t k = 0; k < groups; ++k) rowsOf[k].reserve(size_t(g.counts[k]));
    for (int64_t r = 0; r < n; ++r) rowsOf[g.groupOfRow[r]].push_back(r);
  }
  const bool distinct = std::find(stats.begin(), stats.end(), "項目数") != stats.end();
  const bool anyOther = std::any_of(stats.begin(), stats.end(), [](const std::string& s) { return !runningStatistic(s); });
  for (size_t t = 0; t < targetIdx.size(); ++t) {
    // Each group's values are read once for all the statistics that need them.
    std::vector<GroupValues> values;
    if (anyOther) {
      const ColPtr col = input.column(targetIdx[t]);
      uint32_t textCount = 0;
      const std::vector<uint32_t> ids = distinct ? textIds(*col, n, textCount) : std::vector<uint32_t>();
      std::vector<uint32_t> stamp(textCount, UINT32_MAX);
      values.resize(groups);
      // k is the group's number in g, not its place in the output; the loop over order below picks
      // the entries in sorted order. It also serves as the stamp, unused before since stamp is new
      // for each target.
      for (size_t k = 0; k < groups; ++k) {
        values[k].v.reserve(rowsOf[k].size());
        for (int64_t r : rowsOf[k]) values[k].v.push_back(col->number(r));
        values[k].distinct = distinct ? distinctTexts(rowsOf[k], ids, stamp, uint32_t(k)) : 0;
      }
    }
    for (const auto& s : stats) {
      std::vector<double> v;
      v.reserve(groups);
      for (size_t k : order) {
        const RunningStats& run = g.targets[t][k];
        const double count = double(g.counts[k]);
        if (s == "合計") v.push_back(run.sum);
        else if (s == "平均") v.push_back(run.sum / count);
        else if (s == "積") v.push_back(run.product);
        else if (s == "最小") v.push_back(run.lowest);
        else if (s == "最大") v.push_back(run.highest);
        else if (s == "件数") v.push_back(count);
        else if (s == "件数割合") v.push_back(n > 0 ? 100.0 * count / double(n) : 0);
        else v.push_back(statistic(s, values[k], n));
      }
      out.addColumn(numbers((s == "件数" || s == "項目数") ? Kind::Int : Kind::Real, std::move(v)),
                    q.targets[t] + "." + s);
    }
  }
  return out;
}

}  // namespace

// Names are resolved to indices before any grouping, so a misspelt column fails early. The first
// fast path that accepts the request returns its table; the rest is the grouping by texts.
Table summarize(const Table& input, const SummaryRequest& q) {
  if (q.keys.empty() && !q.allowNoKeys) fail("集計: 集計キー列名がありません");
  std::vector<int> keyIdx;
  for (const auto& k : q.keys) keyIdx.push_back(columnIndex(input, k));
  const int64_t n = input.nrow();
  // Kept as a function because the fast paths work from indices; whole key columns are fetched
  // only once those have declined.
  auto keyColumns = [&] {
    std::vector<ColPtr> keyCols;
    for (int c : keyIdx) keyCols.push_back(input.column(c));
    return keyCols;
  };
  Table out;
  if (q.method == "項目カウンタ") {
    if (q.targets.empty()) fail("集計: 集計対象列名がありません");
    std::vector<int> targetIdx;
    for (const auto& t : q.targets) targetIdx.push_back(columnIndex(input, t));
    // On false, out is still empty and the general way starts afresh.
    if (codedCounter(input, q, keyIdx, targetIdx, out)) return out;
    std::vector<ColPtr> targets;
    for (const auto& t : q.targets) targets.push_back(input.column(columnIndex(input, t)));
    return counterTable(q, keyColumns(), targets, n);
  }
  if (q.method != "サマリ") fail("集計: 集計方法(" + q.method + ")は使えません");
  std::vector<std::string> stats = q.statistics.empty() ? std::vector<std::string>{"合計"} : q.statistics;
  std::vector<int> targetIdx;
  for (const auto& t : q.targets) targetIdx.push_back(columnIndex(input, t));
  std::vector<TargetNeeds> needs(targetIdx.size());
  bool withRowGroups = false;
  // Gathers what the single pass must add up. One statistic outside runningStatistic() is enough
  // to request each row's group as well.
  for (auto& need : needs)
    for (const auto& s : stats) {
      need.sum = need.sum || s == "合計" || s == "平均";
      need.product = need.product || s == "積";
      need.extremes = need.extremes || s == "最小" || s == "最大";
      withRowGroups = withRowGroups || !runningStatistic(s);
    }
  NumberKeyGroups byNumbers;
  if (groupByNumberKeys(input, keyIdx, targetIdx, needs, withRowGroups, byNumbers, q.threads))
    return summaryByNumbers(input, q, keyIdx, targetIdx, stats, byNumbers);

  const std::vector<ColPtr> keyCols = keyColumns();
  Groups g = groupRows(keyCols, n);
  for (size_t i = 0; i < q.keys.size(); ++i) out.addColumn(gather(keyCols[i], g.first), q.keys[i] + ".Key");
  if (q.withCount) {
    auto count = std::make_shared<Column>();
    count->kind = Kind::Int;
    for (const auto& rows : g.rows) count->num.push_back(double(rows.size()));
    out.addColumn(count, "キー毎件数");
  }
  const bool distinct = std::find(stats.begin(), stats.end(), "項目数") != stats.end();
  // A target named twice gets the same columns again.
  std::map<std::string, std::vector<ColPtr>> done;
  for (const auto& t : q.targets) {
    // The finished columns are shared, not computed again; the output then holds the same names
    // twice.
    if (auto again = done.find(t); again != done.end()) {
      for (size_t i = 0; i < stats.size(); ++i) out.addColumn(again->second[i], t + "." + stats[i]);
      continue;
    }
    ColPtr col = input.column(columnIndex(input, t));
    std::vector<std::shared_ptr<Column>> results;
    for (const auto& s : stats) {
      results.push_back(std::make_shared<Column>());
      results.back()->kind = (s == "件数" || s == "項目数") ? Kind::Int : Kind::Real;
      results.back()->num.reserve(g.rows.size());
    }
    uint32_t textCount = 0;
    const std::vector<uint32_t> ids = distinct ? textIds(*col, n, textCount) : std::vector<uint32_t>();
    // New for each target, because ids belong to one column and the group numbers start again at
    // 0.
    std::vector<uint32_t> stamp(textCount, UINT32_MAX);
    // Each group's values are read once for all of its statistics.
    GroupValues values;
    for (size_t k = 0; k < g.rows.size(); ++k) {
      const auto& rows = g.rows[k];
      values.v.clear();
      values.v.reserve(rows.size());
      for (int64_t r : rows) values.v.push_back(col->number(r));
      // values is reused from group to group to save allocations, so the sorted copy of the last
      // group has to be declared stale here.
      values.sortedReady = false;
      values.distinct = distinct ? distinctTexts(rows, ids, stamp, uint32_t(k)) : 0;
      for (size_t i = 0; i < stats.size(); ++i) results[i]->num.push_back(statistic(stats[i], values, n));
    }
    for (size_t i = 0; i < stats.size(); ++i) out.addColumn(results[i], t + "." + stats[i]);
    done[t].assign(results.begin(), results.end());
  }
  return out;
}

// Makes one row per column of t. Each pass of the loop pushes one entry onto each of the eight
// result columns, which keeps them equally long. Text columns report 0 for mean and deviation, and
// an empty column has empty texts as its extremes.
Table baseInfos(const Table& t) {
  auto names = std::make_shared<Column>(), kinds = std::make_shared<Column>();
  auto counts = std::make_shared<Column>(), distinct = std::make_shared<Column>();
  auto lows = std::make_shared<Column>(), highs = std::make_shared<Column>();
  auto means = std::make_shared<Column>(), sds = std::make_shared<Column>();
  names->kind = kinds->kind = lows->kind = highs->kind = Kind::Str;
  counts->kind = distinct->kind = Kind::Int;
  for (int c = 0; c < t.ncol(); ++c) {
    ColPtr col = t.column(c);
    const int64_t n = col->size();
    names->str.push_back(t.name(c));
    kinds->str.push_back(col->kind == Kind::Str ? "str" : col->kind == Kind::Int ? "int" : "dbl");
    counts->num.push_back(double(n));
    std::set<std::string> values;
    // Distinct values are counted by their text, as in the grouping, so two numbers that print
    // alike count once.
    for (int64_t i = 0; i < n; ++i) values.insert(col->text(i));
    distinct->num.push_back(double(values.size()));
    double mean = 0, sd = 0;
    std::string low, high;
    if (n > 0 && col->kind == Kind::Str) {
      // Texts are compared by their bytes, so "10" comes before "9".
      auto [lo, hi] = std::minmax_element(col->str.begin(), col->str.end());
      low = *lo, high = *hi;
    } else if (n > 0) {
      auto [lo, hi] = std::minmax_element(col->num.begin(), col->num.end());
      low = formatNumber(*lo, col->kind), high = formatNumber(*hi, col->kind);
      for (double v : col->num) mean += v;
      mean /= double(n);
      // sd first collects the squared distances and then becomes the sample deviation, with n - 1
      // as the divisor and 0 for a single value.
      for (double v : col->num) sd += (v - mean) * (v - mean);
      sd = n > 1 ? std::sqrt(sd / double(n - 1)) : 0;
    }
    lows->str.push_back(low);
    highs->str.push_back(high);
    means->num.push_back(mean);
    sds->num.push_back(sd);
  }
  Table out;
  out.addColumn(names, "列名");
  out.addColumn(kinds, "型");
  out.addColumn(counts, "件数");
  out.addColumn(distinct, "種類数");
  out.addColumn(lows, "最小");
  out.addColumn(highs, "最大");
  out.addColumn(means, "平均");
  out.addColumn(sds, "標準偏差");
  return out;
}

// Reads the first column of each table as parallel lists of row key, column key and value. The
// entries (a, x, 1) and (b, y, 2) with fill 0 give column x with 1, 0 and column y with 0, 2.
Table listToMatrix(const Table& rowsT, const Table& colsT, const Table& valuesT, const Table& fillT) {
  if (rowsT.empty() || colsT.empty() || valuesT.empty()) fail("list2matrix の引数が空です");
  ColPtr r = rowsT.column(0), c = colsT.column(0), v = valuesT.column(0);
  const int64_t n = r->size();
  if (c->size() != n || v->size() != n) fail("list2matrix の引数の行数が一致しません");
  std::vector<std::string> rowKeys, colKeys;
  std::map<std::string, size_t> rowIndex, colIndex;
  for (int64_t i = 0; i < n; ++i) {
    // The map's size before the insert equals the key's place in rowKeys, so the index and the
    // list stay in step. Keys keep the order in which they first appear; nothing is sorted.
    if (rowIndex.emplace(r->text(i), rowKeys.size()).second) rowKeys.push_back(r->text(i));
    if (colIndex.emplace(c->text(i), colKeys.size()).second) colKeys.push_back(c->text(i));
  }
  const double fill = fillT.empty() ? 0 : fillT.numberAt(0, 0);
  std::vector<std::vector<double>> cells(colKeys.size(), std::vector<double>(rowKeys.size(), fill));
  // When a row and column key pair comes up twice, the later value replaces the earlier one; they
  // are not added.
  for (int64_t i = 0; i < n; ++i) cells[colIndex[c->text(i)]][rowIndex[r->text(i)]] = v->number(i);
  Table out;
  std::vector<int64_t> firsts;
  {
    std::set<std::string> seen;
    for (int64_t i = 0; i < n; ++i)
      if (seen.insert(r->text(i)).second) firsts.push_back(i);
  }
  // firsts follows the same order as rowKeys, so the labels line up with the cells. Gathering from
  // r keeps the column's kind, where rowKeys would make it text.
  out.addColumn(gather(r, firsts), rowsT.name(0));
  for (size_t j = 0; j < colKeys.size(); ++j) {
    auto col = std::make_shared<Column>();
    col->kind = v->kind == Kind::Int ? Kind::Int : Kind::Real;
    col->num = cells[j];
    out.addColumn(col, colKeys[j]);
  }
  return out;
}

// Gives fractions, not percent: a row with counts 1 and 3 becomes 0.25 and 0.75 under "rw". "cw"
// divides by the column's sum instead.
Table sumRate(const Table& t, const std::string& how) {
  if (how != "rw" && how != "cw") fail("sum_rate の指定(" + how + ")は rw か cw です");
  std::vector<int> numeric;
  // The first column holds the row labels; the others are counts.
  for (int c = 1; c < t.ncol(); ++c)
    if (t.kind(c) != Kind::Str) numeric.push_back(c);
  const int64_t n = t.nrow();
  std::vector<double> rowSum(n, 0);
  std::map<int, double> colSum;
  // All sums are finished before any output is made, because a row's sum needs every count column.
  // The first column stays out of it even when it is numeric.
  for (int c : numeric) {
    ColPtr col = t.column(c);
    for (int64_t i = 0; i < n; ++i) {
      rowSum[i] += col->num[i];
      colSum[c] += col->num[i];
    }
  }
  Table out;
  for (int c = 0; c < t.ncol(); ++c) {
    ColPtr col = t.column(c);
    if (c == 0 || col->kind == Kind::Str) {
      out.addColumn(col, t.name(c));
      continue;
    }
    auto rate = std::make_shared<Column>();
    rate->kind = Kind::Real;
    rate->num.resize(n);
    for (int64_t i = 0; i < n; ++i) {
      double d = how == "rw" ? rowSum[i] : colSum[c];
      // A row or column that adds up to 0 gives 0 rather than a division by zero.
      rate->num[i] = d != 0 ? col->num[i] / d : 0;
    }
    out.addColumn(rate, t.name(c));
  }
  return out;
}

}  // namespace norvex
