// The pivot-table node object and its parameter form, offscreen, on an input
// table described by a stand-in node-run server; the run's script engine is
// replaced by a recorder, so no summary is made here.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>

#include "framework/DllCallRecord.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "nodeservers/sheetbridge/Module1.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/clsPivotStart.h"
#include "nodeservers/sheetbridge/gui/frmParameterWdn.h"
#include "nodeservers/sheetbridge/modCallScript.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/Help.h"
#include "platform/qt/Modal.h"
#include "tests/nodeservers/sheetbridge/SheetBridgeFixture.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;
using sheetbridge::frmParameterWdn;
using namespace sbtest;

namespace {

// The node-run server as far as the form asks it: the input's columns.
class ColumnsServer : public automation::Dispatch {
 public:
  // Static, because the registered factory makes its own server objects. A test changes the input
  // table by assigning these before it calls loadObject.
  static inline std::vector<int16_t> types;
  static inline std::vector<std::string> titles;
  ColumnsServer() {
    method("ds_getDataSheetInfos", [](Args& a) {
      // The answer goes back through the arguments passed by reference: column types in 2, the
      // number of columns in 4 and the titles in 5.
      a.ref(2) = Variant(automation::makeArray(types));
      a.ref(3) = Variant(int32_t{10});
      a.ref(4) = Variant(static_cast<int32_t>(titles.size()));
      a.ref(5) = Variant(automation::makeArray(titles));
      // Without titles the call returns 0, which plays an input that has no column information.
      return Variant(int32_t{titles.empty() ? 0 : 1});
    });
  }
};

// Lists a chooser's entries in their order, the empty first one included.
std::vector<std::string> items(QComboBox* c) {
  std::vector<std::string> v;
  for (int i = 0; i < c->count(); ++i) v.push_back(c->itemText(i).toStdString());
  return v;
}

// Registers ColumnsServer under the node-run server's name, fills the node's global state and
// swaps the script run for a recorder. Tests can then use the form directly or through the node
// object, and read in `evaluated` what would have been run.
class PivotForm : public SheetBridgeTest {
 protected:
  void SetUp() override {
    SheetBridgeTest::SetUp();
    // Must be done before a form is loaded, as the form then gets this class when it asks for the
    // node-run server.
    automation::registerClass(modDLL::kNodeRunProgId, [] { return std::make_shared<ColumnsServer>(); });
    ColumnsServer::types = {1, 2, 3};
    ColumnsServer::titles = {"A", "B", "x"};
    property = writeProperty(commandFolder());
    ASSERT_TRUE(sheetbridge::Module1::readPropertyFile(property));
    auto reader = sheetbridge::infoObject;
    // These values come back as the function, key, icon_name and memo lines of the info file that
    // OK writes.
    automation::put(reader, "vNodeFunName", Variant("MakePivot"));
    automation::put(reader, "vNodeKey", Variant(int16_t{4}));
    automation::put(reader, "vNodeIconName", Variant("toXls"));
    automation::put(reader, "vNodeMemo", Variant(""));
    input = work + "/qelNode4.table.qdt";
    writeFile(input, "stand-in");
    // One real input and an empty second one. The input's path is what the script reads and what
    // the info file records.
    sheetbridge::nodeIO.inputFiles = {input, ""};
    sheetbridge::nodeIO.inputDsp = {0, 0};
    sheetbridge::nodeIO.infoFile = work + "/qelNode4.ifo";
    // Both are program-wide. The cancel flag in particular outlives its form and would carry over
    // into the next test.
    sheetbridge::pivotForm.reset();
    sheetbridge::pivotCancelled = false;
    realRunDll = sheetbridge::modOthers::runDll;
    // Notes the caption and the text of the script file, then reports success without running it.
    // No summary table is made, so the form's next step fails, and the tests expect its message.
    sheetbridge::modOthers::runDll = [this](DllCallRec& rec, const std::string& caption) {
      evaluated.push_back(caption + "|" + readFile(rec.strArg1));
      return true;
    };
    // A dialog nobody expects fails the test but is closed again, so the run cannot hang. Tests
    // that do expect one install their own responder.
    platform::setModalResponder([](QDialog&) -> int {
      ADD_FAILURE() << "a dialog was shown";
      return QDialog::Rejected;
    });
  }
  void TearDown() override {
    // The recorder holds a pointer to this fixture, so it must be taken out before the fixture is
    // destroyed.
    sheetbridge::modOthers::runDll = realRunDll;
    platform::setModalResponder(nullptr);
    // The form is dropped before the base fixture and the server class it was loaded from are
    // taken away.
    sheetbridge::pivotForm.reset();
    SheetBridgeTest::TearDown();
    automation::unregisterClass(modDLL::kNodeRunProgId);
  }
  // Chooses `text` in a chooser as the user does.
  static void choose(QComboBox* c, const std::string& text) {
    const int i = c->findText(QString::fromStdString(text));
    // findText gives -1 for an unknown text. The fatal check leaves only this helper, not the
    // calling test.
    ASSERT_GE(i, 0) << text;
    c->setCurrentIndex(i);
    // Qt sends activated only for a user's choice, not for setCurrentIndex, so it is sent by hand.
    emit c->activated(i);
  }
  // Loads the node with a single input table and the same info file path that SetUp put into the
  // globals.
  bool loadNode(sheetbridge::clsPivotStart& node) {
    Variant files(automation::makeArray(std::vector<std::string>{input}));
    Variant dsp(automation::makeArray(std::vector<int32_t>{0}));
    Variant none;
    return node.loadObject(property, 1, files, dsp, 0, none, none, work + "/qelNode4.ifo");
  }

