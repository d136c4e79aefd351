// The model-construction wizard driven offscreen: its start step, the moves
// between steps with their checks, what each step writes into the learning
// parameter, Finish and Cancel, and LearningStructure showing it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bnengine/com/ParamLearning.h"
#include "netmodule/nodes/ModelWizardSteps.h"
#include "netmodule/nodes/gui/frmModelCnstWiz.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/windows/clsCVProApp.h"
#include "netmodule/options/AppHelpFile.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Help.h"
#include "tests/bnengine/learning/LearningTestSupport.h"
#include "tests/netmodule/WindowsTestKit.h"

using netnodes::frmModelCnstWiz;
namespace wiz = netnodes::wizard;
using Names = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;
namespace fs = std::filesystem;

namespace {

// Runs the model-construction wizard without a user: a test gives frmModelCnstWiz its data file,
// and run() shows it modally while a script clicks buttons and grid cells found by object name.
// The checks compare what the widgets show with what the CParamLearning from LearningParam()
// holds, because edits reach it while the wizard is still open. Message boxes are recorded in
// boxes_ and file dialogs take chosen_, both shared through the fixture, so a script clears or
// sets them before the click they concern. The last test takes the longer path, from
// clsCVProApp::LearningStructure through the wizard to the learned network file.
const char* const kMaxMessage = "親の最大数には0以上10000以下の整数を入力してください";

// Throws on a missing control instead of returning null, so a renamed widget ends the test with
// its name in the message. An ASSERT macro could not be used here, as it needs a function
// returning void.
template <class T>
T& child(const QWidget& parent, const char* name) {
  T* found = parent.findChild<T*>(QString::fromLatin1(name));
  if (!found) throw std::runtime_error(std::string("no control ") + name);
  return *found;
}

QPushButton& button(const QWidget& w, const char* name) { return child<QPushButton>(w, name); }
platform::FlexGrid& grid(const QWidget& w, const char* name) { return child<platform::FlexGrid>(w, name); }
std::string caption(const QWidget& w) { return w.windowTitle().toStdString(); }

// Rows() counts the heading row 0, so the cells start at row 1: a grid over the columns a to d has
// five rows and gives four strings.
Names column(const platform::FlexGrid& g, int col) {
  Names out;
  for (int r = 1; r < g.Rows(); ++r) out.push_back(g.text(r, col));
  return out;
}

// A click on a grid cell, the selection running from row to rowSel.
void clickCell(platform::FlexGrid& g, int row, int col, int rowSel = -1) {
  // The handler is called directly after the selection is set, so no mouse event or pixel position
  // is involved. With rowSel left at -1 the block is the one cell; clickCell(g, 1, 1, 3) selects
  // rows 1 to 3 with row 1 as the clicked one.
  g.selectBlock(row, col, rowSel < 0 ? row : rowSel, col);
  g.onClick();
}

// Flattens one of the three collections into key and value pairs in their stored order, which the
// expected lists therefore have to follow. For links the key is the parent and the value the
// child; for the maxima the key is the node and the value its number as text.
Pairs pairsOf(const cvapi::CParamLearning& p, int which) {
  std::shared_ptr<cvapi::CAttributeCollection> c;
  if (which == 0) p.get_NeccessaryLink(&c);
  else if (which == 1) p.get_ProhibitionLink(&c);
  else p.get_ParentsMaxSize(&c);
  Pairs out;
  for (const auto& a : c->items()) out.emplace_back(a->key(), a->value());
  return out;
}
Pairs required(const cvapi::CParamLearning& p) { return pairsOf(p, 0); }
Pairs forbidden(const cvapi::CParamLearning& p) { return pairsOf(p, 1); }
Pairs maxima(const cvapi::CParamLearning& p) { return pairsOf(p, 2); }

class ModelWizard : public wintest::WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    ini_ = dir_ + "/home/CVModule.ini";
    fs::create_directories(dir_ + "/home");
    settings("max_parents=4\r\n");
    data_ = dir_ + "/data.csv";
    testsupport::writeFile(data_, "a,b,c,d\r\n1,2,3,4\r\n");
  }
  // Replaces the whole file, so a test that needs another value must also repeat max_parents, and
  // must call this before it creates its wizard.
  void settings(const std::string& learning) { testsupport::writeFile(ini_, "[learning]\r\n" + learning); }

  // Shows the wizard; the script acts while it is open, and file dialogs
  // choose chosen_.
  void run(frmModelCnstWiz& w, const std::function<void(frmModelCnstWiz&)>& script) {
    // The responder answers the wizard and also a file dialog that the script opens by clicking
    // cmdBrowse, so it is entered a second time while the script is still running. The file dialog
    // has to be recognised first, or the script would start again inside itself.
    wintest::Responder answer([&](QDialog& d) {
      if (auto* files = qobject_cast<QFileDialog*>(&d)) {
        EXPECT_EQ(files->windowTitle(), QStringLiteral("File Data Source"));
        // An empty chosen_ stands for a user who dismisses the file dialog.
        if (chosen_.empty()) return int(QDialog::Rejected);
        files->selectFile(QString::fromStdString(chosen_));
        return int(QDialog::Accepted);
      }
      script(w);
      return w.result();
    });
    w.showModal();
  }

  // On step 2, marks the names' rows (counted from 1) and moves to step 3.
  static void toStep3(frmModelCnstWiz& w, const std::vector<int>& rows) {
    // A click toggles a mark, so the rows must be unmarked on entry. The ASSERT below leaves only
    // this helper: the calling script goes on after a failure, with the failure recorded.
    for (int r : rows) clickCell(grid(w, "grdNodes"), r, 1);
    button(w, "cmdNext").click();
    ASSERT_EQ(w.currentStep(), 3);
  }

  std::string ini_, data_, chosen_;
  platform::ScriptedMsgBox boxes_;
};

