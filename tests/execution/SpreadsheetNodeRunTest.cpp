// The spreadsheet node on Calc ("Excel.Application" out of process), without
// a display: the inputs become worksheets of the application the node keeps,
// a second run writes into it again, a run after the user closed it starts
// from the node's book, and a failed start leaves nothing running.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "NodeTestSupport.h"
#include "execution/SpreadsheetNodeRun.h"
#include "model/AddOnObject.h"
#include "model/NodeIOData.h"
#include "platform/MsgBox.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "platform/spreadsheet/CalcBook.h"
#include "system/SystemPaths.h"
#include "tests/support/CalcTestEnvironment.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::ObjectPtr;
using automation::Variant;
using testsupport::writeFile;

namespace {

const auto* const env = ::testing::AddGlobalTestEnvironment(new calctest::CalcEnvironment);

ObjectPtr obj(const Variant& v) { return v.toObject(); }

class SpreadsheetNodeTest : public NodeFixture {
 protected:
  void SetUp() override {
    NodeFixture::SetUp();
    root = testsupport::freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    flow.workPath = root + "/work";
    fs::create_directories(flow.workPath);
    initGS::systemTemp = root + "/temp";
    fs::create_directories(initGS::systemTemp);
    first = make(10, "売上");
    second = make(10, "在庫");
    sheetNode = make(37, "表計算");
    ASSERT_TRUE(link(sheetNode, first));
    ASSERT_TRUE(link(sheetNode, second));
    sheetNode->clearInputMatching();
    sheetNode->tryAutoNodeIOMatch();  // one input per parent output
    ASSERT_EQ(sheetNode->myIoMatchInfo->m_nInput, 2);
    names = {sheetNode->myIoMatchInfo->getMyInputName(1), sheetNode->myIoMatchInfo->getMyInputName(2)};
    giveText(first, "name,amount\r\neast,1.5\r\nwest,2\r\n");
    giveText(second, "item,count\r\npen,3\r\n");
  }
  void TearDown() override {
    // The node quits an application that is still shown as it goes.
    nodes.clear();
    for (auto& book : spreadsheet::CalcBook::openBooks()) book->close();
    NodeFixture::TearDown();
  }

  // The node's output 1 is a comma-separated text file.
  void giveText(qelNode* n, const std::string& text) {
    const std::string path = root + "/" + n->captionN() + ".csv";
    writeFile(path, text);
    auto r = std::make_shared<NodeIOData>();
    r->setTxtPathName(path);
    n->setMyResult(1, r);
  }
  bool run() { return execution::spreadsheetNode::runExcelApp(*sheetNode); }
  ObjectPtr app() { return execution::spreadsheetNode::keptApplication(*sheetNode); }
  ObjectPtr firstBook() { return obj(automation::call(obj(automation::call(app(), "Workbooks")), "Item", {1})); }
  std::vector<std::string> sheetNames() {
    std::vector<std::string> out;
    ObjectPtr sheets = obj(automation::call(firstBook(), "Worksheets"));
    for (int i = 1; i <= automation::get(sheets, "Count").toLong(); ++i)
      out.push_back(automation::get(obj(automation::call(sheets, "Item", {i})), "Name").toString());
    return out;
  }
  Variant cell(const std::string& sheet, int r, int c) {
    ObjectPtr ws = obj(automation::call(obj(automation::call(firstBook(), "Worksheets")), "Item", {Variant(sheet)}));
    return automation::get(obj(automation::get(ws, "Cells", {r, c})), "Value");
  }
  void setCell(const std::string& sheet, int r, int c, Variant v) {
    ObjectPtr ws = obj(automation::call(obj(automation::call(firstBook(), "Worksheets")), "Item", {Variant(sheet)}));
    automation::put(obj(automation::get(ws, "Cells", {r, c})), "Value", std::move(v));
  }
  int bookCount() { return automation::get(obj(automation::call(app(), "Workbooks")), "Count").toLong(); }

