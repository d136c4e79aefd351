// Running a node: parents without results first (with their stored
// parameters), once each, then the kind's routine; afterwards the children
// forget their results and the node's status file is gone.
#include <gtest/gtest.h>

#include <filesystem>

#include "RunFixture.h"
#include "execution/NodeRun.h"
#include "model/NodeIOData.h"
#include "model/clsInfoReader.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "framework/modDLL.h"
#include "system/StartUpState.h"

namespace fs = std::filesystem;
using namespace execution;
using Runs = std::vector<std::pair<int, int>>;

// Small graphs of nodes are built with the fixture, handed to nodeRun, and judged by what the
// fixture's recorders collected. The list runs holds (node key, flag) pairs in the order the
// kinds' routines were called, messages holds the texts told to the user, and forgotten holds
// (key, bool) pairs for results that were dropped. Tests that need more than these records replace
// entries of execution::runServices() before the call. The recorders accumulate over a test, so
// they are cleared between two steps whose effects must be told apart.
class NodeRunTest : public RunFixture {
 protected:
  // data -> A (sampling) -> child (sort), none with results.
  struct Chain {
    qelNode* data;
    qelNode* a;
    qelNode* child;
  };
  // The child comes first in link and the parent second, so the chain is tied from the data node
  // downwards. EXPECT is used because the method returns a value, and ASSERT macros need a void
  // function.
  Chain chain(const std::string& childCaption) {
    Chain c{dataNode("in.csv"), make(10, "A"), make(11, childCaption)};
    EXPECT_TRUE(link(c.a, c.data));
    EXPECT_TRUE(link(c.child, c.a));
    return c;
  }
};

TEST_F(NodeRunTest, ChainWithoutResultsRunsParentsFirstWithoutTheirDialogs) {
  auto [d, a, b] = chain("B");

  // The flag belongs to the node that was asked for. A parent run on its behalf gets 0, so A is
  // expected as (key, 0) and B as (key, 1).
  int16_t flag = 1;
  EXPECT_TRUE(nodeRun::run(*b, flag));
  EXPECT_EQ(runs, (Runs{{a->key(), 0}, {b->key(), 1}}));
  EXPECT_TRUE(b->setPar);
  EXPECT_FALSE(a->setPar);
  // A data node has no entry in runs, so its filled upTime is the evidence that the pass visited
  // it.
  EXPECT_FALSE(d->upTime.empty());

  // The parent has its result now: only the node itself runs.
  runs.clear();
  // Nothing is reset between the two calls except the record. A kept the result of the first run
  // and is passed over, while B is run again although it has a result too.
  EXPECT_TRUE(nodeRun::run(*b, flag));
  EXPECT_EQ(runs, (Runs{{b->key(), 1}}));
}

TEST_F(NodeRunTest, ParentFeedingTwoInputsRunsOnce) {
  qelNode* d = dataNode("in.csv");
  qelNode* a = makeWithOutputs(10, {"o1", "o2"}, "A");
  qelNode* m = make(18, "M");
  ASSERT_TRUE(link(a, d));
  ASSERT_TRUE(link(m, a));
  // Both bindings name A, so a pass that walked the bindings without remembering what it had run
  // would list A twice.
  bindInputs(m, {{a, 1, 1}, {a, 1, 2}});

  int16_t flag = 0;
  EXPECT_TRUE(nodeRun::run(*m, flag));
  EXPECT_EQ(runs, (Runs{{a->key(), 0}, {m->key(), 0}}));
}

TEST_F(NodeRunTest, DeletedDataFileRefusesTheRunAndTheNodeForgets) {
  qelNode* d = dataNode("in.csv");
  qelNode* a = make(10, "A");
  ASSERT_TRUE(link(a, d));
  // A already holds a result here. The run must still be refused, and the old result must go,
  // because the data it came from no longer exists.
  giveResult(a);
  // The file is removed after linking, so the graph itself is sound and only the check on disk can
  // stop the run.
  fs::remove(d->pathName);

  int16_t flag = 0;
  EXPECT_FALSE(nodeRun::run(*a, flag));
  EXPECT_TRUE(runs.empty());
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "ファイル " + d->pathName + " が開けません。");
  // The pair is the node's key with false, as the fixture records a dropped result. The next check
  // confirms that the node really holds nothing afterwards.
  EXPECT_NE(std::find(forgotten.begin(), forgotten.end(), std::make_pair(int(a->key()), false)), forgotten.end());
  EXPECT_FALSE(holds(a));
}

