// The divide export called as the node-run server calls it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PluginHarness.h"
#include "dslib/TestRoot.h"
#include "plugins/dslib/DataSheet.h"

using dslib::DataSheet;
using namespace plugintest;

namespace {

int fileNumber = 0;  // every parameter file its own name

// Loaded once, on the first call, and shared by every test below.
PluginEntryFn* divideExport() {
  static PluginEntryFn* fn = loadExport("SplitPlug.so", "divide");
  return fn;
}

// n rows: id (integer), name (string "s<id % 3>" ... by the given texts), value (real).
DataSheet* rows(int n, const std::vector<std::string>& names = {}) {
  Rows data;
  // Without names row i gets "n" and its number, so row 2 is 2, n2, 2.25 and no text repeats.
  // Given names are taken by row, so there must be at least n of them.
  for (int i = 0; i < n; ++i)
    data.push_back({std::to_string(i), names.empty() ? "n" + std::to_string(i) : names[i],
                    std::to_string(i) + ".25"});
  return makeSheet({"id", "name", "value"}, {2, 1, 3}, data);
}

// An empty seed leaves its entry out altogether, while an empty input path is still written as an
// entry with no value. The two cases reach the export differently.
std::string infoFile(const std::string& ratio, const std::string& seed = "7",
                     const std::string& inputFile = "") {
  std::vector<std::string> entries = {"分割比=" + ratio};
  if (!seed.empty()) entries.push_back("乱数の初期値=" + seed);
  entries.push_back("input_qdt_file=" + inputFile);
  entries.push_back("max_memory=500");
  entries.push_back("input=id,2,name,1,value,3");
  return writeInfoFile("divide" + std::to_string(++fileNumber) + ".par", "File Divide", entries);
}

std::unique_ptr<Outcome> run(DataSheet* input, const std::string& paramFile) {
  return call(divideExport(), "divide", input, paramFile);
}

// The id column holds the row's place in the input, so the ids of a part tell exactly which input
// rows it received and in what order.
std::vector<int> ids(DataSheet* sheet) {
  std::vector<int> out;
  for (const auto& r : cells(*sheet)) out.push_back(std::stoi(r[0]));
  return out;
}

}  // namespace

TEST(Divide, ExportIsVisible) { ASSERT_NE(divideExport(), nullptr); }

// The first part gets n x A/(A+B) rows, rounded to the nearest with halves up: 5 rows at 1,1 give
// 2.5 and so 3, 7 rows at 0.5,1 give 2.33 and so 2. A share of 0, or an input with no rows, still
// yields two sheets, the empty one included.
TEST(Divide, PlainDivisionSizes) {
  struct Case {
    int rows;
    const char* ratio;
    size_t first;
  } cases[] = {
      {5, "1,1", 3},   // 2.5 rounds up
      {10, "1,1", 5},
      {10, "8,2", 8},
      {7, "0.5,1", 2},  // 2.33
      {4, "0,1", 0},
      {4, "1,0", 4},
      {0, "1,1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows at " + c.ratio);
    auto out = run(rows(c.rows), infoFile(c.ratio));
    ASSERT_EQ(out->result, "divide,0");
    ASSERT_NE(out->out[0], nullptr);
    ASSERT_NE(out->out[1], nullptr);
    auto a = ids(out->out[0]), b = ids(out->out[1]);
    EXPECT_EQ(a.size(), c.first);
    EXPECT_EQ(b.size(), c.rows - c.first);
    // Every row in exactly one part, each part in input order.
    EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
    EXPECT_TRUE(std::is_sorted(b.begin(), b.end()));
    // Both parts joined and sorted must read 0, 1, 2 and so on; a row lost from one part and
    // doubled in the other would pass the size checks but fail here.
    std::vector<int> all(a);
    all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end());
    for (int i = 0; i < static_cast<int>(all.size()); ++i) EXPECT_EQ(all[i], i);
  }
}

