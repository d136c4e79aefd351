// Saving projects: renumbering with the node files and module folders, data
// files kept in the project folder behind placeholders, and saves cut off
// by the death of the process.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "ProjectTestSupport.h"
#include "model/CapType.h"
#include "model/ProjectFolder.h"

namespace fs = std::filesystem;

namespace {

using ProjectSaveTest = ProjectFixture;
constexpr size_t kBig = 3 * 1024 * 1024;

// Project1: D(1) -> F(2), G(3), S(4) under D, M(5) a module whose
// sub-project holds one node; the export target is the module.
void makeFiveNodeProject(ProjectFixture& f) {
  auto flow = f.newFlow();
  qelProject& p = *flow->getProject();
  qelNode* d = f.add(*flow, nodekind::DataFile, "D");
  for (const char* c : {"F", "G", "S"}) {
    qelNode* n = f.add(*flow, nodekind::Filtering, c);
    ASSERT_TRUE(p.addAafterB(n->key(), d->key(), true));
  }
  qelNode* m = f.add(*flow, nodekind::Module, "M");
  p.setExternalTargetNode(m);
  const std::string work = flow->getWorkPath();
  f.writeFile(work + "/qelNode2.par", "two");
  f.writeFile(work + "/qelNode3.par", "three");
  f.writeBigFile(work + "/qelNode3.out.qdt", kBig, '3');
  f.writeFile(work + "/qelNode4.par", "four");
  f.writeFile(work + "/qelNode5.mio", "module io");
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  // The module's sub-project, saved as a project of its own.
  auto sub = f.newFlow();
  f.add(*sub, nodekind::Filtering, "Inner");
  sub->setPrjPath(flow->getPrjPath() + "/qelNode5.module");
  ASSERT_TRUE(sub->mnuPrjFlowSaveCore());
  flow->tearDown();
  sub->tearDown();
}

}  // namespace

TEST_F(ProjectSaveTest, RenumberingClosesHolesInBothFolders) {
  makeFiveNodeProject(*this);
  auto flow = openFlow("プロジェクト\\Project1.pr0");
  const std::string work = flow->getWorkPath();
  const std::string folder = flow->getPrjPath();
  ASSERT_EQ(flow->getNumOfQelNode(), 5);
  ProjectFlow* sub = ProjectFlow::subProjectOf(*flow->getQelNode(5));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->getNumOfQelNode(), 1);
  EXPECT_EQ(fs::file_size(work + "/qelNode3.out.qdt"), 0u);  // a placeholder

  qelProject& p = *flow->getProject();
  ASSERT_TRUE(p.removeNode(2));
  ASSERT_TRUE(p.removeNode(4));
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));

  EXPECT_EQ(p.nNode(), 3);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(p.getNode(k)->key(), k);
  EXPECT_EQ(p.getNode(2)->captionN(), "G");
  EXPECT_EQ(p.getNode(3)->captionN(), "M");
  for (const std::string& dir : {work, folder}) {
    EXPECT_EQ(readFile(dir + "/qelNode2.par"), "three") << dir;
    EXPECT_EQ(readFile(dir + "/qelNode3.mio"), "module io") << dir;
    EXPECT_TRUE(fs::is_directory(dir + "/qelNode3.module")) << dir;
    // (the files of removed nodes went to the undo folder with them)
    for (const char* gone : {"qelNode5.mio", "qelNode5.module", "qelNode3.par"})
      EXPECT_FALSE(fs::exists(dir + "/" + gone)) << dir << " " << gone;
  }
  EXPECT_EQ(fs::file_size(folder + "/qelNode2.out.qdt"), kBig);  // the moved node keeps its data
  EXPECT_EQ(fs::file_size(work + "/qelNode2.out.qdt"), 0u);
  EXPECT_TRUE(fs::exists(folder + "/qelNode3.module/projDefFile.txt"));
  EXPECT_EQ(sub->getWorkPath(), work + "/qelNode3.module");
  EXPECT_EQ(sub->getPrjPath(), folder + "/qelNode3.module");
  const std::string def = readFile(folder + "/projDefFile.txt");
  EXPECT_EQ(def.substr(0, 5), " 3 \r\n");
  EXPECT_NE(def.find("m_externalExcelTargetNodeKey =\r\n 3 \r\n"), std::string::npos);

  // and it opens again as saved, the module with its sub-project
  flow->tearDown();
  auto again = openFlow("プロジェクト\\Project1.pr0");
  ASSERT_EQ(again->getNumOfQelNode(), 3);
  EXPECT_EQ(again->getQelNode(2)->getParent(1), again->getQelNode(1));
  EXPECT_EQ(again->getProject()->getExternalTargetNode(), again->getQelNode(3));
  ProjectFlow* reopened = ProjectFlow::subProjectOf(*again->getQelNode(3));
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->getNumOfQelNode(), 1);
}

