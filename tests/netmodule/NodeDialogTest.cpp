// The node dialog: defaults, binding a node, the checks of OK in their
// order, state and attribute editing, discretised nodes and the structure
// lock.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "netmodule/windows/NodeDlgValues.h"
#include "netmodule/windows/frmNodeDlg.h"
#include "platform/qt/FlexGrid.h"
#include "tests/netmodule/MonitorTestKit.h"

using namespace cvmodule;

namespace {

// Exercises frmNodeDlg through its named controls and reads back what it would hand to its caller.
// A dialog is filled for a new node by load() or for an existing one by Owner(), or shown modally
// with a responder doing the typing; OK then runs the checks, and OnOK() tells whether they
// passed. Name checks use the network of the active project, which openTwoNodes() must set up
// first. The project manager outlives a test, so the fixture empties it afterwards.
std::vector<std::pair<std::string, std::string>> pairsOf(const StringArray2D& attrs) {
  std::vector<std::pair<std::string, std::string>> out;
  // The second dimension runs over the attributes; in the first, index 0 is the key and 1 the
  // value.
  for (int32_t i = attrs.lbound(2); i <= attrs.ubound(2); ++i) out.emplace_back(attrs.at(0, i), attrs.at(1, i));
  return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Holds the network and its two nodes for tests that need an active project. Tests that skip
// openTwoNodes() leave the three pointers null and must not use them.
class NodeDialog : public montest::MonitorFixture {
 protected:
  void TearDown() override {
    // Walks over a copy of the list, because RemoveProject takes entries out of the manager's own
    // list during the loop.
    for (const ProjectPtr& prj : std::vector<ProjectPtr>(manager().Projects())) manager().RemoveProject(prj);
    manager().ActivePrj(nullptr);
    MonitorFixture::TearDown();
  }

  // A project with the nodes "Other" and "Mine" made the active one.
  void openTwoNodes() {
    net_ = cvapi::test::newNetwork("net");
    other_ = addNode(*net_, "Other", {"lo", "hi"});
    mine_ = addNode(*net_, "Mine", {"x", "y", "z"});
    openProject(net_);
  }

  // Gives null for an unknown name, and the callers use the result unchecked, so the names must
  // match the dialog's object names exactly.
  static QLineEdit* box(frmNodeDlg& d, const char* name) { return d.findChild<QLineEdit*>(name); }
  static QPushButton* button(frmNodeDlg& d, const char* name) { return d.findChild<QPushButton*>(name); }
  static platform::FlexGrid* grid(frmNodeDlg& d, const char* name) { return d.findChild<platform::FlexGrid*>(name); }
  // Writes the grid directly, past the buttons and the edit box, so a test can set up empty or
  // repeated names. One row is added for the heading; names are in column 1, and the numbers in
  // column 0 are left alone.
  static void setStates(frmNodeDlg& d, const std::vector<std::string>& names) {
    platform::FlexGrid* g = grid(d, "grdStates");
    g->setRows(static_cast<int>(names.size()) + 1);
    for (size_t i = 0; i < names.size(); ++i) g->setText(static_cast<int>(i) + 1, 1, names[i]);
  }
  static std::vector<std::string> column(platform::FlexGrid* g, int col) {
    std::vector<std::string> out;
    for (int r = 1; r < g->Rows(); ++r) out.push_back(g->text(r, col));
    return out;
  }

  std::shared_ptr<cvapi::CNetwork> net_;
  NodePtr other_, mine_;
  platform::ScriptedMsgBox boxes_;
};

// The setting counts as a whole: one bad part drops both, so "10,x" gives 80 and 40, not 10 and
// 40. Spaces around a number and the value 0 are accepted; a negative, fractional or too large
// part, or a third one, is not.
TEST(NodeDialogValues, SizeSettingGivesTheBoxesOrTheDefault) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"80,40", "80", "40"},  {"120,60", "120", "60"}, {" 7 , 9", "7", "9"}, {"0,0", "0", "0"},
      {"", "80", "40"},       {"100", "80", "40"},     {"a,b", "80", "40"}, {"10,x", "80", "40"},
      {"-5,10", "80", "40"},  {"1.5,2", "80", "40"},   {"10,20,30", "80", "40"}, {"99999,40", "80", "40"}};
  for (const auto& [setting, w, h] : cases) {
    SCOPED_TRACE(setting);
    EXPECT_EQ(nodedlg::sizeTexts(setting), std::make_pair(w, h));
  }
}

