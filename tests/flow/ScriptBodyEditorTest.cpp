// The script editor's body offscreen, driven by key events: the editing
// keys, the undo stack of its own, plain-text paste, the function and column
// lists, the keyword help, the caret line, the shortcut menu and the search
// dialog.
#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "FlowWindowTest.h"
#include "datasheet/frmSearchText.h"
#include "execution/ScriptDefinitionFile.h"
#include "flow/NodeSpecDefineForm.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/Clipboard.h"
#include "platform/MsgBox.h"
#include "platform/automation/Dispatch.h"
#include "platform/qt/QtClipboard.h"
#include "system/ShellHooks.h"
#include "system/SystemInit.h"
#include "system/SystemPaths.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;
namespace sn = execution::scriptNode;

namespace {

// The node-run server's table information: every existing data file has the
// columns c1 and c2.
class TwoColumnServer : public automation::Dispatch {
 public:
  // The handler answers in the caller's own arguments: a[0] is the path, and slots 2 to 5 are
  // filled through ref(). For a path that does not exist it returns false before it touches them.
  // The file's content is never read, so a test needs no real data sheet.
  TwoColumnServer() {
    method("ds_getDataSheetInfos", [](automation::Args& a) {
      if (!fs::exists(a[0].toString())) return automation::Variant(false);
      a.ref(2) = automation::Variant(automation::makeArray(std::vector<int16_t>{1, 1}));
      a.ref(3) = automation::Variant(int32_t{1});
      a.ref(4) = automation::Variant(int32_t{2});
      a.ref(5) = automation::Variant(automation::makeArray(std::vector<std::string>{"c1", "c2"}));
      return automation::Variant(true);
    });
  }
};

// One recorded call of the help hook. The fields stand in the order of the hook's parameters,
// because the test fills them by position.
struct HelpCall {
  std::string file;
  int context = 0;
  bool inFront = false;
};

// Fixture around one live editor. A test calls load() before it uses any of the helpers, since
// they act on body without checking it, and a further load() replaces the editor.
class ScriptBodyEditorTest : public FlowWindowTest {
 protected:
  // The menu popper and the help hook are set outside the fixture and may hold lambdas that refer
  // to a test's local variables, so both are cleared here. The form goes before the base class
  // takes down the rest of the flow window.
  void TearDown() override {
    NodeSpecDefineForm::setMenuPopper(nullptr);
    shellHooks::hooks().prtHelpByHelpFile = nullptr;
    form.reset();
    FlowWindowTest::TearDown();
  }

  // An editor of a Script definition with the body (CR LF breaks), shown
  // offscreen.
  NodeSpecDefineForm& load(const std::string& text, qelNode* node = nullptr, int16_t type = sn::kScript) {
    sn::ScriptDefinition def;
    def.name = "s";
    def.type = type;
    def.inputs = {"table"};
    def.outputs = {"result"};
    def.body = text;
    // Repeated calls within a test write the same path, so the file holds the last definition
    // loaded.
    const std::string path = root + "/s.edf";
    EXPECT_TRUE(sn::writeDefinitionFile(path, def));
    // The new form is built before the old one is destroyed. From that moment until it is set
    // again below, body still points into the old form.
    form = std::make_unique<NodeSpecDefineForm>();
    // EXPECT instead of ASSERT, because an ASSERT macro returns without a value and this function
    // returns a reference.
    EXPECT_TRUE(form->formLoad(path, {}, node));
    form->show();
    body = form->m_TextBox_bodyDefine;
    return *form;
  }
  QString text() const { return body->toPlainText(); }
  // Positions count a line break as one character, so the loaded text "a\r\nb" is fully covered by
  // select(0, 3). The anchor is set first and the caret ends up at start + length; length 0 just
  // places the caret.
  void select(int start, int length) {
    QTextCursor c = body->textCursor();
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    body->setTextCursor(c);
  }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(body, k, m); }
  void ctrl(Qt::Key k) { QTest::keyClick(body, k, Qt::ControlModifier); }
  // The lower end of the selection, whichever way it was made; with nothing selected it is the
  // caret position.
  int selStart() const { return body->textCursor().selectionStart(); }
  int selLength() const { return body->textCursor().selectionEnd() - body->textCursor().selectionStart(); }

