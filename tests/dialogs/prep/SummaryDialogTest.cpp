// The summary dialog: its result-form rules, checks, parameter file and
// restores without a window, and the dialog offscreen running StatSummary's
// dsSummary1 through a node-run server double.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>

#include "FormFixture.h"
#include "dialogs/prep/SummaryForm.h"
#include "dialogs/prep/SummaryParams.h"
#include "model/clsInfoReader.h"
#include "framework/DllCallRecord.h"
#include "tests/framework/ExtRunSupport.h"

using namespace preptest;
using summarydlg::Choice;

namespace {

// Adds nothing to FormFixture and only gives these tests their suite name.
class SummaryDialogTest : public FormFixture {};

// id integer, name string, sales real, region string, score real.
Choice choiceOf(const std::string& method, std::vector<bool> keys, std::vector<bool> targets,
                std::vector<std::string> stats = {}) {
  Choice c;
  c.method = method;
  c.keys = std::move(keys);
  c.targets = std::move(targets);
  // Each name is turned into its position in kStatistics, which is the index of its flag. A name
  // must therefore be spelled exactly as it is there.
  for (const auto& s : stats)
    c.statistics[std::find(summarydlg::kStatistics.begin(), summarydlg::kStatistics.end(), s) -
                 summarydlg::kStatistics.begin()] = true;
  return c;
}

}  // namespace