TEST(NodeDialogValues, TypeCodesAndDecorations) {
  EXPECT_EQ(nodedlg::typeCode("Nature"), 0);
  EXPECT_EQ(nodedlg::typeCode("Decision"), 1);
  EXPECT_EQ(nodedlg::typeCode("Utility"), 2);
  // The comparison respects case, and a name that is not recognised becomes 0, the same code as
  // Nature.
  EXPECT_EQ(nodedlg::typeCode("utility"), 0);
  EXPECT_EQ(nodedlg::undecorated("10未満"), "10");
  EXPECT_EQ(nodedlg::undecorated("10以上"), "10");
  // Just one suffix is cut, and only at the end: the first 未満 goes and 以上 stays.
  EXPECT_EQ(nodedlg::undecorated("10以上未満"), "10以上");
  EXPECT_EQ(nodedlg::undecorated("未満10"), "未満10");
}

// Only a name typed; everything else as the dialog loads it.
TEST_F(NodeDialog, UntouchedDefaultsValidate) {
  openTwoNodes();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"80,40", "(80,40)"}, {"120,60", "(120,60)"}, {"", "(80,40)"}, {"wide", "(80,40)"}};
  for (const auto& [setting, size] : cases) {
    SCOPED_TRACE(setting);
    // Set before the dialog is built, so that its size boxes start from this value. The unusable
    // "wide" falls back to 80 and 40.
    modSingleton::getProperty().SetValue("size", setting, "node");
    frmNodeDlg dlg;
    wintest::Responder press([](QDialog& d) {
      d.findChild<QLineEdit*>("txtName")->setText("New");
      d.findChild<QPushButton*>("OKButton")->click();
      return d.result();
    });
    EXPECT_EQ(dlg.showModal(), QDialog::Accepted);
    EXPECT_TRUE(dlg.OnOK());
    EXPECT_TRUE(boxes_.texts().empty());
    EXPECT_EQ(dlg.nodeName(), "New");
    EXPECT_EQ(dlg.NodeType(), 0);
    EXPECT_EQ(dlg.NodePosX(), 0);
    EXPECT_EQ(dlg.NodePosY(), 0);
    EXPECT_EQ(dlg.states(), (std::vector<std::string>{"state1", "state2"}));
    EXPECT_EQ(pairsOf(dlg.Attrs()), (Pairs{{"size", size}}));
    // A new node's position and size cannot be typed, yet they are returned: position 0, 0 and the
    // size as an attribute in the form "(w,h)".
    for (const char* name : {"txtPos0", "txtPos1", "txtSize0", "txtSize1"}) EXPECT_FALSE(box(dlg, name)->isEnabled());
    EXPECT_TRUE(box(dlg, "txtName")->isEnabled());
  }
}

TEST_F(NodeDialog, CancelLeavesOnOKFalse) {
  frmNodeDlg dlg;
  wintest::Responder press([](QDialog& d) {
    d.findChild<QLineEdit*>("txtName")->setText("New");
    d.findChild<QPushButton*>("CancelButton")->click();
    return d.result();
  });
  EXPECT_EQ(dlg.showModal(), QDialog::Rejected);
  EXPECT_FALSE(dlg.OnOK());
}

TEST_F(NodeDialog, PositionAndSizeBoxesKeepOnlyWholeNumberCharacters) {
  frmNodeDlg dlg;
  dlg.load();
  // A minus is kept only at the front, so "3-" becomes "3". Negative numbers therefore get past
  // the filter and are left to the checks of OK.
  const std::vector<std::pair<QString, QString>> cases = {{"1x5", "15"}, {"-7", "-7"}, {"3-", "3"}, {"a b", ""}};
  for (const char* name : {"txtPos0", "txtSize1"})
    for (const auto& [typed, kept] : cases) {
      box(dlg, name)->setText(typed);
      EXPECT_EQ(box(dlg, name)->text(), kept) << name << " " << typed.toStdString();
    }
}

