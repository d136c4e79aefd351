// The rule-mining stand-ins against references: every association rule and
// its four measures equal a brute-force enumeration of all item sets (with
// and without keys and parents), and the classic customer-sequence example
// gives its maximal sequences.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "PluginHarness.h"
#include "tests/outside/learnkit/ReportedProgress.h"
#include "outside/learnkit/LearnData.h"
#include "outside/rulemine/ItemSets.h"
#include "outside/rulemine/RuleSpec.h"
#include "outside/rulemine/Sequences.h"
#include "plugins/dslib/DataSheet.h"

using plugintest::Rows;

namespace {

// The result code of a run's result line ("<run>,<code>").
std::string code(const plugintest::Outcome& o) { return o.result.substr(o.result.rfind(',') + 1); }

// Support and confidence are in percent, lift is a plain ratio, and conviction is infinite for a
// rule without exceptions.
struct Measures {
  double support, confidence, lift, conviction;
};
using RuleKey = std::pair<std::set<std::string>, std::set<std::string>>;
using RuleTable = std::map<RuleKey, Measures>;

// A set makes the comparison independent of the order in which the miner writes the items of one
// side.
std::set<std::string> itemsOf(const std::string& text) {
  std::set<std::string> out;
  for (const auto& s : learnkit::splitComma(text)) out.insert(s);
  return out;
}

// The answer sheet's rules keyed by their item sets.
RuleTable rulesOf(dslib::DataSheet& sheet) {
  EXPECT_EQ(sheet.column_count(), 6);
  std::vector<std::string> premise, conclusion;
  // m[k] holds the column names[k], in the order of the fields of Measures. The brace initialiser
  // that fills the table relies on that order.
  std::vector<double> m[4];
  bool numeric = false;
  EXPECT_TRUE(rulemine::columnTexts(sheet, "前提", premise));
  EXPECT_TRUE(rulemine::columnTexts(sheet, "結論", conclusion));
  const char* names[4] = {"サポート(%)", "信頼度(%)", "Lift", "Conviction"};
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(rulemine::columnNumbers(sheet, names[k], m[k], numeric));
  RuleTable out;
  for (size_t r = 0; r < premise.size(); ++r)
    out[{itemsOf(premise[r]), itemsOf(conclusion[r])}] = {m[0][r], m[1][r], m[2][r], m[3][r]};
  return out;
}

// A made-up basket table: a string column whose value is a function of
// another (so that parents matter), noise columns and two key columns whose
// texts would collide if they were joined ("a"+"bc" and "ab"+"c").
struct Basket {
  std::vector<std::string> names = {"K1", "K2", "A", "B", "C", "D"};
  std::vector<int32_t> types = {1, 1, 1, 1, 1, 2};
  Rows rows;
};

// The standard fixes the output of mt19937 for a seed, and the draws use plain remainders instead
// of library distributions, so a seed gives the same table with any standard library. Adding or
// moving a draw changes all rows after it.
Basket madeUp(unsigned seed, int n) {
  std::mt19937 g(seed);
  Basket b;
  for (int i = 0; i < n; ++i) {
    // Fourteen key pairs are possible: the two that would collide when joined, and k with 2 to 13.
    const unsigned pick = g() % 14;
    const std::pair<std::string, std::string> k = pick == 0   ? std::pair<std::string, std::string>{"a", "bc"}
                                                  : pick == 1 ? std::pair<std::string, std::string>{"ab", "c"}
                                                              : std::pair<std::string, std::string>{"k", std::to_string(pick)};
    // Four values of A: a0 and a1 go with lo, a2 and a3 with hi. About one row in five gets mid
    // instead, so B follows A without being fixed by it.
    const int a = g() % 4;
    const std::string cat = a < 2 ? "lo" : "hi";  // B follows A
    // In about a third of the rows C depends on A, for example a3 gives c1; otherwise it is drawn
    // from c0 to c2. This gives rules of differing strength.
    const std::string c = (g() % 3 == 0) ? "c" + std::to_string(a % 2) : "c" + std::to_string(g() % 3);
    b.rows.push_back({k.first, k.second, "a" + std::to_string(a), g() % 5 == 0 ? "mid" : cat, c,
                      std::to_string(1 + g() % 3)});
  }
  return b;
}

// The thresholds and the length serve both the info file and the enumeration, so the miner and the
// reference answer the same question.
struct BruteCase {
  const char* label;
  bool keys;
  bool parents;  // A's parent is B
  double support, confidence, lift, conviction;
  int length;
};

// Every item set of at most `length` items, counted over the transactions,
// and every split of a frequent one into premise and conclusion.
RuleTable bruteForce(const Basket& b, const BruteCase& c) {
  // Column indexes of A, B, C and D. The key columns make no items.
  const std::vector<int> targets = {2, 3, 4, 5};
  std::map<std::vector<std::string>, std::set<std::string>> groups;
  for (size_t r = 0; r < b.rows.size(); ++r) {
    // With keys, rows sharing both key texts form one transaction; without, the row number makes
    // each row its own. The key is a vector, so ("a", "bc") and ("ab", "c") stay apart.
    std::vector<std::string> key = c.keys ? std::vector<std::string>{b.rows[r][0], b.rows[r][1]}
                                          : std::vector<std::string>{std::to_string(r)};
    // An item is the column name, a dash and the value, such as A-a1, as the miner writes it with
    // the column-name option. The set merges an item that repeats within a transaction.
    for (int t : targets) groups[key].insert(b.names[t] + "-" + b.rows[r][t]);
  }
  std::vector<std::set<std::string>> tx;
  std::set<std::string> universe;
  for (auto& [k, items] : groups) {
    tx.push_back(items);
    universe.insert(items.begin(), items.end());
  }
  // Shares are taken of the transactions, not the rows: with keys, 90 rows make at most 14
  // transactions.
  const double N = tx.size();
  std::vector<std::string> all(universe.begin(), universe.end());
  // Looks at the first letter, which is the whole column name here. The relation holds both ways
  // between A and B; two items of the same column are not related by it.
  auto related = [&](const std::string& x, const std::string& y) {
    return c.parents && ((x[0] == 'A' && y[0] == 'B') || (x[0] == 'B' && y[0] == 'A'));
  };
  // std::includes needs both ranges sorted the same way, which the sets provide.
  auto count = [&](const std::set<std::string>& s) {
    int n = 0;
    for (const auto& t : tx)
      if (std::includes(t.begin(), t.end(), s.begin(), s.end())) ++n;
    return n;
  };
  RuleTable out;
  // Sets by bit masks over the universe, limited by size.
  std::function<void(size_t, std::set<std::string>&)> walk = [&](size_t from, std::set<std::string>& s) {
    // A rule needs an item on either side, so smaller sets are extended but give no rule.
    if (s.size() >= 2) {
      const int both = count(s);
      // The test for a positive count matters at threshold 0, where sets that occur in no
      // transaction would otherwise pass and their shares could divide by zero.
      if (both > 0 && 100.0 * both / N >= c.support) {
        std::vector<std::string> v(s.begin(), s.end());
        // Each bit puts an item into the premise, a clear bit into the conclusion. Leaving out 0
        // and the full mask keeps both sides filled: three items give masks 1 to 6, six rules.
        for (unsigned mask = 1; mask + 1 < (1u << v.size()); ++mask) {
          std::set<std::string> a, z;
          for (size_t i = 0; i < v.size(); ++i) (mask & (1u << i) ? a : z).insert(v[i]);
          // With 60 transactions, 20 holding the premise, 30 the conclusion and 15 both: support
          // 25 %, confidence 75 %, lift 0.25 / (1/3 * 0.5) = 1.5 and conviction 0.5 / 0.25 = 2.
          const double pa = count(a) / N, pz = count(z) / N, pb = both / N;
          const double conf = pb / pa;
          // Whether a rule has no exceptions is decided on the whole-number counts, which avoids a
          // division by zero.
          const double conv = count(a) == both ? INFINITY : (1 - pz) / (1 - conf);
          const Measures m{100 * pb, 100 * conf, pb / (pa * pz), conv};
          // A rule that just reaches a threshold is kept.
          if (m.confidence >= c.confidence && m.lift >= c.lift && m.conviction >= c.conviction) out[{a, z}] = m;
        }
      }
    }
    // Stops at the length limit. Sets below the support are still extended, so the reference
    // shares no pruning with a miner.
    if (static_cast<int>(s.size()) == c.length) return;
    // Going on from the next index builds each set once, in ascending order, and not again for
    // other orders of its items.
    for (size_t i = from; i < all.size(); ++i) {
      bool ok = true;
      // A set never holds two related items, so no rule can have A on one side and B on the other,
      // nor both on one side.
      for (const auto& x : s) ok = ok && !related(x, all[i]);
      if (!ok) continue;
      s.insert(all[i]);
      walk(i + 1, s);
      // The one set is shared by the whole recursion, so the item is taken out again before the
      // next is tried.
      s.erase(all[i]);
    }
  };
  std::set<std::string> s;
  walk(0, s);
  return out;
}

std::string assocFile(const std::string& name, const BruteCase& c, const std::string& option = "列名") {
  // Seventeen significant digits bring a double back exactly when read, so the miner gets the same
  // threshold as the enumeration. std::to_string would stop at six decimals.
  auto num = [](double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return std::string(b);
  };
  return plugintest::writeInfoFile(
      name + ".ifo", "Association",
      {"最低サポート=" + num(c.support), "最低信頼度=" + num(c.confidence), "Lift=" + num(c.lift),
       "Conviction=" + num(c.conviction), "ルールの長さ=" + std::to_string(c.length), "対象列名=A,B,C,D",
       std::string("キー列名=") + (c.keys ? "K1,K2" : ""), std::string("親子関係=") + (c.parents ? "A,B" : ""),
       "出力オプション=" + option, "input_qdt_file=", "max_memory=100", "input=A,1,B,1,C,1,D,2"});
}

void expectClose(double a, double b, const std::string& what) {
  // The difference of two infinities is NaN and would fail EXPECT_NEAR, so infinite convictions
  // are compared for equality.
  if (std::isinf(a) || std::isinf(b)) {
    EXPECT_EQ(a, b) << what;
    return;
  }
  // The tolerance is relative above 1 and absolute below: 1e-7 for a value of 100, 1e-9 for 0.5.
  EXPECT_NEAR(a, b, 1e-9 * std::max(1.0, std::fabs(b))) << what;
}

class AssocBruteForce : public ::testing::TestWithParam<BruteCase> {};

TEST_P(AssocBruteForce, EveryRuleAndMeasureEqualsEnumeration) {
  const BruteCase c = GetParam();
  // Without keys the 60 rows are 60 transactions. With keys there are more rows, as they fall
  // together into a few groups.
  const Basket b = madeUp(c.keys ? 11 : 5, c.keys ? 90 : 60);
  // The label is also the run name, which comes back ahead of the comma in the result line; code()
  // takes what follows the last comma.
  auto out = plugintest::call(plugintest::loadExport("RuleMiner.so", "assoc"), c.label,
                              plugintest::makeSheet(b.names, b.types, b.rows), assocFile(c.label, c));
  ASSERT_EQ(code(*out), "0") << c.label;
  ASSERT_NE(out->out[0], nullptr);
  const RuleTable got = rulesOf(*out->out[0]);
  const RuleTable want = bruteForce(b, c);
  // Guards against thresholds that leave no rule, where the loop below would check nothing.
  ASSERT_FALSE(want.empty()) << c.label;
  // Equal sizes, together with finding each expected rule below, mean that the miner wrote no
  // extra rule.
  EXPECT_EQ(got.size(), want.size()) << c.label;
  for (const auto& [key, m] : want) {
    auto it = got.find(key);
    ASSERT_NE(it, got.end()) << c.label << ": a rule is missing";
    expectClose(it->second.support, m.support, "support");
    expectClose(it->second.confidence, m.confidence, "confidence");
    expectClose(it->second.lift, m.lift, "lift");
    expectClose(it->second.conviction, m.conviction, "conviction");
  }
  // With parents no rule joins A's and B's items.
  if (c.parents)
    for (const auto& [key, m] : got) {
      // Gathers the columns of both sides of a rule by the first letter of its items.
      std::set<char> columns;
      for (const auto& s : key.first) columns.insert(s[0]);
      for (const auto& s : key.second) columns.insert(s[0]);
      EXPECT_FALSE(columns.count('A') && columns.count('B'));
    }
}

// Zero thresholds let each occurring rule through. The others lie between the shares that can
// occur: 7.3 % of 60 transactions falls between 4 (6.67 %) and 5 (8.33 %), so rounding cannot
// decide whether a rule belongs. The label names the test and its info file, so it must be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Tables, AssocBruteForce,
    ::testing::Values(BruteCase{"rows_all", false, false, 0, 0, 0, 0, 3},
                      BruteCase{"rows_thresholds", false, false, 7.3, 41.7, 1.07, 1.13, 3},
                      BruteCase{"rows_parents", false, true, 3.1, 20.3, 0, 0, 4},
                      BruteCase{"keys_all", true, false, 0, 0, 0, 0, 3},
                      BruteCase{"keys_parents", true, true, 21.3, 61.7, 1.003, 1.02, 4}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AssocRun, ItemsAreWrittenPerOutputOption) {
  // Key k1 holds x, y and 7, key k2 holds x and 7. The item y reaches 50 %, below the support of
  // 60, so its rules drop out.
  const Basket b{{"K", "A", "N"}, {1, 1, 2}, {{"k1", "x", "7"}, {"k1", "y", "7"}, {"k2", "x", "7"}}};
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"なし", "x"}, {"列番号", "2-x"}, {"列名", "A-x"}};
  for (const auto& [option, premise] : cases) {
    const std::string file = plugintest::writeInfoFile(
        "labels.ifo", "Association",
        {"最低サポート=60", "最低信頼度=0", "Lift=0", "Conviction=0", "ルールの長さ=2", "対象列名=A,N", "キー列名=K",
         "親子関係=", "出力オプション=" + option, "input_qdt_file=", "max_memory=100", "input=A,1,N,2,K,1"});
    auto out = plugintest::call(plugintest::loadExport("RuleMiner.so", "assoc"), "labels",
                                plugintest::makeSheet(b.names, b.types, b.rows), file);
    ASSERT_EQ(code(*out), "0");
    const RuleTable got = rulesOf(*out->out[0]);
    // Both keys hold x and 7: x => 7 and 7 => x, each at 100 %, conviction infinite.
    ASSERT_EQ(got.size(), 2u) << option;
    // Column numbers count from 1 over the whole sheet, so N is 3 after K and A.
    const std::string number = option == "なし" ? "7" : option == "列番号" ? "3-7" : "N-7";
    const auto it = got.find({{premise}, {number}});
    ASSERT_NE(it, got.end()) << option;
    EXPECT_DOUBLE_EQ(it->second.support, 100);
    EXPECT_DOUBLE_EQ(it->second.confidence, 100);
    EXPECT_TRUE(std::isinf(it->second.conviction));
  }
}

