// kbxMsgBox's node run in this process: the result files of nodes with
// several outputs, the data of the batch file, and the clean-up that leaves
// no project window.
#include "shell/automation/KbxMsgBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "flow/PrjFlow.h"
#include "flow/PrjFlowHost.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/ProjectArchive.h"
#include "model/ProjectFlow.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/MsgBox.h"
#include "platform/automation/Object.h"
#include "system/OpenPrjFlows.h"
#include "system/StartUpState.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "shell/automation/AutomationHooks.h"
#include "tests/support/ScratchUserRoot.h"

namespace fs = std::filesystem;

namespace {

// QApplication refers to argc and argv for as long as it lives, so they are static. The first test
// creates it and the later ones share it.
void app() {
  static int argc = 1;
  static char name[] = "shell_automation_tests";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
}

// The stream is a temporary and closes at the end of its statement, so the text is on disk when
// this returns. Binary mode keeps the \r\n of the texts as given.
void writeFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the automation entry points in this process with the node run and the data change replaced
// by recorders: runs collects the keys of the nodes run, changes the key and file of each data
// change asked for. Both grow over a whole test, so a later check also covers the earlier calls.
class KbxMsgBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    root = testsupport::freshUserRootForTest();
    initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
    Module1::maxOpenProjects = 0;
    nodeServices().prtMessage = [](const std::string&) {};
    flow::installFlowHost();
    auto& h = kbxautomation::hooks();
    // Emptied first, so that a hook set by one test, such as columnMismatch, does not reach the
    // next.
    h = {};
    h.runNode = [this](qelNode& n) {
      runs.push_back(n.key());
      return true;
    };
    h.changeFileCore = [this](PrjFlow&, const std::string& file, int16_t key) {
      changes.push_back(std::to_string(key) + " " + file);
      // The file name alone decides: other.csv is refused and any other name accepted, whether or
      // not the file exists.
      return fs::path(file).filename() != "other.csv";
    };
  }
  void TearDown() override {
    kbxautomation::hooks() = {};
    nodeServices().prtMessage = nullptr;
    for (PrjFlow* w : Module1::getOpenPrjFlows()) {
      w->closeWithOutSave = true;
      Module1::closePrjFlow(w);
    }
    QApplication::processEvents();
  }

  // A node whose outputs hold the given text results.
  qelNode* nodeWithOutputs(ProjectFlow& flow, const std::vector<std::string>& outputs) {
    // The result files are named by output number, out1.csv, out2.csv and so on, in the flow's
    // work path. A second node made in the same flow overwrites them, so the results of one node
    // have to be checked before the next is made.
    qelNode* n = flow.getProject()->newNode("N", flow.getWorkPath());
    n->setPrjFlow(&flow);
    n->capType = 10;
    n->setCaptionN("N");
    n->initEachCapType();
    n->myIoMatchInfo->setIOInfoOutput(outputs);
    // The outputs are set before the results are resized, and results count from 1 while the
    // vector counts from 0.
    n->redimMyResult();
    for (size_t i = 0; i < outputs.size(); ++i) {
      const std::string text = flow.getWorkPath() + "/out" + std::to_string(i + 1) + ".csv";
      writeFile(text, "col\r\n" + outputs[i] + "\r\n");
      auto r = std::make_shared<NodeIOData>();
      r->setTxtPathName(text);
      n->setMyResult(static_cast<int>(i + 1), r);
    }
    return n;
  }
  // An exported project with a data node (key 1) feeding a node (key 2).
  std::string exportedProject() {
    ProjectFlow flow;
    flow.setWorkPath(root + "/Work_1");
    flow.mnuPrjFlowNew();
    qelNode* data = flow.getProject()->newNode("D", flow.getWorkPath());
    data->setPrjFlow(&flow);
    data->capType = 61;
    data->setCaptionN("D");
    data->initEachCapType();
    writeFile(data->myNodeQdtPathName1(), "qdt");
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(data->myNodeQdtPathName1());
    data->setMyResult(1, r);
    nodeWithOutputs(flow, {"out"});
    EXPECT_TRUE(flow.mnuPrjFlowSave(false));
    const std::string archive = root + "/vb.prj";
    EXPECT_TRUE(sFunctions::exportProject(flow, flow.getPrjPath(), archive, {}));
    flow.tearDown();
    // With the saved project gone, the tests can open it from the archive only.
    fs::remove_all(root + "/プロジェクト/Project1.pr0");
    return archive;
  }

  std::string root;
  std::vector<int> runs;
  std::vector<std::string> changes;
};

