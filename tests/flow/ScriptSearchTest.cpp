// The script search dialog over the Script nodes of a project (one inside a
// module), offscreen: the list and the text it shows, edits kept across
// switching, the save choice on "終了", replace-all, a definition that cannot
// load, the flow window's search routine; and the script editor's side of
// the find-and-replace dialog.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTextCursor>
#include <filesystem>
#include <fstream>

#include "FlowWindowTest.h"
#include "datasheet/frmSearchText.h"
#include "execution/ScriptDefinitionFile.h"
#include "flow/IconCreation.h"
#include "flow/NodeSpecDefineForm.h"
#include "flow/frmSearchScript.h"
#include "model/NodeIOData.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "system/GUIConfig.h"
#include "commonui/frmMyDialogSelect.h"

namespace fs = std::filesystem;
namespace sn = execution::scriptNode;
using Names = std::vector<std::string>;

namespace {

// An unreadable file gives a marker string instead of dereferencing an empty optional, so a failed
// read shows up as an ordinary mismatch in the comparing test.
std::string bodyOf(const std::string& path) {
  auto def = sn::readDefinitionFile(path);
  return def ? def->body : "<unreadable>";
}

// The text box reports line ends as "\n", while the saved files hold "\r\n". Expectations on shown
// text and on bodyOf therefore differ for bodies of several lines.
std::string shownText(const frmSearchScript& d) { return d.RichTextBox1->toPlainText().toStdString(); }
// Qt separates lines inside selectedText with U+2029 rather than "\n", so comparing against a
// plain literal works for selections within one line.
std::string selectedText(const frmSearchScript& d) {
  return d.RichTextBox1->textCursor().selectedText().toStdString();
}

Names items(const QListWidget* list) {
  Names v;
  for (int i = 0; i < list->count(); ++i) v.push_back(list->item(i)->text().toStdString());
  return v;
}

// Each test gets a fresh fixture, so the recorded message boxes start empty. A test usually builds
// its nodes with threeScripts, hands list() to a dialog and clicks its buttons. Modal dialogs are
// answered by a responder the test installs, and message boxes are recorded in boxes.
class ScriptSearchTest : public FlowWindowTest {
 protected:
  void SetUp() override {
    FlowWindowTest::SetUp();
    setTheGUIConfig(std::make_unique<GUIConfig>(KBX_BUILD_ROOT));  // the windows' icon
    f = newFlow();
  }
  void TearDown() override {
    // The responders capture locals of the test body by reference, so the last one is dropped
    // before anything else is torn down.
    platform::setModalResponder(nullptr);
    setTheGUIConfig(nullptr);
    FlowWindowTest::TearDown();
  }

  // A Script node with input "table", output "result" and the body, with a
  // result of its own.
  qelNode* addScript(PrjFlow& flow, const std::string& caption, const std::string& body) {
    qelNode* n = flow.getProject()->newNode(caption, flow.getWorkPath());
    n->setPrjFlow(&flow);
    n->capType = nodekind::Script;
    n->setCaptionN(caption);
    sn::ScriptDefinition def;
    def.name = caption;
    def.inputs = {"table"};
    def.outputs = {"result"};
    def.body = body;
    fs::create_directories(fs::path(n->myNodeExpressionDefPathName()).parent_path());
    // A failed write is reported with EXPECT because ASSERT returns without a value and cannot be
    // used in a function returning a pointer. The definition is on disk before initEachCapType
    // runs.
    EXPECT_TRUE(sn::writeDefinitionFile(n->myNodeExpressionDefPathName(), def));
    n->initEachCapType();
    const std::string qdt = n->myNodeQdtPathName1();
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path goes into the result. The result exists so that tests can see through HasResult whether
    // saving dropped it.
    std::ofstream(qdt, std::ios::binary) << "sheet";
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(qdt);
    n->setMyResult(1, r);
    return n;
  }

