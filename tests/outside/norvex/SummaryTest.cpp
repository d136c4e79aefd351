// The summary (サマリ) against a plain reference: rows grouped by the texts of
// their keys, groups in ascending key order (ties in order of first
// appearance), each statistic from the group's values in row order.  Whole
// number keys take the one-pass grouping, others the grouping by texts; both
// must give the reference's table bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "outside/norvex/Summary.h"
#include "outside/norvex/Table.h"
#include "plugins/dslib/DataSheet.h"

namespace {

using norvex::ColPtr;
using norvex::Column;
using norvex::Kind;
using norvex::Table;

ColPtr numbers(Kind kind, std::vector<double> v) {
  auto c = std::make_shared<Column>();
  c->kind = kind;
  c->num = std::move(v);
  return c;
}

ColPtr texts(std::vector<std::string> v) {
  auto c = std::make_shared<Column>();
  c->kind = Kind::Str;
  c->str = std::move(v);
  return c;
}

const std::vector<std::string> kStatistics = {"合計", "平均", "積", "最小", "最大", "件数", "件数割合",
                                              "中央値", "項目数", "分散"};

double referenceStatistic(const std::string& s, std::vector<double> v, const std::vector<std::string>& text,
                          int64_t total) {
  const double n = double(v.size());
  double sum = 0, product = 1;
  for (double x : v) sum += x, product *= x;
  if (s == "合計") return sum;
  if (s == "平均") return sum / n;
  if (s == "積") return product;
  if (s == "最小") return *std::min_element(v.begin(), v.end());
  if (s == "最大") return *std::max_element(v.begin(), v.end());
  if (s == "件数") return n;
  if (s == "件数割合") return 100.0 * n / double(total);
  if (s == "項目数") return double(std::set<std::string>(text.begin(), text.end()).size());
  if (s == "分散") {
    double ss = 0;
    for (double x : v) ss += (x - sum / n) * (x - sum / n);
    return n > 1 ? ss / (n - 1) : 0;
  }
  std::sort(v.begin(), v.end());  // 中央値
  const double h = (n - 1) * 0.5;
  const size_t lo = size_t(h), hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (h - double(lo)) * (v[hi] - v[lo]);
}

// The reference table as rows of cells, each cell's bits (so that NaN equals NaN).
std::vector<std::vector<uint64_t>> reference(const Table& t, const std::vector<int>& keys, int target) {
  std::map<std::string, size_t> index;
  std::vector<std::vector<int64_t>> rows;
  for (int64_t r = 0; r < t.nrow(); ++r) {
    std::string k;
    for (int c : keys) k += t.column(c)->text(r) + '\x1f';
    auto [it, added] = index.emplace(k, rows.size());
    if (added) rows.emplace_back();
    rows[it->second].push_back(r);
  }
  std::vector<size_t> order(rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    for (int c : keys) {
      const double x = t.column(c)->num[rows[a][0]], y = t.column(c)->num[rows[b][0]];
      if (x != y) return x < y;
    }
    return false;
  });
  auto bits = [](double v) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
  };
  std::vector<std::vector<uint64_t>> out;
  for (size_t g : order) {
    std::vector<uint64_t> cells;
    for (int c : keys) cells.push_back(bits(t.column(c)->num[rows[g][0]]));
    cells.push_back(bits(double(rows[g].size())));
    std::vector<double> v;
    std::vector<std::string> text;
    for (int64_t r : rows[g]) {
      v.push_back(t.column(target)->number(r));
      text.push_back(t.column(target)->text(r));
    }
    for (const auto& s : kStatistics) cells.push_back(bits(referenceStatistic(s, v, text, t.nrow())));
    out.push_back(cells);
  }
  return out;
}

std::vector<std::vector<uint64_t>> cellsOf(const Table& t) {
  std::vector<std::vector<uint64_t>> out(size_t(t.nrow()));
  for (int c = 0; c < t.ncol(); ++c)
    for (int64_t r = 0; r < t.nrow(); ++r) {
      uint64_t b;
      std::memcpy(&b, &t.column(c)->num[r], 8);
      out[r].push_back(b);
    }
  return out;
}

struct Case {
  const char* name;
  std::vector<ColPtr> keys;  // named k0, k1, ...
  ColPtr target;             // named v
};

