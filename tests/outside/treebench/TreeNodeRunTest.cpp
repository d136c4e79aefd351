// The decision-tree node run with the workbench: out of process through its
// program, and in process where the test works its window (parameter mode,
// cancel, an older ".pre" info file).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "LearnTables.h"
#include "RunFixture.h"
#include "execution/WholeRun.h"
#include "execution/AddOnRun.h"
#include "execution/DecisionTreeRun.h"
#include "execution/NodeRun.h"
#include "model/NodeIOData.h"
#include "framework/gui/PrgrssForm.h"
#include "outside/predictkit/TreeModel.h"
#include "outside/treebench/TreeDesk.h"
#include "platform/ProgramFolders.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "plugins/dslib/InputSheet.h"
#include "plugins/dslib/SheetFileFormat.h"
#include "plugins/dslib/Vmem.h"
#include "system/Module1Outside.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"
#include "tests/support/ProcessLives.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgId = "treeBench.TreeDesk";

std::unique_ptr<dslib::DataSheet> readQdt(const std::string& path) {
  intptr_t none = 0;
  return dslib::take_input_sheet(none, path, dslib::DataSheet::budget_bytes(100));
}

class TreeNodeRunTest : public RunFixture {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "treebench_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RunFixture::SetUp();
    // The run's result line goes to the message window as the other nodes' do.
    shellHooks::hooks().prtMessage = [this](const std::string& m) { messages.push_back(m); };
    automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
    p = make(10, "P");
    std::unique_ptr<dslib::DataSheet> iris(learntest::iris().sheet());
    // The node-run server tells a sheet file's columns as the file has them.
    irisColumns = iris->column_names();
    automation::registerClass(Module1::dllRunNodeProgId(), [] {
      auto server = std::make_shared<FakeNodeRunServer>();
      server->fileColumns = [](const std::string& path, std::vector<std::string>& names,
                               std::vector<int16_t>& types) {
        dslib::VMEM file(path);
        dslib::SheetFileHeader header;
        if (!file.open("r+b") || !dslib::read_sheet_header(file, header)) return false;
        names = header.names;
        types.assign(header.types.begin(), header.types.end());
        return true;
      };
      return server;
    });
    ASSERT_TRUE(iris->write_to_binary_file(p->myNodeQdtPathName1()));
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(p->myNodeQdtPathName1());
    p->setMyResult(1, r);
    t = make(32, "T");
    ASSERT_TRUE(link(t, p));
    bindInputs(t, {{p, 1, 1}});
    B = work + "/qelNode" + std::to_string(t->key()) + "." + t->myIoMatchInfo->getMyOutputName(1);
    writeFile(t->myNodeParPathName(),
              "目的変数=species\r\n説明変数=sepal_length,sepal_width,petal_length,petal_width\r\n"
              "木の深さ=2\r\n葉の最小件数=1\r\n");
  }
  void TearDown() override {
    poll.reset();
    automation::unregisterClass(kProgId);
    automation::setRegistrationFolder("");
    shellHooks::hooks().prtMessage = nullptr;
    RunFixture::TearDown();
  }
  // The workbench in this process; `onWindow` works its window once it is
  // shown. The polling timer belongs to the test, so a window that never
  // opens leaves nothing to fire into the next test.
  void inProcess(std::function<void(treebench::TreeDesk&)> onWindow) {
    desk = std::make_shared<treebench::TreeDesk>();
    automation::registerClass(kProgId, [this] { return desk; });
    poll = std::make_unique<QTimer>();
    poll->setInterval(10);
    QObject::connect(poll.get(), &QTimer::timeout, [this, onWindow] {
      if (!desk || !desk->window() || !desk->window()->isVisible()) return;
      poll->stop();
      onWindow(*desk);
    });
    poll->start();
  }
  static void click(treebench::TreeDesk& d, const char* button) {
    d.window()->findChild<QPushButton*>(button)->click();
  }
  qelNode *p = nullptr, *t = nullptr;
  std::string B;
  std::vector<std::string> irisColumns;
  std::shared_ptr<treebench::TreeDesk> desk;
  std::unique_ptr<QTimer> poll;
};