  std::string property, input;
  // One entry per run, written as caption, "|" and script text.
  std::vector<std::string> evaluated;
  std::function<bool(DllCallRec&, const std::string&)> realRunDll;
};

TEST_F(PivotForm, TheChoosersFollowTheColumnTypesAndTheGridTheColumnCount) {
  // Column types decide the choosers: 1 and 2 go to Combo1, 2 and 3 to Combo2. With {1,2,3} for A,
  // B, x the keys are A and B and the data columns B and x. Both lists start with an empty entry,
  // and Combo2 puts the count item before the columns.
  struct Case {
    std::vector<int16_t> types;
    std::vector<std::string> combo1, combo2;
  } cases[] = {
      {{1, 2, 3}, {"", "A", "B"}, {"", "＜個数カウント＞", "B", "x"}},
      {{3, 3, 1}, {"", "x"}, {"", "＜個数カウント＞", "A", "B"}},
      {{2, 2, 2}, {"", "A", "B", "x"}, {"", "＜個数カウント＞", "A", "B", "x"}},
  };
  for (const auto& c : cases) {
    // Set before loadObject, which is when the form asks the server.
    ColumnsServer::types = c.types;
    frmParameterWdn f;
    ASSERT_TRUE(f.loadObject());
    EXPECT_EQ(items(f.Combo1), c.combo1);
    EXPECT_EQ(items(f.Combo2), c.combo2);
    EXPECT_EQ(items(f.Combo3),
              (std::vector<std::string>{"合計", "平均", "最大", "最小", "積", "分散", "標準偏差", "項目数", "中央値"}));
    // One row for each of the three columns, plus the header.
    EXPECT_EQ(f.rows(), 4);
    EXPECT_EQ(f.cell(0, 3), "   内容");
    // After loading, only the key chooser is visible, and Apply is disabled as long as nothing is
    // entered.
    EXPECT_FALSE(f.Combo1->isHidden());
    EXPECT_TRUE(f.Combo2->isHidden());
    EXPECT_TRUE(f.Combo3->isHidden());
    EXPECT_FALSE(f.Command4->isEnabled());
  }
  ColumnsServer::types.assign(25, 2);
  ColumnsServer::titles.clear();
  for (int i = 0; i < 25; ++i) ColumnsServer::titles.push_back("c" + std::to_string(i));
  frmParameterWdn f;
  ASSERT_TRUE(f.loadObject());
  // The grid stops at 20 item rows plus the header although the table has 25 columns. The chooser
  // below has no such limit: 25 names and the empty entry make 26.
  EXPECT_EQ(f.rows(), 21);
  EXPECT_EQ(f.Combo1->count(), 26);
  // No column information: false, and the form keeps what it had.
  ColumnsServer::titles.clear();
  // A marker that shows whether the failed load touches the grid.
  f.setCell(1, 0, "c3");
  EXPECT_FALSE(f.loadObject());
  EXPECT_EQ(f.cell(1, 0), "c3");
}

TEST_F(PivotForm, TheChoosersLieOverTheClickedCellAndWriteIntoIt) {
  frmParameterWdn f;
  ASSERT_TRUE(f.loadObject());
  auto over = [&](QComboBox* c, int row, int col) {
    // The header is not a row of the table's model, so grid row 2 is model row 1. The cell's
    // corner is then mapped from the viewport to the form, whose coordinates the chooser uses.
    const QRect r = f.MSFlexGrid1->visualRect(f.MSFlexGrid1->model()->index(row - 1, col));
    EXPECT_EQ(c->pos(), f.MSFlexGrid1->viewport()->mapTo(&f, r.topLeft())) << row << "," << col;
    EXPECT_EQ(c->width(), r.width());
    EXPECT_FALSE(c->isHidden());
  };
  f.MSFlexGrid1_Click(2, 1);
  over(f.Combo1, 2, 1);
  choose(f.Combo1, "B");
  EXPECT_EQ(f.cell(2, 1), "B");

  f.MSFlexGrid1_Click(1, 3);
  over(f.Combo2, 1, 3);
  choose(f.Combo2, "x");
  // Choosing a data column also fills in the default aggregate 合計.
  EXPECT_EQ(f.cell(1, 4), "合計");
  f.MSFlexGrid1_Click(1, 4);
  over(f.Combo3, 1, 4);
  choose(f.Combo3, "中央値");
  EXPECT_EQ(f.cell(1, 4), "中央値");
  // Another column again replaces the aggregate with 合計.
  f.MSFlexGrid1_Click(1, 3);
  choose(f.Combo2, "B");
  EXPECT_EQ(f.cell(1, 4), "合計");
  // The count item: no aggregate, and the aggregate cell takes no chooser.
  choose(f.Combo2, "＜個数カウント＞");
  EXPECT_EQ(f.cell(1, 3), "＜個数カウント＞");
  EXPECT_EQ(f.cell(1, 4), "");
  // Hidden by hand, since it may still be open from the earlier click; only then does the next
  // check show that the click did not open it.
  f.Combo3->hide();
  f.MSFlexGrid1_Click(1, 4);
  EXPECT_TRUE(f.Combo3->isHidden());
  // Moving to a cell shows its text without writing anywhere.
  f.setCell(3, 0, "A");
  f.MSFlexGrid1_Click(3, 0);
  // The chooser takes over the cell's text, but since this is no user choice nothing is written,
  // neither here nor in the cell edited before.
  EXPECT_EQ(f.Combo1->currentText().toStdString(), "A");
  EXPECT_EQ(f.cell(2, 1), "B");
  EXPECT_EQ(f.cell(3, 0), "A");
}

TEST_F(PivotForm, OkWritesTheInfoFileApplyWritesNothingAndAReloadRestoresTheGrid) {
  const std::string info = work + "/qelNode4.ifo";
  const std::string book = work + "/out.xls";
  {
    // This form is destroyed at the end of the block, so what the second form shows can come only
    // from the info file.
    frmParameterWdn f;
    ASSERT_TRUE(f.loadObject());
    f.Text1->setText(QString::fromStdString(book));
    f.setCell(1, 0, "A");
    f.setCell(1, 1, "B");
    f.setCell(3, 1, "C");  // a later key: moves up on reload
    f.setCell(1, 3, "x");
    f.setCell(1, 4, "平均");
    f.setCell(2, 4, "合計");  // no column: not written
    f.setCell(3, 3, "＜個数カウント＞");
    f.Check1->setChecked(true);
    EXPECT_TRUE(f.Command4->isEnabled());
    // Apply: checked and run, nothing written.
    f.Command4_Click();
    EXPECT_FALSE(fs::exists(info));
    ASSERT_EQ(evaluated.size(), 1u);
    // The recorded entry is cut at its first line feed, leaving the caption and the script's first
    // line with its carriage return.
    EXPECT_EQ(evaluated[0].substr(0, evaluated[0].find('\n')), "SheetBridge|a=read_file(\"" + input + "\");\r");
    // The recorder reported success but made no table, so the form reports that the source table
    // could not be made.
    EXPECT_EQ(printer->lines, std::vector<std::string>{"MakePivot:元テーブル作成失敗"});
    // OK goes through the same check and run as Apply, and writes the info file as well; hence two
    // recorded runs below.
    f.Command1_Click();
  }
  // The lists are written without gaps, so 列 holds B,C. The data items are pairs, and the count
  // item's missing aggregate leaves the trailing comma.
  EXPECT_EQ(readFile(info), "## Make Pivot Table\r\nfunction=MakePivot\r\nkey=4\r\nicon_name=toXls\r\nmemo=\r\n"
                            "ExcelPath=" + book + "\r\n行=A\r\n列=B,C\r\nPage=\r\n"
                            "データアイテム=x,平均,＜個数カウント＞,\r\nExcelを立ち上げる=Yes\r\n"
                            "input_qdt_file=" + input + "\r\nmax_memory=300\r\ninput=\r\n");
  EXPECT_EQ(evaluated.size(), 2u);

  frmParameterWdn f;
  ASSERT_TRUE(f.loadObject());
  EXPECT_EQ(f.Text1->text().toStdString(), book);
  // The grid as reloaded: C has moved from row 3 to row 2, and the count item now sits directly
  // below x.
  const std::vector<std::array<std::string, 5>> expected = {
      {"A", "B", "", "x", "平均"}, {"", "C", "", "＜個数カウント＞", ""}, {"", "", "", "", ""}};
  for (int r = 1; r <= 3; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(f.cell(r, c), expected[r - 1][c]) << r << "," << c;
  EXPECT_TRUE(f.Check1->isChecked());
  EXPECT_TRUE(f.Command4->isEnabled());
  EXPECT_TRUE(f.Combo1->isHidden());

  // "YES" in capitals ticks; "No" does not.
  for (auto [value, ticked] : {std::pair{"YES", true}, std::pair{"No", false}}) {
    // Swaps only the value of this one line, up to its line end, and leaves the rest of the saved
    // file as it was.
    std::string text = readFile(info);
    const auto at = text.find("Excelを立ち上げる=");
    text.replace(at, text.find("\r\n", at) - at, std::string("Excelを立ち上げる=") + value);
    writeFile(info, text);
    ASSERT_TRUE(f.loadObject());
    EXPECT_EQ(f.Check1->isChecked(), ticked) << value;
  }
  // A table with fewer columns than the saved items: the grid is cleared,
  // headers included, and the fill reports false.
  ColumnsServer::types = {1};
  ColumnsServer::titles = {"A"};
  EXPECT_FALSE(f.loadObject());
  EXPECT_EQ(f.rows(), 2);
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(f.cell(0, c), "");
    EXPECT_EQ(f.cell(1, c), "");
  }
}

TEST_F(PivotForm, TheCheckShowsAnErrorBoxAndOkThenWritesNothing) {
  platform::ScriptedMsgBox boxes;
  frmParameterWdn f;
  ASSERT_TRUE(f.loadObject());
  f.Text1->setText(QString::fromStdString(work + "/out.xls"));
  // The same name as row key and as column key is the fault that the check must find.
  f.setCell(1, 0, "A");
  f.setCell(1, 1, "A");
  f.setCell(1, 3, "x");
  f.Command1_Click();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "Error: 項目（A）が重複しています");
  EXPECT_EQ(boxes.shown()[0].style, platform::vbCritical);
  EXPECT_EQ(boxes.shown()[0].title, "SheetBridge");
  // The check stands before both the writing and the run, so neither has happened.
  EXPECT_FALSE(fs::exists(work + "/qelNode4.ifo"));
  EXPECT_TRUE(evaluated.empty());
  // The info file cannot be written: the message, and the form stays.
  f.setCell(1, 1, "B");
  // A folder in the file's place makes opening it for writing fail.
  fs::create_directories(work + "/qelNode4.ifo");
  f.Command1_Click();
  EXPECT_EQ(printer->lines, std::vector<std::string>{"ピボットテーブル作成: パラメータファイルを保存できませんでした"});
  // When saving fails, the run is not started either.
  EXPECT_TRUE(evaluated.empty());
}