// Each step breaks its own check and every later one, so each message shows
// that no later check ran first.
TEST_F(NodeDialog, ChecksFireInTheirOrderWithTheirTexts) {
  openTwoNodes();
  const std::vector<std::string> expected = {
      "ノード名が入力されていません", "ネットワーク内で重複するノード名を指定することはできません",
      "座標は整数値を入力してください", "負の座標指定はできません", "サイズは整数値を入力してください",
      "負のサイズ指定はできません", "空の状態名が存在します", "重複するアイテムが存在します", ""};
  // At k = 0 everything is wrong, and each step repairs one more thing. At k = 3, for example, the
  // name is good and the position is -1, while the size and the states are still bad, so the
  // negative position must be the only message.
  for (size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    frmNodeDlg dlg;
    dlg.load();
    box(dlg, "txtName")->setText(k == 0 ? "" : k == 1 ? "Other" : "New");
    // 70000 is a whole number but gets the same message as a non-number, so that check also limits
    // the range.
    const QString pos = k <= 2 ? "70000" : k == 3 ? "-1" : "5";
    // These boxes are disabled for the user, but setText still works on them, which is the only
    // way to reach the position and size checks here.
    box(dlg, "txtPos0")->setText("5");
    box(dlg, "txtPos1")->setText(pos);
    // The points must get through the character filter; with them dropped the text would be 123
    // and pass. At the other end, a size of 0 is accepted.
    const QString size = k <= 4 ? "1.2.3" : k == 5 ? "-3" : "0";
    box(dlg, "txtSize0")->setText(size);
    box(dlg, "txtSize1")->setText("7");
    if (k <= 6) setStates(dlg, {"s", "", "s"});
    else if (k == 7) setStates(dlg, {"s", "t", "s"});
    else setStates(dlg, {"s", "t", "S"});
    boxes_.clear();
    // Created before the click, so that it catches the line the refusal writes: the message goes
    // to the log as well as to the box.
    wintest::LogLines log;
    button(dlg, "OKButton")->click();
    if (expected[k].empty()) {
      EXPECT_TRUE(dlg.OnOK());
      EXPECT_TRUE(boxes_.shown().empty());
      EXPECT_EQ(dlg.NodePosY(), 5);
      continue;
    }
    EXPECT_FALSE(dlg.OnOK());
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, expected[k]);
    EXPECT_EQ(boxes_.shown()[0].style & platform::vbExclamation, platform::vbExclamation);
    EXPECT_TRUE(log.has(expected[k]));
    // A state check makes the failing row current.
    if (k == 6 || k == 7) {
      // The empty name is in row 2. For the repeated one it is the later of the pair, row 3, that
      // becomes current.
      EXPECT_EQ(grid(dlg, "grdStates")->Row(), k == 6 ? 2 : 3);
    }
  }
}

TEST_F(NodeDialog, BindingFillsTheControlsAndOwnNameOrPositionPass) {
  openTwoNodes();
  ASSERT_EQ(mine_->put_Type(1), cvapi::S_OK);
  ASSERT_EQ(mine_->put_Attribute("size", "(90,30)"), cvapi::S_OK);
  ASSERT_EQ(mine_->put_Attribute("description", "a note"), cvapi::S_OK);
  ASSERT_EQ(mine_->put_Attribute("colour", "red"), cvapi::S_OK);
  // A stored position the read-only boxes cannot change must not block OK.
  ASSERT_EQ(mine_->put_PosX(-20), cvapi::S_OK);
  ASSERT_EQ(mine_->put_PosY(15), cvapi::S_OK);
  frmNodeDlg dlg;
  // Binding fills all the controls from the node, so its attributes had to be put before this
  // call.
  dlg.Owner(mine_);
  EXPECT_EQ(dlg.nodeName(), "Mine");
  EXPECT_EQ(dlg.findChild<QComboBox*>("cmbType")->currentText(), "Decision");
  EXPECT_EQ(box(dlg, "txtPos0")->text(), "-20");
  EXPECT_EQ(box(dlg, "txtSize0")->text(), "90");
  EXPECT_EQ(box(dlg, "txtSize1")->text(), "30");
  EXPECT_EQ(dlg.findChild<QPlainTextEdit*>("txtDesc")->toPlainText(), "a note");
  EXPECT_EQ(column(grid(dlg, "grdStates"), 0), (std::vector<std::string>{"1", "2", "3"}));
  // Size and description have their own controls and are left out of the grid. Attrs() joins them
  // again below, in the order size, description, grid rows.
  EXPECT_EQ(column(grid(dlg, "grdAttrs"), 1), (std::vector<std::string>{"colour"}));
  EXPECT_TRUE(box(dlg, "txtAttr")->isEnabled());

  button(dlg, "OKButton")->click();
  EXPECT_TRUE(boxes_.texts().empty());
  ASSERT_TRUE(dlg.OnOK());
  EXPECT_EQ(dlg.NodeType(), 1);
  // A typed -1 is refused in the test of the checks, but here -20 is the node's own stored
  // position and passes. Its own name, likewise, is not taken as a duplicate.
  EXPECT_EQ(dlg.NodePosX(), -20);
  EXPECT_EQ(dlg.NodePosY(), 15);
  EXPECT_EQ(dlg.states(), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(pairsOf(dlg.Attrs()), (Pairs{{"size", "(90,30)"}, {"description", "a note"}, {"colour", "red"}}));

  // Another node's name is refused; a name the network does not know passes.
  frmNodeDlg again;
  again.Owner(mine_);
  box(again, "txtName")->setText("Other");
  button(again, "OKButton")->click();
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"ネットワーク内で重複するノード名を指定することはできません"}));
  // A refused OK leaves the dialog usable: the name is corrected in the same dialog and OK pressed
  // again.
  box(again, "txtName")->setText("Fresh");
  button(again, "OKButton")->click();
  EXPECT_TRUE(again.OnOK());
}