TEST_F(ProjectSaveTest, ACopyBetweenTwoSavesRenumbersWithoutLosingStoredData) {
  makeFiveNodeProject(*this);
  auto flow = openFlow("プロジェクト\\Project1.pr0");
  const std::string folder = flow->getPrjPath();
  const auto saved = names(folder);
  ASSERT_TRUE(flow->getProject()->removeNode(2));
  ASSERT_TRUE(flow->getProject()->removeNode(4));
  // The copy is whole and laid out as a saved project; the project folder
  // stays as it was.
  const std::string copy = root + "/copy";
  ASSERT_TRUE(flow->saveCopyTo(copy));
  EXPECT_EQ(names(folder), saved);
  EXPECT_EQ(fs::file_size(copy + "/qelNode2.out.qdt"), kBig);
  EXPECT_EQ(readFile(copy + "/qelNode2.par"), "three");
  EXPECT_EQ(readFile(copy + "/projDefFile.txt").substr(0, 5), " 3 \r\n");
  EXPECT_TRUE(fs::exists(copy + "/qelNode3.module/projDefFile.txt"));
  // The next save still finds the moved node's data under its old name.
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  EXPECT_EQ(fs::file_size(folder + "/qelNode2.out.qdt"), kBig);
  EXPECT_TRUE(fs::exists(folder + "/qelNode3.module/projDefFile.txt"));
  flow->tearDown();
  auto again = openFlow("プロジェクト\\Project1.pr0");
  EXPECT_EQ(again->getNumOfQelNode(), 3);
  ASSERT_NE(ProjectFlow::subProjectOf(*again->getQelNode(3)), nullptr);
}

TEST_F(ProjectSaveTest, APastedModuleNodeOpensItsSubProjectUnderItsNewKey) {
  makeFiveNodeProject(*this);
  auto flow = openFlow("プロジェクト\\Project1.pr0");
  const std::string work = flow->getWorkPath();
  const std::string copy = root + "/clipboard";
  fs::create_directories(copy);
  ASSERT_TRUE(flow->getQelNode(5)->dumpToFolder(copy));

  qelNode* pasted = add(*flow, nodekind::Filtering, "paste");
  const int16_t key = pasted->key();
  ASSERT_TRUE(pasted->restoreFromFolder(copy, key, true));
  EXPECT_EQ(pasted->capType, nodekind::Module);
  ProjectFlow* sub = ProjectFlow::subProjectOf(*pasted);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->getNumOfQelNode(), 1);
  const std::string folder = "qelNode" + std::to_string(key) + ".module";
  EXPECT_EQ(sub->getWorkPath(), work + "/" + folder);
  EXPECT_EQ(sub->getPrjPath(), flow->getPrjPath() + "/" + folder);
  EXPECT_EQ(sub->getModuleNode(), pasted);
  EXPECT_TRUE(fs::exists(work + "/" + folder + "/projDefFile.txt"));

  // saved and opened again, the pasted module keeps its sub-project
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  flow->tearDown();
  auto again = openFlow("プロジェクト\\Project1.pr0");
  ProjectFlow* reopened = ProjectFlow::subProjectOf(*again->getQelNode(key));
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->getNumOfQelNode(), 1);
}

