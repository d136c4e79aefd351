// Add-on node runs through a recording stand-in of the node-server
// interface: the file lists loadObject receives, run and parameter mode,
// changed outputs, results found by their files, failures and the wait for
// an object at work.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "RunFixture.h"
#include "execution/AddOnRun.h"
#include "execution/NodeRun.h"
#include "execution/WholeRun.h"
#include "model/NodeIOData.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

namespace {

std::vector<std::string> texts(const Variant& v) {
  std::vector<std::string> out;
  for (const Variant& x : v.array().items) out.push_back(x.toString());
  return out;
}
std::vector<int32_t> longs(const Variant& v) {
  std::vector<int32_t> out;
  for (const Variant& x : v.array().items) out.push_back(x.toLong());
  return out;
}

// Records the members called and answers as told.
class FakeAddOn : public automation::Dispatch {
 public:
  std::vector<std::string> calls;
  Args load, captions;
  bool loadAnswer = true;
  int runningPolls = 0;   // isRunning answers true this many times
  bool dieWhileRunning = false;
  int polls = 0;
  int32_t nOut = 0;
  std::vector<std::string> outNames;
  bool changed = false, formatChanged = false;
  bool resultAnswer = true;
  std::vector<int32_t> handles;
  bool changedModel = false;
  std::function<void()> onRun;
  Variant runAnswer;  // what run answers (empty: nothing)

  FakeAddOn() {
    auto record = [this](const std::string& name) {
      method(name, [this, name](Args&) {
        calls.push_back(name);
        return Variant();
      });
    };
    for (const char* m : {"setExternalEditor", "setIsCalledByBatch", "setShowMeTopMostDefault", "setMsgWindow",
                          "setIsStandAlone", "View", "disconnection"})
      record(m);
    for (const char* p : {"dllRunNode", "infoObject"})
      property(p, [] { return Variant(); }, [this, p](const Variant&) { calls.push_back(std::string(p)); });
    method("setInputCaptionName", [this](Args& a) {
      calls.push_back("setInputCaptionName");
      captions = a;
      return Variant();
    });
    method("loadObject", [this](Args& a) {
      calls.push_back("loadObject");
      load = a;
      return Variant(loadAnswer);
    });
    method("run", [this](Args&) {
      calls.push_back("run");
      if (onRun) onRun();
      return runAnswer;
    });
    method("Show", [this](Args&) {
      calls.push_back("Show");
      return Variant();
    });
    method("isRunning", [this](Args&) {
      ++polls;
      if (dieWhileRunning) throw automation::Error(automation::kServerUnavailable, "the server has ended");
      return Variant(polls <= runningPolls);
    });
    method("getOutputInfo", [this](Args& a) {
      calls.push_back("getOutputInfo");
      a.ref(0) = Variant(nOut);
      a.ref(1) = Variant(automation::makeArray(outNames));
      a.ref(2) = Variant(changed);
      return Variant(true);
    });
    method("outputFormatChanged", [this](Args&) { return Variant(formatChanged); });
    method("getResult", [this](Args& a) {
      calls.push_back("getResult");
      std::vector<int32_t> h = handles;
      h.resize(a[0].array().items.size(), 0);
      a.ref(0) = Variant(automation::makeArray(h));
      return Variant(resultAnswer);
    });
    method("hasChanged", [this](Args&) { return Variant(changedModel); });
    method("getPopupMenu", [](Args& a) {
      a.ref(0) = Variant(int32_t(2));
      a.ref(1) = Variant(automation::makeArray(std::vector<std::string>{"再計算", "書き出し"}));
      return Variant(true);
    });
    method("hasViewer", [](Args&) { return Variant(true); });
    method("getMenuIconEnable", [](Args& a) {
      a.ref(0) = Variant(automation::makeArray(std::vector<int16_t>{-1, 0, -1}));
      return Variant();
    });
  }
};

class AddOnRunTest : public RunFixture {
 protected:
  void SetUp() override {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "execution_tests";
      static char* argv[] = {name, nullptr};
      new QCoreApplication(argc, argv);
    }
    RunFixture::SetUp();
    initGS::systemUserRoot = root;
    execution::addOnRun::setPollInterval(2);
    fake = std::make_shared<FakeAddOn>();
    automation::registerClass("Test.AddOn", [this] { return fake; });
  }
  void TearDown() override {
    automation::unregisterClass("Test.AddOn");
    execution::addOnRun::setPollInterval(300);
    RunFixture::TearDown();
  }
  // An add-on node of the test object with these outputs and its info file.
  qelNode* addOn(const std::vector<std::string>& outputs, const std::string& caption = "A") {
    qelNode* n = makeWithOutputs(64, outputs, caption);
    n->myIoMatchInfo->activeX_objectName = "Test.AddOn";
    n->pathName = root + "/def.txt";
    writeFile(n->getMyInfoFullPath(), "info");
    return n;
  }
  void giveResults(qelNode* n) {
    for (int j = 1; j <= n->myIoMatchInfo->m_nOutput; ++j) {
      const std::string qdt = n->myNodeQdtPathName(n->myIoMatchInfo->getMyOutputName(j));
      writeFile(qdt, "sheet");
      auto r = std::make_shared<NodeIOData>();
      r->setQdtPathName(qdt);
      n->setMyResult(j, r);
    }
  }
  std::shared_ptr<FakeAddOn> fake;
};

