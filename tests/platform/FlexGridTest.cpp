// The flex grid's merged columns, label columns and click events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/qt/FlexGrid.h"

namespace {

QApplication& app() {
  static int argc = 1;
  static char arg0[] = "platform_flexgrid_tests";
  static char* argv[] = {arg0, nullptr};
  // Never destroyed: Qt must not be torn down among the static objects.
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

std::vector<int> spans(const platform::FlexGrid& g, int col) {
  std::vector<int> out;
  for (int r = 0; r < g.rowCount(); ++r) out.push_back(g.rowSpan(r, col - 1));
  return out;
}

TEST(FlexGrid, AMergedColumnJoinsEqualNeighboursAndFollowsLaterTexts) {
  app();
  platform::FlexGrid g;
  g.setRows(5);
  g.setCols(3);
  const char* texts[] = {"a", "a", "b", "b"};
  for (int r = 1; r <= 4; ++r) g.setTextMatrix(r, 1, texts[r - 1]);
  g.setMergeCol(1, true);
  EXPECT_TRUE(g.MergeCol(1));
  EXPECT_EQ(spans(g, 1), (std::vector<int>{2, 2, 2, 2}));
  EXPECT_EQ(spans(g, 2), (std::vector<int>{1, 1, 1, 1}));
  g.setTextMatrix(2, 1, "b");
  EXPECT_EQ(spans(g, 1), (std::vector<int>{1, 3, 3, 3}));
  g.setMergeCol(1, false);
  EXPECT_EQ(spans(g, 1), (std::vector<int>{1, 1, 1, 1}));
}

TEST(FlexGrid, LabelColumnsNeverBecomeTheCurrentCell) {
  app();
  platform::FlexGrid g;
  g.setRows(3);
  g.setCols(4);
  g.setLabelCols(1);
  g.setTextMatrix(1, 1, "label");
  g.resize(300, 120);
  g.show();
  g.selectBlock(1, 1, 1, 1);
  EXPECT_EQ(g.Col(), 2);
  QTest::keyClick(&g, Qt::Key_Left);
  EXPECT_EQ(g.Col(), 2);
  QTest::keyClick(&g, Qt::Key_Right);
  EXPECT_EQ(g.Col(), 3);
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.model()->index(1, 0)).center());
  EXPECT_EQ(g.Col(), 3);
  EXPECT_EQ(g.text(1, 1), "label");
  g.setLabelCols(0);
  g.selectBlock(1, 1, 1, 1);
  EXPECT_EQ(g.Col(), 1);
}

TEST(FlexGrid, ADoubleClickRaisesOneClickAndOneDoubleClick) {
  app();
  platform::FlexGrid g;
  g.setRows(3);
  g.setCols(3);
  g.resize(300, 120);
  g.show();
  int clicks = 0, doubles = 0;
  g.onClick = [&] { ++clicks; };
  g.onDblClick = [&] { ++doubles; };
  const QPoint at = g.visualRect(g.model()->index(0, 0)).center();
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(doubles, 1);
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(clicks, 2);
}

}  // namespace