TEST_F(NodeDialog, StatesAreAddedAndDeleted) {
  frmNodeDlg dlg;
  dlg.load();
  platform::FlexGrid* g = grid(dlg, "grdStates");
  // Two states stay two.
  button(dlg, "cmdDelState")->click();
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"状態の数は 2 以上である必要があります"}));
  EXPECT_EQ(dlg.states(), (std::vector<std::string>{"state1", "state2"}));
  // Added below the current row, made current, numbered by the row count.
  g->setRow(1);
  // With two states the new one is named state3, from the count plus one, and goes in below row 1;
  // the numbers in column 0 are then renewed.
  button(dlg, "cmdAddState")->click();
  EXPECT_EQ(dlg.states(), (std::vector<std::string>{"state1", "state3", "state2"}));
  EXPECT_EQ(g->Row(), 2);
  EXPECT_EQ(column(g, 0), (std::vector<std::string>{"1", "2", "3"}));
  // With three the current one goes; a new one repeats a name and OK says so.
  g->setRow(1);
  button(dlg, "cmdDelState")->click();
  EXPECT_EQ(dlg.states(), (std::vector<std::string>{"state3", "state2"}));
  // Two states are left, so the count gives state3 again although that name is in use. Adding does
  // not check for this; only OK does.
  button(dlg, "cmdAddState")->click();
  EXPECT_EQ(dlg.states(), (std::vector<std::string>{"state3", "state3", "state2"}));
  box(dlg, "txtName")->setText("New");
  boxes_.clear();
  button(dlg, "OKButton")->click();
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"重複するアイテムが存在します"}));
}

TEST_F(NodeDialog, GridFocusFeedsTheEditBoxWhichEditsTheCell) {
  frmNodeDlg dlg;
  dlg.load();
  platform::FlexGrid* states = grid(dlg, "grdStates");
  states->setRow(2);
  // Calls the handler as a focus change would. It copies the current cell into the edit box, and
  // from then on typing in the box changes that cell.
  states->onGotFocus();
  EXPECT_EQ(box(dlg, "txtStateName")->text(), "state2");
  box(dlg, "txtStateName")->setText("high");
  EXPECT_EQ(dlg.states(), (std::vector<std::string>{"state1", "high"}));

  // A real focus change passes the focus on to the edit box.
  activate(&dlg);
  // The grid is on the second tab, and a widget on a page that is not shown cannot take the focus.
  dlg.findChild<QTabWidget*>("tabNodeProp")->setCurrentIndex(1);
  states->setRow(1);
  states->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), box(dlg, "txtStateName"));
  EXPECT_EQ(box(dlg, "txtStateName")->text(), "state1");

  // Attribute rows: only the last row may go; rows lacking a key or a value
  // are not returned; decorations are cut off.
  platform::FlexGrid* attrs = grid(dlg, "grdAttrs");
  // A new dialog has one blank attribute row under the heading, and deleting leaves it there, so
  // Rows() stays 2.
  button(dlg, "cmdDelAttr")->click();
  EXPECT_EQ(attrs->Rows(), 2);
  button(dlg, "cmdAddAttr")->click();
  button(dlg, "cmdAddAttr")->click();
  EXPECT_EQ(attrs->Row(), 1);
  EXPECT_EQ(column(attrs, 0), (std::vector<std::string>{"1", "2", "3"}));
  // Row 1 gets a key and a value, row 2 only a key and row 3 only a value, so Attrs() returns row
  // 1 alone after the size, with "cm以上" cut to "cm".
  const std::vector<std::tuple<int, int, std::string>> edits = {
      {1, 1, "unit"}, {1, 2, "cm以上"}, {2, 1, "lonely"}, {3, 2, "orphan"}};
  for (const auto& [row, col, text] : edits) {
    // One box serves both columns, so the column has to be selected along with the row before the
    // handler copies the cell.
    attrs->selectBlock(row, col, row, col);
    attrs->onGotFocus();
    box(dlg, "txtAttr")->setText(QString::fromStdString(text));
  }
  EXPECT_EQ(column(attrs, 1), (std::vector<std::string>{"unit", "lonely", ""}));
  EXPECT_EQ(pairsOf(dlg.Attrs()), (Pairs{{"size", "(80,40)"}, {"unit", "cm"}}));
  // The current row 2, "lonely", is removed, and the row without a key moves up into its place.
  attrs->setRow(2);
  button(dlg, "cmdDelAttr")->click();
  EXPECT_EQ(column(attrs, 1), (std::vector<std::string>{"unit", ""}));
}