TEST_F(AddOnRunTest, LoadObjectGetsTheNodesFileListsAndTheSettingsInOrder) {
  qelNode* p = makeWithOutputs(10, {"o1", "o2"}, "P");
  giveResults(p);
  qelNode* q = make(10, "Q");
  const std::string other = root + "/model.bin";
  writeFile(other, "other");
  auto r = std::make_shared<NodeIOData>();
  r->setOtherPathName(other);
  q->setMyResult(1, r);
  qelNode* n = addOn({"r1", "r2"}, "N");
  ASSERT_TRUE(link(n, p));
  ASSERT_TRUE(link(n, q));
  bindInputs(n, {{p, 1, 1}, {p, 1, 2}, {q, 2, 1}});
  fake->nOut = 2;
  fake->outNames = {"r1", "r2"};
  fake->handles = {0, 0};
  for (const char* out : {"r1", "r2"}) writeFile(n->myNodeQdtPathName(out), "made");

  EXPECT_TRUE(execution::addOnRun::runAddOnActiveX(*n, false, false));

  const std::string P1 = p->myNodeQdtPathName("o1"), P2 = p->myNodeQdtPathName("o2");
  const std::string N1 = n->myNodeQdtPathName("r1"), N2 = n->myNodeQdtPathName("r2");
  const Args& a = fake->load;
  ASSERT_EQ(a.size(), 8u);
  EXPECT_EQ(a[0].toString(), root + "/systemInformationsForActiveX.txt");
  EXPECT_EQ(a[1].toLong(), 3);
  EXPECT_EQ(texts(a[2]), (std::vector<std::string>{P1, P2, other,                            // inputs
                                                   N1, N2,                                   // own outputs
                                                   p->getMyInfoFullPath(), p->getMyInfoFullPath(),
                                                   q->getMyInfoFullPath(),                   // parents' info
                                                   "10", "10", "10",                         // parents' kinds
                                                   "N", ""}));
  EXPECT_EQ(longs(a[3]), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(a[4].toLong(), 2);
  EXPECT_EQ(texts(a[5]), (std::vector<std::string>{N1, N2, root + "/def.txt", "", ""}));
  EXPECT_EQ(longs(a[6]), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(a[7].toString(), n->getMyInfoFullPath());
  EXPECT_EQ(fake->captions[0].toLong(), 3);
  EXPECT_EQ(texts(fake->captions[1]), (std::vector<std::string>{"P.o1", "P.o2", "Q", ""}));
  EXPECT_EQ(fake->calls,
            (std::vector<std::string>{"dllRunNode", "setExternalEditor", "setIsCalledByBatch",
                                      "setShowMeTopMostDefault", "infoObject", "setInputCaptionName", "setMsgWindow",
                                      "setIsStandAlone", "loadObject", "run", "getOutputInfo", "getResult",
                                      "disconnection"}));
  EXPECT_EQ(messages, (std::vector<std::string>{"「N」の実行が開始......", "「N」の実行が終了しました。"}));
  ASSERT_NE(n->getMyResult(2), nullptr);
  EXPECT_EQ(n->getMyResult(2)->storedQdtPathName(), N2);
}

// A node file in a folder whose name holds "\" reaches the object as
// written; a Windows-form path of an old project is read with slashes.
TEST_F(AddOnRunTest, TheNodesFilesReachTheObjectAsWritten) {
  const std::string folder = root + "/back\\slash";
  fs::create_directories(folder);
  const struct {
    std::string given, seen;
  } cases[] = {{folder + "/def.txt", folder + "/def.txt"}, {"C:\\gone\\def.txt", "C:/gone/def.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    qelNode* n = addOn({"r1"}, "N");
    n->pathName = c.given;
    fake->nOut = 1;
    fake->outNames = {"r1"};
    fake->handles = {0};
    writeFile(n->myNodeQdtPathName("r1"), "made");
    EXPECT_TRUE(execution::addOnRun::runAddOnActiveX(*n, false, false));
    ASSERT_EQ(fake->load.size(), 8u);
    EXPECT_EQ(texts(fake->load[5]).at(1), c.seen);
  }
}

TEST_F(AddOnRunTest, ParameterModeOrNoInfoFileShowsTheObjectsWindow) {
  struct Case {
    bool setPar;
    bool infoFile;
    const char* member;
  };
  for (const Case& c : {Case{false, true, "run"}, Case{true, true, "Show"}, Case{false, false, "Show"}}) {
    fake = std::make_shared<FakeAddOn>();
    std::vector<bool> shown;
    execution::runServices().setMainWindowShown = [&](bool on) { shown.push_back(on); };
    qelNode* n = addOn({});
    if (!c.infoFile) fs::remove(n->getMyInfoFullPath());
    fake->runningPolls = 2;
    EXPECT_TRUE(execution::addOnRun::runAddOnActiveX(*n, c.setPar, false));
    const auto& calls = fake->calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "run") + std::count(calls.begin(), calls.end(), "Show"), 1);
    EXPECT_NE(std::find(calls.begin(), calls.end(), c.member), calls.end()) << c.member;
    EXPECT_EQ(fake->polls, 3) << "the wait asks until the object is idle";
    // kind 64 hides the main window while its own window shows
    const std::vector<bool> expected =
        std::string(c.member) == "Show" ? std::vector<bool>{false, true} : std::vector<bool>{true};
    EXPECT_EQ(shown, expected);
  }
}

// A run made in the object's window (its OK) ends with the run's end line
// when the object's result says it was made; a window closed without a run
// says nothing.
TEST_F(AddOnRunTest, ARunInTheObjectsWindowIsToldAsItsEnd) {
  for (const bool made : {true, false}) {
    fake = std::make_shared<FakeAddOn>();
    fake->resultAnswer = made;
    messages.clear();
    qelNode* n = addOn({});
    EXPECT_EQ(execution::addOnRun::runAddOnActiveX(*n, true, false), made);
    EXPECT_EQ(messages, made ? std::vector<std::string>{"「A」の実行が終了しました。"} : std::vector<std::string>{})
        << made;
  }
}

// A parent without a result runs first, as a step of its child's run (a
// model's data node, both named after their files): the lines tell the one
// run the user asked for, its end once and at its end, whether the child
// runs at once or from its window.
TEST_F(AddOnRunTest, AParentsRunAsAStepOfItsChildsTellsNoStartNorEndOfItsOwn) {
  struct Case {
    int16_t flag;
    std::vector<std::string> told;
  };
  for (const Case& c : {Case{0, {"「diet」の実行が開始......", "「diet」の実行が終了しました。"}},
                        Case{1, {"「diet」の実行が終了しました。"}}}) {
    SCOPED_TRACE(c.flag);
    fake = std::make_shared<FakeAddOn>();
    qelNode* data = addOn({"o"}, "diet");
    qelNode* model = addOn({"r"}, "diet");
    ASSERT_TRUE(link(model, data));
    bindInputs(model, {{data, 1, 1}});
    fake->handles = {0};
    fake->onRun = [&] { writeFile(data->myNodeQdtPathName("o"), "data"); };
    writeFile(model->myNodeQdtPathName("r"), "solution");
    messages.clear();
    int16_t flag = c.flag;
    EXPECT_TRUE(execution::nodeRun::run(*model, flag));
    EXPECT_TRUE(data->HasResult());
    EXPECT_EQ(messages, c.told);
  }
}

TEST_F(AddOnRunTest, ChangedOutputsAreTakenAndTheChildrenRematched) {
  struct Case {
    std::vector<std::string> names;
    bool changed, formatChanged;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{"x", "y", "z"}, true, true, {"x", "y", "z"}},
      {{"a", "b"}, true, false, {"a", "b"}},      // same names: not a change
      {{"x", "y"}, false, false, {"a", "b"}},     // not said to change
  };
  for (const Case& c : cases) {
    fake = std::make_shared<FakeAddOn>();
    qelNode* n = addOn({"a", "b"});
    qelNode* child = make(10, "C");
    ASSERT_TRUE(link(child, n));
    fake->nOut = static_cast<int32_t>(c.names.size());
    fake->outNames = c.names;
    fake->changed = c.changed;
    fake->formatChanged = c.formatChanged;
    fake->resultAnswer = false;
    execution::addOnRun::runAddOnActiveX(*n, false, false);
    std::vector<std::string> outputs;
    for (int j = 1; j <= n->myIoMatchInfo->m_nOutput; ++j) outputs.push_back(n->myIoMatchInfo->getMyOutputName(j));
    EXPECT_EQ(outputs, c.expected);
  }
}

