// The pivot-table node run end to end: a data-sheet file summarised by the
// real script engine, the summary and a real pivot table in a workbook in
// Calc, checked against sqlite3 GROUP BY on the same rows.
#include <gtest/gtest.h>

#include <QDialog>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "framework/modDLL.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/clsPivotStart.h"
#include "nodeservers/sheetbridge/gui/frmParameterWdn.h"
#include "nodeservers/sheetbridge/modExcel.h"
#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "platform/automation/Automation.h"
#include "platform/automation/RunningObjects.h"
#include "tests/nodeservers/sheetbridge/SheetBridgeFixture.h"
#include "tests/support/CalcTestEnvironment.h"
#include "tests/support/NodeRunTestKit.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::ObjectPtr;
using automation::Variant;
using namespace sbtest;

namespace {

// Asks for an application that is already registered and takes a throw of any kind as "none". It
// never starts one itself, so it can show that a run ended the application it used.
bool applicationRunning() {
  try {
    automation::getActiveObject("Excel.Application");
    return true;
  } catch (...) {
    return false;
  }
}

// With 5 and 4 key values the pair of keys repeats every 20 rows, so 1,000 rows make 20 groups of
// 50 rows each. The tests rely on both numbers: a new value here must still fill all 20 groups.
constexpr int kRows = 1000;

// 1,000 rows: a text key of 5 values, an integer key of 4, a real in
// quarters (sums are exact).
std::string tableCsv() {
  // Row i=1 comes out as "g2,4,9.250000": 7 % 5 is 2, 3 % 4 + 1 is 4, and 37 / 4.0 is 9.25. Six
  // decimals hold a quarter in full, so the text loses nothing.
  std::string csv = "A,B,x\r\n";
  for (int i = 0; i < kRows; ++i)
    csv += "g" + std::to_string(i * 7 % 5) + "," + std::to_string(i * 3 % 4 + 1) + "," +
           std::to_string((i * 37 % 101) / 4.0) + "\r\n";
  return csv;
}

// Splits at every comma and knows no quoting, which is enough for these keys and numbers. Empty
// lines are dropped, and so is an empty cell after a last comma: "a,b," gives two cells.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // getline leaves the CR of a CRLF line end in place; it would otherwise stick to the last
    // cell.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> row;
    std::stringstream cells(line);
    for (std::string c; std::getline(cells, c, ',');) row.push_back(c);
    rows.push_back(row);
  }
  return rows;
}