// One output goes to the result file as named. With several, the output's name is put in: before
// the extension for res.TXT, which gives res.a.TXT, but behind the whole name with .csv added for
// res.dat, which gives res.dat.a.csv, and for a name without extension.
TEST_F(KbxMsgBoxTest, ResultFilesAreNamedByTheOutputs) {
  ProjectFlow flow;
  flow.setWorkPath(root + "/Work_1");
  flow.mnuPrjFlowNew();
  struct Case {
    std::vector<std::string> outputs;
    std::string resultFile;
    std::vector<std::string> files;
  };
  const std::string d = root + "/res";
  const Case cases[] = {
      {{"a", "b", "c"}, d + "/res.dat", {d + "/res.dat.a.csv", d + "/res.dat.b.csv", d + "/res.dat.c.csv"}},
      {{"a", "b"}, d + "/res", {d + "/res.a.csv", d + "/res.b.csv"}},
      {{"a", "b"}, d + "/res.TXT", {d + "/res.a.TXT", d + "/res.b.TXT"}},
      {{"one"}, d + "/single.dat", {d + "/single.dat"}},
  };
  fs::create_directories(d);
  for (const Case& c : cases) {
    qelNode* n = nodeWithOutputs(flow, c.outputs);
    EXPECT_EQ(kbxautomation::writeNodeResults(*n, c.resultFile), "") << c.resultFile;
    for (size_t i = 0; i < c.files.size(); ++i)
      EXPECT_EQ(readFile(c.files[i]), "col\r\n" + c.outputs[i] + "\r\n") << c.files[i];
  }
  qelNode* none = nodeWithOutputs(flow, {});
  EXPECT_EQ(kbxautomation::writeNodeResults(*none, d + "/x.csv"), "実行失敗:結果ファイルが存在しません");
  qelNode* two = nodeWithOutputs(flow, {"a", "b"});
  // Only the second of two results is taken away, and the error names the file of that output,
  // y.b.csv.
  two->setMyResult(2, nullptr);
  EXPECT_EQ(kbxautomation::writeNodeResults(*two, d + "/y.csv"), "実行失敗: 結果ファイル(" + d + "/y.b.csv)の出力が失敗");
  flow.tearDown();
}

TEST_F(KbxMsgBoxTest, DataOfAnotherLayoutStopsTheRunAndNoWindowStays) {
  const std::string prj = exportedProject();
  // Two entries: the first holds the fixed text and leads to no change, the second names a file.
  // So changes holds one line, for key 1 and other.csv.
  writeFile(root + "/run.bch", "title\r\n-\r\n2\r\n1\r\n-\r\nシステムにインポートされたデータを使用\r\n1\r\n-\r\n" +
                                   root + "/other.csv\r\n");
  EXPECT_EQ(kbxautomation::startUpFromVB(prj, 2, root + "/res.csv", root + "/run.bch"),
            "実行失敗：指定されたデータファイル(" + root + "/other.csv)が存在しないか，列の数・型が合致しません");
  EXPECT_EQ(changes, std::vector<std::string>{"1 " + root + "/other.csv"});
  // The refusal comes before the node run, so no result is made from the old data.
  EXPECT_TRUE(runs.empty());
  EXPECT_TRUE(Module1::getOpenPrjFlows().empty());
  // The flag stays set after a run that ends with a text, so it is put back by hand before each
  // further call.
  EXPECT_TRUE(Module1::batchMode);
  Module1::batchMode = false;

  // A file there whose import the disk refused is told with that reason.
  writeFile(root + "/other.csv", "col\r\nx\r\n");
  // The hook's text takes the place of the standard ending of the message, behind the file name in
  // brackets.
  kbxautomation::hooks().columnMismatch = [](PrjFlow&, const std::string&, int16_t) {
    return std::string("データとして取り込めません(ディスクに空きがありません)");
  };
  EXPECT_EQ(kbxautomation::startUpFromVB(prj, 2, root + "/res.csv", root + "/run.bch"),
            "実行失敗：指定されたデータファイル(" + root + "/other.csv)をデータとして取り込めません(ディスクに空きがありません)");
  EXPECT_TRUE(Module1::getOpenPrjFlows().empty());
  Module1::batchMode = false;

  // The data fits: the node runs and writes its one result.
  writeFile(root + "/ok.bch", "title\r\n-\r\n1\r\n1\r\n-\r\n" + root + "/same.csv\r\n");
  EXPECT_EQ(kbxautomation::startUpFromVB(prj, 2, root + "/res.csv", root + "/ok.bch"), "");
  // Only the key of this call is there, so the two refused calls before it ran nothing.
  EXPECT_EQ(runs, std::vector<int>{2});
  EXPECT_EQ(readFile(root + "/res.csv"), "col\r\nout\r\n");
  EXPECT_TRUE(Module1::getOpenPrjFlows().empty());
  Module1::batchMode = false;

  // A node the project does not have fails.
  EXPECT_EQ(kbxautomation::startUpFromVB(prj, 9, root + "/res.csv", root + "/ok.bch"), "実行失敗");
  Module1::batchMode = false;
}

TEST_F(KbxMsgBoxTest, AnUnreadableBatchFileIsAnErrorOfTheCall) {
  // The empty text stands for no file at all, as nothing is written for it. The other one stops
  // after its head, before any data entry.
  for (const std::string& content : {std::string(), std::string("a\r\nb\r\n2\r\n1\r\n-\r\n")}) {
    const std::string bch = root + "/bad.bch";
    fs::remove(bch);
    if (!content.empty()) writeFile(bch, content);
    EXPECT_THROW(kbxautomation::startUpFromVB(root + "/none.prj", 1, root + "/r.csv", bch), automation::Error);
  }
  // Unlike a run refused with a text, the thrown error leaves the batch flag unset.
  EXPECT_FALSE(Module1::batchMode);
  EXPECT_TRUE(Module1::getOpenPrjFlows().empty());
}

}  // namespace