TEST_F(AddOnRunTest, ResultsComeFromHandlesOrFromTheFilesNamedAfterTheOutputs) {
  qelNode* n = addOn({"o1", "o2", "o3", "o4"});
  auto base = [&](const std::string& out) { return n->myNodeQdtPathName(out).substr(0, n->myNodeQdtPathName(out).size() - 4); };
  writeFile(base("o2") + ".ifo", "skipped");
  writeFile(base("o2") + ".csv", "text");
  writeFile(base("o3") + ".mod", "skipped");
  writeFile(base("o3") + ".zip", "other");
  writeFile(base("o4") + ".qdt", "sheet");
  server().sheets[7] = "sheet seven";
  fake->handles = {7, 0, 0, 0};

  ASSERT_TRUE(execution::addOnRun::runAddOnActiveX(*n, false, false));
  EXPECT_EQ(readFile(n->myNodeQdtPathName("o1")), "sheet seven");
  EXPECT_EQ(n->getMyResult(2)->getTxtPathName(), base("o2") + ".csv");
  EXPECT_EQ(n->getMyResult(3)->storedOtherPathName(), base("o3") + ".zip");
  EXPECT_EQ(n->getMyResult(4)->storedQdtPathName(), base("o4") + ".qdt");
}

// A result table the disk refuses fails the run: told once, in the node's
// one line with the reason, never by the table's file; the node keeps no
// result, and the object's sheets go from the data store.
TEST_F(AddOnRunTest, AResultTableTheDiskRefusesIsToldOnceByTheNodeAndNoResultIsKept) {
  qelNode* n = addOn({"o1", "o2"});
  n->name = "A";
  server().sheets[7] = "sheet seven";
  server().sheets[8] = "sheet eight";
  fake->handles = {7, 8};
  server().refuseWrites = ENOSPC;
  messages.clear();
  EXPECT_FALSE(execution::addOnRun::runAddOnActiveX(*n, false, false));
  // The object's run ended; taking its results failed.
  EXPECT_EQ(messages, (std::vector<std::string>{"「A」の実行が開始......", "「A」の実行が終了しました。",
                                                "A：出力ファイルの書き込みに失敗しました(ディスクに空きがありません)。"}));
  EXPECT_FALSE(n->getMyResult(1));
  EXPECT_FALSE(n->getMyResult(2));
  EXPECT_EQ(server().freed, (std::vector<int32_t>{7, 8}));
  EXPECT_FALSE(fs::exists(n->myNodeQdtPathName("o1")));
}

