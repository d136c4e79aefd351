// Stop during a long support-vector training through the real node-run
// server: libsvm's solver gives no place to look at the stop file, so the
// run ends because its host process is ended, with the stop code, no model
// and no host process left behind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NodeRunTestKit.h"
#include "PluginHarness.h"
#include "platform/automation/Automation.h"
#include "plugins/dslib/DataSheet.h"
#include "tests/support/ProcessLives.h"

namespace fs = std::filesystem;

namespace {

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "learn_stop_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication a(argc, argv);
  return a;
}

// n rows of four reals and two overlapping classes: a training that takes
// minutes.
std::string writeLargeTable(const std::string& name, int n) {
  dslib::DataSheet sheet(dslib::DataSheet::budget_bytes(400));
  EXPECT_TRUE(sheet.create(5, {"a", "b", "c", "d", "cls"}, {3, 3, 3, 3, 1}, n));
  sheet.begin_strings();
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
  };
  std::vector<double> column(n);
  std::vector<double> sum(n, 0.0);
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < n; ++r) sum[r] += column[r] = next();
    EXPECT_TRUE(sheet.fill_column(c, column.data()));
  }
  for (int r = 0; r < n; ++r) sheet.set_string_cell(r, 4, sum[r] + next() > 2.5 ? "yes" : "no");
  sheet.end_strings();
  EXPECT_TRUE(sheet.finish());
  const std::string path = fs::absolute(name).string();
  EXPECT_TRUE(sheet.write_to_binary_file(path));
  return path;
}

double statusOf(const std::string& path) {
  std::ifstream f(path);
  double v = 0;
  return f >> v ? v : 0;
}

}  // namespace

TEST(LearnStop, StopDuringAMillionRowSvmTrainingEndsTheRun) {
  app();
  kbxtest::NodeRunTestKit kit("learn-stop-root");
  const int32_t handle = kit.readQdt(writeLargeTable("million.qdt", 1000000));
  ASSERT_NE(handle, 0);
  const std::string param = fs::absolute(plugintest::writeInfoFile(
                                             "svm.ifo", "SupportVectorMachine",
                                             {"Kernel関数=Gaussian", "Kernel関数のパラメータ=0.5", "Slack変数の係数=10",
                                              "回帰分析の精度=0.1", "目的変数=cls", "説明変数=a,b,c,d",
                                              "重み付け方法=なし", "input_qdt_file=",
                                              "model_qdt_file=" + fs::absolute("svm.mod").string(), "max_memory=300"}))
                                .string();
  kit.startExport(kit.commandFolder() + "/MarginLearn.dll", "svm", {0, 0, 0}, {0, 0, 0}, {handle, 0, 0}, param);
  // The training has begun once the learner reports its step before libsvm.
  const long server = automation::serverProcessId(kit.server());
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);  // a hang guard
  while (statusOf(kit.statusFile()) < 5) {
    ASSERT_TRUE(kit.isRunning()) << "the run ended before its training";
    ASSERT_LT(std::chrono::steady_clock::now(), limit);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  EXPECT_EQ(testsupport::childrenNamed(server, "kbxDllHost").size(), 1u);

  // The training would take many minutes: the stop code shows the stop
  // ended it.
  fs::remove(kit.stopFile());
  const kbxtest::ExportRun run = kit.waitExport();
  EXPECT_EQ(run.result, 9990);
  EXPECT_EQ(run.answerLine, "svm,9990");
  EXPECT_EQ(std::stod(run.statusText), 101.0);
  EXPECT_EQ(run.lngArgs[0], handle);  // no answer sheet
  EXPECT_EQ(testsupport::childrenNamed(server, "kbxDllHost").size(), 0u);
  EXPECT_FALSE(fs::exists("svm.mod"));
}
