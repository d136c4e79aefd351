// The rule miners at the edges of their input: a missing value is an absent
// item (its row stays, so that every rule without the column's items is the
// clean run's), a row without a time has no place in its sequence, and a
// table whose rules would not fit the work memory is refused, quickly and
// without taking that memory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "PluginHarness.h"
#include "outside/learnkit/LearnData.h"
#include "outside/rulemine/RuleRun.h"
#include "outside/rulemine/RuleSpec.h"
#include "plugins/dslib/DataSheet.h"

using plugintest::Rows;

namespace {

struct Table {
  std::vector<std::string> names;
  std::vector<int32_t> types;
  Rows rows;
  dslib::DataSheet* sheet() const { return plugintest::makeSheet(names, types, rows); }
};

// Iris with a batch key (ten rows each) and a step within the batch.
Table irisBatches() {
  std::ifstream in(std::string(KBX_TEST_DATA_DIR) + "/learn/iris.csv");
  std::string line;
  std::getline(in, line);
  Table t{{"sepal_length", "sepal_width", "petal_length", "petal_width", "species", "batch", "step"},
          {3, 3, 3, 3, 1, 2, 2},
          {}};
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    auto cells = learnkit::splitComma(line);
    const int r = static_cast<int>(t.rows.size());
    cells.push_back(std::to_string(r / 10));
    cells.push_back(std::to_string(r % 10));
    t.rows.push_back(cells);
  }
  return t;
}

// Rule text (premise => conclusion) -> support, confidence.
std::map<std::string, std::pair<double, double>> rulesOf(dslib::DataSheet& sheet) {
  std::vector<std::string> premise, conclusion;
  std::vector<double> support, confidence;
  bool numeric = false;
  EXPECT_TRUE(rulemine::columnTexts(sheet, "前提", premise));
  EXPECT_TRUE(rulemine::columnTexts(sheet, "結論", conclusion));
  EXPECT_TRUE(rulemine::columnNumbers(sheet, "サポート(%)", support, numeric));
  EXPECT_TRUE(rulemine::columnNumbers(sheet, "信頼度(%)", confidence, numeric));
  std::map<std::string, std::pair<double, double>> out;
  for (size_t r = 0; r < premise.size(); ++r) out[premise[r] + " => " + conclusion[r]] = {support[r], confidence[r]};
  return out;
}

std::string assocFile(const std::string& name, const std::string& targets, int length, int memoryMB = 100) {
  return plugintest::writeInfoFile(name + ".ifo", "Association",
                                   {"最低サポート=2", "最低信頼度=0", "Lift=0", "Conviction=0",
                                    "ルールの長さ=" + std::to_string(length), "対象列名=" + targets, "キー列名=",
                                    "親子関係=", "出力オプション=列名", "input_qdt_file=",
                                    "max_memory=" + std::to_string(memoryMB)});
}

std::string sequentialFile(const std::string& name, const std::string& targets, const std::string& time,
                           int length, const std::string& support = "10") {
  return plugintest::writeInfoFile(name + ".ifo", "SequentialMining",
                                   {"最低サポート=" + support, "ルールの長さ=" + std::to_string(length),
                                    "対象列名=" + targets, "時系列名=" + time, "キー列名=batch", "親子関係=",
                                    "出力オプション=列名", "input_qdt_file=", "max_memory=100"});
}

}  // namespace

// NaN in 15 cells of one column: both miners keep every row, leave the cells'
// items out, give every rule without that column's items the clean run's
// measures and say how many cells were missing.
TEST(RuleMissingValues, AMissingCellIsAnAbsentItemAndItsRowStays) {
  const Table clean = irisBatches();
  Table holed = clean;
  for (int i = 0; i < 15; ++i) holed.rows[5 + 10 * i][3] = "nan";
  struct Case {
    const char* name;
    learnkit::RunOutcome (*run)(const std::string&, std::unique_ptr<dslib::DataSheet>);
    std::string file;
  } cases[] = {
      {"assoc", rulemine::mineAssociations, assocFile("assoc", "species,petal_width,sepal_width", 3)},
      {"sequential", rulemine::mineSequences, sequentialFile("sequential", "species,petal_width", "step", 3)},
  };
  for (const auto& c : cases) {
    const learnkit::RunOutcome a = c.run(c.file, std::unique_ptr<dslib::DataSheet>(clean.sheet()));
    const learnkit::RunOutcome b = c.run(c.file, std::unique_ptr<dslib::DataSheet>(holed.sheet()));
    ASSERT_EQ(a.code, 0) << c.name << a.message;
    ASSERT_EQ(b.code, 0) << c.name << b.message;
    EXPECT_EQ(a.message, "");
    EXPECT_NE(b.message.find("欠損値15個"), std::string::npos) << c.name << ": " << b.message;
    const auto cleanRules = rulesOf(*a.scored), holedRules = rulesOf(*b.scored);
    int others = 0;
    for (const auto& [text, m] : cleanRules) {
      if (text.find("petal_width") != std::string::npos) continue;
      ++others;
      const auto it = holedRules.find(text);
      ASSERT_NE(it, holedRules.end()) << c.name << ": " << text;
      EXPECT_DOUBLE_EQ(it->second.first, m.first) << c.name << ": " << text;
      EXPECT_DOUBLE_EQ(it->second.second, m.second) << c.name << ": " << text;
    }
    EXPECT_GT(others, 0) << c.name;
    bool withColumn = false;
    for (const auto& [text, m] : holedRules) {
      EXPECT_EQ(text.find("nan"), std::string::npos) << c.name << ": " << text;
      withColumn = withColumn || text.find("petal_width") != std::string::npos;
    }
    EXPECT_TRUE(withColumn) << c.name;  // the column's other cells still make items
  }
}

