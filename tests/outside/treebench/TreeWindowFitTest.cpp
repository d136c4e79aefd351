// The decision-tree workbench's parameter window offscreen with Japanese
// column names: nothing in it is cut; its picture is kept under screenshots/.
#include <gtest/gtest.h>

#include <QApplication>

#include "outside/treebench/TreeDeskWindow.h"
#include "tests/support/WidgetFit.h"

TEST(TreeWindowFitTest, TheParameterWindowShowsItsWholeContent) {
  if (!QApplication::instance()) {
    static int argc = 1;
    static char name[] = "tree_window_fit";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  if (!testsupport::hasJapaneseFont()) GTEST_SKIP() << "no Japanese font installed";
  const std::vector<std::string> columns = {"顧客番号", "担当地域（営業本部単位）", "年間売上高", "今期の購入区分"};
  treebench::GrowSpec spec;
  spec.target = columns.back();
  spec.inputs = {columns[1], columns[2]};
  treebench::TreeDeskWindow window(columns, spec);
  const auto faults = testsupport::showAndCheck(&window, "tree-parameters");
  EXPECT_TRUE(faults.empty()) << testsupport::lines(faults);
}