TEST_F(NodeRunTest, DataNodeWithoutFileNeedsItsOwnResultFiles) {
  // Made with make and not with dataNode, so this data node has no data file of its own to fall
  // back on.
  qelNode* d = make(61, "D");
  qelNode* a = make(10, "A");
  ASSERT_TRUE(link(a, d));
  int16_t flag = 0;
  EXPECT_FALSE(nodeRun::run(*a, flag));
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "結果(" + d->name + ")が見つかりません");
  ASSERT_FALSE(debugLog.empty());

  // Its text result (or qdt result) counts as the file.
  messages.clear();
  // The file must carry the name the node derives from its own output 1. With it in place the same
  // run that was refused above goes through.
  writeFile(d->myNodeQdtPathName(d->myIoMatchInfo->getMyOutputName(1)), "sheet");
  EXPECT_TRUE(nodeRun::run(*a, flag));
  EXPECT_FALSE(d->upTime.empty());
}

TEST_F(NodeRunTest, SuccessEmptiesChildrenUnlessAutomationAndRemovesStatusFile) {
  // Both modes use the same chain, so the only difference between the passes is automationMode.
  for (bool automation : {false, true}) {
    SCOPED_TRACE(automation ? "automation mode" : "interactive");
    // The second pass builds its own chain, so the nodes of the first are dropped from both the
    // fixture and the flow.
    nodes.clear();
    flow.nodes.clear();
    Module1::automationMode = automation;
    auto [d, a, c] = chain("C");
    giveResult(a);
    giveResult(c);
    // The status file is named by the node's key, so the path is worked out inside the loop, after
    // the chain of this pass exists.
    const std::string sta = work + "/qelNode" + std::to_string(a->key()) + ".sta";
    writeFile(sta, "running");

    int16_t flag = 0;
    EXPECT_TRUE(nodeRun::run(*a, flag));
    // The expected value is the mode itself: with automation false the child must be empty, with
    // automation true it must still hold its result.
    EXPECT_EQ(holds(c), automation);
    EXPECT_FALSE(fs::exists(sta));
  }
}

TEST_F(NodeRunTest, FailedRoutineKeepsChildrenButStillRemovesStatusFile) {
  auto [d, a, c] = chain("C");
  giveResult(c);
  const std::string sta = work + "/qelNode" + std::to_string(a->key()) + ".sta";
  // The status file is written beforehand because the fixture's routine is not relied on to make
  // one. Its removal must not depend on the routine's answer.
  writeFile(sta, "running");
  methodSucceeds = false;

  int16_t flag = 0;
  EXPECT_FALSE(nodeRun::run(*a, flag));
  // The child's result is dropped only after a success. A failed run of A has produced nothing
  // newer, so what C holds stays.
  EXPECT_TRUE(holds(c));
  EXPECT_FALSE(fs::exists(sta));
}

TEST_F(NodeRunTest, KindsThatRunNothingOrRefuse) {
  int16_t flag = 0;
  qelNode* display = make(1, "表");
  EXPECT_FALSE(nodeRun::run(*display, flag));
  EXPECT_EQ(messages.back(), "データ表は実行できません");

  qelNode* entry = make(8, "E");
  EXPECT_FALSE(nodeRun::run(*entry, flag));
  EXPECT_EQ(messages.back(), "データが入力されていません。");

  // Cleared here so that the check two runs further down proves that both the database node and
  // the data node answered without telling anything.
  messages.clear();
  EXPECT_TRUE(nodeRun::run(*make(51, "odbc"), flag));   // database: true at once
  EXPECT_FALSE(nodeRun::run(*make(61, "csv"), flag));   // data node run directly
  EXPECT_TRUE(messages.empty());
  // Two messages are expected in this order: first the failed matching, then the missing parent.
  // The comparison is on the whole list, so an extra or swapped line fails the test.
  EXPECT_FALSE(nodeRun::run(*make(10, "alone"), flag)); // its input is not bound
  EXPECT_EQ(messages, (std::vector<std::string>{"入出力マッチング(alone)が失敗しました",
                                                "「alone」親アイコンからの入力がありません。"}));
  // The prediction's inputs follow its parents: with none its matching
  // passes, and the missing parent is what it is told.
  messages.clear();
  EXPECT_FALSE(nodeRun::run(*make(31, "predict"), flag));
  EXPECT_EQ(messages, std::vector<std::string>{"「predict」親アイコンからの入力がありません。"});
  EXPECT_TRUE(runs.empty());

  // A kind whose routine is not built here runs nothing, says so and answers false.
  qelNode* d = dataNode("in.csv");
  // The report has a data parent with a file, so neither matching nor a missing input can be the
  // cause of the false answer.
  qelNode* report = make(5, "R");
  ASSERT_TRUE(link(report, d));
  EXPECT_FALSE(nodeRun::run(*report, flag));
  qelNode* sampling = make(10, "S");
  ASSERT_TRUE(link(sampling, d));
  // Kind 10 has a routine in the fixture. Taking it out leads a node that would otherwise run to
  // the same refusal, now with its caption in the message.
  execution::runServices().kindRoutines.erase(10);
  EXPECT_FALSE(nodeRun::run(*sampling, flag));
  EXPECT_EQ(messages.back(), "「S」の処理はこのシステムでは実行できません。");
}

