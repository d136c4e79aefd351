// The spreadsheet road through the installed workbench: a CSV file and the
// spreadsheet node placed from the object browser, the node's run putting
// the data into the user's Calc, read back there; again after save, exit and
// restart.  The workbench's Calc runs on a pipe of this test program, so one
// Calc serves this program and no other.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/automation/Automation.h"
#include "platform/automation/Variant.h"
#include "platform/spreadsheet/CalcBook.h"
#include "platform/spreadsheet/CalcOffice.h"
#include "tests/e2e/InstalledWorkbench.h"

namespace {

namespace fs = std::filesystem;
using installed::Workbench;

const char* kDataFile = "売上.csv";
// The data: Japanese names and values, whole and decimal numbers.
const std::vector<std::vector<std::string>> kRows = {{"店舗", "商品", "数量", "単価"},
                                                     {"東京本店", "りんご", "3", "120.5"},
                                                     {"大阪支店", "みかん", "10", "45"},
                                                     {"名古屋店", "ぶどう", "7", "980.25"}};

using installed::calcPipe;
using installed::calcPipeFile;
using installed::cellText;
using installed::useWorkbenchCalc;

// The rows of the first sheet of the open workbooks whose first cell is the
// data's first name, as texts.
std::vector<std::vector<std::string>> rowsOfTheDataSheet() {
  std::vector<std::vector<std::string>> rows;
  for (auto& book : spreadsheet::CalcBook::openBooks()) {
    for (int i = 0; i < book->sheetCount() && rows.empty(); ++i) {
      auto sheet = book->sheet(i);  // null when the sheet has just moved away
      if (!sheet || cellText(sheet->cell(1, 1)) != kRows[0][0]) continue;
      for (int r = 1; r <= int(kRows.size()) + 1; ++r) {
        std::vector<std::string> row;
        for (int c = 1; c <= int(kRows[0].size()) + 1; ++c) row.push_back(cellText(sheet->cell(r, c)));
        while (!row.empty() && row.back().empty()) row.pop_back();
        if (row.empty()) break;
        rows.push_back(row);
      }
    }
  }
  return rows;
}

// The same read from the user's Calc; empty when Calc runs no such sheet
// (or the workbench's run is still moving its sheets).
std::vector<std::vector<std::string>> sheetInCalc() {
  if (spreadsheet::officeProcessId() == 0) return {};
  std::vector<std::vector<std::string>> rows;
  try {
    spreadsheet::connectOffice();
    rows = rowsOfTheDataSheet();
  } catch (const std::exception&) {
    rows.clear();
  }
  spreadsheet::releaseOffice();
  return rows;
}

// The saved copies of a node's workbook under the user's projects.
std::vector<fs::path> savedBooks(int key) {
  std::vector<fs::path> found;
  const std::string name = "qelNode" + std::to_string(key) + ".xls";
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(installed::scratch().userRoot / "プロジェクト", ec))
    if (e.path().filename() == name) found.push_back(e.path());
  return found;
}

// The rows of a workbook file, opened in a Calc of the test's own.
std::vector<std::vector<std::string>> rowsOfBook(const fs::path& path) {
  std::vector<std::vector<std::string>> rows;
  try {
    spreadsheet::connectOffice();
    auto book = spreadsheet::CalcBook::open(path.string(), false);
    rows = rowsOfTheDataSheet();
    book->close();
  } catch (const std::exception& e) {
    ADD_FAILURE() << path << ": " << e.what();
  }
  spreadsheet::releaseOffice();
  return rows;
}

class InstalledSpreadsheetRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const installed::Scratch& s = installed::scratch();
    ASSERT_TRUE(fs::exists(s.kbxHome / "KBX")) << "no install in " << s.kbxHome;
    useWorkbenchCalc();
    // A Calc the test starts itself gets the install's watchdog.
    automation::setRegistrationFolder((s.kbxHome / "Automation").string());
  }
  void start(Workbench& w) {
    w.setEnvironment("KBX_CALC_PIPE", calcPipe());
    ASSERT_TRUE(w.start()) << w.output();
  }
  // The node's run from its context menu, then the sheet read back from Calc.
  std::vector<std::vector<std::string>> runAndReadBack(Workbench& w, int node) {
    installed::iconCommand(w, node, "mnuPrjIconFunc", "mnuPrjIconFuncRun");
    std::vector<std::vector<std::string>> rows;
    installed::waitFor([&] { return !(rows = sheetInCalc()).empty() || !w.running(); }, 120);
    return rows;
  }
};

TEST_F(InstalledSpreadsheetRoadTest, TheSpreadsheetNodePutsItsDataIntoCalcAgainAfterARestart) {
  ASSERT_TRUE(installed::makeNewUser());
  const installed::Scratch& s = installed::scratch();
  {
    std::ofstream out(s.userRoot / "データ" / kDataFile, std::ios::binary);
    for (const auto& row : kRows) {
      for (size_t c = 0; c < row.size(); ++c) out << (c ? "," : "") << row[c];
      out << "\r\n";
    }
  }
  Workbench w;
  ASSERT_NO_FATAL_FAILURE(start(w));

  // ---- the CSV file placed from the browser and imported
  const int data = installed::place(w, std::string("データ\\") + kDataFile, 60, 40);
  ASSERT_GT(data, 0) << w.messages();
  w.click(installed::icon(data), 2);
  ASSERT_TRUE(w.waitShown("Data Import*")) << w.windows();
  w.click("Data Import*/Command2");
  ASSERT_TRUE(w.settle());
  ASSERT_TRUE(w.waitGone("Data Import*"));

  // ---- the spreadsheet node after it, run: its sheet in Calc holds the data
  const int sheet = installed::place(w, "外部ソフト\\表計算", 60, 160);
  ASSERT_GT(sheet, 0) << w.messages();
  installed::link(w, data, sheet);
  EXPECT_EQ(runAndReadBack(w, sheet), kRows) << w.messages() << "\n" << w.windows();
  // The run told of no error in the programs' output.
  EXPECT_EQ(installed::errorLines(w.output()), std::vector<std::string>{});

  // ---- saved, ended: Calc ends with the workbench
  ASSERT_EQ(installed::saveAndExit(w, installed::SaveWindow::Shows), 0) << w.output();
  EXPECT_TRUE(installed::waitFor([] { return spreadsheet::officeProcessId() == 0; }, 60))
      << "Calc outlived the workbench";
  EXPECT_TRUE(installed::waitFor([] { return installed::leftovers().empty(); }, 30))
      << ::testing::PrintToString(installed::leftovers());
  EXPECT_FALSE(fs::exists(calcPipeFile()));
  // The project keeps the node's workbook with the data in it.
  const std::vector<fs::path> books = savedBooks(sheet);
  ASSERT_EQ(books.size(), 1u) << ::testing::PrintToString(books);
  EXPECT_EQ(rowsOfBook(books.front()), kRows);
  EXPECT_TRUE(installed::waitFor([] { return spreadsheet::officeProcessId() == 0; }, 60));

  // ---- the next start: the node runs again from its kept workbook
  Workbench again;
  ASSERT_NO_FATAL_FAILURE(start(again));
  ASSERT_EQ(installed::icons(again), (std::set<int>{data, sheet})) << again.messages();
  EXPECT_EQ(runAndReadBack(again, sheet), kRows) << again.messages() << "\n" << again.windows();
  EXPECT_EQ(installed::errorLines(again.output()), std::vector<std::string>{});
  ASSERT_EQ(again.exit(), 0) << again.output();
  EXPECT_TRUE(installed::waitFor([] { return spreadsheet::officeProcessId() == 0; }, 60))
      << "Calc outlived the workbench";
  EXPECT_TRUE(installed::waitFor([] { return installed::leftovers().empty(); }, 30))
      << ::testing::PrintToString(installed::leftovers());
  EXPECT_FALSE(fs::exists(calcPipeFile()));
}

}  // namespace