// The same seed is run twice to show that nothing carries over from one call to the next. The
// expected rows depend on the random generator and on the order of its draws: changing either
// breaks this test even where the part sizes stay right.
TEST(Divide, SeedGivesTheOriginalPlatformsDivision) {
  for (int i = 0; i < 2; ++i) {
    auto out = run(rows(5), infoFile("1,1", "7"));
    ASSERT_EQ(out->result, "divide,0");
    EXPECT_EQ(ids(out->out[0]), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(ids(out->out[1]), (std::vector<int>{0, 2}));
  }
  auto out = run(rows(10), infoFile("1,1", "7"));
  EXPECT_EQ(ids(out->out[0]), (std::vector<int>{1, 3, 6, 7, 8}));
  // Cells travel whole.
  EXPECT_EQ(cells(*out->out[1])[0], (std::vector<std::string>{"0", "n0", "0.25"}));
}

// Each part has a string list of its own, not the input's. The text y is the second to appear in
// the input but the first in part 1, so a row's string index cannot be carried over unchanged.
TEST(Divide, StringListsHoldOnlyTheTextsOfTheirRows) {
  auto out = run(rows(5, {"x", "y", "x", "z", "y"}), infoFile("1,1", "7"));
  ASSERT_EQ(out->result, "divide,0");
  // Part 1 has rows 1, 3, 4 (y, z, y); part 2 rows 0, 2 (x, x); numbered by first use.
  EXPECT_EQ(stringList(*out->out[0], 1), (std::vector<std::string>{"y", "z"}));
  EXPECT_EQ(stringList(*out->out[1], 1), (std::vector<std::string>{"x"}));
  EXPECT_EQ(out->out[0]->column_names(), (std::vector<std::string>{"id", "name", "value"}));
  EXPECT_EQ(out->out[1]->column_types(), (std::vector<int32_t>{2, 1, 3}));
}

// The ratio is applied to the distinct keys, not the rows, and the result is cut, not rounded: 3
// keys at 1:1 give 1.5 and so 1, at 3:1 give 2.25 and so 2. Since a has three rows, b two and c
// one, the row counts depend on which keys are drawn, and only their sum is checked.
TEST(Divide, KeyedDivisionSendsEveryRowOfAKeyToOnePart) {
  const std::vector<std::string> keys = {"a", "b", "a", "c", "b", "a"};
  struct Case {
    const char* a;
    const char* b;
    size_t firstKeys;  // (int)(K x A/(A+B)) of K = 3
  } cases[] = {{"1", "1", 1}, {"3", "1", 2}, {"1", "2", 1}, {"0", "1", 0}, {"1", "0", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + ":" + c.b);
    // path, 3 columns, key flags (name), A, B, M.
    std::string file = writeFile("divide.txt", std::string("unused.qdt\n3\n0\n1\n0\n") + c.a +
                                                   "\n" + c.b + "\n500\n");
    auto out = run(rows(6, keys), file);
    ASSERT_EQ(out->result, "divide,0");
    // For each key the parts its rows were found in; a key that was split would have a set of two.
    std::map<std::string, std::set<int>> partsOfKey;
    size_t total = 0;
    for (int p = 0; p < 2; ++p) {
      for (const auto& r : cells(*out->out[p])) {
        partsOfKey[r[1]].insert(p);
        ++total;
      }
    }
    EXPECT_EQ(total, keys.size());
    size_t first = 0;
    for (const auto& [key, parts] : partsOfKey) {
      EXPECT_EQ(parts.size(), 1u) << key;
      // Adds 1 only when the key is in the first part, so the sum counts keys, not rows.
      first += parts.count(0);
    }
    EXPECT_EQ(first, c.firstKeys);
    EXPECT_EQ(out->out[0]->row_count() + out->out[1]->row_count(), 6);
  }
}

// With no sheet in the call the export reads the file named by input_qdt_file. Seed 7 must then
// pick the same rows, 1, 3 and 4, as it does for the sheet handed over in memory.
TEST(Divide, InputFromBinaryFile) {
  std::unique_ptr<DataSheet> sheet(rows(5));
  sheet->reopen();
  std::string qdt = dslibtest::rootDir() + "/divide_in.qdt";
  ASSERT_TRUE(sheet->write_to_binary_file(qdt));
  auto out = run(nullptr, infoFile("1,1", "7", qdt));
  ASSERT_EQ(out->result, "divide,0");
  EXPECT_EQ(ids(out->out[0]), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(stringList(*out->out[1], 1), (std::vector<std::string>{"n0", "n2"}));
}

// Only the sizes are checked, 9 x 2/3 = 6 and 3, since no seed fixes which rows are picked.
TEST(Divide, AutomaticOrMissingSeedStillDividesExactly) {
  for (const char* seed : {"自動", ""}) {
    auto out = run(rows(9), infoFile("2,1", seed));
    ASSERT_EQ(out->result, "divide,0");
    EXPECT_EQ(out->out[0]->row_count(), 6);
    EXPECT_EQ(out->out[1]->row_count(), 3);
  }
}

TEST(Divide, Failures) {
  // A ratio that can be read but not used, such as 0,0 or -1,2, gives 102. Whatever is absent, cut
  // short, too long or unreadable gives 101: the short file declares 3 columns but brings only two
  // key flags, and the long path is one byte over the limit.
  struct Case {
    const char* what;
    bool withSheet;
    std::string file;
    const char* result;
  } cases[] = {
      {"both ratio parts 0", true, infoFile("0,0"), "divide,102"},
      {"a negative part", true, infoFile("-1,2"), "divide,102"},
      {"one ratio part", true, infoFile("1"), "divide,101"},
      {"no parameter file", true, dslibtest::rootDir() + "/none.par", "divide,101"},
      {"no max_memory", true,
       writeInfoFile("nomem.par", "File Divide", {"分割比=1,1", "乱数の初期値=1"}), "divide,101"},
      {"positional file short of its key flags", true, writeFile("short.txt", "x\n3\n0\n1\n"),
       "divide,101"},
      {"positional value longer than 1023 bytes", false,
       writeFile("long.txt", std::string(1024, 'p') + "\n3\n0\n0\n0\n1\n1\n500\n"), "divide,101"},
      {"input file unreadable", false, infoFile("1,1", "7", dslibtest::rootDir() + "/none.qdt"),
       "divide,101"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto out = run(c.withSheet ? rows(5) : nullptr, c.file);
    EXPECT_EQ(out->result, c.result);
    EXPECT_EQ(out->out[0], nullptr);
    EXPECT_EQ(out->out[1], nullptr);
  }
}

// The parts' row stores pass the file-size limit of the run: the division
// fails as a refused write (109) that prints nothing, its result giving the
// errno and then the store file and the reason, and hands back no part.
TEST(Divide, APartTheDiskRefusesFailsAsARefusedWriteWithTheFileAndTheReason) {
  // At 7,3 the parts have 14000 and 6000 rows of 16 bytes (4 + 4 + 8), about 224 and 96 KB, so
  // either one passes the 64 KB limit. The input is built before the limit is set, or its own
  // store could be refused first.
  DataSheet* input = rows(20000);
  // By default this signal ends the process; ignored, it lets the write fail with EFBIG, the error
  // the test is about.
  const auto previous = ::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again afterwards.
  const rlimit cap{64 * 1024, old.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cap), 0);
  testing::internal::CaptureStdout();
  auto out = run(input, infoFile("7,3"));
  // The capture is ended and the limit and signal are put back before anything is checked, so that
  // neither failure messages nor later tests run under the limit.
  const std::string said = testing::internal::GetCapturedStdout();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(out->out[0], nullptr);
  EXPECT_EQ(out->out[1], nullptr);
  EXPECT_EQ(said, "");
  const std::string head = "divide,109\n" + std::to_string(EFBIG) + "\nDataSheet::ファイル(" + dslibtest::rootDir() +
                           "/temp/ds/DtStTmp.";
  // The end of the store's file name is not fixed, so the text up to it is matched as a prefix and
  // the reason is searched for separately.
  EXPECT_EQ(out->result.rfind(head, 0), 0u) << out->result;
  EXPECT_NE(out->result.find(")への書き込みに失敗しました(ファイルが大きすぎます)."), std::string::npos) << out->result;
}
