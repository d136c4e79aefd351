// Reals through the installed workbench's R-Script node bit for bit: the
// user's comma-separated file of hard doubles (0.1 + 0.2, the largest, the
// smallest subnormal, 1/3, negative zero and a few thousand random ones in
// their shortest round-trip text) dropped on the canvas, an R-Script node made
// from the canvas's menu and linked to it, its script typed into its form,
// the node run from its menu and its result table read from its file: every
// real is the file's, and R's x / 3 is the IEEE quotient; again after save,
// exit and restart.  R is the system's, found as the installed program finds
// it.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>

#include "tests/e2e/InstalledWorkbench.h"
#include "tests/support/ScratchFiles.h"

namespace {

namespace fs = std::filesystem;
using installed::icon;
using installed::Workbench;

constexpr int kRandom = 3000;

std::vector<double> hardValues() {
  std::vector<double> v{0.1 + 0.2,
                        DBL_MAX,
                        -DBL_MAX,
                        std::numeric_limits<double>::denorm_min(),
                        -std::numeric_limits<double>::denorm_min(),
                        DBL_MIN,
                        std::nextafter(DBL_MIN, 0.0),
                        1.0 / 3,
                        -0.0,
                        0.0,
                        1e23,
                        -2.3738950689163862e-11};
  std::mt19937_64 random(128);
  for (int i = 0; i < kRandom; ++i) {
    double x;
    do x = std::bit_cast<double>(random());
    while (!std::isfinite(x));
    // Every tenth one subnormal.
    if (i % 10 == 0) x = std::bit_cast<double>(std::bit_cast<uint64_t>(x) & 0x800FFFFFFFFFFFFFull);
    v.push_back(x);
  }
  return v;
}

std::string shortest(double x) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}

// The user's file: a row number and the real.
void writeCsv(const fs::path& file, const std::vector<double>& values) {
  std::ofstream out(file, std::ios::binary);
  out << "id,x\n";
  for (size_t i = 0; i < values.size(); ++i) out << i + 1 << ',' << shortest(values[i]) << '\n';
}

// The differences of a real column from the wanted values (the first few,
// each with both bit patterns), empty when every bit is the same.
std::string bitDifferences(const std::vector<double>& got, const std::vector<double>& want) {
  if (got.size() != want.size())
    return std::to_string(got.size()) + " values where " + std::to_string(want.size()) + " were wanted";
  std::string out;
  int differ = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    if (std::bit_cast<uint64_t>(got[i]) == std::bit_cast<uint64_t>(want[i])) continue;
    if (differ++ < 5)
      out += "row " + std::to_string(i + 1) + ": " + shortest(want[i]) + " came back as " + shortest(got[i]) + "\n";
  }
  return differ ? out + std::to_string(differ) + " values differ" : "";
}

class InstalledRScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const installed::Scratch& s = installed::scratch();
    ASSERT_TRUE(fs::exists(s.kbxHome / "KBX")) << "no install in " << s.kbxHome;
    ASSERT_TRUE(installed::makeNewUser());
    values = hardValues();
    file = s.home / "実数.csv";
    writeCsv(file, values);
  }
  // The node's script replaced in its form as a user types it, then OK.
  void typeScript(Workbench& w, int node, const std::string& body) {
    installed::iconCommand(w, node, "mnuPrjIconFunc", "mnuPrjIconFuncEdit");
    const std::string form = "NodeSpecDefineForm";
    ASSERT_TRUE(w.waitShown(form + "/m_TextBox_bodyDefine")) << w.windows() << w.messages();
    w.call("Key", {form + "/m_TextBox_bodyDefine", "Ctrl+A"});
    w.type(form + "/m_TextBox_bodyDefine", body);
    ASSERT_TRUE(w.settle());
    ASSERT_EQ(w.text(form + "/m_TextBox_bodyDefine"), body);
    w.click(form + "/m_Button_OK");
    ASSERT_TRUE(w.settle());
    ASSERT_TRUE(w.waitGone(form)) << w.windows() << w.messages();
  }
  // The node run from its menu: its result table once the run has ended,
  // written by the run (after it began and after the table of an earlier
  // run); empty when none was.
  fs::path run(Workbench& w, int node) {
    const std::string head = "qelNode" + std::to_string(node) + ".result";
    const fs::path earlier = installed::newestFile(head, ".qdt");
    // (The file system's clock is coarser than the program's.)
    auto since = fs::file_time_type::clock::now() - std::chrono::milliseconds(500);
    if (!earlier.empty()) since = std::max(since, fs::last_write_time(earlier) + std::chrono::nanoseconds(1));
    const std::string endLine = "の実行が終了しました。";
    const size_t ends = installed::countOf(w.messages(), endLine);
    installed::iconCommand(w, node, "mnuPrjIconFunc", "mnuPrjIconFuncRun");
    // A data file not yet imported shows its import dialog first: the user
    // imports it as the dialog proposes.
    const auto ended = [&] { return !w.running() || installed::countOf(w.messages(), endLine) > ends; };
    bool imported = false;
    EXPECT_TRUE(installed::waitFor(
        [&] {
          if (!imported && w.exists("Data Import*")) {
            w.click("Data Import*/Command2");
            imported = true;
          }
          return ended();
        },
        300))
        << stateOf(w);
    EXPECT_TRUE(w.settle(120));
    EXPECT_EQ(w.messages().find("失敗"), std::string::npos) << w.messages();
    const fs::path table = installed::newestFile(head, ".qdt");
    if (table.empty() || fs::last_write_time(table) < since) {
      ADD_FAILURE() << "no result table written by the run\n" << stateOf(w);
      return {};
    }
    return table;
  }
  // The result table's columns: the row numbers as written, then each real
  // column by name compared bit for bit.
  void expectTable(const fs::path& qdt, const std::vector<std::pair<std::string, std::vector<double>>>& reals) {
    dslib::DataSheet sheet(100);
    ASSERT_TRUE(installed::readSheet(qdt, sheet)) << qdt;
    std::vector<std::string> names{"id"};
    std::vector<int32_t> types{dslib::kIntegerColumn};
    for (const auto& [name, want] : reals) {
      names.push_back(name);
      types.push_back(dslib::kRealColumn);
    }
    ASSERT_EQ(sheet.column_names(), names);
    ASSERT_EQ(sheet.column_types(), types);
    const int rows = static_cast<int>(values.size());
    ASSERT_EQ(sheet.row_count(), rows);
    std::vector<int32_t> ids(rows);
    ASSERT_TRUE(sheet.get_column_values(0, 0, rows, ids.data()));
    for (int r = 0; r < rows; ++r) ASSERT_EQ(ids[r], r + 1);
    for (size_t c = 0; c < reals.size(); ++c) {
      std::vector<double> got(rows);
      ASSERT_TRUE(sheet.get_column_values(static_cast<int>(c + 1), 0, rows, got.data()));
      EXPECT_EQ(bitDifferences(got, reals[c].second), "") << reals[c].first;
    }
  }
  // What the workbench shows, for a failure's message.
  static std::string stateOf(Workbench& w) {
    std::string out = "messages:\n" + w.messages() + "\nwindows:\n" + w.call("Windows", {true});
    for (const std::string& box : w.boxes()) out += "box: " + box + "\n";
    return out;
  }
  // Nothing of the program runs, and the runs' files (the tables for R,
  // its script and its printed output) have gone.
  void expectNothingLeft() {
    EXPECT_TRUE(installed::waitFor([] { return installed::leftovers().empty(); }, 60))
        << ::testing::PrintToString(installed::leftovers());
    EXPECT_EQ(installed::tempFiles(), std::set<std::string>{}) << "left in the temp folder after the end";
  }
  std::vector<double> thirds() const {
    std::vector<double> out;
    for (double x : values) out.push_back(x / 3);
    return out;
  }

  std::vector<double> values;
  fs::path file;
};

