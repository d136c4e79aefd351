// Text-processing chains: the run description file, the object calls and
// the text results the chain's nodes take afterwards.  The text-processing
// object is delivered apart; a recording stand-in takes its ProgID here.
#include <gtest/gtest.h>

#include <filesystem>

#include "RunFixture.h"
#include "execution/NodeRun.h"
#include "execution/TextProcRun.h"
#include "model/NodeIOData.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

namespace {

// Drives a text-processing chain against an in-process automation object that records each call.
// SetUp registers one such object per test under the gate name, and chain() builds a data node
// feeding three text nodes in a row. A run writes its description beside the last node's info file
// and then calls the object, whose onRun hook can write the text files a real run would leave. The
// tests then compare that file, the recorded calls and the results set on the nodes.
constexpr const char* kProgId = "kbxAddOnPerlInterface.clsScriptStart";
// Add-on objects of the "kbxAddOn" family are made through this gate.
constexpr const char* kGate = "prjAddOnGate.clsStart";

class FakeTextProc : public automation::Dispatch {
 public:
  std::vector<std::string> calls;
  // Empty until the matching call arrives, and overwritten by a later one, so they are read only
  // after a run.
  Args captions, load;
  bool answer = true;
  std::function<void()> onRun;
  FakeTextProc() {
    // The names are string literals, so the pointer each lambda captures stays valid for the
    // object's whole life.
    for (const char* m : {"setExternalEditor", "setIsCalledByBatch", "setShowMeTopMostDefault", "setMsgWindow",
                          "setIsStandAlone", "disconnection", "initSet"})
      method(m, [this, m](Args&) {
        calls.push_back(m);
        return Variant();
      });
    for (const char* p : {"dllRunNode", "infoObject"})
      property(p, [] { return Variant(); }, [this, p](const Variant&) { calls.push_back(p); });
    method("setInputCaptionName", [this](Args& a) {
      calls.push_back("setInputCaptionName");
      captions = a;
      return Variant();
    });
    method("loadObject", [this](Args& a) {
      calls.push_back("loadObject");
      load = a;
      return Variant(true);
    });
    for (const char* m : {"run", "Show"})
      method(m, [this, m](Args&) {
        calls.push_back(m);
        // The hook fires before the call returns, so files it writes are already there when the
        // runner looks for results.
        if (onRun) onRun();
        return Variant(answer);
      });
  }
};

class TextProcRunTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    fake = std::make_shared<FakeTextProc>();
    // The factory hands out the same object every time, so calls from several runs in one test
    // pile up in one list.
    automation::registerClass(kGate, [this] { return fake; });
  }
  void TearDown() override {
    // The factory captures the fixture, so it must go before the fixture does. The last test has
    // already unregistered the name by then, so a second removal has to be harmless.
    automation::unregisterClass(kGate);
    RunFixture::TearDown();
  }
  qelNode* textNode(const std::string& caption) {
    qelNode* n = makeWithOutputs(64, {"out"}, caption);
    n->myIoMatchInfo->activeX_objectName = kProgId;
    n->myIoMatchInfo->setIOInfoInput({"in"});
    return n;
  }
  // data D -> T1 -> T2 -> T3
  void chain() {
    // Creation order gives the keys the tests expect: D is 1, T1 is 2, T2 is 3 and T3 is 4.
    d = makeWithOutputs(61, {"data"}, "D");
    t1 = textNode("T1");
    t2 = textNode("T2");
    t3 = textNode("T3");
    qelNode* parent = d;
    for (qelNode* t : {t1, t2, t3}) {
      ASSERT_TRUE(link(t, parent));
      bindInputs(t, {{parent, 1, 1}});
      parent = t;
    }
  }
  std::shared_ptr<FakeTextProc> fake;
  qelNode *d = nullptr, *t1 = nullptr, *t2 = nullptr, *t3 = nullptr;
};

