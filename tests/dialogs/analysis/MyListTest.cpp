// The drop-down list control: prefix search, Enter repeating it with a wrap,
// title sorts and the text in and out.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/analysis/MyList.h"
#include "platform/qt/FlexGrid.h"
#include "tests/support/AppWindow.h"

namespace {

// Drives the list control through its edit box, its button and its public methods. Every test
// starts from a fresh two-column list of seven rows. The first row holds the titles, so items are
// numbered from 1, and the tests read the outcome from the selected row, the edit box and the
// grid.
class MyListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ensureAppWithMainWindow();
    list.setNCols(2);
    list.setList({{"果物", "産地"}, {"apple", "青森"}, {"banana", "台湾"}, {"apricot", "長野"}, {"cherry", "山形"},
                  {"avocado", "メキシコ"}, {"end", ""}});
    list.setEnable(true);
  }
  MyList list;
};

}  // namespace

TEST_F(MyListTest, TypingSearchesByPrefixAndEnterRepeatsWithAWrap) {
  EXPECT_EQ(list.ListCount(), 6);
  list.Text1->setText("a");
  EXPECT_TRUE(list.isOpen());
  EXPECT_EQ(list.currentRow(), 1);  // apple
  QTest::keyClick(list.Text1, Qt::Key_Return);
  EXPECT_EQ(list.currentRow(), 3);  // apricot
  QTest::keyClick(list.Text1, Qt::Key_Return);
  EXPECT_EQ(list.currentRow(), 5);  // avocado
  // The search leaves row 5, finds no match in "end" and starts again from the top, which gives
  // row 1.
  QTest::keyClick(list.Text1, Qt::Key_Return);
  EXPECT_EQ(list.currentRow(), 1);  // wrapped
  list.Text1->setText("zz");  // begins no item: the selection stays
  EXPECT_EQ(list.currentRow(), 1);
  list.Text1->setText("ch");
  EXPECT_EQ(list.Text(), "cherry");
  // Closing puts the selected item's full text in the edit box, so the typed "ch" becomes
  // "cherry".
  list.closeDList();
  EXPECT_FALSE(list.isOpen());
  EXPECT_EQ(list.Text1->text(), "cherry");
}

TEST_F(MyListTest, TitleClicksSortUpAndDown) {
  list.Command1_Click();
  ASSERT_TRUE(list.isOpen());
  platform::FlexGrid& g = *list.MSFlexGrid1;
  // Row 0 is the title and rows 1 to 5 are items, so the sixth item, "end", has no row here.
  EXPECT_EQ(g.Rows(), 6);  // rows 0..ListCount - 1
  list.sortBy(0);
  EXPECT_EQ(g.text(0, 1), "果物↓");
  EXPECT_EQ(g.text(1, 1), "apple");
  EXPECT_EQ(g.text(5, 1), "cherry");
  list.sortBy(0);
  EXPECT_EQ(g.text(0, 1), "果物↑");
  EXPECT_EQ(g.text(1, 1), "cherry");
  list.sortBy(1);
  EXPECT_EQ(g.text(0, 1), "果物");
  EXPECT_EQ(g.text(0, 2), "産地↓");
}

TEST_F(MyListTest, TextInAndOutAndAListSetAfterTheFirstOpening) {
  list.setText("banana");
  EXPECT_FALSE(list.isOpen());  // set from outside: no drop-down
  EXPECT_EQ(list.Text1->text(), "banana");
  EXPECT_EQ(list.Text(), "banana");
  list.setText("durian");  // no such item: nothing
  EXPECT_EQ(list.Text1->text(), "banana");
  list.setList({{"x"}, {"other"}});
  list.Command1_Click();
  // The grid still shows the rows of the first list: row 1 is "apple", not "other".
  EXPECT_EQ(list.MSFlexGrid1->text(1, 1), "apple");
  list.setEnable(false);
  EXPECT_EQ(list.ListCount(), 0);
  EXPECT_EQ(list.Text(), "");
}
