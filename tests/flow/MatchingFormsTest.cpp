// The input-matching dialogs offscreen: choosing parent outputs in the fixed
// and the variable dialog, what an accepted choice does to the node (names,
// bindings, arrows, a prediction node's info file) and the refusals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTableWidget>
#include <filesystem>
#include <fstream>

#include "tests/support/ScratchUserRoot.h"
#include "flow/IconCreation.h"
#include "flow/NodeIOMatchingForm.h"
#include "flow/NodeIOMatchingRun.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowHost.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "system/OpenPrjFlows.h"
#include "tests/support/WidgetFit.h"

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

// Builds small flows of nodes with known inputs and outputs, runs the matching of a child node,
// and checks what an accepted, refused or cancelled dialog leaves on that node. No user is needed:
// a modal responder receives the QDialog, works its grid and drop-down list, and hands its result
// back to runMatchingForm(). The responder must therefore be set before the call that opens the
// dialog. The message, dialog and matching hooks are global, so the fixture installs them for each
// test and drops them again in TearDown().
void app() {
  // QApplication keeps referring to argc and argv for as long as it lives, so they are static and
  // not locals that end with this call.
  static int argc = 1;
  static char name[] = "flow_matching_form_tests";
  static char* argv[] = {name, nullptr};
  // A process can have only one QApplication. The first test creates it, and later calls find qApp
  // set and do nothing.
  if (!qApp) new QApplication(argc, argv);
}

// Holds one empty flow window per test, the messages printed by the nodes, and a record of what
// the dialogs showed.
class MatchingFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    testsupport::freshUserRootForTest();
    // The hook captures this fixture, and GoogleTest makes a new fixture for each test. TearDown()
    // has to remove it, or a later message would write into a destroyed object.
    nodeServices().prtMessage = [this](const std::string& m) { messages.push_back(m); };
    flow::installFlowHost();
    flow::installMatchingForms();
    f = Module1::newPrjFlow();
    // A fatal failure here makes GoogleTest skip the test body, so the tests use f without
    // checking it again. TearDown() still runs.
    ASSERT_NE(f, nullptr);
    f->mnuPrjFlowNew();
  }
  void TearDown() override {
    platform::setModalResponder(nullptr);
    nodeServices().prtMessage = nullptr;
    nodeServices().runMatchingForm = nullptr;
    for (PrjFlow* w : Module1::getOpenPrjFlows()) {
      w->closeWithOutSave = true;
      Module1::closePrjFlow(w);
    }
    // Lets events queued while the windows closed run now, before the next test starts.
    QApplication::processEvents();
  }

  // Makes an icon with its node at height 1000 and sets the output names by hand. The dialogs list
  // such an output as caption, number and output name: the second output of a "分割" node created
  // first reads "分割(1).検証用Data".
  qelNode* node(int kind, const std::string& caption, const Names& outputs, double x) {
    qelNode* n = nullptr;
    EXPECT_TRUE(iconcreate::makeNewIconOfKind(*f, x, 1000, caption, kind, n));
    n->name = caption;
    n->myIoMatchInfo->setIOInfoOutput(outputs);
    return n;
  }
  // Sets child after parent. ASSERT_TRUE returns only from this helper, so after a failure the
  // test itself goes on. With false as the last argument the tests set the input names themselves;
  // the prediction test with the division passes true and finds its inputs already made.
  void link(qelNode* child, qelNode* parent) { ASSERT_TRUE(f->getProject()->addAafterB(child->key(), parent->key(), false)); }

  // Answers the next dialog: picks `choices` (grid row -> list text), then
  // presses OK; counts the dialogs shown.
  void answer(std::vector<std::pair<int, std::string>> choices) {
    // The responder outlives this call and answers each dialog until another one replaces it, so
    // choices is captured by value. The cast to a reference throws if some other kind of dialog
    // opens.
    platform::setModalResponder([this, choices](QDialog& d) {
      ++dialogs;
      auto& form = dynamic_cast<NodeIOMatchingFormBase&>(d);
      shownRows.clear();
      // Grid row 0 is the header, so the record starts at row 1. It is taken before the choices
      // are applied and thus shows the state in which the dialog opened.
      for (int r = 1; r < form.gridRows(); ++r) shownRows.push_back(form.cellText(r, 1));
      for (const auto& [row, text] : choices) {
        form.clickCell(row, 1);
        EXPECT_TRUE(form.list()->isVisibleTo(&form));
        // A text that is not in the list gives index -1, which leaves nothing selected. The click
        // above has to come first, as it puts the list on that cell.
        form.list()->setCurrentIndex(form.list()->findText(QString::fromStdString(text)));
        form.commitList();
      }
      form.okClicked();
      return form.result();
    });
  }

  PrjFlow* f = nullptr;
  std::vector<std::string> messages;
  int dialogs = 0;
  Names shownRows;
};