TEST(AssocRun, UnusableParametersAreRefused) {
  const Basket b = madeUp(3, 10);
  struct Case {
    std::vector<std::string> entries;
    std::string result;
  };
  // Among the unusable values are a support that is no number, a target column the sheet does not
  // have and a negative conviction. A rule of length 1 is refused because it could not hold both a
  // premise and a conclusion.
  const std::vector<Case> cases = {
      {{"最低サポート=abc", "ルールの長さ=2", "対象列名=A"}, "102"},
      {{"最低サポート=1", "ルールの長さ=1", "対象列名=A"}, "102"},
      {{"最低サポート=1", "ルールの長さ=2", "対象列名=ZZ", "最低信頼度=0", "Lift=0", "Conviction=0"}, "102"},
      {{"最低サポート=1", "ルールの長さ=2", "対象列名=A", "最低信頼度=0", "Lift=0", "Conviction=-1"}, "102"},
  };
  for (const auto& c : cases) {
    auto out = plugintest::call(plugintest::loadExport("RuleMiner.so", "assoc"), "bad",
                                plugintest::makeSheet(b.names, b.types, b.rows),
                                plugintest::writeInfoFile("bad.ifo", "Association", c.entries));
    EXPECT_EQ(code(*out), c.result) << c.entries[0];
    // A refused run leaves the answer slot empty.
    EXPECT_EQ(out->out[0], nullptr);
  }
  // An info file that cannot be opened has its own code, 101, apart from the 102 for unusable
  // contents.
  auto missing = plugintest::call(plugintest::loadExport("RuleMiner.so", "assoc"), "missing",
                                  plugintest::makeSheet(b.names, b.types, b.rows), "no-such.ifo");
  EXPECT_EQ(code(*missing), "101");
}

