// The learning-method dialogs offscreen, bound to the input table of a
// node-run server double (id, name, sales, region, score).
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>

#include "FormFixture.h"
#include "PluginHarness.h"
#include "dialogs/analysis/LearnForm.h"
#include "framework/DllCallRecord.h"
#include "platform/qt/FlexGrid.h"
#include "tests/framework/ExtRunSupport.h"

using namespace preptest;

namespace {

using LearnFormTest = preptest::FormFixture;

// Sets the list entry and then calls the click handler itself. The index counts from 0 while grid
// rows count from 1 below the heading, so index 3 is region in grid row 4.
void chooseTarget(LearnForm& form, int index) {
  form.Combo1->setCurrentIndex(index);
  form.Combo1_Click();
}

// Calls the mouse-up handler directly, without sending mouse events. The first row is the current
// row, or anchor, and rowSel is the far end of the selection, which may lie above it.
void clickMarks(LearnForm& form, int row, int rowSel, Qt::KeyboardModifiers shift) {
  form.MSFlexGrid1->selectBlock(row, 2, rowSel, 2);
  form.gridMouseUp(shift);
}

// Reads the mark column without its heading, so entry i of the result belongs to grid row i + 1.
// The target's entry is empty.
std::vector<std::string> marks(LearnForm& form) {
  std::vector<std::string> out;
  for (int r = 1; r < form.MSFlexGrid1->Rows(); ++r) out.push_back(form.MSFlexGrid1->text(r, 2));
  return out;
}

const std::string X = learndlg::kMark;

}  // namespace

TEST_F(LearnFormTest, LoadingFillsTheGridAndTheRoles) {
  NNetFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  platform::FlexGrid& g = *form.MSFlexGrid1;
  // Five table columns plus the heading row.
  EXPECT_EQ(g.Rows(), 6);
  EXPECT_EQ(g.text(0, 1), "Type");
  EXPECT_EQ(g.text(0, 2), "説明変数");
  EXPECT_EQ(g.text(2, 0), "name");
  EXPECT_EQ(g.text(2, 1), " カテゴリ ");
  EXPECT_EQ(g.text(3, 1), "   数値   ");
  // The first column, id, starts as the target and carries no mark. The other four start as
  // explanatory.
  EXPECT_EQ(marks(form), (std::vector<std::string>{"", X, X, X, X}));
  EXPECT_EQ(g.CellBackColor(1, 2), QColor(0, 255, 0));
  EXPECT_EQ(g.CellBackColor(2, 2), QColor(255, 255, 255));
  EXPECT_EQ(form.Combo1->count(), 5);
  EXPECT_TRUE(form.Option2->isEnabled());
  // Weighting by class needs a category target, and id is a number column.
  EXPECT_FALSE(form.Option3->isEnabled());  // a number target
  EXPECT_EQ(form.Combo4->count(), 3);
  EXPECT_EQ(form.windowTitle(), "Neural Network");

  // A category target fills the class weights with its values, weight 1.
  chooseTarget(form, 3);
  EXPECT_TRUE(form.Option3->isEnabled());
  // The heading row plus region's two values. West comes before east here, so the list is not in
  // alphabetical order.
  EXPECT_EQ(form.MSFlexGrid2->Rows(), 3);
  EXPECT_EQ(form.MSFlexGrid2->text(1, 0), "west");
  EXPECT_EQ(form.MSFlexGrid2->text(2, 1), "1");
  EXPECT_EQ(g.CellBackColor(4, 2), QColor(0, 255, 0));
  EXPECT_EQ(g.CellBackColor(1, 2), QColor(255, 255, 255));
  // The old target gets a mark when it stops being the target, and the new one loses its own.
  EXPECT_EQ(marks(form), (std::vector<std::string>{X, X, X, "", X}));
}

TEST_F(LearnFormTest, OneColumnAndNoTableInformationAreRefused) {
  int32_t single = server->addSheet(plugintest::makeSheet({"a"}, {3}, {{"1"}, {"2"}}));
  NodeIOData one;
  one.setDataSheetP(single);
  kNNFrm form;
  EXPECT_FALSE(form.loadObject(&one, "", infoPath, false));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"対象データは，最低２列が必要です．"}));
  NodeIOData nothing;
  // No sheet was set on this object. The load fails without a message, so the count stays at the
  // one box from the refused single column.
  EXPECT_FALSE(form.loadObject(&nothing, "", infoPath, false));
  EXPECT_EQ(boxes.texts().size(), 1u);
}

