// The association-rule and sequential-pattern dialogs offscreen, bound to
// the input table of a node-run server double (id, name, sales, region,
// score); runs call the real rule-mining stand-ins.
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <set>

#include "FormFixture.h"
#include "PluginHarness.h"
#include "dialogs/analysis/SequentialFrm.h"
#include "dialogs/analysis/asscForm.h"
#include "framework/DllCallRecord.h"
#include "outside/rulemine/RuleSpec.h"
#include "platform/qt/FlexGrid.h"
#include "tests/framework/ExtRunSupport.h"

using namespace preptest;

namespace {

using RuleFormTest = preptest::FormFixture;
const std::string X = ruledlg::kMark;

// Start and end are the same cell, so this only moves the selection. The tests call gridClick()
// afterwards to have the cell handled.
void clickCell(platform::FlexGrid& g, int row, int col) { g.selectBlock(row, col, row, col); }

// Sets the state on the item itself, without a mouse click, so a test can prepare ticks apart from
// the clicks it wants to examine.
void tick(asscForm& form, int index, bool on) {
  form.List1->item(index)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

std::vector<bool> ticks(asscForm& form) {
  std::vector<bool> out;
  for (int i = 0; i < form.List1->count(); ++i) out.push_back(form.List1->item(i)->checkState() == Qt::Checked);
  return out;
}

}  // namespace

TEST_F(RuleFormTest, AssocLoadsItsControls) {
  asscForm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  EXPECT_EQ(form.windowTitle(), "アソシエーション分析");
  EXPECT_EQ(form.Text1->text(), "1");
  EXPECT_EQ(form.Text2->text(), "0");
  EXPECT_EQ(form.Text3->text(), "1");
  EXPECT_EQ(form.Text4->text(), "0");
  EXPECT_EQ(form.Text5->text(), "2");
  EXPECT_EQ(form.Label5->text(), "対象列名");
  EXPECT_EQ(form.List1->count(), 5);
  EXPECT_EQ(ticks(form), std::vector<bool>(5, false));
  platform::FlexGrid& g = *form.MSFlexGrid1;
  // Row 0 is the heading, so the five input columns take rows 1 to 5 and sales is row 3. List1 has
  // no heading and counts from 0, where sales is index 2. The tests below use both countings side
  // by side.
  EXPECT_EQ(g.Rows(), 6);
  EXPECT_EQ(g.Cols(), 3);
  EXPECT_EQ(g.text(0, 2), "親子関係");
  EXPECT_EQ(g.text(3, 0), "sales");
  EXPECT_EQ(g.text(3, 2), "なし");
  EXPECT_EQ(form.Combo1->count(), 6);
  EXPECT_EQ(form.Combo2->currentText(), "列名");
  EXPECT_FALSE(form.Frame2->isVisible());
  EXPECT_FALSE(form.Combo1->isVisible());
}

TEST_F(RuleFormTest, ShiftClickAboveTheAnchorCopiesItsTick) {
  asscForm form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  // The form has to be shown before the clicks: they are aimed at the item's rectangle in the
  // list's viewport, which depends on the layout.
  form.show();
  tick(form, 3, true);
  auto click = [&](int index, Qt::KeyboardModifiers m) {
    QListWidgetItem* item = form.List1->item(index);
    QTest::mouseClick(form.List1->viewport(), Qt::LeftButton, m, form.List1->visualItemRect(item).center());
  };
  // A plain click sets the anchor and leaves the tick of row 3 as it was. The Shift click on row 1
  // then copies that tick to rows 1 to 3, although the range runs upwards.
  click(3, Qt::NoModifier);  // the anchor
  click(1, Qt::ShiftModifier);
  EXPECT_EQ(ticks(form), (std::vector<bool>{false, true, true, true, false}));
  // Shift with Ctrl is not a range: only the anchor moves.
  tick(form, 4, false);
  click(4, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(ticks(form), (std::vector<bool>{false, true, true, true, false}));
  // Rows 2 to 4 take the empty tick of the anchor, so 2 and 3 lose theirs, while row 1 lies
  // outside the range and keeps its own.
  click(2, Qt::ShiftModifier);  // from 4 (unticked) to 2
  EXPECT_EQ(ticks(form), (std::vector<bool>{false, true, false, false, false}));
}

TEST_F(RuleFormTest, KeyCellsToggleAndTheParentEditorCommitsOnEveryExit) {
  asscForm form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  form.show();
  form.TabStrip1->setCurrentIndex(1);
  EXPECT_TRUE(form.Frame2->isVisible());
  EXPECT_FALSE(form.Frame1->isVisible());
  platform::FlexGrid& g = *form.MSFlexGrid1;
  clickCell(g, 2, 1);
  // gridClick() works on the selected cell: the first call writes the mark and the second takes it
  // away, so an even number of clicks leaves the cell as it began.
  form.gridClick();
  EXPECT_EQ(g.text(2, 1), X);
  form.gridClick();
  EXPECT_EQ(g.text(2, 1), "");
  // A block selection does nothing.
  g.selectBlock(2, 1, 3, 1);
  form.gridClick();
  EXPECT_EQ(g.text(2, 1), "");

  // Each way of leaving the editor has a name for the failure message and an action. The actions
  // capture by reference and work on the form above, so they must not outlive this test.
  const std::vector<std::pair<std::string, std::function<void()>>> exits = {
      {"leave cell", [&] { g.onLeaveCell(); }},
      {"scroll", [&] { g.onScroll(); }},
      {"focus loss",
       [&] {
         // The event is sent straight to Combo1, so this case does not depend on the window really
         // having the focus.
         QFocusEvent out(QEvent::FocusOut);
         QCoreApplication::sendEvent(form.Combo1, &out);
       }},
      {"first tab", [&] { form.TabStrip1->setCurrentIndex(0); }},
  };
  // Every exit edits a row of its own, 1 to 4, so a value committed by an earlier exit cannot
  // satisfy the check of a later one.
  int row = 1;
  for (const auto& [name, leave] : exits) {
    form.TabStrip1->setCurrentIndex(1);
    clickCell(g, row, 2);
    form.gridClick();
    ASSERT_TRUE(form.Combo1->isVisible()) << name;
    form.Combo1->setCurrentIndex(form.Combo1->findText("region"));
    // Until now the choice stands only in the combo box. Leaving has to do two things: copy it
    // into the cell where the edit began and hide the box.
    leave();
    EXPECT_FALSE(form.Combo1->isVisible()) << name;
    EXPECT_EQ(g.text(row, 2), "region") << name;
    ++row;
  }
}

TEST_F(RuleFormTest, ClosedUnrunWritesTheCancelRecord) {
  {
    asscForm form;
    ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
    form.show();
    form.close();
    // Closing without a run writes the window title and 2, whereas a finished run writes the
    // function name and 0, as in "assoc,0".
    EXPECT_EQ(readFile(resultFile()), "アソシエーション分析,2\r\n");
  }
  // Both dialogs write to the same path, so the old record is removed to show that the second one
  // comes from seq.
  std::filesystem::remove(resultFile());
  SequentialFrm seq;
  ASSERT_TRUE(seq.loadObject(&input, "", infoPath, false));
  seq.show();
  seq.close();
  EXPECT_EQ(readFile(resultFile()), "時系列アソシエーション分析,2\r\n");
}

TEST_F(RuleFormTest, AssocRunsAlsoInParameterSettingMode) {
  asscForm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, true));
  tick(form, 2, true);  // sales is real
  tick(form, 1, true);
  // The refused run names the real column and unticks it, while the tick on name stays. The next
  // run can therefore go ahead without any change to the list.
  EXPECT_FALSE(form.run(true));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"実数列(sales)は対象列に出来ません。"}));
  EXPECT_EQ(ticks(form), (std::vector<bool>{false, true, false, false, false}));
  // The run also rewrites the field in its short form, 50.0 becoming 50.
  form.Text1->setText("50.0");
  // Declared in the test's own scope so that it is alive during the run that goes through; the
  // refused run above needed none.
  extrun::ModalDriver driver;
  EXPECT_TRUE(form.run(true));
  EXPECT_EQ(form.Text1->text(), "50");
  EXPECT_EQ(server->lastFunName, "assoc");
  EXPECT_EQ(server->lastDllPath, initGS::systemCmd + "/RuleMiner.dll");
  // The call is handed the path of the parameter file. Although loadObject was told true here, the
  // call really starts, unlike that of the sequential dialog in the same mode.
  EXPECT_EQ(form.callRecord().strArg1, infoPath);
  EXPECT_TRUE(form.state().started);
  EXPECT_EQ(readFile(resultFile()).substr(0, 7), "assoc,0");
}