// A reopened add-on node (the spreadsheet link's road): its run, through the
// wrapper every node's run takes, hands the object the node's own table in
// the work folder, where the object writes it, and the node's result is
// that file; a menu command's object after the next reopen is handed the
// work folder's table too, holding the saved one.  The saved project stays
// as it was saved.
TEST_F(AddOnRunTest, AReopenedNodesObjectWritesItsTableIntoTheWorkFolderNotTheSavedProject) {
  reopenFromProject();
  qelNode* n = addOn({"book"});
  const std::string own = n->myNodeQdtPathName("book");
  savedData(own, "saved sheet");
  auto saved = projectFiles();
  fake->handles = {0};
  fake->onRun = [&] { writeFile(texts(fake->load[5]).at(0), "this run's sheet"); };
  EXPECT_TRUE(execution::runWholeOrNone(*n, [&] { return execution::addOnRun::runAddOnActiveX(*n, false, false); }));
  EXPECT_EQ(projectFiles(), saved);
  EXPECT_EQ(readFile(own), "this run's sheet");
  ASSERT_NE(n->getMyResult(1), nullptr);
  EXPECT_EQ(n->getMyResult(1)->storedQdtPathName(), own);

  savedData(own, "saved again");
  saved = projectFiles();
  int32_t nIn = 0, nOut = 0;
  std::vector<std::string> inputs, outputs;
  std::vector<int32_t> inputDsp, outputDsp;
  std::string info;
  ASSERT_TRUE(execution::addOnRun::addOnActiveXLoadObjInfos(*n, nIn, inputs, inputDsp, nOut, outputs, outputDsp, info,
                                                            false, {}));
  EXPECT_EQ(outputs.at(0), own);
  EXPECT_EQ(readFile(own), "saved again");
  EXPECT_EQ(projectFiles(), saved);
}

