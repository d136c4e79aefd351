// The main road of a run, as the workbench takes it in automation mode: a
// saved project whose data node feeds a sampling node is opened, the
// sampling node runs through its dialog, the sampling plug-in and the
// node-run server program of the build, and the message window is printed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <cmath>
#include <iomanip>
#include <set>
#include <sstream>

#include "PluginHarness.h"
#include "ProjectTestSupport.h"
#include "dialogs/prep/NodeDialog.h"
#include "dialogs/prep/NodeForm.h"
#include "dialogs/prep/SampleParams.h"
#include "plugins/dslib/DataSheet.h"
#include "execution/MethodRun.h"
#include "execution/NodeRun.h"
#include "execution/NodeRunConnection.h"
#include "execution/RunServices.h"
#include "execution/ScriptGeneration.h"
#include "execution/ScriptNodeRun.h"
#include "execution/gui/ExecutionGui.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowHost.h"
#include "flow/UsrIcon.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/ProjectFlow.h"
#include "model/ProjectServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "framework/ServerGlobals.h"
#include "framework/modDLL.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "platform/automation/Automation.h"
#include "commonui/MessageWindow.h"
#include "system/Module1Outside.h"
#include "system/RunResult.h"
#include "system/OpenPrjFlows.h"
#include "system/ShellHooks.h"
#include "system/StartUpState.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "tests/support/AppWindow.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 40;

// The flow window's result marks, as its icons would show them.
class MarkingFlow : public ProjectFlow {
 public:
  void HasResult(int key, bool has, const std::string&) override { marks.emplace_back(key, has); }
  std::vector<std::pair<int, bool>> marks;
};

class MethodRunEndToEnd : public ProjectFixture {
 protected:
  void SetUp() override {
    testsupport::ensureAppWithMainWindow();
    ProjectFixture::SetUp();
    fs::create_directories(root + "/temp/ds");
    initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
    initGS::systemIcon = std::string(KBX_BUILD_ROOT) + "/Icon";
    serverGlobals::systemTemp = initGS::systemTemp;
    Module1::maxWorkMemory = 300;
    automation::unregisterClass(Module1::dllRunNodeProgId());
    automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
    projectServices() = ProjectServices{};

    window = new msgWndFrm;
    shellHooks::hooks().prtMessage = [this](const std::string& s) { window->prtMessage(s); };
    nodeServices().prtMessage = [this](const std::string& s) { window->prtMessage(s); };
    execution::runServices() = execution::RunServices{};
    execution::connection::install();
    execution::scriptNode::install();
    modNewForm::installPrepForms();
    execution::installExecutionGui();
    // The run-result file is emptied when the server is released: keep the
    // answer of the sampling run for the checks.
    auto routine = execution::runServices().kindRoutines.at(10);
    execution::runServices().kindRoutines[10] = [this, routine](qelNode& n, int16_t& f) {
      const bool ok = routine(n, f);
      answer = platform::readTextLines(initGS::systemTemp + "/runDllResult.txt").value_or(std::vector<std::string>{});
      return ok;
    };
    Module1::automationMode = true;
  }
  void TearDown() override {
    execution::connection::disconnectDllRunNode();
    automation::setRegistrationFolder("");
    execution::runServices() = execution::RunServices{};
    execution::methodRunServices() = execution::MethodRunServices{};
    shellHooks::hooks().prtMessage = nullptr;
    Module1::automationMode = false;
    delete window;
    ProjectFixture::TearDown();
  }