  // S1 and S2 at the top with the module M between them holding S3.
  void threeScripts(const std::string& b1, const std::string& b2, const std::string& b3) {
    s1 = addScript(*f, "S1", b1);
    ASSERT_TRUE(iconcreate::makeNewIconOfKind(*f, 3000, 3000, "M", nodekind::Module, module));
    sub = dynamic_cast<PrjFlow*>(ProjectFlow::subProjectOf(*module));
    ASSERT_NE(sub, nullptr);
    s3 = addScript(*sub, "S3", b3);
    s2 = addScript(*f, "S2", b2);
  }
  std::vector<qelNode*> list() {
    std::vector<qelNode*> v;
    scriptsearch::scriptSearchCore(*f, v);
    return v;
  }
  // Strips the folder and the extension, so "dir/P1.x" gives "P1". Without a separator, npos + 1
  // wraps to 0 and the whole name is kept; without a dot, substr runs to the end.
  std::string project() const {
    std::string name = f->getPrjName();
    name = name.substr(name.find_last_of("\\/") + 1);
    return name.substr(0, name.rfind('.'));
  }

  PrjFlow* f = nullptr;
  PrjFlow* sub = nullptr;
  // Null until threeScripts has run.
  qelNode *s1 = nullptr, *s2 = nullptr, *s3 = nullptr, *module = nullptr;
  platform::ScriptedMsgBox boxes;
};

}  // namespace

TEST_F(ScriptSearchTest, TheNodesAreListedWithTheirProjectsAndAMatchInALaterNodeIsShown) {
  threeScripts("result=table;", "x=1;\nresult=table;", "y=2;\nresult=mean(table);");
  const auto nodes = list();
  ASSERT_EQ(nodes, (std::vector<qelNode*>{s1, s3, s2}));  // the module's node where the module stands

  frmSearchScript d;
  d.loadObject(nodes);
  ASSERT_EQ(d.Combo1->count(), 3);
  EXPECT_EQ(d.Combo1->itemText(0).toStdString(), "1:" + project() + "--S1");
  EXPECT_EQ(d.Combo1->itemText(1).toStdString(), "2:M--S3");
  EXPECT_EQ(d.Combo1->itemText(2).toStdString(), "3:" + project() + "--S2");
  EXPECT_EQ(d.shownNumber(), 1);
  EXPECT_EQ(shownText(d), "result=table;");
  EXPECT_EQ(items(d.List1), Names{"table"});
  EXPECT_EQ(items(d.List2), Names{"result"});
  EXPECT_TRUE(d.Text1->text().isEmpty());
  EXPECT_TRUE(d.Text2->isHidden());
  EXPECT_TRUE(d.Command2->isHidden());
  d.TabStrip1->setCurrentIndex(1);
  EXPECT_FALSE(d.Text2->isHidden());
  EXPECT_FALSE(d.Command1->isHidden());

  d.Text1->setText("mean");
  d.Command3->click();
  EXPECT_EQ(d.Combo1->currentIndex(), 1);
  // shownNumber counts from 1, while the combo box index counts from 0, so index 1 is node 2.
  EXPECT_EQ(d.shownNumber(), 2);
  EXPECT_EQ(shownText(d), "y=2;\nresult=mean(table);");
  EXPECT_EQ(selectedText(d), "mean");
  // "y=2;" and its line end take 5 positions and "result=" takes 7 more, so "mean" starts at 12.
  EXPECT_EQ(d.RichTextBox1->textCursor().selectionStart(), 12);
  EXPECT_TRUE(boxes.shown().empty());
  // Showing a node is no edit.
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(d.isChanged(i));

  // Enter in the search text searches on: "x=1" only in the third node.
  d.Text1->setText("x=1");
  // sendEvent delivers synchronously and does not take ownership, so the event may live on the
  // stack and its effect can be checked right after.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(d.Text1, &enter);
  EXPECT_EQ(d.shownNumber(), 3);
  EXPECT_EQ(selectedText(d), "x=1");
}

TEST_F(ScriptSearchTest, AnAbsentTextIsReportedAndTheShownNodeStays) {
  threeScripts("a1;", "a2;", "a3;");
  frmSearchScript d;
  d.loadObject(list());
  // Starts from the middle node, so staying there can be told apart from ending on the first or
  // the last node tried.
  d.dispDefinition(2);
  d.Text1->setText("zzz");
  d.Command3->click();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "検索文字列存在しません");
  EXPECT_EQ(boxes.shown()[0].title, "Kobix Studio確認メッセージ");
  EXPECT_EQ(d.shownNumber(), 2);
  EXPECT_EQ(d.Combo1->currentIndex(), 1);
  EXPECT_EQ(shownText(d), "a3;");
  // The replace buttons say the same without a match.
  d.TabStrip1->setCurrentIndex(1);
  d.Text2->setText("y");
  d.Command1->click();
  d.Command2->click();
  // The recorder accumulates: one entry from the search and one from each replace button.
  EXPECT_EQ(boxes.texts(), (Names{"検索文字列存在しません", "検索文字列存在しません", "検索文字列存在しません"}));
}