TEST_F(TreeNodeRunTest, TheWorkbenchProgramGrowsTheTreeThePredictionLibraryAgrees) {
  writeFile(t->getMyInfoFullPath(), "function=TreeDesk\r\n");
  flow.resultMarks.clear();
  int16_t flag = 0;
  ASSERT_TRUE(execution::nodeRun::run(*t, flag));
  ASSERT_NE(t->getMyResult(1), nullptr);
  EXPECT_EQ(t->getMyResult(1)->storedQdtPathName(), B + ".qdt");
  ASSERT_FALSE(flow.resultMarks.empty());
  EXPECT_EQ(std::get<0>(flow.resultMarks.back()), t->key());
  EXPECT_TRUE(std::get<1>(flow.resultMarks.back()));
  for (const char* ext : {".mod", ".rul", ".rtb", ".tr1"}) EXPECT_TRUE(fs::exists(B + ext)) << ext;
  EXPECT_TRUE(fs::exists(work + "/qelNode" + std::to_string(t->key()) + ".smy"));
  const auto ok = std::find(messages.begin(), messages.end(), t->name + "：OK");
  ASSERT_NE(ok, messages.end()) << ::testing::PrintToString(messages);
  // The time line comes before the result line, as with the other runs.
  ASSERT_NE(ok, messages.begin());
  EXPECT_EQ((ok - 1)->rfind("決定木: CPU 時間=", 0), 0u) << *(ok - 1);
  EXPECT_NE((ok - 1)->find(" 秒, 経過時間="), std::string::npos) << *(ok - 1);
  EXPECT_NE(readFile(t->getMyInfoFullPath()).find("目的変数=species,1\r\n"), std::string::npos);
  for (const auto& e : fs::directory_iterator(initGS::systemTemp))
    EXPECT_NE(e.path().filename().string().rfind("TreeDesk.", 0), 0u) << "the alive marker is gone";

  auto own = readQdt(B + ".qdt");
  ASSERT_TRUE(own);
  const auto predicted = learntest::textColumn(*own, "予測値");
  const auto actual = learntest::textColumn(*own, "species");
  int right = 0;
  for (size_t r = 0; r < predicted.size(); ++r) right += predicted[r] == actual[r];
  EXPECT_EQ(right, 144);
  // every row gets the class of the classic tree's leaf it falls in
  auto data0 = readQdt(p->myNodeQdtPathName1());
  const auto petalLength = learntest::realColumn(*data0, "petal_length");
  const auto petalWidth = learntest::realColumn(*data0, "petal_width");
  for (size_t r = 0; r < predicted.size(); ++r) {
    const char* known = petalLength[r] <= 2.45 ? "Iris-setosa" : petalWidth[r] <= 1.75 ? "Iris-versicolor"
                                                                                        : "Iris-virginica";
    EXPECT_EQ(predicted[r], known) << "row " << r;
  }

  predictkit::TreeModel model;
  ASSERT_EQ(predictkit::readTreeModel(B + ".mod", model), "");
  auto data = readQdt(p->myNodeQdtPathName1());
  learnkit::ScoredRows scored;
  std::string why;
  ASSERT_EQ(predictkit::treeScore(model, predictkit::MissingRule::Undecided, *data, scored, why), 0) << why;
  std::vector<std::string> library;
  for (int k : scored.scores.predicted) library.push_back(k < 0 ? "判定不能" : model.target.classes[k]);
  EXPECT_EQ(library, predicted);
}