std::vector<Case> cases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<Case> out;
  {  // 3,000 groups of two key columns in scattered order; the first key alone repeats
    std::vector<double> k0, k1, v;
    uint64_t state = 11;
    for (int r = 0; r < 60000; ++r) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      const int g = int((state >> 33) % 3000);
      k0.push_back(g % 50 - 25);
      k1.push_back(double(g / 50) * 1e6);
      v.push_back(r % 997 == 0 ? nan : double(int64_t(state >> 40) % 2001 - 1000) / 8);
    }
    out.push_back({"two whole-number keys", {numbers(Kind::Int, k0), numbers(Kind::Real, k1)}, numbers(Kind::Real, v)});
  }
  // 0 and -0 are two keys (their texts differ); they sort as equal, by first row.
  out.push_back({"signed zeros", {numbers(Kind::Real, {0.0, -0.0, 3, -0.0, 0.0, -2})},
                 numbers(Kind::Real, {1, 2, 3, 4, 5, 6})});
  // A fraction among the keys: grouped by texts (15 digits), 0.1 + 0.2 with 0.3.
  out.push_back({"a fraction among the keys", {numbers(Kind::Real, {1, 0.1 + 0.2, 2, 0.3, 1, 2.5})},
                 numbers(Kind::Real, {1, 2, 3, 4, 5, 6})});
  out.push_back({"a key beyond 1e15", {numbers(Kind::Real, {1e15, 1e15 + 1, 1e15, 4})},
                 numbers(Kind::Real, {1, 2, 3, 4})});
  out.push_back({"no key column", {}, numbers(Kind::Int, {5, -1, 7, 7})});
  out.push_back({"no rows", {numbers(Kind::Int, {})}, numbers(Kind::Real, {})});
  out.push_back({"text values count as their leading number", {numbers(Kind::Int, {2, 1, 2, 1})},
                 texts({"3.5kg", "x", "-2", "10"})});
  {  // 200,000 rows: each group's statistics taken block by block (65,536 rows)
     // and added in block order.  Halves and twos keep every sum and product
     // exact in any order; a NaN first in a later block leaves the extremes as
     // the rows one by one give them, a NaN first of all keeps them NaN.
    std::vector<double> k, v;
    for (int r = 0; r < 200000; ++r) {
      const int g = r % 7;
      k.push_back(g);
      const bool firstOfBlock = (r >= 65536 && r < 65536 + 7) || (r >= 131072 && r < 131072 + 7);
      const bool missing = r == 0 || (firstOfBlock && (g == 1 || g == 2 || g == 4));
      v.push_back(missing ? nan : (r / 7 % 2 ? 2.0 : 0.5) * (r / 14 % 3 ? 1 : -1));
    }
    out.push_back({"many blocks, NaN first in a block", {numbers(Kind::Int, k)}, numbers(Kind::Real, v)});
  }
  return out;
}

TEST(Summary, StatisticsByKeysEqualThePlainReference) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Table input;
    norvex::SummaryRequest q;
    q.allowNoKeys = true;
    q.withCount = true;
    q.statistics = kStatistics;
    q.targets = {"v"};
    std::vector<int> keys;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      input.addColumn(c.keys[i], "k" + std::to_string(i));
      q.keys.push_back("k" + std::to_string(i));
      keys.push_back(int(i));
    }
    input.addColumn(c.target, "v");
    const Table out = norvex::summarize(input, q);
    ASSERT_EQ(out.ncol(), int(keys.size() + 1 + kStatistics.size()));
    EXPECT_EQ(out.name(int(keys.size())), "キー毎件数");
    EXPECT_EQ(out.name(out.ncol() - 1), "v.分散");
    if (!keys.empty()) EXPECT_EQ(out.kind(0), c.keys[0]->kind);
    EXPECT_EQ(cellsOf(out), reference(input, keys, int(keys.size())));
  }
}

TEST(Summary, SignedZerosAndFractionsGroupAsTheirTexts) {
  const auto all = cases();
  auto keysOf = [](const Case& c) {
    Table input;
    input.addColumn(c.keys[0], "k");
    input.addColumn(c.target, "v");
    norvex::SummaryRequest q;
    q.keys = {"k"};
    q.targets = {"v"};
    q.statistics = {"件数"};
    std::vector<std::string> texts;
    const Table out = norvex::summarize(input, q);
    for (int64_t r = 0; r < out.nrow(); ++r) texts.push_back(out.textAt(r, 0));
    return texts;
  };
  EXPECT_EQ(keysOf(all[1]), (std::vector<std::string>{"-2", "0", "-0", "3"}));
  EXPECT_EQ(keysOf(all[2]), (std::vector<std::string>{"0.3", "1", "2", "2.5"}));
}