TEST_F(LearnFormTest, MarkingByMouseAndSpinners) {
  kNNFrm form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  // Row 2 is the anchor and loses its mark; rows 3 and 4 are inside the selection but keep theirs.
  clickMarks(form, 2, 4, Qt::NoModifier);  // a drag without Shift toggles the current row
  EXPECT_EQ(marks(form), (std::vector<std::string>{"", "", X, X, X}));
  // This selection runs upward. Row 3 is marked, so row 2 gets its mark back, while row 1 stays
  // empty because it is the target.
  clickMarks(form, 3, 1, Qt::ShiftModifier);  // the range takes row 3's state; the target stays
  EXPECT_EQ(marks(form), (std::vector<std::string>{"", X, X, X, X}));
  // Clearing row 5 first gives the following Shift range an empty state to copy over rows 4, 3 and
  // 2.
  clickMarks(form, 5, 5, Qt::NoModifier);
  clickMarks(form, 5, 2, Qt::ShiftModifier);
  EXPECT_EQ(marks(form), (std::vector<std::string>{"", "", "", "", ""}));
  form.MSFlexGrid1->selectBlock(2, 1, 2, 2);  // not wholly in the mark column: nothing
  form.gridMouseUp(Qt::NoModifier);
  EXPECT_EQ(marks(form)[1], "");

  // k spins down to 1 and no further; a text that is not a number stays.
  form.Text1->setText("2");
  // Value 2 steps down and value 0 steps up: the text goes from 2 to 1, stays at 1, then returns
  // to 2.
  form.VScroll1->setValue(2);
  EXPECT_EQ(form.Text1->text(), "1");
  form.VScroll1->setValue(2);
  EXPECT_EQ(form.Text1->text(), "1");
  form.VScroll1->setValue(0);
  EXPECT_EQ(form.Text1->text(), "2");
  form.Text1->setText("abc");
  form.VScroll1->setValue(0);
  EXPECT_EQ(form.Text1->text(), "abc");
  // The lower limit depends on the dialog: the neural network accepts 0 here, where kNN stops at
  // 1.
  NNetFrm nnet;
  nnet.Text1->setText("0");
  nnet.VScroll1->setValue(2);
  EXPECT_EQ(nnet.Text1->text(), "0");
}

TEST_F(LearnFormTest, ReselectingTheTargetResetsOnlyTheSvmWeights) {
  kNNFrm knn;
  SVMFrm svm;
  for (LearnForm* form : {static_cast<LearnForm*>(&knn), static_cast<LearnForm*>(&svm)}) {
    ASSERT_TRUE(form->loadObject(&input, "", infoPath, false));
    chooseTarget(*form, 3);
    // The edited 4 tells the two behaviours apart, since a refill would put the initial weight 1
    // back.
    form->MSFlexGrid2->setText(1, 1, "4");
    chooseTarget(*form, 3);
    EXPECT_EQ(form->MSFlexGrid2->text(1, 1), form == &svm ? "1" : "4");
  }
  // The regression precision shows only for a number target.
  EXPECT_TRUE(svm.Label5->isHidden());
  chooseTarget(svm, 2);
  EXPECT_FALSE(svm.Label5->isHidden());
  EXPECT_FALSE(svm.Text3->isHidden());
}

TEST_F(LearnFormTest, TheWeightEditorCommitsOnOkAndIsLostOnAnOptionSwitch) {
  NNetFrm form;
  form.myQelnode = &node;
  // The last argument selects the parameter-only mode, in which run writes the file and still
  // returns false.
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, true));
  chooseTarget(form, 3);
  form.TabStrip1->setCurrentIndex(1);
  EXPECT_FALSE(form.weightFrame->isHidden());
  EXPECT_FALSE(form.seedFrame->isHidden());
  EXPECT_TRUE(form.paramFrame->isHidden());
  form.Option3->click();
  form.MSFlexGrid2->selectBlock(1, 1, 1, 1);
  form.weightEditorOpen();
  form.weightEditor->setText("7");
  // The 7 is still in the editor when the option changes. The switch hides the editor without
  // storing it, so the cell keeps its 1.
  form.Option2->click();
  EXPECT_TRUE(form.weightEditor->isHidden());
  EXPECT_EQ(form.MSFlexGrid2->text(1, 1), "1");
  form.Option3->click();
  form.weightEditorOpen();
  form.weightEditor->setText("3");
  form.TabStrip1->setCurrentIndex(0);  // the first tab commits
  EXPECT_EQ(form.MSFlexGrid2->text(1, 1), "3");
  form.TabStrip1->setCurrentIndex(1);
  // This edit is left open on purpose: run has to commit it before writing. The text 2.0 reaches
  // the file in its normal form, 2.
  form.MSFlexGrid2->selectBlock(2, 1, 2, 1);
  form.weightEditorOpen();
  form.weightEditor->setText("2.0");
  EXPECT_FALSE(form.run(true));  // parameter-only: written, nothing started
  EXPECT_EQ(server->runs, 0);
  EXPECT_NE(readFile(infoPath).find("重みクラス=west,3,east,2\r\n"), std::string::npos);
}