// ---------------------------------------------------------------- sequences

using SeqPattern = std::vector<std::set<std::string>>;

// Turns "(30)(40,70)" into {30}, {40, 70}. The elements keep their order, while the items within
// one are a set. Text outside the parentheses is skipped.
SeqPattern parseSequence(const std::string& text) {
  SeqPattern out;
  size_t pos = 0;
  while ((pos = text.find('(', pos)) != std::string::npos) {
    const size_t end = text.find(')', pos);
    out.push_back(itemsOf(text.substr(pos + 1, end - pos - 1)));
    pos = end;
  }
  return out;
}

// Matches the elements of the smaller pattern in order, each to the earliest later element that
// includes it. Taking the earliest leaves the most room for the rest, so no backtracking is
// needed. For example (30)(40,70) contains (30)(70), but (40,70) does not contain (40)(70).
bool contains(const SeqPattern& big, const SeqPattern& small) {
  size_t j = 0;
  for (size_t i = 0; i < big.size() && j < small.size(); ++i)
    if (std::includes(big[i].begin(), big[i].end(), small[j].begin(), small[j].end())) ++j;
  return j == small.size();
}

// With the default output option the items are bare values, so the patterns can be compared with
// texts such as "30".
std::string sequentialFile(const std::string& name, const std::string& support, int length,
                           const std::string& parents = "", const std::string& option = "なし") {
  return plugintest::writeInfoFile(
      name + ".ifo", "SequentialMining",
      {"最低サポート=" + support, "ルールの長さ=" + std::to_string(length), "対象列名=item", "時系列名=day",
       "キー列名=customer", "親子関係=" + parents, "出力オプション=" + option, "input_qdt_file=", "max_memory=100",
       "input=item,2,day,2,customer,2"});
}