TEST_F(SummaryDialogTest, TheFiveChecks) {
  // Keys and targets carry one flag per table column, so {0, 0, 1, 0, 0} stands for sales.
  const std::vector<bool> none(5, false);
  // The first five cases each trigger one refusal. Where several columns offend, the first is
  // named: name and region are both string targets of 平均, and the message speaks of name.
  struct Case {
    Choice choice;
    std::string message;
  } cases[] = {
      {choiceOf("項目カウンタ", none, none), "集計対象列が選択されていません。"},
      {choiceOf("サマリ", none, {0, 0, 1, 0, 0}), "集計情報を選択してください。"},
      {choiceOf("項目カウンタ", {0, 0, 1, 0, 0}, {1, 0, 0, 0, 0}), "実数列（sales）を集計キー列として指定することができません。"},
      {choiceOf("サマリ", none, {0, 1, 0, 1, 0}, {"件数", "平均"}),
       "文字列（name）を「件数」、「項目数」以外のサマリの対象列として指定することができません。"},
      {choiceOf("項目カウンタ", none, {0, 0, 0, 0, 1}), "実数列（score）をカウンタの対象列として指定することができません。"},
      // Accepted: a string target with counts only, integer and string counter targets.
      {choiceOf("サマリ", none, {0, 1, 0, 0, 0}, {"件数", "項目数", "件数割合"}), ""},
      {choiceOf("項目カウンタ", {0, 1, 0, 0, 0}, {1, 0, 0, 1, 0}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(summarydlg::check(c.choice, salesTable()), c.message) << c.message;
  EXPECT_EQ(summarydlg::entryText("sales", 3), "sales<実数>");
  EXPECT_EQ(summarydlg::entryText("name", 1), "name<文字>");
}

TEST_F(SummaryDialogTest, ResultFormsExcludeAndNameEachOther) {
  using summarydlg::Forms;
  // The flags stand in the order リスト, マトリックス, 合, 横, 縦, as the expected values below show.
  Forms f = summarydlg::kDefaultForms;
  summarydlg::tick(f, summarydlg::kMatrix);
  summarydlg::tick(f, summarydlg::kSum);  // unticks マトリックス
  EXPECT_EQ(f, (Forms{false, false, true, false, false}));
  summarydlg::tick(f, summarydlg::kYoko);
  EXPECT_EQ(summarydlg::formValue(f), "合+横");
  summarydlg::tick(f, summarydlg::kTate);
  // 横 was ticked before 縦, but the text has its own fixed order.
  EXPECT_EQ(summarydlg::formValue(f), "合+縦+横");
  summarydlg::tick(f, summarydlg::kList);
  // リスト does not combine with the others: ticking it clears them and leaves the default.
  EXPECT_EQ(f, summarydlg::kDefaultForms);
  Forms tate = {true, true, false, false, false};
  tate[summarydlg::kList] = false;
  // マトリックス stays ticked beside 縦, although ticking 合 would have cleared it.
  summarydlg::tick(tate, summarydlg::kTate);  // unticks リスト only
  EXPECT_EQ(tate, (Forms{false, true, false, false, true}));
  // With nothing ticked there is no value at all, and for that the file writer leaves the 結果形式
  // line out.
  EXPECT_EQ(summarydlg::formValue(Forms{}), std::nullopt);
  EXPECT_EQ(summarydlg::formsOf("合+横"), (Forms{false, false, true, true, false}));
  // An unknown text falls back to the default forms.
  EXPECT_EQ(summarydlg::formsOf("何か"), summarydlg::kDefaultForms);

  std::vector<bool> t = {false, false, true, false, false, false};
  // The range includes both ends, so entries 2 to 5 are ticked afterwards.
  summarydlg::tickRange(t, 2, 5);  // pressed entry 2, Shift-released on 5
  EXPECT_EQ(t, (std::vector<bool>{false, false, true, true, true, true}));
  // Entry 1 is not ticked, and a range from it back to 0 leaves the flags as they were.
  summarydlg::tickRange(t, 1, 0);
  EXPECT_EQ(t, (std::vector<bool>{false, false, true, true, true, true}));
}

TEST_F(SummaryDialogTest, ParameterFilesWriteAndRestore) {
  Choice c = choiceOf("項目カウンタ", {0, 1, 0, 0, 0}, {0, 0, 0, 1, 0});
  c.forms = {false, false, true, true, false};
  summarydlg::writeParameterFile(infoPath, &node, c, salesTable());
  EXPECT_EQ(readFile(infoPath),
            "## Summary\r\nfunction=サンプリング\r\nkey=3\r\nicon_name=抽出\r\nmemo=月次\r\n集計方法=項目カウンタ\r\n"
            "集計キー列名=name\r\n集計対象列名=region\r\n結果形式=合+横\r\ninput_qdt_file=/data/in.qdt\r\n"
            "max_memory=512\r\ninput=name,1,region,1\r\n");
  Choice back;
  // back starts as an empty Choice, so the forms, keys and targets compared below come from the
  // file.
  summarydlg::restoreSaved(back, infoPath, salesTable());
  EXPECT_EQ(back.forms, c.forms);
  EXPECT_EQ(back.keys, c.keys);
  EXPECT_EQ(back.targets, c.targets);

  // No box ticked: no "結果形式" line, and the restore shows リスト alone.
  c.forms = {};
  summarydlg::writeParameterFile(infoPath, &node, c, salesTable());
  EXPECT_EQ(readFile(infoPath).find("結果形式"), std::string::npos);
  // back still holds 合+横 from the restore before. Getting the default shows that a file without
  // the line resets the forms and does not leave the old ones standing.
  summarydlg::restoreSaved(back, infoPath, salesTable());
  EXPECT_EQ(back.forms, summarydlg::kDefaultForms);

  Choice s = choiceOf("サマリ", {0, 0, 0, 1, 0}, {1, 0, 1, 0, 0}, {"平均", "3Q"});
  summarydlg::writeParameterFile(infoPath, &node, s, salesTable());
  // サマリ adds the サマリ項目 line directly behind the method. Only this stretch of the file is compared,
  // so it pins these lines and their order but not the header.
  EXPECT_NE(readFile(infoPath).find("集計方法=サマリ\r\nサマリ項目=平均,3Q\r\n集計キー列名=region\r\n"
                                    "集計対象列名=id,sales\r\n結果形式=リスト\r\n"),
            std::string::npos);
  summarydlg::restoreSaved(back, infoPath, salesTable());
  EXPECT_EQ(back.method, "サマリ");
  EXPECT_EQ(back.statistics, s.statistics);
  EXPECT_EQ(back.targets, s.targets);

  // The older layout: method 1 with its statistic flags, key and target flags.
  writeFile(infoPath,
            "5\r\nid,2\r\nname,1\r\nsales,3\r\nregion,1\r\nscore,3\r\n0\r\n1\r\n1,1,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
            "0,1,0,0,0\r\n0,0,1,0,0\r\n");
  // In this layout the method is a number, followed by 15 statistic flags, five key flags and five
  // target flags.
  summarydlg::restoreSaved(back, infoPath, salesTable());
  EXPECT_EQ(back.method, "サマリ");
  // The first two flags are 合計 and 平均, as the listing below names them.
  EXPECT_TRUE(back.statistics[0] && back.statistics[1] && !back.statistics[2]);
  EXPECT_EQ(back.keys, (std::vector<bool>{0, 1, 0, 0, 0}));
  const std::string list = root + "/list.txt";
  const int16_t fn = clsInfoReader::open_output_info_file(list);
  // The flags are turned back into names: key flag 2 of five gives name, target flag 3 gives
  // sales.
  ASSERT_TRUE(summarydlg::makeScriptOptions(fn, &node, infoPath));
  clsInfoReader::close_info_file(fn);
  EXPECT_EQ(readFile(list),
            "---------- KobixStudio Parameter List ----------\r\nfunction=集計\r\nSeqNo=3\r\nIcon_Name=抽出\r\n"
            "集計方法=サマリ\r\nサマリ項目=合計,平均\r\n集計キー列名=name\r\n集計対象列名=sales\r\n");
}

TEST_F(SummaryDialogTest, TheWindowShowsTheListsAndTicksRanges) {
  SummaryForm form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  form.show();
  ASSERT_EQ(form.List1->count(), 5);
  EXPECT_EQ(form.List1->item(2)->text(), "sales<実数>");
  EXPECT_TRUE(form.chkList->isChecked());
  EXPECT_FALSE(form.List3->isVisible());
  // setChecked emits toggled but not clicked, so the exclusion rules have to act on the change of
  // state for the boxes to follow here.
  form.chkMatrix->setChecked(true);
  EXPECT_FALSE(form.chkList->isChecked());
  form.chkSum->setChecked(true);
  EXPECT_FALSE(form.chkMatrix->isChecked());
  form.chkTate->setChecked(true);
  // 縦 goes together with 合, so this tick clears nothing.
  EXPECT_TRUE(form.chkSum->isChecked());

  form.Combo1->setCurrentIndex(1);
  // setCurrentIndex does not emit the signal for a user's choice, so the handler is called by
  // hand. Entry 1 is the method with statistics: their list appears and Frame1 is hidden.
  form.Combo1_Click();
  EXPECT_TRUE(form.List3->isVisible());
  EXPECT_FALSE(form.Frame1->isVisible());
  EXPECT_EQ(form.List3->count(), 15);

  form.List2->item(1)->setCheckState(Qt::Checked);
  // A plain release on entry 1 sets the start of the range, and the release with Shift on entry 3
  // then ticks everything from there. The order of the two calls matters.
  form.List_MouseUp(form.List2, 1, false);
  form.List_MouseUp(form.List2, 3, true);
  EXPECT_EQ(form.choice().targets, (std::vector<bool>{0, 1, 1, 1, 0}));
}

TEST_F(SummaryDialogTest, RunsSummariseThroughTheLibrary) {
  // For east the sales are 1.5 times the odd ids up to 99. The ids add up to 2500, which gives a
  // sum of 3750, an average of 75 over 50 rows, and 1.5 and 148.5 as the ends. The even ids of
  // west add up to 2450, which gives 3675 and 73.5.
  struct Case {
    Choice choice;
    std::vector<std::string> names;
    plugintest::Rows first;
  } cases[] = {
      // sales = 1.5 i; region east for odd ids.
      {choiceOf("サマリ", {0, 0, 0, 1, 0}, {0, 0, 1, 0, 0}, {"合計", "平均", "最小", "最大", "件数", "件数割合"}),
       {"region.Key", "キー毎件数", "sales.合計", "sales.平均", "sales.最小", "sales.最大", "sales.件数", "sales.件数割合"},
       {{"east", "50", "3750", "75", "1.5", "148.5", "50", "50"}, {"west", "50", "3675", "73.5", "0", "147", "50", "50"}}},
      {choiceOf("項目カウンタ", {0, 0, 0, 1, 0}, {0, 1, 0, 0, 0}),
       {"region.Key", "name", "件数"},
       {{"east", "n0", "7"}}},
  };
  for (const auto& c : cases) {
    SummaryForm form;
    form.myQelnode = &node;
    // Each pass needs a new sheet, because a run takes the input sheet over.
    input.setDataSheetP(addSalesSheet());
    ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
    // Set after loadObject, which fills the form from infoPath; in the second pass the choice must
    // replace what the first one saved there.
    form.setChoice(c.choice);
    extrun::ModalDriver driver;
    EXPECT_TRUE(form.run(true));
    EXPECT_EQ(server->lastFunName, "dsSummary1");
    // Twelve characters cover the function name, the comma and the first digit of the result.
    EXPECT_EQ(readFile(resultFile()).substr(0, 12), "dsSummary1,0");
    dslib::DataSheet* out = server->sheet(form.callRecord().lngArgs[0]);
    ASSERT_NE(out, nullptr);
    out->reopen();
    // A key column gets the ending .Key, and each statistic becomes a column named after its
    // target and itself.
    EXPECT_EQ(out->column_names(), c.names);
    const plugintest::Rows cells = plugintest::cells(*out);
    // Only the rows given in the case are compared, so the counter case checks just its first row.
    // at throws when the output has fewer rows than expected.
    for (size_t r = 0; r < c.first.size(); ++r) EXPECT_EQ(cells.at(r), c.first[r]) << c.names.back();
  }
}