TEST_F(ModelWizard, AGivenFileOpensOnStepTwoWithBackDisabled) {
  frmModelCnstWiz w;
  w.setDataFile(data_);
  run(w, [&](frmModelCnstWiz& w) {
    EXPECT_EQ(w.currentStep(), 2);
    EXPECT_EQ(caption(w), "Model Construction Wizard[2/5] - ノード選択");
    EXPECT_FALSE(button(w, "cmdBack").isEnabled());
    EXPECT_TRUE(button(w, "cmdNext").isEnabled());
    // isHidden() tells whether the widget itself was hidden, whatever the state of its parents,
    // which isVisible() would mix in.
    EXPECT_TRUE(button(w, "cmdFinish").isHidden());
    EXPECT_TRUE(child<QWidget>(w, "fraStep1").isHidden());
    EXPECT_EQ(child<QGroupBox>(w, "fraStep2").title(), QStringLiteral("ノード選択"));

    platform::FlexGrid& g = grid(w, "grdNodes");
    EXPECT_EQ((Names{g.text(0, 0), g.text(0, 1), g.text(0, 2)}), (Names{"No.", "選択", "ノード名"}));
    EXPECT_EQ(column(g, 0), (Names{"1", "2", "3", "4"}));
    EXPECT_EQ(column(g, 2), (Names{"a", "b", "c", "d"}));
    EXPECT_EQ(column(g, 1), Names(4, ""));  // a fresh parameter selects nothing
    EXPECT_EQ(child<QLabel>(w, "lblNodes").text(), QStringLiteral("4"));
    EXPECT_EQ(wiz::targetFlags(*w.LearningParam()), std::vector<bool>(4, false));

    // A click on the mark column toggles the mark and its flag; elsewhere nothing.
    clickCell(g, 2, 1);
    clickCell(g, 3, 2);
    EXPECT_EQ(column(g, 1), (Names{"", "■", "", ""}));
    // Grid rows count from 1 and flags from 0: the click on row 2 sets flag 1, node b. The click
    // on row 3 hit the name column and left flag 2 alone.
    EXPECT_EQ(wiz::targetFlags(*w.LearningParam()), (std::vector<bool>{false, true, false, false}));
    // Nothing selected: message 144 and no move.
    clickCell(g, 2, 1);
    // The second click on b has just taken its mark off, so all four flags are false again when
    // Next is pressed.
    button(w, "cmdNext").click();
    EXPECT_EQ(boxes_.texts(), Names{"対象ノードが選択されていません"});
    EXPECT_EQ(w.currentStep(), 2);
    button(w, "cmdCancel").click();
  });
  EXPECT_FALSE(w.OnOK());
}