TEST_F(AddOnRunTest, AnOutputWithoutAFileMakesTheNodeForgetItsResults) {
  qelNode* n = addOn({"o1", "o2"});
  giveResults(n);
  fs::remove(n->myNodeQdtPathName("o2"));
  fake->handles = {0, 0};
  EXPECT_FALSE(execution::addOnRun::runAddOnActiveX(*n, false, false));
  EXPECT_FALSE(forgotten.empty());
  EXPECT_EQ(forgotten.front().first, n->key());
  EXPECT_EQ(fake->calls.back(), "disconnection");
}

TEST_F(AddOnRunTest, FailuresLeaveThePreviousResults) {
  // loadObject refused, a second run while the first works, a missing object
  qelNode* n = addOn({"o1"});
  giveResults(n);
  const auto before = n->getMyResult(1);
  fake->loadAnswer = false;
  EXPECT_FALSE(execution::addOnRun::runAddOnActiveX(*n, false, false));
  EXPECT_EQ(messages.back(), "「A」のパラメータ初期設定が失敗しました");
  EXPECT_EQ(fake->calls.back(), "disconnection");
  EXPECT_EQ(n->getMyResult(1), before);

  fake->loadAnswer = true;
  fake->handles = {0};
  bool second = true;
  fake->onRun = [&] { second = execution::addOnRun::runAddOnActiveX(*n, false, false); };
  EXPECT_TRUE(execution::addOnRun::runAddOnActiveX(*n, false, false));
  EXPECT_FALSE(second);
  EXPECT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "loadObject"), 2) << "the second run made no call";

  n->myIoMatchInfo->activeX_objectName = "No.SuchAddOn";
  EXPECT_FALSE(execution::addOnRun::runAddOnActiveX(*n, false, false));
  EXPECT_EQ(messages.back(), "Add-On Object（ \"No.SuchAddOn\" ）が見つかりません");
}

TEST_F(AddOnRunTest, ARunTheObjectAnswersFalseIsAFailedRun) {
  struct Case {
    Variant answer;
    bool ok;
    const char* lastLine;
  };
  for (const Case& c : {Case{Variant(false), false, "[A] の実行に失敗しました。"},
                        Case{Variant(true), true, "「A」の実行が終了しました。"}}) {
    fake = std::make_shared<FakeAddOn>();
    qelNode* n = addOn({"o1"});
    giveResults(n);
    const auto before = n->getMyResult(1);
    fake->runAnswer = c.answer;
    fake->handles = {0};
    messages.clear();
    EXPECT_EQ(execution::addOnRun::runAddOnActiveX(*n, false, false), c.ok);
    EXPECT_EQ(messages, (std::vector<std::string>{"「A」の実行が開始......", c.lastLine}));
    EXPECT_EQ(fake->calls.back(), "disconnection");
    if (!c.ok) {
      EXPECT_EQ(n->getMyResult(1), before) << "a failed run keeps the former results";
      EXPECT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "getResult"), 0);
    }
    // The slot is free again: the next run reaches the object.
    fake->runAnswer = Variant();
    EXPECT_TRUE(execution::addOnRun::runAddOnActiveX(*n, false, false));
  }
}