  std::unique_ptr<NodeSpecDefineForm> form;
  // Owned by the form; null until the first load().
  QPlainTextEdit* body = nullptr;
  platform::ScriptedMsgBox boxes;
};

// ---------------------------------------------------------------- editing keys

TEST_F(ScriptBodyEditorTest, EditingKeys) {
  // The opening brace lies more than 3000 characters before the caret, out of reach of the
  // backward scan. This text is 4 + 3000 + 1 = 3005 characters, so with four blanks added the
  // caret stands at 3009, and after "}" has replaced the blanks at 3006.
  const QString far = QStringLiteral("  {\n") + QString(3000, u'x') + QStringLiteral("\n");
  struct Case {
    const char* name;
    QString body;
    int start, length;
    std::function<void(QWidget*)> keys;
    QString expected;
    // Rows that leave these out, such as those for F2 and F3, have just their text compared.
    int expStart = -1, expLength = -1;  // the selection afterwards (-1: not checked)
  };
  // The inner lambda copies k and m, because it runs long after press has returned.
  auto press = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return [=](QWidget* w) { QTest::keyClick(w, k, m); };
  };
  auto brace = [](QWidget* w) { QTest::keyClick(w, '}'); };
  // Selections afterwards are in the new text. Tab with "b" of "abc" selected replaces it, giving
  // "a\tc". With "c" of "a\nbcd" selected it indents the line instead and selects all of "\tbcd",
  // start 2 and length 4. For "}" after "\t\t", the line starts at 15, two blanks and the brace
  // follow, and the caret is at 18.
  const Case cases[] = {
      {"Tab without selection", "ab", 1, 0, press(Qt::Key_Tab), "a\tb", 2, 0},
      {"Tab over two lines", "x\ny\nz", 0, 3, press(Qt::Key_Tab), "\tx\n\ty\nz", 0, 5},
      {"Tab in the first line", "abc", 1, 1, press(Qt::Key_Tab), "a\tc", 2, 0},
      {"Tab in a later line", "a\nbcd", 3, 1, press(Qt::Key_Tab), "a\n\tbcd", 2, 4},
      {"Shift+Tab on six blanks", "      v", 6, 0, press(Qt::Key_Backtab, Qt::ShiftModifier), "  v", 0, 2},
      {"Shift+Tab over lines", "\tx\n    y", 0, 8, press(Qt::Key_Backtab, Qt::ShiftModifier), "x\ny", 0, 3},
      {"Enter after an opening brace", "\tif (a) {  ", 11, 0, press(Qt::Key_Return), "\tif (a) {  \n\t\t", 14, 0},
      {"Enter after a plain line", "  x;", 4, 0, press(Qt::Key_Return), "  x;\n  ", 7, 0},
      {"Enter after a blank line", "  ", 2, 0, press(Qt::Key_Return), "  \n", 3, 0},
      {"} as first non-blank", "  if (a) {\n\tx;\n\t\t", 17, 0, brace, "  if (a) {\n\tx;\n  }", 18, 0},
      {"} after other text", "{\n\tx;", 5, 0, brace, "{\n\tx;}", 6, 0},
      {"} without { in reach", far + "    ", static_cast<int>(far.size()) + 4, 0, brace, far + "}",
       static_cast<int>(far.size()) + 1, 0},
      {"F2 on an empty line", "a\n\nb", 2, 0, press(Qt::Key_F2), "a\n//\nb"},
      {"F2 over two lines", "a\nb\nc", 0, 3, press(Qt::Key_F2), "//a\n//b\nc"},
      {"F3", "  //word\na //b", 0, 14, press(Qt::Key_F3), "  word\na //b"},
      {"Ctrl+B does nothing", "abc", 1, 1, press(Qt::Key_B, Qt::ControlModifier), "abc", 1, 1},
      {"Ctrl+I does nothing", "abc", 1, 1, press(Qt::Key_I, Qt::ControlModifier), "abc", 1, 1},
      {"Ctrl+A selects all", "abc", 1, 0, press(Qt::Key_A, Qt::ControlModifier), "abc", 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh editor for each row, so no undo state or selection carries over. The body is then
    // set directly, which puts the caret back at the start; that is why select() comes after it.
    load("");
    body->setPlainText(c.body);
    select(c.start, c.length);
    c.keys(body);
    EXPECT_EQ(text(), c.expected);
    if (c.expStart >= 0) {
      EXPECT_EQ(selStart(), c.expStart);
      EXPECT_EQ(selLength(), c.expLength);
    }
  }
}