// Adds to the base fixture one data sheet, its CSV twin for sqlite3, and the settings file of a
// single node, qelNode5. A test writes the settings with writePivotInfo and then runs the node
// with runNode, which looks for them under that same name.
class PivotRun : public SheetBridgeTest {
 protected:
  // The base part goes first: it names and empties the work folder, and every path below is built
  // on it.
  void SetUp() override {
    SheetBridgeTest::SetUp();
    // The form and the cancel flag are globals of the process, so what an earlier test left in
    // them would reach this one.
    sheetbridge::pivotForm.reset();
    sheetbridge::pivotCancelled = false;
    property = writeProperty(commandFolder());
    input = work + "/qelNode5.table.qdt";
    csv = work + "/table.csv";
    writeFile(csv, tableCsv());
    // The data sheet is made from the same text as the CSV, so the node and sqlite3 work on equal
    // rows.
    makeQdt(tableCsv(), input);
  }
  // The form goes before the base part drops the message window and the reader object.
  void TearDown() override {
    sheetbridge::pivotForm.reset();
    SheetBridgeTest::TearDown();
  }
  // Overwrites the node's settings, so each call decides the next run. The default data items ask
  // for a sum and an average of x and then the row count; the count item stands alone, without a
  // column name before it. The page entry stays empty and reaches the macro as "===ThisIsNull===".
  std::string writePivotInfo(const std::string& book, const std::string& rows, const std::string& open,
                             const std::string& data = "x,合計,x,平均,＜個数カウント＞,") {
    const std::string path = work + "/qelNode5.ifo";
    writeFile(path, "## Make Pivot Table\r\nfunction=MakePivot\r\nkey=5\r\nicon_name=toXls\r\nmemo=\r\nExcelPath=" +
                        book + "\r\n行=" + rows + "\r\n列=B\r\nPage=\r\n"
                        "データアイテム=" + data + "\r\nExcelを立ち上げる=" + open +
                        "\r\ninput_qdt_file=" + input + "\r\nmax_memory=300\r\ninput=\r\n");
    return path;
  }
  // Binds a node as the workbench does and runs it.
  bool runNode(int32_t handle, std::vector<int32_t>* dspAfter = nullptr) {
    // Each run gets a new node object; what carries over between runs is only global state and the
    // files.
    sheetbridge::clsPivotStart node;
    Variant files(automation::makeArray(std::vector<std::string>{input}));
    Variant dsp(automation::makeArray(std::vector<int32_t>{handle}));
    Variant none;
    // A failed load returns false just as a failed run does, so a caller that expects failure
    // should also check the printed message.
    if (!node.loadObject(property, 1, files, dsp, 0, none, none, work + "/qelNode5.ifo")) return false;
    // Two places are read after loading: the handle array that was passed in, which the node could
    // have changed, and the node's own copy of the inputs.
    if (dspAfter) *dspAfter = {dsp.array().at(0).toLong(), sheetbridge::nodeIO.inputDsp[0]};
    const bool ran = node.run();
    Variant result;
    // getResult has to agree with run, for failures as well as successes.
    EXPECT_EQ(node.getResult(result), ran);
    return ran;
  }

  std::string property, input, csv;
};

