// The lift-chart export called as the node-run server calls it: a scored
// sheet in slot 0, the budget, layout flag and column position in slots 1 to
// 3, and the sort file and merge-and-sort library in strArg2.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PluginHarness.h"
#include "dslib/TestRoot.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/Vmem.h"

namespace fs = std::filesystem;
using dslib::DataSheet;
using namespace plugintest;

namespace {

PluginEntryFn* liftExport() {
  static PluginEntryFn* fn = loadExport("LiftPlug.so", "lift_chart");
  return fn;
}

std::string sortArgument() {
  static const std::string file = writeFile("sort.par", "");
  return file + "," + commandFile("Pellmond.dll");
}

// A scored sheet: the actual class (a string column whose list is `list`,
// rows giving codes into it), `gap` real columns, then one real score column
// per class.
DataSheet* scored(const std::vector<std::string>& list, const std::vector<int>& codes,
                  const std::vector<std::string>& classes, const std::vector<std::vector<double>>& scores,
                  int gap = 2) {
  std::vector<std::string> names = {"actual"};
  std::vector<int32_t> types = {1};
  for (int g = 0; g < gap; ++g) {
    names.push_back("g" + std::to_string(g));
    types.push_back(3);
  }
  for (const auto& c : classes) {
    names.push_back(c);
    types.push_back(3);
  }
  auto* sheet = new DataSheet(100);
  sheet->create(static_cast<int>(names.size()), names, types, static_cast<int>(codes.size()));
  std::vector<int32_t> counts(names.size(), 0);
  counts[0] = static_cast<int32_t>(list.size());
  sheet->allocate_strings(counts.data());
  for (size_t i = 0; i < list.size(); ++i)
    sheet->set_column_string(0, static_cast<int>(i), list[i].c_str(), static_cast<int64_t>(list[i].size() + 1));
  std::vector<char> row(sheet->row_width());
  for (size_t r = 0; r < codes.size(); ++r) {
    std::memset(row.data(), 0, row.size());
    const int32_t code = codes[r];
    std::memcpy(row.data(), &code, 4);
    for (size_t a = 0; a < classes.size(); ++a)
      std::memcpy(row.data() + sheet->cell_offset(1 + gap + static_cast<int>(a)), &scores[r][a], 8);
    sheet->append_row(row.data());
  }
  sheet->finish();
  return sheet;
}

struct LiftRun {
  std::string result;
  intptr_t slot0 = 0;
  std::unique_ptr<DataSheet> input, lift, gain, roc;
};

// The scored sheet is handed over; after a success it comes back in slot 0.
LiftRun run(DataSheet* input, int flag = 0, int position = 0, const std::string& scoredFile = "",
            const std::string& strArg2 = sortArgument(), intptr_t budget = 100) {
  intptr_t lngArgs[4] = {reinterpret_cast<intptr_t>(input), budget, flag, position};
  LiftRun r;
  r.result = callSlots(liftExport(), "lift_chart", lngArgs, scoredFile, strArg2);
  r.slot0 = lngArgs[0];
  r.input.reset(reinterpret_cast<DataSheet*>(lngArgs[0]));
  r.lift.reset(reinterpret_cast<DataSheet*>(lngArgs[1]));
  r.gain.reset(reinterpret_cast<DataSheet*>(lngArgs[2]));
  r.roc.reset(reinterpret_cast<DataSheet*>(lngArgs[3]));
  for (auto* s : {r.lift.get(), r.gain.get(), r.roc.get()})
    if (s) s->reopen();
  return r;
}

}  // namespace

// Two rows: 0.9 for the row of class a, 0.1 for the other (and the reverse
// for class b).
TEST(LiftChart, TwoRowsThreeCurves) {
  auto* input = scored({"a", "b"}, {0, 1}, {"a", "b"}, {{0.9, 0.1}, {0.1, 0.9}});
  auto r = run(input);
  ASSERT_EQ(r.result, "lift_chart,0");
  EXPECT_EQ(r.slot0, reinterpret_cast<intptr_t>(input));  // the scored sheet stays the caller's
  ASSERT_TRUE(r.lift && r.gain && r.roc);
  EXPECT_EQ(r.lift->column_names(), (std::vector<std::string>{"x", "a", "b"}));
  EXPECT_EQ(r.gain->column_names(), (std::vector<std::string>{"x", "a", "b"}));
  EXPECT_EQ(r.roc->column_names(), (std::vector<std::string>{"a.FP", "a.TP", "b.FP", "b.TP"}));
  EXPECT_EQ(r.roc->column_types(), (std::vector<int32_t>{3, 3, 3, 3}));
  EXPECT_EQ(cells(*r.gain), (Rows{{"0", "0", "0"}, {"50", "100", "100"}, {"100", "100", "100"}}));
  EXPECT_EQ(cells(*r.lift), (Rows{{"0", "0", "0"}, {"50", "2", "2"}, {"100", "1", "1"}}));
  EXPECT_EQ(cells(*r.roc), (Rows{{"0", "0", "0", "0"}, {"0", "1", "0", "1"}, {"1", "1", "1", "1"}}));
}