TEST_F(ModelWizard, WithoutAFileNextReports122UntilOneIsBrowsed) {
  frmModelCnstWiz w;
  run(w, [&](frmModelCnstWiz& w) {
    EXPECT_EQ(w.currentStep(), 1);
    EXPECT_EQ(caption(w), "Model Construction Wizard[1/5] - データソース指定");
    EXPECT_FALSE(button(w, "cmdBack").isEnabled());
    button(w, "cmdNext").click();
    // ASSERT rather than EXPECT, because the next line indexes the first box and would read past
    // the end of an empty list.
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "データソース内にノードデータが見つかりませんでした");
    EXPECT_EQ(w.currentStep(), 1);
    // Typing a path is not choosing it.
    child<QLineEdit>(w, "txtFile").setText(QString::fromStdString(data_));
    // The box now holds a valid path, yet Next reports the same message again: only a file taken
    // through cmdBrowse or handed over by the caller counts.
    button(w, "cmdNext").click();
    EXPECT_EQ(boxes_.shown().size(), 2u);
    EXPECT_EQ(w.currentStep(), 1);

    // Cleared here so that the empty list checked after Next speaks for this move alone.
    boxes_.clear();
    chosen_ = data_;
    button(w, "cmdBrowse").click();
    EXPECT_EQ(child<QLineEdit>(w, "txtFile").text().toStdString(), data_);
    button(w, "cmdNext").click();
    EXPECT_TRUE(boxes_.texts().empty());
    EXPECT_EQ(w.currentStep(), 2);
    EXPECT_FALSE(button(w, "cmdBack").isEnabled()) << "step 1 is left for good";
    EXPECT_EQ(w.DataFile(), data_);
    button(w, "cmdCancel").click();
  });
  EXPECT_FALSE(w.OnOK());
}

TEST_F(ModelWizard, ACallersFileThatFailsOpensStepOneHoldingIt) {
  const std::string empty = dir_ + "/empty.csv";
  testsupport::writeFile(empty, "");
  // The two files fail differently: the empty one opens but yields no column names and gives the
  // fixed message, while the missing one gives an error text of which only the file name is
  // compared.
  struct Case {
    std::string file;
    std::string message;  // "" for the file error's own text
  } cases[] = {{empty, "データソース内にノードデータが見つかりませんでした"}, {dir_ + "/missing.csv", ""}};
  for (const Case& c : cases) {
    boxes_.clear();
    // The previous pass left the good file here; each case starts with no file to choose.
    chosen_.clear();
    frmModelCnstWiz w;
    w.setDataFile(c.file);
    run(w, [&](frmModelCnstWiz& w) {
      // One box is already recorded when the script starts, so the caller's file was tried before
      // the user could act, and the failure led to step 1 instead of step 2.
      ASSERT_EQ(boxes_.shown().size(), 1u) << c.file;
      if (!c.message.empty()) EXPECT_EQ(boxes_.shown()[0].text, c.message);
      else EXPECT_NE(boxes_.shown()[0].text.find("missing.csv"), std::string::npos) << boxes_.shown()[0].text;
      EXPECT_EQ(w.currentStep(), 1) << c.file;
      EXPECT_EQ(child<QLineEdit>(w, "txtFile").text().toStdString(), c.file);
      EXPECT_FALSE(button(w, "cmdBack").isEnabled()) << c.file;
      // Unlike a typed path, the caller's file is held as the chosen one, so Next tries it again
      // and the count rises to 2.
      button(w, "cmdNext").click();  // the same file fails again
      EXPECT_EQ(boxes_.shown().size(), 2u) << c.file;
      chosen_ = data_;
      button(w, "cmdBrowse").click();
      button(w, "cmdNext").click();
      EXPECT_EQ(w.currentStep(), 2) << c.file;
      EXPECT_EQ(w.DataFile(), data_);
      button(w, "cmdCancel").click();
    });
  }
}

