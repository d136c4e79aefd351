// The spreadsheet link on a workbook of the .xlsx or .ods form through the
// installed workbench: the link made by a workbook dropped on the canvas, the
// other workbook chosen in the file chooser of its settings window, a CSV
// file of reals fed to it.  Its run saves the workbook in the workbook's own form, which keeps
// 15 significant digits (an .ods file keeps small values to 20 decimal
// places, fewer digits): the message window names every cell the form
// changed, with the value it holds now, and the file holds every other value
// to the bit.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/automation/Automation.h"
#include "platform/automation/Variant.h"
#include "platform/spreadsheet/CalcBook.h"
#include "platform/spreadsheet/CalcOffice.h"
#include "platform/spreadsheet/XlsNumbers.h"
#include "tests/e2e/InstalledWorkbench.h"
#include "tests/support/RoundTripDoubles.h"
#include "tests/support/SpreadsheetReals.h"

namespace {

namespace fs = std::filesystem;
using installed::icon;
using installed::stateOf;
using installed::Workbench;

const char* kSheet = "実数";
const char* kColumn = "値";

// The user's folder of tables in the user's home.
fs::path tablesFolder() {
  const fs::path folder = installed::scratch().home / "表";
  fs::create_directories(folder);
  return folder;
}

// Runs `work` in a Calc of the test's own, which has ended afterwards; a
// failure of Calc fails the test.
void inOwnCalc(const std::string& what, const std::function<void()>& work) {
  try {
    spreadsheet::connectOffice();
    work();
  } catch (const std::exception& e) {
    ADD_FAILURE() << what << ": " << e.what();
  }
  spreadsheet::releaseOffice();
  EXPECT_TRUE(installed::waitFor([] { return spreadsheet::officeProcessId() == 0; }, 60));
}

// A workbook of the user's in that form, made by Calc: one sheet holding the
// column's name only.
fs::path makeWorkbook(const std::string& form) {
  const fs::path workbook = tablesFolder() / ("実数" + form);
  fs::remove(workbook);
  inOwnCalc("the workbook could not be made", [&] {
    auto book = spreadsheet::CalcBook::create(false);
    auto sheet = book->sheet(0);
    sheet->rename(kSheet);
    book->write(*sheet, {{1, 1, automation::Variant(std::string(kColumn))}});
    book->saveAs(workbook.string(), spreadsheet::SaveFormat::ByExtension);
    book->close();
  });
  return workbook;
}

// The reals as a CSV file of the user's, under the column's name.
fs::path writeReals(const std::vector<double>& values) {
  const fs::path csv = tablesFolder() / "実数.csv";
  std::ofstream out(csv, std::ios::binary);
  out << kColumn << "\r\n";
  // Each in the exponent form, which the import reads as a real whatever
  // its digits (a whole number past 2^53 written out would be a text).
  char text[64];
  for (double v : values) {
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific).ptr;
    out << std::string_view(text, size_t(end - text)) << "\r\n";
  }
  return csv;
}

// The values of the sheet's first column below its name, as the file holds
// them.
std::vector<automation::Variant> valuesOfWorkbook(const fs::path& workbook, size_t count) {
  std::vector<automation::Variant> values;
  inOwnCalc(workbook.string(), [&] {
    auto book = spreadsheet::CalcBook::open(workbook.string(), false);
    if (auto sheet = book->sheet(kSheet)) values = sheet->values(2, 1, int(count), 1);
    book->close();
  });
  return values;
}

class InstalledLinkFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const installed::Scratch& s = installed::scratch();
    ASSERT_TRUE(fs::exists(s.kbxHome / "KBX")) << "no install in " << s.kbxHome;
    installed::useWorkbenchCalc();
    automation::setRegistrationFolder((s.kbxHome / "Automation").string());
    ASSERT_TRUE(installed::makeNewUser());
  }
  // The link's settings window from its icon's menu; the command waits in
  // the workbench until the window is closed.
  automation::ObjectPtr openSettings(Workbench& w, int link, long& pid) {
    installed::iconCommand(w, link, "mnuPrjIconFunc", "mnuPrjIconFuncProperty");
    return installed::programWindow(w, "SheetBridge", "入出力テーブル選択", pid);
  }
  // The workbook chosen as a user chooses it: "..." opens the file chooser,
  // the file's name is typed into its name field and its accepting button
  // clicked; the workbook's sheet is marked as the input and the output, and
  // OK closes the window and ends the link's program.
  void chooseWorkbook(Workbench& w, int link, const fs::path& workbook) {
    long pid = 0;
    automation::ObjectPtr form = openSettings(w, link, pid);
    ASSERT_TRUE(form) << stateOf(w);
    const std::string window = "入出力テーブル選択", chooser = "CommonDialog1";
    automation::call(form, "Click", {window + "/cmdBrowser", -1, -1, "left", 1});
    ASSERT_TRUE(installed::waitFor([&] { return automation::call(form, "Exists", {chooser}).toBool(); }, 60))
        << stateOf(w);
    automation::call(form, "Type", {chooser + "/fileNameEdit", workbook.string()});
    ASSERT_TRUE(installed::settle(form));
    ASSERT_EQ(automation::call(form, "Text", {chooser + "/fileNameEdit"}).toString(), workbook.string());
    // The name field's completion list shows over the chooser as the name is
    // typed: the file is clicked there, as a user picks it, which closes the
    // list; the accepting button then opens it.
    if (automation::call(form, "Windows").toString().find("\tQListView\t") != std::string::npos) {
      automation::call(form, "ClickItem", {"QListView", workbook.filename().string(), "left", 1});
      ASSERT_TRUE(installed::settle(form));
    }
    automation::call(form, "Click", {acceptButton(form, chooser), -1, -1, "left", 1});
    ASSERT_TRUE(installed::settle(form));
    const std::string grid = window + "/MSFlexGrid1";
    // The marks of the grid's one row (input, output); nothing unless the
    // grid holds one row of two cells, either of which may be empty.
    auto marks = [&] {
      const std::string row = automation::call(form, "Items", {grid}).toString();
      const size_t tab = row.find('\t');
      if (tab == std::string::npos || row.find_first_of("\t\n", tab + 1) != std::string::npos)
        return std::vector<bool>{};
      return std::vector<bool>{row.substr(0, tab).find("Ⅹ") != std::string::npos,
                               row.substr(tab + 1).find("Ⅹ") != std::string::npos};
    };
    // The form closes the dropped workbook, opens the chosen one and shows
    // its one sheet.
    std::vector<bool> shown;
    ASSERT_TRUE(installed::waitFor(
        [&] {
          try {
            return !automation::call(form, "Exists", {chooser}).toBool() &&
                   automation::call(form, "Text", {window + "/Text1"}).toString() == workbook.string() &&
                   automation::call(form, "Exists", {grid}).toBool() && (shown = marks()).size() == 2;
          } catch (const automation::Error&) {
            return false;  // the grid hidden while the form opens the workbook: asked again
          }
        },
        120))
        << "the workbook did not open\n" << stateOf(w);
    for (int col : {0, 1})
      if (!shown[col]) automation::call(form, "ClickCell", {grid, 0, col, "left", 1});
    ASSERT_TRUE(installed::settle(form));
    ASSERT_EQ(marks(), (std::vector<bool>{true, true}));
    automation::call(form, "Click", {window + "/Command1", -1, -1, "left", 1});
    ASSERT_TRUE(installed::waitFor([&] { return !fs::exists(fs::path("/proc") / std::to_string(pid)); }, 180))
        << "the link's program still runs after its settings\n" << stateOf(w);
    ASSERT_TRUE(w.settle());
  }
  // The link's run writes the 1,024 reals (those a 15-digit road loses, the
  // edges of the doubles, random ones) into a workbook of the form and saves
  // it.  The saved file gives back some of them rounded; the run's note
  // names exactly those cells, each with the value it now holds, and every
  // other cell holds its value to the bit.
  void expectTheNoteNamesTheChangedCells(const std::string& form) {
    const std::vector<double> values = testsupport::spreadsheetReals(1000);
    const fs::path csv = writeReals(values);
    const fs::path workbook = makeWorkbook(form);
    ASSERT_TRUE(fs::exists(workbook));
    // The link is made by dropping an .xls workbook of the user's; its
    // settings then take the other one.
    const fs::path first = makeWorkbook(".xls");
    Workbench w;
    w.leaveBoxesUnanswered();
    w.setEnvironment("KBX_CALC_PIPE", installed::calcPipe());
    ASSERT_TRUE(w.start()) << w.output();
    const int link = installed::drop(w, first, 240, 40);
    ASSERT_GT(link, 0) << stateOf(w);
    ASSERT_TRUE(installed::waitServersGone(w, {"SheetBridge"})) << stateOf(w);
    ASSERT_NO_FATAL_FAILURE(chooseWorkbook(w, link, workbook));
    const int data = installed::drop(w, csv, 60, 40);
    ASSERT_GT(data, 0) << stateOf(w);
    ASSERT_TRUE(installed::importData(w, data));
    installed::link(w, data, link);
    ASSERT_TRUE(installed::waitServersGone(w, {"SheetBridge"})) << stateOf(w);

    const std::string end = "の実行が終了しました。";
    const size_t before = w.messages().size(), ends = installed::countOf(w.messages(), end);
    installed::iconCommand(w, link, "mnuPrjIconFunc", "mnuPrjIconFuncRun");
    ASSERT_TRUE(installed::waitFor([&] { return !w.running() || installed::countOf(w.messages(), end) > ends; }, 300))
        << stateOf(w);
    ASSERT_TRUE(installed::waitServersGone(w, {"SheetBridge", "CalcApplication"})) << stateOf(w);
    const std::string told = w.messages().substr(before);
    EXPECT_EQ(told.find("失敗"), std::string::npos) << told;
    ASSERT_EQ(w.exitWithoutSave(), 0) << w.output();

    // The cells the saved file gives back otherwise, in the sheet's order.
    const std::vector<automation::Variant> saved = valuesOfWorkbook(workbook, values.size());
    ASSERT_EQ(saved.size(), values.size());
    std::vector<spreadsheet::ChangedCell> changed;
    for (size_t i = 0; i < values.size(); ++i) {
      const double got = saved[i].toDouble();
      if (testsupport::sameBits(got, values[i])) continue;
      // The form rounds the value; it keeps no other.  Calc writes an .ods
      // cell's small values in plain decimals, 20 after the point, which
      // keep fewer than 15 significant digits.
      const double rounding = std::max(1e-14 * std::fabs(values[i]), form == ".ods" ? 1e-20 : 0.0);
      EXPECT_LE(std::fabs(got - values[i]), rounding) << "row " << i + 2 << ": " << values[i];
      changed.push_back({kSheet, "A" + std::to_string(i + 2), values[i], got});
    }
    EXPECT_GT(changed.size(), 20u);
    std::vector<std::string> notes;
    std::istringstream lines(told);
    for (std::string line; std::getline(lines, line);)
      if (line.find("形式で保存したため") != std::string::npos) notes.push_back(line);
    EXPECT_EQ(notes, std::vector<std::string>{"SheetBridge: " + spreadsheet::formChangeNote(workbook.string(), changed)});
  }
  // The path of the file chooser's accepting button (開く / Open) among the
  // buttons of its button box.
  static std::string acceptButton(const automation::ObjectPtr& form, const std::string& chooser) {
    std::istringstream lines(automation::call(form, "Describe", {chooser + "/buttonBox"}).toString());
    int index = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("\tQPushButton\t") == std::string::npos) continue;
      if (line.find("Open") != std::string::npos || line.find("開く") != std::string::npos) break;
      ++index;
    }
    return chooser + "/buttonBox/QPushButton[" + std::to_string(index) + "]";
  }
};

TEST_F(InstalledLinkFormsTest, TheLinkNamesTheCellsAnXlsxWorkbooksFormChanges) {
  expectTheNoteNamesTheChangedCells(".xlsx");
}

TEST_F(InstalledLinkFormsTest, TheLinkNamesTheCellsAnOdsWorkbooksFormChanges) {
  expectTheNoteNamesTheChangedCells(".ods");
}

}  // namespace