TEST_F(ScriptSearchTest, EditsSurviveSwitchingAndOnlyTheChosenChangedNodesAreSaved) {
  threeScripts("result=table;", "result=table;", "result=table;");
  // p2 belongs to the third listed node and p3 to the second.
  const std::string p1 = s1->myNodeExpressionDefPathName(), p2 = s2->myNodeExpressionDefPathName(),
                    p3 = s3->myNodeExpressionDefPathName();
  frmSearchScript d;
  d.loadObject(list());
  // Setting the text from code counts as an edit here, unlike the text change made when the dialog
  // shows a node.
  d.RichTextBox1->setPlainText("result=table+1;");
  EXPECT_TRUE(d.isChanged(1));
  d.Combo1->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so the
  // test emits it itself.
  d.Combo1->activated(1);
  EXPECT_EQ(shownText(d), "result=table;");
  d.RichTextBox1->setPlainText("result=table+3;");
  d.Combo1->setCurrentIndex(0);
  d.Combo1->activated(0);
  EXPECT_EQ(shownText(d), "result=table+1;");
  EXPECT_TRUE(d.isChanged(1) && d.isChanged(2) && !d.isChanged(3));
  // Nothing is written before "終了".
  EXPECT_EQ(bodyOf(p1), "result=table;");

  // Cancelled: the dialog stays open with the changes.
  Names offered;
  // The responder stands in for the modal loop: it operates the selection dialog and returns its
  // result, so the click on Command5 comes back without a user.
  platform::setModalResponder([&](QDialog& dialog) {
    auto& select = dynamic_cast<frmMyDialogSelect&>(dialog);
    offered = items(select.List1);
    select.cmdCancel->click();
    return select.result();
  });
  d.show();
  d.Command5->click();
  EXPECT_EQ(offered, (Names{"1:" + project() + "--S1", "2:M--S3"}));
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(bodyOf(p1), "result=table;");

  // The first chosen: saved, its result forgotten; the other dropped.
  platform::setModalResponder([&](QDialog& dialog) {
    auto& select = dynamic_cast<frmMyDialogSelect&>(dialog);
    EXPECT_TRUE(select.windowFlags() & Qt::WindowStaysOnTopHint);
    // Item 0 is S1. S3 stays unchecked, so its "result=table+3;" is dropped and its file keeps the
    // old body.
    select.List1->item(0)->setCheckState(Qt::Checked);
    select.Command1->click();
    return select.result();
  });
  d.Command5->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(bodyOf(p1), "result=table+1;");
  EXPECT_EQ(bodyOf(p2), "result=table;");
  EXPECT_EQ(bodyOf(p3), "result=table;");
  EXPECT_FALSE(s1->HasResult());
  EXPECT_TRUE(s2->HasResult());
  // S3 was edited but not saved, so its result still matches its definition and is kept.
  EXPECT_TRUE(s3->HasResult());
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ScriptSearchTest, ReplaceAllDoublesEveryOriginalMatchAcrossTheNodesOnce) {
  threeScripts("a=table;\nresult=a;", "result=table;", "b=1;");
  frmSearchScript d;
  d.loadObject(list());
  // From inside the last node: its rest, the first, the second, then the
  // last node's beginning.
  d.dispDefinition(3);
  // textCursor returns a copy, so the moved cursor must be set back. Position 5 lies inside
  // "result", before the single "a" of "result=table;" at 8.
  QTextCursor c = d.RichTextBox1->textCursor();
  c.setPosition(5);
  d.RichTextBox1->setTextCursor(c);
  d.TabStrip1->setCurrentIndex(1);
  d.Text1->setText("a");
  d.Text2->setText("aa");
  d.Command2->click();
  EXPECT_TRUE(boxes.shown().empty());
  // Replace-all passes through the other nodes and returns to the one it started from.
  EXPECT_EQ(d.shownNumber(), 3);
  platform::setModalResponder([&](QDialog& dialog) {
    auto& select = dynamic_cast<frmMyDialogSelect&>(dialog);
    EXPECT_EQ(select.List1->count(), 2);  // the third node has no "a"
    select.Command2->click();             // all
    select.Command1->click();
    return select.result();
  });
  d.Command5->click();
  // Three matches become three "aa"; a second pass over the replaced text would give "aaaa". The
  // line end is "\r\n" in the file although the box holds "\n".
  EXPECT_EQ(bodyOf(s1->myNodeExpressionDefPathName()), "aa=taable;\r\nresult=aa;");
  EXPECT_EQ(bodyOf(s2->myNodeExpressionDefPathName()), "result=taable;");
  EXPECT_EQ(bodyOf(s3->myNodeExpressionDefPathName()), "b=1;");
}

