// The settings dialog of the spreadsheet-link node, offscreen, on workbooks
// opened in Calc.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>

#include <filesystem>

#include "framework/ServerGlobals.h"
#include "nodeservers/sheetbridge/Module1.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/clsStart.h"
#include "nodeservers/sheetbridge/gui/frmVarSelection.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Modal.h"
#include "tests/nodeservers/sheetbridge/SheetBridgeFixture.h"
#include "tests/support/WidgetFit.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;
using sheetbridge::frmVarSelection;
using sheetbridge::kMark;
using namespace sbtest;

namespace {

class SettingsForm : public SheetBridgeTest {
 protected:
  void SetUp() override {
    SheetBridgeTest::SetUp();
    ASSERT_TRUE(sheetbridge::Module1::readPropertyFile(writeProperty(commandFolder())));
    auto reader = sheetbridge::infoObject;
    automation::put(reader, "vNodeFunName", Variant("Excel"));
    automation::put(reader, "vNodeKey", Variant(int16_t{7}));
    automation::put(reader, "vNodeIconName", Variant("toXls"));
    automation::put(reader, "vNodeMemo", Variant("m"));
    // No window may wait for a person.
    platform::setModalResponder([](QDialog&) -> int {
      ADD_FAILURE() << "a dialog was shown";
      return QDialog::Rejected;
    });
  }
  void TearDown() override {
    platform::setModalResponder(nullptr);
    SheetBridgeTest::TearDown();
  }
  void click(frmVarSelection& f, int row, int col, int rowSel, int colSel, Qt::KeyboardModifiers shift = {}) {
    f.MSFlexGrid1->selectBlock(row, col, rowSel, colSel);
    f.MSFlexGrid1_MouseUp(shift);
  }
  std::vector<std::string> column(frmVarSelection& f, int col) {
    std::vector<std::string> v;
    for (int r = 1; r < f.MSFlexGrid1->Rows(); ++r) v.push_back(f.MSFlexGrid1->text(r, col));
    return v;
  }
};

TEST_F(SettingsForm, ListsTheSheetsAndTogglesMarksByClickAndShiftClick) {
  std::string book = copyBook(), info = work + "/qelNode7.ifo";
  frmVarSelection f;
  ASSERT_TRUE(f.loadObject(info, book, false));
  EXPECT_EQ(f.Text1->text().toStdString(), book);
  EXPECT_EQ(column(f, 0), (std::vector<std::string>{"In", "Out"}));
  EXPECT_EQ(f.MSFlexGrid1->text(0, 0), "　シート名　");
  EXPECT_LE(f.MSFlexGrid1->ColWidth(0), 3100);

  click(f, 1, 1, 1, 1);
  EXPECT_EQ(f.MSFlexGrid1->text(1, 1), kMark);
  click(f, 1, 1, 1, 1);
  EXPECT_EQ(f.MSFlexGrid1->text(1, 1), "");
  // A selection over both mark columns (a drag, or a click on a sheet name,
  // which selects its row) changes nothing.
  click(f, 1, 1, 1, 2);
  click(f, 1, 1, 2, 2);
  EXPECT_EQ(column(f, 1), (std::vector<std::string>{"", ""}));
  // Shift-click: the range takes the state of the current cell.
  click(f, 1, 2, 1, 2);
  click(f, 1, 2, 2, 2, Qt::ShiftModifier);
  EXPECT_EQ(column(f, 2), (std::vector<std::string>{kMark, kMark}));
  f.setCheckCell(2, 2, 1, true);
  click(f, 1, 1, 2, 1, Qt::ShiftModifier);
  EXPECT_EQ(column(f, 1), (std::vector<std::string>{"", ""}));
}

TEST_F(SettingsForm, OkWritesTheInfoFileUnderItsNewNameOrKeepsTheOldOne) {
  std::string book = copyBook("spreadsheet/book.ods", "book.ods");
  const std::string old = writeInfo("qelNode7.ifo", book, "", "", "");
  platform::ScriptedMsgBox boxes;
  {
    std::string info = old, wb;
    frmVarSelection f;
    f.loadObject(info, wb, false);
    // Nothing marked: the dialog stays and nothing is written.
    f.Command1_Click();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"入出力を最低1つを選択して下さい"});
    EXPECT_NE(f.result(), QDialog::Accepted);
    f.Text2->setText("Calc");
    f.setCheckCell(1, 1, 1, true);
    f.setCheckCell(1, 1, 2, true);
    f.Command1_Click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
  }
  const std::string saved = work + "/qelNode7.Data.ifo";
  EXPECT_EQ(readFile(saved), "## Excel接続\r\nfunction=Excel\r\nkey=7\r\nicon_name=toXls\r\nmemo=m\r\nExcelファイル=" +
                                 book + "\r\n呼出マクロ名=Calc\r\n入力名=Data\r\n出力名=Data\r\ninput_qdt_file1=\r\n"
                                 "max_memory=300\r\n");
  EXPECT_FALSE(fs::exists(old));
  EXPECT_EQ(sheetbridge::nodeIO.infoFile, saved);

  // The new name cannot be written: the old file stays as it was.
  boxes.clear();
  fs::create_directories(work + "/qelNode7.noName.ifo/x");
  const std::string before = readFile(saved);
  {
    std::string info = saved, wb;
    frmVarSelection f;
    f.loadObject(info, wb, false);
    EXPECT_EQ(f.MSFlexGrid1->text(1, 2), kMark);
    f.setCheckCell(1, 1, 2, false);
    f.Command1_Click();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Info ファイルを保存できませんでした。"});
    EXPECT_NE(f.result(), QDialog::Accepted);
  }
  EXPECT_EQ(readFile(saved), before);
  for (const auto& e : fs::directory_iterator(work))
    EXPECT_EQ(e.path().string().find(".saving"), std::string::npos) << e.path();
}

