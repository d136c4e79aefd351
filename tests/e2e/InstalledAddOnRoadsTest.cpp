// The add-on nodes of the optimisation and spreadsheet programs on the
// installed workbench's roads: made by a file dropped on the canvas or placed
// from the object browser's add-on folder, run through their menus, their
// results read where the user reads them (the node's files, the display's
// window, the workbook in the user's Calc), again after save, exit and
// restart; nothing of the program runs afterwards, and the install tree (all
// but the users' folders) stays as the install left it.  The files a user
// brings lie in the user's home.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/automation/Automation.h"
#include "platform/automation/Variant.h"
#include "platform/spreadsheet/CalcBook.h"
#include "platform/spreadsheet/CalcOffice.h"
#include "plugins/dslib/DataSheet.h"
#include "tests/e2e/InstalledWorkbench.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/SpreadsheetReals.h"

namespace {

namespace fs = std::filesystem;
using installed::countOf;
using installed::drop;
using installed::icon;
using installed::newestFile;
using installed::newIcon;
using installed::placeAddOn;
using installed::programWindow;
using installed::stateOf;
using installed::waitServersGone;
using installed::Workbench;
using Table = std::vector<std::vector<std::string>>;
using Cells = std::vector<std::vector<automation::Variant>>;

// The public transportation example that GLPK ships (Dantzig's cannery
// problem): its model part becomes the model file, with the shipments
// written as a result table, and its data part the model-data file.
const fs::path kExample = "/usr/share/doc/glpk-utils/examples/transp.mod";

struct ModelFiles {
  std::string model, data;
};

ModelFiles splitExample() {
  const std::string text = testsupport::readFile(kExample);
  const size_t data = text.find("\ndata;");
  if (data == std::string::npos) return {};
  ModelFiles f;
  f.model = text.substr(0, data + 1) +
            "solve;\n"
            "table result {i in I, j in J} OUT \"CSV\" \"x.csv\": i, j, x[i,j]~x;\n"
            "end;\n";
  f.data = text.substr(data + 1);
  return f;
}

// The objective of a solution report ("Objective:  cost = 153.675 (MINimum)").
double objectiveOf(const std::string& report) {
  const size_t at = report.find("Objective:");
  if (at == std::string::npos) return -1;
  const size_t eq = report.find('=', at);
  return eq == std::string::npos ? -1 : std::atof(report.c_str() + eq + 1);
}

// A data-sheet file's cells as texts, the column names first.
Table cellsOfQdt(const fs::path& qdt) {
  dslib::DataSheet sheet(100);
  if (!installed::readSheet(qdt, sheet)) return {};
  Table t{sheet.column_names()};
  for (int r = 0; r < sheet.row_count(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < sheet.column_count(); ++c) {
      int32_t i = 0;
      double v = 0;
      if (sheet.column_type(c) == dslib::kIntegerColumn && sheet.get_int_cell(r, c, &i))
        row.push_back(std::to_string(i));
      else if (sheet.column_type(c) == dslib::kRealColumn && sheet.get_real_cell(r, c, &v))
        row.push_back(installed::cellText(automation::Variant(v)));
      else
        row.push_back(sheet.string_cell(r, c));
    }
    t.push_back(row);
  }
  return t;
}

// The newest data-sheet file of a model node's output.
fs::path resultFile(int model, const std::string& name) {
  return newestFile("qelNode" + std::to_string(model) + "." + name + ".", ".qdt");
}

// The result tables of a model node by output name: each output's newest
// data-sheet file read as cells.
std::map<std::string, Table> resultTables(int model, const std::vector<std::string>& names) {
  std::map<std::string, Table> tables;
  for (const std::string& name : names) tables[name] = cellsOfQdt(resultFile(model, name));
  return tables;
}

// A sheet's cells as values (numbers doubles, texts strings), up to the last
// row and column that hold a value.
Cells valuesOfSheet(const spreadsheet::CalcSheet& sheet) {
  constexpr int kRows = 64, kCols = 16;  // far beyond the model's tables
  const std::vector<automation::Variant> values = sheet.values(1, 1, kRows, kCols);
  Cells t;
  for (int r = 0; r < kRows; ++r) {
    std::vector<automation::Variant> row(values.begin() + r * kCols, values.begin() + (r + 1) * kCols);
    while (!row.empty() && row.back().isEmpty()) row.pop_back();
    t.push_back(row);
  }
  while (!t.empty() && t.back().empty()) t.pop_back();
  return t;
}

// A sheet's cells as texts, up to the last row and column that hold a value.
Table cellsOfSheet(const spreadsheet::CalcSheet& sheet) {
  Table t;
  for (const auto& row : valuesOfSheet(sheet)) {
    t.emplace_back();
    for (const auto& v : row) t.back().push_back(installed::cellText(v));
  }
  return t;
}

// The number whose shortest exact text the text is; none for any other text.
std::optional<double> shortestNumber(const std::string& text) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) ||
      installed::cellText(automation::Variant(v)) != text)
    return std::nullopt;
  return v;
}

// A model's result table (a data-sheet file) as the results to a
// spreadsheet put it into cells: the column names texts; a number column's
// cells its doubles; a text column's cells texts, but for a text that is a
// number's own shortest text (a status table's objective and counts), which
// is that number.
Cells expectedCellsOfQdt(const fs::path& qdt) {
  dslib::DataSheet sheet(100);
  if (!installed::readSheet(qdt, sheet)) return {};
  Cells t(1);
  for (const std::string& name : sheet.column_names()) t[0].emplace_back(name);
  for (int r = 0; r < sheet.row_count(); ++r) {
    std::vector<automation::Variant> row;
    for (int c = 0; c < sheet.column_count(); ++c) {
      int32_t i = 0;
      double v = 0;
      if (sheet.column_type(c) == dslib::kIntegerColumn && sheet.get_int_cell(r, c, &i)) {
        row.emplace_back(double(i));
      } else if (sheet.column_type(c) == dslib::kRealColumn && sheet.get_real_cell(r, c, &v)) {
        row.emplace_back(v);
      } else {
        const std::string text = sheet.string_cell(r, c);
        if (text.empty()) row.emplace_back();
        else if (auto number = shortestNumber(text)) row.emplace_back(*number);
        else row.emplace_back(text);
      }
    }
    while (!row.empty() && row.back().isEmpty()) row.pop_back();
    t.push_back(row);
  }
  return t;
}

// The same as the results to a spreadsheet put them into cells.
std::map<std::string, Cells> resultCells(int model, const std::vector<std::string>& names) {
  std::map<std::string, Cells> tables;
  for (const std::string& name : names) tables[name] = expectedCellsOfQdt(resultFile(model, name));
  return tables;
}

// The status sheet's objective and counts are number cells, its state a
// text; the objective is the solution's.
void expectStatusKinds(const Cells& status, double objective) {
  std::map<std::string, automation::Variant> values;
  for (const auto& row : status)
    if (row.size() >= 2 && row[0].type() == automation::VarType::String) values[row[0].toString()] = row[1];
  for (const char* number : {"目的関数値", "制約数", "変数数", "計算時間"})
    EXPECT_EQ(values[number].type(), automation::VarType::Double) << number << ": " << values[number].toString();
  EXPECT_EQ(values["状態"].type(), automation::VarType::String) << values["状態"].toString();
  if (values["目的関数値"].type() == automation::VarType::Double)
    EXPECT_DOUBLE_EQ(values["目的関数値"].toDouble(), objective);
}