TEST_F(NodeRunTest, RunningMarkAndInfoHeaderAroundTheRoutine) {
  std::vector<std::string> marks;
  auto& s = execution::runServices();
  // Both callbacks write to one list, so the order of start and stop is checked along with the key
  // they were given.
  s.startBlink = [&](NodeFlowWindow*, int key) { marks.push_back("start " + std::to_string(key)); };
  s.stopBlink = [&](NodeFlowWindow*, int key) { marks.push_back("stop " + std::to_string(key)); };
  qelNode* d = dataNode("in.csv");
  qelNode* a = make(10, "A");
  // The name carries an extension on purpose: the part after the dot is what the header must show
  // as the function name, while the icon name comes from the caption A.
  a->name = "サンプリング.smp";
  a->setMemoN("memo");
  ASSERT_TRUE(link(a, d));
  std::string seenFun;
  // The shared reader is read inside the routine because the header has to be filled before the
  // routine starts. Reading it after the run would not prove that.
  s.kindRoutines[10] = [&](qelNode&, int16_t&) {
    seenFun = sharedInfoReader().vNodeFunName + "|" + sharedInfoReader().vNodeIconName + "|" +
              sharedInfoReader().vNodeMemo;
    return true;
  };
  int16_t flag = 0;
  EXPECT_TRUE(nodeRun::run(*a, flag));
  EXPECT_EQ(seenFun, "smp|A|memo");
  const std::string k = std::to_string(a->key());
  EXPECT_EQ(marks, (std::vector<std::string>{"start " + k, "stop " + k}));
}

TEST_F(NodeRunTest, RunAllSkipsNodesThatNeedNoRun) {
  auto [d, a, c] = chain("C");
  qelNode* lone = make(11, "L");
  // The first three calls each meet a different reason to skip: A has a child, the data node is
  // data, and L has no parent. False here means that nothing was run, not that a run failed.
  EXPECT_FALSE(nodeRun::runAll(*a, 1));     // has a child
  EXPECT_FALSE(nodeRun::runAll(*d, 1));     // data
  EXPECT_FALSE(nodeRun::runAll(*lone, 1));  // no parent
  EXPECT_TRUE(runs.empty());
  EXPECT_TRUE(nodeRun::runAll(*c, 1));
  // C is the end of the chain, so running it brings A along. The second argument reaches C as its
  // flag, and A gets 0 as a parent does.
  EXPECT_EQ(runs, (Runs{{a->key(), 0}, {c->key(), 1}}));
  runs.clear();
  // The run above left C with a result, and that alone is now enough to skip it.
  EXPECT_FALSE(nodeRun::runAll(*c, 0));     // has its result now
  EXPECT_TRUE(runs.empty());
}