TEST_F(ScriptBodyEditorTest, FormattingKeysLeaveTextAndUndoAlone) {
  load("abc");
  select(0, 3);
  // Taken after the selection is made, so a difference can come from the five keys alone.
  const int depth = form->undoDepth();
  for (Qt::Key k : {Qt::Key_B, Qt::Key_I, Qt::Key_U, Qt::Key_L, Qt::Key_E}) ctrl(k);
  EXPECT_EQ(text(), "abc");
  EXPECT_EQ(form->undoDepth(), depth);
  EXPECT_FALSE(body->textCursor().charFormat().font().bold());
}

TEST_F(ScriptBodyEditorTest, PasteTakesThePlainTextOfFormattedText) {
  // An empty backend is set just to get hold of the current one, which is put back at the end of
  // the test.
  const platform::ClipboardBackend previous = platform::setClipboardBackend({});
  platform::installQtClipboard();
  // The clipboard takes ownership in setMimeData, so the test must not delete this object.
  auto* mime = new QMimeData;
  // The two forms differ on purpose: a blank between the words here, a line break in the plain
  // text. The result shows which one was pasted.
  mime->setHtml("<b>bold</b> <i>text</i>");
  mime->setText("bold\r\ntext");
  QGuiApplication::clipboard()->setMimeData(mime);
  load("a;");
  // Selects ";", which the paste replaces: "a" and the nine characters of "bold\ntext" put the
  // caret at 10.
  select(1, 1);
  ctrl(Qt::Key_V);
  EXPECT_EQ(text(), "abold\ntext");  // CR LF is one line break
  EXPECT_EQ(selStart(), 10);
  EXPECT_EQ(selLength(), 0);
  QTextCursor c(body->document());
  // A cursor reports the format of the character before it, here the "o" of "bold".
  c.setPosition(3);
  EXPECT_FALSE(c.charFormat().font().bold());
  // The loaded text and the paste. Removing the selection and inserting the text are a single
  // state, so one Ctrl+Z brings ";" back.
  EXPECT_EQ(form->undoDepth(), 2);
  ctrl(Qt::Key_Z);
  EXPECT_EQ(text(), "a;");
  // The menu's copy gives the selection with CR LF breaks.
  body->setPlainText("x\ny");
  body->selectAll();
  form->copyText();
  EXPECT_EQ(platform::clipboardText(), "x\r\ny");
  platform::setClipboardBackend(previous);
}

// ---------------------------------------------------------------- undo

TEST_F(ScriptBodyEditorTest, TwoHundredUndoStates) {
  load("x");
  EXPECT_EQ(form->undoDepth(), 1);
  body->moveCursor(QTextCursor::End);
  // Each typed character is a state of its own. With the loaded "x" that makes 202, two more than
  // the stack keeps, so "x" and "xa" drop off the bottom and "xaa" becomes the oldest.
  QTest::keyClicks(body, QString(201, u'a'));
  EXPECT_EQ(form->undoDepth(), 200);
  // More presses than the 199 steps available; the surplus must leave the text and the depth as
  // they are.
  for (int i = 0; i < 250; ++i) ctrl(Qt::Key_Z);
  EXPECT_EQ(form->undoDepth(), 1);
  EXPECT_EQ(text(), "x" + QString(2, u'a'));  // the first kept state
  // Undo returns the caret to where the undone edit began.
  EXPECT_EQ(body->textCursor().position(), 3);
  ctrl(Qt::Key_R);
  EXPECT_EQ(text(), "x" + QString(3, u'a'));
}

