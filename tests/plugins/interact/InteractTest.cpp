// The interactive-rule export called as the node-run server calls it, with the
// line-per-value parameter file the rule dialog writes and the merge-and-sort
// library of the command folder for key columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PluginHarness.h"
#include "dslib/TestRoot.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/interact/ItemTable.h"

namespace fs = std::filesystem;
using dslib::DataSheet;
using namespace plugintest;

namespace {

int fileNumber = 0;

PluginEntryFn* interactiveExport() {
  static PluginEntryFn* fn = loadExport("InteractPlug.so", "interactive");
  return fn;
}

std::string pellmond() { return commandFile("Pellmond.dll"); }

const std::string kHeader = "前提,信頼度(%),サポート(%),Lift,Conviction";

// The twelve lines, as the dialog's step writer gives them.
struct Params {
  std::string input{};
  std::string codes{};
  std::string keys = "0";
  std::string support = "0", confidence = "0", lift = "0", conviction = "0", limit = "1000";
  std::string premise{}, conclusion{};
  std::string memory = "100";
  std::string ruleFile{};  // default: a fresh file in the work folder
};

std::string writeParams(Params& p) {
  const std::string n = std::to_string(++fileNumber);
  if (p.ruleFile.empty()) p.ruleFile = dslibtest::rootDir() + "/rules" + n + ".txt";
  const std::vector<std::string> lines = {p.input,    p.ruleFile,   p.codes,   p.keys,
                                          p.support,  p.confidence, p.lift,    p.conviction,
                                          p.limit,    p.premise,    p.conclusion, p.memory};
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return writeFile("interact" + n + ".par", text);
}

struct RuleRun {
  std::string result;
  std::string rules;  // the rule file, "<none>" when it was not written
};

// Runs with the sheet in slot 0 (kept by the caller), checks that the slot is
// left as given.
RuleRun run(DataSheet* input, Params p, const std::string& library = pellmond()) {
  const std::string par = writeParams(p);
  intptr_t lngArgs[2] = {reinterpret_cast<intptr_t>(input), 0};
  RuleRun r;
  r.result = callSlots(interactiveExport(), "interactive", lngArgs, par, library);
  EXPECT_EQ(lngArgs[0], reinterpret_cast<intptr_t>(input));
  r.rules = fs::exists(p.ruleFile) ? dslibtest::readAll(p.ruleFile) : "<none>";
  return r;
}

// c1 (string), c2 (integer), r (real).
std::unique_ptr<DataSheet> fourRows() {
  return std::unique_ptr<DataSheet>(makeSheet(
      {"c1", "c2", "r"}, {1, 2, 3}, {{"a", "1", "0.5"}, {"a", "2", "0.5"}, {"b", "1", "0.5"}, {"c", "1", "0.5"}}));
}

// cat, sub (parent cat), leaf (parent sub), other, target.
std::unique_ptr<DataSheet> hierarchy() {
  return std::unique_ptr<DataSheet>(makeSheet({"cat", "sub", "leaf", "other", "target"}, {1, 1, 1, 1, 1},
                                              {{"c1", "s1", "l1", "o1", "yes"},
                                               {"c1", "s1", "l2", "o2", "yes"},
                                               {"c1", "s2", "l3", "o1", "no"},
                                               {"c2", "s3", "l4", "o1", "yes"},
                                               {"c1", "s1", "l1", "o2", "no"}}));
}

}  // namespace

TEST(Interactive, EmptyPremiseAndConclusionMakeEveryCandidateARule) {
  auto sheet = fourRows();
  Params p;
  p.codes = "0,0,0";  // the real column is never a candidate
  p.conviction = "1000";  // conviction -1 passes any minimum
  auto r = run(sheet.get(), p);
  EXPECT_EQ(r.result, "interactive,0");
  // Support 25 ties keep the bucket order (c, b, then 2 of the second column),
  // not the order in which the rows met them.
  EXPECT_EQ(r.rules, kHeader +
                         "\n2,1,100.0000,75.0000,1.0000,-1.0000"
                         "\n1,a,100.0000,50.0000,1.0000,-1.0000"
                         "\n1,c,100.0000,25.0000,1.0000,-1.0000"
                         "\n1,b,100.0000,25.0000,1.0000,-1.0000"
                         "\n2,2,100.0000,25.0000,1.0000,-1.0000");
}