// The child has one input and its parent two outputs. Picking the second entry must bind input 1
// to output 2 of the division, while the input keeps its own name "table".
TEST_F(MatchingFormsTest, FixedDialogBindsTheChosenOutput) {
  qelNode* divide = node(nodekind::FileDivide, "分割", {"学習用Data", "検証用Data"}, 1000);
  qelNode* filter = node(nodekind::Filtering, "フィルタ", {"result"}, 4000);
  filter->myIoMatchInfo->setIOInfoInput({"table"});
  link(filter, divide);
  answer({{1, "分割(1).検証用Data"}});
  filter->myIoMatchInfo->runMatchingForm();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(shownRows, Names{"分割(1).学習用Data"});  // unbound: the first entry
  EXPECT_TRUE(filter->ioMatchingIsFixed());
  EXPECT_EQ(filter->myIoMatchInfo->getParent(1), divide);
  EXPECT_EQ(filter->myIoMatchInfo->getParentOutputNumber(1), 2);
  EXPECT_EQ(filter->myIoMatchInfo->getMyInputName(1), "table");

  // Opened again, the dialog shows the bound output.
  answer({});
  filter->myIoMatchInfo->runMatchingForm();
  EXPECT_EQ(shownRows, Names{"分割(1).検証用Data"});
}

TEST_F(MatchingFormsTest, PredictionLosesItsInfoFileOnlyWhenItsModelInputMoves) {
  qelNode* model = node(29, "モデル", {"model"}, 1000);
  qelNode* data = node(nodekind::DataFile, "データ", {"table", "table2"}, 3000);
  qelNode* predict = node(nodekind::Prediction, "予測", {"result"}, 5000);
  predict->myIoMatchInfo->setIOInfoInput({"予測モデル", "データ"});
  link(predict, model);
  link(predict, data);
  ASSERT_EQ(predict->nParent, 2);
  // Puts the node back to input 1 on the model and input 2 on the first table, and writes the info
  // file anew. The temporary stream closes at the end of its statement, so the file is on disk
  // before a dialog opens.
  auto bindAsBefore = [&] {
    predict->myIoMatchInfo->setIOInfoInput({"予測モデル", "データ"});
    predict->myIoMatchInfo->bindInput(1, model, 1, 1);
    predict->myIoMatchInfo->bindInput(2, data, 2, 1);
    std::ofstream(predict->getMyInfoFullPath()) << "parameters";
  };
  const std::string info = [&] { bindAsBefore(); return predict->getMyInfoFullPath(); }();

  // Only input 2 moves, from output 1 to output 2 of the data node. Input 1 stays on the model, so
  // the info file must survive.
  answer({{2, "データ(2).table2"}});
  predict->myIoMatchInfo->runMatchingForm();
  EXPECT_EQ(shownRows, (Names{"モデル(1).model", "データ(2).table", ""}));  // and the empty row
  EXPECT_TRUE(fs::exists(info));
  EXPECT_EQ(predict->myIoMatchInfo->getParentOutputNumber(2), 2);

  // The first dialog left input 2 on table2, so the starting state is restored. Swapping the two
  // inputs then takes input 1 off the model, and the file must go.
  bindAsBefore();
  answer({{1, "データ(2).table2"}, {2, "モデル(1).model"}});
  predict->myIoMatchInfo->runMatchingForm();
  EXPECT_EQ(predict->myIoMatchInfo->getParent(1), data);
  EXPECT_FALSE(fs::exists(info));
}