TEST_F(LearnFormTest, ChecksShowTheirMessageAndFocus) {
  SVMFrm svm;
  svm.myQelnode = &node;
  ASSERT_TRUE(svm.loadObject(&input, "", infoPath, false));
  svm.show();
  svm.methodCombo->setCurrentIndex(1);  // Gaussian
  svm.methodComboClick();
  EXPECT_TRUE(svm.Text1->isEnabled());
  svm.Text1->setText("0");
  EXPECT_FALSE(svm.run(true));
  EXPECT_EQ(boxes.texts().back(), "｢カーネル関数のパラメータ｣には0より大きい数値を入力して下さい");
  EXPECT_EQ(svm.focusWidget(), svm.Text1);
  // The checks come before the write, so a refused value leaves no parameter file behind.
  EXPECT_FALSE(exists(infoPath));
  svm.methodCombo->setCurrentIndex(0);
  svm.methodComboClick();
  EXPECT_FALSE(svm.Text1->isEnabled());
  svm.hide();

  // A category target of one value.
  int32_t h = server->addSheet(plugintest::makeSheet({"v", "cls"}, {3, 1}, {{"1", "x"}, {"2", "x"}}));
  NodeIOData one;
  one.setDataSheetP(h);
  SVMFrm single;
  ASSERT_TRUE(single.loadObject(&one, "", infoPath, false));
  // List index 1 is cls. Both of its rows hold x, which makes one class and nothing to separate.
  chooseTarget(single, 1);
  EXPECT_FALSE(single.run(true));
  EXPECT_EQ(boxes.texts().back(), "目的変数のカテゴリが1種類のデータでは分析が出来ません.");

  kNNFrm knn;
  ASSERT_TRUE(knn.loadObject(&input, "", infoPath, false));
  knn.Text1->setText("3.0");
  chooseTarget(knn, 3);
  knn.Option3->click();
  // The blank weight stops the run after k has passed its own check, so k is already rewritten
  // from 3.0 to 3 when the refusal comes.
  knn.MSFlexGrid2->setText(1, 1, "");
  EXPECT_FALSE(knn.run(true));
  EXPECT_EQ(boxes.texts().back(), "重には0より多き数値を指定してください.");
  EXPECT_EQ(knn.Text1->text(), "3");  // accepted fields show their normal form
}

TEST_F(LearnFormTest, SavedFilesPreFilesAndClassListsOfAnotherSize) {
  {
    // The form saves in parameter-only mode and is destroyed at the end of the block, so the
    // values checked afterwards can come from the file alone.
    kNNFrm form;
    form.myQelnode = &node;
    ASSERT_TRUE(form.loadObject(&input, "", infoPath, true));
    form.Text1->setText("9");
    chooseTarget(form, 3);
    form.Option3->click();
    form.MSFlexGrid2->setText(2, 1, "2.5");
    form.methodCombo->setCurrentIndex(1);
    // Takes the mark off name. With region as the target, id, sales and score remain.
    clickMarks(form, 2, 2, Qt::NoModifier);
    EXPECT_FALSE(form.run(true));
  }
  kNNFrm again;
  ASSERT_TRUE(again.loadObject(&input, "", infoPath, false));
  EXPECT_EQ(again.Text1->text(), "9");
  EXPECT_EQ(again.methodCombo->currentText(), "Euclid");
  EXPECT_EQ(again.Combo1->currentText(), "region");
  EXPECT_TRUE(again.Option3->isChecked());
  EXPECT_EQ(again.MSFlexGrid2->text(2, 1), "2.5");
  EXPECT_EQ(marks(again), (std::vector<std::string>{X, "", X, "", X}));

  // A "pre" file beside the parameter file replaces it.
  const std::string pre = infoPath.substr(0, infoPath.size() - 3) + "pre";
  std::string text = readFile(infoPath);
  // A k that differs from the saved 9 shows which of the two files was read.
  text.replace(text.find("k値=9"), std::string("k値=9").size(), "k値=4");
  writeFile(pre, text);
  kNNFrm third;
  ASSERT_TRUE(third.loadObject(&input, "", infoPath, false));
  EXPECT_EQ(third.Text1->text(), "4");
  // The load uses up the pre file, so it cannot override the parameters a second time.
  EXPECT_FALSE(exists(pre));

  // A class list of another size: the restore fails and the file goes.
  text.replace(text.find("重みクラス=west,1,east,2.5"), std::string("重みクラス=west,1,east,2.5").size(),
               "重みクラス=west,1,east,2.5,north,1");
  writeFile(infoPath, text);
  kNNFrm fourth;
  // The file lists three classes while region has two. The load itself still succeeds; it is the
  // parameter file that is dropped.
  ASSERT_TRUE(fourth.loadObject(&input, "", infoPath, false));
  EXPECT_FALSE(exists(infoPath));
}