TEST(Interactive, LimitOfRules) {
  auto sheet = fourRows();
  struct Case {
    const char* limit;
    std::string rules;
  } cases[] = {
      {"0", kHeader},  // the header alone, without a line end
      {"2", kHeader + "\n2,1,100.0000,75.0000,1.0000,-1.0000\n1,a,100.0000,50.0000,1.0000,-1.0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    Params p;
    p.codes = "0,0,0";
    p.limit = c.limit;
    auto r = run(sheet.get(), p);
    EXPECT_EQ(r.result, "interactive,0");
    EXPECT_EQ(r.rules, c.rules);
  }
}

// Premise sub = s1, conclusion target = yes: the premise item, its ancestor
// c1, its descendants l1 and l2 and the conclusion item are never rules; o1
// and o2 remain.
TEST(Interactive, RuleItemsTheirAncestorsAndDescendantsAreLeftOut) {
  auto sheet = hierarchy();
  const std::string o1 = "\n2,s1,4,o1,100.0000,20.0000,1.6667,-1.0000";
  const std::string o2 = "\n2,s1,4,o2,50.0000,20.0000,0.8333,0.8000";
  struct Case {
    const char* what;
    const char* support;
    const char* confidence;
    const char* lift;
    const char* conviction;
    std::string result;
    std::string rules;
  } cases[] = {
      {"no minimums", "0", "0", "0", "0", "interactive,0", kHeader + o1 + o2},
      {"minimum lift", "0", "0", "1", "0", "interactive,0", kHeader + o1},
      {"minimum confidence", "0", "60", "0", "0", "interactive,0", kHeader + o1},
      {"minimum conviction: -1 passes", "0", "0", "0", "0.9", "interactive,0", kHeader + o1},
      {"confidence at the minimum", "0", "50", "0", "0.8", "interactive,0", kHeader + o1 + o2},
      {"support above every rule", "25", "0", "0", "0", "interactive,131", "<none>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Params p;
    p.codes = "0,1,2,0,0";
    p.premise = "2,s1";
    p.conclusion = "5,yes";
    p.support = c.support;
    p.confidence = c.confidence;
    p.lift = c.lift;
    p.conviction = c.conviction;
    auto r = run(sheet.get(), p);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.rules, c.rules);
  }
}

// A column whose parent is no candidate: its items in rows where the
// conclusion holds on the parent column are rule items, and so are left out
// together with their descendants.
TEST(Interactive, ParentOutsideTheCandidatesHoldingTheConclusion) {
  auto sheet = std::unique_ptr<DataSheet>(makeSheet(
      {"target", "detail", "leaf", "other"}, {1, 1, 1, 1},
      {{"yes", "d1", "x1", "o1"}, {"yes", "d1", "x2", "o1"}, {"no", "d2", "x3", "o2"}, {"yes", "d3", "x1", "o1"}}));
  Params p;
  p.codes = "-1,1,2,0";  // target no candidate; detail under target; leaf under detail
  p.conclusion = "1,yes";
  auto r = run(sheet.get(), p);
  EXPECT_EQ(r.result, "interactive,0");
  // d1 and d3 met "yes" on their parent column; x2 lies under d1, and x1 was
  // last met under d3.
  EXPECT_EQ(r.rules, kHeader + "\n4,o1,100.0000,75.0000,1.3333,-1.0000");
  p.codes = "-1,0,0,0";  // without the parent links every item with a hit is a rule
  r = run(sheet.get(), p);
  EXPECT_EQ(r.rules, kHeader +
                         "\n4,o1,100.0000,75.0000,1.3333,-1.0000"
                         "\n2,d1,100.0000,50.0000,1.3333,-1.0000"
                         "\n3,x1,100.0000,50.0000,1.3333,-1.0000"
                         "\n3,x2,100.0000,25.0000,1.3333,-1.0000"
                         "\n2,d3,100.0000,25.0000,1.3333,-1.0000");
}

TEST(Interactive, ParentColumnsInACycleEndTheRun) {
  auto sheet = fourRows();
  Params p;
  p.codes = "2,1,-1";  // c1 under c2 and c2 under c1
  p.premise = "1,a";
  auto r = run(sheet.get(), p);
  EXPECT_EQ(r.result, "interactive,131");  // every item met with a lies in the premise's family
}

// Keys "1"|"23" and "12"|"3" are two transactions; the three rows of 7|7 one.
// The rows reach the export unsorted, from the data-sheet file of line 1.
TEST(Interactive, TransactionsOfEqualKeyTexts) {
  std::unique_ptr<DataSheet> sheet(makeSheet(
      {"k1", "k2", "item"}, {1, 1, 1},
      {{"7", "7", "A"}, {"12", "3", "B"}, {"1", "23", "A"}, {"7", "7", "A"}, {"7", "7", "B"}}));
  sheet->reopen();
  const std::string qdt = dslibtest::rootDir() + "/keyed.qdt";
  ASSERT_TRUE(sheet->write_to_binary_file(qdt));
  const auto before = dslibtest::tempFiles();
  Params p;
  p.input = qdt;
  p.codes = "0,0,0";  // key columns are never candidates
  p.keys = "1,2";
  auto r = run(nullptr, p);
  EXPECT_EQ(r.result, "interactive,0");
  EXPECT_EQ(r.rules, kHeader +
                         "\n3,A,100.0000,66.6667,1.0000,-1.0000"
                         "\n3,B,100.0000,66.6667,1.0000,-1.0000");
  EXPECT_EQ(dslibtest::tempFiles(), before);  // no sort work file or sorted sheet left
}

TEST(Interactive, Failures) {
  auto sheet = fourRows();
  std::unique_ptr<DataSheet> empty(makeSheet({"c1"}, {1}, {}));
  struct Case {
    const char* what;
    DataSheet* input;
    Params p;
    std::string library;
    std::string result;
  } cases[] = {
      {"conclusion never holds", sheet.get(), {.codes = "0,0", .conclusion = "1,zzz"}, pellmond(), "interactive,131"},
      {"no candidate column", sheet.get(), {.codes = "-1,-1,0"}, pellmond(), "interactive,131"},
      {"no rows", empty.get(), {.codes = "0"}, pellmond(), "interactive,104"},
      {"no sheet and no file", nullptr, {.input = "missing.qdt", .codes = "0"}, pellmond(), "interactive,103"},
      {"no sort library", sheet.get(), {.codes = "0,0", .keys = "1"}, "NoSuchLib.dll", "interactive,103"},
      {"library without dsSort", sheet.get(), {.codes = "0,0", .keys = "1"},
       commandFile("SamplePlug.dll"), "interactive,103"},
      {"key column outside the sheet", sheet.get(), {.codes = "0,0", .keys = "9"}, pellmond(), "interactive,102"},
      {"a later key of 0", sheet.get(), {.codes = "0,0", .keys = "1,0"}, pellmond(), "interactive,102"},
      {"rule file not writable", sheet.get(), {.codes = "0", .ruleFile = "/no/such/folder/r.txt"}, pellmond(),
       "interactive,109"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(c.input, c.p, c.library).result, c.result);
  }
  intptr_t lngArgs[2] = {0, 0};
  EXPECT_EQ(callSlots(interactiveExport(), "interactive", lngArgs, "/no/such.par", pellmond()), "interactive,101");
}

// A text of the input that cannot be read fails the run with its row and
// column: never an item of an empty text.
TEST(Interactive, ATextThatCannotBeReadFailsTheRunByItsCell) {
  std::unique_ptr<DataSheet> sheet(sheetWithUnreadableTexts());
  testing::internal::CaptureStdout();
  const RuleRun r = run(sheet.get(), {.codes = "0,0"});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.result, "interactive,103");
  EXPECT_NE(out.find("入力データの2行目、列「t」を読めません。"), std::string::npos) << out;
}