TEST_F(ScriptSearchTest, ADefinitionThatCannotLoadLeavesTheListEmpty) {
  threeScripts("a;", "b;", "c;");
  // One missing definition empties the whole list, including the two nodes that could be read.
  fs::remove(s3->myNodeExpressionDefPathName());
  frmSearchScript d;
  d.loadObject(list());
  EXPECT_EQ(d.Combo1->count(), 0);
  EXPECT_EQ(d.nodeCount(), 0);
  EXPECT_EQ(d.shownNumber(), -1);
  EXPECT_TRUE(shownText(d).empty());
  d.Text1->setText("a");
  d.Command3->click();
  EXPECT_EQ(boxes.texts(), Names{"検索文字列存在しません"});
  // With no changed node, Command5 must close the dialog without a selection dialog, so any modal
  // call is a failure.
  platform::setModalResponder([](QDialog&) -> int {
    ADD_FAILURE() << "nothing changed, nothing to choose";
    return 0;
  });
  d.Command5->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(ScriptSearchTest, TheFlowWindowsSearchOpensTheDialogModallyOrSaysThereIsNoScript) {
  EXPECT_FALSE(scriptsearch::mnuScriptSearch(*f));
  // This notice arrives in messages, not in boxes.
  EXPECT_EQ(messages, Names{"スクリプト定義を見つかりませんでした"});
  // A script node of another kind is not searched.
  qelNode* other = addScript(*f, "R", "r");
  // The node is built as a Script and then switched, so it has a valid definition file and differs
  // by kind alone. The count of 3 further down shows that it stays out of the list.
  other->capType = nodekind::RScript;
  EXPECT_FALSE(scriptsearch::mnuScriptSearch(*f));

  threeScripts("a;", "b;", "c;");
  int dialogs = 0;
  platform::setModalResponder([&](QDialog& dialog) {
    ++dialogs;
    auto& d = dynamic_cast<frmSearchScript&>(dialog);
    EXPECT_EQ(d.windowTitle().toStdString(), "スクリプトアイコン検索と置換");
    EXPECT_EQ(d.Combo1->count(), 3);
    EXPECT_EQ(shownText(d), "a;");
    // Nothing was edited, so this closes at once without opening a second modal dialog. One would
    // raise the count and fail the cast above.
    d.Command5->click();
    return d.result();
  });
  EXPECT_TRUE(scriptsearch::mnuScriptSearch(*f));
  EXPECT_EQ(dialogs, 1);
}

TEST_F(ScriptSearchTest, TheListsStayOnTheRightAndTheTextFillsTheRestAtAnySize) {
  frmSearchScript d;
  // The layout is computed in fifteenths of a pixel and divided with truncation: 9655 / 15 gives
  // 643 and 7450 / 15 gives 496.
  EXPECT_EQ(d.minimumSize(), QSize(9655 / 15, 7450 / 15));
  EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
  d.show();
  // Both sizes exceed the minimum, so resize is not clamped. The dialog is shown first because Qt
  // holds back resize events for hidden widgets.
  for (QSize size : {QSize(700, 540), QSize(1000, 800)}) {
    d.resize(size);
    const int w = size.width(), h = size.height();
    // At width 700 this is (10500 - 2550) / 15 = 530. The text box is 7850 / 15 = 523 wide and
    // must end left of that.
    EXPECT_EQ(d.List1->x(), (w * 15 - 2400 - 150) / 15);
    EXPECT_EQ(d.Label4->x(), (w * 15 - 2400) / 15);
    EXPECT_EQ(d.List1->height(), d.List2->height());
    EXPECT_GT(d.List2->y(), d.List1->y() + d.List1->height());
    EXPECT_LE(d.List2->y() + d.List2->height(), h);
    EXPECT_EQ(d.RichTextBox1->width(), (w * 15 - 2400 - 250) / 15);
    EXPECT_LT(d.RichTextBox1->x() + d.RichTextBox1->width(), d.List1->x());
    EXPECT_EQ(d.Combo1->x() + d.Combo1->width(), (w * 15 - 2400 - 100) / 15);
  }
}

// ---------------------------------------------------------------- the editor

TEST_F(ScriptSearchTest, TheEditorAsksBeforeSearchingFromTheTopAndNoGivesFalse) {
  threeScripts("ab\ncd ab", "x", "y");
  NodeSpecDefineForm form;
  ASSERT_TRUE(form.formLoad(s1->myNodeExpressionDefPathName(), {}, s1));
  QTextCursor c = form.m_TextBox_bodyDefine->textCursor();
  // In "ab\ncd ab" the last match covers 6 and 7, so from position 7 no further match lies ahead
  // and the question comes up.
  c.setPosition(7);  // inside the last "ab"
  form.m_TextBox_bodyDefine->setTextCursor(c);

  boxes.answer(platform::vbNo);
  EXPECT_FALSE(form.call_from_searching_frm_search_next("ab"));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "文章の最後に達しました．最初から検索しますか？");
  EXPECT_EQ(boxes.shown()[0].title, "Kobix Studio確認メッセージ");
  // The mask compares the button set and ignores the other style bits.
  EXPECT_EQ(boxes.shown()[0].style & 7, platform::vbYesNo);
  EXPECT_EQ(form.m_TextBox_bodyDefine->textCursor().position(), 7);

  boxes.answer(platform::vbYes);
  ASSERT_TRUE(form.call_from_searching_frm_search_next("ab"));
  EXPECT_EQ(form.m_TextBox_bodyDefine->textCursor().selectionStart(), 0);
  EXPECT_EQ(form.m_TextBox_bodyDefine->textCursor().selectedText().toStdString(), "ab");
  // Replacing the selected match selects the next one.
  ASSERT_TRUE(form.call_from_searching_frm_replace_next("ab", "AB"));
  EXPECT_EQ(form.m_TextBox_bodyDefine->toPlainText().toStdString(), "AB\ncd ab");
  // "AB" is as long as "ab", so the second match still starts at 6. It lies ahead of the caret,
  // hence no third question.
  EXPECT_EQ(form.m_TextBox_bodyDefine->textCursor().selectionStart(), 6);
  EXPECT_EQ(boxes.shown().size(), 2u);
}