  // The fixture project: data node "売上" (its data sheet kept in the
  // project) feeding the sampling node "抽出" with stored parameters: the
  // first kRows / 4 rows of the columns id and name.
  void saveFixtureProject() {
    auto made = newFlow();
    ProjectFlow& flow = *made;
    qelNode* data = add(flow, nodekind::DataFile, "売上");
    qelNode* sampling = add(flow, 10, "抽出");
    ASSERT_TRUE(sampling->putMe(data, qelNode::emptyNode(), true));

    plugintest::Rows rows;
    for (int i = 0; i < kRows; ++i) rows.push_back({std::to_string(i), "n" + std::to_string(i % 7), "1.5"});
    std::unique_ptr<dslib::DataSheet> sheet(plugintest::makeSheet({"id", "name", "score"}, {2, 1, 3}, rows));
    sheet->reopen();
    ASSERT_TRUE(sheet->write_to_binary_file(data->myNodeQdtPathName1()));

    nodedlg::TableInfo table;
    table.qdtPath = data->myNodeQdtPathName1();
    table.nRows = kRows;
    table.nCols = 3;
    table.names = {"id", "name", "score"};
    table.types = {2, 1, 3};
    sampling::SampleParams p;
    sampling::fillFromTable(p, table);
    p.method = sampling::kFromTop;
    p.count = "25%";
    p.selected = {"id", "name"};
    sampling::writeParameterFile(sampling->getMyInfoFullPath(), sampling, p, table);
    ASSERT_TRUE(flow.mnuPrjFlowSave(false));
    projectName = flow.getProjectName();
    flow.tearDown();
  }

  qelNode* openSampling(ProjectFlow& flow) {
    flow.setWorkPath(root + "/Work_run");
    if (!flow.mnuPrjFlowOpen(projectName)) return nullptr;
    std::vector<qelNode*> found;
    int n = 0;
    flow.getProject()->getNode02(10, "抽出", found, n);
    return n == 1 ? found[1] : nullptr;
  }
  static void expectSampledRows(const std::string& qdt) {
    dslib::DataSheet out(100);
    ASSERT_TRUE(out.read_from_binary_file(qdt));
    EXPECT_EQ(out.row_count(), kRows / 4);
    EXPECT_EQ(out.column_names(), (std::vector<std::string>{"id", "name"}));
  }
  static void expectResultMark(const MarkingFlow& flow, qelNode* sampling) {
    EXPECT_TRUE(sampling->HasResult());
    ASSERT_FALSE(flow.marks.empty());
    EXPECT_EQ(flow.marks.back(), std::make_pair(static_cast<int>(sampling->key()), true));
  }
  // The fixture project opened in a flow window (offscreen), and its
  // sampling node.
  void openInWindow(PrjFlow*& window, qelNode*& sampling) {
    saveFixtureProject();
    Module1::automationMode = false;
    flow::installFlowHost();
    window = Module1::newPrjFlow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->mnuPrjFlowOpen(projectName));
    window->show();
    std::vector<qelNode*> found;
    int n = 0;
    window->getProject()->getNode02(10, "抽出", found, n);
    ASSERT_EQ(n, 1);
    sampling = found[1];
  }
  // A data node "売上" whose result is a data sheet of kRows rows: id,
  // name and the score of each row.
  qelNode* addSalesData(ProjectFlow& flow, const std::function<std::string(int)>& score) {
    qelNode* data = add(flow, nodekind::DataFile, "売上");
    plugintest::Rows rows;
    for (int i = 0; i < kRows; ++i) rows.push_back({std::to_string(i), "n" + std::to_string(i % 7), score(i)});
    std::unique_ptr<dslib::DataSheet> sheet(plugintest::makeSheet({"id", "name", "score"}, {2, 1, 3}, rows));
    sheet->reopen();
    if (!sheet->write_to_binary_file(data->myNodeQdtPathName1())) return data;
    auto input = std::make_shared<NodeIOData>();
    input->setQdtPathName(data->myNodeQdtPathName1());
    data->setMyResult(1, input);
    return data;
  }
  std::string printMessageWindow() {
    const std::string text = window->text().toStdString();
    std::cout << "---- message window\n" << text << "---- end\n";
    return text;
  }

  std::string projectName;
  msgWndFrm* window = nullptr;
  std::vector<std::string> answer;
};