TEST_F(PivotForm, TheFormKeepsItsSmallestSizeAndItsButtonsFollowTheEdges) {
  frmParameterWdn f;
  ASSERT_TRUE(f.loadObject());
  // Qt holds back resize events for a hidden widget, so the form must be shown before its layout
  // can follow a resize.
  f.show();
  f.resize(100, 80);
  const QSize frame = f.frameGeometry().size() - f.geometry().size();
  // The smallest size includes the window frame: 8220 / 15 = 548 pixels wide and 3795 / 15 = 253
  // high. The request for 100 by 80 is therefore raised.
  EXPECT_EQ((f.width() + frame.width()) * 15, 8220);
  EXPECT_EQ((f.height() + frame.height()) * 15, 3795);
  f.resize(700, 600);
  EXPECT_EQ(f.size(), QSize(700, 600));
  // Qt's right() is the last pixel inside, hence the + 1. The division is in whole numbers: 200 /
  // 15 is 13, so the button ends at 687, and 100 / 15 is 6, so its lower edge is at 594.
  EXPECT_EQ(f.Command2->geometry().right() + 1, 700 - 200 / 15);
  EXPECT_EQ(f.Command2->geometry().bottom() + 1, 600 - 100 / 15);
  // The buttons form a chain from the right: each is placed from the left edge of its neighbour,
  // so moving Command2 moves the other two.
  EXPECT_EQ(f.Command1->geometry().right() + 1, f.Command2->x() - 100 / 15);
  EXPECT_EQ(f.Command4->geometry().right() + 1, f.Command1->x() - 400 / 15);
  EXPECT_EQ(f.MSFlexGrid1->width(), 700);
  EXPECT_EQ(f.Command3->geometry().right() + 1, 700 - 100 / 15);
}