// The item counter over text columns that stay in a data sheet (counted
// by the cells' string indices) against the same texts held in memory: the
// same table for every form, with a string list holding a text twice, texts
// no cell uses and an index outside the list (an empty text).
TEST(ItemCounter, TextsInASheetCountAsTheSameTextsInMemory) {
  auto sheet = std::make_shared<norvex::SheetRef>();
  sheet->owned = std::make_unique<dslib::DataSheet>(int64_t(100));
  sheet->sheet = sheet->owned.get();
  dslib::DataSheet& ds = *sheet->sheet;
  ASSERT_TRUE(ds.create(3, {"a", "b", "c"}, {dslib::kStringColumn, dslib::kStringColumn, dslib::kStringColumn}, 3000));
  const std::vector<std::vector<std::string>> lists = {
      {"yes", "no", "yes", "unused", "値"}, {"red", "blue", "Red", ""}, {"x"}};
  const int32_t counts[] = {5, 4, 1};
  ds.allocate_strings(counts);
  for (int c = 0; c < 3; ++c)
    for (size_t i = 0; i < lists[c].size(); ++i)
      ASSERT_TRUE(ds.set_column_string(c, int(i), lists[c][i].c_str(), int64_t(lists[c][i].size()) + 1));
  uint64_t state = 5;
  for (int r = 0; r < 3000; ++r) {
    int32_t row[3];
    for (int c = 0; c < 3; ++c) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      const int32_t pick = int32_t((state >> 33) % 6);  // 5: outside the first list
      row[c] = c == 2 ? (pick < 3 ? 0 : -1) : c == 0 ? (pick == 3 ? 2 : pick) : pick % 4;
    }
    ASSERT_TRUE(ds.append_row(row));
  }
  const Table inSheet = Table::fromSheet(sheet);
  ASSERT_EQ(inSheet.nrow(), 3000);
  Table inMemory;
  for (int c = 0; c < 3; ++c) inMemory.addColumn(texts(inSheet.column(c)->str), inSheet.name(c));
  sheet->cache.assign(3, nullptr);

  const std::vector<std::string> forms = {"", "マトリックス", "合計表", "割合表（横）", "割合表（縦）", "合+横+縦", "マ+縦"};
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> requests = {
      {{"a"}, {"b"}}, {{"a", "c"}, {"b"}}, {{"b"}, {"a", "c"}}, {{"a"}, {"a"}}};
  for (const auto& form : forms)
    for (const auto& [keys, targets] : requests) {
      SCOPED_TRACE(form + " " + keys[0] + "/" + targets[0]);
      norvex::SummaryRequest q;
      q.method = "項目カウンタ";
      q.form = form;
      q.keys = keys;
      q.targets = targets;
      const Table ours = norvex::summarize(inSheet, q), plain = norvex::summarize(inMemory, q);
      ASSERT_EQ(ours.names(), plain.names());
      ASSERT_EQ(ours.nrow(), plain.nrow());
      ASSERT_GT(ours.nrow(), 1);
      for (int c = 0; c < ours.ncol(); ++c) {
        ASSERT_EQ(ours.kind(c), plain.kind(c)) << ours.name(c);
        for (int64_t r = 0; r < ours.nrow(); ++r) EXPECT_EQ(ours.textAt(r, c), plain.textAt(r, c)) << ours.name(c);
      }
      // Counted from the indices: no column's texts were read row by row.
      for (const auto& cached : sheet->cache) EXPECT_FALSE(cached);
    }
}

}  // namespace