TEST_F(TreeNodeRunTest, RowsLeftOutForAnInfinityAreToldInTheMessageWindow) {
  learntest::Table withInfinity = learntest::iris();
  withInfinity.rows[7][0] = "-inf";
  std::unique_ptr<dslib::DataSheet> sheet(withInfinity.sheet());
  ASSERT_TRUE(sheet->write_to_binary_file(p->myNodeQdtPathName1()));
  writeFile(t->getMyInfoFullPath(), "function=TreeDesk\r\n");
  int16_t flag = 0;
  ASSERT_TRUE(execution::nodeRun::run(*t, flag));
  const auto ok = std::find(messages.begin(), messages.end(), t->name + "：OK");
  ASSERT_NE(ok, messages.end()) << ::testing::PrintToString(messages);
  ASSERT_NE(ok + 1, messages.end()) << ::testing::PrintToString(messages);
  EXPECT_EQ(*(ok + 1), "欠損値のある1行を除いて学習しました。無限大の値のある1行は欠損値として扱いました。");
  EXPECT_NE(readFile(work + "/qelNode" + std::to_string(t->key()) + ".smy").find("学習件数: 149\r\n"),
            std::string::npos);
  auto own = readQdt(B + ".qdt");
  ASSERT_TRUE(own);
  EXPECT_EQ(learntest::textColumn(*own, "予測値")[7], "判定不能");
}

TEST_F(TreeNodeRunTest, AWorkbenchProgramEndingOnAnErrorSaysSoInTheMessageWindow) {
  writeFile(t->getMyInfoFullPath(), "function=TreeDesk\r\n");
  // The program gets no user root, so it cannot keep its data sheets.
  const std::string root = platform::programRoot(), cmd = platform::programCommandFolder();
  platform::setProgramFolders("", "");
  int16_t flag = 0;
  const bool ran = execution::nodeRun::run(*t, flag);
  platform::setProgramFolders(root, cmd);
  EXPECT_FALSE(ran);
  EXPECT_EQ(t->getMyResult(1), nullptr);
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "決定木ワークベンチ（treeBench.TreeDesk）がエラーで終了しました（終了コード 1）。"),
            messages.end())
      << ::testing::PrintToString(messages);
}

TEST_F(TreeNodeRunTest, AWorkbenchProgramThatCannotStartSaysSoInTheMessageWindow) {
  writeFile(t->getMyInfoFullPath(), "function=TreeDesk\r\n");
  const std::string registrations = root + "/registrations";
  fs::create_directories(registrations);
  writeFile(registrations + "/treeBench.reg", std::string(kProgId) + "=" + root + "/no-such-program\n");
  automation::setRegistrationFolder(registrations);
  int16_t flag = 0;
  EXPECT_FALSE(execution::nodeRun::run(*t, flag));
  EXPECT_EQ(t->getMyResult(1), nullptr);
  EXPECT_NE(std::find(messages.begin(), messages.end(), "決定木ワークベンチ（treeBench.TreeDesk）を起動できませんでした。"),
            messages.end())
      << ::testing::PrintToString(messages);
}