TEST_F(RuleFormTest, SequentialGridRolesAndParameterSettingMode) {
  SequentialFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, true));
  form.show();
  platform::FlexGrid& g = *form.MSFlexGrid1;
  EXPECT_EQ(form.windowTitle(), "時系列アソシエーション分析");
  EXPECT_EQ(g.Cols(), 5);
  // At 96 dpi a pixel is 15 twips, so 700 twips falls between 46 and 47 pixels, which are 690 and
  // 705. The tolerance is that one pixel.
  EXPECT_NEAR(g.ColWidth(1), 700, 15);  // twips through whole pixels
  EXPECT_NEAR(g.ColWidth(4), 1500, 15);
  EXPECT_EQ(form.Text1->text(), "0");
  EXPECT_EQ(form.Combo2->currentText(), "列番号");
  // Calling this again for the same cell takes the mark away, which is how the test undoes a role
  // further down.
  auto mark = [&](int row, int col) {
    clickCell(g, row, col);
    form.gridClick();
  };
  mark(2, 1);  // name: target
  mark(1, 2);  // id: time
  mark(5, 3);  // score (real): key
  // The order of the steps matters, since each refusal changes or keeps the state the next one
  // needs. Here the form clears the real column's key mark itself, so the same call repeated finds
  // no key at all.
  EXPECT_FALSE(form.run(true));
  EXPECT_EQ(boxes.texts().back(), "実数列はキー列に出来ません。");
  EXPECT_EQ(g.text(5, 3), "");
  EXPECT_FALSE(form.run(true));
  EXPECT_EQ(boxes.texts().back(), "キー列が設定されていません.");
  mark(2, 2);  // name: target and time
  mark(4, 3);  // region: key
  EXPECT_FALSE(form.run(true));
  EXPECT_EQ(boxes.texts().back(), "同一の列を対象列・時系列・キー列に指定することはできません.");
  // Takes the time mark off name again. What remains is a valid choice: name as target, id as time
  // and region as key.
  mark(2, 2);
  // The parent editor on column 4.
  clickCell(g, 2, 4);
  form.gridClick();
  ASSERT_TRUE(form.Combo1->isVisible());
  form.Combo1->setCurrentIndex(form.Combo1->findText("region"));
  g.onLeaveCell();
  EXPECT_EQ(g.text(2, 4), "region");
  // region is now the parent of name but is not a target itself, and that is enough to refuse the
  // run.
  EXPECT_FALSE(form.run(true));
  EXPECT_EQ(boxes.texts().back(), "対象列に選択されていない列が親子関係の指定に現れています.");
  clickCell(g, 2, 4);
  form.gridClick();
  // The first entry undoes the parent. This time scrolling commits it, where the edit before was
  // committed by leaving the cell.
  form.Combo1->setCurrentIndex(0);
  g.onScroll();
  // In parameter-setting mode the file is written and nothing starts.
  EXPECT_TRUE(form.run(true));
  EXPECT_EQ(server->runs, 0);
  EXPECT_FALSE(form.state().started);
  EXPECT_NE(readFile(infoPath).find("対象列名=name\r\n時系列名=id\r\nキー列名=region\r\n"), std::string::npos);
}