// The customer sequences of the classic example, one row per (customer, day, item).
Rows customerRows() {
  // One line of elements per customer, numbered from 1. Customer 2 has 10 and 20 on day 10, 30 on
  // day 20, and 40, 60 and 70 on day 30.
  const std::vector<std::vector<std::vector<int>>> customers = {
      {{30}, {90}}, {{10, 20}, {30}, {40, 60, 70}}, {{30, 50, 70}}, {{30}, {40, 70}, {90}}, {{90}}};
  Rows rows;
  // Rows out of time order: the engine orders by the time column.
  for (int c = static_cast<int>(customers.size()) - 1; c >= 0; --c)
    for (int d = static_cast<int>(customers[c].size()) - 1; d >= 0; --d)
      for (int item : customers[c][d]) rows.push_back({std::to_string(c + 1), std::to_string(10 * (d + 1)), std::to_string(item)});
  return rows;
}

TEST(SequentialRun, ClassicCustomerExampleGivesItsMaximalSequences) {
  // A support of 25 % of five customers is 1.25, so a sequence must be held by at least two.
  auto out = plugintest::call(plugintest::loadExport("SeqMiner.so", "sequential"), "classic",
                              plugintest::makeSheet({"customer", "day", "item"}, {2, 2, 2}, customerRows()),
                              sequentialFile("classic", "25", 5));
  ASSERT_EQ(code(*out), "0");
  dslib::DataSheet& sheet = *out->out[0];
  std::vector<std::string> premise, conclusion;
  std::vector<double> support, confidence;
  bool numeric = false;
  ASSERT_TRUE(rulemine::columnTexts(sheet, "前提", premise));
  ASSERT_TRUE(rulemine::columnTexts(sheet, "結論", conclusion));
  ASSERT_TRUE(rulemine::columnNumbers(sheet, "サポート(%)", support, numeric));
  ASSERT_TRUE(rulemine::columnNumbers(sheet, "信頼度(%)", confidence, numeric));
  std::vector<SeqPattern> sequences;
  for (size_t r = 0; r < premise.size(); ++r) {
    // The premise holds the earlier elements and the conclusion the last one. Joined, they give
    // back the whole sequence that the rule was made from.
    SeqPattern p = parseSequence(premise[r]);
    const SeqPattern last = parseSequence(conclusion[r]);
    ASSERT_EQ(last.size(), 1u);
    p.push_back(last[0]);
    sequences.push_back(p);
    // Every rule here starts from (30), held by four customers, and holds for two.
    EXPECT_DOUBLE_EQ(support[r], 40) << premise[r] << conclusion[r];
    EXPECT_DOUBLE_EQ(confidence[r], 50) << premise[r] << conclusion[r];
  }
  // Drops each sequence that lies inside another one found: (30)(40) and (30)(70) are within
  // (30)(40,70), so that one and (30)(90) remain.
  std::set<SeqPattern> maximal;
  for (const auto& s : sequences) {
    bool inside = false;
    for (const auto& t : sequences) inside = inside || (t != s && contains(t, s));
    if (!inside) maximal.insert(s);
  }
  const std::set<SeqPattern> want = {{{"30"}, {"90"}}, {{"30"}, {"40", "70"}}};
  EXPECT_EQ(maximal, want);
  EXPECT_EQ(sequences.size(), 4u);  // (30)(40), (30)(70), (30)(90), (30)(40 70)
}

