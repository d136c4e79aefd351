// The relation-diagram dialog: its checks and files without windows, and the
// dialog offscreen over a small table in the node-run server double, whose
// run calls the real diagram plug-in and shows the diagram through a viewer
// double.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QFrame>
#include <QLineEdit>
#include <memory>

#include "FormFixture.h"
#include "PluginHarness.h"
#include "dialogs/analysis/WebForm.h"
#include "model/clsInfoReader.h"
#include "framework/DllCallRecord.h"
#include "platform/Encoding.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"
#include "outside/OutsideObjects.h"
#include "tests/support/WidgetFit.h"

using namespace preptest;
using webdlg::NodeRow;

namespace {

using Strings = std::vector<std::string>;

TEST(WebFormLists, ThresholdsAndNodes) {
  struct Case {
    // The texts stand in the order support, confidence, Lift, Conviction.
    Strings values;
    std::string message;
    Strings accepted;
  } cases[] = {
      {{"5.50", "0", "1e1", "0"}, "", {"5.5", "0", "10", "0"}},
      {{"101", "0", "0", "0"}, "最低サポートは0～100の範囲の数値を指定してください.", {}},
      {{"0", "x", "0", "0"}, "最低信頼度は0～100の範囲の数値を指定してください.", {}},
      {{"0", "0", "-0.1", "0"}, "Liftは0以上の数値を指定してください.", {}},
      {{"0", "0", "0", ""}, "Convictionは0以上の数値を指定してください.", {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The check rewrites its argument with the accepted numbers, "5.50" to "5.5" and "1e1" to
    // "10", so it works on a copy. An empty text is refused, not taken as 0.
    Strings v = c.values;
    EXPECT_EQ(webdlg::checkThresholds(v), c.message);
    if (c.message.empty()) EXPECT_EQ(v, c.accepted);
  }

  struct NodeCase {
    const char* what;
    std::vector<NodeRow> rows;
    bool nodes;
  } nodeCases[] = {
      {"two nodes", {{"a", "x", "1"}, {"", "", ""}, {"b", "y", "2"}}, true},
      {"one node", {{"a", "x", "1"}, {"b", "y", "1"}}, false},
      {"a partly filled row", {{"a", "x", "1"}, {"b", "", "2"}}, false},
      {"a node that is no number differs", {{"a", "x", "1"}, {"b", "y", "z"}}, true},
  };
  // Rows form nodes when at least two different node texts occur. A wholly blank row is passed
  // over, but one that is partly filled spoils the whole list.
  for (const auto& c : nodeCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(webdlg::itemsFormNodes(c.rows), c.nodes);
  }
  // Column numbers count from 1 and are returned as text; an unknown name gives an empty text.
  EXPECT_EQ(webdlg::columnNumberOf({"a", "b"}, "b"), "2");
  EXPECT_EQ(webdlg::columnNumberOf({"a", "b"}, "c"), "");
}

// A viewer double: records the file and is not running.
class ViewerDouble : public shell::WebDiagram {
 public:
  bool run(bool, const std::string&, const std::string&, const std::string& path) override {
    shownPaths.push_back(path);
    return true;
  }
  bool isRunning() override { return false; }
  void disconnect() override {}
  // Stays empty as long as no viewer is asked to show anything, which is how a test sees that none
  // was started.
  Strings shownPaths;
};

// Puts the viewer double behind the shared factory and keeps hold of it, so a test can see what
// the form showed. The forms themselves are worked by filling grids and calling their handlers
// directly.
class WebFormTest : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    viewer = std::make_shared<ViewerDouble>();
    shell::outsideFactories().createWebDiagram = [this] { return viewer; };
    resultPath = root + "/qelNode3.out.txt";
  }
  void TearDown() override {
    // The factory outlives the test and its lambda holds this fixture, so it has to be cleared
    // before the fixture is gone.
    shell::outsideFactories().createWebDiagram = nullptr;
    FormFixture::TearDown();
  }
  // A fresh input each time (a run takes the double's sheet over): a, b, c
  // strings, r real.
  std::unique_ptr<WebForm> open() {
    plugintest::Rows rows;
    // Every text column gets two values with different counts: of the twelve rows a1 fills 6, b1
    // fills 8 and c1 fills 9.
    for (int i = 0; i < 12; ++i)
      rows.push_back({i % 2 ? "a1" : "a2", i % 3 ? "b1" : "b2", i % 4 ? "c1" : "c2", "0.5"});
    input.setDataSheetP(server->addSheet(plugintest::makeSheet({"a", "b", "c", "r"}, {1, 1, 1, 3}, rows)));
    auto f = std::make_unique<WebForm>();
    f->myQelnode = &node;
    f->setMyResultFile(resultPath);
    // Every form in a test loads from the same infoPath, so one opened after a run starts with the
    // settings that run saved.
    EXPECT_TRUE(f->loadObject(&input, "", infoPath, false));
    return f;
  }
  static void setRows(WebForm& f, const std::vector<NodeRow>& rows) {
    // Row 0 holds the headings, hence one row more than the list has and the shift by one below.
    f.MSFlexGrid1->setRows(static_cast<int>(rows.size()) + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
      const int r = static_cast<int>(i) + 1;
      f.MSFlexGrid1->setText(r, 1, rows[i].column);
      f.MSFlexGrid1->setText(r, 2, rows[i].item);
      f.MSFlexGrid1->setText(r, 3, rows[i].node);
    }
  }
  static void markKey(WebForm& f, int row) {
    // The click handler works on the selected cell, so the selection has to be made first. Row 1
    // is the first input column.
    f.MSFlexGrid2->selectBlock(row, 1, row, 1);
    f.grid2Click();
  }
  static Strings comboTexts(QComboBox& c) {
    Strings out;
    for (int i = 0; i < c.count(); ++i) out.push_back(c.itemText(i).toStdString());
    return out;
  }

  std::shared_ptr<ViewerDouble> viewer;
  std::string resultPath;
};

TEST_F(WebFormTest, ARunWritesOneLinePerNodeAndShowsTheDiagram) {
  auto f = open();
  EXPECT_EQ(f->windowTitle(), "関連性ダイアグラム分析");
  // The rows are out of node order and hold a gap, to show that the files below order them and
  // leave the blank out.
  setRows(*f, {{"c", "c1", "2"}, {"a", "a1", "1"}, {"", "", ""}, {"b", "b1", "1"}});
  ASSERT_TRUE(f->run(true));
  const auto lines = platform::readTextLines(f->runParameterFile());
  ASSERT_TRUE(lines);
  // Two paths come first, then the key column's number, 0 for none, the four thresholds and 512.
  // Each node then has one line of column number and item pairs: a1 and b1 share node 1, so they
  // share a line.
  EXPECT_EQ(*lines, (Strings{input.getQdtPathName(), resultPath, "0", "0", "0", "0", "0", "512", "1,a1,2,b1", "3,c1"}));
  EXPECT_EQ(server->lastFunName, "wdiagram");
  EXPECT_EQ(f->callRecord().strArg1, resultPath);
  ASSERT_TRUE(exists(resultPath));
  EXPECT_EQ(platform::readTextLines(resultPath)->front(), "1-a1&2-b1,3-c1");
  EXPECT_EQ(viewer->shownPaths, (Strings{resultPath}));
  // The saved file lists input columns, output columns, the four thresholds, a key flag for each
  // input column, and the filled rows with node 1 before node 2.
  EXPECT_EQ(readFile(infoPath),
            "4\r\na,1\r\nb,1\r\nc,1\r\nr,3\r\n6\r\n前提,1\r\n結論,1\r\n信頼度,3\r\nサポート,3\r\nLift,3\r\n"
            "Conviction,3\r\n0\r\n0\r\n0\r\n0\r\n0,0,0,0\r\na,a1,1\r\nb,b1,1\r\nc,c1,2\r\n");
  // Any earlier result file is removed first, so one found after closing could only have come from
  // the close.
  std::filesystem::remove(resultFile());
  f->close();
  EXPECT_FALSE(exists(resultFile()));  // a run leaves no cancel record

  // The listing of the saved file.
  const std::string out = root + "/options.txt";
  int16_t fn = clsInfoReader::open_output_info_file(out);
  EXPECT_TRUE(f->makeScriptOptions(fn, &node, infoPath));
  clsInfoReader::close_info_file(fn);
  EXPECT_EQ(readFile(out),
            "---------- KobixStudio Parameter List ----------\r\nfunction=関連性ダイアグラム分析\r\nSeqNo=3\r\n"
            "Icon_Name=抽出\r\n最低サポート(%)=0\r\n最低信頼度(%)=0\r\nLift=0\r\nConviction=0\r\nキー列=\r\n"
            "節点指定数=3\r\n節点指定=a,a1,1\r\n節点指定=b,b1,1\r\n節点指定=c,c1,2\r\n");
}

TEST_F(WebFormTest, WithoutADiagramFileNoViewerStarts) {
  auto f = open();
  resultPath = root + "/no-such-folder/qelNode3.out.txt";  // the plug-in cannot write there
  // open() has already given the form the usual path, so the new one must be set again.
  f->setMyResultFile(resultPath);
  setRows(*f, {{"a", "a1", "1"}, {"b", "b1", "2"}});
  // The run counts as done, and the server was called once; it is the missing result file that
  // keeps the viewer from starting.
  EXPECT_TRUE(f->run(true));
  EXPECT_EQ(server->runs, 1);
  EXPECT_FALSE(exists(resultPath));
  EXPECT_TRUE(viewer->shownPaths.empty());
}

TEST_F(WebFormTest, RunsThatDoNotStart) {
  struct Case {
    const char* what;
    std::vector<NodeRow> rows;
  } cases[] = {
      {"one node", {{"a", "a1", "1"}, {"b", "b1", "1"}}},
      {"a partly filled row", {{"a", "a1", "1"}, {"b", "", "2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto f = open();
    setRows(*f, c.rows);
    EXPECT_FALSE(f->run(false));
    // Rows that form no nodes end the run without a message, unlike a bad threshold, which is
    // reported below.
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(server->runs, 0);
  }
  auto f = open();
  setRows(*f, {{"a", "a1", "1"}, {"b", "b1", "2"}});
  f->Text4->setText("-1");
  EXPECT_FALSE(f->run(false));
  EXPECT_EQ(boxes.texts(), (Strings{"Liftは0以上の数値を指定してください."}));
}

TEST_F(WebFormTest, AKeyColumnAsAnItemIsAskedAbout) {
  auto f = open();
  // Three nodes, so that two are left once b is taken out and the run can still go ahead.
  setRows(*f, {{"a", "a1", "1"}, {"b", "b1", "2"}, {"c", "c1", "3"}});
  markKey(*f, 2);
  EXPECT_TRUE(f->keyMarked(2));
  // The answer is set beforehand because the question comes up inside run.
  boxes.answer(platform::vbNo);
  EXPECT_FALSE(f->run(false));
  EXPECT_EQ(boxes.texts(), (Strings{"キー列をノードに指定することは出来ません。変更しますか？"}));
  EXPECT_EQ(f->MSFlexGrid1->text(2, 1), "b");
  boxes.answer(platform::vbYes);
  ASSERT_TRUE(f->run(false));
  // Yes removes the key column's row and the next one moves up; after No the row was still in
  // place.
  EXPECT_EQ(f->MSFlexGrid1->text(2, 1), "c");
  const auto lines = platform::readTextLines(f->runParameterFile());
  EXPECT_EQ(lines->at(2), "2");
  // The first eight lines are fixed, so the node lines start at index 8. The key b shows up only
  // as the 2 on the third line.
  EXPECT_EQ(Strings(lines->begin() + 8, lines->end()), (Strings{"1,a1", "3,c1"}));
}

TEST_F(WebFormTest, NodeNumbersOfferOneMore) {
  auto f = open();
  EXPECT_EQ(comboTexts(*f->Combo3), (Strings{"1"}));
  f->Combo3->setCurrentIndex(0);
  f->combo3Chosen();
  EXPECT_EQ(comboTexts(*f->Combo3), (Strings{"1", "2"}));
  f->Combo3->setCurrentIndex(0);  // a lower number adds nothing
  f->combo3Chosen();
  EXPECT_EQ(f->Combo3->count(), 2);

  // A restore whose last row has node 4 offers 1 to 4; choosing 4 adds 5.
  setRows(*f, {{"a", "a1", "1"}, {"b", "b1", "2"}, {"c", "c2", "4"}});
  // The run saves the rows, and the next form reads them back.
  ASSERT_TRUE(f->run(false));
  auto g = open();
  EXPECT_EQ(comboTexts(*g->Combo3), (Strings{"1", "2", "3", "4"}));
  EXPECT_EQ(g->MSFlexGrid1->text(3, 2), "c2");
  EXPECT_EQ(g->MSFlexGrid1->Rows(), 4);
  g->Combo3->setCurrentIndex(3);
  g->combo3Chosen();
  EXPECT_EQ(g->Combo3->count(), 5);

  // Clicking the last row adds ten rows and carries the node number down.
  platform::FlexGrid& grid = *g->MSFlexGrid1;
  // Adds a blank row 4 below the three restored ones, so that the click lands on the last row. Its
  // node number 4 comes from row 3 above.
  grid.setRows(5);
  grid.selectBlock(4, 1, 4, 1);
  g->grid1Click();
  EXPECT_EQ(grid.Rows(), 15);
  EXPECT_EQ(grid.text(4, 3), "4");
  // A Backspace in the open node list closes it and leaves the cell.
  grid.selectBlock(3, 3, 3, 3);
  g->grid1Click();
  ASSERT_FALSE(g->Combo3->isHidden());
  // Picks "1" in the open list, so that the cell still showing 4 at the end proves the choice was
  // dropped.
  g->Combo3->setCurrentIndex(0);
  QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QApplication::sendEvent(g->Combo3, &backspace);
  EXPECT_TRUE(g->Combo3->isHidden());
  g->grid1LeaveCell(false);
  EXPECT_EQ(grid.text(3, 3), "4");
}

TEST_F(WebFormTest, ClosingUnrunWritesTheCancelRecordAndTheWindowKeepsItsSize) {
  auto f = open();
  // Far below the smallest size, which is given in twips and converted to pixels for the
  // comparison.
  f->resize(50, 50);
  EXPECT_GE(f->width(), platform::twipsToPixels(5820));
  EXPECT_GE(f->height(), platform::twipsToPixels(5685));
  // No run came before, so closing writes the record: the dialog's title and a 2.
  f->close();
  EXPECT_EQ(readFile(resultFile()), "関連性ダイアグラム分析,2\r\n");
}

}  // namespace

TEST_F(WebFormTest, BothTabsShowTheirWholeContent) {
  // Without such a font the Japanese texts would be measured with the wrong shapes, so the fit
  // could not be judged.
  if (!testsupport::hasJapaneseFont()) GTEST_SKIP() << "no Japanese font installed";
  auto f = open();
  for (int tab = 1; tab <= 2; ++tab) {
    // Tabs count from 1. Each must be brought to the front before it is checked, since only the
    // shown one can be measured.
    f->tabClick(tab);
    const std::string name = "web-tab" + std::to_string(tab);
    const auto faults = testsupport::showAndCheck(f.get(), name);
    EXPECT_TRUE(faults.empty()) << name << ":\n" << testsupport::lines(faults);
  }
}