TEST_F(ModelWizard, StepThreeEditsLinksAndMaximaAndRejectsBadMaxima) {
  frmModelCnstWiz w;
  w.setDataFile(data_);
  run(w, [&](frmModelCnstWiz& w) {
    toStep3(w, {1, 2, 3, 4});
    // A reference to the wizard's own parameter, fetched once: later reads through p see the edits
    // as they are made, with no further call to LearningParam().
    const cvapi::CParamLearning& p = *w.LearningParam();
    EXPECT_EQ(caption(w), "Model Construction Wizard[3/5] - リンク指定");
    EXPECT_TRUE(button(w, "cmdBack").isEnabled());
    auto& list = child<QListWidget>(w, "lstFrom");
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.currentRow(), 0);
    platform::FlexGrid& links = grid(w, "grdTo");
    EXPECT_EQ(links.text(0, 0), "ノード名");
    EXPECT_EQ(links.text(0, 1), "リンク");
    EXPECT_EQ(column(links, 0), (Names{"b", "c", "d"})) << "never the parent itself";
    EXPECT_EQ(child<QLineEdit>(w, "txtMaxPrnt").text(), QStringLiteral("4"));
    // Entering the step has already written a maximum for all four nodes, though only the first
    // one is shown in the box. The 4 matches max_parents in the settings from SetUp.
    EXPECT_EQ(maxima(p), (Pairs{{"a", "4"}, {"b", "4"}, {"c", "4"}, {"d", "4"}}));

    // One click cycles a cell; a range takes the kind that follows the
    // clicked cell's, whatever the others showed.
    clickCell(links, 1, 1);
    // The cycle runs empty, required, forbidden, empty. Parent a is current, so row 1 is b and its
    // first click makes the link a to b required.
    EXPECT_EQ(required(p), (Pairs{{"a", "b"}}));
    // Two clicks on row 3 take d from empty through required to forbidden, and it must leave the
    // required collection on the way.
    clickCell(links, 3, 1);
    clickCell(links, 3, 1);
    EXPECT_EQ(forbidden(p), (Pairs{{"a", "d"}}));
    // The clicked cell is row 1, which shows required, so the whole block becomes forbidden: b
    // changes kind, c skips a stage and d stays as it was. Had d's own kind counted, it would have
    // become empty.
    clickCell(links, 1, 1, 3);
    EXPECT_EQ(column(links, 1), Names(3, "禁止"));
    EXPECT_TRUE(required(p).empty());
    EXPECT_EQ(forbidden(p), (Pairs{{"a", "b"}, {"a", "c"}, {"a", "d"}}));
    clickCell(links, 2, 1);  // 禁止 -> empty: out of both collections
    EXPECT_EQ(forbidden(p), (Pairs{{"a", "b"}, {"a", "d"}}));
    EXPECT_EQ(column(links, 1), (Names{"禁止", "", "禁止"}));

    // The maximum of the chosen node; letters are filtered out.
    list.setCurrentRow(2);
    // With c as the parent the rows are a, b and d, so a row number means a different child for
    // each parent. The links set for a must not show here.
    EXPECT_EQ(column(links, 0), (Names{"a", "b", "d"}));
    EXPECT_EQ(column(links, 1), Names(3, ""));
    child<QLineEdit>(w, "txtMaxPrnt").setText("7x");
    EXPECT_EQ(child<QLineEdit>(w, "txtMaxPrnt").text(), QStringLiteral("7"));
    // The maximum is stored as the text changes, without waiting for Next. Index 2 is c, the third
    // node.
    EXPECT_EQ(maxima(p)[2], (std::pair<std::string, std::string>{"c", "7"}));
    // Going back to a reloads its links and its maximum from the parameter; the 7 typed for c must
    // not follow.
    list.setCurrentRow(0);
    EXPECT_EQ(column(links, 1), (Names{"禁止", "", "禁止"}));
    EXPECT_EQ(child<QLineEdit>(w, "txtMaxPrnt").text(), QStringLiteral("4"));

    // The values are one above the range, one below it, a fraction and nothing. The minus sign and
    // the point must get through the letter filter, otherwise 2.5 would turn into 25 and be
    // accepted.
    for (const char* bad : {"10001", "-1", "2.5", ""}) {
      boxes_.clear();
      child<QLineEdit>(w, "txtMaxPrnt").setText(bad);
      button(w, "cmdNext").click();
      ASSERT_EQ(boxes_.shown().size(), 1u) << bad;
      EXPECT_EQ(boxes_.shown()[0].text, kMaxMessage) << bad;
      EXPECT_EQ(boxes_.shown()[0].style, platform::vbOKOnly) << bad;
      EXPECT_EQ(w.currentStep(), 3) << bad;
    }
    boxes_.clear();
    // The upper limit itself is allowed, so the range includes both 10000 and the move to step 4.
    child<QLineEdit>(w, "txtMaxPrnt").setText("10000");
    button(w, "cmdNext").click();
    EXPECT_TRUE(boxes_.texts().empty());
    EXPECT_EQ(w.currentStep(), 4);
    button(w, "cmdCancel").click();
  });
}