TEST_F(RuleFormTest, AnUnwritableParameterFileStartsNothing) {
  asscForm a;
  a.myQelnode = &node;
  // The folder does not exist, so the file cannot be created. Loading still succeeds, and only the
  // run has to notice.
  ASSERT_TRUE(a.loadObject(&input, "", root + "/no-such-folder/qelNode3.out.ifo", false));
  tick(a, 1, true);
  EXPECT_FALSE(a.run(true));
  SequentialFrm q;
  q.myQelnode = &node;
  ASSERT_TRUE(q.loadObject(&input, "", root + "/no-such-folder/qelNode3.out.ifo", false));
  // These are the roles the test above ends with: name as target, id as time, region as key. The
  // choice is thus valid and the path is the only ground for refusing.
  for (auto [row, col] : {std::pair{2, 1}, {1, 2}, {4, 3}}) {
    clickCell(*q.MSFlexGrid1, row, col);
    q.gridClick();
  }
  EXPECT_FALSE(q.run(true));
  EXPECT_EQ(server->runs, 0);
  EXPECT_FALSE(a.state().started || q.state().started);
  // One message for each form, so neither refusal is silent.
  EXPECT_EQ(boxes.texts().size(), 2u);
}

TEST_F(RuleFormTest, ReloadRestoresTheSavedChoices) {
  {
    asscForm form;
    form.myQelnode = &node;
    ASSERT_TRUE(form.loadObject(&input, "", infoPath, true));
    tick(form, 1, true);
    tick(form, 3, true);
    form.Text2->setText("30");
    form.Combo2->setCurrentIndex(0);
    extrun::ModalDriver driver;
    ASSERT_TRUE(form.run(true));
  }
  // The first form is gone by now. The second gets a newly added sheet and the same infoPath, from
  // which the saved ticks and texts come back.
  handle = addSalesSheet();
  input.setDataSheetP(handle);
  asscForm again;
  ASSERT_TRUE(again.loadObject(&input, "", infoPath, true));
  EXPECT_EQ(ticks(again), (std::vector<bool>{false, true, false, true, false}));
  EXPECT_EQ(again.Text2->text(), "30");
  EXPECT_EQ(again.Combo2->currentText(), "なし");
}