// Where two sheets' cells differ in kind (number or text) or value, numbers
// bit for bit; empty when they are the same.
std::string cellDifferences(const std::map<std::string, Cells>& expected, const std::map<std::string, Cells>& got) {
  std::ostringstream out;
  auto show = [](const automation::Variant& v) {
    if (v.type() == automation::VarType::Double)
      return "the number " + installed::cellText(v) + " (0x" +
             [&] {
               char hex[20];
               std::snprintf(hex, sizeof hex, "%016llx",
                             static_cast<unsigned long long>(std::bit_cast<uint64_t>(v.toDouble())));
               return std::string(hex);
             }() +
             ")";
    return v.isEmpty() ? std::string("nothing") : "the text \"" + v.toString() + "\"";
  };
  for (const auto& [name, cells] : expected) {
    if (!got.count(name)) {
      out << "no sheet " << name << "\n";
      continue;
    }
    const Cells& sheet = got.at(name);
    for (size_t r = 0; r < std::max(cells.size(), sheet.size()); ++r)
      for (size_t c = 0; c < std::max(r < cells.size() ? cells[r].size() : 0, r < sheet.size() ? sheet[r].size() : 0);
           ++c) {
        const automation::Variant want = r < cells.size() && c < cells[r].size() ? cells[r][c] : automation::Variant();
        const automation::Variant have = r < sheet.size() && c < sheet[r].size() ? sheet[r][c] : automation::Variant();
        const bool same = want.type() == have.type() &&
                          (want.type() == automation::VarType::Double
                               ? std::bit_cast<uint64_t>(want.toDouble()) == std::bit_cast<uint64_t>(have.toDouble())
                               : want.toString() == have.toString());
        if (!same) out << name << " row " << r + 1 << " column " << c + 1 << ": " << show(want) << " expected, "
                       << show(have) << " in the cell\n";
      }
  }
  for (const auto& [name, cells] : got)
    if (!expected.count(name)) out << "an extra sheet " << name << "\n";
  return out.str();
}

// The workbook open in the user's Calc whose sheets bear these names in this
// order, each sheet's cells by its name (and whether the book is left shown);
// empty when there is none.
std::map<std::string, Cells> bookInCalc(const std::vector<std::string>& names, bool& shown) {
  std::map<std::string, Cells> sheets;
  for (auto& book : spreadsheet::CalcBook::openBooks()) {
    std::vector<std::string> bookNames;
    for (int i = 0; i < book->sheetCount(); ++i)
      if (auto sheet = book->sheet(i)) bookNames.push_back(sheet->name());
    if (bookNames != names) continue;
    shown = book->visible();
    for (const std::string& name : names)
      if (auto sheet = book->sheet(name)) sheets[name] = valuesOfSheet(*sheet);
    return sheets;
  }
  return sheets;
}

// The workbook files (of a spreadsheet program's formats) in the user's
// home, the user's folder and the temp folder.
std::set<fs::path> workbookFiles() {
  const installed::Scratch& s = installed::scratch();
  std::set<fs::path> files;
  for (const fs::path& folder : {s.home, s.userRoot, s.tmp}) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      const std::string ext = it->path().extension().string();
      if (ext == ".xls" || ext == ".xlsx" || ext == ".ods") files.insert(it->path());
    }
  }
  return files;
}

// The files of a node under the user's folder, for a failure's message.
std::string filesOfNode(int key) {
  std::string out;
  const std::string head = "qelNode" + std::to_string(key) + ".";
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(installed::scratch().userRoot, ec))
    if (e.path().filename().string().rfind(head, 0) == 0) out += e.path().string() + "\n";
  return out;
}

// The names of the entries directly in a folder (none for a missing one).
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
  return names;
}

// What lies in the optimisation servers' work folder and, of the user's
// temp folder itself (its subfolders but that one are other programs'),
// every file after the end, else the roads' kinds (a table's or a
// solution's text form), one path a line.
std::string roadTempFiles(bool afterEnd = false) {
  const fs::path temp = installed::scratch().userRoot / "temp";
  std::string out;
  for (const std::string& name : installed::tempFiles()) {
    const std::string ext = fs::path(name).extension().string();
    if (afterEnd || ext == ".csv" || ext == ".nxt") out += (temp / name).string() + "\n";
  }
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(temp / "Zelto", ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    out += it->path().string() + "\n";
  return out;
}

// The files of a model node's runs in a folder of the node's files (the
// project's work folder or the saved project) that were not there before
// and neither carry a node's prefix nor are the load module's raw results
// under their own names.
std::set<std::string> strayRunFiles(const fs::path& folder, const std::set<std::string>& before,
                                    const std::set<std::string>& rawResults) {
  std::set<std::string> stray;
  for (const std::string& name : namesIn(folder))
    if (!before.count(name) && name.rfind("qelNode", 0) != 0 && !rawResults.count(name)) stray.insert(name);
  return stray;
}

// The install tree but the users' folders: each file with its size and time.
std::map<std::string, std::string> installTree() {
  const fs::path root = installed::scratch().kbxHome;
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(root);
    if (*relative.begin() == "Users") {
      it.disable_recursion_pending();
      continue;
    }
    std::error_code statError;
    const auto size = it->is_regular_file(statError) ? it->file_size(statError) : 0;
    files[relative.string()] = std::to_string(size) + " " +
                               std::to_string(it->last_write_time(statError).time_since_epoch().count());
  }
  return files;
}

class InstalledAddOnRoadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const installed::Scratch& s = installed::scratch();
    ASSERT_TRUE(fs::exists(s.kbxHome / "KBX")) << "no install in " << s.kbxHome;
    installed::useWorkbenchCalc();
    // A Calc the test starts itself gets the install's watchdog.
    automation::setRegistrationFolder((s.kbxHome / "Automation").string());
    ASSERT_TRUE(installed::makeNewUser());
    installBefore_ = installTree();
  }
  void TearDown() override {
    EXPECT_EQ(installTree(), installBefore_) << "files written into the install tree";
  }
  void start(Workbench& w) {
    w.setEnvironment("KBX_CALC_PIPE", installed::calcPipe());
    ASSERT_TRUE(w.start()) << w.output();
  }
  // A workbench started with a workbook of the rows dropped on its canvas:
  // the link's key, once the link's program has answered the drop and ended.
  void startWithDroppedWorkbook(Workbench& w, const Table& rows, int& link);
  // In the link's settings the user marks the workbook's sheet, an output
  // since the drop, as the input too (a click on its empty input cell), so
  // that a run writes the parent's table into the sheet and reads it back.
  void markTheSheetAsInput(Workbench& w, int link);
  // A workbench started with a workbook of the sales dropped on its canvas,
  // its sheet marked as the link's input, and a CSV file of the rows dropped
  // beside it and linked to it: the link's and the file's keys.
  void startWithAFedLink(Workbench& w, const std::string& csvName, const Table& rows, int& link, int& data);
  // A spreadsheet link's run from its menu: its output data sheet, written
  // by this run, holds the rows; its programs and Calc have ended after it.
  void expectLinkRun(Workbench& w, int link, const Table& rows) {
    const auto since = fs::file_time_type::clock::now() - std::chrono::seconds(1);
    ASSERT_TRUE(run(w, link, "の実行が終了しました。")) << stateOf(w);
    EXPECT_EQ(w.messages().find("失敗"), std::string::npos) << w.messages();
    const fs::path table = newestFile("qelNode" + std::to_string(link) + ".", ".qdt");
    ASSERT_FALSE(table.empty()) << stateOf(w) << filesOfNode(link);
    EXPECT_GE(fs::last_write_time(table), since) << table;
    EXPECT_EQ(cellsOfQdt(table), rows) << stateOf(w) << filesOfNode(link);
    ASSERT_TRUE(waitServersGone(w, {"SheetBridge", "CalcApplication"})) << stateOf(w);
    EXPECT_TRUE(installed::waitFor([] { return spreadsheet::officeProcessId() == 0; }, 60))
        << "Calc still runs after the link's run";
    expectNoErrorLines(w, "the link's run");
  }

  // A CSV file of the user's dropped on the canvas at (x, y) and taken in
  // through the import window its double click opens: the node's key.
  int dropCsv(Workbench& w, const fs::path& csv, int x, int y) {
    const int data = drop(w, csv, x, y);
    return data != 0 && installed::importData(w, data) ? data : 0;
  }
  // A window (of that name) of the node's program that a command of the
  // icon's menu shows (the property command a settings window): that
  // program's driver and process id.  The command waits in the workbench
  // until the window is closed: no settle.
  automation::ObjectPtr openProgramWindow(Workbench& w, int key, const std::string& window, const std::string& program,
                                          long& pid, const std::string& command = "mnuPrjIconFuncProperty") {
    w.clickAt(icon(key), -1, -1, "right");
    if (!w.waitShown("mnuPrjIconFunc")) {
      ADD_FAILURE() << "no icon menu\n" << w.windows();
      return nullptr;
    }
    w.clickItem("mnuPrjIconFunc", command);
    return programWindow(w, program, window, pid);
  }
  // The OK button of a program's window clicked: true once the program has
  // ended (the workbench has let it go) and the workbench is idle.
  bool closeProgramWindow(Workbench& w, const automation::ObjectPtr& driver, const std::string& button, long pid) {
    automation::call(driver, "Click", {button, -1, -1, "left", 1});
    return installed::waitFor([&] { return !fs::exists(fs::path("/proc") / std::to_string(pid)); }, 180) &&
           w.settle();
  }
  // A node's run from its menu, until the message window tells its end
  // and the workbench has no queued input left.
  // False at once when a failure is told.  The command "実行" runs a node
  // after its settings window (where it has one), "再実行" from its kept
  // settings.
  bool run(Workbench& w, int key, const std::string& endLine, double seconds = 180,
           const std::string& command = "mnuPrjIconFuncRun") {
    const std::string m = w.messages();
    const size_t before = countOf(m, endLine), failures = countOf(m, "失敗しました");
    installed::iconCommand(w, key, "mnuPrjIconFunc", command);
    bool failed = false;
    return installed::waitFor(
               [&] {
                 const std::string now = w.messages();
                 failed = countOf(now, "失敗しました") > failures;
                 return !w.running() || failed || countOf(now, endLine) > before;
               },
               seconds) &&
           !failed && w.running() && w.settle(seconds);
  }
  // The display program's window of the model's tables after the display
  // node's run: the sheet selector offers each table and the solution text.
  long showDisplay(Workbench& w, int display) {
    installed::iconCommand(w, display, "mnuPrjIconFunc", "mnuPrjIconFuncRun");
    long pid = 0;
    automation::ObjectPtr viewer = programWindow(w, "ZeltoDisplay", "DataSheet/Combo3", pid);
    if (!viewer) {
      ADD_FAILURE() << "no display window\n" << w.messages() << "\n" << w.windows();
      return 0;
    }
    EXPECT_EQ(automation::call(viewer, "Items", {"DataSheet/Combo3"}).toString(), "status\nx\nsolfile");
    return pid;
  }
  // A model's run from its menu: the cells of its result table once every
  // run it began (its parents' first) has ended, the table is written and
  // the node's info file holds the solution's objective; empty when a run
  // failed.  The data node and the model share the name of
  // their files, so the lines alone do not tell whose run ended.
  Table runModel(Workbench& w, int key, const std::string& command = "mnuPrjIconFuncRun", double seconds = 300) {
    // The run's tables are those written after the ones there before it:
    // the status and the result table both, so that neither is taken from
    // an earlier run (a run again may not have begun at the first look).
    const auto written = [&](const std::string& output) {
      const fs::path table = newestFile("qelNode" + std::to_string(key) + "." + output + ".", ".qdt");
      return table.empty() ? fs::file_time_type::min() : fs::last_write_time(table);
    };
    const auto statusBefore = written("status"), tableBefore = written("x");
    const std::string before = w.messages();
    const size_t starts = countOf(before, "の実行が開始"), ends = countOf(before, "の実行が終了しました。"),
                 failures = countOf(before, "の実行に失敗しました。");
    installed::iconCommand(w, key, "mnuPrjIconFunc", command);
    Table cells;
    installed::waitFor(
        [&] {
          if (!w.running()) return true;
          const std::string m = w.messages();
          if (countOf(m, "の実行に失敗しました。") > failures) return true;
          // A run tells its end once, at its end (its start only where it
          // runs without its window; its parents' runs as its steps tell
          // neither).  A run again announces neither its start nor its end:
          // its model's program ending and its table written tell it.
          const size_t begun = countOf(m, "の実行が開始") - starts, ended = countOf(m, "の実行が終了しました。") - ends;
          if (command == "mnuPrjIconFuncRun" ? ended == 0 || ended < begun
                                             : !installed::programProcesses(installed::scratch().home, "ZeltoSbm").empty())
            return false;
          const fs::path table = newestFile("qelNode" + std::to_string(key) + ".x", ".qdt");
          if (table.empty() || written("x") <= tableBefore || written("status") <= statusBefore) return false;
          // The node's info file takes the solution report after the tables.
          const fs::path info = newestFile("qelNode" + std::to_string(key) + ".", ".ifo");
          if (objectiveOf(testsupport::readFile(info)) < 0) return false;
          cells = cellsOfQdt(table);
          return !cells.empty();
        },
        seconds);
    return cells;
  }
  // The results-to-spreadsheet node's run from its menu: the sheets of the
  // workbook it leaves in the user's Calc once its programs have ended,
  // empty when none came.  The test uses the user's Calc meanwhile, as a
  // user looking at it does: without a display Calc ends with the last
  // process that uses it, and the node's programs end with its run.  The
  // run writes no workbook file; the test lets Calc go afterwards and Calc
  // ends.
  std::map<std::string, Cells> runToCalc(Workbench& w, int key, const std::vector<std::string>& names) {
    const std::set<fs::path> filesBefore = workbookFiles();
    std::map<std::string, Cells> sheets;
    try {
      spreadsheet::connectOffice();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "no Calc: " << e.what();
      return sheets;
    }
    installed::iconCommand(w, key, "mnuPrjIconFunc", "mnuPrjIconFuncRun");
    const fs::path home = installed::scratch().home;
    bool shown = false;
    installed::waitFor(
        [&] {
          if (!w.running()) return true;
          if (!installed::programProcesses(home, "ZeltoExcel").empty() ||
              !installed::programProcesses(home, "CalcApplication").empty())
            return false;
          try {
            sheets = bookInCalc(names, shown);
          } catch (const std::exception&) {
            sheets.clear();  // a book closing under the look
          }
          return !sheets.empty();
        },
        300);
    EXPECT_TRUE(w.settle());
    EXPECT_TRUE(sheets.empty() || shown) << "the workbook is not left shown to the user";
    EXPECT_EQ(workbookFiles(), filesBefore) << "workbook files written by the run";
    for (auto& book : spreadsheet::CalcBook::openBooks()) book->close();
    spreadsheet::releaseOffice();
    EXPECT_TRUE(installed::waitFor([] { return spreadsheet::officeProcessId() == 0; }, 60))
        << "Calc still runs without a user";
    return sheets;
  }
  // The results to a spreadsheet run after the model's run: the workbook's
  // cells equal the model's result tables bit for bit and in kind (number or
  // text), the status sheet's objective and counts numbers; the programs
  // tell of no error meanwhile.
  void expectResultsInCalc(Workbench& w, int excel, int model, const std::vector<std::string>& outputs,
                           double objective) {
    markOutput(w);
    const std::map<std::string, Cells> expected = resultCells(model, outputs);
    const std::map<std::string, Cells> sheets = runToCalc(w, excel, outputs);
    ASSERT_FALSE(sheets.empty()) << stateOf(w) << filesOfNode(excel);
    EXPECT_EQ(cellDifferences(expected, sheets), "") << stateOf(w);
    if (sheets.count("status")) expectStatusKinds(sheets.at("status"), objective);
    expectNoErrorLines(w, "the results to a spreadsheet");
  }
  // The programs' output (the workbench's and its programs' standard error
  // and output) from here on is looked at by expectNoErrorLines.
  void markOutput(Workbench& w) { outputSeen_[&w] = w.output().size(); }
  // A run that succeeded leaves no error line in the programs' output since
  // the mark (or the last look).
  void expectNoErrorLines(Workbench& w, const std::string& when) {
    const std::string out = w.output();
    size_t& seen = outputSeen_[&w];
    EXPECT_EQ(installed::errorLines(out.substr(std::min(seen, out.size()))), std::vector<std::string>{})
        << "error lines of the programs during " << when;
    seen = out.size();
  }
  // Saved under the proposed name, then ended: nothing of it stays.
  void saveExitAndExpectNothingLeft(Workbench& w) {
    ASSERT_EQ(installed::saveAndExit(w), 0) << w.output();
    expectNothingLeft();
  }
  void expectNothingLeft() {
    EXPECT_TRUE(installed::waitFor([] { return spreadsheet::officeProcessId() == 0; }, 60))
        << "Calc outlived the workbench";
    EXPECT_TRUE(installed::waitFor([] { return installed::leftovers().empty(); }, 60))
        << ::testing::PrintToString(installed::leftovers());
    EXPECT_FALSE(fs::exists(installed::calcPipeFile()));
  }
  // After a model's run: beside the model only the user's own files and
  // the load module; in the folder of the node's files nothing new but the
  // nodes' files and the raw results; nothing of the run in temp.
  void expectRunFilesInPlace(const fs::path& modelFile, const std::set<std::string>& userFiles,
                             const fs::path& nodeFolder, const std::set<std::string>& nodeFolderBefore) {
    std::set<std::string> beside = userFiles;
    beside.insert(modelFile.stem().string() + ".exe");
    EXPECT_EQ(namesIn(modelFile.parent_path()), beside) << "beside the model " << modelFile;
    EXPECT_EQ(strayRunFiles(nodeFolder, nodeFolderBefore, kRawResults), std::set<std::string>{})
        << "in the folder of the node's files " << nodeFolder;
    EXPECT_EQ(roadTempFiles(), "") << "left in temp by the model's run";
  }
  // After the end: nothing of the roads in temp, no table of active objects.
  void expectNoRoadTempFiles() {
    EXPECT_EQ(roadTempFiles(true), "") << "left in temp after the end";
    EXPECT_FALSE(fs::exists(installed::scratch().runningObjects)) << "the table of active objects stays";
  }
  // The display program's window: its title, and its first sheet shown
  // whole (no scroll bar).
  void expectDisplayWindow(long pid, const std::string& title) {
    auto driver = installed::driverOf(pid);
    ASSERT_TRUE(driver) << "no driver of the display program " << pid;
    const std::string windows = automation::call(driver, "Windows", {false}).toString();
    EXPECT_NE(windows.find("\t" + title + "\t"), std::string::npos) << windows;
    const std::string shown = automation::call(driver, "Describe", {"DataSheet"}).toString();
    EXPECT_EQ(shown.find("QScrollBar"), std::string::npos)
        << automation::call(driver, "Geometry", {"DataSheet"}).toString() << "\n" << shown;
  }
  // The saved project's folder of the model node's files: nothing in it
  // but the project's own files, files with a node's prefix and the raw
  // results.
  void expectSavedRunFiles(const std::string& prefix) {
    const fs::path saved = newestFile(prefix, ".ifo").parent_path();
    const std::set<std::string> project{"KBXVersionNumber.txt", "memoInfomation.txt", "projDefFile.txt"};
    EXPECT_EQ(strayRunFiles(saved, project, kRawResults), std::set<std::string>{}) << saved;
  }
  // The raw results of the test's model: its status, its table, its report.
  const std::set<std::string> kRawResults{"status.csv", "x.csv", "solfile.txt"};
  std::map<std::string, std::string> installBefore_;
  std::map<const Workbench*, size_t> outputSeen_;
};