TEST_F(ModelWizard, EachMoveFromTwoIntoThreeResetsLinksAndMaxima) {
  frmModelCnstWiz w;
  w.setDataFile(data_);
  run(w, [&](frmModelCnstWiz& w) {
    // Node b is left out, so for parent a the link rows are c and d: one click below makes c
    // required and two make d forbidden.
    toStep3(w, {1, 3, 4});
    const cvapi::CParamLearning& p = *w.LearningParam();
    clickCell(grid(w, "grdTo"), 1, 1);
    clickCell(grid(w, "grdTo"), 2, 1);
    clickCell(grid(w, "grdTo"), 2, 1);
    child<QLineEdit>(w, "txtMaxPrnt").setText("2");
    EXPECT_EQ(required(p), (Pairs{{"a", "c"}}));
    EXPECT_EQ(forbidden(p), (Pairs{{"a", "d"}}));

    button(w, "cmdBack").click();
    EXPECT_EQ(w.currentStep(), 2);
    EXPECT_EQ(column(grid(w, "grdNodes"), 1), (Names{"■", "", "■", "■"})) << "marks kept";
    EXPECT_EQ(required(p), (Pairs{{"a", "c"}})) << "a backward move keeps them";
    EXPECT_FALSE(button(w, "cmdBack").isEnabled());

    // Marking b as well changes the set of nodes. The move forward then starts afresh: no links, a
    // maximum of 4 for all nodes in place of the 2 typed for a, and three link rows instead of
    // two.
    clickCell(grid(w, "grdNodes"), 2, 1);
    button(w, "cmdNext").click();
    EXPECT_TRUE(required(p).empty());
    EXPECT_TRUE(forbidden(p).empty());
    EXPECT_EQ(maxima(p), (Pairs{{"a", "4"}, {"b", "4"}, {"c", "4"}, {"d", "4"}}));
    EXPECT_EQ(column(grid(w, "grdTo"), 1), Names(3, ""));
    EXPECT_EQ(child<QLineEdit>(w, "txtMaxPrnt").text(), QStringLiteral("4"));
    button(w, "cmdCancel").click();
  });
}