TEST_F(PivotForm, TheBrowserAppendsXlsAndHelpOpensTheHelpFile) {
  frmParameterWdn f;
  ASSERT_TRUE(f.loadObject());
  f.setCaption("Excelピボットテーブル作成");
  std::vector<std::string> titles;
  std::string chosen;
  // Stands in for a user who cancels, and notes the title to show that the dialog carries the
  // form's caption.
  platform::setModalResponder([&](QDialog& d) {
    titles.push_back(d.windowTitle().toStdString());
    return int(QDialog::Rejected);
  });
  // A cancelled dialog leaves the path.
  f.Text1->setText("keep.xls");
  f.cmdBrowser_Click();
  EXPECT_EQ(f.Text1->text().toStdString(), "keep.xls");
  EXPECT_EQ(titles, std::vector<std::string>{"Excelピボットテーブル作成"});
  // A chosen name keeps its own extension when it is not exactly "xls"; the
  // current path is proposed when its folder exists.
  std::string proposed;
  // The ending is compared with its case: b.xls stays, while c.XLS and d both get ".xls" added.
  for (auto [name, result] : {std::pair{"/b.xls", "/b.xls"}, std::pair{"/c.XLS", "/c.XLS.xls"},
                              std::pair{"/d", "/d.xls"}}) {
    // The name is copied into the responder as a string of its own, since the responder is called
    // later from inside cmdBrowser_Click.
    platform::setModalResponder([&, name = std::string(name)](QDialog& d) {
      // The cast to a reference throws if another kind of dialog turns up, so a wrong dialog
      // cannot pass unnoticed.
      auto& dialog = dynamic_cast<QFileDialog&>(d);
      // Read before selectFile replaces it, to get the name the form proposed by itself.
      proposed = dialog.selectedFiles().value(0).toStdString();
      dialog.selectFile(QString::fromStdString(work + name));
      return int(QDialog::Accepted);
    });
    f.cmdBrowser_Click();
    EXPECT_EQ(f.Text1->text().toStdString(), work + result);
  }
  // The last pass was offered the path that the pass before had left in the text field.
  EXPECT_EQ(proposed, work + "/c.XLS.xls");

  platform::OpenRequest asked;
  // Notes the request and reports success without opening a document.
  auto previous = platform::setDocumentOpener([&](const platform::OpenRequest& r) {
    asked = r;
    return true;
  });
  f.Command3->click();
  // Put back right after the click, because the opener writes into a local variable.
  platform::setDocumentOpener(previous);
  EXPECT_EQ(asked.path, commandFolder() + "/kobixstudioHELP.chm");
  EXPECT_EQ(asked.context, 1522);
}

