// The windows a new user meets first, offscreen on two desktop screens
// (1600 x 1000 and 1280 x 800) with a Japanese font, over a table with
// Japanese and long ASCII column names: the kNN and SVM dialogs on both
// tabs, the data-import dialog, the filter dialog and the decision tree's
// parameter window.  Nothing is cut (grid headers, cells and row heights
// included), no label runs into its field, and each window's frame lies in
// its screen; the pictures are kept under screenshots/.
#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTableWidget>

#include "FormFixture.h"
#include "PluginHarness.h"
#include "dialogs/analysis/LearnForm.h"
#include "dialogs/prep/CleaningFrm.h"
#include "dialogs/prep/FltrFrm.h"
#include "outside/treebench/TreeDeskWindow.h"
#include "platform/qt/ScreenPlace.h"
#include "tests/support/WidgetFit.h"

namespace {

const std::vector<std::string> kNames = {"mean_radius", "mean_fractal_dimension", "担当地域（営業本部単位）",
                                         "年間売上高", "diagnosis"};

class WindowFitTest : public preptest::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    if (!testsupport::hasJapaneseFont()) GTEST_SKIP() << "no Japanese font installed";
    plugintest::Rows rows;
    std::string csv = "mean_radius,mean_fractal_dimension,担当地域（営業本部単位）,年間売上高,diagnosis\n";
    for (int i = 0; i < 30; ++i) {
      const std::string region = i % 3 ? "東日本営業本部" : "西日本", cls = i % 2 ? "M" : "B";
      rows.push_back({std::to_string(12.5 + i), "0.0" + std::to_string(6000 + i), region,
                      std::to_string(1234567.25 + i), cls});
      csv += rows.back()[0] + "," + rows.back()[1] + "," + region + "," + rows.back()[3] + "," + cls + "\n";
    }
    data.setDataSheetP(server->addSheet(plugintest::makeSheet(kNames, {3, 3, 1, 3, 1}, rows)));
    csvPath = root + "/乳がん診断.csv";
    testsupport::writeFile(csvPath, csv);
    screens = QGuiApplication::screens();
  }

  // Shows `window` centred on each screen and checks it there.
  void expectWholeOnEachScreen(QWidget& window, const std::string& name) {
    ASSERT_EQ(screens.size(), 2u) << "the test's screens are not set up (QT_QPA_PLATFORM configfile)";
    for (QScreen* screen : screens) {
      const QSize size = screen->size();
      const std::string shot = name + "-" + std::to_string(size.width()) + "x" + std::to_string(size.height());
      SCOPED_TRACE(shot);
      window.hide();
      window.setScreen(screen);
      platform::centreOnScreen(window);
      auto faults = testsupport::showAndCheck(&window, shot);
      for (const auto& f : testsupport::offScreen(&window)) faults.push_back(f);
      EXPECT_TRUE(faults.empty()) << shot << ":\n" << testsupport::lines(faults);
    }
    window.hide();
  }

  // The rows of `grid` shown whole.
  static int wholeRows(const QTableView* grid) {
    int shown = 0;
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
      const int at = grid->rowViewportPosition(r);
      shown += at >= 0 && at + grid->rowHeight(r) <= grid->viewport()->height();
    }
    return shown;
  }

  NodeIOData data;
  std::string csvPath;
  QList<QScreen*> screens;
};

}  // namespace

TEST_F(WindowFitTest, LearningDialogsFitOnBothScreensOnBothTabs) {
  kNNFrm knn;
  SVMFrm svm;
  for (auto [form, name] : {std::pair<LearnForm*, std::string>{&knn, "knn"}, {&svm, "svm"}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(form->loadObject(&data, "", infoPath, false));
    // A category target: the class weights show on the second tab.
    form->Combo1->setCurrentIndex(form->Combo1->findText(QStringLiteral("diagnosis")));
    form->Combo1_Click();
    expectWholeOnEachScreen(*form, name + "-parameters");
    form->Option3->click();
    if (form->TabStrip1) {
      form->TabStrip1->setCurrentIndex(1);
      expectWholeOnEachScreen(*form, name + "-options");
    }
  }
}

TEST_F(WindowFitTest, ImportFilterAndTreeWindowsFitOnBothScreens) {
  CleaningFrm import;
  ASSERT_TRUE(import.loadQdtFile(csvPath, root + "/none.ifo"));
  expectWholeOnEachScreen(import, "import");
  // The settings grid shows a row for each of the five columns, the preview
  // at least five rows.
  import.show();
  EXPECT_EQ(wholeRows(import.MSFlexGrid1), 5);
  EXPECT_GE(wholeRows(import.MSFlexGrid2), 5);
  import.hide();

  FltrFrm filter;
  ASSERT_TRUE(filter.loadObject(&data, "", infoPath, false));
  expectWholeOnEachScreen(filter, "filter");

  treebench::GrowSpec spec;
  spec.target = kNames.back();
  spec.inputs = {kNames[0], kNames[1], kNames[2]};
  treebench::TreeDeskWindow tree(kNames, spec);
  expectWholeOnEachScreen(tree, "tree-parameters");
}