TEST_F(PivotRun, TheSummaryMatchesSqliteAndThePivotTableKeepsItsTotals) {
  kbxtest::NodeRunTestKit kit(user);
  // Reads the data sheet into the kit, so this run has a live handle to pass; other tests here
  // pass 0 instead.
  const int32_t handle = kit.readQdt(input);
  ASSERT_GT(handle, 0);
  // The base SetUp clears this global, so a test that needs the node-run server has to set it
  // itself.
  modDLL::dllRunNode = kit.server();
  const std::string book = work + "/out.xls";
  writePivotInfo(book, "A", "No");
  std::remove(calctest::callLogPath().c_str());
  platform::ScriptedMsgBox boxes;

  // The input keeps its handle (its file exists), and the script still
  // reads the file.
  std::vector<int32_t> handles;
  ASSERT_TRUE(runNode(handle, &handles)) << (printer->lines.empty() ? "" : printer->lines.back());
  // The first entry comes from the caller's array, the second from the node's inputs; both must
  // still be the handle that was given.
  EXPECT_EQ(handles, (std::vector<int32_t>{handle, handle}));
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_FALSE(applicationRunning());

  // sqlite3 gets each quoted part as one command, in order: CSV mode, the table, the import
  // without the header line, the query. The database lies in the work folder, emptied for each
  // test, so CREATE TABLE finds no older table. B is an INTEGER, so the groups sort by number.
  const std::string sql = work + "/sql.csv";
  const std::string command = "sqlite3 '" + work + "/db.sqlite' '.mode csv' 'CREATE TABLE t(A TEXT, B INTEGER, x REAL);' "
                              "'.import --skip 1 \"" + csv + "\" t' "
                              "'SELECT A, B, SUM(x), AVG(x), COUNT(*) FROM t GROUP BY A, B ORDER BY A, B;' > '" +
                              sql + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto expected = csvRows(readFile(sql));
  // 5 values of A times 4 of B, each pair present.
  ASSERT_EQ(expected.size(), 20u);

  // A fresh application opens the saved file, so the checks below see what reached the disk.
  ObjectPtr app = automation::createObjectOrThrow("Excel.Application");
  ObjectPtr wb = obj(automation::call(obj(automation::get(app, "Workbooks")), "Open", {Variant(book)}));
  // Holds wb by reference: once wb is set to the reopened workbook further down, the same lambda
  // reads that one.
  auto value = [&](const std::string& sheet, int r, int c) {
    ObjectPtr ws = obj(automation::get(wb, "Worksheets", {Variant(sheet)}));
    return automation::get(obj(automation::get(ws, "Cells", {Variant(r), Variant(c)})), "Value");
  };
  const std::string summary = "KobixStudio集計結果";
  std::vector<std::string> header;
  for (int c = 1; c <= 5; ++c) header.push_back(value(summary, 1, c).toString());
  EXPECT_EQ(header, (std::vector<std::string>{"A.Key", "B.Key", "x.合計", "x.平均", "キー毎件数"}));
  double total = 0, count = 0;
  for (size_t r = 0; r < expected.size(); ++r) {
    // Sheet rows count from 1 and row 1 is the header, so group 0 is in row 2 and group 19 in row
    // 21. Row 22 must then be empty.
    const int row = static_cast<int>(r) + 2;
    EXPECT_EQ(value(summary, row, 1).toString(), expected[r][0]) << row;
    EXPECT_EQ(value(summary, row, 2).toDouble(), std::stod(expected[r][1])) << row;
    EXPECT_DOUBLE_EQ(value(summary, row, 3).toDouble(), std::stod(expected[r][2])) << row;
    // The sums are exact quarters, but an average divides one by 50 and has passed through
    // sqlite3's decimal text, so it gets a small tolerance.
    EXPECT_NEAR(value(summary, row, 4).toDouble(), std::stod(expected[r][3]), 1e-9) << row;
    EXPECT_EQ(value(summary, row, 5).toDouble(), std::stod(expected[r][4])) << row;
    total += value(summary, row, 3).toDouble();
    count += value(summary, row, 5).toDouble();
  }
  EXPECT_TRUE(value(summary, 22, 1).isEmpty());
  EXPECT_EQ(count, kRows);

  // The reopened workbook holds the pivot table; its last column holds the
  // grand totals, the data fields' rows last, in their order.
  const std::string pivot = summary + ".Pivot";
  ObjectPtr pivotSheet = obj(automation::get(wb, "Worksheets", {Variant(pivot)}));
  EXPECT_EQ(automation::get(obj(automation::call(pivotSheet, "PivotTables")), "Count").toLong(), 1);
  // The bottom-right cell of the pivot sheet's used cells.
  auto lastCell = [&](int& lastRow, int& lastCol) {
    // Row and column are maximised apart, which gives the corner of the box around all filled
    // cells within 40 rows by 10 columns. A larger table would need a larger window. With nothing
    // filled both stay 0.
    lastRow = lastCol = 0;
    for (int r = 1; r <= 40; ++r)
      for (int c = 1; c <= 10; ++c)
        if (!value(pivot, r, c).isEmpty()) {
          lastRow = std::max(lastRow, r);
          lastCol = std::max(lastCol, c);
        }
  };
  int lastRow = 0, lastCol = 0;
  lastCell(lastRow, lastCol);
  // Guards the lastRow - 2 below, which must stay a row of the table.
  ASSERT_GT(lastRow, 3);
  EXPECT_EQ(value(pivot, lastRow, lastCol).toDouble(), kRows);
  // The last three rows of the grand-total column are sum, average and count, so the sum is two
  // rows above the count.
  EXPECT_DOUBLE_EQ(value(pivot, lastRow - 2, lastCol).toDouble(), total);
  // The summary and its pivot sheet, with no blank sheet left over.
  EXPECT_EQ(automation::get(obj(automation::get(wb, "Worksheets")), "Count").toLong(), 2);
  automation::call(app, "Quit");

  // A second run, counting only, replaces the pivot sheet without a
  // prompt, the alerts on again afterwards.
  writePivotInfo(book, "A", "No", "＜個数カウント＞,");
  // The log is searched as text, so it must hold this run's calls only.
  std::remove(calctest::callLogPath().c_str());
  ASSERT_TRUE(runNode(handle));
  const std::string log = readFile(calctest::callLogPath());
  const auto off = log.find("Application.DisplayAlerts =(False)");
  ASSERT_NE(off, std::string::npos) << log;
  // The search starts at the place where alerts went off, so an earlier True cannot satisfy it.
  EXPECT_NE(log.find("Application.DisplayAlerts =(True)", off), std::string::npos);
  // The 3 is the width of the summary now: two keys and the count. The count heads the data list,
  // and "データ" joins the row fields.
  EXPECT_NE(log.find("Application.Run(\"kobixstudioApp.xla!makePivot\", \"KobixStudio集計結果\", 3, "
                     "{\"A.Key\", \"データ\"}, {\"B.Key\"}, {\"===ThisIsNull===\"}, {\"キー毎件数\"})\n"),
            std::string::npos)
      << log;
  EXPECT_TRUE(boxes.shown().empty());
  app = automation::createObjectOrThrow("Excel.Application");
  wb = obj(automation::call(obj(automation::get(app, "Workbooks")), "Open", {Variant(book)}));
  EXPECT_EQ(automation::get(obj(automation::get(wb, "Worksheets")), "Count").toLong(), 2);
  pivotSheet = obj(automation::get(wb, "Worksheets", {Variant(pivot)}));
  EXPECT_EQ(automation::get(obj(automation::call(pivotSheet, "PivotTables")), "Count").toLong(), 1);
  lastCell(lastRow, lastCol);
  // With one data field the last row is the count's own grand total.
  EXPECT_EQ(value(pivot, lastRow, lastCol).toDouble(), kRows);
  EXPECT_EQ(value(summary, 1, 3).toString(), "キー毎件数");
  // The first run filled five columns; none of the old ones may remain beside the new three.
  EXPECT_TRUE(value(summary, 1, 4).isEmpty());
  automation::call(app, "Quit");

  // "Excelを起動する": after the run the workbook opens again in a shown
  // application and is neither closed nor quit; the application's program
  // ends and leaves the shown workbook to the user in Calc.
  writePivotInfo(book, "A", "Yes");
  std::remove(calctest::callLogPath().c_str());
  ASSERT_TRUE(runNode(handle));
  const std::string calls = readFile(calctest::callLogPath());
  // The book may be opened more than once in a run, so the last opening is taken as the one meant
  // for the user.
  const auto reopened = calls.rfind("Workbooks.Open(fileName:=\"" + book + "\")");
  ASSERT_NE(reopened, std::string::npos) << calls;
  // The working copy was closed before that. If no Close was logged, find gives npos, the largest
  // value, and the check fails as well.
  ASSERT_GT(reopened, calls.find("Workbook.Close()"));
  // From here on the log must show both things made visible and no closing or quitting.
  const std::string after = calls.substr(reopened);
  EXPECT_NE(after.find("Application.Visible =(True)"), std::string::npos) << after;
  EXPECT_NE(after.find("Window.Visible =(True)"), std::string::npos) << after;
  EXPECT_EQ(after.find("Close"), std::string::npos) << after;
  EXPECT_EQ(after.find("Quit"), std::string::npos) << after;
}