TEST_F(NodeDialog, DiscretisedNodeShowsRangesAndKeepsItsBounds) {
  openTwoNodes();
  // The keys are the state names and the values the lower bounds of their ranges; "discrete" marks
  // the node and is not listed as a row.
  for (const auto& [key, value] : Pairs{{"discrete", "YES"}, {"a", "0"}, {"b", "10"}, {"c", "20"}})
    ASSERT_EQ(mine_->put_Attribute(key, value), cvapi::S_OK);
  frmNodeDlg dlg;
  dlg.Owner(mine_);
  platform::FlexGrid* attrs = grid(dlg, "grdAttrs");
  EXPECT_EQ(column(attrs, 1), (std::vector<std::string>{"a", "b", "c"}));
  // The first range shows the bound of the next one, "below 10", so its own bound 0 appears
  // nowhere in the grid.
  EXPECT_EQ(column(attrs, 2), (std::vector<std::string>{"10未満", "10以上", "20以上"}));
  for (const char* name : {"txtAttr", "txtStateName"}) EXPECT_FALSE(box(dlg, name)->isEnabled());
  for (const char* name : {"cmdAddAttr", "cmdDelAttr", "cmdAddState", "cmdDelState"})
    EXPECT_FALSE(button(dlg, name)->isEnabled());
  EXPECT_TRUE(box(dlg, "txtName")->isEnabled());
  button(dlg, "OKButton")->click();
  ASSERT_TRUE(dlg.OnOK());
  // The bounds must come back as stored. Read from the grid and undecorated, a would return 10
  // instead of 0.
  EXPECT_EQ(pairsOf(dlg.Attrs()),
            (Pairs{{"size", "(80,40)"}, {"discrete", "YES"}, {"a", "0"}, {"b", "10"}, {"c", "20"}}));
}

TEST_F(NodeDialog, StructureLockForbidsRenamingAndEditing) {
  openTwoNodes();
  ASSERT_EQ(mine_->put_Attribute("colour", "red"), cvapi::S_OK);
  // A global flag, set before the node is bound, since the controls are enabled or disabled from
  // it.
  g_isStructureFixed = true;
  frmNodeDlg dlg;
  dlg.Owner(mine_);
  EXPECT_FALSE(box(dlg, "txtName")->isEnabled());
  for (const char* name : {"txtAttr", "txtStateName"}) EXPECT_FALSE(box(dlg, name)->isEnabled());
  for (const char* name : {"cmdAddAttr", "cmdDelAttr", "cmdAddState", "cmdDelState"})
    EXPECT_FALSE(button(dlg, name)->isEnabled());
  activate(&dlg);
  dlg.findChild<QTabWidget*>("tabNodeProp")->setCurrentIndex(1);
  grid(dlg, "grdStates")->setFocus();
  QApplication::processEvents();
  // With the edit box disabled the focus must stay on the grid, unlike the unlocked case, where it
  // is passed on to the box.
  EXPECT_EQ(QApplication::focusWidget(), grid(dlg, "grdStates"));
  // The handler is also called directly, with an attribute there to copy, and must leave both
  // boxes empty.
  grid(dlg, "grdAttrs")->onGotFocus();
  EXPECT_EQ(box(dlg, "txtStateName")->text(), "");
  EXPECT_EQ(box(dlg, "txtAttr")->text(), "");
  // The type and description stay editable and OK still works.
  EXPECT_TRUE(dlg.findChild<QComboBox*>("cmbType")->isEnabled());
  button(dlg, "OKButton")->click();
  EXPECT_TRUE(dlg.OnOK());
}

}  // namespace
