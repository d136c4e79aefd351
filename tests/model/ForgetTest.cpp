// Forgetting results: result files go, info files, companions and
// definitions stay, and no file of another node is touched.
#include <gtest/gtest.h>

#include <filesystem>

#include "ResultTestSupport.h"
#include "model/NodeIOData.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

class ForgetTest : public ResultFixture {
 protected:
  void SetUp() override {
    ResultFixture::SetUp();
    nodeServices().forgetResult = nullptr;  // the nodes' own forgetting
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(work)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  void touch(std::initializer_list<const char*> names) {
    for (const char* n : names) writeFile(path(n), std::string("content of ") + n);
  }
  // A node with key 1 and output "out" whose result is its qdt file.
  qelNode* nodeWithResult(int32_t kind) {
    qelNode* n = makeWithOutputs(kind, {"out"});
    giveResult(n);
    return n;
  }
  // The node's first output gets its qdt file as result.
  void giveResult(qelNode* n) {
    const std::string qdt = n->myNodeQdtPathName1();
    writeFile(qdt, "sheet");
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(qdt);
    n->setMyResult(1, r);
  }
  static bool holds(const qelNode* n) { return n->getMyResult(1) != nullptr; }
};

TEST_F(ForgetTest, KeepsInfoAndCompanionFilesAndLeavesOtherNodesAlone) {
  qelNode* n = nodeWithResult(10);
  n->pathName = "/somewhere/data.csv";
  touch({"qelNode1.out.qdt", "qelNode1.out.txt", "qelNode1.out.ifo", "qelNode1.pre", "qelNode1.atr",
         "qelNode1.out.ifo.elm1", "qelNode1.for.reporting", "qelNode1.sgr", "qelNode1.par", "qelNode1.out.mod",
         "qelNode10.out.qdt", "qelNode10.out.ifo", "qelNode10.pre"});
  fs::create_directories(path("qelNodeFolder1"));
  fs::create_directories(path("qelNode1.zelto"));
  writeFile(path("qelNode1.zelto/model.sbm"), "m");

  n->funForgetResult(false, false);
  // The settings a node's program keeps in its ".par" (the decision tree's)
  // stay as its info file does; its model goes with the other results.
  EXPECT_EQ(files(), (std::vector<std::string>{"qelNode1.atr", "qelNode1.for.reporting", "qelNode1.out.ifo",
                                               "qelNode1.out.ifo.elm1", "qelNode1.par", "qelNode1.pre",
                                               "qelNode1.zelto",
                                               "qelNode10.out.ifo", "qelNode10.out.qdt", "qelNode10.pre"}));
  EXPECT_EQ(readFile(path("qelNode1.out.ifo")), "content of qelNode1.out.ifo");
  EXPECT_EQ(readFile(path("qelNode10.out.qdt")), "content of qelNode10.out.qdt");
  EXPECT_FALSE(holds(n));
  EXPECT_EQ(n->pathName, "");
  ASSERT_FALSE(flow.resultMarks.empty());
  EXPECT_EQ(flow.resultMarks.back(), std::make_tuple(1, false, std::string("N1")));
  EXPECT_TRUE(fs::is_empty(initGS::systemTemp)) << "the keeping folder is removed";
}

TEST_F(ForgetTest, WithParametersOnlyDefinitionsRemain) {
  qelNode* n = nodeWithResult(34);  // a script node keeps its ".edf"
  touch({"qelNode1.out.qdt", "qelNode1.out.ifo", "qelNode1.pre", "qelNode1.actInfo", "qelNode1.par",
         "qelNode1.edf", "qelNode1.mio", "qelNode10.out.ifo"});
  n->funForgetResult(true, false);
  EXPECT_EQ(files(), (std::vector<std::string>{"qelNode1.edf", "qelNode1.mio", "qelNode10.out.ifo"}));
}

TEST_F(ForgetTest, GraphSheetsAreKeptOnlyByTheGraphSheetKind) {
  qelNode* n = nodeWithResult(2);
  touch({"qelNode1.out.qdt", "qelNode1.sgr", "qelNode1.graphResult1.bmp"});
  n->funForgetResult(false, false);
  EXPECT_EQ(files(), std::vector<std::string>{"qelNode1.sgr"});
}

TEST_F(ForgetTest, NotForgetKeepsEverything) {
  qelNode* n = nodeWithResult(10);
  n->notForget = true;
  touch({"qelNode1.out.qdt"});
  n->funForgetResult(true, false);
  EXPECT_EQ(files(), std::vector<std::string>{"qelNode1.out.qdt"});
  EXPECT_TRUE(holds(n));
}

TEST_F(ForgetTest, NodeWithoutResultStopsThereButDropsParametersWhenAsked) {
  qelNode* src = make(61, "src");
  qelNode* n = makeWithOutputs(10, {"out"});
  qelNode* child = makeWithOutputs(10, {"o"});
  ASSERT_TRUE(link(n, src));
  ASSERT_TRUE(link(child, n));
  giveResult(child);
  touch({"qelNode2.pre", "qelNode2.edf"});
  n->funForgetResult(false, false);
  EXPECT_TRUE(holds(child)) << "a node without result keeps files as results: children untouched";
  n->funForgetResult(true, false);
  EXPECT_EQ(files(), (std::vector<std::string>{"qelNode2.edf", "qelNode3.o.qdt"}));
  // Kept in memory only: the forgetting goes on to the children.
  n->saveResultToQdt = false;
  n->funForgetResult(false, false);
  EXPECT_FALSE(holds(child));
  EXPECT_EQ(files(), std::vector<std::string>{"qelNode2.edf"});
}

TEST_F(ForgetTest, ClimbingStopsAtDataParents) {
  qelNode* src = make(61, "src");
  qelNode* mid = makeWithOutputs(10, {"out"});
  qelNode* low = makeWithOutputs(10, {"out"});
  ASSERT_TRUE(link(mid, src));
  ASSERT_TRUE(link(low, mid));
  // Parents are all data nodes: the node forgets itself (and its children).
  giveResult(mid);
  giveResult(low);
  mid->funForgetResult(false, true);
  EXPECT_FALSE(holds(mid));
  EXPECT_FALSE(holds(low));
  // From below: the parent's forgetting reaches the node through its children.
  giveResult(mid);
  giveResult(low);
  low->funForgetResult(false, true);
  EXPECT_FALSE(holds(mid));
  EXPECT_FALSE(holds(low));
  // Forgetting only its own results leaves the children.
  giveResult(mid);
  giveResult(low);
  mid->funForgetMyResult(false);
  EXPECT_FALSE(holds(mid));
  EXPECT_TRUE(holds(low));
  EXPECT_TRUE(mid->forgetAllChildrenResult);
}

TEST_F(ForgetTest, ModuleOutputMakesTheModuleChildrenForget) {
  qelNode* module = makeWithOutputs(58, {"o"}, "module");
  qelNode* below = makeWithOutputs(10, {"out"});
  ASSERT_TRUE(link(below, module));
  giveResult(below);

  TestFlow sub;
  sub.workPath = work + "/qelNode1.module";
  fs::create_directories(sub.workPath);
  sub.moduleNode = module;
  qelNode output;
  output.setKey(40);
  output.capType = 57;
  output.setPrjFlow(&sub);
  output.myIoMatchInfo->setIOInfoOutput({"o"});
  giveResult(&output);
  output.funForgetResult(false, false);
  EXPECT_FALSE(holds(&output));
  EXPECT_FALSE(holds(below));
  EXPECT_NE(std::find_if(flow.resultMarks.begin(), flow.resultMarks.end(),
                         [&](const auto& m) { return std::get<0>(m) == module->key(); }),
            flow.resultMarks.end())
      << "the module icon's mark is refreshed";
}
