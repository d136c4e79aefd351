// A CSV of 20,000 columns all named "x" (ten rows) imported through the
// installed workbench as a user does it: the file placed from the object
// browser, its icon double-clicked, the import window's OK, until the node's
// table is in place and the workbench is idle.  The anchor is the same file with
// 20,000 distinct names through the same steps: a repeated name must cost
// no more than a distinct one.  A limit line, not a race: both sides are our
// own program doing the same work but for the names' note, so a few percent
// either way is no finding; the ceiling is 1.5 times the distinct names'
// import.  Outside the timers: each node's table has every column and row
// and the names as the import gives them, and each import told its names'
// changes in one line (none for the distinct names).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "bench/ScratchFolder.h"
#include "tests/e2e/InstalledWorkbench.h"

namespace {

namespace fs = std::filesystem;
using installed::Workbench;

constexpr int kColumns = 20000, kRows = 10, kRounds = 3;
constexpr double kCeiling = 1.5;

void writeTable(const std::string& name, bool repeated) {
  std::ofstream out(installed::scratch().userRoot / "データ" / name, std::ios::binary);
  for (int c = 0; c < kColumns; ++c) out << (c ? "," : "") << (repeated ? "x" : "c" + std::to_string(c + 1));
  out << '\n';
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) out << r << (c + 1 < kColumns ? ',' : '\n');
}

// One import of the file through the workbench: its seconds, and the
// messages it printed; the node's table checked after the timer.
double importOnce(Workbench& w, const std::string& file, int x, int y, std::string& said, const std::string& lastName) {
  const int key = installed::place(w, "データ\\" + file, x, y);
  EXPECT_GT(key, 0) << w.messages();
  if (key <= 0) return 1e30;
  EXPECT_TRUE(w.settle());
  const size_t from = w.messages().size();
  const std::string head = "qelNode" + std::to_string(key) + ".";
  const auto start = std::chrono::steady_clock::now();
  // The import goes on after its window has gone: it has ended once the
  // node's table is in place and the workbench is idle.
  const bool imported = installed::importData(w, key) &&
                        installed::waitFor([&] { return !installed::newestFile(head, ".qdt").empty(); }, 600) &&
                        w.settle(600);
  const double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(imported) << installed::stateOf(w);
  said = w.messages().substr(from);
  dslib::DataSheet sheet;
  const fs::path qdt = installed::newestFile(head, ".qdt");
  EXPECT_TRUE(installed::readSheet(qdt, sheet)) << qdt;
  EXPECT_EQ(sheet.row_count(), kRows);
  EXPECT_EQ(sheet.column_count(), kColumns);
  if (sheet.column_count() == kColumns) {
    EXPECT_EQ(sheet.column_name(kColumns - 1), lastName);
  }
  return taken;
}

TEST(ImportHeaderWorkbench, RepeatedNamesImportAsFastAsDistinctOnes) {
  ASSERT_TRUE(installed::makeNewUser());
  writeTable("x列.csv", true);
  writeTable("別名列.csv", false);
  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  double repeated = 1e30, distinct = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    std::string said;
    distinct = std::min(distinct, importOnce(w, "別名列.csv", 60, 40 + 120 * round, said, "c20000"));
    EXPECT_EQ(said.find("列名"), std::string::npos) << said.substr(0, 400);
    repeated = std::min(repeated, importOnce(w, "x列.csv", 200, 40 + 120 * round, said, "x_20000"));
    // One line for all the repeats of "x".
    EXPECT_EQ(installed::countOf(said, "列名「x」"), 1u) << said.substr(0, 400);
    EXPECT_NE(said.find("列名「x」の重複する19999列を「x_2」～「x_20000」として取り込みました。"), std::string::npos)
        << said.substr(0, 400);
  }
  std::printf("BENCH import-header-workbench-20k %.2f s vs distinct-names %.2f s (limit: the installed workbench "
              "importing 20,000 columns all named \"x\", ten rows, placed from the object browser, through the "
              "import window, against the same file with distinct names through the same steps; ceiling %.1f "
              "times the distinct names; best of %d in turns)\n",
              repeated, distinct, kCeiling, kRounds);
  EXPECT_LE(repeated, kCeiling * distinct) << "over the ceiling";
  // The new project saved where the save window proposes, and the end.
  EXPECT_EQ(installed::saveAndExit(w, installed::SaveWindow::Shows), 0) << w.output();
}

}  // namespace

int main(int argc, char** argv) {
  benchscratch::removeAtEnd(KBX_E2E_SCRATCH);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