TEST_F(MethodRunEndToEnd, SamplingNodeOfAnOpenedProjectRuns) {
  saveFixtureProject();
  MarkingFlow flow;
  qelNode* sampling = openSampling(flow);
  ASSERT_TRUE(sampling);
  EXPECT_FALSE(sampling->HasResult());

  platform::ScriptedMsgBox boxes;
  EXPECT_TRUE(execution::nodeRun::newRunProc(*sampling, 0, 0));
  const std::string text = printMessageWindow();
  EXPECT_NE(text.find(sampling->name + "：OK"), std::string::npos) << text;
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(answer[0].substr(0, answer[0].find(',') + 2), "sampling,0");
  EXPECT_TRUE(boxes.texts().empty());

  const std::string qdt = sampling->myNodeQdtPathName1();
  EXPECT_EQ(fs::path(qdt).filename().string(),
            "qelNode" + std::to_string(sampling->key()) + "." + sampling->myIoMatchInfo->getMyOutputName(1) + ".qdt");
  expectSampledRows(qdt);
  expectResultMark(flow, sampling);
  flow.tearDown();
}

TEST_F(MethodRunEndToEnd, APlugInAnswering101KeepsThePreviousResult) {
  saveFixtureProject();
  MarkingFlow flow;
  qelNode* sampling = openSampling(flow);
  ASSERT_TRUE(sampling);
  platform::ScriptedMsgBox boxes;
  ASSERT_TRUE(execution::nodeRun::newRunProc(*sampling, 0, 0));
  const std::string qdt = sampling->myNodeQdtPathName1();
  const auto before = platform::readFileBytes(qdt);
  ASSERT_TRUE(before);
  window->clearMessage();

  // The same command folder, with the failing plug-in in the sampling
  // plug-in's place.
  const std::string cmd = root + "/Cmd101";
  fs::create_directories(cmd);
  for (const auto& entry : fs::directory_iterator(std::string(KBX_BUILD_ROOT) + "/Cmd"))
    if (entry.path().filename() != "SamplePlug.so")
      fs::create_symlink(entry.path(), cmd + "/" + entry.path().filename().string());
  fs::create_symlink(FAILING_PLUGIN, cmd + "/SamplePlug.so");
  initGS::systemCmd = cmd;

  EXPECT_FALSE(execution::nodeRun::newRunProc(*sampling, 0, 0));
  const std::string text = printMessageWindow();
  EXPECT_NE(text.find(sampling->name + "：" + Module2::getRunResultMessage(101)), std::string::npos) << text;
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(answer[0].substr(0, answer[0].find(',') + 4), "sampling,101");
  EXPECT_EQ(platform::readFileBytes(qdt), before);
  expectResultMark(flow, sampling);
  flow.tearDown();
}

// The run command of a flow window (offscreen): the window opens the
// project and runs the node as its "実行" item does, with the stored
// parameters.
TEST_F(MethodRunEndToEnd, TheRunCommandOfAFlowWindowGivesTheSameResult) {
  PrjFlow* window = nullptr;
  qelNode* sampling = nullptr;
  openInWindow(window, sampling);
  ASSERT_TRUE(window && sampling);

  platform::ScriptedMsgBox boxes;
  const bool setParameters = false;
  EXPECT_TRUE(execution::nodeRun::newRunProc(*sampling, setParameters ? 1 : 0, 0));
  const std::string text = printMessageWindow();
  EXPECT_NE(text.find(sampling->name + "：OK"), std::string::npos) << text;
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(answer[0].substr(0, answer[0].find(',') + 2), "sampling,0");
  expectSampledRows(sampling->myNodeQdtPathName1());
  boxes.answer(platform::vbNo);  // the close question: leave the project unsaved
  Module1::closePrjFlow(window);
}

// A double click on the sampling icon runs it as "実行" does: its dialog is
// shown with the stored parameters, and OK runs the plug-in.
TEST_F(MethodRunEndToEnd, DoubleClickOnTheSamplingIconRunsItThroughItsDialog) {
  Module1::doubleClickRerunAndView = 0;
  PrjFlow* window = nullptr;
  qelNode* sampling = nullptr;
  openInWindow(window, sampling);
  ASSERT_TRUE(window && sampling);

  int dialogs = 0;
  platform::ModalResponder previous;
  previous = platform::setModalResponder([&](QDialog& d) {
    auto* ok = d.findChild<QPushButton*>("Command5");
    if (!ok || ok->text() != "OK") return previous ? previous(d) : d.exec();
    ++dialogs;
    ok->click();
    return 1;
  });
  platform::ScriptedMsgBox boxes;
  window->EditFLG = false;
  window->icon(sampling->key())->DblClick();
  platform::setModalResponder(previous);
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(window->EditFLG);
  const std::string text = printMessageWindow();
  EXPECT_NE(text.find(sampling->name + "：OK"), std::string::npos) << text;
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(answer[0].substr(0, answer[0].find(',') + 2), "sampling,0");
  expectSampledRows(sampling->myNodeQdtPathName1());
  boxes.answer(platform::vbNo);
  Module1::closePrjFlow(window);
}