TEST_F(ProjectSaveTest, DataStaysInTheProjectFolderBehindPlaceholders) {
  auto flow = newFlow();
  add(*flow, nodekind::DataFile, "D");
  writeBigFile(flow->getWorkPath() + "/qelNode1.out.qdt", kBig, 'x');
  writeFile(flow->getWorkPath() + "/_Data/part.txt", "kept");
  writeFile(flow->getWorkPath() + "/undoStackFolder/1/qelNode.txt", "undo");
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  const std::string folder = flow->getPrjPath();
  EXPECT_EQ(fs::file_size(folder + "/qelNode1.out.qdt"), kBig);
  EXPECT_EQ(fs::file_size(flow->getWorkPath() + "/qelNode1.out.qdt"), 0u);
  EXPECT_EQ(readFile(folder + "/_Data/part.txt"), "kept");
  EXPECT_FALSE(fs::exists(folder + "/undoStackFolder"));  // lives in the work folder only
  flow->tearDown();

  fs::create_directories(folder + "/qelNode9.module");
  auto open = openFlow("プロジェクト\\Project1.pr0");
  writeFile(folder + "/qelNode9.stale", "left by an earlier version");
  EXPECT_EQ(fs::file_size(open->getWorkPath() + "/qelNode1.out.qdt"), 0u);
  EXPECT_EQ(fs::file_size(folder + "/qelNode1.out.qdt"), kBig);
  EXPECT_FALSE(fs::exists(open->getWorkPath() + "/qelNode9.module"));  // sub-projects load themselves
  EXPECT_FALSE(fs::exists(root + "/temp/tempQdtFileDir/qelNode1.out.qdt"));
  // a second open empties nothing the first one relies on
  auto second = openFlow("プロジェクト\\Project1.pr0");
  EXPECT_EQ(fs::file_size(folder + "/qelNode1.out.qdt"), kBig);
  second->tearDown();

  ASSERT_TRUE(open->mnuPrjFlowSave(false));
  EXPECT_EQ(fs::file_size(folder + "/qelNode1.out.qdt"), kBig);
  EXPECT_EQ(readFile(folder + "/qelNode1.out.qdt"), std::string(kBig, 'x'));
  EXPECT_FALSE(fs::exists(folder + "/qelNode9.stale"));
  EXPECT_FALSE(fs::exists(folder + "/qelNode9.module"));
  EXPECT_EQ(names(fs::path(folder).parent_path().string()), std::vector<std::string>{"Project1.pr0/"});
}

TEST_F(ProjectSaveTest, ASaveCutOffAtAnyStepLeavesALoadableProject) {
  for (const char* stop : {"staged", "set-aside", "switched", "finished"}) {
    SCOPED_TRACE(stop);
    fs::remove_all(root + "/プロジェクト");
    fs::create_directories(root + "/プロジェクト");
    makeFiveNodeProject(*this);
    const std::string folder = projectFolder("プロジェクト\\Project1.pr0");
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      projectSaveStepHook() = [stop](const char* step) {
        if (std::string(step) == stop) _exit(42);
      };
      auto flow = openFlow("プロジェクト\\Project1.pr0");
      flow->getProject()->removeNode(2);
      flow->getProject()->removeNode(4);
      flow->mnuPrjFlowSave(false);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);

    auto flow = openFlow("プロジェクト\\Project1.pr0");
    const int n = flow->getNumOfQelNode();
    EXPECT_TRUE(n == 5 || n == 3) << n;
    const int module = n == 5 ? 5 : 3;
    const int moved = n == 5 ? 3 : 2;
    EXPECT_EQ(flow->getQelNode(module)->capType, nodekind::Module);
    ProjectFlow* sub = ProjectFlow::subProjectOf(*flow->getQelNode(module));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getNumOfQelNode(), 1);
    EXPECT_EQ(fs::file_size(folder + "/qelNode" + std::to_string(moved) + ".out.qdt"), kBig);
    EXPECT_EQ(names(fs::path(folder).parent_path().string()), std::vector<std::string>{"Project1.pr0/"});
    flow->tearDown();
  }
}