TEST_F(ModelWizard, StepFourChecksThresholdsAndFinishOnlyOnStepFive) {
  frmModelCnstWiz w;
  w.setDataFile(data_);
  run(w, [&](frmModelCnstWiz& w) {
    toStep3(w, {2, 4});
    // With b and d chosen and b current, the only link row is d, so this makes b to d required.
    // The summary and the finished parameter are checked for it further down.
    clickCell(grid(w, "grdTo"), 1, 1);
    button(w, "cmdNext").click();
    ASSERT_EQ(w.currentStep(), 4);
    const cvapi::CParamLearning& p = *w.LearningParam();
    auto& info = child<QLineEdit>(w, "txtInfoThresh");
    auto& qm = child<QLineEdit>(w, "txtQMThresh");
    EXPECT_EQ(child<QComboBox>(w, "cmbInfoType").currentText(), QStringLiteral("AIC"));
    EXPECT_EQ(child<QComboBox>(w, "cmbQMType").currentText(), QStringLiteral("CHM"));
    EXPECT_EQ(info.text(), QStringLiteral("1"));
    EXPECT_EQ(qm.text(), QStringLiteral("0"));

    // The letters are dropped and the rest closes up to 0.25, which reaches the parameter at once.
    info.setText("0.2ab5");
    EXPECT_EQ(info.text(), QStringLiteral("0.25"));
    double v = 0;
    p.get_InfoThreshold(&v);
    EXPECT_DOUBLE_EQ(v, 0.25);
    // The last case leaves both boxes empty and expects just the first message, which fixes the
    // order: the independence threshold is checked before the other one, and checking stops at the
    // first failure.
    struct Case {
      const char* info;
      const char* qm;
      const char* message;
    } cases[] = {{"", "0", "独立性判定の閾値には数値を入力してください"},
                 {"1", "", "情報量基準の閾値には数値を入力してください"},
                 {"", "", "独立性判定の閾値には数値を入力してください"}};
    for (const Case& c : cases) {
      boxes_.clear();
      info.setText(c.info);
      qm.setText(c.qm);
      button(w, "cmdNext").click();
      EXPECT_EQ(boxes_.texts(), Names{c.message}) << c.info << "/" << c.qm;
      EXPECT_EQ(w.currentStep(), 4);
      EXPECT_TRUE(button(w, "cmdFinish").isHidden());
    }
    // An empty box writes nothing. The texts typed were 0.25, empty, 1 and empty, so the parameter
    // still holds 1 although the box is blank.
    p.get_InfoThreshold(&v);
    EXPECT_DOUBLE_EQ(v, 1) << "the last number typed stays";

    boxes_.clear();
    info.setText("0.5");
    qm.setText("10");
    // Index 2 is MIC and index 1 is BIC, as the summary shows below. The stored criterion is the
    // same index, so reordering the combo entries would change what is saved.
    child<QComboBox>(w, "cmbInfoType").setCurrentIndex(2);
    child<QComboBox>(w, "cmbQMType").setCurrentIndex(1);
    button(w, "cmdNext").click();
    ASSERT_EQ(w.currentStep(), 5);
    EXPECT_TRUE(boxes_.texts().empty());
    EXPECT_TRUE(button(w, "cmdNext").isHidden());
    EXPECT_FALSE(button(w, "cmdFinish").isHidden());
    EXPECT_TRUE(button(w, "cmdFinish").isEnabled());
    // Finish takes the place of Next on the last step; the two share one position, so only one of
    // them may be shown at a time.
    EXPECT_EQ(button(w, "cmdFinish").pos(), button(w, "cmdNext").pos());
    const std::string summary = child<QPlainTextEdit>(w, "txtConfirm").toPlainText().toStdString();
    // rfind with start position 0 can match only at the beginning, so this compares the start of
    // the summary. The forbidden heading stays even with no link under it.
    EXPECT_EQ(summary.rfind("[ノード選択]\nb, d\n\n[リンク指定]\n必須:\n\tb -> d\n禁止:\n\n", 0), 0u) << summary;
    EXPECT_NE(summary.find("独立性の判定関数: MIC\n独立性判定の閾値: 0.5\n情報量規準: BIC\n"), std::string::npos);

    button(w, "cmdBack").click();
    EXPECT_TRUE(button(w, "cmdFinish").isHidden());
    EXPECT_FALSE(button(w, "cmdNext").isHidden());
    // Reaching step 5 is not enough: OnOK turns true only through Finish, and going back leaves it
    // false.
    EXPECT_FALSE(w.OnOK());
    button(w, "cmdNext").click();
    button(w, "cmdFinish").click();
  });
  EXPECT_TRUE(w.OnOK());
  const cvapi::CParamLearning& p = *w.LearningParam();
  // Read after the wizard has closed: the parameter keeps the marks, the link and the criterion
  // through the step back and forward again.
  EXPECT_EQ(wiz::targetFlags(p), (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(required(p), (Pairs{{"b", "d"}}));
  int32_t criterion = 0;
  p.get_InfoCriterion(&criterion);
  EXPECT_EQ(criterion, 2);
}

TEST_F(ModelWizard, CancelOnAnyStepLeavesOnOKFalse) {
  for (int last = 2; last <= 5; ++last) {
    frmModelCnstWiz w;
    w.setDataFile(data_);
    run(w, [&](frmModelCnstWiz& w) {
      // One marked node is enough to leave step 2. From there the defaults of the later steps must
      // pass their checks, because the loop below clicks Next until the step is reached and would
      // not end if one were refused.
      clickCell(grid(w, "grdNodes"), 1, 1);
      while (w.currentStep() < last) button(w, "cmdNext").click();
      ASSERT_EQ(w.currentStep(), last);
      button(w, "cmdCancel").click();
    });
    EXPECT_FALSE(w.OnOK()) << last;
  }
}

TEST_F(ModelWizard, HelpOpensTopic2000OfTheHelpFileWhenItExists) {
  std::vector<platform::OpenRequest> opened;
  // The opener is global and the lambda refers to the local list, so the previous opener has to be
  // put back before this function returns.
  const platform::DocumentOpener previous = platform::setDocumentOpener([&](const platform::OpenRequest& r) {
    opened.push_back(r);
    return true;
  });
  const std::string help = dir_ + "/CVModule.chm";
  // The order matters: the file does not exist in the first pass and is created in the second, so
  // exactly one request is expected from two clicks.
  for (const bool exists : {false, true}) {
    if (exists) testsupport::writeFile(help, "help");
    cvmodule::appHelpFile() = help;
    frmModelCnstWiz w;
    w.setDataFile(data_);
    run(w, [](frmModelCnstWiz& w) { button(w, "cmdHelp").click(); });
  }
  // Restored ahead of the ASSERT, which would otherwise leave the function with the lambda still
  // installed.
  platform::setDocumentOpener(previous);
  ASSERT_EQ(opened.size(), 1u) << "a missing help file opens nothing";
  EXPECT_EQ(opened[0].path, help);
  EXPECT_EQ(opened[0].command, platform::HelpCommand::Topic);
  EXPECT_EQ(opened[0].context, 2000);
}

TEST_F(ModelWizard, SettingsApplyOnlyToAParameterTheWizardMade) {
  // These values differ from the defaults seen without settings (AIC, 1, CHM), so a setting that
  // is ignored shows up. The empty qm_thrs must leave the threshold at 0.
  settings("max_parents=4\r\ninfo_type=MIC\r\ninfo_thrs=0.125\r\nqm_type=BIC\r\nqm_thrs=\r\n");
  // Two Next clicks go from step 2 over step 3 to step 4; step 3 passes because its maximum is
  // filled in from max_parents.
  const auto toStep4 = [&](frmModelCnstWiz& w) {
    clickCell(grid(w, "grdNodes"), 1, 1);
    button(w, "cmdNext").click();
    button(w, "cmdNext").click();
    ASSERT_EQ(w.currentStep(), 4);
  };
  frmModelCnstWiz made;
  made.setDataFile(data_);
  run(made, [&](frmModelCnstWiz& w) {
    toStep4(w);
    EXPECT_EQ(child<QComboBox>(w, "cmbInfoType").currentText(), QStringLiteral("MIC"));
    EXPECT_EQ(child<QComboBox>(w, "cmbQMType").currentText(), QStringLiteral("BIC"));
    EXPECT_EQ(child<QLineEdit>(w, "txtInfoThresh").text(), QStringLiteral("0.125"));
    EXPECT_EQ(child<QLineEdit>(w, "txtQMThresh").text(), QStringLiteral("0")) << "an empty setting keeps it";
  });
  // The starting values match none of the expected ones, so a getter that writes nothing is
  // noticed.
  int32_t criterion = -1, measure = -1;
  double threshold = 0;
  made.LearningParam()->get_InfoCriterion(&criterion);
  made.LearningParam()->get_QualityMeasure(&measure);
  made.LearningParam()->get_InfoThreshold(&threshold);
  EXPECT_EQ(criterion, 2);
  EXPECT_EQ(measure, 1);
  EXPECT_DOUBLE_EQ(threshold, 0.125);

  auto given = std::make_shared<cvapi::CParamLearning>();
  given->put_InfoCriterion(1);
  given->put_InfoThreshold(3);
  frmModelCnstWiz w;
  // The settings file still says MIC and 0.125, but a parameter passed to Init keeps its own 1
  // (BIC) and 3.
  w.Init(data_, given);
  run(w, [&](frmModelCnstWiz& w) {
    toStep4(w);
    EXPECT_EQ(child<QComboBox>(w, "cmbInfoType").currentText(), QStringLiteral("BIC"));
    EXPECT_EQ(child<QLineEdit>(w, "txtInfoThresh").text(), QStringLiteral("3"));
  });
  // Compares the pointers: the wizard works on the caller's object itself, so its edits are
  // visible through given.
  EXPECT_EQ(w.LearningParam(), given);
  given->get_InfoCriterion(&criterion);
  given->get_QualityMeasure(&measure);
  EXPECT_EQ(criterion, 1);
  // The test never set the measure, so 2 is what the new parameter came with; the settings would
  // have made it 1.
  EXPECT_EQ(measure, 2);
}

TEST_F(ModelWizard, LearningStructureLearnsWithTheWizardsParameterOrNothingWhenCancelled) {
  learningtest::ScratchTemp temp("wizard-temp");
  auto truth = learningtest::readNetwork(std::string(KBX_TEST_DATA_DIR) + "/bn/cancer.xml");
  const std::string data = dir_ + "/cancer.csv";
  learningtest::sampleRows(*truth, 500, 5, data);
  const Names columns = netnodes::wizard::readDataColumns(data);
  // The code below uses columns[0] to columns[2], and the finishing script marks three rows.
  ASSERT_GE(columns.size(), 3u);

  // Installs the wizard in a global hook that LearningStructure uses. It is emptied again after
  // the second run, before the first ASSERT that could leave the test early.
  netnodes::installModelWizard();
  cvmodule::clsCVProApp app;
  const std::string cancelled = dir_ + "/cancelled.xml";
  {
    // The block ends this responder's life before the next one is created, so the second run is
    // answered by the finishing script alone.
    wintest::Responder cancel([](QDialog& d) {
      button(d, "cmdCancel").click();
      return d.result();
    });
    // A cancelled run returns 0 just as a finished one does, so only the absence of the output
    // file tells them apart.
    EXPECT_EQ(app.LearningStructure(data, cancelled, nullptr, true), 0);
  }
  EXPECT_FALSE(fs::exists(cancelled));

  // Finished with the first three columns and a required link from the
  // third to the first.
  const std::string learned = dir_ + "/learned.xml";
  {
    wintest::Responder finish([](QDialog& d) {
      for (int r = 1; r <= 3; ++r) clickCell(grid(d, "grdNodes"), r, 1);
      button(d, "cmdNext").click();
      // Row 2 of the list is the third column. Its link rows leave itself out, so row 1 is the
      // first column and the click requires columns[2] to columns[0].
      child<QListWidget>(d, "lstFrom").setCurrentRow(2);
      clickCell(grid(d, "grdTo"), 1, 1);
      button(d, "cmdNext").click();
      button(d, "cmdNext").click();
      button(d, "cmdFinish").click();
      return d.result();
    });
    EXPECT_EQ(app.LearningStructure(data, learned, nullptr, true), 0);
  }
  cvmodule::setModelWizard({});
  ASSERT_TRUE(fs::exists(learned));
  auto net = cvapi::test::loadNetwork(learned);
  Names names;
  for (const auto& n : cvmodule::toolbox::nodesOf(*net)) names.push_back(cvmodule::toolbox::nameOf(*n));
  // Both lists are sorted, so the order of the nodes in the learned network does not matter.
  std::sort(names.begin(), names.end());
  Names chosen{columns[0], columns[1], columns[2]};
  std::sort(chosen.begin(), chosen.end());
  EXPECT_EQ(names, chosen);
  Names parents;
  for (const auto& n : cvmodule::toolbox::parentsOf(*cvapi::test::node(*net, columns[0])))
    parents.push_back(cvmodule::toolbox::nameOf(*n));
  // Only membership is checked, because learning may give the node further parents from the data.
  EXPECT_NE(std::find(parents.begin(), parents.end(), columns[2]), parents.end()) << "the required link";
}

}  // namespace