  std::string root;
  qelNode *first = nullptr, *second = nullptr, *sheetNode = nullptr;
  std::vector<std::string> names;
};

TEST_F(SpreadsheetNodeTest, TheShownApplicationIsReusedAndAClosedOneStartsFromTheNodeBook) {
  ASSERT_TRUE(run()) << testing::PrintToString(messages);
  ObjectPtr kept = app();
  ASSERT_TRUE(kept);
  EXPECT_TRUE(sheetNode->excelApp()->windowVisible());
  EXPECT_EQ(sheetNames(), names);  // nothing but the input sheets
  EXPECT_EQ(cell(names[0], 1, 2), Variant("amount"));
  EXPECT_DOUBLE_EQ(cell(names[0], 2, 2).toDouble(), 1.5);
  EXPECT_EQ(cell(names[1], 2, 1), Variant("pen"));
  EXPECT_TRUE(fs::exists(sheetNode->myNodeExcelBookPathName()));
  EXPECT_TRUE(automation::get(firstBook(), "Saved").toBool());

  // The user adds a sheet of their own; the inputs change; the next run
  // writes into the same application and workbook.
  ObjectPtr added = obj(automation::call(obj(automation::call(firstBook(), "Worksheets")), "Add"));
  automation::put(added, "Name", "mine");
  setCell("mine", 1, 1, "keep");
  giveText(first, "name,amount\r\neast,10\r\nwest,20\r\n");
  ASSERT_TRUE(run());
  EXPECT_EQ(app(), kept);
  EXPECT_EQ(bookCount(), 1);
  auto sheets = sheetNames();
  EXPECT_EQ(std::count(sheets.begin(), sheets.end(), names[0]), 1);
  EXPECT_EQ(std::count(sheets.begin(), sheets.end(), names[1]), 1);
  EXPECT_EQ(std::count(sheets.begin(), sheets.end(), "mine"), 1);
  EXPECT_DOUBLE_EQ(cell(names[0], 3, 2).toDouble(), 20.0);
  EXPECT_EQ(cell("mine", 1, 1), Variant("keep"));

  // The project save keeps the workbook as the node's book; then the user
  // closes the application.
  sheetNode->excelApp()->saveFirstWorkbookCopyAs(sheetNode->myNodeExcelBookPathName());
  automation::call(kept, "Quit");
  EXPECT_FALSE(sheetNode->excelApp()->windowVisible());
  kept.reset();
  giveText(second, "item,count\r\npen,4\r\nink,5\r\n");
  ASSERT_TRUE(run());
  EXPECT_NE(app(), nullptr);
  EXPECT_EQ(bookCount(), 1);
  sheets = sheetNames();
  EXPECT_EQ(sheets.size(), 3u) << testing::PrintToString(sheets);  // the new workbook's own sheet is gone
  EXPECT_EQ(std::count(sheets.begin(), sheets.end(), "mine"), 1);
  EXPECT_EQ(cell("mine", 1, 1), Variant("keep"));
  EXPECT_DOUBLE_EQ(cell(names[1], 3, 2).toDouble(), 5.0);
  EXPECT_DOUBLE_EQ(cell(names[0], 2, 2).toDouble(), 10.0);
  EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
}

// The project save keeps the node's workbook in the .xls form: the message
// window names the cell whose number that form stores as another value.
TEST_F(SpreadsheetNodeTest, SavingTheNodesXlsBookNamesTheCellsItsFormChanges) {
  giveText(first, "name,amount\r\neast,0.5\r\nwest,0.7000000000000001\r\n");
  ASSERT_TRUE(run()) << testing::PrintToString(messages);
  EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);  // the book was copied before the data
  const std::string book = sheetNode->myNodeExcelBookPathName();
  sheetNode->excelApp()->saveFirstWorkbookCopyAs(book);
  EXPECT_EQ(messages, std::vector<std::string>{"ワークブック(" + book +
                                               ")を .xls 形式で保存したため、次のセルの値が変わりました：" + names[0] +
                                               "!B3 0.7000000000000001→0.7"});
}

TEST_F(SpreadsheetNodeTest, DataThatLooksLikeAFormulaArrivesAsText) {
  const std::string link = "=HYPERLINK(\"https://example.com/\")";
  giveText(first, "name,=amount\r\n=1+1," + link + "\r\n'x,=not a formula?\r\n");
  ASSERT_TRUE(run()) << testing::PrintToString(messages);
  const std::string copy = root + "/copy.ods";
  sheetNode->excelApp()->saveFirstWorkbookCopyAs(copy);
  auto saved = spreadsheet::CalcBook::open(copy, false);
  auto sheet = saved->sheet(names[0]);
  ASSERT_TRUE(sheet);
  struct Case {
    int row, col;
    std::string text;
  } cases[] = {{1, 2, "=amount"}, {2, 1, "=1+1"}, {2, 2, link}, {3, 1, "'x"}, {3, 2, "=not a formula?"}};
  for (const auto& c : cases) {
    EXPECT_EQ(sheet->cell(c.row, c.col), Variant(c.text)) << c.row << "," << c.col;
    EXPECT_EQ(sheet->formula(c.row, c.col), "") << c.row << "," << c.col;
  }
  saved->close();
}

TEST_F(SpreadsheetNodeTest, AFailedStartPrintsTheMessageAndLeavesNothingRunning) {
  // The last input's worksheet is the first one set up: a name Calc refuses
  // for a sheet fails the start.
  auto& io = *sheetNode->myIoMatchInfo;
  io.setIOInfoInput({"table_1", "bad:name?"});
  io.bindInput(1, first, 1, 1);
  io.bindInput(2, second, 2, 1);
  io.set_machingFixedFlg(true);
  platform::ScriptedMsgBox boxes;
  std::error_code ec;
  fs::remove(calctest::callLogPath(), ec);
  EXPECT_FALSE(run());
  EXPECT_EQ(messages, std::vector<std::string>{"Excel起動中にエラーが発生しました。"});
  EXPECT_EQ(app(), nullptr);
  EXPECT_EQ(sheetNode->excelApp(), nullptr);
  // Every workbook was marked saved and the application told to quit.
  const std::string log = testsupport::readFile(calctest::callLogPath());
  EXPECT_NE(log.find("Worksheet.Name =(\"bad:name?\")"), std::string::npos) << log;
  EXPECT_NE(log.find("Workbook.Saved =(True)"), std::string::npos) << log;
  EXPECT_EQ(log.find("Application.Visible =(True)"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.rfind('\n', log.size() - 2) + 1), "Application.Quit()\n") << log;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!spreadsheet::CalcBook::openBooks().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(spreadsheet::CalcBook::openBooks().empty());
}

TEST_F(SpreadsheetNodeTest, AnUnreadableInputIsReportedAndTheRunGoesOn) {
  giveText(second, "");
  sheetNode->myIoMatchInfo->getParent(2)->getMyResult(1)->setTxtPathName(root + "/missing.csv");
  platform::ScriptedMsgBox boxes;
  ASSERT_TRUE(run());
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"internal error : qelNode::runExcelApp()"});
  EXPECT_EQ(sheetNames(), names);
  EXPECT_TRUE(cell(names[1], 1, 1).isEmpty());
  EXPECT_EQ(cell(names[0], 3, 1), Variant("west"));
}

}  // namespace