// A model file and its data file dropped on the canvas, the data linked to
// the model, the model run: its objective is glpsol's on the same files.
// The result display after it, placed from the add-on folder, shows the
// tables; a display window left open ends with the workbench.  The results
// to a spreadsheet beside it put the tables into the user's Calc.  The next
// start shows the saved flow, and both the model and the results to a
// spreadsheet run again alike.
TEST_F(InstalledAddOnRoadsTest, AModelAndItsDataSolveAsGlpsolAndTheirResultsReachTheDisplayAndCalc) {
  ASSERT_TRUE(fs::exists(kExample)) << kExample;
  const installed::Scratch& s = installed::scratch();
  const ModelFiles files = splitExample();
  ASSERT_FALSE(files.model.empty());
  const fs::path models = s.home / "輸送";
  fs::create_directories(models);
  const fs::path model = models / "transp.sbm", data = models / "transp.dat";
  std::ofstream(model, std::ios::binary) << files.model;
  std::ofstream(data, std::ios::binary) << files.data;

  // glpsol on the same model and data.
  const fs::path reference = s.base / "glpsol";
  fs::create_directories(reference);
  const std::string command = "cd '" + reference.string() + "' && glpsol -m '" + model.string() + "' -d '" +
                              data.string() + "' -o sol.txt > glpsol.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << testsupport::readFile(reference / "glpsol.log");
  const double objective = objectiveOf(testsupport::readFile(reference / "sol.txt"));
  ASSERT_GT(objective, 0);

  Workbench w;
  ASSERT_NO_FATAL_FAILURE(start(w));
  const int dataNode = drop(w, data, 60, 40, "Sabrelデータ");
  ASSERT_GT(dataNode, 0) << w.messages() << ::testing::PrintToString(w.boxes());
  const int modelNode = drop(w, model, 60, 160);
  ASSERT_GT(modelNode, 0) << w.messages() << ::testing::PrintToString(w.boxes());
  ASSERT_TRUE(waitServersGone(w, {"ZeltoDat", "ZeltoSbm"})) << stateOf(w);
  // The link asks both nodes' programs for their inputs and outputs; the
  // run waits until that has ended.
  installed::link(w, dataNode, modelNode);
  ASSERT_TRUE(waitServersGone(w, {"ZeltoDat", "ZeltoSbm"})) << stateOf(w);
  const std::string prefix = "qelNode" + std::to_string(modelNode) + ".";
  const fs::path nodeFolder = newestFile(prefix, ".ifo").parent_path();
  const std::set<std::string> nodeFolderBefore = namesIn(nodeFolder);
  const Table shipments = runModel(w, modelNode);
  ASSERT_EQ(shipments.size(), 7u) << ::testing::PrintToString(shipments) << stateOf(w) << filesOfNode(modelNode);
  EXPECT_EQ(w.messages().find("失敗"), std::string::npos) << w.messages();
  ASSERT_TRUE(waitServersGone(w, {"ZeltoSbm"})) << stateOf(w);
  expectRunFilesInPlace(model, {"transp.sbm", "transp.dat"}, nodeFolder, nodeFolderBefore);
  const fs::path info = newestFile(prefix, ".ifo");
  EXPECT_DOUBLE_EQ(objectiveOf(testsupport::readFile(info)), objective) << info << "\n" << w.messages();

  // ---- the result display after the model: its window shows the tables;
  // the user closes it and the program ends
  const int display = placeAddOn(w, "結果表示", 240, 160);
  ASSERT_GT(display, 0) << stateOf(w);
  installed::link(w, modelNode, display);
  ASSERT_TRUE(waitServersGone(w, {"ZeltoSbm", "ZeltoDisplay"})) << stateOf(w);
  const long viewer = showDisplay(w, display);
  ASSERT_GT(viewer, 0);
  expectDisplayWindow(viewer, "結果表示 - transp");
  if (auto driver = installed::driverOf(viewer)) automation::call(driver, "Close", {"DataSheet"});
  EXPECT_TRUE(installed::waitFor([&] { return !fs::exists(fs::path("/proc") / std::to_string(viewer)); }, 60))
      << "the display program " << viewer << " still runs";
  EXPECT_EQ(roadTempFiles(), "") << "left in temp by the closed display";

  // ---- the results to a spreadsheet after the model, placed from the
  // add-on folder: its run leaves a workbook in the user's Calc, a sheet for
  // each of the model's result tables (the status and the shipments) in the
  // model's order, holding the table
  const std::vector<std::string> outputs{"status", "x"};
  const int excel = placeAddOn(w, "結果Excel出力", 240, 280);
  ASSERT_GT(excel, 0) << stateOf(w);
  installed::link(w, modelNode, excel);
  ASSERT_TRUE(waitServersGone(w, {"ZeltoSbm", "ZeltoExcel"})) << stateOf(w);
  const std::map<std::string, Table> results = resultTables(modelNode, outputs);
  ASSERT_EQ(results.at("x"), shipments);
  expectResultsInCalc(w, excel, modelNode, outputs, objective);
  EXPECT_EQ(w.messages().find("失敗"), std::string::npos) << w.messages();
  EXPECT_EQ(roadTempFiles(), "") << "left in temp by the results to a spreadsheet";

  // ---- shown again and left open: it goes with the workbench
  ASSERT_TRUE(waitServersGone(w, {"ZeltoDisplay"})) << stateOf(w);
  EXPECT_GT(showDisplay(w, display), 0);
  ASSERT_NO_FATAL_FAILURE(saveExitAndExpectNothingLeft(w));
  expectNoRoadTempFiles();
  expectSavedRunFiles(prefix);

  // ---- the next start shows the flow as saved; the model, run again,
  // solves alike
  Workbench again;
  ASSERT_NO_FATAL_FAILURE(start(again));
  EXPECT_EQ(installed::icons(again), (std::set<int>{dataNode, modelNode, display, excel})) << again.messages();
  const fs::path nodeFolderAgain = newestFile(prefix, ".ifo").parent_path();
  const std::set<std::string> nodeFolderAgainBefore = namesIn(nodeFolderAgain);
  // The model's run writes into the work copy: the saved project's files
  // stay as they were saved.
  const auto saved = testsupport::contentsUnder(installed::savedProject());
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(runModel(again, modelNode, "mnuPrjIconFuncReRun"), shipments) << stateOf(again) << filesOfNode(modelNode);
  ASSERT_TRUE(waitServersGone(again, {"ZeltoSbm"})) << stateOf(again);
  EXPECT_EQ(testsupport::changedFiles(saved, testsupport::contentsUnder(installed::savedProject())), "")
      << "the model's run changed the saved project";
  expectRunFilesInPlace(model, {"transp.sbm", "transp.dat"}, nodeFolderAgain, nodeFolderAgainBefore);
  // The results to a spreadsheet again, from the tables of that run.
  const std::map<std::string, Table> resultsAgain = resultTables(modelNode, outputs);
  EXPECT_EQ(resultsAgain.at("x"), shipments);
  expectResultsInCalc(again, excel, modelNode, outputs, objective);
  ASSERT_NO_FATAL_FAILURE(saveExitAndExpectNothingLeft(again));
  expectNoRoadTempFiles();
  expectSavedRunFiles(prefix);
}