TEST_F(MatchingFormsTest, VariableDialogNamesInputsByTheirDataAndRedrawsArrows) {
  qelNode* outside = node(nodekind::DataFile, "外部親", {"出力01", "出力02"}, 1000);
  qelNode* merge = node(nodekind::Merge, "結合", {"result"}, 4000);
  link(merge, outside);
  merge->myIoMatchInfo->setIOInfoInput({"x"});
  f->reCreateAllArrow();
  // The input "x" is bound to nothing yet, which the arrow shows by its cross. Accepting the
  // dialog has to remove the cross without another call to reCreateAllArrow().
  ASSERT_EQ(f->arrowCount(), 2);
  EXPECT_TRUE(f->arrowShape(1).crossVisible);

  answer({});
  merge->myIoMatchInfo->runMatchingForm();
  EXPECT_EQ(merge->myIoMatchInfo->m_nInput, 1);
  EXPECT_EQ(merge->myIoMatchInfo->getMyInputName(1), "外部親(1).出力01");
  EXPECT_TRUE(merge->ioMatchingIsFixed());
  EXPECT_FALSE(f->arrowShape(1).crossVisible);

  // A second row chosen in the empty last row adds an input.
  answer({{2, "外部親(1).出力02"}});
  merge->myIoMatchInfo->runMatchingForm();
  ASSERT_EQ(merge->myIoMatchInfo->m_nInput, 2);
  EXPECT_EQ(merge->myIoMatchInfo->getMyInputName(2), "外部親(1).出力02");
  EXPECT_EQ(merge->myIoMatchInfo->getParentOutputNumber(2), 2);

  // Accepted without rows: refused, the matching stays.
  platform::ScriptedMsgBox boxes;
  // Rows 1 and 2 are the only inputs, so OK finds just the empty last row. The refusal leaves the
  // node with both inputs, as the dialog's edits reach it only when accepted.
  platform::setModalResponder([](QDialog& d) {
    auto& form = dynamic_cast<NodeIOMatchingWithUnfixInputForm&>(d);
    form.deleteMatchingRow(1, 2);
    form.okClicked();
    return form.result();
  });
  merge->myIoMatchInfo->runMatchingForm();
  EXPECT_EQ(boxes.texts(), Names{"入力数を 0 に設定することはできません。"});
  EXPECT_EQ(merge->myIoMatchInfo->m_nInput, 2);
  EXPECT_TRUE(merge->ioMatchingIsFixed());
}

TEST_F(MatchingFormsTest, SameDataTwiceKeepsTheVariableDialogOpen) {
  qelNode* outside = node(nodekind::DataFile, "外部親", {"出力01", "出力02"}, 1000);
  qelNode* merge = node(nodekind::Merge, "結合", {"result"}, 4000);
  link(merge, outside);
  merge->myIoMatchInfo->setIOInfoInput({"a", "b"});
  platform::ScriptedMsgBox boxes;
  bool stayedOpen = false;
  platform::setModalResponder([&](QDialog& d) {
    auto& form = dynamic_cast<NodeIOMatchingWithUnfixInputForm&>(d);
    form.okClicked();  // both rows start on the first entry
    // Has to be read before cancelClicked(), which would end the dialog unaccepted in any case and
    // hide whether OK had been refused.
    stayedOpen = form.cancelled() && form.result() != QDialog::Accepted;
    form.cancelClicked();
    return form.result();
  });
  merge->myIoMatchInfo->runMatchingForm();
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(boxes.texts(), Names{"外部親(1).出力01 を重複して入力しています。"});
  EXPECT_EQ(merge->myIoMatchInfo->getMyInputName(1), "a");
  EXPECT_FALSE(merge->ioMatchingIsFixed());
}