// The workbench program's run waits in the progress window: captioned as
// the tree's dialog, its bar follows the growth, and Stop ends the program
// at once; the node tells the forced end, keeps its former files and
// leaves no marker behind.  Without Stop the run ends with its result line.
TEST_F(TreeNodeRunTest, TheRunWaitsInTheProgressWindowAndStopEndsTheWorkbenchProgram) {
  // Long enough to be stopped while it grows: many rows, no depth limit
  // worth the name, leaves of one row.
  std::unique_ptr<dslib::DataSheet> big(learntest::madeUp(150000, 7).sheet());
  ASSERT_TRUE(big->write_to_binary_file(p->myNodeQdtPathName1()));
  writeFile(t->myNodeParPathName(), "目的変数=cls\r\n説明変数=x1,x2,x3\r\n木の深さ=30\r\n葉の最小件数=1\r\n");
  writeFile(t->getMyInfoFullPath(), "function=TreeDesk\r\n");
  writeFile(B + ".qdt", "former");
  PrgrssForm form;
  auto& services = execution::runServices();
  const auto savedRun = services.runStoppable;
  const auto savedProgress = services.showRunProgress;
  std::string caption;
  services.runStoppable = [&](const std::string& c, const std::function<void()>& work,
                              const std::function<void()>& stop) {
    caption = c;
    form.setWindowTitle(QString::fromStdString(c));
    form.runStoppable(work, stop);
  };
  services.showRunProgress = [&](float x) { form.showStoppableProgress(x); };

  std::string progressShown;
  long workbenchPid = 0;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!form.isVisible()) return;
    for (const auto& e : fs::directory_iterator(initGS::systemTemp))
      if (e.path().filename().string().rfind("TreeDesk.", 0) == 0)
        if (auto pid = platform::process::findWindow(e.path().filename().string())) workbenchPid = *pid;
    if (!form.ProgressBar1->isVisible() || form.ProgressBar1->value() < 10 || workbenchPid == 0) return;
    poll.stop();
    progressShown = form.Label1->text().toStdString();
    form.Command1->click();
  });
  poll.start();
  messages.clear();
  // As the workbench runs every kind: whole or not at all.
  EXPECT_FALSE(execution::runWholeOrNone(*t, [&] { return execution::decisionTree::runNewTree(*t, false); }));
  poll.stop();
  services.runStoppable = savedRun;
  services.showRunProgress = savedProgress;

  EXPECT_EQ(caption, "Decision Tree");
  EXPECT_EQ(progressShown.rfind("進行状況 : ", 0), 0u) << progressShown;
  ASSERT_GT(workbenchPid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (testsupport::processLives(workbenchPid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(testsupport::processLives(workbenchPid)) << "the workbench program still runs";
  EXPECT_NE(std::find(messages.begin(), messages.end(), t->name + "：強制終了"), messages.end())
      << ::testing::PrintToString(messages);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.ProgressBar1->isVisible()) << "the next run starts without this run's bar";
  // The stopped run leaves no table of its own: the former one where the run
  // had not yet written over it, none where it had.
  EXPECT_TRUE(!fs::exists(B + ".qdt") || readFile(B + ".qdt") == "former") << readFile(B + ".qdt");
  EXPECT_FALSE(fs::exists(B + ".mod"));
  for (const auto& e : fs::directory_iterator(initGS::systemTemp))
    EXPECT_NE(e.path().filename().string().rfind("TreeDesk.", 0), 0u) << "the alive marker is gone";
}

TEST_F(TreeNodeRunTest, AnOlderPreFileBecomesTheInfoFile) {
  writeFile(B + ".pre", "function=TreeDesk\r\n");
  bool windowShown = false;
  inProcess([&](treebench::TreeDesk& d) {
    windowShown = true;
    click(d, "cmdCancel");
  });
  EXPECT_TRUE(execution::runWholeOrNone(*t, [&] { return execution::decisionTree::runNewTree(*t, false); }));
  EXPECT_FALSE(windowShown);
  EXPECT_FALSE(fs::exists(B + ".pre"));
  EXPECT_TRUE(fs::exists(B + ".mod"));
}

TEST_F(TreeNodeRunTest, ParameterModeWindowAcceptedGrowsCancelledPutsTheFilesBack) {
  writeFile(t->getMyInfoFullPath(), "function=TreeDesk\r\n");
  auto before = std::make_shared<NodeIOData>();
  before->setQdtPathName(B + ".qdt");
  writeFile(B + ".qdt", "former");
  t->setMyResult(1, before);

  inProcess([&](treebench::TreeDesk& d) { click(d, "cmdCancel"); });
  int16_t flag = 1;
  messages.clear();
  EXPECT_FALSE(execution::nodeRun::run(*t, flag));
  // The cancel is told once, as the workbench's own answer gives it.
  EXPECT_EQ(messages, std::vector<std::string>{t->name + "：キャンセル"});
  // The cancelled run leaves the node as it was: its earlier result and table.
  EXPECT_EQ(readFile(B + ".qdt"), "former");
  EXPECT_EQ(t->getMyResult(1), before);
  EXPECT_FALSE(fs::exists(B + ".tr1.isCanceled"));

  inProcess([&](treebench::TreeDesk& d) { click(d, "cmdOK"); });
  flag = 1;
  EXPECT_TRUE(execution::nodeRun::run(*t, flag));
  EXPECT_NE(readFile(B + ".mod").find("nodes\t5\r\n"), std::string::npos);
  EXPECT_NE(desk->dllRunNode(), nullptr) << "the workbench gets the connected node-run server";
}

// The run's time counts from 実行: the time the parameter window was open
// (the workbench's clock moved on by 100 s while it is, as a user who takes
// that long to choose) is not in the time line.  The clock moves only then,
// so the line says 0 whatever the machine's speed.
TEST_F(TreeNodeRunTest, TheTimeLineCountsFromRunNotFromTheWindowsOpening) {
  writeFile(t->getMyInfoFullPath(), "function=TreeDesk\r\n");
  std::chrono::seconds thought{0};
  inProcess([&](treebench::TreeDesk& d) {
    thought += std::chrono::seconds(100);
    click(d, "cmdOK");
  });
  const auto fixed = std::chrono::steady_clock::now();
  desk->setClock([&] { return fixed + thought; });
  int16_t flag = 1;
  messages.clear();
  ASSERT_TRUE(execution::nodeRun::run(*t, flag));
  EXPECT_EQ(thought, std::chrono::seconds(100)) << "the window was not worked";
  const auto ok = std::find(messages.begin(), messages.end(), t->name + "：OK");
  ASSERT_NE(ok, messages.end()) << ::testing::PrintToString(messages);
  ASSERT_NE(ok, messages.begin()) << ::testing::PrintToString(messages);
  const std::string line = *(ok - 1);
  ASSERT_EQ(line.rfind("決定木: CPU 時間=", 0), 0u) << ::testing::PrintToString(messages);
  const std::string elapsed = "経過時間=";
  ASSERT_NE(line.find(elapsed), std::string::npos) << line;
  // The clock stands still while the tree grows, so the growth's own
  // seconds are 0, never the 100 s the window was open.  The line shows no
  // fewer whole seconds than the processor time it prints beside them (a
  // whole second above any time over 0; the processor time comes in whole
  // microseconds, so the printed six decimals tell 0 from more), whatever
  // that time was on this machine.
  const std::string cpu = "CPU 時間=";
  const double cpuSeconds = std::stod(line.substr(line.find(cpu) + cpu.size()));
  const int seconds = std::stoi(line.substr(line.find(elapsed) + elapsed.size()));
  EXPECT_EQ(seconds, cpuSeconds > 0 ? static_cast<int>(cpuSeconds) + 1 : 0) << line;
}

// The user picks the target and ticks no explanatory column: the refusal
// comes with its reason in the message window, and the window opened again
// shows the target the user picked.
TEST_F(TreeNodeRunTest, ARefusalTellsItsReasonAndTheWindowKeepsTheChoice) {
  writeFile(t->getMyInfoFullPath(), "function=TreeDesk\r\n");
  fs::remove(t->myNodeParPathName());
  inProcess([&](treebench::TreeDesk& d) {
    auto* target = d.window()->findChild<QComboBox*>("cmbTarget");
    target->setCurrentIndex(target->findText("species"));
    auto* inputs = d.window()->findChild<QListWidget*>("lstInputs");
    for (int i = 0; i < inputs->count(); ++i) inputs->item(i)->setCheckState(Qt::Unchecked);
    click(d, "cmdOK");
  });
  int16_t flag = 1;
  messages.clear();
  EXPECT_FALSE(execution::nodeRun::run(*t, flag));
  const auto refused = std::find(messages.begin(), messages.end(),
                                 t->name + "：パラメータファイルのデータが正しく入力されていません。");
  ASSERT_NE(refused, messages.end()) << ::testing::PrintToString(messages);
  ASSERT_NE(refused + 1, messages.end()) << ::testing::PrintToString(messages);
  EXPECT_EQ(*(refused + 1), "説明変数がありません。");
  EXPECT_EQ(t->getMyResult(1), nullptr);

  std::string shownTarget;
  int ticked = -1;
  inProcess([&](treebench::TreeDesk& d) {
    shownTarget = d.window()->findChild<QComboBox*>("cmbTarget")->currentText().toStdString();
    auto* inputs = d.window()->findChild<QListWidget*>("lstInputs");
    ticked = 0;
    for (int i = 0; i < inputs->count(); ++i) ticked += inputs->item(i)->checkState() == Qt::Checked;
    click(d, "cmdCancel");
  });
  flag = 1;
  EXPECT_FALSE(execution::nodeRun::run(*t, flag));
  EXPECT_EQ(shownTarget, "species");
  EXPECT_EQ(ticked, 0);
}

// The tree's settings outlast a run of its parent (its children forget
// their results), and its window opens on them; settings that name a column
// the input no longer holds, or holds with another type, are dropped with
// one line, and the window opens on its defaults.
TEST_F(TreeNodeRunTest, TheSettingsOutlastTheParentsRunWhileTheyFitTheColumns) {
  writeFile(t->getMyInfoFullPath(), "function=TreeDesk\r\n");
  int16_t flag = 0;
  ASSERT_TRUE(execution::nodeRun::run(*t, flag));
  const std::string settings = readFile(t->myNodeParPathName());
  // The parent's run makes its children forget their results, by the
  // nodes' own forgetting.
  nodeServices().forgetResult = nullptr;
  p->funForgetChildrenResult(false);
  EXPECT_EQ(t->getMyResult(1), nullptr);
  EXPECT_EQ(readFile(t->myNodeParPathName()), settings);

  struct Case {
    const char* what;
    std::string par, info;
    std::string shownTarget;
    int ticked;
    std::vector<std::string> told;
  };
  const std::string irisPar = "目的変数=species\r\n説明変数=sepal_length,sepal_width,petal_length,petal_width\r\n";
  const std::vector<Case> cases = {
      {"the same columns", settings, readFile(t->getMyInfoFullPath()), "species", 4, {}},
      {"an input gone", "目的変数=species\r\n説明変数=sepal_length,gone\r\n", "", irisColumns.front(), 0,
       {"「T」：入力データに列「gone」がないため、保存されていた設定を削除しました。"}},
      {"the target gone", "目的変数=kind\r\n説明変数=sepal_length\r\n", "", irisColumns.front(), 0,
       {"「T」：入力データに列「kind」がないため、保存されていた設定を削除しました。"}},
      {"an input of another type", irisPar, "function=TreeDesk\r\nkey=\r\nicon_name=\r\nmemo=\r\ninput=sepal_length,1\r\n",
       irisColumns.front(), 0, {"「T」：入力データの列「sepal_length」の型が変わったため、保存されていた設定を削除しました。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(t->myNodeParPathName(), c.par);
    if (!c.info.empty()) writeFile(t->getMyInfoFullPath(), c.info);
    std::string shownTarget;
    int ticked = -1;
    inProcess([&](treebench::TreeDesk& d) {
      shownTarget = d.window()->findChild<QComboBox*>("cmbTarget")->currentText().toStdString();
      auto* inputs = d.window()->findChild<QListWidget*>("lstInputs");
      ticked = 0;
      for (int i = 0; i < inputs->count(); ++i) ticked += inputs->item(i)->checkState() == Qt::Checked;
      click(d, "cmdCancel");
    });
    messages.clear();
    flag = 1;
    EXPECT_FALSE(execution::nodeRun::run(*t, flag));
    EXPECT_EQ(shownTarget, c.shownTarget);
    EXPECT_EQ(ticked, c.ticked);
    std::vector<std::string> dropped;
    for (const std::string& m : messages)
      if (m.find("設定") != std::string::npos) dropped.push_back(m);
    EXPECT_EQ(dropped, c.told) << ::testing::PrintToString(messages);
    EXPECT_EQ(fs::exists(t->myNodeParPathName()), c.told.empty());
  }
}

}  // namespace