namespace {

// A table of `rows` rows held in a data sheet whose budget keeps only a
// window of them in memory: two whole-number keys (with 0 beside -0, so that
// groups equal as numbers keep the order of their first rows), real values
// of very different sizes (so that a sum depends on its order), an integer
// column and a text column.  `fraction` puts a key that is no whole number
// far down the rows.
std::shared_ptr<norvex::SheetRef> manyRows(int rows, bool fraction) {
  auto ref = std::make_shared<norvex::SheetRef>();
  ref->owned = std::make_unique<dslib::DataSheet>(int64_t(2) << 20);
  ref->sheet = ref->owned.get();
  dslib::DataSheet& ds = *ref->sheet;
  EXPECT_TRUE(ds.create(5, {"k", "k2", "x", "n", "s"},
                        {dslib::kIntegerColumn, dslib::kRealColumn, dslib::kRealColumn, dslib::kIntegerColumn,
                         dslib::kStringColumn},
                        rows));
  const char* words[] = {"1.5", "-2", "x", "1e3"};
  const int32_t counts[] = {4};
  ds.allocate_strings(counts);
  for (int i = 0; i < 4; ++i) ds.set_column_string(4, i, words[i], int64_t(std::strlen(words[i])) + 1);
  uint64_t state = 9;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 11;
  };
  std::vector<char> row(size_t(ds.row_width()));
  for (int r = 0; r < rows; ++r) {
    const int32_t k = int32_t(next() % 700) - 50, n = int32_t(next() % 1000) - 500, s = int32_t(next() % 5) - 1;
    // Group -0 first shows far down the rows, after 0.
    double k2 = double(next() % 3);
    if (k2 == 0 && r > rows / 2 && next() % 2) k2 = -0.0;
    if (fraction && r == rows - 1000) k2 = 0.5;
    const double x = std::ldexp(double(next() % 1000000) - 500000, int(next() % 60) - 30);
    std::memcpy(row.data() + ds.cell_offset(0), &k, 4);
    std::memcpy(row.data() + ds.cell_offset(1), &k2, 8);
    std::memcpy(row.data() + ds.cell_offset(2), &x, 8);
    std::memcpy(row.data() + ds.cell_offset(3), &n, 4);
    std::memcpy(row.data() + ds.cell_offset(4), &s, 4);
    EXPECT_TRUE(ds.append_row(row.data()));
  }
  ds.finish();
  return ref;
}

// Every cell of the two tables the same, reals bit for bit.
void expectSameTables(const Table& a, const Table& b) {
  ASSERT_EQ(a.names(), b.names());
  ASSERT_EQ(a.nrow(), b.nrow());
  for (int c = 0; c < a.ncol(); ++c) {
    const ColPtr x = a.column(c), y = b.column(c);
    ASSERT_EQ(x->kind, y->kind) << a.name(c);
    if (x->kind == Kind::Str) {
      EXPECT_EQ(x->str, y->str) << a.name(c);
      continue;
    }
    for (int64_t r = 0; r < a.nrow(); ++r) {
      uint64_t p, q;
      std::memcpy(&p, &x->num[size_t(r)], 8);
      std::memcpy(&q, &y->num[size_t(r)], 8);
      ASSERT_EQ(p, q) << a.name(c) << " row " << r << ": " << x->num[size_t(r)] << " vs " << y->num[size_t(r)];
    }
  }
}

}  // namespace

// The rows read and grouped on several threads give the one thread's table
// cell for cell: groups in the same order (equal keys in the order of their
// first rows, wherever those lie), sums added in the same order, bit for bit.
TEST(Summary, ManyThreadsGiveTheOneThreadTableBitForBit) {
  struct Case {
    const char* name;
    std::vector<std::string> keys, targets, statistics;
    bool fraction;
  } cases[] = {
      {"one key", {"k"}, {"x", "n"}, {"合計", "平均", "積", "最小", "最大", "件数", "件数割合"}, false},
      {"two keys with -0 beside 0", {"k2", "k"}, {"x"}, {"合計", "平均", "最小", "件数"}, false},
      {"the one group of every row", {}, {"x", "n"}, {"合計", "最大"}, false},
      {"a text target and a statistic of each group's rows", {"k2"}, {"s", "x"}, {"合計", "中央値", "項目数"}, false},
      {"a key no whole number far down", {"k2"}, {"x"}, {"合計", "平均"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ref = manyRows(200000, c.fraction);
    ASSERT_FALSE(ref->sheet->all_in_memory());
    norvex::SummaryRequest q;
    q.allowNoKeys = true;
    q.withCount = true;
    q.keys = c.keys;
    q.targets = c.targets;
    q.statistics = c.statistics;
    q.threads = 1;
    const Table one = norvex::summarize(Table::fromSheet(ref), q);
    ASSERT_GT(one.nrow(), 0);
    for (int threads : {2, 3, 8}) {
      SCOPED_TRACE(threads);
      q.threads = threads;
      expectSameTables(norvex::summarize(Table::fromSheet(ref), q), one);
    }
  }
}