namespace {

// EXPECT is used because ASSERT cannot stand in a function that returns a value. On failure the
// test is marked as failed and the caller gets whatever was read so far.
std::vector<std::string> texts(dslib::DataSheet& sheet, const std::string& column) {
  std::vector<std::string> out;
  EXPECT_TRUE(rulemine::columnTexts(sheet, column, out));
  return out;
}

}  // namespace

TEST_F(RuleFormTest, AssociationNodeGivesItsRuleTable) {
  // Baskets 1 {bread, milk}, 2 {milk, eggs}, 3 {bread, eggs}, 4 {bread, milk}.
  input.setDataSheetP(server->addSheet(plugintest::makeSheet(
      {"basket", "item"}, {2, 1},
      {{"1", "bread"}, {"2", "milk"}, {"1", "milk"}, {"3", "bread"}, {"2", "eggs"}, {"3", "eggs"}, {"4", "milk"},
       {"4", "bread"}})));
  // The rows of a basket are not adjacent in this sheet: basket 1 stands in the first and third
  // rows. They have to be gathered by key and not by neighbourhood.
  asscForm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  // List index 1 makes item the target, and grid row 1 makes basket the key.
  tick(form, 1, true);
  clickCell(*form.MSFlexGrid1, 1, 1);
  form.gridClick();
  // Bread and milk occur together in 2 of 4 baskets, 50%, and each other pair in 1 of 4, 25%. A
  // bound of 30 leaves one pair, hence two rules, one in each direction.
  form.Text1->setText("30");
  form.Text3->setText("0");
  extrun::ModalDriver driver;
  ASSERT_TRUE(form.run(true));
  ASSERT_EQ(readFile(resultFile()).substr(0, 7), "assoc,0");
  // The first long argument of the call record is the handle of the result sheet, which is looked
  // up on the server double.
  dslib::DataSheet* rules = server->sheet(form.callRecord().lngArgs[0]);
  ASSERT_NE(rules, nullptr);
  EXPECT_EQ(rules->column_names(),
            (std::vector<std::string>{"前提", "結論", "サポート(%)", "信頼度(%)", "Lift", "Conviction"}));
  // bread and milk share two baskets of four; each is in three.
  std::vector<std::string> premise = texts(*rules, "前提"), conclusion = texts(*rules, "結論");
  ASSERT_EQ(premise.size(), 2u);
  // Compared as a set, so the order of the two rules is left open. The values of row 0 hold for
  // either rule, because bread and milk are equally frequent.
  EXPECT_EQ(std::set<std::string>(premise.begin(), premise.end()), (std::set<std::string>{"item-bread", "item-milk"}));
  double v = 0;
  ASSERT_TRUE(rules->get_real_cell(0, 2, &v));
  EXPECT_DOUBLE_EQ(v, 50);
  ASSERT_TRUE(rules->get_real_cell(0, 3, &v));
  // Confidence is 2 shared baskets out of 3, so 66.7%. Lift is 0.5 / (0.75 * 0.75), about 0.889,
  // and conviction is (1 - 0.75) / (1 - 2/3) = 0.75. Both lie below 1, as the two items meet less
  // often than chance would give.
  EXPECT_NEAR(v, 200.0 / 3, 1e-9);
  ASSERT_TRUE(rules->get_real_cell(0, 4, &v));
  EXPECT_NEAR(v, 0.5 / 0.5625, 1e-12);
  ASSERT_TRUE(rules->get_real_cell(0, 5, &v));
  EXPECT_NEAR(v, 0.75, 1e-12);
}