TEST_F(PivotForm, TheNodeObjectReportsItsRunOnlyAndCancelLastsForTheProgram) {
  // The node object makes its form through this factory pointer. It is set back to null at the
  // end, so that no other test gets forms by accident.
  sheetbridge::makePivotForm = sheetbridge::newPivotForm;
  sheetbridge::clsPivotStart node;
  ASSERT_TRUE(loadNode(node));
  Variant dsp;
  // Loading alone gives no result: the call returns false and the array holds a single 0.
  EXPECT_FALSE(node.getResult(dsp));
  EXPECT_EQ(dsp.array().items, std::vector<Variant>{Variant(int32_t{0})});
  auto* form = dynamic_cast<frmParameterWdn*>(sheetbridge::pivotForm.get());
  // Fatal, because the pointer is used in the lines that follow.
  ASSERT_TRUE(form);
  EXPECT_EQ(form->windowTitle().toStdString(), "Excelピボットテーブル作成");

  // An incomplete form: run is false without running.
  platform::ScriptedMsgBox boxes;
  EXPECT_FALSE(node.run());
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Error: Excelファイルを入力して下さい"});
  EXPECT_TRUE(evaluated.empty());
  EXPECT_FALSE(node.runIsSucc);

  // Cancel drops the form and sets the flag; a later run makes a new form
  // from the info file (none here), and getResult stays false.
  form->Command2_Click();
  // The cancel has destroyed the form, so `form` points to nothing usable from here on.
  EXPECT_TRUE(sheetbridge::pivotCancelled);
  EXPECT_FALSE(sheetbridge::pivotForm);
  // Set to true by hand so that the false below can come only from the cancel flag, not from a run
  // that failed.
  node.runIsSucc = true;
  EXPECT_FALSE(node.getResult(dsp));
  // A new form is made for this run, but with no info file it is empty, so the entry check stops
  // it again.
  EXPECT_FALSE(node.run());
  EXPECT_TRUE(sheetbridge::pivotForm);
  Args none;
  // EndApp drops the form as well, so nothing of it is left when the test ends.
  node.invoke("EndApp", automation::CallKind::Method, none);
  EXPECT_FALSE(sheetbridge::pivotForm);
  sheetbridge::makePivotForm = nullptr;
}