// Equal scores form one group: the curves run straight from the origin.
TEST(LiftChart, OneGroupOfEqualScores) {
  auto r = run(scored({"a", "b"}, {0, 1, 0, 1}, {"a"}, {{0.5}, {0.5}, {0.5}, {0.5}}));
  ASSERT_EQ(r.result, "lift_chart,0");
  EXPECT_EQ(cells(*r.gain), (Rows{{"0", "0"}, {"25", "25"}, {"50", "50"}, {"75", "75"}, {"100", "100"}}));
  EXPECT_EQ(cells(*r.lift), (Rows{{"0", "0"}, {"25", "1"}, {"50", "1"}, {"75", "1"}, {"100", "1"}}));
  EXPECT_EQ(cells(*r.roc), (Rows{{"0", "0"}, {"0.25", "0.25"}, {"0.5", "0.5"}, {"0.75", "0.75"}, {"1", "1"}}));
}

// Three rows of class a among five; scores 0.9, 0.7, 0.7 (one a, one not),
// 0.2, 0.1: the tie splits its positive over its two rows.
TEST(LiftChart, GroupsAlongTheOrder) {
  auto r = run(scored({"a", "b"}, {1, 0, 0, 1, 0}, {"a"}, {{0.2}, {0.7}, {0.9}, {0.7}, {0.1}}));
  ASSERT_EQ(r.result, "lift_chart,0");
  // TP after k rows: 1, 1.5, 2, 2, 3.
  EXPECT_EQ(cells(*r.roc), (Rows{{"0", "0"},
                                 {"0", "0.333333"},
                                 {"0.25", "0.5"},
                                 {"0.5", "0.666667"},
                                 {"1", "0.666667"},
                                 {"1", "1"}}));
  EXPECT_EQ(cells(*r.lift)[3], (std::vector<std::string>{"60", "1.11111"}));
}

