// The memo commands of a flow window through the canvas and icon menus, and
// the memo tool window with its grab box and pop-up menu, offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QWindow>
#include <filesystem>

#include "FlowFixture.h"
#include "FlowWindowTest.h"
#include "flow/FlowCommands.h"
#include "flow/FontEffectsDialog.h"
#include "flow/GrabBox.h"
#include "flow/MemoCommands.h"
#include "flow/PrjFlow.h"
#include "flow/UsrIcon.h"
#include "flow/frmResizeableText.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/Modal.h"
#include "system/ColorSelection.h"
#include "system/ContextMenus.h"
#include "commonui/RtfText.h"
#include "system/SystemParameters.h"
#include "commonui/ContextMenuPopup.h"

namespace fs = std::filesystem;

namespace {

// Picks memo commands from the canvas and icon menus by their item names, as a user's choice
// would, and checks the text boxes of the flow window that hold the memos. A box is either free or
// attached to a node, and the window has a fixed number of them, numbered from 1. One tool per
// window serves the memo it was last started on: it owns the grab box and carries out the entries
// of the memo's pop-up menu. Menus, dialogs, the printer and the default size and colour are
// global, so the fixture sets or resets them around each test. Menu points and icons are measured
// in twips, boxes in pixels, at 15 twips to the pixel.
constexpr const char* kFull = "メモウィンドウが一杯になりました。";

class MemoCommandsTest : public FlowWindowTest {
 protected:
  // The defaults are globals that mnuSaveAsDefault() overwrites, so each test sets them again. 700
  // by 1000 twips give a box of 46 by 66 pixels, as the division drops the remainder, and 16777215
  // is white.
  void SetUp() override {
    FlowWindowTest::SetUp();
    shell::resetContextMenus();
    Module1::memoDefaultWidth = 700;
    Module1::memoDefaultHeight = 1000;
    Module1::memoDefaultBackColor = 16777215;
  }
  // Several hooks hold lambdas that refer to locals of the test just ended, so all are dropped
  // before the base class closes down.
  void TearDown() override {
    frmResizeableText::setMenuPopper(nullptr);
    frmResizeableText::setPrinter(nullptr);
    platform::setModalResponder(nullptr);
    clsColorSelection::setColorDialog(nullptr);
    shell::menuPopper() = nullptr;
    shell::resetContextMenus();
    nodeServices().activeEditProjectFlow = nullptr;
    FlowWindowTest::TearDown();
  }
  // A window of n nodes that the menus act on.
  PrjFlow* activeFlow(int nodes) {
    PrjFlow* f = newFlow(nodes);
    nodeServices().activeEditProjectFlow = [f] { return f; };
    return f;
  }
  // "新規メモ" picked from the canvas menu opened at a point (twips).
  void newMemoAt(PrjFlow& f, double x, double y) {
    // The command places the memo at the stored menu point, so the point is set before the pick.
    // 300 twips become pixel 20.
    f.setMenuPosition(x, y);
    shell::pickMenuItem("mnuPrjFlow", "mnuMemoNew");
  }
  // A new free memo that the window's memo tool serves.
  frmResizeableText& serveNewMemo(PrjFlow& f) {
    // Expects a flow without memos: the new one then lands in box 1, which the tool is started on.
    newMemoAt(f, 600, 600);
    frmResizeableText& tool = memocmd::memoTool(f);
    tool.start_grab_box(f.canvas(), f.rtBox(1));
    return tool;
  }
  // "メモ設定" picked from the icon menu of a node.
  void setMemoOn(PrjFlow& f, int key) {
    // The icon command acts on the current icon, so that is chosen first.
    f.setCurIcon(static_cast<int16_t>(key));
    shell::pickMenuItem("mnuPrjIconFunc", "mnuPrjIconFuncMemo");
  }
  // Collects free and attached memos alike, shown or hidden. rtBox() is asked only for boxes that
  // are loaded.
  static std::vector<int> boxesInUse(PrjFlow& f) {
    std::vector<int> out;
    for (int i = 1; i <= PrjFlow::kMemoBoxes; ++i)
      if (f.rtBoxLoaded(i) && memocmd::inUse(f.rtBox(i))) out.push_back(i);
    return out;
  }
  // Where a memo attached to the node's icon stands (pixels).
  static QPoint besideIcon(PrjFlow& f, int key) {
    UsrIcon* ic = f.icon(key);
    // The memo stands 800 twips right of and 100 below the icon's corner. Twips are added first
    // and divided afterwards: an icon at 1000, 600 gives 1800 / 15 = 120 and 700 / 15 = 46.
    return {(static_cast<int>(ic->Left()) + 800) / 15, (static_cast<int>(ic->Top()) + 100) / 15};
  }
  // The canvas menu as it opens: the memo list's separator and entries.
  struct ListEntry {
    std::string caption;
    bool checked;
    // Lets EXPECT_EQ compare whole lists of entries.
    bool operator==(const ListEntry&) const = default;
  };
  std::vector<ListEntry> openCanvasMenu(PrjFlow& f, bool* separator = nullptr) {
    // An empty popper takes the place of the real pop-up, so the menu is filled as for opening but
    // nothing waits for a choice.
    shell::menuPopper() = [](const std::string&) {};
    flowCommands().popCanvasMenu(f, f.prepareCanvasMenu());
    const shell::ContextMenu& menu = shell::contextMenu("mnuPrjFlow");
    if (separator) *separator = menu.item("mnuMemoSep").visible;
    std::vector<ListEntry> out;
    // The menu has 15 entries for memos, as many as there may be free ones. Entries not in use are
    // invisible and left out.
    for (int n = 1; n <= 15; ++n) {
      const shell::MenuItem& e = menu.item("mnuMemoItem" + std::to_string(n));
      if (e.visible) out.push_back({e.caption, e.checked});
    }
    return out;
  }
  // Right press on the memo as the window system delivers it; the memo's
  // pop-up menu answers by picking the entry.
  void pickFromMemoMenu(PrjFlow& f, QTextEdit* box, const char* entry) {
    std::vector<std::string> popped;
    // The popper finds the entry by its object name and triggers it while the press is still being
    // handled. The names it collects prove that exactly one menu opened, and which one.
    frmResizeableText::setMenuPopper([&](QMenu& menu) {
      popped.push_back(menu.objectName().toStdString());
      menu.findChild<QAction*>(QString::fromLatin1(entry))->trigger();
    });
    // The press goes to a real widget, so the window must be on show first.
    f.setGeometry(100, 100, 600, 400);
    f.show();
    QApplication::processEvents();
    QTest::mouseClick(box->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(popped, std::vector<std::string>{"mnuRtTextMenu"});
  }
};

TEST_F(MemoCommandsTest, FifteenFreeMemosFillTheListYetAnIconStillGetsItsMemo) {
  PrjFlow* f = activeFlow(2);
  // The memos stand 450 twips apart. The first, at 300, 4500, lands on pixel 20, 300.
  for (int n = 0; n < 15; ++n) newMemoAt(*f, 300 + 450 * n, 4500);
  EXPECT_TRUE(f->EditFLG);
  ASSERT_EQ(boxesInUse(*f).size(), 15u);
  QTextEdit* first = f->rtBox(1);
  EXPECT_EQ(first->geometry(), QRect(20, 300, 700 / 15, 1000 / 15)) << "at the menu point, the default size";
  EXPECT_EQ(first->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_FALSE(first->isHidden());
  EXPECT_TRUE(messages.empty());

  // The limit of 15 counts free memos only. The sixteenth is refused with a message, yet the
  // attached memo after it still gets box 16.
  newMemoAt(*f, 9000, 9000);
  EXPECT_EQ(messages, std::vector<std::string>{kFull});
  EXPECT_EQ(boxesInUse(*f).size(), 15u) << "boxes remain, but no sixteenth free memo";
  EXPECT_EQ(memocmd::freeMemoCount(*f), 15);

  setMemoOn(*f, 2);
  EXPECT_EQ(messages.size(), 1u);
  QTextEdit* attached = f->rtBox(16);
  EXPECT_EQ(f->memoNode(16), f->getQelNode(2));
  EXPECT_EQ(attached->pos(), besideIcon(*f, 2));
  EXPECT_EQ(attached->size(), QSize(700 / 15, 1000 / 15));
  EXPECT_FALSE(attached->isHidden());
}

TEST_F(MemoCommandsTest, WithAllSixtyBoxesInUseOnlyAnExistingMemoMoves) {
  PrjFlow* f = activeFlow(2);
  for (int i = 1; i <= PrjFlow::kMemoBoxes; ++i) {
    // Moved off the origin and tied to node 1, the boxes are all taken, although the count of free
    // memos is zero.
    f->rtBox(i)->move(10 + i, 10);
    f->memoNode(i) = f->getQelNode(1);  // all attached: no free memo
  }
  newMemoAt(*f, 600, 600);
  setMemoOn(*f, 2);
  EXPECT_EQ(messages, (std::vector<std::string>{kFull, kFull}));
  // Node 1 has memos already, so the command needs no new box and prints nothing. The first of
  // them moves and the second stays at 10 + 2 = 12.
  setMemoOn(*f, 1);
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(f->rtBox(1)->pos(), besideIcon(*f, 1)) << "the first memo of the node moves";
  EXPECT_EQ(f->rtBox(2)->pos(), QPoint(12, 10));
}

TEST_F(MemoCommandsTest, MemoSetTwiceOnOneIconMovesItsOneMemoBackAndDeleteFreesTheBox) {
  PrjFlow* f = activeFlow(2);
  setMemoOn(*f, 1);
  QTextEdit* box = f->rtBox(1);
  box->setPlainText("about N1");
  box->setGeometry(300, 200, 120, 90);  // moved and resized by the grab box
  box->hide();
  UsrIcon* ic = f->icon(1);
  // The icon moves by 40 and 20 pixels, so the memo can only pass the check if its place is worked
  // out anew from the icon.
  ic->move(ic->Left() + 600, ic->Top() + 300);  // the icon moved as well
  setMemoOn(*f, 1);
  EXPECT_EQ(boxesInUse(*f), std::vector<int>{1}) << "no second memo";
  EXPECT_EQ(box->pos(), besideIcon(*f, 1));
  EXPECT_EQ(box->size(), QSize(120, 90)) << "its size stays";
  EXPECT_FALSE(box->isHidden());
  EXPECT_EQ(box->toPlainText(), "about N1");

  setMemoOn(*f, 2);
  EXPECT_EQ(boxesInUse(*f), (std::vector<int>{1, 2}));

  // "削除" from the memo's own menu frees its box; the icon then gets a
  // fresh memo
  pickFromMemoMenu(*f, box, "mnuRtDelete");
  // Deleting puts the box back to an empty rectangle, hidden and without text, which makes it
  // count as unused. Box 1 is then the first to be handed out again, at the default size and not
  // at 120 by 90.
  EXPECT_EQ(box->geometry(), QRect(0, 0, 0, 0));
  EXPECT_TRUE(box->isHidden());
  EXPECT_EQ(box->toPlainText(), "");
  EXPECT_FALSE(memocmd::memoTool(*f).grab_is_active());
  EXPECT_EQ(boxesInUse(*f), std::vector<int>{2});
  setMemoOn(*f, 1);
  EXPECT_EQ(boxesInUse(*f), (std::vector<int>{1, 2}));
  EXPECT_EQ(box->pos(), besideIcon(*f, 1));
  EXPECT_EQ(box->size(), QSize(700 / 15, 1000 / 15));
  EXPECT_EQ(box->toPlainText(), "");
}

TEST_F(MemoCommandsTest, TheMemoListNamesFreeMemosAndTogglesThem) {
  PrjFlow* f = activeFlow(1);
  bool separator = true;
  EXPECT_TRUE(openCanvasMenu(*f, &separator).empty());
  EXPECT_FALSE(separator) << "no free memo: no list";

  newMemoAt(*f, 300, 300);
  f->rtBox(1)->setPlainText("first memo");
  setMemoOn(*f, 1);
  f->rtBox(2)->setPlainText("attached, not listed");
  newMemoAt(*f, 900, 300);
  f->rtBox(3)->setPlainText("   0123456789abc");
  newMemoAt(*f, 1500, 300);
  f->rtBox(4)->setPlainText("short");
  f->rtBox(4)->hide();
  // Entries are numbered by their order among the free memos, not by box: box 2 is attached and
  // skipped, so box 3 becomes M2 and box 4 M3. The tick tells whether the memo is shown.
  const std::vector<ListEntry> expected = {{"M1.first memo", true}, {"M2.0123456789", true}, {"M3.short", false}};
  EXPECT_EQ(openCanvasMenu(*f, &separator), expected);
  EXPECT_TRUE(separator);
  // the menu as it pops shows the ticks
  std::string picked;
  auto shown = shell::buildQtMenu("mnuPrjFlow", &picked);
  const auto* tickedEntry = shown->findChild<QAction*>("mnuMemoItem1");
  const auto* plainEntry = shown->findChild<QAction*>("mnuMemoItem3");
  ASSERT_TRUE(tickedEntry && plainEntry);
  EXPECT_TRUE(tickedEntry->isChecked());
  EXPECT_FALSE(plainEntry->isChecked());
  EXPECT_EQ(tickedEntry->text().toStdString(), "M1.first memo");
  // Three memos are listed, so the invisible fourth entry must not turn into an action.
  EXPECT_EQ(shown->findChild<QAction*>("mnuMemoItem4"), nullptr);

  // Cleared first, so that the check below proves that the toggle itself marks the flow as edited.
  f->EditFLG = false;
  shell::pickMenuItem("mnuPrjFlow", "mnuMemoItem2");
  EXPECT_TRUE(f->rtBox(3)->isHidden());
  EXPECT_TRUE(f->EditFLG);
  shell::pickMenuItem("mnuPrjFlow", "mnuMemoItem3");
  EXPECT_FALSE(f->rtBox(4)->isHidden());
  EXPECT_EQ(openCanvasMenu(*f), (std::vector<ListEntry>{{"M1.first memo", true}, {"M2.0123456789", false},
                                                       {"M3.short", true}}));
  shell::pickMenuItem("mnuPrjFlow", "mnuMemoItem2");
  EXPECT_FALSE(f->rtBox(3)->isHidden());

  // the list closes up when a memo is deleted
  memocmd::memoTool(*f).start_grab_box(f->canvas(), f->rtBox(1));
  // Without box 1 the others move up by one number. The third entry, visible at the last opening,
  // has to be turned off again.
  memocmd::memoTool(*f).mnuDelete();
  EXPECT_EQ(openCanvasMenu(*f), (std::vector<ListEntry>{{"M1.0123456789", true}, {"M2.short", true}}));
  EXPECT_FALSE(shell::contextMenu("mnuPrjFlow").item("mnuMemoItem3").visible);
}

TEST_F(MemoCommandsTest, ListCaptionsSkipLeadingBlanksOnly) {
  // After leading blanks, full-width ones included, the caption takes ten characters, not bytes.
  // Blanks inside count: "a  b c d e f" is cut after the "e".
  const struct {
    int n;
    const char* text;
    const char* caption;
  } cases[] = {
      {1, "", "M1."},
      {2, "  two", "M2.two"},
      {12, "abcdefghijklmn", "M12.abcdefghij"},
      {3, "\xE3\x80\x80全角の空白の後", "M3.全角の空白の後"},
      {4, "a  b c d e f", "M4.a  b c d e"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(memocmd::memoListCaption(c.n, QString::fromUtf8(c.text)).toStdString(), c.caption) << c.text;
}

TEST_F(MemoCommandsTest, HidingAllKeepsTheMemosAndShowingAllPutsAttachedOnesBesideTheirIcons) {
  PrjFlow* f = activeFlow(2);
  newMemoAt(*f, 3000, 6000);
  setMemoOn(*f, 2);
  // Moved away from its icon by hand. Hiding keeps this place, but showing all puts the memo back
  // beside the icon, whereas the free memo stays at 3000 / 15 = 200 and 6000 / 15 = 400.
  f->rtBox(2)->move(500, 500);
  f->EditFLG = false;
  shell::pickMenuItem("mnuPrjFlow", "mnuMemoUnDisp");
  EXPECT_TRUE(f->EditFLG);
  EXPECT_TRUE(f->rtBox(1)->isHidden());
  EXPECT_TRUE(f->rtBox(2)->isHidden());
  EXPECT_EQ(f->rtBox(1)->pos(), QPoint(200, 400));
  EXPECT_EQ(f->rtBox(2)->pos(), QPoint(500, 500));

  f->EditFLG = false;
  shell::pickMenuItem("mnuPrjFlow", "mnuMemoDisp");
  EXPECT_TRUE(f->EditFLG);
  EXPECT_FALSE(f->rtBox(1)->isHidden());
  EXPECT_EQ(f->rtBox(1)->pos(), QPoint(200, 400));
  EXPECT_FALSE(f->rtBox(2)->isHidden());
  EXPECT_EQ(f->rtBox(2)->pos(), besideIcon(*f, 2));
  EXPECT_EQ(boxesInUse(*f), (std::vector<int>{1, 2}));
}

TEST_F(MemoCommandsTest, PressesOnAMemoStartTheGrabBoxAndTheRightOneOpensTheMemoMenu) {
  PrjFlow* f = activeFlow(1);
  newMemoAt(*f, 1500, 1500);
  // The two memos overlap, the second starting 20 pixels further right and down. The press at 5, 5
  // hits the first memo outside the overlap.
  newMemoAt(*f, 1800, 1800);
  QTextEdit* one = f->rtBox(1);
  f->setGeometry(100, 100, 600, 400);
  f->show();
  QApplication::processEvents();
  f->EditFLG = false;
  QTest::mouseClick(one->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  frmResizeableText& tool = memocmd::memoTool(*f);
  EXPECT_TRUE(f->EditFLG);
  EXPECT_TRUE(tool.grab_is_active());
  EXPECT_EQ(tool.memoBox(), one);
  EXPECT_EQ(modGrabCtrl::getActiveGrabCtrl(), tool.get_grabCtrl());
  // Qt draws later children over earlier ones, and raising a widget moves it to the end of this
  // list.
  const QObjectList& order = f->canvas()->children();
  EXPECT_GT(order.indexOf(one), order.indexOf(f->rtBox(2))) << "brought to the front";
  // The tool works through its grab box while its own window stays hidden.
  EXPECT_TRUE(tool.isHidden());

  // The tool still serves the first memo, so the right press has to move it to the second before
  // the entry is carried out. Closing hides the memo, keeps its box in use and lets go of the grab
  // box.
  pickFromMemoMenu(*f, f->rtBox(2), "mnuRtClose");
  EXPECT_TRUE(f->rtBox(2)->isHidden());
  EXPECT_TRUE(memocmd::inUse(f->rtBox(2))) << "closed, not deleted";
  EXPECT_FALSE(tool.grab_is_active());
  EXPECT_EQ(modGrabCtrl::getActiveGrabCtrl(), nullptr);
}

TEST_F(MemoCommandsTest, SaveAsAddsRtfUnlessTheAnswerEndsInRtfOrTxt) {
  PrjFlow* f = activeFlow(0);
  frmResizeableText& tool = serveNewMemo(*f);
  QTextEdit* box = tool.memoBox();
  box->setHtml("<b>bold</b> line<br>second line");
  const std::string dir = root + "/saved";
  fs::create_directories(dir);
  // The ending is compared without regard to case and kept as typed. Any other ending stays in the
  // name and gets ".rtf" added, so "z.doc" becomes "z.doc.rtf".
  const struct {
    const char* answer;
    const char* written;
    bool rich;
  } cases[] = {{"x", "x.rtf", true},
               {"x.TXT", "x.TXT", false},
               {"y.Rtf", "y.Rtf", true},
               {"z.doc", "z.doc.rtf", true},
               {"w.txt", "w.txt", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(tool.saveMemoAs(dir + "/" + c.answer), dir + "/" + c.written) << c.answer;
    const auto bytes = platform::readFileBytes(dir + "/" + c.written);
    ASSERT_TRUE(bytes) << c.written;
    if (c.rich) {
      // rfind() with position 0 matches only at the very start of the file.
      EXPECT_EQ(bytes->rfind("{\\rtf", 0), 0u) << c.written;
      QTextDocument back;
      // The file is read back to see that the formatting survived: its first fragment, the word
      // "bold", must still be bold.
      shell::rtfToDocument(QString::fromStdString(*bytes), back);
      EXPECT_TRUE(back.begin().begin().fragment().charFormat().fontWeight() >= QFont::Bold) << c.written;
    } else {
      // The text form drops the formatting and writes the line break as CR LF.
      EXPECT_EQ(*bytes, "bold line\r\nsecond line") << c.written;
    }
  }
  EXPECT_FALSE(fs::exists(dir + "/x")) << "nothing under the bare answer";
  EXPECT_EQ(tool.lastSaveFolder(), dir);

  // through the dialog: its title and filter, the last folder as start; a
  // cancelled dialog writes nothing
  std::vector<std::string> seen;
  platform::setModalResponder([&](QDialog& d) {
    seen.push_back(d.windowTitle().toStdString());
    auto& fd = static_cast<QFileDialog&>(d);
    seen.push_back(fd.directory().absolutePath().toStdString());
    seen.push_back(fd.nameFilters().join("|").toStdString());
    // The name goes in without an ending, so the rule for ".rtf" must hold for the dialog as well.
    fd.selectFile(QString::fromStdString(dir + "/viaDialog"));
    return int(QDialog::Accepted);
  });
  tool.mnuSaveAs();
  EXPECT_TRUE(fs::exists(dir + "/viaDialog.rtf"));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "ファイルを選択する");
  EXPECT_EQ(seen[1], dir);
  EXPECT_EQ(seen[2], "rtfファイル形式 (*.rtf)|textファイル形式 (*.txt)");
  platform::setModalResponder([](QDialog&) { return int(QDialog::Rejected); });
  tool.mnuSaveAs();
  // Five files from the table and one from the dialog; the cancelled dialog adds none.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 6);
}

TEST_F(MemoCommandsTest, ColourFontAndDefaultsGoToTheMemo) {
  PrjFlow* f = activeFlow(0);
  frmResizeableText& tool = serveNewMemo(*f);
  QTextEdit* box = tool.memoBox();
  box->setPlainText("plain words");

  // background colour: chosen, cancelled, failed
  clsColorSelection::setColorDialog([](QWidget*, std::array<int32_t, 16>&, int32_t& chosen) {
    // The low byte is red and the high one blue, so 0x0080FF is red FF, green 80, blue 00.
    chosen = 0x0080FF;  // &H000080FF&: orange
    return true;
  });
  tool.mnuBackColor();
  EXPECT_EQ(box->palette().color(QPalette::Base), QColor(0xFF, 0x80, 0x00));
  // A false answer means cancelled: the colour stays and no message comes. Only the exception
  // thrown further down may print one, which is why exactly one message is expected.
  clsColorSelection::setColorDialog([](QWidget*, std::array<int32_t, 16>&, int32_t&) { return false; });
  tool.mnuBackColor();
  EXPECT_EQ(box->palette().color(QPalette::Base), QColor(0xFF, 0x80, 0x00));
  clsColorSelection::setColorDialog(
      [](QWidget*, std::array<int32_t, 16>&, int32_t&) -> bool { throw std::runtime_error("no dialog"); });
  tool.mnuBackColor();
  EXPECT_EQ(messages, std::vector<std::string>{"選択したカラーを取得することができませんでした。"});

  // font: the selection takes all seven values
  QTextCursor c = box->textCursor();
  c.setPosition(0);
  // Selects the first five characters, "plain".
  c.setPosition(5, QTextCursor::KeepAnchor);
  box->setTextCursor(c);
  // a face of the machine that has a bold italic style
  QString face = QStringLiteral("DejaVu Serif");
  // Looks for a family with a style that is both bold and italic, so that the font dialog can keep
  // both settings. The last match wins, and the preset face stays if there is none.
  for (const QString& family : QFontDatabase::families())
    for (const QString& style : QFontDatabase::styles(family))
      if (QFontDatabase::bold(family, style) && QFontDatabase::italic(family, style)) face = family;
  platform::setModalResponder([face](QDialog& d) {
    auto& dialog = static_cast<FontEffectsDialog&>(d);
    QFont font(face);
    font.setPointSizeF(14);
    font.setBold(true);
    font.setItalic(true);
    font.setUnderline(true);
    font.setStrikeOut(true);
    dialog.fontChooser()->setCurrentFont(font);
    dialog.colorList()->setCurrentIndex(dialog.colorList()->findData(QColor(Qt::red)));
    return int(QDialog::Accepted);
  });
  tool.mnuFont();
  QTextCursor at(box->document());
  // charFormat() describes the character before the cursor. Position 3 lies inside the selected
  // word, position 9 in "words", which must keep its old format.
  at.setPosition(3);
  const QTextCharFormat chosen = at.charFormat();
  EXPECT_EQ(chosen.fontWeight(), QFont::Bold);
  EXPECT_TRUE(chosen.fontItalic());
  EXPECT_TRUE(chosen.fontUnderline());
  EXPECT_TRUE(chosen.fontStrikeOut());
  EXPECT_DOUBLE_EQ(chosen.fontPointSize(), 14);
  EXPECT_EQ(chosen.foreground().color(), QColor(Qt::red));
  at.setPosition(9);
  EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold) << "the rest stays";

  // the present size and colour become the defaults of the next memo
  box->resize(150, 90);
  tool.mnuSaveAsDefault();
  EXPECT_EQ(Module1::memoDefaultWidth, 2250);
  EXPECT_EQ(Module1::memoDefaultHeight, 1350);
  EXPECT_EQ(Module1::memoDefaultBackColor, 0x0080FF);
  newMemoAt(*f, 3000, 600);
  EXPECT_EQ(f->rtBox(2)->size(), QSize(150, 90));
  EXPECT_EQ(f->rtBox(2)->palette().color(QPalette::Base), QColor(0xFF, 0x80, 0x00));
}

TEST_F(MemoCommandsTest, ClipboardAndPrintEntriesWorkOnTheSelection) {
  PrjFlow* f = activeFlow(0);
  frmResizeableText& tool = serveNewMemo(*f);
  QTextEdit* box = tool.memoBox();
  box->setPlainText("keep cut rest");
  std::vector<std::string> printed;
  frmResizeableText::setPrinter([&](const QTextDocument& d) { printed.push_back(d.toPlainText().toStdString()); });

  tool.mnuPrintSelection();  // nothing selected: the whole text
  QTextCursor c = box->textCursor();
  // Positions 5 to 9 hold "cut " with its blank. Printing the selection gives just that, printing
  // all ignores it.
  c.setPosition(5);
  c.setPosition(9, QTextCursor::KeepAnchor);
  box->setTextCursor(c);
  tool.mnuPrintSelection();
  tool.mnuPrintAll();
  EXPECT_EQ(printed, (std::vector<std::string>{"keep cut rest", "cut ", "keep cut rest"}));

  tool.mnuCut();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "cut ");
  EXPECT_EQ(box->toPlainText(), "keep rest");

  // rich text on the clipboard comes in with its formats, plain text as text
  auto* mime = new QMimeData;
  // The clipboard offers the same word as RTF and as plain text. Bold at position 11, inside
  // "Big", proves that the RTF was taken.
  mime->setData("text/rtf", "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 \\b Big\\b0 \\par}");
  mime->setText("Big");
  // The clipboard takes ownership of mime, so the test must not delete it.
  QApplication::clipboard()->setMimeData(mime);
  box->moveCursor(QTextCursor::End);
  tool.mnuPaste();
  // Only the first 12 characters are compared, 9 of "keep rest" and 3 of "Big", as the paragraph
  // end in the RTF may leave a line break after them.
  EXPECT_EQ(box->toPlainText().left(12), "keep restBig");
  QTextCursor at(box->document());
  at.setPosition(11);
  EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
  QApplication::clipboard()->setText("\r\nplain");
  box->moveCursor(QTextCursor::End);
  tool.mnuPaste();
  EXPECT_TRUE(box->toPlainText().endsWith("\nplain"));

  tool.mnuClear();
  EXPECT_EQ(box->toPlainText(), "");
}

TEST_F(MemoCommandsTest, MemosMadeByTheCommandsSurviveSaveAndReopen) {
  PrjFlow* f = activeFlow(2);
  newMemoAt(*f, 3000, 6000);
  f->rtBox(1)->setPlainText("free one");
  setMemoOn(*f, 2);
  f->rtBox(2)->setPlainText("on N2");
  newMemoAt(*f, 6000, 6000);
  memocmd::memoTool(*f).start_grab_box(f->canvas(), f->rtBox(3));
  // A closed memo is still in use, so it has to be saved too and come back hidden.
  memocmd::memoTool(*f).mnuClose();  // hidden
  ASSERT_TRUE(f->mnuPrjFlowSave(false));
  f->closeWithOutSave = true;
  Module1::closePrjFlow(f);

  PrjFlow* g = Module1::newPrjFlow();
  // The hook still returns the window just closed, so it must be pointed at the new one before a
  // menu is used.
  nodeServices().activeEditProjectFlow = [g] { return g; };
  ASSERT_TRUE(g->mnuPrjFlowOpen("プロジェクト\\Project1.pr0"));
  EXPECT_EQ(g->rtBox(1)->toPlainText().trimmed(), "free one");
  EXPECT_EQ(g->rtBox(1)->pos(), QPoint(200, 400));
  EXPECT_EQ(g->memoNode(1), nullptr);
  EXPECT_EQ(g->rtBox(2)->toPlainText().trimmed(), "on N2");
  ASSERT_NE(g->memoNode(2), nullptr);
  // The attachment is checked by the node's caption, since the reopened flow has node objects of
  // its own.
  EXPECT_EQ(g->memoNode(2)->captionN(), "N2");
  EXPECT_TRUE(g->rtBox(3)->isHidden());
  // The memo on N2 is not listed. The third memo has no text and is hidden, so its entry is the
  // bare number without a tick.
  EXPECT_EQ(openCanvasMenu(*g), (std::vector<ListEntry>{{"M1.free one", true}, {"M2.", false}}));
  // the reopened boxes answer presses and commands as before
  setMemoOn(*g, 2);
  EXPECT_EQ(boxesInUse(*g), (std::vector<int>{1, 2, 3}));
}

}  // namespace