TEST_F(MatchingFormsTest, DeletingRows) {
  NodeIOMatchingWithUnfixInputForm form;
  int rowsAfterLastRowDelete = 0, rowsAfterDelete = 0;
  platform::setModalResponder([&](QDialog& d) {
    auto& g = dynamic_cast<NodeIOMatchingWithUnfixInputForm&>(d);
    // Grid rows count the header, the table widget's rows do not. With 5 grid rows last is 4, and
    // widget row 3 is the empty row, where Delete must change nothing.
    const int last = g.gridRows() - 1;
    g.grid()->setCurrentCell(last - 1, 0);
    g.gridKey(Qt::Key_Delete);
    rowsAfterLastRowDelete = g.gridRows();
    g.grid()->setCurrentCell(0, 0);
    // Widget rows 0 and 1 are the first two inputs. Removing them leaves 5 - 2 = 3 grid rows: the
    // header, "p(1).c" and the empty row.
    g.grid()->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 1), true);
    g.gridKey(Qt::Key_Backspace);
    rowsAfterDelete = g.gridRows();
    g.okClicked();
    return g.result();
  });
  // The vectors count from 1, with index 0 as filler. binds holds for each input the index of its
  // entry, and n goes in as 3 and comes back as the number of inputs left.
  Names entries{"", "p(1).a", "p(1).b", "p(1).c"};
  Names inputs{"", "p(1).a", "p(1).b", "p(1).c"};
  std::vector<int16_t> binds{0, 1, 2, 3};
  int16_t n = 3;
  ASSERT_TRUE(form.runForm(entries, 3, inputs, binds, n));
  EXPECT_EQ(rowsAfterLastRowDelete, 5);  // header, three inputs, the empty row
  EXPECT_EQ(rowsAfterDelete, 3);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(inputs[1], "p(1).c");
  EXPECT_EQ(binds[1], 3);

  platform::ScriptedMsgBox boxes;
  // Row 9 is beyond the grid, so the call must end in the message box.
  form.deleteMatchingRow(1, 9);
  EXPECT_EQ(boxes.texts(), Names{"internal error : deleteMatchingRow()"});
}

// A prediction node under a division and a model takes every output as an
// input; in the grid the user clicks the row of the part not to predict and
// deletes it with either key, the focus in the grid or in the drop-down list
// that stands on the clicked cell; the node keeps the other part and the model.
TEST_F(MatchingFormsTest, APredictionDropsADivisionPartWithTheDeletingKeys) {
  qelNode* divide = node(nodekind::FileDivide, "分割", {"学習用Data", "検証用Data"}, 1000);
  qelNode* model = node(13, "kNN", {"result"}, 3000);
  qelNode* predict = node(nodekind::Prediction, "予測", {"result"}, 5000);
  predict->myIoMatchInfo->initEachCapType();
  ASSERT_TRUE(f->getProject()->addAafterB(predict->key(), divide->key(), true));
  ASSERT_TRUE(f->getProject()->addAafterB(predict->key(), model->key(), true));
  // Two outputs of the division and one of the model make three inputs.
  ASSERT_EQ(predict->myIoMatchInfo->m_nInput, 3);
  const struct {
    Qt::Key key;
    bool inList;
  } cases[] = {{Qt::Key_Delete, false}, {Qt::Key_Backspace, false}, {Qt::Key_Delete, true}, {Qt::Key_Backspace, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key == Qt::Key_Delete ? "Delete" : "Backspace") + (c.inList ? " in the list" : ""));
    // The round before left two inputs, so the automatic matching restores all three. Without it
    // the row count after the deletion would be wrong from the second round on.
    predict->myIoMatchInfo->tryAutoNodeIOMatch();
    platform::setModalResponder([&](QDialog& d) {
      auto& form = dynamic_cast<NodeIOMatchingFormBase&>(d);
      form.show();
      // The click below is aimed at a cell's place on screen, so the form must be shown and laid
      // out first.
      QApplication::processEvents();
      QTableWidget* g = form.grid();
      QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(0, 1)).center());
      EXPECT_TRUE(form.list()->isVisible());  // the drop-down list over the clicked cell
      if (c.inList) form.list()->setFocus();
      QTest::keyClick(c.inList ? static_cast<QWidget*>(form.list()) : g, c.key);
      EXPECT_FALSE(form.list()->isVisible());
      EXPECT_EQ(form.gridRows(), 4);  // the header, two inputs and the empty row
      QTest::mouseClick(form.okButton(), Qt::LeftButton);
      return form.result();
    });
    predict->myIoMatchInfo->runMatchingForm();
    const qelNodeIOMatchInfo& io = *predict->myIoMatchInfo;
    ASSERT_EQ(io.m_nInput, 2);
    EXPECT_EQ(io.getMyInputName(1), "分割(1).検証用Data");
    EXPECT_EQ(io.getParent(1), divide);
    EXPECT_EQ(io.getParentOutputNumber(1), 2);
    EXPECT_EQ(io.getParent(2), model);
    EXPECT_TRUE(predict->ioMatchingIsFixed());
  }
}