TEST_F(RuleFormTest, SequentialNodeGivesItsRuleTable) {
  // The classic customer sequences: (30)(90); (10 20)(30)(40 60 70); (30 50 70); (30)(40 70)(90); (90).
  const std::vector<std::vector<std::vector<int>>> customers = {
      {{30}, {90}}, {{10, 20}, {30}, {40, 60, 70}}, {{30, 50, 70}}, {{30}, {40, 70}, {90}}, {{90}}};
  plugintest::Rows rows;
  // Makes one row per item, with customer and day counted from 1. Customer 2 gives six rows, from
  // (2, 1, 10) to (2, 3, 70); items bought together share a day.
  for (size_t c = 0; c < customers.size(); ++c)
    for (size_t d = 0; d < customers[c].size(); ++d)
      for (int item : customers[c][d]) rows.push_back({std::to_string(c + 1), std::to_string(d + 1), std::to_string(item)});
  input.setDataSheetP(server->addSheet(plugintest::makeSheet({"customer", "day", "item"}, {2, 2, 2}, rows)));
  SequentialFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  // item is the target, day the time and customer the key.
  for (auto [row, col] : {std::pair{3, 1}, {2, 2}, {1, 3}}) {
    clickCell(*form.MSFlexGrid1, row, col);
    form.gridClick();
  }
  // One customer of five is 20% and two are 40%, so with 25 a sequence needs at least two
  // customers.
  form.Text1->setText("25");
  form.Text2->setText("3");
  extrun::ModalDriver driver;
  ASSERT_TRUE(form.run(true));
  ASSERT_EQ(readFile(resultFile()).substr(0, 12), "sequential,0");
  dslib::DataSheet* rules = server->sheet(form.callRecord().lngArgs[0]);
  ASSERT_NE(rules, nullptr);
  const auto premise = texts(*rules, "前提"), conclusion = texts(*rules, "結論");
  // 90 follows 30 for customers 1 and 4; 40, 70 and the two together follow it for customers 2 and
  // 4. Customer 3 has 30 and 70 on one day, which is no sequence. Items read 3-30, column number
  // and value, because this dialog starts with 列番号; the association dialog starts with 列名 and
  // gives item-bread.
  EXPECT_EQ(premise, std::vector<std::string>(4, "(3-30)"));
  EXPECT_EQ(std::set<std::string>(conclusion.begin(), conclusion.end()),
            (std::set<std::string>{"(3-40)", "(3-70)", "(3-90)", "(3-40,3-70)"}));
}