TEST_F(LearnFormTest, ClosingUnrunWritesTheCancelRecordExceptForSvm) {
  {
    kNNFrm knn;
    ASSERT_TRUE(knn.loadObject(&input, "", infoPath, false));
    knn.show();
    knn.close();
    EXPECT_EQ(readFile(resultFile()), "kNN分析,2\r\n");
  }
  // The kNN record has to go first, or the check that SVM writes none would find it.
  std::filesystem::remove(resultFile());
  SVMFrm svm;
  ASSERT_TRUE(svm.loadObject(&input, "", infoPath, false));
  svm.show();
  svm.close();
  EXPECT_FALSE(exists(resultFile()));
}

TEST_F(LearnFormTest, OkStartsTheExportOfTheTarget) {
  struct Case {
    // The target decides the export: sales is a number and gives regression, region has two
    // classes, and name needs the export for more than two.
    int target;
    std::string fn;
  } cases[] = {{2, "svr"}, {3, "svm"}, {1, "dag_svm"}};
  for (const auto& c : cases) {
    SVMFrm form;
    form.myQelnode = &node;
    ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
    chooseTarget(form, c.target);
    extrun::ModalDriver driver;
    EXPECT_TRUE(form.run(true));
    EXPECT_EQ(server->lastFunName, c.fn);
    EXPECT_EQ(server->lastDllPath, initGS::systemCmd + "/MarginLearn.dll");
    EXPECT_TRUE(form.state().started);
    // The run receives its settings through the path of the parameter file.
    EXPECT_EQ(form.callRecord().strArg1, infoPath);
    // The input went to the run: put a fresh one in for the next case.
    handle = addSalesSheet();
    input.setDataSheetP(handle);
  }
}

TEST_F(LearnFormTest, TheRbfWindowKeepsItsSize) {
  RBFNfrm form;
  const QSize size = form.size();
  form.resize(size.width() + 100, size.height() + 50);
  EXPECT_EQ(form.size(), size);
  EXPECT_EQ(form.Text3->text(), "1.2");
  form.Text3->setText("2");
  // A second initialisation must not put the starting 1.2 back over the user's 2.
  form.initEnvSet();  // the RBF dialog keeps its own texts
  EXPECT_EQ(form.Text3->text(), "2");
}

TEST_F(LearnFormTest, LongNamesManyClassesAndAnUnwritableParameterFile) {
  plugintest::Rows rows;
  // 1001 distinct values, one more than the class list accepts. The column is the first one and of
  // category type, so loading makes it the target at once.
  for (int i = 0; i < 1001; ++i) rows.push_back({"c" + std::to_string(i), std::to_string(i)});
  const std::string longName(400, 'w');
  NodeIOData wide;
  wide.setDataSheetP(server->addSheet(plugintest::makeSheet({"cls", longName}, {1, 3}, rows)));
  kNNFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&wide, "", infoPath, false));
  // The name column is as wide as the widest name, at most 3100 twips.
  EXPECT_LE(form.MSFlexGrid1->ColWidth(0), 3100);
  // The lower bound shows that the 400-character name really pushed the width up to its limit.
  EXPECT_GE(form.MSFlexGrid1->ColWidth(0), 3000);
  // More than 1000 classes: one row holding the error text.
  EXPECT_EQ(form.MSFlexGrid2->Rows(), 2);
  EXPECT_EQ(form.MSFlexGrid2->text(1, 0), "Error:列種類数多すぎます");

  // A parameter file that cannot be written starts nothing.
  kNNFrm other;
  other.myQelnode = &node;
  // The folder does not exist, so the file cannot be created. Loading still succeeds and the
  // failure appears in run.
  ASSERT_TRUE(other.loadObject(&input, "", root + "/no-such-folder/qelNode3.out.ifo", false));
  EXPECT_FALSE(other.run(true));
  EXPECT_EQ(server->runs, 0);
  EXPECT_FALSE(other.state().started);
  // One message for the whole test, which includes the load with too many classes.
  EXPECT_EQ(boxes.texts().size(), 1u);
}