TEST_F(MatchingFormsTest, NodesWithoutParentOutputsGetNoDialog) {
  // No dialog is expected. Should one open all the same, this answers it and counts it, and the
  // test fails on the count instead of waiting for a user.
  answer({});
  qelNode* script = node(35, "Sスクリプト", {"out"}, 1000);
  script->capType = nodekind::SScript;  // its icon found no definition file
  script->myIoMatchInfo->setIOInfoInput({"in"});
  qelNode* filter = node(nodekind::Filtering, "フィルタ", {"result"}, 4000);
  filter->myIoMatchInfo->setIOInfoInput({"table"});
  qelNode* data = node(nodekind::DataFile, "D", {"table"}, 1000);
  qelNode* two = node(nodekind::Filtering, "二入力", {"result"}, 6000);
  two->myIoMatchInfo->setIOInfoInput({"a", "b"});
  link(two, data);
  messages.clear();  // of the icons made without pictures

  script->myIoMatchInfo->runMatchingForm();
  EXPECT_EQ(messages, Names{"「Sスクリプト」親アイコンからの入力がありません。"});

  // Another kind without parents stops before any message.
  messages.clear();
  filter->myIoMatchInfo->runMatchingForm();
  EXPECT_TRUE(messages.empty());

  // Fewer parent outputs than inputs.
  two->myIoMatchInfo->runMatchingForm();
  EXPECT_EQ(messages, Names{"「二入力」入力に必要なパラメータが足りません。"});
  EXPECT_EQ(dialogs, 0);
}

}  // namespace

TEST_F(MatchingFormsTest, BothDialogsShowWholeNames) {
  // Without a Japanese font the measured widths would say nothing about the names.
  if (!testsupport::hasJapaneseFont()) GTEST_SKIP() << "no Japanese font installed";
  qelNode* divide = node(nodekind::FileDivide, "顧客データの学習用と検証用への分割", {"学習用Data", "検証用Data"}, 1000);
  qelNode* filter = node(nodekind::Filtering, "フィルタ", {"result"}, 4000);
  filter->myIoMatchInfo->setIOInfoInput({"フィルタ対象の顧客テーブル"});
  link(filter, divide);
  qelNode* merge = node(nodekind::Merge, "結合", {"result"}, 7000);
  link(merge, divide);
  merge->myIoMatchInfo->setIOInfoInput({"x"});
  for (auto [n, name] : {std::pair{filter, "matching-fixed"}, std::pair{merge, "matching-variable"}}) {
    std::vector<std::string> faults;
    platform::setModalResponder([&faults, name = std::string(name)](QDialog& d) {
      auto& form = dynamic_cast<NodeIOMatchingFormBase&>(d);
      form.show();
      QApplication::processEvents();
      form.clickCell(1, 1);  // the list of the parents' outputs open over the cell
      faults = testsupport::showAndCheck(&form, name);
      // The list lies over its cell, so its width is compared with its size hint separately from
      // the check of the form.
      if (form.list()->width() < form.list()->sizeHint().width())
        faults.push_back("the open list is narrower than its names");
      form.cancelClicked();
      return form.result();
    });
    n->myIoMatchInfo->runMatchingForm();
    EXPECT_TRUE(faults.empty()) << name << ":\n" << testsupport::lines(faults);
  }
}
