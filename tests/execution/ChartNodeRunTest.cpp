// The chart node hands its parent's data to the outside chart application,
// played here by a recording object registered under the application's
// ProgID.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iostream>

#include "RunFixture.h"
#include "execution/ChartNodeRun.h"
#include "execution/DataNodeSetUp.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using namespace execution;

namespace {

// Every property set and method call, as "name=value" or "name(a,b)".
std::vector<std::string> g_chartLog;

class RecordingChart : public automation::Dispatch {
 public:
  RecordingChart() {
    for (const char* name : {"setDllPath", "setResPath", "setHelpPath", "setMaxMemory", "setUserRoot",
                             "setIconFilePath", "setFilePath", "setParFilePath"}) {
      const std::string n = name;
      propertyPut(n, [n](const automation::Variant& v) { g_chartLog.push_back(n + "=" + v.toString()); });
    }
    method("loadFiles", [](automation::Args& a) {
      g_chartLog.push_back("loadFiles(" + a[0].toString() + "," + a[1].toString() + ")");
      return automation::Variant();
    });
    method("StartApp", [](automation::Args&) {
      g_chartLog.push_back("StartApp()");
      return automation::Variant();
    });
  }
};

class ChartNodeRunTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    dataNode::install();
    g_chartLog.clear();
    automation::registerClass(chartNode::kChartProgId, [] { return std::make_shared<RecordingChart>(); });
    savedMemory = Module1::maxWorkMemory;
    Module1::maxWorkMemory = 640;
    data = dataNode("in.csv");
    giveResult(data);
    chart = make(53, "グラフ");
    link(chart, data);
    bindInputs(chart, {{data, 1, 1}});
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& m : messages) std::cerr << "message: " << m << "\n";
    automation::unregisterClass(chartNode::kChartProgId);
    Module1::maxWorkMemory = savedMemory;
    nodeServices().setDataResultToBinary = nullptr;
    RunFixture::TearDown();
  }
  bool run(int16_t flag) { return runServices().kindRoutines.at(53)(*chart, flag); }
  std::string settingsFile() const { return work + "/qelNode" + std::to_string(chart->key()) + ".ifo"; }
  bool logged(const std::string& entry) const {
    return std::find(g_chartLog.begin(), g_chartLog.end(), entry) != g_chartLog.end();
  }

  qelNode* data = nullptr;
  qelNode* chart = nullptr;
  int32_t savedMemory = 0;
};

TEST_F(ChartNodeRunTest, AFirstRunStartsTheChartOnTheDataAndLaterRunsHandBackItsChoices) {
  const std::string qdt = data->myNodeQdtPathName1();
  ASSERT_TRUE(run(0));
  for (const std::string& entry :
       {"setDllPath=" + initGS::systemCmd, "setResPath=" + initGS::systemCmd, "setHelpPath=" + initGS::systemCmd,
        std::string("setMaxMemory=640"), "setUserRoot=" + initGS::systemUserRoot, "setFilePath=" + qdt,
        "setParFilePath=" + settingsFile()})
    EXPECT_TRUE(logged(entry)) << entry;
  ASSERT_FALSE(g_chartLog.empty());
  EXPECT_EQ(g_chartLog.back(), "StartApp()");
  EXPECT_FALSE(logged("loadFiles(" + qdt + "," + settingsFile() + ")"));

  // The chart wrote its choices: a run with the stored parameters opens the
  // chart on them, a parameter-setting run starts afresh.
  writeFile(settingsFile(), "type=line\r\n");
  g_chartLog.clear();
  ASSERT_TRUE(run(0));
  EXPECT_EQ(g_chartLog.back(), "loadFiles(" + qdt + "," + settingsFile() + ")");
  EXPECT_FALSE(logged("StartApp()"));
  g_chartLog.clear();
  ASSERT_TRUE(run(1));
  EXPECT_EQ(g_chartLog.back(), "StartApp()");
}

// A parent's table held as a sheet, which the disk refuses to write: the
// run fails in one line by the chart's name and the reason, never by the
// parent's work file, and the chart never starts.
TEST_F(ChartNodeRunTest, AParentTableTheDiskRefusesIsToldOnceByTheNode) {
  server().sheets[7] = "a,b\n1,2\n";
  auto sheet = std::make_shared<NodeIOData>();
  sheet->setDataSheetP(7);
  data->setMyResult(1, sheet);
  fs::remove(data->myNodeQdtPathName1());
  server().refuseWrites = ENOSPC;
  chart->name = "グラフ";
  messages.clear();
  EXPECT_FALSE(run(0));
  EXPECT_EQ(messages, std::vector<std::string>{"グラフ：出力ファイルの書き込みに失敗しました(ディスクに空きがありません)。"});
  EXPECT_TRUE(g_chartLog.empty());
}

TEST_F(ChartNodeRunTest, NothingStartsWithoutTheParentsResultOrTheApplication) {
  data->setMyResult(1, nullptr);
  fs::remove(data->pathName);
  fs::remove(data->myNodeQdtPathName1());
  EXPECT_FALSE(run(0));
  EXPECT_TRUE(g_chartLog.empty());

  // No registration file of the work folder names the application.
  giveResult(data);
  automation::unregisterClass(chartNode::kChartProgId);
  automation::setRegistrationFolder(work);
  EXPECT_FALSE(run(0));
  automation::setRegistrationFolder("");
  EXPECT_TRUE(g_chartLog.empty());
}

}  // namespace