TEST_F(ScriptSearchTest, TheFindAndReplaceDialogReplacesAllInTheEditorAskingOnce) {
  threeScripts("a b\na", "x", "y");
  NodeSpecDefineForm form;
  ASSERT_TRUE(form.formLoad(s1->myNodeExpressionDefPathName(), {}, s1));
  QTextCursor c = form.m_TextBox_bodyDefine->textCursor();
  // Position 2 is between the two matches at 0 and 4: the later one is replaced first, and the
  // earlier one after the question is answered with Yes.
  c.setPosition(2);
  form.m_TextBox_bodyDefine->setTextCursor(c);
  // Ctrl+F opens the editor's dialog, which calls the editor.
  form.m_TextBox_bodyDefine->setFocus();
  QTest::keyClick(form.m_TextBox_bodyDefine, Qt::Key_F, Qt::ControlModifier);
  // A QPointer turns null when its object is destroyed, so the dialog's end can be checked below
  // without touching a dangling pointer.
  QPointer<frmSearchText> dialog = form.searchDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->obj, &form);
  dialog->Text1->setText("a");
  dialog->Text2->setText("aa");
  boxes.answer(platform::vbYes);
  dialog->Command2_Click();
  EXPECT_EQ(form.m_TextBox_bodyDefine->toPlainText().toStdString(), "aa b\naa");
  EXPECT_EQ(boxes.texts(), Names{"文章の最後に達しました．最初から検索しますか？"});
  // The editor closing lets the dialog go and forgets it.
  form.close();
  // The form forgets the dialog as soon as it closes; the destruction itself is checked only after
  // pending events have run.
  EXPECT_EQ(form.searchDialog(), nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(dialog.isNull());
}
