// The feature-selection dialog offscreen, bound to the input table of a
// node-run server double (id, name, sales, region, score).
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "FormFixture.h"
#include "PluginHarness.h"
#include "dialogs/analysis/FeatureSelection.h"
#include "framework/DllCallRecord.h"
#include "platform/qt/FlexGrid.h"
#include "tests/framework/ExtRunSupport.h"

using namespace preptest;
using featuredlg::kCountCol;
using featuredlg::kSelectCol;

namespace {

using FeatureFormTest = preptest::FormFixture;

void click(FeatureSelection& form, int row, int col, int rowSel, Qt::KeyboardModifiers shift = Qt::NoModifier) {
  form.MSFlexGrid1->selectBlock(row, col, rowSel, col);
  form.gridMouseUp(shift);
}

}  // namespace

TEST_F(FeatureFormTest, LoadingShowsTheGridWithTheTargetInGreen) {
  FeatureSelection form;
  EXPECT_EQ(form.windowTitle(), "Feature Selection");
  EXPECT_EQ(form.txtMaxCols->text(), "1");
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  platform::FlexGrid& g = *form.MSFlexGrid1;
  EXPECT_EQ(g.Cols(), 5);
  EXPECT_EQ(g.text(0, 2), "  選択  ");
  EXPECT_EQ(g.text(2, 1), "カテゴリ");
  EXPECT_EQ(g.text(3, 1), "数値");
  EXPECT_EQ(g.CellBackColor(2, kSelectCol), QColor(0, 255, 0));
  EXPECT_EQ(form.TargetList->count(), 2);
  EXPECT_EQ(form.TargetList->currentText(), "name");
  EXPECT_EQ(form.txtMaxCols->text(), "5");
  EXPECT_EQ(g.Row(), 1);  // the first number row's selection cell
  EXPECT_EQ(g.Col(), kSelectCol);

  // A new target leaves the old row unselected and white again.
  click(form, 3, kSelectCol, 3);
  form.TargetList->setCurrentIndex(1);
  form.TargetList_Click();
  EXPECT_EQ(g.text(2, kSelectCol), "");
  EXPECT_NE(g.CellBackColor(2, kSelectCol), QColor(0, 255, 0));
  EXPECT_EQ(g.CellBackColor(4, kSelectCol), QColor(0, 255, 0));
  EXPECT_EQ(g.Row(), 3);  // the current cell is put back
  EXPECT_EQ(form.setup().flags[2], featuredlg::kOff);

  // "Backward" relabels the limit as a minimum; "全件" relabels it back.
  form.CombType->setCurrentIndex(1);
  form.CombType_Click();
  EXPECT_EQ(form.Label4->text(), "組み合わせ最小列数");
  form.CombType->setCurrentIndex(2);
  form.CombType_Click();
  EXPECT_EQ(form.Label4->text(), "組み合わせ最大列数");
}

TEST_F(FeatureFormTest, TheCountEditorKeepsNumberRowsOnly) {
  FeatureSelection form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  platform::FlexGrid& g = *form.MSFlexGrid1;
  click(form, 3, kSelectCol, 3);
  click(form, 3, kCountCol, 3);
  ASSERT_FALSE(form.Text1->isHidden());
  form.Text1->setText("4");
  click(form, 4, kSelectCol, 4);  // the next mouse-up commits first
  EXPECT_TRUE(form.Text1->isHidden());
  EXPECT_EQ(g.text(3, kCountCol), "4");
  // No editor opens over a category row; an open edit goes to the row it was
  // opened on when the next cell is clicked.
  click(form, 3, kCountCol, 3);
  form.Text1->setText("7");
  click(form, 4, kCountCol, 4);
  EXPECT_TRUE(form.Text1->isHidden());
  EXPECT_EQ(g.text(4, kCountCol), "");
  EXPECT_EQ(g.text(3, kCountCol), "7");
  // The editor's text for a category row is not kept.
  form.setup().commitCount(4, "5");
  EXPECT_EQ(form.setup().counts[4], "");
}

TEST_F(FeatureFormTest, ChecksParameterOnlyAndTheNoCategoryMessage) {
  {
    FeatureSelection form;
    form.myQelnode = &node;
    ASSERT_TRUE(form.loadObject(&input, "", infoPath, true));
    form.CombType->setCurrentIndex(1);
    form.txtMaxCols->setText("");
    click(form, 3, kSelectCol, 3);
    form.setup().counts[3] = "3";
    EXPECT_FALSE(form.run(true));
    EXPECT_EQ(boxes.texts().back(), "組み合わせ最小列数には1以上の整数を指定してください.");
    EXPECT_FALSE(exists(infoPath));
    form.txtMaxCols->setText("5");
    click(form, 4, kSelectCol, 5, Qt::ShiftModifier);  // region unselected: score stays so too
    click(form, 1, kSelectCol, 1);
    form.setup().counts[1] = "2";
    EXPECT_FALSE(form.run(true));  // parameter-only: written, nothing started
    EXPECT_EQ(server->runs, 0);
    EXPECT_EQ(form.txtMaxCols->text(), "2");
  }
  EXPECT_NE(readFile(infoPath).find("\r\n対象列名=id,2,sales,3\r\n"), std::string::npos);
  EXPECT_NE(readFile(infoPath).find("\r\n最大組み合わせ列数=2\r\n"), std::string::npos);
  // Reloaded, the dialog shows what was saved.
  FeatureSelection again;
  ASSERT_TRUE(again.loadObject(&input, "", infoPath, false));
  EXPECT_EQ(again.CombType->currentText(), "Backward");
  EXPECT_EQ(again.Label4->text(), "組み合わせ最小列数");
  EXPECT_EQ(again.MSFlexGrid1->text(3, kCountCol), "3");
  EXPECT_EQ(again.MSFlexGrid1->text(1, kSelectCol), featuredlg::kMark);

  NodeIOData numbers;
  numbers.setDataSheetP(server->addSheet(plugintest::makeSheet({"a", "b"}, {3, 2}, {{"1", "2"}})));
  FeatureSelection none;
  EXPECT_FALSE(none.loadObject(&numbers, "", infoPath, false));
  EXPECT_EQ(boxes.texts().back(), "カテゴリ変数が存在しません。");
}

TEST_F(FeatureFormTest, OkRunsTheSelectionLibrary) {
  FeatureSelection form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  click(form, 1, kSelectCol, 1);
  click(form, 3, kSelectCol, 3);
  form.setup().counts[1] = form.setup().counts[3] = "4";
  form.TargetList->setCurrentIndex(1);
  form.TargetList_Click();
  extrun::ModalDriver driver;
  EXPECT_TRUE(form.run(true));
  EXPECT_EQ(server->lastFunName, "feature_selection1");
  EXPECT_EQ(server->lastDllPath, initGS::systemCmd + "/FeatPick.dll");
  EXPECT_EQ(readFile(resultFile()).substr(0, 20), "feature_selection1,0");
  dslib::DataSheet* out = server->sheet(form.callRecord().lngArgs[0]);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->column_names(), (std::vector<std::string>{"ステップ", "列数", "選択列", "評価値", "採用"}));
}
