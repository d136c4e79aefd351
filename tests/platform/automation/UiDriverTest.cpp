// The UI driver's table cells by row and column: a click reaches the cell,
// an empty one too, as a mouse click does; a cell the table lacks is an
// error the client can ask for.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTableWidget>
#include <utility>
#include <vector>

#include "platform/automation/Automation.h"
#include "platform/automation/gui/UiDriver.h"
#include "tests/support/GuiApp.h"

namespace {

using automation::Variant;

// Runs the driver's queued input.
void runQueued(const automation::ObjectPtr& driver) {
  for (int i = 0; i < 100 && automation::call(driver, "Busy").toLong() > 0; ++i) QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

TEST(UiDriver, ClickCellClicksATableCellByRowAndColumnEmptyOrNot) {
  testtree::app();
  QTableWidget table(3, 3);
  table.setObjectName("table");
  table.setWindowTitle("cells");
  table.setItem(0, 0, new QTableWidgetItem("a"));
  table.resize(400, 200);
  table.show();
  std::vector<std::pair<int, int>> clicked;
  QObject::connect(&table, &QTableWidget::cellClicked, [&](int r, int c) { clicked.emplace_back(r, c); });
  automation::ObjectPtr driver = automation::newUiDriver();

  const std::vector<std::pair<int, int>> cells{{0, 0}, {2, 1}, {1, 2}};
  for (const auto& [r, c] : cells) automation::call(driver, "ClickCell", {"table", r, c, "left", 1});
  runQueued(driver);
  EXPECT_EQ(clicked, cells);
  EXPECT_EQ(automation::call(driver, "Errors").toString(), "");

  automation::call(driver, "ClickCell", {"table", 3, 0, "left", 1});
  runQueued(driver);
  EXPECT_EQ(clicked, cells);
  EXPECT_EQ(automation::call(driver, "Errors").toString(), "no cell 3,0 in table\n");
}

}  // namespace