TEST_F(InstalledRScriptTest, RealsComeBackFromRBitForBitAndRsQuotientIsIeees) {
  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  const int data = installed::drop(w, file, 60, 40);
  ASSERT_GT(data, 0) << w.messages() << w.windows();

  // ---- an R-Script node from the canvas's menu: 新規アイコン作成 > スクリプト > R
  const std::set<int> before = installed::icons(w);
  w.clickAt("frmMain/Picture2", 200, 200, "right");
  ASSERT_TRUE(w.waitShown("mnuPrjFlow")) << w.windows();
  w.clickItem("mnuPrjFlow", "新規アイコン作成");
  ASSERT_TRUE(w.waitShown("mnuPrjCreateIcon")) << w.windows();
  w.clickItem("mnuPrjCreateIcon", "スクリプト");
  ASSERT_TRUE(w.waitShown("dummyScript")) << w.windows();
  w.clickItem("dummyScript", "mnuPrjCreateIconRScript");
  ASSERT_TRUE(w.settle());
  const int r = installed::newIcon(w, before);
  ASSERT_GT(r, 0) << w.messages() << w.windows();
  installed::link(w, data, r);

  // ---- the identity, then R's own arithmetic beside it
  ASSERT_NO_FATAL_FAILURE(typeScript(w, r, "result <- table"));
  fs::path table = run(w, r);
  ASSERT_FALSE(table.empty());
  ASSERT_NO_FATAL_FAILURE(expectTable(table, {{"x", values}}));

  ASSERT_NO_FATAL_FAILURE(typeScript(w, r, "result <- table; result$third <- table$x / 3"));
  table = run(w, r);
  ASSERT_FALSE(table.empty());
  ASSERT_NO_FATAL_FAILURE(expectTable(table, {{"x", values}, {"third", thirds()}}));
  // R ended with its run.
  EXPECT_TRUE(installed::programProcesses(installed::scratch().home, "StatConnector").empty());

  // ---- saved, ended, started again: the same run gives the same bits
  ASSERT_EQ(installed::saveAndExit(w, installed::SaveWindow::Shows), 0) << w.output();
  expectNothingLeft();

  // The run writes into the work copy: the saved project's files stay as
  // they were saved.
  const auto saved = testsupport::contentsUnder(installed::savedProject());
  ASSERT_FALSE(saved.empty());
  Workbench again;
  ASSERT_TRUE(again.start()) << again.output();
  EXPECT_EQ(installed::icons(again), (std::set<int>{data, r}));
  table = run(again, r);
  ASSERT_FALSE(table.empty());
  ASSERT_NO_FATAL_FAILURE(expectTable(table, {{"x", values}, {"third", thirds()}}));
  EXPECT_EQ(testsupport::changedFiles(saved, testsupport::contentsUnder(installed::savedProject())), "")
      << "the run changed the saved project";
  EXPECT_EQ(again.exit(), 0) << again.output();
  expectNothingLeft();
}

}  // namespace
