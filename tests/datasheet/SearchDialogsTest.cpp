/*
 * Drives two search dialogs through their own widgets: SearchFrm, which moves through the rows of
 * a QListWidget, and frmSearchText, which hands find and replace requests to an owner object.
 * ScriptedMsgBox collects the message texts, so a test compares them as a list. The list tests
 * each start from the fixture's fresh list and finder, while the dialog test is one sequence in
 * which later steps rely on the texts and tab set earlier.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "datasheet/SearchFrm.h"
#include "datasheet/frmSearchText.h"
#include "platform/MsgBox.h"
#include "tests/support/AppWindow.h"

namespace {

// Qt needs a QApplication before the first widget is constructed, so this runs ahead of any list
// or dialog.
void ensureApp() { testsupport::ensureAppWithMainWindow(); }

// sendEvent delivers synchronously and takes no ownership, so the event can live on the stack and
// its effect can be checked right after the call.
void pressReturn(QWidget* w, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, mods);
  QApplication::sendEvent(w, &press);
}

std::vector<std::string> history(const SearchFrm& f) {
  std::vector<std::string> out;
  for (int i = 0; i < f.Combo1->count(); ++i) out.push_back(f.Combo1->itemText(i).toStdString());
  return out;
}

class ListFinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    list = std::make_unique<QListWidget>();
    // Extended selection lets an earlier hit stay selected when the search moves on; a
    // single-selection list would drop it.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The order fixes the row numbers the tests expect, 0 for "id" to 5 for "salt".
    for (const char* s : {"id", "sa", "sales", "Salary", "region", "salt"}) list->addItem(s);
    finder = std::make_unique<SearchFrm>();
    finder->searchList(list.get());
  }
  // Goes through the button, so the history and the message box take part; searchOne called
  // directly gives just its result.
  void type(const std::string& text) {
    finder->Combo1->setEditText(QString::fromStdString(text));
    finder->Command1->click();
  }

  // Members are destroyed in reverse order, so the finder goes before the list whose raw pointer
  // it was given.
  std::unique_ptr<QListWidget> list;
  std::unique_ptr<SearchFrm> finder;
  platform::ScriptedMsgBox boxes;
};

}  // namespace

TEST_F(ListFinderTest, FindsTheNextItemBeginningWithTheTextCaseSensitively) {
  EXPECT_TRUE(finder->searchOne("sal"));
  EXPECT_EQ(list->currentRow(), 2);  // "sales"; "sa" is too short
  EXPECT_TRUE(list->item(2)->isSelected());
  EXPECT_TRUE(finder->searchOne("sal"));
  EXPECT_EQ(list->currentRow(), 5);  // "salt", after the current item
  EXPECT_TRUE(list->item(2)->isSelected());  // the multi-select list keeps the earlier one
  EXPECT_TRUE(finder->searchOne("sal"));
  EXPECT_EQ(list->currentRow(), 2);  // wraps to the first item
  list->setCurrentRow(2);
  EXPECT_TRUE(finder->searchOne("sales"));  // the current item itself is looked at last
  EXPECT_EQ(list->currentRow(), 2);
  EXPECT_FALSE(finder->searchOne("Sal" "ex"));
  // Every string begins with the empty text, yet it must count as not found.
  EXPECT_FALSE(finder->searchOne(""));
}

TEST_F(ListFinderTest, UpperCaseTextDoesNotFindLowerCaseItems) {
  list->takeItem(3);  // drop "Salary"
  EXPECT_FALSE(finder->searchOne("Sal"));
  type("Sal");
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Sal が見つかりませんでした。"}));
}

TEST_F(ListFinderTest, WithNoCurrentItemTheSearchStartsAtTheFirst) {
  list->setCurrentRow(-1);
  EXPECT_TRUE(finder->searchOne("id"));
  EXPECT_EQ(list->currentRow(), 0);
}

TEST_F(ListFinderTest, HistoryKeepsTypedTextsNewestFirstWithoutReordering) {
  // The history keeps the blanks as typed, while the message shows the text trimmed.
  type(" abc ");
  EXPECT_EQ(history(*finder), (std::vector<std::string>{" abc "}));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"abc が見つかりませんでした。"}));
  // "sal" goes to row 2 and "reg" to row 4, which is why the second "sal" lands on row 5.
  type("sal");
  type("reg");
  EXPECT_EQ(history(*finder), (std::vector<std::string>{"reg", "sal", " abc "}));
  EXPECT_EQ(finder->Combo1->currentText(), "reg");
  type("sal");  // already there: the order stays
  EXPECT_EQ(history(*finder), (std::vector<std::string>{"reg", "sal", " abc "}));
  EXPECT_EQ(list->currentRow(), 5);  // "salt", the next after "region"
  type("   ");  // blank: nothing happens
  EXPECT_EQ(history(*finder).size(), 3u);
  EXPECT_EQ(boxes.texts().size(), 1u);
}

namespace {

// An owner that records the calls and answers from a script.
class Owner : public textsearch::SearchTextOwner {
 public:
  std::vector<std::string> calls;
  // Returned by all three calls; false stands for "not found" and makes the dialog show its
  // message.
  bool answer = true;
  bool call_from_searching_frm_search_next(const std::string& s) override {
    calls.push_back("next:" + s);
    return answer;
  }
  bool call_from_searching_frm_replace_next(const std::string& s, const std::string& r) override {
    calls.push_back("replace:" + s + ">" + r);
    return answer;
  }
  bool call_from_searching_frm_replace_all(const std::string& s, const std::string& r) override {
    calls.push_back("all:" + s + ">" + r);
    return answer;
  }
};

}  // namespace

TEST(FindReplaceDialogTest, CallsItsOwnerAndReportsWhatWasNotFound) {
  ensureApp();
  platform::ScriptedMsgBox boxes;
  Owner owner;
  frmSearchText dlg;
  // The dialog holds a plain pointer; owner is declared first and so outlives it.
  dlg.obj = &owner;
  dlg.show();
  EXPECT_TRUE(dlg.Text1->isVisible());
  EXPECT_FALSE(dlg.Text2->isVisible());
  EXPECT_FALSE(dlg.Command1->isVisible());

  dlg.Text1->setText("abc");
  dlg.Command3->click();
  pressReturn(dlg.Text1);
  // Three triggers but two "next:abc" entries below: Return with Shift must add none.
  pressReturn(dlg.Text1, Qt::ShiftModifier);
  dlg.TabStrip1->setCurrentIndex(1);
  EXPECT_TRUE(dlg.Text2->isVisible());
  EXPECT_TRUE(dlg.Command2->isVisible());
  dlg.Text2->setText("xyz");
  dlg.Command1->click();
  // Set just before the last click, so exactly one message is expected.
  owner.answer = false;
  dlg.Command2->click();
  EXPECT_EQ(owner.calls,
            (std::vector<std::string>{"next:abc", "next:abc", "replace:abc>xyz", "all:abc>xyz"}));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"検索文字列存在しません"}));

  // Back on the first tab the replacement is hidden but kept.
  dlg.TabStrip1->setCurrentIndex(0);
  EXPECT_FALSE(dlg.Text2->isVisible());
  EXPECT_EQ(dlg.Text2->text(), "xyz");
  EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);

  // Cancel hides; the texts stay for the next time.
  dlg.Command4->click();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.Text1->text(), "abc");
}
