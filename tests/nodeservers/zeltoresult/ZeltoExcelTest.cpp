// The results-to-spreadsheet node on Calc: the program out of process with
// the real node-run server, checked against the application's call log and
// the workbook it leaves open; its failures in-process.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "NodeRunTestKit.h"
#include "ZeltoFixture.h"
#include "model/NodeIOCommon.h"
#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "nodeservers/zelto/ZeltoExcelStart.h"
#include "nodeservers/zelto/ZeltoStart.h"
#include "nodeservers/zelto/gui/ZeltoSelfTests.h"
#include "platform/FailureLog.h"
#include "platform/MsgBox.h"
#include "platform/Process.h"
#include "platform/ProgramFolders.h"
#include "platform/automation/RunningObjects.h"
#include "platform/spreadsheet/CalcBook.h"
#include "plugins/dslib/DataSheet.h"
#include "tests/support/CalcTestEnvironment.h"
#include "tests/support/RoundTripDoubles.h"

using namespace zeltotest;
using automation::ObjectPtr;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

const auto* const env = ::testing::AddGlobalTestEnvironment(new calctest::CalcEnvironment);

QApplication& app() {
  static int argc = 1;
  static char arg0[] = "zeltoexcel_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

bool load(const ObjectPtr& node, const std::string& propertyFile, const std::vector<std::string>& files) {
  std::vector<std::string> padded = files;
  padded.resize(files.size() + 2);
  Args a{Variant(propertyFile), Variant(static_cast<int32_t>(files.size())), Variant(automation::makeArray(padded)),
         Variant(automation::makeArray(std::vector<int32_t>(files.size() + 2))), Variant(int32_t{-1}),
         Variant(automation::makeArray(std::vector<std::string>(2))),
         Variant(automation::makeArray(std::vector<int32_t>(2))), Variant("")};
  return automation::call(node, "loadObject", a).toBool();
}

std::vector<std::string> logLines() {
  std::vector<std::string> lines;
  std::istringstream in(readFile(calctest::callLogPath()));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void clearLog() { std::filesystem::remove(calctest::callLogPath()); }

std::vector<std::string> sheetNames(const spreadsheet::CalcBook& book) {
  std::vector<std::string> names;
  for (int i = 0; i < book.sheetCount(); ++i) names.push_back(book.sheet(i)->name());
  return names;
}

// The workbook open in Calc whose sheets bear these names; null when none.
std::unique_ptr<spreadsheet::CalcBook> openBook(const std::vector<std::string>& names) {
  for (auto& book : spreadsheet::CalcBook::openBooks())
    if (sheetNames(*book) == names) return std::move(book);
  return nullptr;
}

// The workbook with those sheets once it is there (the spreadsheet
// application's own program may still be writing it); null after minutes (a hang guard).
std::unique_ptr<spreadsheet::CalcBook> awaitBook(const std::vector<std::string>& names) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  auto book = openBook(names);
  while (!book && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    book = openBook(names);
  }
  return book;
}

// Waits (minutes at most: a hang guard) for a process to end; true when it has.
bool awaitEnd(long pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (platform::process::isRunning(pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !platform::process::isRunning(pid);
}

// The failure lines this process logs while f runs.
std::vector<std::string> failuresDuring(const std::function<void()>& f) {
  std::vector<std::string> lines;
  platform::setFailureSink([&](const std::string& line) { lines.push_back(line); });
  f();
  platform::setFailureSink({});
  return lines;
}

void closeOpenBooks() {
  for (auto& book : spreadsheet::CalcBook::openBooks()) book->close();
}

// The calls a run makes for inputs named `names` whose tables are `tables`,
// in a fresh application whose new workbook has `defaultSheets` sheets.
// A cell as the call log shows it: a text in quotes, a number as it is.
std::vector<std::string> expectedCalls(const std::vector<std::string>& names,
                                       const std::vector<std::vector<std::vector<Variant>>>& tables,
                                       int defaultSheets) {
  std::vector<std::string> calls{"Application.Workbooks()", "Workbooks.Count()", "Workbooks.Add()",
                                 "Workbooks.Item(1)"};
  for (size_t i = names.size(); i >= 1; --i) {
    const std::string& name = names[i - 1];
    for (const std::string& c : {std::string("Workbook.Worksheets()"), "Worksheets.Item(\"" + name + "\")",
                                 std::string("Workbook.Worksheets()"), std::string("Worksheets.Add(Count:=1)"),
                                 "Worksheet.Name =(\"" + name + "\")"})
      calls.push_back(c);
  }
  calls.insert(calls.end(), {"Workbooks.Add()", "Workbook.Worksheets()", "Worksheets.Count()"});
  const int total = static_cast<int>(names.size()) + defaultSheets;
  for (int k = total; k >= static_cast<int>(names.size()) + 1; --k)
    calls.insert(calls.end(), {"Workbook.Worksheets()", "Worksheets.Item(" + std::to_string(k) + ")",
                               "Workbook.Sheets()", "Worksheets.Item(1)", "Worksheet.Move(Before:=<object>)"});
  calls.push_back("Workbook.Close(SaveChanges:=False)");
  // Each table as one block of its rows.
  for (const auto& table : tables) {
    calls.push_back("Worksheet.Cells(1, 1)");
    calls.push_back("Range.Resize(" + std::to_string(table.size()) + ", " + std::to_string(table[0].size()) + ")");
    std::string rows;
    for (const auto& row : table) {
      std::string items;
      for (const auto& cell : row) {
        const std::string shown =
            cell.type() == automation::VarType::String ? "\"" + cell.toString() + "\"" : cell.toString();
        items += (items.empty() ? "" : ", ") + shown;
      }
      rows += (rows.empty() ? "{" : ", {") + items + "}";
    }
    calls.push_back("Range.Value =({" + rows + "})");
  }
  calls.insert(calls.end(), {"Application.Calculate()", "Workbook.Saved =(True)", "Worksheet.Activate()",
                             "Application.Visible =(True)", "Application.WindowState =(-4143)"});
  return calls;
}

struct ExcelRun : ::testing::Test {
  void SetUp() override {
    app();
    FrameworkStart::readPropertyFile(dirs.propertyFile);
    modDLL::dllRunNode = kit.server();
    zelto::handSettingsToWorkbenchRoutines();
  }
  void TearDown() override { modDLL::dllRunNode = nullptr; }
  std::string qdtFromCsv(const std::string& qdt, const std::string& csv) {
    const std::string source = dirs.root + "/source.csv";
    writeFile(source, csv);
    EXPECT_TRUE(NodeIOCommon::NodeIOCommon_makeQdtFileFromCsvFile(source, qdt, dirs.root + "/col.txt"));
    return qdt;
  }
  // The data sheet `make` fills, written to `qdt`; the sheet keeps its paged
  // rows in the user's root of this process while it is made.
  void writeDataSheet(const std::string& qdt, const std::function<void(dslib::DataSheet&)>& make) {
    const std::string root = dirs.root + "/sheet-root", oldRoot = platform::programRoot();
    std::filesystem::create_directories(root + "/temp/ds");
    platform::setProgramFolders(root, "");
    struct Restore {
      std::string root;
      ~Restore() { platform::setProgramFolders(root, ""); }
    } restore{oldRoot};
    dslib::DataSheet sheet(100);
    make(sheet);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(sheet.write_to_binary_file(qdt));
  }

  // The program run on these inputs and let go, its workbook left to the user.
  bool runProgram(const std::vector<std::string>& inputs) {
    auto node = createServer(ZeltoExcel::kProgId);
    automation::put(node, "dllRunNode", Variant(kit.server()));
    if (!load(node, dirs.propertyFile, inputs) || !automation::call(node, "run").toBool()) return false;
    automation::call(node, "disconnection");
    return true;
  }

  Folders dirs{"excel"};
  kbxtest::NodeRunTestKit kit{dirs.root + "/noderun"};
};

}  // namespace

TEST_F(ExcelRun, EveryInputBecomesASheetOfAWorkbookLeftOpen) {
  const std::string x = qdtFromCsv(dirs.work + "/qelNode4.x.qdt", "i,x\r\na,1.5\r\nb,2\r\n");
  const std::string table = dirs.work + "/qelNode4.table.csv";
  writeFile(table, "p,q\r\n1,2\r\n3,4\r\n");
  const std::string cost = dirs.work + "/qelNode4.cost.dat";
  writeFile(cost, "c,d\r\nz,9\r\n");

  auto node = createServer(ZeltoExcel::kProgId);
  const long pid = automation::serverProcessId(node);
  automation::put(node, "dllRunNode", Variant(kit.server()));
  ASSERT_TRUE(load(node, dirs.propertyFile, {x, table, cost}));
  clearLog();
  ASSERT_TRUE(automation::call(node, "run").toBool());
  EXPECT_EQ(logLines(), expectedCalls({"x", "table", "cost"},
                                      {{{"'i", "'x"}, {"'a", 1.5}, {"'b", 2.0}},
                                       {{"p", "q"}, {"1", "2"}, {"3", "4"}},
                                       {{"c", "d"}, {"z", "9"}}},
                                      1));
  EXPECT_FALSE(automation::call(node, "getResult", {Variant(automation::makeArray(std::vector<int32_t>(1)))}).toBool());

  // disconnection ends the program; the workbook stays with the user:
  // shown, one sheet per input in input order, the first one active, unchanged.
  const long officeBefore = spreadsheet::officeProcessId();
  automation::call(node, "disconnection");
  node.reset();
  EXPECT_TRUE(awaitEnd(pid));
  // The spreadsheet application's own program may still be ending (closing
  // its hidden workbooks).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  size_t books = 0;
  while ((books = spreadsheet::CalcBook::openBooks().size()) != 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(books, 1u) << "Calc process before " << officeBefore << ", now " << spreadsheet::officeProcessId();
  auto book = awaitBook({"x", "table", "cost"});
  ASSERT_TRUE(book);
  EXPECT_TRUE(book->visible());
  EXPECT_FALSE(book->modified());
  EXPECT_EQ(book->activeSheet()->name(), "x");
  EXPECT_EQ(book->sheet(0)->cell(1, 2), Variant("x"));
  EXPECT_DOUBLE_EQ(book->sheet(0)->cell(2, 2).toDouble(), 1.5);
  EXPECT_EQ(book->sheet(0)->cell(3, 1), Variant("b"));
  EXPECT_TRUE(book->sheet(0)->cell(4, 1).isEmpty());
  EXPECT_EQ(book->sheet(1)->cell(1, 1), Variant("p"));
  EXPECT_DOUBLE_EQ(book->sheet(2)->cell(2, 2).toDouble(), 9.0);
  book->close();
}

TEST_F(ExcelRun, DataThatLooksLikeAFormulaArrivesAsText) {
  const std::string link = "=HYPERLINK(\"https://example.com/\")";
  const std::string table = dirs.work + "/qelNode4.f.csv";
  writeFile(table, "a,=b\r\n=1+1," + link + "\r\n'x,=not a formula?\r\n");
  ASSERT_TRUE(runProgram({table}));

  // The spreadsheet application's own program may still be busy.
  auto book = awaitBook({"f"});
  ASSERT_TRUE(book);
  const std::string path = dirs.root + "/f.ods";
  std::filesystem::remove(path);
  book->saveCopyAs(path);
  book->close();
  auto saved = spreadsheet::CalcBook::open(path, false);
  struct Case {
    int row, col;
    std::string text;
  } cases[] = {{1, 2, "=b"}, {2, 1, "=1+1"}, {2, 2, link}, {3, 1, "'x"}, {3, 2, "=not a formula?"}};
  for (const auto& c : cases) {
    EXPECT_EQ(saved->sheet(0)->cell(c.row, c.col), Variant(c.text)) << c.row << "," << c.col;
    EXPECT_EQ(saved->sheet(0)->formula(c.row, c.col), "") << c.row << "," << c.col;
  }
  saved->close();
}

// A data sheet's cells: a number (of a number column, or a text column's
// text that is the number's own shortest text, such as a status table's
// objective and counts) is a number cell; any other text, and every column
// name, a text cell that keeps the text as it was ("0.010", "007").
TEST_F(ExcelRun, ADataSheetsNumbersArriveAsNumbersAndItsTextsAsTheirTexts) {
  const std::string status =
      qdtFromCsv(dirs.work + "/qelNode4.status.qdt",
                 "名,値,2024\r\n状態,OPTIMAL,1.5\r\n計算時間,0.010,2\r\n反復,007,-3\r\n目的関数値,98.6866666667,"
                 "0.1\r\n変数数,8,1e-05\r\n制約数,1.50,4\r\n");
  ASSERT_TRUE(runProgram({status}));

  auto book = awaitBook({"status"});
  ASSERT_TRUE(book);
  struct Case {
    int row, col;
    Variant value;
  } cases[] = {{1, 1, Variant("名")},     {1, 3, Variant("2024")},          {2, 2, Variant("OPTIMAL")},
               {3, 2, Variant("0.010")},  {4, 2, Variant("007")},           {7, 2, Variant("1.50")},
               {3, 1, Variant("計算時間")}, {5, 2, Variant(98.6866666667)}, {6, 2, Variant(8.0)},
               {2, 3, Variant(1.5)},      {4, 3, Variant(-3.0)},            {5, 3, Variant(0.1)},
               {6, 3, Variant(1e-05)}};
  for (const auto& c : cases)
    EXPECT_EQ(book->sheet(0)->cell(c.row, c.col), c.value) << c.row << "," << c.col;
  book->close();
}

// A data sheet's texts arrive as they stand, quotes and an empty text in
// the last column included, and its whole numbers as numbers, those whose
// shortest text is an exponent's too.
TEST_F(ExcelRun, ADataSheetsTextsAndWholeNumbersArriveAsTheyStand) {
  const std::string qdt = dirs.work + "/qelNode4.mixed.qdt";
  const int32_t whole[] = {100000, 1000000000, -5};
  const char* texts[] = {"a b", "say \"hi\"", ""};
  writeDataSheet(qdt, [&](dslib::DataSheet& sheet) {
    ASSERT_TRUE(sheet.create(2, {"n", "t"}, {dslib::kIntegerColumn, dslib::kStringColumn}, 3));
    sheet.begin_strings();
    ASSERT_TRUE(sheet.fill_column(0, whole));
    for (int r = 0; r < 3; ++r) ASSERT_TRUE(sheet.set_string_cell(r, 1, texts[r]));
    sheet.end_strings();
    ASSERT_TRUE(sheet.finish());
  });
  ASSERT_TRUE(runProgram({qdt}));

  auto book = awaitBook({"mixed"});
  ASSERT_TRUE(book);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(book->sheet(0)->cell(r + 2, 1), Variant(static_cast<double>(whole[r]))) << "row " << r + 2;
    EXPECT_EQ(book->sheet(0)->cell(r + 2, 2).toString(), texts[r]) << "row " << r + 2;
  }
  book->close();
}

// Doubles that are hard to write as text (subnormals, the largest and
// smallest, 0.1+0.2) and random ones reach their cells bit for bit, as
// numbers, read back from Calc.
TEST_F(ExcelRun, EveryDoubleOfADataSheetReachesItsCellBitForBit) {
  const std::vector<double> values = testsupport::roundTripDoubles();
  const std::string qdt = dirs.work + "/qelNode4.reals.qdt";
  writeDataSheet(qdt, [&](dslib::DataSheet& sheet) {
    ASSERT_TRUE(sheet.create(1, {"v"}, {dslib::kRealColumn}, static_cast<int>(values.size())));
    for (double v : values) ASSERT_TRUE(sheet.append_row(reinterpret_cast<const char*>(&v)));
  });
  ASSERT_TRUE(runProgram({qdt}));

  auto book = awaitBook({"reals"});
  ASSERT_TRUE(book);
  const int rows = static_cast<int>(values.size());
  EXPECT_EQ(book->sheet(0)->cell(1, 1), Variant("v"));
  const std::vector<Variant> cells = book->sheet(0)->values(2, 1, rows, 1);
  book->close();
  ASSERT_EQ(cells.size(), values.size());
  int wrong = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const bool same = cells[i].type() == automation::VarType::Double && testsupport::sameBits(cells[i].toDouble(), values[i]);
    if (!same && ++wrong <= 10)
      ADD_FAILURE() << "row " << i + 2 << ": " << testsupport::describeDouble(values[i]) << " came back as "
                    << (cells[i].type() == automation::VarType::Double ? testsupport::describeDouble(cells[i].toDouble())
                                                                     : "the text \"" + cells[i].toString() + "\"");
  }
  EXPECT_EQ(wrong, 0) << "cells of " << values.size() << " that did not come back bit for bit";
}

TEST_F(ExcelRun, NoSpreadsheetApplication) {
  auto node = std::make_shared<ZeltoExcel::clsStart>();
  writeFile(dirs.work + "/a.b.csv", "h\r\n1\r\n");
  ASSERT_TRUE(load(node, dirs.propertyFile, {dirs.work + "/a.b.csv"}));
  const std::string empty = testsupport::freshFolder("no-registrations");
  automation::setRegistrationFolder(empty);
  platform::ScriptedMsgBox boxes;
  const bool ran = automation::call(node, "run").toBool();
  automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
  EXPECT_FALSE(ran);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Excel はインストールされていません。"});
}

TEST_F(ExcelRun, AFailedConversionLeavesNoSpreadsheetRunning) {
  const std::string x = qdtFromCsv(dirs.work + "/qelNode4.x.qdt", "i\r\n1\r\n");
  writeFile(dirs.work + "/qelNode4.t.csv", "h\r\n1\r\n");
  writeFile(dirs.work + "/bad.y.qdt", "no data sheet");
  struct Case {
    const char* what;
    std::vector<std::string> inputs;
    bool server;
    std::vector<std::string> boxes;
  } cases[] = {
      {"data sheet without a node-run server", {dirs.work + "/qelNode4.t.csv", x}, false,
       {"ZeltoExcel.exe の dllRunNode が Nothing になっています。"}},
      {"data sheet that does not read", {dirs.work + "/bad.y.qdt"}, true, {}},
      {"missing data sheet", {dirs.work + "/gone.z.qdt"}, true, {}},
  };
  closeOpenBooks();
  for (const auto& c : cases) {
    modDLL::dllRunNode = c.server ? kit.server() : nullptr;
    auto node = std::make_shared<ZeltoExcel::clsStart>();
    ASSERT_TRUE(load(node, dirs.propertyFile, c.inputs));
    clearLog();
    // The box comes after the worksheets were made and the scratch book closed.
    std::vector<std::string> boxes;
    size_t callsAtBox = 0;
    auto previous = platform::setMsgBoxHandler([&](const platform::MsgBoxRequest& r) {
      boxes.push_back(r.text);
      callsAtBox = logLines().size();
      return static_cast<int>(platform::vbOK);
    });
    const bool ran = automation::call(node, "run").toBool();
    platform::setMsgBoxHandler(previous);
    EXPECT_FALSE(ran) << c.what;
    EXPECT_EQ(boxes, c.boxes) << c.what;
    const auto calls = logLines();
    ASSERT_GE(calls.size(), 2u) << c.what;
    if (!c.boxes.empty()) {
      ASSERT_GE(callsAtBox, 1u);
      EXPECT_EQ(calls[callsAtBox - 1], "Workbook.Close(SaveChanges:=False)") << c.what;
    }
    // The run's own workbook closes unsaved and its application quits, never shown.
    EXPECT_EQ(calls[calls.size() - 2], "Workbook.Close(SaveChanges:=False)") << c.what;
    EXPECT_EQ(calls.back(), "Application.Quit()") << c.what;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Application.Visible =(True)"), 0) << c.what;
    EXPECT_TRUE(spreadsheet::CalcBook::openBooks().empty()) << c.what;
  }
}

// Without inputs the workbook keeps its one sheet and the run succeeds
// without a failure line: nothing is asked that the spreadsheet refuses.
TEST_F(ExcelRun, NoInputsStillShowsTheApplication) {
  auto node = std::make_shared<ZeltoExcel::clsStart>();
  ASSERT_TRUE(load(node, dirs.propertyFile, {}));
  clearLog();
  bool ran = false;
  EXPECT_EQ(failuresDuring([&] { ran = automation::call(node, "run").toBool(); }), std::vector<std::string>{});
  ASSERT_TRUE(ran);
  const auto calls = logLines();
  EXPECT_EQ(calls.back(), "Application.WindowState =(-4143)");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Worksheet.Activate()"), 0);  // there is no sheet of input 1
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Worksheet.Move(Before:=<object>)"), 0);
  closeOpenBooks();
}

// A run on inputs whose sheets the new workbook does not have yet logs no
// failure: their absence is asked for without an error.
TEST_F(ExcelRun, ARunLogsNoFailureForSheetsNotThereYet) {
  writeFile(dirs.work + "/qelNode4.p.csv", "h\r\n1\r\n");
  writeFile(dirs.work + "/qelNode4.q.csv", "h\r\n2\r\n");
  auto node = std::make_shared<ZeltoExcel::clsStart>();
  ASSERT_TRUE(load(node, dirs.propertyFile, {dirs.work + "/qelNode4.p.csv", dirs.work + "/qelNode4.q.csv"}));
  bool ran = false;
  EXPECT_EQ(failuresDuring([&] { ran = automation::call(node, "run").toBool(); }), std::vector<std::string>{});
  EXPECT_TRUE(ran);
  closeOpenBooks();
}

TEST(ZeltoExcelSelfTest, PassesWithTheBuildTreesFiles) {
  app();
  namespace fs = std::filesystem;
  const std::string folder = testsupport::freshFolder("excel-program");
  for (const char* f : {"testSbmrbar.dat", "testSbmrmintbl.csv", "testSbmSolfile.txt"})
    fs::copy_file(std::string(KBX_BUILD_ROOT) + "/" + f, folder + "/" + f);
  platform::ScriptedMsgBox boxes;
  long pid = 0;
  const zelto::SelfTest test = zelto::selfTestOf(ZeltoExcel::kProgId, folder, [&pid](const std::string& id) {
    auto node = createServer(id.c_str());
    pid = automation::serverProcessId(node);
    return node;
  });
  EXPECT_TRUE(test.keepWindowOnPass);
  EXPECT_TRUE(test.test());
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"begin of testRunIcon()", "end of testRunIcon()"}));
  // Its property file holds the three keys it writes; its info file is gone.
  EXPECT_EQ(readFile(folder + "/testProperty.txt"), "==systemRoot==\r\n" + folder + "\r\n==systemCmd==\r\n" + folder +
                                                        "/Cmd\r\n==systemTemp==\r\n" + folder + "/temp\r\n");
  EXPECT_FALSE(fs::exists(folder + "/qelNode77.ifo"));
  // The program ends after the test let its object go (its last writes reach the
  // workbook as it ends, which takes long on a loaded machine); its workbook stays.
  EXPECT_TRUE(awaitEnd(pid));
  auto book = awaitBook({"dat", "csv", "txt"});
  ASSERT_TRUE(book);
  EXPECT_EQ(book->sheet(1)->cell(1, 2), Variant("minimum"));
  book->close();
}
