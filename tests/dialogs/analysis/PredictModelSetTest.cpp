// A model set applied by the prediction node's driver: the model-set object
// MODELBLEND.clsStart on a real node-run server, its answer file and the run
// result line the driver writes for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "LearnTables.h"
#include "NodeRunTestKit.h"
#include "PluginHarness.h"
#include "dialogs/analysis/PredictRun.h"
#include "execution/RunServices.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "system/SystemInit.h"
#include "system/SystemPaths.h"
#include "tests/support/ProcessLives.h"

namespace fs = std::filesystem;

namespace {

// Learns a small kNN model on iris, wraps it in a set folder with a description file, and has the
// prediction driver apply that set through a node-run server. The setup takes the inputs, the
// driver is built over it, and the server must be registered before a prediction starts and taken
// out again afterwards. Three runs follow: one that answers, one on a folder that does not exist,
// and one stopped from the progress window. The last one swaps process-wide services for recording
// ones and puts them back before it judges the outcome.
TEST(PredictModelSet, TheModelSetObjectAnswersAndTheRunIsRecorded) {
  kbxtest::NodeRunTestKit kit("predict-modelset-root");
  const learntest::Table iris = learntest::iris();
  const fs::path set = fs::absolute("set");
  // A folder left by an earlier run would otherwise mix its files with the new set.
  fs::remove_all(set);
  fs::create_directories(set);
  const std::string model = (set / "model1.mod").string();
  auto learnt = plugintest::call(
      plugintest::loadExport("NearLearn.so", "knn"), "knn", iris.sheet(),
      plugintest::writeInfoFile("KNN.ifo", "KNN",
                                {"k値=5", "距離関数=Euclid", "目的変数=species",
                                 "説明変数=sepal_length,sepal_width,petal_length,petal_width", "重み付け方法=なし",
                                 "input_qdt_file=", "max_memory=100", "model_qdt_file=" + model}));
  ASSERT_EQ(learnt->result, "knn,0");
  // The description has to agree with the model learnt above: the target species, then the number
  // 4 followed by the four explanatory columns, one to a line.
  std::ofstream(set / "describe.txt", std::ios::binary)
      << "Model_Set\r\n判別モデル\r\nspecies\r\n1\r\n4\r\nsepal_length,0\r\nsepal_width,0\r\npetal_length,0\r\n"
         "petal_width,0\r\nKNN\r\n";
  const std::string data = fs::absolute("iris.qdt").string();
  // The table hands out a raw sheet pointer, which the temporary unique_ptr frees once the file is
  // written.
  ASSERT_TRUE(std::unique_ptr<dslib::DataSheet>(iris.sheet())->write_to_binary_file(data));
  initGS::propertyFile = fs::absolute("properties.txt").string();
  std::ofstream(initGS::propertyFile, std::ios::binary)
      << "==systemRoot==\r\n" << kit.root() << "\r\n==systemUserRoot==\r\n" << kit.root() << "\r\n==systemCmd==\r\n"
      << kit.commandFolder() << "\r\n==systemTemp==\r\n" << kit.temp() << "\r\n==max_work_memory==\r\n300\r\n";
  initGS::systemTemp = kit.temp();
  modTransDataFormat::setDllRunNode(kit.server());

  predictdlg::PredictSetup s;
  predictdlg::PredictInput in;
  in.isModel = true;
  in.kind = "Model Set";
  in.modelPath = set.string();
  predictdlg::PredictInput d;
  NodeIOData result;
  d.result = &result;
  d.dataPath = data;
  ASSERT_EQ(s.takeInputs({in, d}), "");
  s.mode = predictdlg::Mode::Validate;
  predictdlg::PredictRun run(s, nullptr);
  const std::string answer = fs::absolute("answer.qdt").string();
  // With any old result file gone, the line read below must come from this run.
  fs::remove(kit.temp() + "/runDllResult.txt");
  ASSERT_TRUE(run.doPrediction(0, answer));
  dslib::DataSheet sheet(100);
  ASSERT_TRUE(sheet.read_from_binary_file(answer));
  EXPECT_EQ(sheet.row_count(), 150);
  EXPECT_EQ(sheet.column_names()[0], "species");
  std::ifstream runResult(kit.temp() + "/runDllResult.txt");
  std::string line;
  std::getline(runResult, line);
  EXPECT_EQ(line.substr(0, 12), "Prediction,0");
  // The server belongs to the local kit, so the global link must not keep it past the test.
  modTransDataFormat::setDllRunNode(nullptr);

  // A set that cannot be read fails the model.
  in.modelPath = (set / "missing").string();
  predictdlg::PredictSetup broken;
  // The setup accepts the missing folder without a message; the failure comes when the prediction
  // runs.
  ASSERT_EQ(broken.takeInputs({in, d}), "");
  predictdlg::PredictRun failing(broken, nullptr);
  modTransDataFormat::setDllRunNode(kit.server());
  EXPECT_FALSE(failing.doPrediction(0, fs::absolute("none.qdt").string()));
  modTransDataFormat::setDllRunNode(nullptr);

  // The set's call waits in the progress window: its Stop ends the
  // model-set program, and the model fails as a forced end.
  auto& services = execution::runServices();
  // The services are shared by the whole process and the replacements capture locals by reference,
  // so the old ones are kept for restoring.
  const auto savedWait = services.runStoppable;
  std::string caption;
  long modelSetProgram = 0;
  services.runStoppable = [&](const std::string& c, const std::function<void()>& work,
                              const std::function<void()>& stop) {
    caption = c;
    // The model-set program is a child of this process and already runs when the wait begins. If
    // none is found the id stays 0, which the check below reports.
    const auto programs = testsupport::childrenNamed(::getpid(), "ModelBlend");
    modelSetProgram = programs.empty() ? 0 : programs.front();
    // Stopping before the work makes the outcome certain: the call then meets a program that has
    // already ended.
    stop();
    work();
  };
  std::vector<std::string> printed;
  const auto savedPrint = nodeServices().prtMessage;
  nodeServices().prtMessage = [&](const std::string& m) { printed.push_back(m); };
  predictdlg::PredictRun stopped(s, nullptr);
  modTransDataFormat::setDllRunNode(kit.server());
  // EXPECT lets the test go on after a failure, so the lines that restore the services are still
  // reached.
  EXPECT_FALSE(stopped.doPrediction(0, fs::absolute("stopped.qdt").string()));
  modTransDataFormat::setDllRunNode(nullptr);
  services.runStoppable = savedWait;
  nodeServices().prtMessage = savedPrint;
  EXPECT_EQ(caption, "Prediction");
  EXPECT_GT(modelSetProgram, 0);
  EXPECT_FALSE(testsupport::processLives(modelSetProgram)) << "the model-set program still runs";
  EXPECT_EQ(printed, std::vector<std::string>{"予測：強制終了"});
  EXPECT_FALSE(fs::exists("stopped.qdt"));
}

}  // namespace