// The workbench's Stop (its progress window's, or the one the workbench's
// end presses) while the object runs or shows its window: the wait ends
// without a result asked for, what the object left in its output files is
// forgotten, and the run is told as stopped.  (The object's server, which
// the Stop ends, is this process here.)
TEST_F(AddOnRunTest, StopInTheProgressWindowEndsTheRunWithoutAResult) {
  for (const bool setPar : {false, true}) {
    SCOPED_TRACE(setPar ? "Show" : "run");
    fake = std::make_shared<FakeAddOn>();
    fake->runningPolls = 1000000;  // at work until stopped
    fake->handles = {0};
    std::string caption;
    execution::runServices().runStoppable = [&](const std::string& title, const std::function<void()>& work,
                                                 const std::function<void()>& stop) {
      caption = title;
      QTimer::singleShot(0, stop);  // pressed once the wait serves events
      work();
    };
    qelNode* n = addOn({"o1"});
    writeFile(n->myNodeQdtPathName("o1"), "made");
    messages.clear();
    EXPECT_FALSE(execution::addOnRun::runAddOnActiveX(*n, setPar, false));
    EXPECT_EQ(caption, "A");
    EXPECT_EQ(messages.back(), "「A」の実行が中止されました。");
    const auto& calls = fake->calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), setPar ? "Show" : "run"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "getResult"), 0);
    EXPECT_EQ(calls.back(), "disconnection");
    ASSERT_FALSE(forgotten.empty());
    EXPECT_EQ(forgotten.back(), std::make_pair(int(n->key()), false));
    forgotten.clear();
  }
}

TEST_F(AddOnRunTest, AnObjectThatDiesEndsTheWaitAtOnce) {
  qelNode* n = addOn({});
  fake->runningPolls = 1000000;
  fake->dieWhileRunning = true;
  EXPECT_TRUE(execution::addOnRun::runAddOnActiveX(*n, false, false));
  EXPECT_EQ(fake->polls, 1);
}

TEST_F(AddOnRunTest, ChangedOptimisationModelsForgetTheirResultsUpTheFlow) {
  auto zelto = std::make_shared<FakeAddOn>();
  automation::registerClass("ZeltoTest.clsStart", [&] { return zelto; });
  qelNode* z1 = addOn({"o"}, "Z1");
  qelNode* z2 = addOn({"o"}, "Z2");
  for (qelNode* z : {z1, z2}) {
    z->myIoMatchInfo->activeX_objectName = "ZeltoTest.clsStart";
    giveResults(z);
  }
  ASSERT_TRUE(link(z2, z1));
  bindInputs(z2, {{z1, 1, 1}});
  zelto->changedModel = true;
  execution::runServices().checkHasChangedForAddOnActiveX(*z2);
  std::vector<int> keys;
  for (const auto& [key, alsoPar] : forgotten) keys.push_back(key);
  EXPECT_NE(std::find(keys.begin(), keys.end(), z1->key()), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), z2->key()), keys.end());
  const Args& a = zelto->load;
  EXPECT_EQ(a[1].toLong(), 1);
  EXPECT_EQ(texts(a[2]), std::vector<std::string>(8));
  EXPECT_EQ(longs(a[3]), std::vector<int32_t>(3, 0));
  automation::unregisterClass("ZeltoTest.clsStart");
}

TEST_F(AddOnRunTest, TheObjectViewIsKeptOnceAndTheMenuComesFromTheObject) {
  qelNode* p = make(10, "P");
  giveResults(p);
  qelNode* n = addOn({"o"});
  ASSERT_TRUE(link(n, p));
  bindInputs(n, {{p, 1, 1}});
  EXPECT_TRUE(execution::addOnRun::runAddOnActiveX(*n, false, true));
  EXPECT_EQ(fake->calls.back(), "View");
  EXPECT_TRUE(execution::addOnRun::hasViewObject(*n));
  // a second view while the first is open: the new object goes at once
  EXPECT_TRUE(execution::addOnRun::runAddOnActiveX(*n, false, true));
  EXPECT_EQ(fake->calls.back(), "disconnection");
  EXPECT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "View"), 1);
  n->close_view_object(false);
  EXPECT_FALSE(execution::addOnRun::hasViewObject(*n)) << "released by the node";
  // without a parent result there is no view
  fs::remove(p->myNodeQdtPathName1());
  p->clearResultData();
  ASSERT_FALSE(p->HasResult());
  EXPECT_FALSE(execution::addOnRun::runAddOnActiveX(*n, false, true));
  EXPECT_EQ(messages.back(), "オブジェクトビュー：親アイコンの結果を取得できませんでした");

  int32_t count = 0;
  std::vector<std::string> captions;
  bool hasViewer = false, enableSet = false;
  std::vector<bool> enable;
  EXPECT_TRUE(execution::addOnRun::additionalMenu(*n, count, captions, hasViewer, enableSet, enable));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(captions, (std::vector<std::string>{"再計算", "書き出し"}));
  EXPECT_TRUE(hasViewer);
  EXPECT_TRUE(enableSet);
  EXPECT_EQ(enable, (std::vector<bool>{true, false, true}));
}

}  // namespace