// A Script node under a data node runs its definition through the script
// plug-in and the script engine of the build, in the node-run server.
TEST_F(MethodRunEndToEnd, ScriptNodeRunsThroughTheScriptPluginAndTheEngine) {
  auto made = newFlow();
  ProjectFlow& flow = *made;
  qelNode* data = addSalesData(flow, [](int) { return std::string("1.5"); });
  ASSERT_TRUE(data->getMyResult(1));

  qelNode* script = add(flow, nodekind::Script, "加工");
  script->myIoMatchInfo->setIOInfoInput({"table"});
  script->myIoMatchInfo->setIOInfoOutput({"result"});
  ASSERT_TRUE(script->putMe(data, qelNode::emptyNode(), true));
  platform::writeFileBytes(script->myNodeExpressionDefPathName(),
                           "## Script\r\nfunction=Script\r\nkey=0\r\nicon_name=加工\r\nmemo=加工\r\n"
                           "関数名=Script\r\nタイプ=スクリプト\r\n入力テーブル名=table\r\n出力テーブル名=result\r\n"
                           "定義=\r\n$$$start\r\nresult = sel(table(\"id\") < 10, table(\"id\", \"name\"));\r\n"
                           "$$$end\r\nmax_memory=100\r\n");

  platform::ScriptedMsgBox boxes;
  EXPECT_TRUE(execution::nodeRun::newRunProc(*script, 0, 0));
  const std::string text = printMessageWindow();
  EXPECT_NE(text.find("スクリプト(加工)の実行が終了しました。"), std::string::npos) << text;
  EXPECT_TRUE(boxes.texts().empty());
  dslib::DataSheet out(100);
  ASSERT_TRUE(out.read_from_binary_file(script->myNodeQdtPathName1()));
  EXPECT_EQ(out.row_count(), 10);
  EXPECT_EQ(out.column_names(), (std::vector<std::string>{"id", "name"}));
  EXPECT_TRUE(script->HasResult());
  flow.tearDown();
}

// A Script without inputs is checked by the engine before it runs; a script
// with a syntax error does not run (the previous result stays).
TEST_F(MethodRunEndToEnd, ScriptNodeWithoutInputsIsCheckedByTheEngineFirst) {
  auto made = newFlow();
  ProjectFlow& flow = *made;
  qelNode* script = add(flow, nodekind::Script, "連番");
  script->myIoMatchInfo->setIOInfoOutput({"made"});
  auto define = [&](const std::string& body) {
    platform::writeFileBytes(script->myNodeExpressionDefPathName(),
                             "## Script\r\nfunction=Script\r\nkey=0\r\nicon_name=連番\r\nmemo=連番\r\n"
                             "関数名=Script\r\nタイプ=スクリプト\r\n入力テーブル名=\r\n出力テーブル名=made\r\n"
                             "定義=\r\n$$$start\r\n" + body + "\r\n$$$end\r\nmax_memory=100\r\n");
  };
  platform::ScriptedMsgBox boxes;
  define("made(\"n\") = {1:5};");
  EXPECT_TRUE(execution::nodeRun::newRunProc(*script, 0, 0)) << printMessageWindow();
  dslib::DataSheet out(100);
  ASSERT_TRUE(out.read_from_binary_file(script->myNodeQdtPathName1()));
  EXPECT_EQ(out.row_count(), 5);

  window->clearMessage();
  define("made = (1 + ;");
  EXPECT_FALSE(execution::nodeRun::newRunProc(*script, 0, 0));
  const std::string text = printMessageWindow();
  // The engine's answer is printed; the script itself does not run.
  EXPECT_NE(text.find("構文エラー: 1行目"), std::string::npos) << text;
  EXPECT_TRUE(boxes.texts().empty());
  flow.tearDown();
}