// Japanese names, whole and decimal numbers.
const Table kSales = {{"店舗", "商品", "数量", "単価"},
                      {"東京本店", "りんご", "3", "120.5"},
                      {"大阪支店", "みかん", "10", "45"},
                      {"名古屋店", "ぶどう", "7", "980.25"}};

// The user's folder of tables in the user's home.
fs::path tablesFolder() {
  const fs::path folder = installed::scratch().home / "表";
  fs::create_directories(folder);
  return folder;
}

// A table of the user's as a CSV file of that name in the folder of tables.
fs::path writeCsv(const std::string& name, const Table& rows) {
  const fs::path path = tablesFolder() / name;
  std::ofstream out(path, std::ios::binary);
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) out << (c ? "," : "") << row[c];
    out << "\r\n";
  }
  return path;
}

// Reads a workbook file, opened in a Calc of the test's own that has ended
// afterwards; a file that cannot be read fails the test.
void readWorkbook(const fs::path& path, const std::function<void(spreadsheet::CalcBook&)>& read) {
  try {
    spreadsheet::connectOffice();
    auto book = spreadsheet::CalcBook::open(path.string(), false);
    read(*book);
    book->close();
  } catch (const std::exception& e) {
    ADD_FAILURE() << path << ": " << e.what();
  }
  spreadsheet::releaseOffice();
  EXPECT_TRUE(installed::waitFor([] { return spreadsheet::officeProcessId() == 0; }, 60));
}

// A workbook file's sheets by name; empty when it could not be read.
std::map<std::string, Table> sheetsOfWorkbook(const fs::path& path) {
  std::map<std::string, Table> sheets;
  readWorkbook(path, [&](spreadsheet::CalcBook& book) {
    for (int i = 0; i < book.sheetCount(); ++i)
      if (auto sheet = book.sheet(i)) sheets[sheet->name()] = cellsOfSheet(*sheet);
  });
  return sheets;
}

