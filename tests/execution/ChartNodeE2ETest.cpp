// The chart node over the chart application itself: the first run opens the
// chart on the data node's table, the choice made in the chart is kept in the
// node's settings file and comes back on a re-run.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "QdtTables.h"
#include "RunFixture.h"
#include "execution/ChartNodeRun.h"
#include "execution/DataNodeSetUp.h"
#include "execution/RunServices.h"
#include "outside/chartpainter/ChartWindow.h"
#include "outside/chartpainter/clsStartApp.h"
#include "platform/ProgramFolders.h"
#include "platform/automation/Automation.h"

using namespace execution;
using chartpainter::ChartChoice;
using chartpainter::ChartKind;

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "chart_node_e2e_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

class ChartNodeE2ETest : public RunFixture {
 protected:
  void SetUp() override {
    app();
    // The data sheets keep their row stores under the workbench's user root.
    const std::string root = std::filesystem::absolute("chart_root").string();
    std::filesystem::create_directories(root + "/temp/ds");
    platform::setProgramFolders(root, "");
    RunFixture::SetUp();
    dataNode::install();
    automation::registerClass(chartNode::kChartProgId, [this] {
      auto painter = std::make_shared<chartpainter::clsStartApp>();
      painters.push_back(painter);
      return painter;
    });
    data = dataNode("in.csv");
    giveResult(data);
    ASSERT_TRUE(testsupport::writeNameValueQdt(data->myNodeQdtPathName1(), {{"a", 1}, {"b", 2}, {"c", 4}}));
    chart = make(53, "グラフ");
    link(chart, data);
    bindInputs(chart, {{data, 1, 1}});
  }
  void TearDown() override {
    for (auto& p : painters)
      if (p->window()) p->window()->close();
    automation::unregisterClass(chartNode::kChartProgId);
    RunFixture::TearDown();
  }
  bool run(int16_t flag) { return runServices().kindRoutines.at(53)(*chart, flag); }

  qelNode* data = nullptr;
  qelNode* chart = nullptr;
  std::vector<std::shared_ptr<chartpainter::clsStartApp>> painters;
};

TEST_F(ChartNodeE2ETest, TheChartOpensOnTheDataAndItsKeptChoiceReturnsOnARerun) {
  ASSERT_TRUE(run(0));
  ASSERT_EQ(painters.size(), 1u);
  chartpainter::ChartWindow* first = painters[0]->window();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->table().rowCount(), 3);
  const ChartChoice picked{ChartKind::Bar, "name", {"x"}};
  first->setChoice(picked);
  first->close();

  ASSERT_TRUE(run(0));
  ASSERT_EQ(painters.size(), 2u);
  ASSERT_TRUE(painters[1]->window());
  EXPECT_EQ(painters[1]->window()->choice(), picked);
}

}  // namespace
