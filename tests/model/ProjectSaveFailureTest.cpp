// Saves on a misbehaving machine: a write refused by a file-size limit, a
// full disk or a read-only folder keeps the old project and says which file
// and why; a project whose folder went away while open is saved from what
// the workbench still holds and is reported incomplete.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "ProjectTestSupport.h"
#include "model/CapType.h"
#include "model/NodeIOData.h"
#include "model/SavedTables.h"
#include "model/WorkCopy.h"
#include "tests/support/SmallDisk.h"

namespace fs = std::filesystem;

namespace {

using ProjectSaveFailureTest = ProjectFixture;


struct Outcome {
  bool skipped = false;
  bool secondSaved = true;
  std::string lastMessage;
  int reopenedNodes = -1;
};

// In a child process: `before` done, a project of one node saved, a second
// node with data added, `harm` done, the project saved again; then the
// project as the disk holds it reopened.
Outcome saveInChild(ProjectFixture& f, const std::function<bool()>& before, const std::function<bool()>& harm) {
  const std::string out = f.root + "/outcome.txt";
  fs::remove(out);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!before()) {
      std::ofstream(out) << "skip\n";
      _exit(0);
    }
    std::ostringstream o;
    {
      auto flow = f.newFlow();
      f.add(*flow, nodekind::DataFile, "D");
      f.writeFile(flow->getWorkPath() + "/qelNode1.out.qdt", "small data");
      if (!flow->mnuPrjFlowSave(false)) _exit(3);
      f.add(*flow, nodekind::Filtering, "F");
      f.writeFile(flow->getWorkPath() + "/qelNode2.par", std::string(256 * 1024, 'p'));
      f.writeFile(flow->getWorkPath() + "/qelNode2.out.qdt", std::string(2 * 1024 * 1024, 'q'));
      flow->EditFLG = true;
      if (!harm()) _exit(4);
      o << flow->mnuPrjFlowSave(true) << "\n" << (f.messages.empty() ? "" : f.messages.back()) << "\n";
      flow->tearDown();
    }
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &none);
    auto reopened = f.openFlow("プロジェクト\\Project1.pr0");
    o << reopened->getNumOfQelNode() << "\n";
    std::ofstream(out) << o.str();
    _exit(0);
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child died";
  std::ifstream in(out);
  std::string saved, nodes;
  Outcome r;
  std::getline(in, saved);
  if (saved == "skip") return r.skipped = true, r;
  std::getline(in, r.lastMessage);
  std::getline(in, nodes);
  r.secondSaved = saved == "1";
  r.reopenedNodes = nodes.empty() ? -1 : std::stoi(nodes);
  return r;
}

}  // namespace