TEST(LiftChart, ClassesWithoutRowsOrInEveryRow) {
  struct Case {
    const char* what;
    std::vector<std::string> list;
    std::string cls;
    Rows gain, roc;
  } cases[] = {
      // "c" is in the class list but no row holds it: P = 0.
      {"no positive row", {"a", "b", "c"}, "c", {{"0", "0"}, {"50", "0"}, {"100", "0"}},
       {{"0", "0"}, {"0.5", "0"}, {"1", "0"}}},
      // Every row is of class a: P = R.
      {"every row positive", {"a"}, "a", {{"0", "0"}, {"50", "50"}, {"100", "100"}},
       {{"0", "0"}, {"0", "0.5"}, {"0", "1"}}},
      // "z" is no class of any row, nor in the list: all zeros.
      {"class unknown", {"a", "b"}, "z", {{"0", "0"}, {"50", "0"}, {"100", "0"}}, {{"0", "0"}, {"0", "0"}, {"0", "0"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int> codes = c.list.size() == 1 ? std::vector<int>{0, 0} : std::vector<int>{0, 1};
    auto r = run(scored(c.list, codes, {c.cls}, {{0.8}, {0.3}}));
    ASSERT_EQ(r.result, "lift_chart,0");
    EXPECT_EQ(cells(*r.gain), c.gain);
    EXPECT_EQ(cells(*r.roc), c.roc);
    for (const auto& row : cells(*r.lift))
      for (const auto& v : row) EXPECT_TRUE(v.find("nan") == v.npos && v.find("inf") == v.npos) << v;
  }
}

TEST(LiftChart, ClassNamedXRenamesTheXColumn) {
  auto r = run(scored({"x", "b"}, {0, 1}, {"x", "b"}, {{0.9, 0.1}, {0.1, 0.9}}));
  ASSERT_EQ(r.result, "lift_chart,0");
  const auto& names = r.lift->column_names();
  ASSERT_EQ(names.size(), 3u);
  EXPECT_NE(names[0], "x");
  EXPECT_EQ(names[0].rfind("x", 0), 0u);
  EXPECT_NE(names[0].find_first_of("0123456789"), std::string::npos);
  EXPECT_EQ(names[1], "x");
  EXPECT_EQ(r.gain->column_names(), names);
  EXPECT_EQ(r.roc->column_names()[0], "x.FP");
}

// With the flag the actual class stands one column left of the position and
// the scores start one further right: position 1 with four gap columns.
TEST(LiftChart, LayoutFlagMovesTheColumns) {
  auto r = run(scored({"a", "b"}, {0, 1}, {"a", "b"}, {{0.9, 0.1}, {0.1, 0.9}}, 4), 1, 1);
  ASSERT_EQ(r.result, "lift_chart,0");
  EXPECT_EQ(r.lift->column_names(), (std::vector<std::string>{"x", "a", "b"}));
  EXPECT_EQ(cells(*r.lift), (Rows{{"0", "0", "0"}, {"50", "2", "2"}, {"100", "1", "1"}}));
}

TEST(LiftChart, ScoredSheetFromItsFile) {
  std::unique_ptr<DataSheet> sheet(scored({"a", "b"}, {0, 1}, {"a", "b"}, {{0.9, 0.1}, {0.1, 0.9}}));
  sheet->reopen();
  const std::string qdt = dslibtest::rootDir() + "/scored.qdt";
  ASSERT_TRUE(sheet->write_to_binary_file(qdt));
  auto r = run(nullptr, 0, 0, qdt);
  ASSERT_EQ(r.result, "lift_chart,0");
  EXPECT_EQ(r.slot0, 0);
  EXPECT_EQ(cells(*r.gain), (Rows{{"0", "0", "0"}, {"50", "100", "100"}, {"100", "100", "100"}}));
}

TEST(LiftChart, FailuresLeaveEverySlotNull) {
  const std::string lib = commandFile("Pellmond.dll");
  struct Case {
    const char* what;
    bool withSheet;
    int position;
    std::string strArg2;
    std::string result;
  } cases[] = {
      {"no comma in the sort argument", true, 0, lib, "lift_chart,102"},
      {"no sort library", true, 0, "f.par,NoSuchLib.dll", "lift_chart,9991"},
      {"library without dsSort", true, 0, "f.par," + commandFile("SamplePlug.dll"),
       "lift_chart,9991"},
      {"actual-class column not a string column", true, 1, sortArgument(), "lift_chart,131"},
      {"actual-class column outside the sheet", true, 9, sortArgument(), "lift_chart,131"},
      {"no sheet and no file", false, 0, sortArgument(), "lift_chart,103"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DataSheet* input = c.withSheet ? scored({"a", "b"}, {0, 1}, {"a", "b"}, {{0.9, 0.1}, {0.1, 0.9}}) : nullptr;
    auto r = run(input, 0, c.position, c.withSheet ? "" : "missing.qdt", c.strArg2);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.slot0, 0);  // the scored sheet is taken over and gone
    EXPECT_FALSE(r.lift || r.gain || r.roc);
  }
}

// An actual class whose name cannot be read (its text in an overflow file
// cut short) fails the run naming it, never a class without rows.
TEST(LiftChart, AClassNameThatCannotBeReadFailsTheRunNamingIt) {
  const std::string big(DataSheet::kHeapSize - 2, 'x');  // one byte left: "b" goes to the overflow file
  DataSheet* input = scored({big, "b"}, {0, 1}, {"b"}, {{0.1}, {0.9}});
  fs::resize_file(input->row_store()->second_path(), 0);
  testing::internal::CaptureStdout();
  auto r = run(input);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.result, "lift_chart,103");
  EXPECT_NE(out.find("入力データの列「actual」の2番目の値を読めません。"), std::string::npos) << out;
  EXPECT_EQ(r.slot0, 0);
}

// At a budget of 1 MB the scored sheet of 17,000 rows stays in memory while
// each result sheet pages its rows through a row store: a store past the
// run's file-size limit fails the run as a refused write with the store and
// the reason, in place of a chart that lacks the cells it could not keep.
TEST(LiftChart, AResultStoreTheDiskRefusesFailsTheRun) {
  const int rows = 17000;
  std::vector<int> codes(rows);
  std::vector<std::vector<double>> scores(rows);
  for (int r = 0; r < rows; ++r) {
    codes[r] = r % 3 == 0 ? 0 : 1;
    scores[r] = {static_cast<double>(r % 101) / 100};
  }
  DataSheet* input = scored({"a", "b"}, codes, {"a"}, scores);
  const auto previous = ::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const rlimit cap{64 * 1024, old.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cap), 0);
  auto r = run(input, 0, 0, "", sortArgument(), 1);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(r.slot0, 0);
  EXPECT_FALSE(r.lift || r.gain || r.roc);
  const std::string head = "lift_chart,109\n" + std::to_string(EFBIG) + "\nDataSheet::ファイル(" +
                           dslibtest::rootDir() + "/temp/ds/DtStTmp.";
  EXPECT_EQ(r.result.rfind(head, 0), 0u) << r.result;
  EXPECT_NE(r.result.find(")への書き込みに失敗しました(ファイルが大きすぎます)."), std::string::npos) << r.result;
}

TEST(LiftChartDeathTest, RemovedStopFileEndsTheRunWith9990) {
  RunFiles files("lift_chart");
  intptr_t lngArgs[4] = {reinterpret_cast<intptr_t>(scored({"a", "b"}, {0, 1}, {"a"}, {{0.9}, {0.1}})), 100, 0, 0};
  EXPECT_EXIT(callWithoutStopFile(liftExport(), files, lngArgs, "", sortArgument()), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(files.resultLine(), "lift_chart,9990");
}