// Listing projects brings back a project whose save was killed at any step,
// under its own name, whole: the set-aside folder is hidden, so without the
// recovery the project would vanish from every list and never be opened.
TEST_F(ProjectSaveTest, AProjectKilledAtAnySaveStepIsListedAgainWithEveryNode) {
  const std::string projects = root + "/プロジェクト";
  for (const char* stop : {"staged", "set-aside", "switched"}) {
    SCOPED_TRACE(stop);
    fs::remove_all(projects);
    fs::create_directories(projects + "/グループ");
    makeFiveNodeProject(*this);
    // The same project one folder down, killed at the same step.
    fs::rename(projectFolder("プロジェクト\\Project1.pr0"), projects + "/グループ/Project1.pr0");
    makeFiveNodeProject(*this);
    for (const char* treePath : {"プロジェクト\\Project1.pr0", "プロジェクト\\グループ\\Project1.pr0"}) {
      fflush(nullptr);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // The module's sub-project is saved first: its steps come once
        // before the project's own.
        projectSaveStepHook() = [stop, seen = 0](const char* step) mutable {
          if (std::string(step) == stop && ++seen == 2) _exit(42);
        };
        auto flow = openFlow(treePath);
        flow->EditFLG = true;
        flow->mnuPrjFlowSave(false);
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_EQ(WEXITSTATUS(status), 42);
    }
    if (std::string(stop) == "set-aside") {
      EXPECT_FALSE(fs::exists(projects + "/Project1.pr0"));  // what the listing found before
      EXPECT_FALSE(fs::exists(projects + "/グループ/Project1.pr0"));
    }

    const int brought = projectfolder::recoverInterruptedSaves(projects, true);
    EXPECT_EQ(brought, std::string(stop) == "set-aside" ? 2 : 0);
    EXPECT_EQ(names(projects), (std::vector<std::string>{"Project1.pr0/", "グループ/"}));
    EXPECT_EQ(names(projects + "/グループ"), std::vector<std::string>{"Project1.pr0/"});
    for (const char* treePath : {"プロジェクト\\Project1.pr0", "プロジェクト\\グループ\\Project1.pr0"}) {
      auto flow = openFlow(treePath);
      ASSERT_EQ(flow->getNumOfQelNode(), 5) << treePath;
      for (int k = 1; k <= 5; ++k) EXPECT_TRUE(flow->getQelNode(k) && flow->getQelNode(k)->isValid()) << k;
      ProjectFlow* sub = ProjectFlow::subProjectOf(*flow->getQelNode(5));
      ASSERT_NE(sub, nullptr);
      EXPECT_EQ(sub->getNumOfQelNode(), 1);
      flow->tearDown();
    }
  }
}

namespace {

// The save's disk calls recorded in order ("sync <path>", "rename <from>
// <to>") and passed on, the failure of one path's sync given; the real
// calls back at the end.
struct RecordedDisk {
  RecordedDisk() {
    projectfolder::saveDisk().sync = [this](const std::string& p) {
      calls.push_back("sync " + p);
      return p == refused ? EIO : real.sync(p);
    };
    projectfolder::saveDisk().rename = [this](const std::string& from, const std::string& to) {
      calls.push_back("rename " + from + " " + to);
      return real.rename(from, to);
    };
  }
  ~RecordedDisk() { projectfolder::saveDisk() = real; }
  size_t at(const std::string& call) const {
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
  }
  const projectfolder::SaveDisk real = projectfolder::saveDisk();
  std::vector<std::string> calls;
  std::string refused;
};

}  // namespace