// A workbook of the user's in the user's home, made by Calc: one sheet
// holding the rows; Calc has ended afterwards.
fs::path makeWorkbook(const Table& rows) {
  const fs::path workbook = tablesFolder() / "売上.xls";
  fs::remove(workbook);
  try {
    spreadsheet::connectOffice();
    auto book = spreadsheet::CalcBook::create(false);
    auto sheet = book->sheet(0);
    sheet->rename("売上");
    std::vector<spreadsheet::CellWrite> cells;
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c)
        cells.push_back({int(r + 1), int(c + 1), automation::Variant(rows[r][c])});
    book->write(*sheet, cells);
    book->saveAs(workbook.string(), spreadsheet::SaveFormat::ByExtension);
    book->close();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "the workbook could not be made: " << e.what();
  }
  spreadsheet::releaseOffice();
  EXPECT_TRUE(installed::waitFor([] { return spreadsheet::officeProcessId() == 0; }, 60));
  return workbook;
}

void InstalledAddOnRoadsTest::startWithDroppedWorkbook(Workbench& w, const Table& rows, int& link) {
  const fs::path workbook = makeWorkbook(rows);
  ASSERT_TRUE(fs::exists(workbook));
  ASSERT_NO_FATAL_FAILURE(start(w));
  link = drop(w, workbook, 60, 40);
  ASSERT_GT(link, 0) << stateOf(w);
  ASSERT_TRUE(waitServersGone(w, {"SheetBridge"})) << stateOf(w);
}

// A table of another shape than the workbook's (more rows, fewer columns):
// Japanese names, whole and decimal numbers, a negative one.
const Table kOrders = {{"支店", "月", "売上高"},
                       {"札幌", "1月", "1250.75"},
                       {"福岡", "2月", "980"},
                       {"仙台", "3月", "-15.5"},
                       {"那覇", "4月", "0.125"},
                       {"金沢", "5月", "64"}};

// A workbook of the user's (made by Calc from the test's rows) dropped on the
// canvas becomes a spreadsheet link whose output is the workbook's first
// sheet; its run reads the sheet into the node's data sheet, cell for cell;
// again after save, exit and restart, on the workbook the user has changed
// meanwhile.  That run writes the node's table into the work copy only: the
// saved project's files stay as they were saved (bytes and times), after the
// run and after the exit that answers いいえ to the save question.
TEST_F(InstalledAddOnRoadsTest, ADroppedWorkbookBecomesASpreadsheetLinkThatReadsItsSheet) {
  const Table& rows = kSales;
  Workbench w;
  int link = 0;
  ASSERT_NO_FATAL_FAILURE(startWithDroppedWorkbook(w, rows, link));
  ASSERT_NO_FATAL_FAILURE(expectLinkRun(w, link, rows));
  ASSERT_NO_FATAL_FAILURE(saveExitAndExpectNothingLeft(w));
  const fs::path project = installed::savedProject();
  ASSERT_TRUE(fs::is_directory(project)) << project;
  const auto saved = testsupport::contentsUnder(project);
  const std::string table = "qelNode" + std::to_string(link) + ".";
  ASSERT_FALSE(installed::newestFile(table, ".qdt").empty());

  // ---- the next start: the link runs again on the workbook, which holds
  // other rows now
  ASSERT_TRUE(fs::exists(makeWorkbook(kOrders)));
  Workbench again;
  again.leaveBoxesUnanswered();
  ASSERT_NO_FATAL_FAILURE(start(again));
  EXPECT_EQ(installed::icons(again), (std::set<int>{link})) << again.messages();
  ASSERT_NO_FATAL_FAILURE(expectLinkRun(again, link, kOrders));
  EXPECT_NE(installed::newestFile(table, ".qdt").parent_path(), project) << "the run's table is not in the work copy";
  EXPECT_EQ(testsupport::changedFiles(saved, testsupport::contentsUnder(project)), "") << "the run changed the saved project";
  EXPECT_EQ(again.exitWithoutSave(), 0) << again.output();
  expectNothingLeft();
  EXPECT_EQ(testsupport::changedFiles(saved, testsupport::contentsUnder(project)), "")
      << "the exit without a save changed the saved project";
}

// The marks of a row of the link's settings grid (its input and output
// columns): whether each is marked.
std::vector<bool> marksOf(const std::string& row) {
  std::vector<bool> marks;
  std::istringstream fields(row);
  for (std::string f; std::getline(fields, f, '\t');) marks.push_back(f.find("Ⅹ") != std::string::npos);
  return marks;
}

void InstalledAddOnRoadsTest::markTheSheetAsInput(Workbench& w, int link) {
  long program = 0;
  automation::ObjectPtr form = openProgramWindow(w, link, "入出力テーブル選択", "SheetBridge", program);
  ASSERT_TRUE(form) << stateOf(w);
  const std::string grid = "入出力テーブル選択/MSFlexGrid1";
  // The grid shows once the program has opened the workbook.
  ASSERT_TRUE(automation::call(form, "Exists", {grid}).toBool()) << "the workbook did not open\n" << stateOf(w);
  auto rows = [&] { return automation::call(form, "Items", {grid}).toString(); };
  ASSERT_EQ(marksOf(rows()), (std::vector<bool>{false, true})) << rows();
  automation::call(form, "ClickCell", {grid, 0, 0, "left", 1});
  ASSERT_TRUE(installed::settle(form));
  ASSERT_EQ(marksOf(rows()), (std::vector<bool>{true, true})) << rows();
  ASSERT_TRUE(closeProgramWindow(w, form, "入出力テーブル選択/Command1", program))
      << "the link's program still runs after its settings\n" << stateOf(w);
}

void InstalledAddOnRoadsTest::startWithAFedLink(Workbench& w, const std::string& csvName, const Table& rows, int& link,
                                                int& data) {
  ASSERT_NO_FATAL_FAILURE(startWithDroppedWorkbook(w, kSales, link));
  ASSERT_NO_FATAL_FAILURE(markTheSheetAsInput(w, link));
  // ---- the parent: the CSV file dropped and linked to the link
  data = dropCsv(w, writeCsv(csvName, rows), 60, 160);
  ASSERT_GT(data, 0) << stateOf(w);
  installed::link(w, data, link);
  ASSERT_TRUE(waitServersGone(w, {"SheetBridge"})) << stateOf(w);
  ASSERT_EQ(w.messages().find("ありません"), std::string::npos) << stateOf(w);
}

