// Growing a form's controls to their texts: a grown control moves what lies
// to its right, frames and the window grow with them, a form fitted again
// stays as it is, an overflow the form had is not taken for a need, and grid
// columns widen to their texts up to a cap.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "platform/qt/FitContent.h"
#include "platform/qt/Twips.h"

namespace {

void app() {
  static int argc = 1;
  static char name[] = "fit_content_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

const QString kLong = QStringLiteral("A caption far wider than its box");

// A form of fixed size: a frame holding a narrow label and a box to its
// right, and beside the frame a button and, below it, a second frame of the
// first one's width.
struct Form {
  QWidget window;
  QFrame* frame = new QFrame(&window);
  QFrame* below = new QFrame(&window);
  QLabel* label = new QLabel(kLong, frame);
  QLineEdit* box = new QLineEdit(frame);
  QPushButton* button = new QPushButton(QStringLiteral("OK"), &window);
  Form() {
    window.setFixedSize(300, 200);
    frame->setGeometry(10, 10, 150, 60);
    below->setGeometry(10, 100, 150, 60);
    label->setGeometry(5, 5, 40, 20);
    box->setGeometry(50, 5, 80, 20);
    button->setGeometry(200, 10, 80, 25);
  }
};

}  // namespace

TEST(FitContentTest, AGrownControlMovesWhatIsRightOfItAndTheFramesAndWindowGrow) {
  app();
  Form f;
  platform::fitToContent(&f.window);
  // A label takes its text and a little room before the control beside it.
  const int need = f.label->sizeHint().width() + 3, d = need - 40;
  ASSERT_GT(d, 0);
  EXPECT_EQ(f.label->width(), need);
  EXPECT_EQ(f.box->x(), 50 + d);  // the gap between label and box stays
  EXPECT_EQ(f.frame->width(), 150 + d);
  EXPECT_EQ(f.below->width(), 150 + d);  // frames stacked at one width keep one
  EXPECT_EQ(f.button->x(), 200 + d);
  EXPECT_EQ(f.window.width(), 300 + d);
  EXPECT_EQ(f.window.minimumSize(), f.window.maximumSize());  // still of fixed size

  // Fitted again, nothing moves.
  const QRect box = f.box->geometry(), button = f.button->geometry();
  platform::fitToContent(&f.window);
  EXPECT_EQ(f.box->geometry(), box);
  EXPECT_EQ(f.button->geometry(), button);
  EXPECT_EQ(f.window.width(), 300 + d);
}

TEST(FitContentTest, WhatFitsStaysAndAnOverflowTheFormHadIsNoNeed) {
  app();
  QWidget window;
  window.resize(300, 200);
  auto* frame = new QFrame(&window);
  frame->setGeometry(10, 10, 200, 150);
  auto* label = new QLabel(QStringLiteral("OK"), frame);
  label->setGeometry(5, 5, 100, 20);
  auto* list = new QListWidget(frame);  // reaches past the frame's edge as placed
  list->setGeometry(5, 30, 210, 100);
  auto* button = new QPushButton(QStringLiteral("OK"), &window);
  button->setGeometry(220, 170, 60, 25);  // narrower than the style's floor, wide enough for "OK"
  platform::fitToContent(&window);
  EXPECT_EQ(label->width(), 100);
  EXPECT_EQ(frame->width(), 200);
  EXPECT_EQ(button->width(), 60);
  EXPECT_EQ(window.width(), 300);

  // A resizable window gets a larger minimum width, not a fixed size.
  label->setText(kLong + kLong + kLong);
  platform::fitToContent(&window);
  EXPECT_GE(label->width(), label->sizeHint().width());
  EXPECT_GE(window.minimumWidth(), frame->x() + frame->width());
  EXPECT_GE(window.width(), window.minimumWidth());
  EXPECT_LT(window.minimumWidth(), window.maximumWidth());
}

TEST(FitContentTest, GridColumnsWidenToTheirTextsUpToTheCap) {
  app();
  QTableWidget grid(2, 3);
  grid.setHorizontalHeaderLabels({QStringLiteral("A header wider than the column"), QStringLiteral("b"),
                                  QStringLiteral("c")});
  grid.setItem(0, 1, new QTableWidgetItem(QStringLiteral("a cell text wider than the column")));
  grid.setItem(1, 2, new QTableWidgetItem(QString(400, QLatin1Char('x'))));
  for (int c = 0; c < 3; ++c) grid.setColumnWidth(c, 30);
  platform::fitColumns(&grid);
  const QFontMetrics header(grid.horizontalHeader()->font()), cell(grid.font());
  EXPECT_GE(grid.columnWidth(0), header.horizontalAdvance(grid.horizontalHeaderItem(0)->text()));
  EXPECT_GE(grid.columnWidth(1), cell.horizontalAdvance(grid.item(0, 1)->text()));
  EXPECT_EQ(grid.columnWidth(2), platform::twipsToPixels(3100));  // the cap

  // A column already wider than its texts keeps its width; a larger cap lets
  // the long column grow on.
  grid.setColumnWidth(1, 900);
  platform::fitColumns(&grid, 90000);
  EXPECT_EQ(grid.columnWidth(1), 900);
  EXPECT_GE(grid.columnWidth(2), cell.horizontalAdvance(grid.item(1, 2)->text()));
}