// The item table's bucket of a value and the order of a visit after the
// table has grown.
TEST(InteractiveItemTable, BucketsAndGrowth) {
  struct Case {
    const char* value;
    int column;
    size_t bucket;
  } cases[] = {{"a", 0, 82}, {"b", 0, 5082}, {"c", 0, 1890}, {"1", 1, 439}, {"2", 1, 5439}, {"o2", 3, 8187}};
  for (const auto& c : cases) EXPECT_EQ(interact::Hashtable::bucket_of(c.value, c.column, 8192), c.bucket) << c.value;
  // Values too long for a double share bucket 0.
  EXPECT_EQ(interact::Hashtable::bucket_of(std::string(400, '9'), 0, 8192), 0u);

  interact::Hashtable table(13);
  EXPECT_EQ(table.bucket_count(), 8192u);
  for (int i = 0; i < 6145; ++i) table.find_or_insert(std::to_string(i), 0);
  EXPECT_EQ(table.bucket_count(), 16384u);  // more than three quarters used
  EXPECT_EQ(table.entries(), 6145u);
  const auto items = table.in_bucket_order();
  ASSERT_EQ(items.size(), 6145u);
  for (size_t i = 1; i < items.size(); ++i)
    ASSERT_LE(interact::Hashtable::bucket_of(items[i - 1]->value, 0, 16384),
              interact::Hashtable::bucket_of(items[i]->value, 0, 16384));
  EXPECT_EQ(table.find("6000", 0)->value, "6000");
  EXPECT_EQ(table.find("6000", 1), nullptr);
}

TEST(InteractiveDeathTest, RemovedStopFileEndsTheRunWith9990) {
  auto sheet = fourRows();
  Params p;
  p.codes = "0,0,0";
  const std::string par = writeParams(p);
  RunFiles files("interactive");
  intptr_t lngArgs[2] = {reinterpret_cast<intptr_t>(sheet.get()), 0};
  EXPECT_EXIT(callWithoutStopFile(interactiveExport(), files, lngArgs, par, pellmond()),
              ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(files.resultLine(), "interactive,9990");
}