// A workbook of the user's dropped on the canvas, a CSV file of the user's
// dropped beside it and linked to it; in the link's settings the user marks
// the workbook's sheet as the input too (a click on its empty input cell),
// so that the run writes the parent's table into the sheet and reads the
// sheet back: the node's output is the parent's table, cell for cell, and
// the workbook file holds it; again after save, exit and restart.
TEST_F(InstalledAddOnRoadsTest, ALinkWithAParentReadsBackTheTableItWroteIntoTheWorkbook) {
  Workbench w;
  int link = 0, data = 0;
  ASSERT_NO_FATAL_FAILURE(startWithAFedLink(w, "注文.csv", kOrders, link, data));
  const fs::path workbook = tablesFolder() / "売上.xls";

  // ---- the run: the parent's table out to the sheet and back
  ASSERT_NO_FATAL_FAILURE(expectLinkRun(w, link, kOrders));
  EXPECT_EQ(sheetsOfWorkbook(workbook), (std::map<std::string, Table>{{"売上", kOrders}}));
  ASSERT_NO_FATAL_FAILURE(saveExitAndExpectNothingLeft(w));

  // ---- the next start: the link runs again and reads the table back again
  Workbench again;
  ASSERT_NO_FATAL_FAILURE(start(again));
  EXPECT_EQ(installed::icons(again), (std::set<int>{link, data})) << again.messages();
  ASSERT_NO_FATAL_FAILURE(expectLinkRun(again, link, kOrders));
  ASSERT_NO_FATAL_FAILURE(saveExitAndExpectNothingLeft(again));
}

// The reals of a table as the workbench's CSV file and data sheet give
// them: the column name, then each value's shortest text.
Table realsTable(const std::vector<double>& values) {
  Table t{{"値"}};
  for (double v : values) t.push_back({installed::cellText(automation::Variant(v))});
  return t;
}

// The first column of a workbook file's sheet, `rows` long, as texts.
Table columnOfWorkbook(const fs::path& path, const std::string& name, int rows) {
  Table column;
  readWorkbook(path, [&](spreadsheet::CalcBook& book) {
    if (auto sheet = book.sheet(name))
      for (const automation::Variant& v : sheet->values(1, 1, rows, 1)) column.push_back({installed::cellText(v)});
  });
  return column;
}

// The cells of a workbook's sheet that differ from the table, but for the
// values the .xls format cannot keep; empty when none does.
std::string workbookDifferences(const Table& sheet, const std::vector<double>& values) {
  std::string out;
  const Table want = realsTable(values);
  if (sheet.size() != want.size()) return std::to_string(sheet.size()) + " rows, not " + std::to_string(want.size());
  if (sheet[0] != want[0]) out += "the column name " + ::testing::PrintToString(sheet[0]) + "\n";
  for (size_t i = 0; i < values.size(); ++i)
    if (sheet[i + 1] != want[i + 1] && !testsupport::xlsRoundsIt(values[i]))
      out += "row " + std::to_string(i + 2) + ": " + ::testing::PrintToString(sheet[i + 1]) + " for " + want[i + 1][0] + "\n";
  return out;
}

// The link fed a CSV file of reals (those a 15-digit road loses, the edges
// of the doubles and 10,000 random ones) writes them into the workbook's
// sheet and reads them back: its output holds every value bit for bit, and
// so does the saved workbook (but for what the .xls format rounds); again
// after save, exit and restart.
TEST_F(InstalledAddOnRoadsTest, ALinkMovesEveryDoubleIntoTheWorkbookAndBackToTheBit) {
  const std::vector<double> values = testsupport::spreadsheetReals();
  const Table reals = realsTable(values);
  Workbench w;
  int link = 0, data = 0;
  ASSERT_NO_FATAL_FAILURE(startWithAFedLink(w, "実数.csv", reals, link, data));
  const fs::path workbook = tablesFolder() / "売上.xls";

  ASSERT_NO_FATAL_FAILURE(expectLinkRun(w, link, reals));
  EXPECT_EQ(workbookDifferences(columnOfWorkbook(workbook, "売上", int(reals.size())), values), "");
  ASSERT_NO_FATAL_FAILURE(saveExitAndExpectNothingLeft(w));

  Workbench again;
  ASSERT_NO_FATAL_FAILURE(start(again));
  ASSERT_NO_FATAL_FAILURE(expectLinkRun(again, link, reals));
  ASSERT_NO_FATAL_FAILURE(saveExitAndExpectNothingLeft(again));
}

// Sales lines: shops and goods repeated, amounts in quarters (their sums
// are exact).
const Table kSalesLines = {{"店舗", "商品", "数量", "金額"},    {"東京", "りんご", "3", "361.5"},
                           {"大阪", "みかん", "10", "450"},      {"東京", "みかん", "5", "225.25"},
                           {"東京", "りんご", "4", "482"},       {"大阪", "りんご", "2", "241"},
                           {"名古屋", "ぶどう", "7", "6861.75"}, {"大阪", "みかん", "1", "45.125"}};

using Sums = std::map<std::pair<std::string, std::string>, double>;

// The sums of a column of the rows by the values of two key columns.
Sums sumsOf(const Table& rows, size_t key1, size_t key2, size_t value) {
  Sums sums;
  for (size_t r = 1; r < rows.size(); ++r) sums[{rows[r][key1], rows[r][key2]}] += std::stod(rows[r][value]);
  return sums;
}

// The sums of the pivot node's summary sheet (key, key, sum under its
// header row).
Sums sumsOfSummary(const Table& sheet) {
  Sums sums;
  for (size_t r = 1; r < sheet.size(); ++r)
    if (sheet[r].size() == 3) sums[{sheet[r][0], sheet[r][1]}] = std::stod(sheet[r][2]);
  return sums;
}

// The sums of a pivot table laid out with the row keys down the first
// column and the column keys along the row above the cells: each cell at
// the row of a row key and the column of a column key, the totals aside.
Sums sumsOfPivot(const Table& sheet, const std::set<std::string>& rowKeys, const std::set<std::string>& colKeys) {
  Sums sums;
  int header = -1;
  for (size_t r = 0; r < sheet.size() && header < 0; ++r)
    for (const std::string& cell : sheet[r])
      if (colKeys.count(cell)) header = int(r);
  if (header < 0) return sums;
  for (size_t r = size_t(header) + 1; r < sheet.size(); ++r) {
    if (sheet[r].empty() || !rowKeys.count(sheet[r][0])) continue;
    for (size_t c = 1; c < sheet[r].size() && c < sheet[size_t(header)].size(); ++c)
      if (colKeys.count(sheet[size_t(header)][c]) && !sheet[r][c].empty())
        sums[{sheet[r][0], sheet[size_t(header)][c]}] = std::stod(sheet[r][c]);
  }
  return sums;
}