TEST_F(NodeRunTest, CollectParentResultBindsInputsAndResolvesPlaceholders) {
  auto [d, a, b] = chain("B");
  std::vector<std::shared_ptr<NodeIOData>> inputs;
  // A has no result yet. The last argument true asks for the reason to be told, which is why a
  // message can be checked.
  EXPECT_FALSE(execution::nodeRun::collectParentResult(*b, inputs, "kbx", true));
  EXPECT_EQ(messages.back(), "親(「A」)の結果を取得できません");

  // An empty qdt placeholder stands for the project folder's file.
  giveResult(a);
  const std::string qdt = a->myNodeQdtPathName1();
  // An empty file at the node's usual path is the placeholder. The real sheet has the same file
  // name but lies in the project folder, and its path is what the bound input must report.
  writeFile(qdt, "");
  const std::string kept = project + "/" + fs::path(qdt).filename().string();
  writeFile(kept, "sheet");
  // A report left over from an earlier call. Collecting the inputs has to remove it, or its old
  // result line could be read as the answer of the next run.
  writeFile(initGS::systemTemp + "/runDllResult.txt", "x,0");
  ASSERT_TRUE(execution::nodeRun::collectParentResult(*b, inputs, "kbx", true));
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0]->storedQdtPathName(), kept);
  EXPECT_FALSE(fs::exists(initGS::systemTemp + "/runDllResult.txt"));
}

TEST_F(NodeRunTest, NewRunProcReconnectsAndRestoresTheWindows) {
  std::vector<std::string> calls;
  auto& s = execution::runServices();
  s.wheelHookInstalled = [] { return true; };
  s.removeWheelHook = [&] { calls.push_back("unhook"); };
  s.installWheelHook = [&] { calls.push_back("hook"); };
  s.setMainWindowShown = [&](bool shown) { calls.push_back(shown ? "show" : "hide"); };
  s.focusMainWindow = [&] { calls.push_back("focus"); };
  // With this set the main window is hidden for the run, which adds the hide and show entries to
  // the expected calls.
  Module1::hideMainWindowWhileRunning = 1;
  qelNode* d = dataNode("in.csv");
  qelNode* a = make(10, "A");
  ASSERT_TRUE(link(a, d));
  // Starts as false so that both changes can be seen: true while the routine runs, and false again
  // afterwards.
  a->saveResultToQdt = false;
  bool keptDuringRun = false;
  s.kindRoutines[10] = [&](qelNode& n, int16_t& flag) {
    // Taken inside the routine because all three hold for the duration of the run. After the
    // return saveResultToQdt is restored and dllRunNode is null again.
    keptDuringRun = n.saveResultToQdt && flag == 1 && modDLL::dllRunNode != nullptr;
    return true;
  };
  EXPECT_TRUE(nodeRun::newRunProc(*a, -1, 0));
  // This is a global setting, so the test puts it back itself.
  Module1::hideMainWindowWhileRunning = 0;
  EXPECT_TRUE(keptDuringRun);
  EXPECT_FALSE(a->saveResultToQdt);
  EXPECT_EQ(modDLL::dllRunNode, nullptr);  // released after the run
  // The wheel hook is taken off before the window is hidden and put back before the window is
  // shown. Focus comes last, once there is a visible window to receive it.
  EXPECT_EQ(calls, (std::vector<std::string>{"unhook", "hide", "hook", "show", "focus"}));
}

TEST_F(NodeRunTest, CollectParentResultRefusesWhatTheNodeCannotRead) {
  qelNode* a = make(10, "A");
  qelNode* b = make(11, "B");
  ASSERT_TRUE(link(b, a));
  auto other = std::make_shared<NodeIOData>();
  // The result has only an other-type path, here a picture, and no table. That is what "kbx"
  // refuses and "all" accepts.
  other->setOtherPathName(work + "/chart.png");
  writeFile(work + "/chart.png", "png");
  a->setMyResult(1, other);
  std::vector<std::shared_ptr<NodeIOData>> inputs;

  // The last argument decides only whether the reason is told. The answer is false either way.
  EXPECT_FALSE(nodeRun::collectParentResult(*b, inputs, "kbx", false));
  EXPECT_TRUE(messages.empty());  // only shown when asked
  EXPECT_FALSE(nodeRun::collectParentResult(*b, inputs, "kbx", true));
  EXPECT_EQ(messages.back(), "親(「A」)の結果形式は受け付けできません");
  ASSERT_TRUE(nodeRun::collectParentResult(*b, inputs, "all", true));
  // Comparing shared pointers compares identity, so the input must be the parent's own object and
  // not a copy.
  EXPECT_EQ(inputs[0], other);  // taken as it is
}