TEST(RuleMissingValues, ARowWithoutATimeHasNoPlaceInItsSequence) {
  Table t = irisBatches();
  // The step as text: an empty text is missing; and as a real: NaN is missing.
  Table texts = t, reals = t;
  texts.types[6] = dslib::kStringColumn;
  reals.types[6] = dslib::kRealColumn;
  for (int r : {0, 41, 99}) texts.rows[r][6] = "", reals.rows[r][6] = "nan";
  for (const Table* table : {&texts, &reals}) {
    const learnkit::RunOutcome o = rulemine::mineSequences(sequentialFile("untimed", "species", "step", 3, "0"),
                                                           std::unique_ptr<dslib::DataSheet>(table->sheet()));
    ASSERT_EQ(o.code, 0) << o.message;
    EXPECT_NE(o.message.find("3行"), std::string::npos) << o.message;
    EXPECT_FALSE(rulesOf(*o.scored).empty());
  }
}

namespace {

struct ChildRun {
  std::string result, printed;
  long peakKb = 0;
};

// The export run in a child process, so that its peak memory is its own.
ChildRun inChild(const char* library, const char* fn, const Table& t, const std::string& file) {
  const std::string out = plugintest::writeFile(std::string(fn) + ".child", "");
  std::fflush(stdout);  // nothing of ours left for the child to write again
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(out.c_str(), "w", stdout)) _exit(2);
    auto o = plugintest::call(plugintest::loadExport(library, fn), fn, t.sheet(), file);
    std::printf("\n%s\n", o->result.c_str());
    std::fflush(stdout);
    _exit(0);
  }
  ChildRun r;
  int status = 0;
  rusage usage{};
  EXPECT_EQ(wait4(pid, &status, 0, &usage), pid);
  r.peakKb = usage.ru_maxrss;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child died";
  std::ifstream in(out);
  std::stringstream all;
  all << in.rdbuf();
  r.printed = all.str();
  const size_t last = r.printed.find_last_of('\n', r.printed.size() - 2);
  r.result = r.printed.substr(last + 1, r.printed.size() - last - 2);
  return r;
}

}  // namespace

// Sixteen constant columns make every one of the 3^16 rules of length up to
// sixteen: the miner refuses from the counts of the item sets, before it
// builds a rule, so that its peak memory stays small however large its work
// memory (building rules up to a 512 MB budget took some 250 MB).  A sequence table with many steps of constant items is refused
// while its patterns grow, within its work memory.
TEST(RuleSizeGuard, TablesWhoseRulesCannotFitAreRefusedEarly) {
  Table dense;
  std::string targets;
  for (int c = 0; c < 16; ++c) {
    dense.names.push_back("c" + std::to_string(c));
    dense.types.push_back(dslib::kIntegerColumn);
    targets += (c ? "," : "") + dense.names.back();
  }
  dense.rows.assign(200, std::vector<std::string>(16, "1"));
  Table steps{{"batch", "step", "a", "b", "c", "d"}, {2, 2, 1, 1, 1, 1}, {}};
  for (int k = 0; k < 50; ++k)
    for (int s = 0; s < 20; ++s) steps.rows.push_back({std::to_string(k), std::to_string(s), "x", "y", "z", "w"});
  struct Case {
    const char* library;
    const char* fn;
    const Table* table;
    std::string file;
    long peakMB;  // at most
  } cases[] = {
      {"RuleMiner.so", "assoc", &dense, assocFile("dense", targets, 16), 64},
      {"RuleMiner.so", "assoc", &dense, assocFile("dense512", targets, 16, 512), 64},
      {"SeqMiner.so", "sequential", &steps, sequentialFile("steps", "a,b,c,d", "step", 40), 100},
  };
  for (const auto& c : cases) {
    const ChildRun r = inChild(c.library, c.fn, *c.table, c.file);
    EXPECT_EQ(r.result, std::string(c.fn) + ",102") << r.printed;
    EXPECT_NE(r.printed.find("組み合わせが多すぎます"), std::string::npos) << r.printed;
    EXPECT_LT(r.peakKb, c.peakMB * 1024) << c.fn << ": " << c.file;
    std::printf("%s refused, peak %ld MB\n", c.fn, r.peakKb / 1024);
  }
  // A shorter rule length of the same table fits and runs.
  const learnkit::RunOutcome o =
      rulemine::mineAssociations(assocFile("dense3", targets, 3), std::unique_ptr<dslib::DataSheet>(dense.sheet()));
  ASSERT_EQ(o.code, 0) << o.message;
  // 16 * 15 two-item rules and 560 * 6 three-item rules.
  EXPECT_EQ(o.scored->row_count(), 16 * 15 + 560 * 6);
}
