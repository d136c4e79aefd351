// The interactive-rule dialog: its lists and files without windows, and the
// dialog offscreen over a small table in the node-run server double, whose
// steps run the real interactive-rule plug-in and whose "Exit" runs the real
// script engine.
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <memory>

#include "FormFixture.h"
#include "PluginHarness.h"
#include "dialogs/analysis/IntRuleFrm.h"
#include "dialogs/analysis/MyList.h"
#include "execution/RunServices.h"
#include "model/DataFormatLink.h"
#include "model/clsInfoReader.h"
#include "framework/DllCallRecord.h"
#include "platform/TextConvert.h"
#include "system/RunResult.h"
#include "framework/gui/PrgrssForm.h"
#include "platform/Encoding.h"
#include "platform/qt/FlexGrid.h"
#include "tests/support/WidgetFit.h"

using namespace preptest;
using intrule::Conclusion;

namespace {

using Strings = std::vector<std::string>;

// ---- Lists and files without windows --------------------------------------------

TEST(IntRuleLists, ParentListsAndLoops) {
  // Positions in the list count from 1, so A with the parent B gives 2. A column without a parent
  // gives 0, as does one whose parent names no column. An unticked column gives -1 even when a
  // parent is set for it.
  const Strings names{"A", "B", "C"};
  const std::vector<bool> all{true, true, true};
  struct Case {
    const char* what;
    Strings parents;
    std::vector<bool> ticked;
    std::string list;  // "" = loop
  } cases[] = {
      {"no parents", {"なし", "なし", "なし"}, all, "0,0,0"},
      {"chain A -> B -> none", {"B", "なし", "なし"}, all, "2,0,0"},
      {"unticked column with a parent", {"B", "なし", "A"}, {true, true, false}, "2,0,-1"},
      {"two columns name each other", {"B", "A", "なし"}, all, ""},
      {"a column is its own parent", {"なし", "なし", "C"}, all, ""},
      {"a loop not through the column", {"B", "C", "B"}, all, ""},
      {"a name of no column ends the chain", {"X", "A", "なし"}, all, "0,1,0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(intrule::parentList(c.parents, names, c.ticked), c.list);
    // The two functions must agree: the list is empty for exactly the parents that
    // parentsWithoutLoop refuses. For B, C, B the chain from A runs A, B, C, B, a loop that does
    // not come back to A and still has to be found.
    EXPECT_EQ(intrule::parentsWithoutLoop(c.parents, names), !c.list.empty());
  }
  EXPECT_FALSE(intrule::parentsWithoutLoop({"なし"}, names));  // lengths differ
}

// The expected lines stand in a fixed order: input, result, parents, keys, support, three values
// left at 0 here, count, premises, conclusions, work memory. The form tests below read the
// premises back at index 9, so a moved line breaks them too.
TEST(IntRuleLists, TheTwelveLinesOfAStep) {
  const Strings names{"A", "B", "C", "D", "E"};
  intrule::StepFile f;
  f.inputFile = "/w/in.qdt";
  f.resultFile = "/w/qelNode3.out.txt";
  // B is unticked, so its parent A is dropped and it becomes -1; the parent of E is C, the third
  // column, which gives 0,-1,0,0,3.
  f.parents = intrule::parentList({"なし", "A", "なし", "なし", "C"}, names, {true, false, true, true, true});
  f.keys = intrule::keyColumnList({false, true, false, false, true});
  f.support = "5";
  // An empty count is written as 1000, the ninth line expected below.
  f.count = "";  // an empty "選び出す数"
  // The number is how many items to take from the front: with 2, the item 2-y is left out and the
  // line reads 3,a,1,x.
  f.premises = intrule::premiseList({"3-a", "1-x", "2-y"}, 2);
  // The wholly empty pair is skipped, while D and E become their positions 4 and 5. The result is
  // an optional that is read directly here, because no pair is half filled.
  f.conclusions = intrule::makeConclusionList(names, {{"D", "p"}, {"", ""}, {"E", "q"}})->list;
  f.workMemory = 512;
  EXPECT_EQ(intrule::stepFileLines(f), (Strings{"/w/in.qdt", "/w/qelNode3.out.txt", "0,-1,0,0,3", "2,5", "5", "0",
                                                "0", "0", "1000", "3,a,1,x", "4,p,5,q", "512"}));
  // No key gives the text 0, whereas no premise gives an empty line.
  EXPECT_EQ(intrule::keyColumnList({false, false}), "0");
  EXPECT_EQ(intrule::premiseList({"3-a"}, 0), "");
  // The item splits at its first dash, so a value may hold dashes itself; text without a dash
  // gives an empty pair.
  EXPECT_EQ(intrule::stepItemToPair("7-a-b"), "7,a-b");
  EXPECT_EQ(intrule::stepItemToPair("ab"), "");
  // A column without an item makes the whole list invalid, unlike the empty pair above.
  EXPECT_FALSE(intrule::makeConclusionList(names, {{"D", ""}}).has_value());
}

TEST(IntRuleLists, RuleLinesAndTheRuleChain) {
  // The order of the names matters: the 3 in the rule line stands for A and the 1 for B.
  const Strings names{"B", "X", "A"};
  // The last four fields are the figures and the ones before them are premise pairs. The
  // conclusion whose column is a single space counts as empty and leaves no stray plus sign.
  EXPECT_EQ(intrule::formatRuleLine("3,a,1,x,80.0000,12.5000,1.2000,1.1000", names,
                                    {{"C", "p"}, {" ", ""}, {"D", "q"}}),
            "A-a+B-x,C-p+D-q,80.0000,12.5000,1.2000,1.1000");

  // A list holds its rows, headings first, and then the item chosen in it, which becomes a premise
  // of the lists after it.
  intrule::StepList one{{{"前提", "信頼度(%)", "サポート(%)", "Lift", "Conviction"},
                         {"3-a", "80", "10", "1.2", "1.1"},
                         {"1-b", "70", "", "1.0", "1.0"}},  // incomplete: left out
                        "3-a"};
  intrule::StepList two{{{"前提", "信頼度(%)", "サポート(%)", "Lift", "Conviction"}, {"2-c", "90", "5", "1.5", "2"}},
                        "2-c"};
  int32_t rows = 0;
  // Each row of list 2 gets the item chosen in list 1 in front, so 2-c becomes 3-a+2-c. The row
  // count leaves out the header line: three lines, two rules.
  EXPECT_EQ(intrule::ruleChainLines({one, two}, 2, "4-p+5-q", rows),
            (Strings{intrule::kRuleHeader, "3-a,4-p+5-q,80,10,1.2,1.1", "3-a+2-c,4-p+5-q,90,5,1.5,2"}));
  EXPECT_EQ(rows, 2);
  // With a step count of 1 the second list is ignored although it is passed in, leaving the header
  // and one rule.
  EXPECT_EQ(intrule::ruleChainLines({one, two}, 1, "4-p", rows).size(), 2u);
  EXPECT_EQ(rows, 1);

  // The format text gives the column count and then the types: two texts for premise and
  // conclusion, four numbers for the figures.
  EXPECT_EQ(intrule::exitScript("/t/a.txt", "/w/q.qdt"),
            "a=read_file(\"/t/a.txt\",\"6,str,str,dbl,dbl,dbl,dbl\");dump_to_file(a,\"/w/q.qdt\");");
  // A quote inside a script text is doubled, or it would end the text in the middle of the path.
  EXPECT_EQ(intrule::exitScript("/t/a\".txt", "/w/q.qdt"),
            "a=read_file(\"/t/a\"\".txt\",\"6,str,str,dbl,dbl,dbl,dbl\");dump_to_file(a,\"/w/q.qdt\");");
  // An empty script is the sign of refusal, which callers have to test before running anything.
  EXPECT_EQ(intrule::exitScript("/t/a.txt", "/w/q\n.qdt"), "");
}

// ---- The dialog offscreen ----------------------------------------------------------

// An import dialog that keeps what it was given.
struct ImportRecord {
  std::string text;
  // The value -1 shows that loadQdtFileCore was not called, since a real preview has zero rows or
  // more.
  int32_t previewRows = -1;
  bool ran = false, shown = false;
};

// The record is held by reference and belongs to the fixture, so a test can still read it after
// the dialog has destroyed its import form.
class ImportDouble : public DataImportForm {
 public:
  explicit ImportDouble(ImportRecord& r) : r_(r) {}
  bool loadQdtFile(const std::string& txt, const std::string&) override {
    // The content is read during the call, so the test does not depend on the file still being
    // there later.
    r_.text = readFile(txt);
    return true;
  }
  bool loadQdtFileCore(const std::string& txt, const std::string&, int32_t rows) override {
    r_.text = readFile(txt);
    r_.previewRows = rows;
    return true;
  }
  void setNewPathNameAndUnloadMeFlg(const std::string&, bool) override {}
  void run(bool) override { r_.ran = true; }
  void showModal() override { r_.shown = true; }
  void pushOKButton() override {}
  int32_t importedHandle() override { return 0; }

 private:
  ImportRecord& r_;
};

class IntRuleFormTest : public ScriptFormFixture {
 protected:
  void SetUp() override {
    ScriptFormFixture::SetUp();
    resultPath = root + "/qelNode3.out.txt";
    // The factory captures this fixture, so TearDown has to clear it before the fixture goes away.
    dataFormatHooks().newDataImportForm = [this] { return std::make_unique<ImportDouble>(imported); };
    // Script texts run through the progress window and the double.
    execution::runServices().runDll = [](DllCallRec& rec, const std::string&) {
      // The script engine called in process as the node-run server calls it.
      static PluginEntryFn* fn = plugintest::loadExport("Norvex.so", "exprEval");
      // The engine works on copies padded with zeros to 8 integers, 8 doubles and 16 pointer-sized
      // slots. The copy back below reads one integer for each one in the record, so a record may
      // hold at most eight.
      std::vector<int16_t> ints(rec.intArgs);
      std::vector<double> dbls(rec.dblArgs);
      std::vector<intptr_t> slotArgs(rec.lngArgs.begin(), rec.lngArgs.end());
      ints.resize(8);
      dbls.resize(8);
      slotArgs.resize(16);
      plugintest::RunFiles files("exprEval");
      auto status = files.make();
      fn(ints.data(), dbls.data(), slotArgs.data(), rec.strArg1.c_str(), rec.strArg2.c_str(), status.get());
      // The engine leaves its result sheet in slot 0 and this lambda owns it. These tests look at
      // the file the script wrote, so the sheet is freed at once.
      delete reinterpret_cast<dslib::DataSheet*>(slotArgs[0]);
      for (size_t i = 0; i < rec.intArgs.size(); ++i) rec.intArgs[i] = ints[i];
      // The slots go back as zeros, so the caller cannot take the freed sheet for a result.
      rec.lngArgs.assign(rec.lngArgs.size(), 0);
      ++scriptRuns;
      return true;
    };
  }
  void TearDown() override {
    // Both hooks outlive a single test, so they are reset here to keep the next test from calling
    // into this one.
    dataFormatHooks().newDataImportForm = nullptr;
    execution::runServices().runDll = nullptr;
    ScriptFormFixture::TearDown();
  }

  // Each dialog gets a fresh input, as a run takes the double's sheet over:
  // a, b, c (strings), d (the conclusion column), r (real).
  std::unique_ptr<IntRuleFrm> open() {
    plugintest::Rows rows;
    // The divisors 1, 2 and 4 give each of the eight combinations of a, b and c twice. Column d is
    // "no" where i divides by 3, in 6 rows, and "yes" in the other 10.
    for (int i = 0; i < 16; ++i)
      rows.push_back({i % 2 ? "a1" : "a2", (i / 2) % 2 ? "b1" : "b2", (i / 4) % 2 ? "c1" : "c2", i % 3 ? "yes" : "no",
                      "0.5"});
    rules.setDataSheetP(server->addSheet(plugintest::makeSheet({"a", "b", "c", "d", "r"}, {1, 1, 1, 1, 3}, rows)));
    auto form = std::make_unique<IntRuleFrm>();
    form->myQelnode = &node;
    form->setMyResultFile(resultPath);
    // ASSERT_TRUE cannot be used here, because it returns without a value and this function
    // returns the form.
    EXPECT_TRUE(form->loadObject(&rules, "", infoPath, false));
    return form;
  }
  static void tick(IntRuleFrm& f, int i) { f.List1->item(i)->setCheckState(Qt::Checked); }
  static void conclude(IntRuleFrm& f, int row, const std::string& column, const std::string& item) {
    // Row 0 holds the headings, so conclusions start at row 1, and the grid grows when a test sets
    // a row past its end.
    if (row >= f.MSFlexGrid1->Rows()) f.MSFlexGrid1->setRows(row + 1);
    f.MSFlexGrid1->setText(row, 1, column);
    f.MSFlexGrid1->setText(row, 2, item);
  }
  // Targets a, b, c; conclusion d = yes; the derivation tab.
  std::unique_ptr<IntRuleFrm> ready() {
    auto f = open();
    for (int i = 0; i < 3; ++i) tick(*f, i);
    conclude(*f, 1, "d", "yes");
    // Opening tab 3 runs the checks on targets and conclusions, so both have to be set before this
    // call.
    f->tabClick(3);
    EXPECT_TRUE(f->Frame2->isVisibleTo(f.get()));
    return f;
  }
  static std::vector<std::string> texts(const MyList& list) {
    std::vector<std::string> out;
    for (const auto& row : list.list()) out.push_back(row.empty() ? "" : row[0]);
    return out;
  }

  // The counter is static because the runDll lambda captures nothing. It is not reset between
  // tests, so a test compares it with the value taken before its own action.
  static inline int scriptRuns = 0;
  NodeIOData rules;
  std::string resultPath;
  ImportRecord imported;
};

TEST_F(IntRuleFormTest, LoadingTargetsAndKeys) {
  auto f = open();
  EXPECT_EQ(f->windowTitle(), "インタラクティブルール分析");
  EXPECT_EQ(f->List1->count(), 5);
  EXPECT_EQ(f->Combo5->count(), 6);
  // One heading row and five columns: the grid row equals the column's position, while List1
  // counts from 0.
  EXPECT_EQ(f->MSFlexGrid2->Rows(), 6);
  EXPECT_EQ(f->MSFlexGrid2->text(5, 2), "なし");
  EXPECT_EQ(f->Text5->text(), "10");

  // A shift-click three below the anchor copies the anchor's tick to them;
  // the real column among them is unticked and named.
  tick(*f, 0);
  // A mouse-up without Shift sets the anchor that the Shift click below starts from.
  f->list1MouseUp(0, Qt::NoModifier);
  f->List1->item(4)->setCheckState(Qt::Checked);  // the click ticks r
  f->list1MouseUp(4, Qt::ShiftModifier);
  std::vector<Qt::CheckState> states;
  for (int i = 0; i < 5; ++i) states.push_back(f->List1->item(i)->checkState());
  EXPECT_EQ(states, (std::vector<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Checked, Qt::Checked, Qt::Unchecked}));
  EXPECT_EQ(boxes.texts(), (Strings{"実数列(r)は対象列に出来ません。"}));

  // Keys: a real column is refused, another toggles.
  auto clickKey = [&](int row) {
    // The handler works on the grid's current cell, so the cell is selected first, as a real click
    // would do.
    f->MSFlexGrid2->selectBlock(row, 1, row, 1);
    f->grid2Click();
  };
  clickKey(5);
  EXPECT_FALSE(f->keyMarked(5));
  EXPECT_EQ(boxes.texts().back(), "実数列(r)はキー列に出来ません。");
  clickKey(2);
  EXPECT_TRUE(f->keyMarked(2));
  clickKey(2);
  EXPECT_FALSE(f->keyMarked(2));
}

TEST_F(IntRuleFormTest, ConclusionRowsEditAndDelete) {
  auto f = open();
  // Four conclusions and the heading row make the five rows expected below.
  for (int r = 1; r <= 4; ++r) conclude(*f, r, "a", "a1");
  platform::FlexGrid& g = *f->MSFlexGrid1;
  g.selectBlock(1, 1, 4, 1);  // every conclusion row: nothing goes
  f->grid1KeyDown(Qt::Key_Backspace);
  EXPECT_EQ(g.Rows(), 5);
  // Rows 2 and 3 go, which leaves the heading and two conclusions.
  g.selectBlock(2, 1, 3, 2);
  f->grid1KeyDown(Qt::Key_Delete);
  EXPECT_EQ(g.Rows(), 3);

  // Another column through Combo2 empties the item; the same column keeps it.
  g.selectBlock(1, 1, 1, 1);
  f->grid1Click();
  ASSERT_TRUE(f->Combo2->isVisibleTo(f.get()));
  // Committing the unchanged column must not count as a change, or opening the editor and leaving
  // it would lose the item.
  f->commitCellEditors();
  EXPECT_EQ(g.text(1, 2), "a1");
  f->grid1Click();
  f->Combo2->setCurrentText("b");
  f->commitCellEditors();
  EXPECT_EQ(g.text(1, 1), "b");
  EXPECT_EQ(g.text(1, 2), "");
  // The item cell opens the column's values.
  g.selectBlock(1, 2, 1, 2);
  f->grid1Click();
  ASSERT_TRUE(f->Combo4[2]->isVisibleTo(f.get()));
  // The first entry is the column name as a heading. Row 0 of the input holds b2, so b2 comes
  // before b1.
  EXPECT_EQ(texts(*f->Combo4[2]), (Strings{"b", "b2", "b1"}));  // the values in order of first use
  f->Combo4[2]->setText("b2");
  f->commitCellEditors();
  EXPECT_EQ(g.text(1, 2), "b2");
}

TEST_F(IntRuleFormTest, TheDerivationTabChecksFirst) {
  // Each case starts from a dialog that would pass and spoils one setting, so the one message
  // expected shows which check refused it.
  struct Case {
    const char* what;
    std::function<void(IntRuleFrm&)> set;
    std::string message;
  } cases[] = {
      {"half-filled conclusion", [](IntRuleFrm& f) { conclude(f, 2, "a", ""); }, "結論の指定に不備があります。"},
      {"no conclusion", [](IntRuleFrm& f) { conclude(f, 1, "", ""); }, "結論が設定されていません。"},
      {"no target", [](IntRuleFrm& f) { f.List1->item(0)->setCheckState(Qt::Unchecked); }, "対象列が設定されていません。"},
      {"support", [](IntRuleFrm& f) { f.Text1->setText("101"); }, "最低サポートには0～100の範囲の数値を指定してください."},
      {"confidence", [](IntRuleFrm& f) { f.Text2->setText("x"); }, "最低信頼度には0～100の間の数値を選択してください."},
      {"lift", [](IntRuleFrm& f) { f.Text3->setText("-1"); }, "Liftには0以上の数値を指定してください."},
      {"conviction", [](IntRuleFrm& f) { f.Text4->setText(""); }, "Convictionには0以上の数値を指定してください."},
      {"count", [](IntRuleFrm& f) { f.Text5->setText("1.5"); }, "選び出す数には0より大きい整数を指定してください."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The boxes collect over the whole test, so they are emptied for each case to compare the
    // exact list.
    boxes.clear();
    auto f = open();
    tick(*f, 0);
    conclude(*f, 1, "d", "yes");
    c.set(*f);
    f->tabClick(3);
    EXPECT_EQ(boxes.texts(), (Strings{c.message}));
    EXPECT_TRUE(f->Frame1->isVisibleTo(f.get()));
    EXPECT_FALSE(f->Frame2->isVisibleTo(f.get()));
    // A refused change puts the tab bar back on the first tab as well as keeping its frame, so the
    // two stay in step.
    EXPECT_EQ(f->TabStrip1->currentIndex(), 0);
  }

  // A key column that is a target or a conclusion: No stays, Yes removes it.
  boxes.clear();
  auto f = open();
  tick(*f, 0);
  tick(*f, 1);
  conclude(*f, 1, "d", "yes");
  // Column b is now both a target and a conclusion, so marking it as key below conflicts with both
  // at once.
  conclude(*f, 2, "b", "b1");
  f->Text1->setText("5.50");
  f->MSFlexGrid2->selectBlock(2, 1, 2, 1);
  f->grid2Click();
  // The answer is queued before the click, because the question is asked inside tabClick.
  boxes.answer(platform::vbNo);
  f->tabClick(3);
  EXPECT_EQ(boxes.texts(), (Strings{"キー列が対象列・結論に指定されています。変更しますか？"}));
  EXPECT_TRUE(f->Frame1->isVisibleTo(f.get()));
  EXPECT_EQ(f->List1->item(1)->checkState(), Qt::Checked);
  boxes.answer(platform::vbYes);
  f->tabClick(3);
  // Yes takes b out of both places: its tick goes and its conclusion row is emptied. Only d is
  // left, at position 4.
  EXPECT_EQ(f->List1->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(f->MSFlexGrid1->text(2, 1), "");
  EXPECT_TRUE(f->Frame2->isVisibleTo(f.get()));
  EXPECT_EQ(f->List2->count(), 1);
  EXPECT_EQ(f->List2->item(0)->text(), "4-yes");
  EXPECT_EQ(f->conclusionList(), "4,yes");
  // Passing the checks also rewrites the number in its short form, from 5.50 to 5.5.
  EXPECT_EQ(f->Text1->text(), "5.5");
}

TEST_F(IntRuleFormTest, StepsAddListsAndDropLaterOnes) {
  auto f = ready();
  // An empty count is accepted and becomes the 1000 in the file, although 1.5 is refused.
  f->Text5->setText("");
  f->nextClick();
  ASSERT_EQ(f->stepCount(), 1);
  EXPECT_EQ(server->lastFunName, "interactive");
  EXPECT_EQ(f->callRecord().strArg2, initGS::systemCmd + "/Pellmond.dll");
  EXPECT_EQ(f->callRecord().lngArgs.size(), 2u);
  const auto lines = platform::readTextLines(f->stepParameterFile());
  ASSERT_TRUE(lines);
  // Columns d and r are unticked and give -1. The tenth line is empty, because the first step has
  // no premises yet.
  EXPECT_EQ(*lines, (Strings{rules.getQdtPathName(), resultPath, "0,0,0,-1,-1", "0", "0", "0", "0", "0", "1000", "",
                             "4,yes", "512"}));
  EXPECT_EQ(messages, (Strings{"Interactive Rule", Module2::getRunResultMessage(0)}));
  const auto& first = *f->Combo11[1];
  EXPECT_EQ(first.list()[0], (Strings{"前提", "信頼度(%)", "サポート(%)", "Lift", "Conviction"}));
  // The heading and the six items a1, a2, b1, b2, c1 and c2 make seven rows.
  EXPECT_EQ(first.list().size(), 7u);  // six items of a, b, c
  // The first rule is chosen on its own, so Next can be pressed again without picking an item.
  EXPECT_EQ(first.Text(), first.list()[1][0]);
  EXPECT_EQ(f->currentStep(), 1);

  f->nextClick();
  f->nextClick();
  ASSERT_EQ(f->stepCount(), 3);
  // The third step takes the items chosen in lists 1 and 2 as its premises, in that order.
  EXPECT_EQ(platform::readTextLines(f->stepParameterFile())->at(9),
            intrule::stepItemToPair(f->Combo11[1]->Text()) + "," + intrule::stepItemToPair(f->Combo11[2]->Text()));

  // List 2 chosen: Next drops list 3 and runs with the premises of 1 and 2.
  f->stepGotFocus(2);
  f->nextClick();
  // The count stays 3 because list 3 is dropped and the new step adds another in its place.
  EXPECT_EQ(f->stepCount(), 3);
  EXPECT_EQ(f->currentStep(), 3);
  // Two premises are two pairs of position and value, so the line has four fields.
  EXPECT_EQ(platform::splitAt(platform::readTextLines(f->stepParameterFile())->at(9), ',').size(), 4u);

  // A minimum no rule reaches: code 131 is printed and no list is added.
  messages.clear();
  f->stepGotFocus(1);
  // Each item of a, b and c holds in 8 of the 16 rows, so no rule reaches a support of 100. Lists
  // 2 and 3 are dropped before the run and nothing replaces them, which leaves one list.
  f->Text1->setText("100");
  f->nextClick();
  EXPECT_EQ(messages, (Strings{"Interactive Rule", Module2::getRunResultMessage(131)}));
  EXPECT_EQ(f->stepCount(), 1);
}

TEST_F(IntRuleFormTest, AStepWithoutRulesAddsNoList) {
  auto f = ready();
  // The conclusion holds in 10 of 16 rows, so no lift can be above 16 / 10 = 1.6.
  f->Text3->setText("1000");  // no rule reaches this lift
  f->nextClick();
  EXPECT_EQ(messages.front(), "Interactive Rule");
  EXPECT_EQ(f->stepCount(), 0);
  // The step counts as run even though it added no list; a step stopped before its start, as in
  // the loop test below, does not.
  EXPECT_TRUE(f->stepRan());
}

TEST_F(IntRuleFormTest, AParentLoopStartsNothing) {
  auto f = ready();
  // Column 2 of this grid holds the parent: a names b and b names a.
  f->MSFlexGrid2->setText(1, 2, "b");
  f->MSFlexGrid2->setText(2, 2, "a");
  f->nextClick();
  EXPECT_EQ(boxes.texts(), (Strings{"親子関係がLoopを形成しています。", "パラメータファイルを作成できません。"}));
  // The loop is found while the parameter file is being made, so the server is not called.
  EXPECT_EQ(server->runs, 0);
  EXPECT_EQ(f->stepCount(), 0);
  EXPECT_FALSE(f->stepRan());
}

TEST_F(IntRuleFormTest, ExitWritesTheNodeTableThroughTheScriptEngine) {
  auto f = ready();
  f->nextClick();
  ASSERT_EQ(f->stepCount(), 1);
  f->exitClick();
  EXPECT_FALSE(f->isVisible());
  // The table takes the path of the result file with .txt replaced by .qdt.
  EXPECT_TRUE(exists(root + "/qelNode3.out.qdt"));

  // A rule file left by an earlier run is converted too, a quote in its
  // path standing quoted in the script; a path with a line end, which no
  // text of the script holds, is refused before any script runs.
  auto g = open();
  const std::string quoted = root + "/q\"x.txt";
  // The file holds the raw form of a rule, position and value in separate fields, so one premise
  // gives six fields under five headings.
  writeFile(quoted, "前提,信頼度(%),サポート(%),Lift,Conviction\n1,a1,50.0000,25.0000,1.0000,1.0000\n");
  g->setMyResultFile(quoted);
  int runsBefore = scriptRuns;
  g->exitClick();
  EXPECT_EQ(scriptRuns, runsBefore + 1);
  EXPECT_TRUE(exists(root + "/q\"x.qdt"));
  auto h = open();
  const std::string odd = root + "/q\nx.txt";
  writeFile(odd, "前提,信頼度(%),サポート(%),Lift,Conviction\n1,a1,50.0000,25.0000,1.0000,1.0000\n");
  h->setMyResultFile(odd);
  runsBefore = scriptRuns;
  h->exitClick();
  // The refusal has to come before the engine is called, which the unchanged counter shows; the
  // message names the .qdt path that could not be written.
  EXPECT_EQ(scriptRuns, runsBefore);
  EXPECT_EQ(boxes.texts().back(), intrule::refusedPathMessage(root + "/q\nx.qdt"));
}

TEST_F(IntRuleFormTest, ClosingAfterAStepKeepsParametersAndImportsTheChain) {
  {
    // The block closes and destroys this dialog before the checks, so anything it saved or
    // imported on the way out would show.
    auto f = open();
    f->close();  // no step: nothing written, nothing imported
  }
  EXPECT_FALSE(exists(infoPath));
  EXPECT_EQ(imported.previewRows, -1);
  EXPECT_FALSE(imported.ran || imported.shown);

  auto f = ready();
  f->MSFlexGrid2->setText(3, 2, "a");
  f->nextClick();
  ASSERT_EQ(f->stepCount(), 1);
  f->close();
  // The golden text lists the input columns with their types, the six output columns, the four
  // minimums and the count, then one line each for ticks, keys and parents, and last the
  // conclusion.
  EXPECT_EQ(readFile(infoPath),
            "5\r\na,1\r\nb,1\r\nc,1\r\nd,1\r\nr,3\r\n6\r\n前提,1\r\n結論,1\r\n信頼度,3\r\nサポート,3\r\nLift,3\r\n"
            "Conviction,3\r\n0\r\n0\r\n0\r\n0\r\n10\r\n1,1,1,0,0\r\n0,0,0,0,0\r\nなし,なし,a,なし,なし\r\nd,yes\r\n");
  // The figures come from the plug-in, so the expected chain is built from the dialog's own list
  // instead of fixed numbers. The rows are a reference into the form, which has to stay alive.
  const auto& rows = f->Combo11[1]->list();
  std::string chain = std::string(intrule::kRuleHeader) + "\r\n";
  for (size_t r = 1; r < rows.size(); ++r)
    chain += rows[r][0] + ",4-yes," + rows[r][1] + "," + rows[r][2] + "," + rows[r][3] + "," + rows[r][4] + "\r\n";
  EXPECT_EQ(imported.text, chain);
  // The preview count leaves out the heading row.
  EXPECT_EQ(imported.previewRows, static_cast<int32_t>(rows.size() - 1));
  EXPECT_TRUE(imported.ran);  // the parameter file exists: the import runs unseen

  // The saved parameters come back in a new dialog.
  auto g = open();
  // The dialog reads the file saved above through the same infoPath, so this part depends on the
  // close before it.
  EXPECT_EQ(g->List1->item(2)->checkState(), Qt::Checked);
  EXPECT_EQ(g->List1->item(3)->checkState(), Qt::Unchecked);
  EXPECT_EQ(g->MSFlexGrid2->text(3, 2), "a");
  EXPECT_EQ(g->MSFlexGrid1->text(1, 1), "d");
  EXPECT_EQ(g->MSFlexGrid1->text(1, 2), "yes");

  const std::string out = root + "/options.txt";
  int16_t fn = clsInfoReader::open_output_info_file(out);
  EXPECT_TRUE(g->makeScriptOptions(fn, &node, infoPath));
  // The file is closed before it is read, so that the whole listing has reached it.
  clsInfoReader::close_info_file(fn);
  // The listing shows names instead of flags: the parent line has just the pair c,a for the one
  // column with a parent, and the key line stays empty.
  EXPECT_EQ(readFile(out),
            "---------- KobixStudio Parameter List ----------\r\nfunction=インタラクティブルール分析\r\nSeqNo=3\r\n"
            "Icon_Name=抽出\r\n最低サポート(%)=0\r\n最低信頼度(%)=0\r\nLift=0\r\nConviction=0\r\n選び出す数=10\r\n"
            "対象列名=a,b,c\r\nキー列名=\r\n親指定=c,a\r\n結論指定数=1\r\n結論指定=d,yes\r\n");
}

}  // namespace

TEST_F(IntRuleFormTest, EveryTabShowsItsWholeContent) {
  if (!testsupport::hasJapaneseFont()) GTEST_SKIP() << "no Japanese font installed";
  // The third tab opens only after its checks pass, so the form comes from ready() with targets
  // and a conclusion set.
  auto f = ready();
  for (int tab = 1; tab <= 3; ++tab) {
    // The tabs count from 1 in this call, while the tab bar's own index counts from 0.
    f->tabClick(tab);
    const std::string name = "intrule-tab" + std::to_string(tab);
    const auto faults = testsupport::showAndCheck(f.get(), name);
    // A failed check does not end the loop, so one run reports the faults of each tab.
    EXPECT_TRUE(faults.empty()) << name << ":\n" << testsupport::lines(faults);
  }
}