TEST_F(NodeRunTest, CollectParentResultOfFolderAndDataParents) {
  // The folder node is given no result, yet collecting succeeds, because the input refers to the
  // folder node itself.
  qelNode* f = make(25, "F");
  qelNode* b = make(11, "B");
  ASSERT_TRUE(link(b, f));
  std::vector<std::shared_ptr<NodeIOData>> inputs;
  ASSERT_TRUE(nodeRun::collectParentResult(*b, inputs, "kbx", true));
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0]->m_folder_qelnode, f);

  qelNode* d = dataNode("in.csv");
  qelNode* c = make(11, "C");
  ASSERT_TRUE(link(c, d));
  // The data file exists, but the data node holds no result, and collecting does not run it. A
  // data parent has its own message, different from the one for other parents.
  EXPECT_FALSE(nodeRun::collectParentResult(*c, inputs, "kbx", true));
  EXPECT_EQ(messages.back(), "データアイコンである親の結果を取得できません");
}

TEST_F(NodeRunTest, PropertyCommandOfAnOptimisationModel) {
  std::vector<std::string> calls;
  auto& s = execution::runServices();
  // The box, the parameter form and the removal of the box share one list, so the form must run
  // while the box is up.
  s.iconIOInfoDrow = [&](NodeFlowWindow*, int) { calls.push_back("box"); };
  s.iconIOInfoDelete = [&](NodeFlowWindow*, int) { calls.push_back("no box"); };
  s.runModuleParameterForm = [&](qelNode&, bool shown) {
    calls.push_back(shown ? "dialog" : "saved");
    return true;
  };
  qelNode* m = make(36, "Z");
  nodeRun::runPropertyForm(*m, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"box", "dialog", "no box"}));
  // The dialog was shown and answered true, so the model's earlier result no longer fits its
  // parameters and is dropped.
  EXPECT_NE(std::find(forgotten.begin(), forgotten.end(), std::make_pair(int(m->key()), false)), forgotten.end());

  calls.clear();
  forgotten.clear();
  // With 0 the form runs on the saved parameters without being shown. Nothing has changed, so no
  // result may be forgotten.
  nodeRun::runPropertyForm(*m, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"box", "saved", "no box"}));
  EXPECT_TRUE(forgotten.empty());

  calls.clear();
  nodeRun::runPropertyForm(*make(10, "S"), 1);  // other kinds: the box only
  EXPECT_EQ(calls, (std::vector<std::string>{"box", "no box"}));
}

TEST_F(NodeRunTest, ResultFileReport) {
  qelNode* a = make(10, "A");
  a->name = "サンプリング";
  const std::string file = work + "/result.txt";
  // The number after the comma decides: 0 is success and 2 is failure. The blank line at the end
  // must not be taken for another report.
  writeFile(file, "sampling,0\r\n\r\n");
  EXPECT_TRUE(nodeRun::prtErrMsg(*a, file));
  writeFile(file, "sampling,2\r\n");
  EXPECT_FALSE(nodeRun::prtErrMsg(*a, file));
  // A missing report counts as a failure, since a run that wrote nothing cannot be told from one
  // that broke off.
  EXPECT_FALSE(nodeRun::prtErrMsg(*a, work + "/none.txt"));
}

TEST_F(NodeRunTest, AddOnParentWithChangeableOutputsRestartsThePassWithoutRunningTwice) {
  qelNode* d = dataNode("in.csv");
  qelNode* p = makeWithOutputs(64, {"out"}, "P");
  qelNode* q = make(10, "Q");
  // This flag makes the pass over M's parents begin again once P has run, because P's outputs may
  // be different by then.
  p->myIoMatchInfo->activeX_outputChangeAble = true;
  ASSERT_TRUE(link(p, d));
  ASSERT_TRUE(link(q, d));
  bindInputs(p, {{d, 1, 1}});
  qelNode* m = make(18, "M");
  ASSERT_TRUE(link(m, p));
  ASSERT_TRUE(link(m, q));
  bindInputs(m, {{p, 1, 1}, {q, 2, 1}});
  // The add-on keeps no result, so a second visit would run it again.
  execution::runServices().kindRoutines[64] = [this](qelNode& n, int16_t& f) {
    runs.emplace_back(n.key(), f);
    return true;
  };

  int16_t flag = 0;
  EXPECT_TRUE(nodeRun::run(*m, flag));
  // P appears once although the pass restarted after it. Having no result is therefore not enough
  // to be run again: the pass must remember which nodes it already ran.
  EXPECT_EQ(runs, (Runs{{p->key(), 0}, {q->key(), 0}, {m->key(), 0}}));
}