// The program written out for data → Script → Script passes the engine's
// syntax check, and the script runner, with the data beside it under the
// data node's caption and key, writes the same table as the flow's own run.
TEST_F(MethodRunEndToEnd, TheProgramOfAScriptChainGivesTheResultOfTheFlow) {
  auto made = newFlow();
  ProjectFlow& flow = *made;
  qelNode* data = addSalesData(flow, [](int i) { return std::to_string(i * 0.25); });
  ASSERT_TRUE(data->getMyResult(1));

  auto scriptNode = [&](const std::string& caption, qelNode* parent, const std::string& in,
                        const std::string& out, const std::string& body) {
    qelNode* s = add(flow, nodekind::Script, caption);
    s->myIoMatchInfo->setIOInfoInput({in});
    s->myIoMatchInfo->setIOInfoOutput({out});
    EXPECT_TRUE(s->putMe(parent, qelNode::emptyNode(), true));
    platform::writeFileBytes(s->myNodeExpressionDefPathName(),
                             "## Script\r\nfunction=Script\r\nkey=0\r\nicon_name=" + caption + "\r\nmemo=\r\n"
                             "関数名=Script\r\nタイプ=スクリプト\r\n入力テーブル名=" + in + "\r\n出力テーブル名=" + out +
                             "\r\n定義=\r\n$$$start\r\n" + body + "\r\n$$$end\r\nmax_memory=100\r\n");
    return s;
  };
  qelNode* pick = scriptNode("抽出", data, "table", "picked",
                             "picked = sel(table(\"id\") >= 5, table(\"id\", \"name\", \"score\"));");
  qelNode* sum = scriptNode("集計", pick, "t", "合計",
                            "w(\"w\") = t(\"score\") * 2;\r\nsys_funs(\"集計\", cbind(t, w), ?合計, 集計方法=\"サマリ\", "
                            "サマリ項目=\"合計,最大\", 集計キー列名=\"name\", 集計対象列名=\"id,w\");");

  platform::ScriptedMsgBox boxes;
  ASSERT_TRUE(execution::nodeRun::newRunProc(*sum, 0, 0)) << printMessageWindow();
  ASSERT_TRUE(pick->HasResult());

  const std::string out = root + "/exported";
  fs::create_directories(out);
  fs::copy_file(data->myNodeQdtPathName1(), out + "/売上." + std::to_string(data->key()) + ".qdt");
  ASSERT_TRUE(execution::scriptGeneration::exportNodeScript(*sum, out + "/program.txt", out + "/options.txt"));
  const std::string program = platform::readFileBytes(out + "/program.txt").value_or("");
  EXPECT_NE(program.find("sys_proc(" + std::to_string(pick->key()) + ",var." + std::to_string(data->key()) +
                         ".1,?var." + std::to_string(pick->key()) + ".1); //抽出\r\n"),
            std::string::npos)
      << program;

  int16_t flag = 1;
  double memory = 100;
  intptr_t argv[3] = {0, 0, 0};
  plugintest::loadExport("Norvex.so", "exprParse")(&flag, &memory, argv, (out + "/program.txt").c_str(), "",
                                                   nullptr);
  EXPECT_EQ(flag, 0) << platform::readFileBytes(out + "/program.txt.ans").value_or("");

  // The flow's result as text by the same writer, then the program itself.
  platform::writeFileBytes(out + "/flow.txt", "a=read_file(\"" + sum->myNodeQdtPathName1() + "\");\r\n"
                                              "dump_to_file(a,\"" + out + "/flow.csv\");\r\n");
  const std::string runner = "'" + std::string(KBX_BUILD_ROOT) + "/Cmd/kbxScript' '" + root + "' '";
  ASSERT_EQ(std::system((runner + out + "/flow.txt' 100 >/dev/null").c_str()), 0);
  ASSERT_EQ(std::system((runner + out + "/program.txt' 100 >/dev/null").c_str()), 0)
      << platform::readFileBytes(out + "/program.txt.ans").value_or("");
  const auto expected = platform::readFileBytes(out + "/flow.csv");
  ASSERT_TRUE(expected);
  EXPECT_NE(expected->find("n1,"), std::string::npos) << *expected;
  EXPECT_EQ(platform::readFileBytes(out + "/finalResult1.合計.csv"), expected);
  EXPECT_TRUE(boxes.texts().empty());
  flow.tearDown();
}