TEST_F(SettingsForm, ANodeWithoutInfoFileGetsOneSilentlyAndACancelKeepsIt) {
  const std::string book = copyBook();
  platform::ScriptedMsgBox boxes;
  sheetbridge::clsStart node;
  Args a{Variant(int32_t{0}), Variant(), Variant(true), Variant(int32_t{0}), Variant(), Variant(true),
         Variant(work + "/qelNode9.ifo"), Variant(book)};
  EXPECT_TRUE(node.invoke("getInputOutputInfo", automation::CallKind::Method, a).toBool());
  EXPECT_EQ(a[0].toLong(), 1);
  EXPECT_EQ(a[1].array().at(1).toString(), "In");
  EXPECT_EQ(a[3].toLong(), 0);
  EXPECT_FALSE(a[2].toBool());
  EXPECT_FALSE(a[5].toBool());
  EXPECT_TRUE(fs::exists(work + "/qelNode9.In.ifo"));
  EXPECT_TRUE(boxes.shown().empty());

  // Cancelled: the info file stays and its workbook exists.
  platform::setModalResponder([](QDialog&) { return int(QDialog::Rejected); });
  Args r{Variant(work + "/qelNode9.In.ifo"), Variant(), Variant(), Variant(), Variant()};
  EXPECT_TRUE(node.invoke("resetIOName", automation::CallKind::Method, r).toBool());
  EXPECT_EQ(r[3].toLong(), 1);
  EXPECT_TRUE(fs::exists(work + "/qelNode9.In.ifo"));
  EXPECT_TRUE(printer->lines.empty());
}

// The dialog with its sheets listed and marked, as the user sees it: the
// marks, the sheet names and the headers show whole in their columns, and
// no label or button is cut; the picture is kept under screenshots/.
TEST_F(SettingsForm, TheSheetsAndTheirMarksShowWhole) {
  if (!testsupport::hasJapaneseFont()) GTEST_SKIP() << "no Japanese font installed";
  std::string book = copyBook(), info = work + "/qelNode7.ifo";
  frmVarSelection f;
  f.setWindowTitle("入出力テーブル選択");
  ASSERT_TRUE(f.loadObject(info, book, false));
  f.setCheckCell(1, 1, 1, true);
  f.setCheckCell(1, 2, 2, true);
  const auto faults = testsupport::showAndCheck(&f, "link-settings");
  EXPECT_TRUE(faults.empty()) << testsupport::lines(faults);
}

}  // namespace