TEST_F(PivotForm, TheMembersAnswerAsTheWorkbenchExpects) {
  sheetbridge::clsPivotStart node;
  // Takes its arguments by value and returns them next to the result, because the members answer
  // by writing into them.
  auto call = [&](const char* name, Args a) {
    Variant r = node.invoke(name, automation::CallKind::Method, a);
    return std::pair{r, a};
  };
  // The last argument goes in as true, so the later check shows that the member itself set it to
  // false.
  auto [in, inArgs] = call("getInputInfo", Args{Variant(), Variant(), Variant(true)});
  EXPECT_FALSE(in.toBool());
  EXPECT_EQ(inArgs[0].toLong(), 1);
  // The arrays count from 1, and the input array has room for two names although only one input is
  // reported.
  EXPECT_EQ(inArgs[1].array().lbound(), 1);
  EXPECT_EQ(inArgs[1].array().ubound(), 2);
  EXPECT_EQ(inArgs[1].array().at(1).toString(), "table");
  EXPECT_FALSE(inArgs[2].toBool());
  auto [out, outArgs] = call("getOutputInfo", Args{Variant(), Variant(), Variant(true)});
  EXPECT_FALSE(out.toBool());
  // There are no outputs, yet the array still holds one name.
  EXPECT_EQ(outArgs[0].toLong(), 0);
  EXPECT_EQ(outArgs[1].array().ubound(), 1);
  EXPECT_EQ(outArgs[1].array().at(1).toString(), "result");
  auto [icon, iconArgs] = call("getIconImageFileName", Args{Variant(), Variant(), Variant()});
  EXPECT_EQ(icon.toString(), "");
  // The icon's file name is the icon name set in SetUp with ".ico" added; it comes back in the
  // second argument, while the return value stays empty.
  EXPECT_EQ(iconArgs[1].toString(), "toXls.ico");
  auto [help, helpArgs] = call("getHelpInfo", Args{Variant(), Variant()});
  EXPECT_EQ(helpArgs[0].toString(), commandFolder() + "/kobixstudioHELP.chm");
  EXPECT_EQ(helpArgs[1].toLong(), 1522);
  // export and import do nothing, with two arguments or the workbench's five.
  for (const char* name : {"export", "import"}) {
    EXPECT_FALSE(call(name, Args{Variant("a.ifo"), Variant("/d")}).first.toBool());
    EXPECT_FALSE(call(name, Args{Variant(""), Variant("a.ifo"), Variant("/d"), Variant("c"), Variant()}).first.toBool());
  }
  EXPECT_FALSE(call("runMenu", Args{Variant("x")}).first.toBool());
  auto [menu, menuArgs] = call("getPopupMenu", Args{Variant(), Variant()});
  EXPECT_EQ(menuArgs[0].toLong(), 0);
  Args value{Variant(true)};
  // Setting the property through invoke must reach the same member that run and getResult work
  // with.
  node.invoke("runIsSucc", automation::CallKind::PropertyPut, value);
  EXPECT_TRUE(node.runIsSucc);
  // Members of the link node are not this node's.
  Args none;
  // A name the node does not know must throw, not return an empty value, so a wrong call is
  // noticed.
  EXPECT_THROW(node.invoke("make_run_Button", automation::CallKind::Method, none), std::exception);
  EXPECT_THROW(node.invoke("setExternalEditor", automation::CallKind::Method, none), std::exception);
}

}  // namespace