// The sampling node's block comes from a new sampling dialog of the form
// factory, reading the node's parameter file of the older positional layout.
TEST_F(MethodRunEndToEnd, TheSamplingBlockOfAProgramIsWrittenByItsDialog) {
  auto made = newFlow();
  ProjectFlow& flow = *made;
  qelNode* data = add(flow, nodekind::DataFile, "売上");
  qelNode* sampling = add(flow, 10, "抽出");
  ASSERT_TRUE(sampling->putMe(data, qelNode::emptyNode(), true));
  platform::writeFileBytes(sampling->getMyInfoFullPath(),
                           "3\r\nid,2\r\nname,1\r\nscore,3\r\n1\r\nid,2\r\n7\r\nランダム\r\n30\r\n"
                           "score\r\nid,name\r\n1,0,0\r\n");
  const std::string out = root + "/exported";
  fs::create_directories(out);
  ASSERT_TRUE(execution::scriptGeneration::exportNodeScript(*sampling, out + "/program.txt", out + "/options.txt"));
  EXPECT_EQ(platform::readFileBytes(out + "/options.txt"),
            "---------- KobixStudio Parameter List ----------\r\nfunction=サンプリング\r\nSeqNo=" +
                std::to_string(sampling->key()) + "\r\nIcon_Name=抽出\r\nサンプリング方法=ランダム\r\n"
                "サンプル数=30\r\n乱数・間隔=7\r\n対象列=id,name\r\n対象キー列=id\r\n");
  const std::string program = platform::readFileBytes(out + "/program.txt").value_or("");
  EXPECT_NE(program.find("sys_proc(" + std::to_string(sampling->key()) + ",var." + std::to_string(data->key()) +
                         ".1,?var." + std::to_string(sampling->key()) + ".1); //抽出\r\n"),
            std::string::npos)
      << program;
  flow.tearDown();
}