TEST_F(TextProcRunTest, AChainOfThreeDescribesFourNodesAndThreeLinks) {
  chain();
  // Set only here, where the run enters through nodeRun::run; the other tests call runPerlTextProc
  // directly.
  t3->name = "text.perl";
  int16_t flag = 0;
  ASSERT_TRUE(execution::nodeRun::run(*t3, flag));
  const std::string file = t3->getMyInfoFullPath() + ".added.txt";
  auto txt = [&](qelNode* n) { return n->myNodeTextPathName(n->myIoMatchInfo->getMyOutputName(1)); };
  // Nodes and links are listed from the run node upward. A link gives the parent's key, the
  // child's key and the parent's text file: 3,4 is T2 feeding T3.
  EXPECT_EQ(readFile(file),
            "##AddedPerlTextProcRunInfo\r\n"
            "function=perl\r\n"
                "key=4\r\nicon_name=T3\r\nmemo=" + t3->memoN() + "\r\n"
                "NumNodeInfo=4\r\n"
                "nodeInfo1=T3,4,Proc," + t3->getMyInfoFullPath() + "\r\n"
                "nodeInfo2=T2,3,Proc," + t2->getMyInfoFullPath() + "\r\n"
                "nodeInfo3=T1,2,Proc," + t1->getMyInfoFullPath() + "\r\n"
                "nodeInfo4=D,1,Data," + d->getMyInfoFullPath() + "\r\n"
                "NumLinkInfo=3\r\n"
                "linkInfo1=3,4," + txt(t2) + "\r\n"
                "linkInfo2=2,3," + txt(t1) + "\r\n"
                "linkInfo3=1,2," + txt(d) + "\r\n"
                "doCopyResult2Qdt=False\r\n");
  // the chain runs before its parents: none of them ran
  EXPECT_TRUE(runs.empty());
  EXPECT_NE(std::find(fake->calls.begin(), fake->calls.end(), "run"), fake->calls.end());
  EXPECT_EQ(fake->captions[0].toLong(), 1);
  EXPECT_EQ(fake->captions[1].toString(), "T3");
  EXPECT_EQ(fake->load[1].toLong(), 0);
  // Both arrays hold 101 elements although the chain has four nodes and three links.
  EXPECT_EQ(fake->load[2].array().items.size(), 101u);
  EXPECT_EQ(fake->load[3].array().items.size(), 101u);
}

TEST_F(TextProcRunTest, NodesTakeTheTextFilesThatExistAndTheModuleOutputIsNoted) {
  chain();
  // With this child below T3 the description ends in doCopyResult2Qdt=True, where the bare chain
  // gives False.
  qelNode* out = make(57, "外部への出力");
  ASSERT_TRUE(link(out, t3));
  auto txt = [&](qelNode* n) { return n->myNodeTextPathName(n->myIoMatchInfo->getMyOutputName(1)); };
  fake->onRun = [&] {
    writeFile(txt(d), "d");
    writeFile(txt(t1), "1");
    writeFile(txt(t3), "3");  // T2 leaves nothing
  };
  flow.resultMarks.clear();
  EXPECT_TRUE(execution::textProc::runPerlTextProc(*t3, false));
  EXPECT_EQ(t1->getMyResult(1)->getTxtPathName(), txt(t1));
  EXPECT_EQ(t3->getMyResult(1)->getTxtPathName(), txt(t3));
  // A node whose file is absent still gets a result object, but with an empty path, so HasResult
  // is false. It is marked all the same, as key 3 below.
  ASSERT_NE(t2->getMyResult(1), nullptr);
  EXPECT_EQ(t2->getMyResult(1)->getTxtPathName(), "");
  EXPECT_FALSE(t2->HasResult());
  std::vector<int> marked;
  for (const auto& [key, has, comment] : flow.resultMarks) marked.push_back(key);
  EXPECT_EQ(marked, (std::vector<int>{1, 2, 3, 4})) << "the chain from the top down";
  const std::string text = readFile(t3->getMyInfoFullPath() + ".added.txt");
  EXPECT_NE(text.find("doCopyResult2Qdt=True\r\n"), std::string::npos);

  // The files from the first run remain, so only the object's answer can turn this run into a
  // failure.
  fake->answer = false;
  EXPECT_FALSE(execution::textProc::runPerlTextProc(*t3, true));
  // The object is released last even after a failed run. The list still holds the first run's
  // calls, so only its end speaks for this one.
  EXPECT_EQ(fake->calls.back(), "disconnection");
  EXPECT_NE(std::find(fake->calls.begin(), fake->calls.end(), "Show"), fake->calls.end());
}

TEST_F(TextProcRunTest, AnUnconnectedInputOrAMissingObjectRunsNothing) {
  chain();
  qelNode* loose = textNode("L");
  ASSERT_TRUE(link(loose, t1));
  loose->myIoMatchInfo->setIOInfoInput({"in1", "in2"});
  // Only the first of the two inputs is bound; in2 stays open and must stop the run before the
  // description file is written.
  loose->myIoMatchInfo->bindInput(1, t1, 1, 1);
  loose->myIoMatchInfo->set_machingFixedFlg(true);
  EXPECT_FALSE(execution::textProc::runPerlTextProc(*loose, false));
  EXPECT_EQ(messages.back(), "Error: アイコン(L) の入力が指定されていません。");
  EXPECT_FALSE(fs::exists(loose->getMyInfoFullPath() + ".added.txt"));
  EXPECT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "run"), 0);

  automation::unregisterClass(kGate);
  // T3's inputs are all bound, so the failure comes from the absent gate, yet the message names
  // the node's own ProgID.
  EXPECT_FALSE(execution::textProc::runPerlTextProc(*t3, false));
  EXPECT_EQ(messages.back(), "オブジェクト(kbxAddOnPerlInterface.clsScriptStart)を作成することができません");
}

}  // namespace