// A power cut after the switch finds the new project whole: every file and
// folder of it is on the disk before the rename that gives it the project's
// name, and the renames are on it (the parent folder synced) after it.  A
// file the disk refuses fails the save with its name and reason, before any
// rename, and the old project stays.
TEST_F(ProjectSaveTest, EveryFileIsOnTheDiskBeforeTheSwitchAndTheSwitchAfterIt) {
  const std::string work = root + "/Work_sync", project = root + "/プロジェクト/P.pr0";
  writeFile(work + "/qelProject.txt", "new definition");
  writeFile(work + "/qelNode1.out.qdt", "new data");
  writeFile(work + "/_Data/part.txt", "part");
  writeFile(work + "/_Data/deep/more.txt", "more");
  writeFile(project + "/qelProject.txt", "old definition");
  projectfolder::SavePlan plan;
  plan.workPath = work, plan.projectPath = project;
  const std::string staging = projectfolder::stagingPath(project), aside = projectfolder::setAsidePath(project);
  const std::string parent = root + "/プロジェクト";
  {
    RecordedDisk disk;
    disk.refused = staging + "/_Data/deep/more.txt";
    projectfolder::SaveReport report;
    EXPECT_FALSE(projectfolder::saveWorkToProject(plan, report));
    EXPECT_EQ(report.failureText(), project + "/_Data/deep/more.txtに書き込めません(エラー 5: Input/output error)");
    EXPECT_EQ(disk.at("rename " + project + " " + aside), disk.calls.size()) << ::testing::PrintToString(disk.calls);
    EXPECT_EQ(readFile(project + "/qelProject.txt"), "old definition");
    EXPECT_EQ(names(parent), std::vector<std::string>{"P.pr0/"});
    EXPECT_EQ(readFile(work + "/qelNode1.out.qdt"), "new data");
  }
  RecordedDisk disk;
  projectfolder::SaveReport report;
  ASSERT_TRUE(projectfolder::saveWorkToProject(plan, report)) << report.failureText();
  const std::string calls = ::testing::PrintToString(disk.calls);
  const size_t setAside = disk.at("rename " + project + " " + aside), switched = disk.at("rename " + staging + " " + project);
  ASSERT_LT(setAside, switched) << calls;
  ASSERT_LT(switched, disk.calls.size()) << calls;
  for (const char* inside : {"/qelProject.txt", "/qelNode1.out.qdt", "/_Data/part.txt", "/_Data/deep/more.txt",
                             "/_Data/deep", "/_Data", ""})
    EXPECT_LT(disk.at("sync " + staging + inside), setAside) << inside << calls;
  // A folder after what it holds.
  EXPECT_LT(disk.at("sync " + staging + "/_Data/deep/more.txt"), disk.at("sync " + staging + "/_Data/deep")) << calls;
  EXPECT_LT(disk.at("sync " + staging + "/_Data"), disk.at("sync " + staging)) << calls;
  EXPECT_GT(disk.at("sync " + parent), switched) << calls;
  EXPECT_LT(disk.at("sync " + parent), disk.calls.size()) << calls;
  EXPECT_EQ(readFile(project + "/qelProject.txt"), "new definition");
  EXPECT_EQ(readFile(project + "/_Data/deep/more.txt"), "more");
}

// A "\\" is a legal character of a project folder's name here: the save
// stages and sets aside beside that folder, in its own parent folder.
TEST_F(ProjectSaveTest, AProjectWhoseNameHoldsABackslashIsSavedBesideItself) {
  const std::string work = root + "/Work_bs", parent = root + "/プロジェクト", project = parent + "/P\\Q.pr0";
  writeFile(work + "/qelProject.txt", "new definition");
  writeFile(project + "/qelProject.txt", "old definition");
  projectfolder::SavePlan plan;
  plan.workPath = work, plan.projectPath = project;
  projectfolder::SaveReport report;
  ASSERT_TRUE(projectfolder::saveWorkToProject(plan, report)) << report.failureText();
  EXPECT_EQ(readFile(project + "/qelProject.txt"), "new definition");
  EXPECT_EQ(names(parent), std::vector<std::string>{"P\\Q.pr0/"});
}
