// The flex grid's merged columns, label columns, block fills and click events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "platform/qt/FlexGrid.h"

namespace {

// Call this before building any widget. The arguments are static because QApplication keeps
// referring to argc and argv for as long as it lives.
QApplication& app() {
  static int argc = 1;
  static char arg0[] = "platform_flexgrid_tests";
  static char* argv[] = {arg0, nullptr};
  // Never destroyed: Qt must not be torn down among the static objects.
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// Takes the grid's column number, where column 0 holds the row labels, while rowSpan counts cells
// from 0, hence col - 1. A row covered by a span reports the whole span's height, so two joined
// rows read 2, 2. Five grid rows give four entries.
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
  // The texts are now a, b, b, b, so row 2 must leave the first span and join the second without
  // setMergeCol being called again.
  g.setTextMatrix(2, 1, "b");
  EXPECT_EQ(spans(g, 1), (std::vector<int>{1, 3, 3, 3}));
  g.setMergeCol(1, false);
  EXPECT_EQ(spans(g, 1), (std::vector<int>{1, 1, 1, 1}));
}

// A block set at once leaves the grid as setting each cell would: texts,
// row labels, the column's alignment on new cells, no cell for an empty
// text; the views hear of the block once.
TEST(FlexGrid, ABlockOfTextsIsSetAsCellByCell) {
  app();
  auto texts = [](int r, int c) { return (r + c) % 3 == 0 ? QString() : QStringLiteral("%1:%2").arg(r).arg(c); };
  platform::FlexGrid byCell, byBlock;
  for (auto* g : {&byCell, &byBlock}) {
    g->setRows(6);
    g->setCols(4);
    g->setColAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  }
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 4; ++c) byCell.setTextMatrix(r, c, texts(r, c));
  QSignalSpy changed(byBlock.model(), &QAbstractItemModel::dataChanged);
  QSignalSpy labels(byBlock.model(), &QAbstractItemModel::headerDataChanged);
  byBlock.setTexts(0, 0, 6, 4, texts);
  // One signal for the whole block, not one for each of its cells.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(labels.count(), 2);  // the column names and the row labels
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(byBlock.TextMatrix(r, c), byCell.TextMatrix(r, c)) << r << "," << c;
      // Row 0 and column 0 are labels, not items, so the items start at grid cell 1,1 and both
      // indexes shift by one.
      if (r > 0 && c > 0) {
        const QTableWidgetItem* a = byCell.item(r - 1, c - 1);
        const QTableWidgetItem* b = byBlock.item(r - 1, c - 1);
        // An empty text must leave no item in either grid: at 1,2 the sum 3 divides by 3, so both
        // pointers are null.
        ASSERT_EQ(a == nullptr, b == nullptr) << r << "," << c;
        if (a) EXPECT_EQ(a->textAlignment(), b->textAlignment()) << r << "," << c;
      }
    }
  ASSERT_NE(byBlock.item(1, 1), nullptr);
  EXPECT_EQ(byBlock.item(1, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
  // A block past the grid's edge stops there.
  byBlock.setTexts(5, 3, 4, 4, [](int, int) { return QStringLiteral("x"); });
  // Of the 4 by 4 block starting at 5,3 only this cell lies inside the 6 by 4 grid.
  EXPECT_EQ(byBlock.TextMatrix(5, 3), "x");
}

// The cells a reset grid keeps for its next fill come back as new cells:
// the new text and the column's alignment, nothing of their former look.
TEST(FlexGrid, CellsKeptByAResetComeBackAsNewOnes) {
  app();
  platform::FlexGrid used, fresh;
  used.setRows(8);
  used.setCols(4);
  used.setColAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  // Fills every cell below and right of the labels, so the looks set next all fall on existing
  // items, which the reset can then keep.
  used.setTexts(1, 1, 7, 3, [](int r, int c) { return QStringLiteral("old%1%2").arg(r).arg(c); });
  used.setCellBackColor(7, 1, Qt::red);
  used.setCellFontBold(7, 2, true);
  used.setCellPicture(7, 3, QIcon(QPixmap(4, 4)));
  used.item(5, 0)->setFlags(Qt::ItemIsEnabled);
  used.item(5, 1)->setToolTip("tip");
  used.reset();
  auto texts = [](int r, int c) { return (r + c) % 3 == 0 ? QString() : QStringLiteral("%1:%2").arg(r).arg(c); };
  for (auto* g : {&used, &fresh}) {
    g->setRows(5);
    g->setCols(4);
    g->setColAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    // Covers rows 1 to 3 with the row labels. Row 4 is left for the single-cell setters below, and
    // its cell 4,2 stays without an item.
    g->setTexts(1, 0, 3, 4, texts);
    g->setTextMatrix(4, 1, "z");
    g->setCellBackColor(4, 3, Qt::blue);  // a cell made for its colour
  }
  for (int r = 1; r < 5; ++r)
    for (int c = 1; c < 4; ++c) {
      const QTableWidgetItem* a = used.item(r - 1, c - 1);
      const QTableWidgetItem* b = fresh.item(r - 1, c - 1);
      ASSERT_EQ(a == nullptr, b == nullptr) << r << "," << c;
      EXPECT_EQ(used.TextMatrix(r, c), fresh.TextMatrix(r, c)) << r << "," << c;
      EXPECT_EQ(used.CellBackColor(r, c), fresh.CellBackColor(r, c)) << r << "," << c;
      EXPECT_EQ(used.CellFontBold(r, c), fresh.CellFontBold(r, c)) << r << "," << c;
      EXPECT_EQ(used.hasCellPicture(r, c), fresh.hasCellPicture(r, c)) << r << "," << c;
      if (!a) continue;
      EXPECT_EQ(a->textAlignment(), b->textAlignment()) << r << "," << c;
      EXPECT_EQ(a->flags(), b->flags()) << r << "," << c;
      EXPECT_EQ(a->toolTip(), b->toolTip()) << r << "," << c;
      // A cell with no text data and one holding an empty text both read as empty; only isValid
      // tells them apart. It matters at 4,3, which got a colour but no text.
      EXPECT_EQ(a->data(Qt::DisplayRole).isValid(), b->data(Qt::DisplayRole).isValid()) << r << "," << c;
    }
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
  // Asks for the label column itself; the current cell must land on column 2, the first that is no
  // label.
  g.selectBlock(1, 1, 1, 1);
  EXPECT_EQ(g.Col(), 2);
  QTest::keyClick(&g, Qt::Key_Left);
  EXPECT_EQ(g.Col(), 2);
  QTest::keyClick(&g, Qt::Key_Right);
  EXPECT_EQ(g.Col(), 3);
  // Model index 1,0 is grid row 2, column 1, a label cell, so the click must leave the current
  // column at 3.
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.model()->index(1, 0)).center());
  EXPECT_EQ(g.Col(), 3);
  EXPECT_EQ(g.text(1, 1), "label");
  // With no label columns the same selectBlock call reaches column 1.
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
  // This sends the second press as a double-click event, and the release after it ends the
  // gesture. Counting that release as a click would make clicks 2 instead of 1.
  QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(doubles, 1);
  // A plain click afterwards must count again, so nothing of the double click may linger to
  // swallow it.
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(clicks, 2);
}

}  // namespace