TEST_F(ScriptBodyEditorTest, TextCommandsAreOneStateEach) {
  load("a\r\nb");
  select(0, 3);
  key(Qt::Key_Tab);
  EXPECT_EQ(text(), "\ta\n\tb");
  // No new selection is needed: Tab leaves both indented lines selected, so F2 comments both.
  key(Qt::Key_F2);
  EXPECT_EQ(text(), "//\ta\n//\tb");
  ctrl(Qt::Key_Z);
  EXPECT_EQ(text(), "\ta\n\tb");
  ctrl(Qt::Key_Z);
  EXPECT_EQ(text(), "a\nb");
  ctrl(Qt::Key_Z);  // the loaded text is the first state
  EXPECT_EQ(text(), "a\nb");
  // The undone states are still above the current one, since nothing was edited in between. Two
  // steps lead from the loaded text past the indentation to the commented lines.
  ctrl(Qt::Key_R);
  ctrl(Qt::Key_R);
  EXPECT_EQ(text(), "//\ta\n//\tb");
  ctrl(Qt::Key_R);  // nothing above
  EXPECT_EQ(text(), "//\ta\n//\tb");
  // The saved body has CR LF breaks.
  EXPECT_EQ(form->bodyText(), "//\ta\r\n//\tb");
}

// ---------------------------------------------------------------- lists

TEST_F(ScriptBodyEditorTest, FunctionListInsertsTheChosenFunction) {
  // Three lines to a function: name, call form, description. The blanks around the first call form
  // are there to be trimmed, as the item text checked below shows.
  const std::string file = root + "/script_functions.txt";
  testsupport::writeFile(file,
             "ABS\r\n abs(x) \r\n絶対値\r\nACOS\r\nacos(x)\r\n逆余弦\r\nLOG\r\nlog(x)\r\n対数\r\n"
             "ABS2\r\nabsmax(x)\r\n最大絶対値\r\n");
  initGS::loadScriptFunctions(file);
  load("y=;");
  select(2, 0);
  ctrl(Qt::Key_J);
  QListWidget* list = form->lstFunction;
  ASSERT_FALSE(list->isHidden());
  ASSERT_EQ(list->count(), 4);
  EXPECT_EQ(list->item(0)->text(), "  abs(x)  絶対値");
  struct Step {
    char typed;
    int row;
    const char* prefix;
    int timer;
  };
  // The search starts below the current row and wraps. "ab" from row 0 passes acos and log and
  // stops at absmax in row 3; "abs" from there wraps to row 0. "absz" matches nothing, so the row
  // stays and the timer gets 3000 instead of 1000.
  const Step steps[] = {{'a', 0, "a", 1000}, {'b', 3, "ab", 1000}, {'s', 0, "abs", 1000}, {'z', 0, "absz", 3000}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.prefix);
    QTest::keyClick(list, s.typed);
    EXPECT_EQ(list->currentRow(), s.row);
    EXPECT_EQ(form->typedPrefix(), s.prefix);
    EXPECT_TRUE(form->TimerPrefix->isActive());
    EXPECT_EQ(form->TimerPrefix->interval(), s.timer);
  }
  // The timer's handler is called directly instead of waiting for it. It clears the prefix;
  // otherwise the "l" typed next would extend "absz" and find nothing.
  form->TimerPrefix_Timer();
  EXPECT_EQ(form->typedPrefix(), "");
  QTest::keyClick(list, 'l');
  EXPECT_EQ(list->currentRow(), 2);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_TRUE(list->isHidden());
  // Just the call form goes in at the caret, without the description, and as one undo state.
  EXPECT_EQ(text(), "y=log(x);");
  ctrl(Qt::Key_Z);
  EXPECT_EQ(text(), "y=;");
  // Esc closes the list without inserting.
  ctrl(Qt::Key_J);
  QTest::keyClick(list, 'a');
  QTest::keyClick(list, Qt::Key_Escape);
  EXPECT_TRUE(list->isHidden());
  EXPECT_TRUE(list->selectedItems().isEmpty());
  EXPECT_EQ(form->typedPrefix(), "");
  EXPECT_EQ(text(), "y=;");
  initGS::loadScriptFunctions(root + "/none.txt");
}