// A CSV file of sales lines dropped on the canvas, the pivot node placed
// from the add-on folder after it; in the pivot's form the user names a
// workbook in the home and chooses the shop as row field, the goods as
// column field and the amount as data item (summed).  The run leaves the
// workbook with the summary sheet and the pivot table: the sums of each
// shop and goods equal the test's sums of the CSV file's amounts, exactly;
// again after save, exit and restart, and no Calc runs afterwards.
TEST_F(InstalledAddOnRoadsTest, APivotNodeOnACsvFileSumsItsAmountsByShopAndGoodsIntoAWorkbook) {
  const Sums expected = sumsOf(kSalesLines, 0, 1, 3);
  std::set<std::string> shops, goods;
  for (const auto& [keys, sum] : expected) {
    shops.insert(keys.first);
    goods.insert(keys.second);
  }
  const fs::path csv = writeCsv("売上明細.csv", kSalesLines), workbook = tablesFolder() / "集計.xls";
  fs::remove(workbook);
  Workbench w;
  ASSERT_NO_FATAL_FAILURE(start(w));
  const int data = dropCsv(w, csv, 60, 40);
  ASSERT_GT(data, 0) << stateOf(w);
  const int pivot = placeAddOn(w, "ピボットテーブル作成", 240, 40);
  ASSERT_GT(pivot, 0) << stateOf(w);
  installed::link(w, data, pivot);
  ASSERT_TRUE(waitServersGone(w, {"SheetBridge"})) << stateOf(w);
  ASSERT_EQ(w.messages().find("ありません"), std::string::npos) << stateOf(w);

  // ---- the run ("実行") shows the form: the workbook, then each field
  // chosen in the chooser a click on its empty cell lays over it (the form
  // opens with the chooser over the first row field's cell)
  long program = 0;
  auto since = fs::file_time_type::clock::now() - std::chrono::seconds(1);
  // The run the form's OK makes ends with the run's end line.
  const std::string endLine = "の実行が終了しました。";
  auto expectEndLine = [&](Workbench& bench, size_t before, const std::string& when) {
    EXPECT_TRUE(installed::waitFor([&] { return countOf(bench.messages(), endLine) > before; }, 60))
        << when << "\n" << bench.messages();
  };
  size_t ends = countOf(w.messages(), endLine);
  automation::ObjectPtr form =
      openProgramWindow(w, pivot, "frmParameterWdn", "SheetBridge", program, "mnuPrjIconFuncRun");
  ASSERT_TRUE(form) << stateOf(w);
  automation::call(form, "Type", {"frmParameterWdn/Text1", workbook.string()});
  const std::string grid = "frmParameterWdn/MSFlexGrid1", fields = "店舗\t商品\t\t金額\t合計";
  auto firstRow = [&] {
    const std::string items = automation::call(form, "Items", {grid}).toString();
    return items.substr(0, items.find('\n'));
  };
  const struct {
    int col;
    const char* chooser;
    const char* field;
  } choices[] = {{-1, "Combo1", "店舗"}, {1, "Combo1", "商品"}, {3, "Combo2", "金額"}};
  for (const auto& c : choices) {
    if (c.col >= 0) automation::call(form, "ClickCell", {grid, 0, c.col, "left", 1});
    ASSERT_TRUE(installed::settle(form)) << c.field;
    automation::call(form, "ClickItem", {std::string("frmParameterWdn/") + c.chooser, c.field, "left", 1});
    ASSERT_TRUE(installed::settle(form)) << c.field;
  }
  ASSERT_EQ(firstRow(), fields);
  // OK keeps the settings and makes the workbook.
  ASSERT_TRUE(closeProgramWindow(w, form, "frmParameterWdn/Command1", program))
      << "the pivot's program still runs after its form\n" << stateOf(w);
  expectEndLine(w, ends, "the form's run");

  // The workbook holds the summary and the pivot table of the sums, made
  // since then, and no Calc runs any more.
  auto expectPivot = [&](Workbench& bench, const std::string& when) {
    EXPECT_EQ(bench.messages().find("失敗"), std::string::npos) << when << "\n" << bench.messages();
    ASSERT_TRUE(waitServersGone(bench, {"SheetBridge", "CalcApplication"})) << stateOf(bench);
    EXPECT_TRUE(installed::waitFor([] { return spreadsheet::officeProcessId() == 0; }, 60))
        << "Calc still runs after the pivot's run";
    ASSERT_TRUE(fs::exists(workbook)) << when << "\n" << stateOf(bench);
    EXPECT_GE(fs::last_write_time(workbook), since) << when;
    const std::map<std::string, Table> sheets = sheetsOfWorkbook(workbook);
    const std::string summary = "KobixStudio集計結果";
    ASSERT_TRUE(sheets.count(summary) && sheets.count(summary + ".Pivot")) << ::testing::PrintToString(sheets);
    const Table& list = sheets.at(summary);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], (std::vector<std::string>{"店舗.Key", "商品.Key", "金額.合計"})) << when;
    EXPECT_EQ(sumsOfSummary(list), expected) << when << ::testing::PrintToString(list);
    EXPECT_EQ(sumsOfPivot(sheets.at(summary + ".Pivot"), shops, goods), expected)
        << when << ::testing::PrintToString(sheets.at(summary + ".Pivot"));
    expectNoErrorLines(bench, when);
  };
  expectPivot(w, "the form's run");

  // ---- run again ("再実行"): from the kept settings, without the form
  auto runAgain = [&](Workbench& bench, const std::string& when) {
    since = fs::file_time_type::clock::now() - std::chrono::seconds(1);
    ASSERT_TRUE(run(bench, pivot, "の実行が終了しました。", 180, "mnuPrjIconFuncReRun"))
        << when << "\n" << stateOf(bench);
    expectPivot(bench, when);
  };
  runAgain(w, "the second run");
  ASSERT_NO_FATAL_FAILURE(saveExitAndExpectNothingLeft(w));

  // ---- the next start: the pivot runs again from its kept settings
  Workbench again;
  ASSERT_NO_FATAL_FAILURE(start(again));
  EXPECT_EQ(installed::icons(again), (std::set<int>{data, pivot})) << again.messages();
  const auto saved = testsupport::contentsUnder(installed::savedProject());
  ASSERT_FALSE(saved.empty());
  runAgain(again, "after the restart");
  EXPECT_EQ(testsupport::changedFiles(saved, testsupport::contentsUnder(installed::savedProject())), "")
      << "the pivot's run changed the saved project";
  // The form shows the kept settings; its OK makes the workbook again.
  since = fs::file_time_type::clock::now() - std::chrono::seconds(1);
  ends = countOf(again.messages(), endLine);
  form = openProgramWindow(again, pivot, "frmParameterWdn", "SheetBridge", program, "mnuPrjIconFuncRun");
  ASSERT_TRUE(form) << stateOf(again);
  EXPECT_EQ(automation::call(form, "Text", {"frmParameterWdn/Text1"}).toString(), workbook.string());
  EXPECT_EQ(firstRow(), fields);
  ASSERT_TRUE(closeProgramWindow(again, form, "frmParameterWdn/Command1", program)) << stateOf(again);
  expectEndLine(again, ends, "the form's run after the restart");
  expectPivot(again, "the form's run after the restart");
  ASSERT_NO_FATAL_FAILURE(saveExitAndExpectNothingLeft(again));
}

// The workbench ended by the system while the link's program shows its
// settings form (the icon's property command) on the dropped workbook: that
// program, its spreadsheet application and Calc end with it, and nothing
// asks the user (the boxes left unanswered, as on a desktop).
TEST_F(InstalledAddOnRoadsTest, TheLinksProgramEndsWithTheWorkbenchWhileItsFormWaits) {
  Workbench w;
  w.leaveBoxesUnanswered();
  int link = 0;
  ASSERT_NO_FATAL_FAILURE(startWithDroppedWorkbook(w, kSales, link));
  long program = 0;
  ASSERT_TRUE(openProgramWindow(w, link, "入出力テーブル選択", "SheetBridge", program)) << stateOf(w);

  ::kill(static_cast<pid_t>(w.pid()), SIGTERM);
  ASSERT_TRUE(installed::waitFor([&] { return !w.running(); }, 300)) << "the workbench did not end";
  EXPECT_TRUE(installed::waitFor([&] { return !fs::exists(fs::path("/proc") / std::to_string(program)); }, 60))
      << "the link's program " << program << " outlived the workbench";
  EXPECT_EQ(w.askedBoxes(), std::vector<std::string>{}) << w.output();
  expectNothingLeft();
}

}  // namespace