TEST_F(PivotRun, AFailedSummaryOrWorkbookEndsTheRunWithItsMessage) {
  // A folder stands where the second case wants its workbook, so the output cannot be written
  // there.
  fs::create_directories(work + "/dir.xls");
  // One case per stage: an unknown row column stops the summary, and the blocked path stops the
  // output. Each stage has its own message.
  struct Case {
    std::string book, rows, message;
  } cases[] = {
      {work + "/out.xls", "Nope", "MakePivot:元テーブル作成失敗"},
      {work + "/dir.xls", "A", "MakePivot:Excel への出力失敗"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so the last line cannot be the message of the case before.
    printer->lines.clear();
    sheetbridge::pivotForm.reset();
    writePivotInfo(c.book, c.rows, "No");
    EXPECT_FALSE(runNode(0)) << c.message;
    ASSERT_FALSE(printer->lines.empty());
    EXPECT_EQ(printer->lines.back(), c.message);
    EXPECT_FALSE(fs::exists(work + "/out.xls"));
  }
  EXPECT_FALSE(applicationRunning());
}

// The form shown by the workbench's run (its settings) runs the pivot on
// OK: the node's result is that run's, made or failed.
TEST_F(PivotRun, TheRunOfTheFormsOkIsTheNodesResult) {
  // The form reads the input's columns through the node-run server.
  kbxtest::NodeRunTestKit kit(user);
  modDLL::dllRunNode = kit.server();
  platform::ScriptedMsgBox boxes;
  // Without this factory the node has no form to show; it is a global and is set back at the end.
  sheetbridge::makePivotForm = sheetbridge::newPivotForm;
  // Stands in for the user at each modal dialog: it presses OK on the pivot form and rejects any
  // other dialog with a test failure.
  platform::setModalResponder([](QDialog& d) {
    auto* form = dynamic_cast<sheetbridge::frmParameterWdn*>(&d);
    if (!form) {
      ADD_FAILURE() << "a dialog other than the form: " << d.windowTitle().toStdString();
      return int(QDialog::Rejected);
    }
    // The run's own windows (its progress) show as they do for the user.
    auto responder = platform::setModalResponder(nullptr);
    form->Command1_Click();
    platform::setModalResponder(responder);
    return int(QDialog::Accepted);
  });
  struct Case {
    std::string rows;
    bool made;
  } cases[] = {{"A", true}, {"Nope", false}};
  for (const auto& c : cases) {
    const std::string book = work + "/out.xls";
    // Removes the workbook of the case before, so its existence afterwards tells about this run
    // alone.
    fs::remove(book);
    sheetbridge::pivotForm.reset();
    writePivotInfo(book, c.rows, "No");
    sheetbridge::clsPivotStart node;
    Variant files(automation::makeArray(std::vector<std::string>{input}));
    Variant dsp(automation::makeArray(std::vector<int32_t>{0}));
    Variant none;
    ASSERT_TRUE(node.loadObject(property, 1, files, dsp, 0, none, none, work + "/qelNode5.ifo")) << c.rows;
    Args noArgs;
    // run is not called here: Show leads to the form, and the form's OK does the work whose result
    // getResult then reports.
    node.invoke("Show", automation::CallKind::Method, noArgs);
    Variant result;
    EXPECT_EQ(node.getResult(result), c.made) << c.rows << (printer->lines.empty() ? "" : printer->lines.back());
    EXPECT_EQ(fs::exists(book), c.made) << c.rows;
  }
  // The text is only evaluated when the check fails, that is when at least one box was shown, so
  // front() has an element.
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
  // Both settings outlive the test and would change how dialogs and forms behave in later ones.
  platform::setModalResponder(nullptr);
  sheetbridge::makePivotForm = nullptr;
  EXPECT_FALSE(applicationRunning());
}

// Calls the macro directly, without a node, on a small sheet with three key columns and two data
// columns.
TEST_F(SheetBridgeTest, MakePivotPlacesTheFieldsAsAskedOrRefusesAnUnknownOne) {
  ObjectPtr app = automation::createObjectOrThrow("Excel.Application");
  ObjectPtr wb = obj(automation::call(obj(automation::get(app, "Workbooks")), "Add"));
  ObjectPtr ws = obj(automation::get(wb, "Worksheets", {Variant(int32_t{1})}));
  automation::put(ws, "Name", Variant("S"));
  const std::vector<std::vector<std::string>> rows = {
      {"K.Key", "C.Key", "P.Key", "v", "w"}, {"a", "x", "p", "1", "10"}, {"a", "y", "q", "2", "20"},
      {"b", "x", "p", "4", "40"}};
  // Cells count from 1, so rows[0][0], "K.Key", goes to Cells(1, 1).
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      automation::put(obj(automation::get(ws, "Cells", {Variant(int32_t(r + 1)), Variant(int32_t(c + 1))})), "Value",
                      Variant(rows[r][c]));
  auto list = [](std::vector<std::string> v) { return Variant(automation::makeArray(v)); };
  auto cell = [&](const std::string& sheet, int r, int c) {
    ObjectPtr s = obj(automation::get(wb, "Worksheets", {Variant(sheet)}));
    return automation::get(obj(automation::get(s, "Cells", {Variant(r), Variant(c)})), "Value");
  };
  auto sheets = [&] { return automation::get(obj(automation::get(wb, "Worksheets")), "Count").toLong(); };
  // The two layouts that succeed come first and the refusals after them. In the last case "w" is
  // the fifth column while only four are declared, so it is unknown although the sheet has it.
  struct Case {
    int32_t columns;
    std::vector<std::string> rows, cols, pages, data;
    bool made;
  } cases[] = {
      {5, {"K.Key", "データ"}, {"C.Key"}, {"===ThisIsNull==="}, {"v", "w"}, true},
      {5, {"K.Key"}, {"C.Key", "データ"}, {"P.Key"}, {"v", "w"}, true},
      {5, {"K.Key", "データ"}, {"C.Key"}, {"===ThisIsNull==="}, {"v", "nope"}, false},
      {5, {"nope"}, {"C.Key"}, {"===ThisIsNull==="}, {"v"}, false},
      // Only the first `column count` columns are fields.
      {4, {"K.Key", "データ"}, {"C.Key"}, {"===ThisIsNull==="}, {"w"}, false},
  };
  for (const auto& c : cases) {
    const bool made = automation::call(app, "Run",
                                       Args{Variant("kobixstudioApp.xla!makePivot"), Variant("S"), Variant(c.columns),
                                            list(c.rows), list(c.cols), list(c.pages), list(c.data)})
                          .toBool();
    EXPECT_EQ(made, c.made) << c.data.back();
    if (!made) continue;
    // One pivot sheet, whatever ran before.
    EXPECT_EQ(sheets(), 2);
    ObjectPtr pivot = obj(automation::get(wb, "Worksheets", {Variant("S.Pivot")}));
    // The pivot sheet comes right after its source sheet, also when it replaces an older one.
    EXPECT_EQ(automation::get(pivot, "Index").toLong(), 2);
    EXPECT_EQ(automation::get(obj(automation::call(pivot, "PivotTables")), "Count").toLong(), 1);
  }
  // The page field stands above the table: the last layout made has it.
  std::vector<std::string> top;
  // Three refused calls came after that layout, so finding its page field also shows that they
  // left the existing pivot sheet alone.
  for (int r = 1; r <= 4; ++r) top.push_back(cell("S.Pivot", r, 1).toString());
  EXPECT_NE(std::find(top.begin(), top.end(), "P.Key"), top.end());
  automation::call(app, "Quit");
}

// Reaches the node through automation by name and checks how it answers before any run.
TEST(PivotProgram, ServesThePivotNodeByItsProgId) {
  ObjectPtr node = automation::createObjectOrThrow("SheetBridge.clsPivotStart");
  EXPECT_GT(automation::serverProcessId(node), 0);
  // The arguments are passed by reference: the icon's name comes back in the first one, while the
  // return value is empty.
  Args icons{Variant(), Variant(), Variant()};
  EXPECT_EQ(automation::call(node, "getIconImageFileName", icons).toString(), "");
  EXPECT_EQ(icons[0].toString(), "toXls.ico");
  Args dsp{Variant()};
  // A node that has not run reports failure, yet still hands back a handle array of one element.
  EXPECT_FALSE(automation::call(node, "getResult", dsp).toBool());
  EXPECT_EQ(dsp[0].array().size(), 1u);
  EXPECT_FALSE(automation::get(node, "isRunning").toBool());
  EXPECT_FALSE(automation::get(node, "runIsSucc").toBool());
  // Only the members of its interface answer.
  EXPECT_FALSE(automation::tryCall(node, "getInputOutputInfo"));
  automation::call(node, "disconnection");
}

}  // namespace