TEST_F(ProjectSaveFailureTest, AWriteThatFailsKeepsTheOldProjectAndSaysWhichFileAndWhy) {
  const std::string projects = root + "/プロジェクト";
  const auto nothing = [] { return true; };
  // In the child that saves: its mount ends with it.
  const auto smallDisk = [&] { return testsupport::mountSmallDisk(projects, "1m"); };
  struct Case {
    const char* what;
    std::function<bool()> before, harm;
    std::string file, reason;
  } cases[] = {
      {"a file-size limit", nothing,
       [] {
         ::signal(SIGXFSZ, SIG_IGN);
         const rlimit cap{64 * 1024, RLIM_INFINITY};
         return ::setrlimit(RLIMIT_FSIZE, &cap) == 0;
       },
       "Project1.pr0/qelNode2.par", "ファイルが大きすぎます"},
      // 2 MB of new data on a 1 MB file system.
      {"a full disk", smallDisk, nothing, "Project1.pr0/qelNode2.out.qdt", "ディスクに空きがありません"},
      {"a read-only folder", smallDisk,
       [&] { return ::mount(nullptr, projects.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; },
       "Project1.pr0", "書き込みの権限がありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(projects);
    fs::create_directories(projects);
    const Outcome o = saveInChild(*this, c.before, c.harm);
    if (o.skipped) {
      std::printf("%s: skipped, this machine gives no private mount\n", c.what);
      continue;
    }
    EXPECT_FALSE(o.secondSaved);
    EXPECT_NE(o.lastMessage.find("プロジェクト(プロジェクト\\Project1.pr0)を保存できませんでした。"), std::string::npos)
        << o.lastMessage;
    EXPECT_NE(o.lastMessage.find(c.file + "に書き込めません(" + c.reason + ")"), std::string::npos) << o.lastMessage;
    EXPECT_EQ(o.reopenedNodes, 1) << "the project as it was before the failed save";
  }
}

TEST_F(ProjectSaveFailureTest, AProjectWhoseFolderWentAwayIsSavedFromWhatIsLeftAndReportedIncomplete) {
  {
    auto flow = newFlow();
    add(*flow, nodekind::DataFile, "D");
    writeFile(flow->getWorkPath() + "/qelNode1.out.qdt", "stored data");
    ASSERT_TRUE(flow->mnuPrjFlowSave(false));
    flow->tearDown();
  }
  auto flow = openFlow("プロジェクト\\Project1.pr0");
  ASSERT_EQ(fs::file_size(flow->getWorkPath() + "/qelNode1.out.qdt"), 0u);  // kept in the project folder
  add(*flow, nodekind::Filtering, "F");
  writeFile(flow->getWorkPath() + "/qelNode2.out.qdt", "new data");
  flow->EditFLG = true;
  fs::remove_all(flow->getPrjPath());
  // Saved as a new project under the name the user gives, the same one.
  projectServices().askProjectPath = [](const std::string&, const std::string&, const std::string&,
                                        std::string& folder, std::string& name) {
    folder = "プロジェクト";
    name = "Project1";
    return true;
  };
  messages.clear();
  EXPECT_FALSE(flow->mnuPrjFlowSaveCommon(true));
  EXPECT_EQ(messages, std::vector<std::string>{"プロジェクト(プロジェクト\\Project1.pr0)の保存は不完全です。"
                                               "次のファイルはもう存在しないため保存されていません: qelNode1.out.qdt"});
  EXPECT_TRUE(flow->EditFLG);
  const std::string folder = projectFolder("プロジェクト\\Project1.pr0");
  EXPECT_EQ(readFile(folder + "/qelNode2.out.qdt"), "new data");
  EXPECT_FALSE(fs::exists(folder + "/qelNode1.out.qdt")) << "no empty stand-in is saved as data";
  flow->tearDown();
  auto reopened = openFlow("プロジェクト\\Project1.pr0");
  EXPECT_EQ(reopened->getNumOfQelNode(), 2);
}

namespace {

// A saved project of two nodes whose results are tables ("qelNode<key>.out.qdt").
void saveTwoResults(ProjectFixture& f) {
  auto flow = f.newFlow();
  for (const char* caption : {"data", "t600"}) {
    qelNode* n = f.add(*flow, nodekind::Filtering, caption);
    n->myIoMatchInfo->setIOInfoOutput({"out"});
    const std::string table = n->myNodeQdtPathName1();
    f.writeFile(table, std::string("table of ") + caption);
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(table);
    n->setMyResult(1, r);
  }
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  flow->tearDown();
}

}  // namespace

// The open project's folder removed, then saved: a node whose table went with
// it is saved without its result, told with the project's file, and the next
// opening has nothing to tell.
TEST_F(ProjectSaveFailureTest, ASaveKeepsNoResultWhoseTableWentAway) {
  ASSERT_NO_FATAL_FAILURE(saveTwoResults(*this));
  auto flow = openFlow("プロジェクト\\Project1.pr0");
  const std::string folder = flow->getPrjPath();
  // The first node ran again in this session: its table is the work folder's.
  writeFile(flow->getQelNode(1)->myNodeQdtPathName1(), "table of data, again");
  fs::remove_all(folder);
  projectServices().askProjectPath = [](const std::string&, const std::string&, const std::string&,
                                        std::string& where, std::string& name) {
    where = "プロジェクト";
    name = "Project1";
    return true;
  };
  messages.clear();
  EXPECT_TRUE(flow->mnuPrjFlowSaveCommon(true));
  EXPECT_EQ(messages, (std::vector<std::string>{"「t600」を結果なしで保存します：「" + folder +
                                                    "/qelNode2.out.qdt」がありません。",
                                                "プロジェクト(Project1.pr0)が「プロジェクト」に保存されました。"}));
  EXPECT_NE(flow->getQelNode(1)->getMyResult(1), nullptr);
  EXPECT_EQ(flow->getQelNode(2)->getMyResult(1), nullptr);
  flow->tearDown();
  messages.clear();
  auto reopened = openFlow("プロジェクト\\Project1.pr0");
  EXPECT_NE(reopened->getQelNode(1)->getMyResult(1), nullptr);
  EXPECT_EQ(reopened->getQelNode(2)->getMyResult(1), nullptr);
  EXPECT_EQ(readFile(folder + "/qelNode1.out.qdt"), "table of data, again");
  EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
}

// A saved table that is gone or cut to nothing is named at the opening by
// the project's own file, one line a node.
TEST_F(ProjectSaveFailureTest, TheOpeningNamesASavedTableGoneOrEmpty) {
  ASSERT_NO_FATAL_FAILURE(saveTwoResults(*this));
  const std::string folder = projectFolder("プロジェクト\\Project1.pr0");
  struct Case {
    const char* what;
    std::function<void()> harm;
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {"whole", [] {}, {}},
      {"cut to nothing", [&] { writeFile(folder + "/qelNode2.out.qdt", ""); },
       {"「t600」の結果を開けません：「" + folder + "/qelNode2.out.qdt」のサイズが０です。"}},
      {"gone", [&] { fs::remove(folder + "/qelNode2.out.qdt"); },
       {"「t600」の結果を開けません：「" + folder + "/qelNode2.out.qdt」がありません。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.harm();
    messages.clear();
    auto flow = openFlow("プロジェクト\\Project1.pr0");
    EXPECT_EQ(messages, c.told);
    flow->tearDown();
  }
}

namespace {

// A flow whose icons look at their nodes' results when the project opens,
// as the window's do: a result whose table is not there forgets its path.
class IconFlow : public ProjectFlow {
 public:
  void loadProjectIcon() override {
    for (int k = 1; getProject() && k <= getProject()->nNode(); ++k) getProject()->getNode(k)->HasResult();
  }
};

// A node with a table for each output, as its run leaves it.
qelNode* nodeWithTables(ProjectFixture& f, ProjectFlow& flow, const std::string& caption,
                        const std::vector<std::string>& outputs) {
  qelNode* n = f.add(flow, nodekind::Filtering, caption);
  n->myIoMatchInfo->setIOInfoOutput(outputs);
  for (size_t i = 0; i < outputs.size(); ++i) {
    const std::string table = n->myNodeQdtPathName(outputs[i]);
    f.writeFile(table, "table " + outputs[i]);
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(table);
    n->setMyResult(static_cast<int>(i) + 1, r);
  }
  return n;
}

}  // namespace

// A saved table gone or cut to nothing, the node's only one or one of
// several: the opening names it by the project's file, also when the icons
// have looked at the results, and the first use of the node's result (a
// child's run taking its inputs, the data view) names it alike and takes
// nothing.
TEST_F(ProjectSaveFailureTest, ALostTableIsNamedAtTheOpeningAndAtTheFirstUse) {
  struct Case {
    const char* what;
    std::vector<std::string> outputs;
    std::string table;  // the output whose table is harmed
    bool emptied;       // cut to nothing; otherwise gone
  };
  const Case cases[] = {
      {"the only table gone", {"out"}, "out", false},
      {"the only table emptied", {"out"}, "out", true},
      {"one of two gone", {"学習用", "テスト用"}, "テスト用", false},
      {"one of two emptied", {"学習用", "テスト用"}, "学習用", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root + "/プロジェクト");
    fs::create_directories(root + "/プロジェクト");
    {
      auto flow = newFlow();
      qelNode* parent = nodeWithTables(*this, *flow, "フィルタ", c.outputs);
      qelNode* child = add(*flow, nodekind::Filtering, "抽出");
      bool matching = true;
      ASSERT_TRUE(child->putMe(parent, qelNode::emptyNode(), matching));
      // The child reads the parent's first output.
      child->myIoMatchInfo->setIOInfoInput({"in"});
      child->myIoMatchInfo->bindInput(1, parent, 1, 1);
      child->myIoMatchInfo->set_machingFixedFlg(true);
      ASSERT_TRUE(flow->mnuPrjFlowSave(false));
      flow->tearDown();
    }
    const std::string folder = projectFolder("プロジェクト\\Project1.pr0");
    const std::string stored = folder + "/qelNode1." + c.table + ".qdt";
    ASSERT_TRUE(fs::exists(stored));
    if (c.emptied)
      writeFile(stored, "");
    else
      fs::remove(stored);
    const std::string told =
        "「フィルタ」の結果を開けません：「" + stored + (c.emptied ? "」のサイズが０です。" : "」がありません。");

    messages.clear();
    IconFlow flow;
    flow.setWorkPath(root + "/Work_" + std::to_string(++workCount));
    ASSERT_TRUE(flow.mnuPrjFlowOpen("プロジェクト\\Project1.pr0"));
    EXPECT_EQ(messages, std::vector<std::string>{told});
    qelNode* parent = flow.getQelNode(1);
    qelNode* child = flow.getQelNode(2);
    ASSERT_EQ(child->getParent(1), parent);
    for (const char* use : {"a child's run", "again"}) {
      SCOPED_TRACE(use);
      messages.clear();
      EXPECT_FALSE(workcopy::takeSavedDataIntoWork(*child));
      EXPECT_EQ(messages, std::vector<std::string>{told});
    }
    EXPECT_EQ(savedtables::lostLine(*parent, savedtables::lostTablesOf(*parent)), told);
    EXPECT_EQ(c.emptied, fs::exists(stored)) << "nothing of the project changes";
    flow.tearDown();
  }
}