TEST(SequentialRun, RuleLengthAndParentsLimitThePatterns) {
  const Rows rows = customerRows();
  // Runs the miner on the same rows and returns the conclusion texts, one per rule. The name keeps
  // the info files of the runs apart.
  auto run = [&](const std::string& name, int length, const std::string& parents) {
    auto out = plugintest::call(plugintest::loadExport("SeqMiner.so", "sequential"), name,
                                plugintest::makeSheet({"customer", "day", "item"}, {2, 2, 2}, rows),
                                sequentialFile(name, "25", length, parents));
    EXPECT_EQ(code(*out), "0");
    std::vector<std::string> conclusion;
    EXPECT_TRUE(rulemine::columnTexts(*out->out[0], "結論", conclusion));
    return conclusion;
  };
  // The length counts items, not elements: (30)(40,70) has two elements but three items, so a
  // limit of 2 shuts it out.
  const auto two = run("len2", 2, "");
  EXPECT_EQ(two.size(), 3u);  // the element (40 70) needs three items
  // Both spellings are counted, since the test does not rely on the order of items within an
  // element.
  EXPECT_EQ(std::count(two.begin(), two.end(), "(40,70)") + std::count(two.begin(), two.end(), "(70,40)"), 0);
  // A parent on the only target column relates nothing.
  EXPECT_EQ(run("selfparent", 5, "item,item").size(), 4u);
}

