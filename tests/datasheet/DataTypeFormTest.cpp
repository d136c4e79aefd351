// The column-type dialog offscreen: the guess, the attribute file read and
// written back, and the checks of OK.
#include <QComboBox>

#include <gtest/gtest.h>

#include <filesystem>

#include "datasheet/DataSheetGui.h"
#include "datasheet/dataTypeForm.h"
#include "platform/MsgBox.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Modal.h"
#include "system/Module2.h"
#include "system/ShellHooks.h"
#include "tests/support/AppWindow.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Gives each test a folder of its own, named after the test, with one small CSV in it.
// Message-window lines end up in messages, and the texts of message boxes can be read from boxes.
class DataTypeFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ensureAppWithMainWindow();
    dir = testsupport::freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The empty amount in the first row shows that a gap does not stop a column from being guessed
    // Numeric.
    writeFile(dir + "/sales.csv", "id,amount,shop\r\n1,,a\r\n2,2.5,b\r\n");
    shellHooks::hooks().prtMessage = [this](const std::string& s) { messages.push_back(s); };
  }
  // The hook captures this, so it has to go before the fixture does; a later message would
  // otherwise write into a destroyed vector.
  void TearDown() override { shellHooks::hooks().prtMessage = nullptr; }

  std::string dir;
  std::vector<std::string> messages;
  platform::ScriptedMsgBox boxes;
};

}  // namespace

TEST_F(DataTypeFormTest, GuessWritesTheAttributeFileAndDropsTheStatistics) {
  // A statistics file from before is put there so that its removal by OK can be seen.
  writeFile(dir + "/sales.sta", "1,0\r\n");
  dataTypeForm form;
  ASSERT_TRUE(form.loadFile(dir + "/sales.csv"));
  auto* g = form.grid();
  // Grid rows are 0 names, 1 types, 2 keys, 3 parents, and range values from 4 on. Column 0 holds
  // the labels, so the first CSV column is grid column 1.
  EXPECT_EQ(g->text(1, 0), "属性");
  EXPECT_EQ(g->text(1, 1), "Numeric");
  EXPECT_EQ(g->text(1, 2), "Numeric");
  EXPECT_EQ(g->text(1, 3), "Character");
  EXPECT_EQ(g->RowHeight(2), 0);  // the key row is hidden
  g->setRows(7);
  g->setText(4, 3, "a");
  g->setText(5, 3, "b");
  form.Command1_Click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(fs::exists(dir + "/sales.sta"));
  // The second line is 0 when no key is set. Each further line is name, type, parent and the range
  // values; the empty range rows add no fields.
  EXPECT_EQ(readFile(dir + "/sales.atr"),
            "3\r\n0\r\nid,Numeric,なし\r\namount,Numeric,なし\r\nshop,Character,なし,a,b\r\n");
}

TEST_F(DataTypeFormTest, KeysReadFromTheFileSurvive) {
  writeFile(dir + "/sales.atr", "3\r\n2,1\r\nid,Category,なし,x\r\namount,Numeric,id\r\nshop,Character,なし\r\n");
  dataTypeForm form;
  ASSERT_TRUE(form.loadFile(dir + "/sales.csv"));
  auto* g = form.grid();
  EXPECT_EQ(g->text(2, 1), "2");
  EXPECT_EQ(g->text(2, 2), "1");
  EXPECT_EQ(g->text(1, 1), "Category");
  EXPECT_EQ(g->text(4, 1), "x");
  EXPECT_EQ(g->text(0, 1), "id");
  // Rows 0 to 3 are fixed, row 4 holds "x" and row 5 is the empty one, which makes 6.
  EXPECT_EQ(g->Rows(), 6);  // one empty range row below the last filled one
  form.Command1_Click();
  EXPECT_EQ(readFile(dir + "/sales.atr"),
            "3\r\n2,1\r\nid,Category,なし,x\r\namount,Numeric,id\r\nshop,Character,なし\r\n");
}

TEST_F(DataTypeFormTest, OkRefusesCyclesAndDoubleKeys) {
  dataTypeForm form;
  ASSERT_TRUE(form.loadFile(dir + "/sales.csv"));
  auto* g = form.grid();
  // Grid column 2 is amount itself, so this is the shortest cycle: a column that is its own
  // parent.
  g->setText(3, 2, "amount");
  form.Command1_Click();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"この親子関係が不正です。"});
  EXPECT_FALSE(fs::exists(dir + "/sales.atr"));
  // The parent is put back first, so that the next refusal can come from the keys alone.
  g->setText(3, 2, "なし");
  g->setText(2, 1, "1");
  g->setText(2, 3, "1");
  EXPECT_FALSE(form.checkDoubleKey());
  form.Command1_Click();
  EXPECT_EQ(boxes.texts().back(), "キー番号の指定が重複しています");
  g->setText(2, 3, "2");
  form.Command1_Click();
  // The key line lists column numbers in key order: key 1 on column 1 and key 2 on column 3 give
  // "1,3". The first 8 characters are exactly the count line and the key line.
  EXPECT_EQ(readFile(dir + "/sales.atr").substr(0, 8), "3\r\n1,3\r\n");
}

TEST_F(DataTypeFormTest, RangeEditingAndUnreadableFile) {
  dataTypeForm form;
  ASSERT_TRUE(form.loadFile(dir + "/sales.csv"));
  auto* g = form.grid();
  g->setRows(7);
  g->setText(4, 1, "a");
  g->setText(5, 1, "b");
  g->selectBlock(4, 1, 4, 1);
  form.deleteRanges();  // the cell below moves up
  EXPECT_EQ(g->text(4, 1), "b");
  EXPECT_EQ(g->text(5, 1), "");

  dataTypeForm missing;
  EXPECT_FALSE(missing.loadFile(dir + "/none.csv"));
  EXPECT_EQ(messages, std::vector<std::string>{"ファイルが開けません。"});
}

TEST_F(DataTypeFormTest, ShellRoutineShowsTheDialogWithItsTitle) {
  datasheet::installDataSheetGui();
  QString caption;
  // The responder answers in place of a user and captures a local by reference, so it is reset
  // below before caption goes away.
  platform::setModalResponder([&](QDialog& d) {
    caption = d.windowTitle();
    return static_cast<int>(QDialog::Rejected);
  });
  Module2::showDataTypeForm(dir + "/sales.csv", "sales.csv");
  platform::setModalResponder(nullptr);
  EXPECT_EQ(caption, "データタイプ指定    sales.csv");
  EXPECT_FALSE(fs::exists(dir + "/sales.atr"));  // Cancl writes nothing
  // The hooks outlive the test, so the routine installed above is taken out again for the tests
  // that follow.
  shellHooks::hooks().showDataTypeForm = nullptr;
}