TEST_F(ScriptBodyEditorTest, ColumnListQuotesTheChosenParentColumns) {
  // Without a node, and without parent columns: the message.
  auto refusals = [this] {
    // Counts this message among all boxes shown so far, so the expected number grows through the
    // test: 1, then 2, and still 2 at the end, once the list opens.
    const auto texts = boxes.texts();
    return std::count(texts.begin(), texts.end(), "入力テーブル列名取得できませんでした");
  };
  load("");
  ctrl(Qt::Key_H);
  EXPECT_EQ(refusals(), 1);
  EXPECT_TRUE(form->lstTitle->isHidden());

  PrjFlow* f = newFlow();
  qelNode* d = flowfixture::addNode(*f, nodekind::DataFile, "D", 1000, 1000);
  f->loadIcon(*d);
  qelNode* s = f->getProject()->newNode("S", f->getWorkPath());
  s->setPrjFlow(f);
  s->capType = nodekind::Script;
  s->setCaptionN("S");
  sn::ScriptDefinition def;
  def.inputs = {"table"};
  def.outputs = {"result"};
  def.body = "result=table;";
  ASSERT_TRUE(sn::writeDefinitionFile(s->myNodeExpressionDefPathName(), def));
  s->initEachCapType();
  f->loadIcon(*s);
  // Puts S after D, which makes D the parent whose columns the list offers.
  ASSERT_TRUE(f->getProject()->addAafterB(s->key(), d->key(), true));

  load("x=;", s);
  ctrl(Qt::Key_H);  // the parent has no result yet
  EXPECT_EQ(refusals(), 2);

  const std::string qdt = d->myNodeQdtPathName1();
  fs::create_directories(fs::path(qdt).parent_path());
  // Any content will do: the server above checks that the file exists and nothing more.
  testsupport::writeFile(qdt, "sheet");
  auto r = std::make_shared<NodeIOData>();
  r->setQdtPathName(qdt);
  d->setMyResult(1, r);
  // Replaces the node-run server for all users of modTransDataFormat, so it is taken out again at
  // the end of the test.
  modTransDataFormat::setDllRunNode(std::make_shared<TwoColumnServer>());
  select(2, 0);
  ctrl(Qt::Key_H);
  QListWidget* list = form->lstTitle;
  ASSERT_FALSE(list->isHidden());
  ASSERT_EQ(list->count(), 2);
  // The source after the column name begins with the node's caption; the output name behind the
  // dot is left unchecked.
  EXPECT_TRUE(list->item(0)->text().startsWith("  c1(D."));
  list->item(0)->setSelected(true);
  list->item(1)->setSelected(true);
  // Both chosen columns go in quoted and joined by a comma, without the source in parentheses, at
  // the caret between "=" and ";".
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_TRUE(list->isHidden());
  EXPECT_EQ(text(), "x=\"c1\",\"c2\";");
  // Esc leaves the body as it is.
  ctrl(Qt::Key_H);
  list->item(1)->setSelected(true);
  QTest::keyClick(list, Qt::Key_Escape);
  EXPECT_TRUE(list->isHidden());
  EXPECT_EQ(text(), "x=\"c1\",\"c2\";");
  modTransDataFormat::setDllRunNode(nullptr);
  EXPECT_EQ(refusals(), 2);
}

// ---------------------------------------------------------------- help, caret line

TEST_F(ScriptBodyEditorTest, KeywordHelpThroughTheHelpIdTable) {
  // These paths are global and would carry over into later tests, so they are saved here and put
  // back at the end.
  const std::string savedRoot = initGS::systemRoot, savedCmd = initGS::systemCmd;
  initGS::systemRoot = root;
  initGS::systemCmd = root + "/Cmd";
  std::vector<HelpCall> calls;
  shellHooks::hooks().prtHelpByHelpFile = [&](const std::string& file, int context, bool inFront) {
    calls.push_back({file, context, inFront});
  };
  // F1 itself just starts a 10 ms timer; the help call is made in the timer's handler. Calling the
  // handler directly spares the test an event loop.
  auto f1On = [&](int start, int length) {
    select(start, length);
    key(Qt::Key_F1);
    EXPECT_TRUE(form->TimerHelp->isActive());
    EXPECT_EQ(form->TimerHelp->interval(), 10);
    form->TimerHelp_Timer();
  };

  load("sum(foo);");
  // A missing table means no help call at all, unlike a word missing from an existing table, which
  // opens context 2012.
  f1On(4, 3);  // no table: nothing
  EXPECT_TRUE(calls.empty());
  testsupport::writeFile(root + "/ヘルプID管理表.csv",
             "番号,名前,キー,番号\r\n1,\"sum, total\",\"CONST_SCRIPT_sumHLP\",3001\r\n");
  // The table was written after the editor had loaded and is still found, so it is looked up when
  // F1 is pressed. The three calls are "sum", then "foo", then "foo" again with Check1 off, which
  // changes the last argument to false.
  f1On(0, 3);
  f1On(4, 3);
  form->Check1->setChecked(false);
  f1On(4, 3);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].file, root + "/Cmd/KobixStudioHelp.chm");
  EXPECT_EQ(calls[0].context, 3001);
  EXPECT_TRUE(calls[0].inFront);
  EXPECT_EQ(calls[1].context, 2012);  // an unlisted word
  EXPECT_FALSE(calls[2].inFront);
  // An S-Script editor has no keyword help.
  load("sum;", nullptr, sn::kSScript);
  f1On(0, 3);
  EXPECT_EQ(calls.size(), 3u);
  initGS::systemRoot = savedRoot;
  initGS::systemCmd = savedCmd;
}