TEST(SequentialRun, MissingTimeOrKeyIsRefused) {
  // The time column is given and the key column is empty. Without a key, rows cannot be put
  // together into sequences, so the run ends with code 102.
  auto out = plugintest::call(
      plugintest::loadExport("SeqMiner.so", "sequential"), "nokey",
      plugintest::makeSheet({"customer", "day", "item"}, {2, 2, 2}, customerRows()),
      plugintest::writeInfoFile("nokey.ifo", "SequentialMining",
                                {"最低サポート=25", "ルールの長さ=3", "対象列名=item", "時系列名=day", "キー列名=",
                                 "親子関係=", "出力オプション=なし", "input_qdt_file=", "max_memory=100"}));
  EXPECT_EQ(code(*out), "102");
}

}  // namespace

// The miners report how far they have come, as the learners do: the
// progress window's bar moves during a long mining run.
TEST(RuleMine, TheMinersReportTheirProgress) {
  rulemine::Transactions baskets;
  std::vector<rulemine::Sequence> sequences;
  // Item i is left out where (7t + 3i) is divisible by 5. Basket 0 lacks 0, 5 and 10, and each
  // item is in 320 of the 400 baskets. So many combinations are frequent and the miners have work
  // to report on.
  for (int t = 0; t < 400; ++t) {
    std::vector<int> basket;
    for (int i = 0; i < 12; ++i)
      if ((t * 7 + i * 3) % 5 != 0) basket.push_back(i);
    baskets.push_back(basket);
    rulemine::Sequence s;
    // The same items as a sequence, with each item as an element of its own.
    for (int i : basket) s.push_back({i});
    sequences.push_back(s);
  }
  // Lets each pair of items stand together, so no combination is cut for being related.
  const rulemine::Compatible any = [](int, int) { return true; };
  // The mining functions are called directly, without an export or an info file. The lambdas
  // capture the tables by reference and run before the test ends. Each makes its own budget, so
  // one run cannot use up what the other needs.
  const std::vector<std::pair<const char*, std::function<void()>>> miners = {
      {"association", [&] {
         rulemine::Budget budget(int64_t(1) << 30);
         rulemine::frequentSets(baskets, 12, any, 40, 4, budget);
       }},
      {"sequence", [&] {
         rulemine::Budget budget(int64_t(1) << 30);
         rulemine::frequentSequences(sequences, any, 40, 3, budget);
       }},
  };
  for (const auto& [name, mine] : miners) {
    SCOPED_TRACE(name);
    const double progress = learntest::progressReportedBy(mine);
    // Both bounds are strict: the value must have gone past 1 and must stay short of 100.
    EXPECT_GT(progress, 1.0);
    EXPECT_LT(progress, 100.0);
  }
}