// An R-Script node hands its input to R and takes R's table back through
// exact text formats: quotes, "#", a quote inside a text, the missing value
// of texts and numbers, Japanese and numeric-looking names all come back as
// they were; a comma R puts into a text becomes "，" with a message.  The run
// leaves none of its files in the temp folder.
TEST_F(MethodRunEndToEnd, RScriptTableComesBackExactly) {
  if (std::system("command -v R >/dev/null 2>&1") != 0) GTEST_SKIP() << "R is not installed";
  flow::installFlowHost();  // the script editor that runs the node
  auto made = newFlow();
  ProjectFlow& flow = *made;
  qelNode* data = add(flow, nodekind::DataFile, "顧客");
  const std::vector<std::string> names{"名前", "売上 額", "2020", "メモ"};
  const plugintest::Rows rows{{"O'Brien", "1.5", "3", "#5"},
                              {"\"q\"", "nan", "4", "NA"},
                              {"東京", "-2.25", "2020", "it's"},
                              {"NA", "1e+20", "0", ""}};
  std::unique_ptr<dslib::DataSheet> sheet(plugintest::makeSheet(names, {1, 3, 2, 1}, rows));
  sheet->reopen();
  ASSERT_TRUE(sheet->write_to_binary_file(data->myNodeQdtPathName1()));
  auto input = std::make_shared<NodeIOData>();
  input->setQdtPathName(data->myNodeQdtPathName1());
  data->setMyResult(1, input);

  auto rNode = [&](const std::string& caption, const std::string& body) {
    qelNode* r = add(flow, nodekind::RScript, caption);
    r->myIoMatchInfo->setIOInfoInput({"table"});
    r->myIoMatchInfo->setIOInfoOutput({"result"});
    EXPECT_TRUE(r->putMe(data, qelNode::emptyNode(), true));
    platform::writeFileBytes(r->myNodeRDefPathName(),
                             "## R-Script\r\nfunction=R-Script\r\nkey=0\r\nicon_name=" + caption + "\r\nmemo=r\r\n"
                             "関数名=R-Script\r\nタイプ=R-スクリプト\r\n入力テーブル名=table\r\n出力テーブル名=result\r\n"
                             "定義=\r\n$$$start\r\n" + body + "\r\n$$$end\r\nmax_memory=100\r\n");
    return r;
  };
  // The files of the temp folder that were not there before the runs.
  std::set<std::string> before;
  auto tempFiles = [&before] {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(initGS::systemTemp))
      if (e.is_regular_file() && !before.count(e.path().string())) files.insert(e.path().string());
    return files;
  };
  auto cellsOf = [](const std::string& qdt, std::vector<int32_t>& types) {
    dslib::DataSheet out(100);
    std::vector<std::vector<std::string>> cells;
    if (!out.read_from_binary_file(qdt)) return cells;
    types = out.column_types();
    for (int r = 0; r < out.row_count(); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < out.column_count(); ++c) {
        double v = 0;
        int32_t i = 0;
        if (types[c] == dslib::kStringColumn) row.push_back(out.string_cell(r, c));
        else if (types[c] == dslib::kIntegerColumn) row.push_back(out.get_int_cell(r, c, &i) ? std::to_string(i) : "?");
        else if (!out.get_real_cell(r, c, &v)) row.push_back("?");
        else if (std::isnan(v)) row.push_back("NaN");
        else row.push_back((std::ostringstream() << std::setprecision(15) << v).str());
      }
      cells.push_back(row);
    }
    EXPECT_EQ(out.column_names(), (std::vector<std::string>{"名前", "売上 額", "2020", "メモ"}));
    return cells;
  };

  // The node-run server's own session file is no file of a run (the server
  // may take it along when a failed run disconnects it).
  ASSERT_TRUE(execution::connection::connectDllRunNode());
  before = tempFiles();
  const std::set<std::string> none;
  qelNode* same = rNode("同じ", "result <- table");
  platform::ScriptedMsgBox boxes;
  ASSERT_TRUE(execution::nodeRun::newRunProc(*same, 0, 0))
      << printMessageWindow() << ::testing::PrintToString(boxes.texts());
  EXPECT_TRUE(boxes.texts().empty()) << ::testing::PrintToString(boxes.texts());
  std::vector<int32_t> types;
  EXPECT_EQ(cellsOf(same->myNodeQdtPathName1(), types),
            (std::vector<std::vector<std::string>>{{"O'Brien", "1.5", "3", "#5"},
                                                   {"\"q\"", "NaN", "4", "NA"},
                                                   {"東京", "-2.25", "2020", "it's"},
                                                   {"NA", "1e+20", "0", ""}}));
  EXPECT_EQ(types, (std::vector<int32_t>{1, 3, 2, 1}));
  EXPECT_EQ(tempFiles(), none);

  // R's own values: NA in a number column stays missing, a comma is told.
  qelNode* changed = rNode("変更", "result <- table\nresult[[2]][1] <- NA\nresult$メモ[1] <- 'a,b'");
  ASSERT_TRUE(execution::nodeRun::newRunProc(*changed, 0, 0)) << printMessageWindow();
  const auto cells = cellsOf(changed->myNodeQdtPathName1(), types);
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0], (std::vector<std::string>{"O'Brien", "NaN", "3", "a，b"}));
  const std::string text = printMessageWindow();
  EXPECT_NE(text.find("R の結果（result）：1個の値の中のカンマ（,）を全角の「，」にし、改行を取り除いて取り込みました。"),
            std::string::npos) << text;
  EXPECT_EQ(tempFiles(), none);

  // A failing script leaves nothing behind either.
  qelNode* failing = rNode("失敗", "stop('no')");
  EXPECT_FALSE(execution::nodeRun::newRunProc(*failing, 0, 0));
  EXPECT_EQ(tempFiles(), none);
  flow.tearDown();
}

}  // namespace