TEST_F(ScriptBodyEditorTest, CaretLineLabel) {
  load("a\r\nb\r\nc");
  EXPECT_EQ(form->lblPosition->text(), "行 1");
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  EXPECT_EQ(form->lblPosition->text(), "行 3");
  EXPECT_EQ(form->caretLine(), 3);
  key(Qt::Key_Up);
  EXPECT_EQ(form->lblPosition->text(), "行 2");
  const QRect third = body->cursorRect(QTextCursor(body->document()->findBlockByNumber(2)));
  QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, third.center());
  EXPECT_EQ(form->lblPosition->text(), "行 3");
}

// ---------------------------------------------------------------- menu, search

TEST_F(ScriptBodyEditorTest, ShortcutMenuItemsAndPopUps) {
  load("a\r\nb");
  std::vector<std::string> captions;
  // Flattens the menu to "caption|shortcut" strings with "-" for a separator, so one comparison
  // covers order, captions and keys.
  for (QAction* a : form->mnuEdit->actions())
    captions.push_back(a->isSeparator() ? "-" : a->text().toStdString() + "|" + a->shortcut().toString().toStdString());
  EXPECT_EQ(captions, (std::vector<std::string>{
                          "関数一覧|Ctrl+J", "列名参照|Ctrl+H", "-", "実行|F5", "結果表示|F6", "-", "検索|Ctrl+F",
                          "コピー|Ctrl+C", "貼付|Ctrl+V", "全選択|Ctrl+A", "Undo|Ctrl+Z", "Redo|Ctrl+R",
                          "コメントブロック|F2", "非コメントブロック|F3", "-", "保存|Ctrl+S", "保存＆終了|F12",
                          "Cancel|Ctrl+Q"}));
  // Ctrl+M and the right button pop the menu up; its items act on the body.
  std::vector<std::string> chosen = {"mnuComment", "mnuUndo"};
  int popped = 0;
  // Plays the user's choice by triggering an item by its object name. Each pop-up uses up one name
  // from the front of chosen, so there must be as many names as pop-ups. The name is copied, since
  // the erase would invalidate a reference to it.
  NodeSpecDefineForm::setMenuPopper([&](QMenu& menu) {
    ++popped;
    const std::string name = chosen.front();
    chosen.erase(chosen.begin());
    menu.findChild<QAction*>(QString::fromStdString(name))->trigger();
  });
  select(0, 3);
  ctrl(Qt::Key_M);
  EXPECT_EQ(text(), "//a\n//b");
  QTest::mouseClick(body->viewport(), Qt::RightButton);
  EXPECT_EQ(text(), "a\nb");
  EXPECT_EQ(popped, 2);
}

TEST_F(ScriptBodyEditorTest, CtrlFOpensOneSearchDialogUntilTheEditorCloses) {
  load("abc");
  EXPECT_EQ(form->searchDialog(), nullptr);
  ctrl(Qt::Key_F);
  // A QPointer turns null when the dialog is destroyed, which a plain pointer could not show at
  // the end of the test.
  QPointer<frmSearchText> dialog = form->searchDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  // Hiding the dialog does not end it: the menu's search item must show this same one again and
  // not make a second.
  dialog->hide();
  NodeSpecDefineForm::setMenuPopper([](QMenu& menu) { menu.findChild<QAction*>("mnuSearch")->trigger(); });
  ctrl(Qt::Key_M);
  EXPECT_EQ(form->searchDialog(), dialog.data());
  EXPECT_TRUE(dialog->isVisible());
  form->close();
  // No event loop runs here, so deletions put off with deleteLater() have to be delivered by hand
  // before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
}

}  // namespace
