// The project object: node table, connection rules, the definition file and
// its versions, sub-project paths, New and the last project.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "ProjectTestSupport.h"
#include "model/AddOnObject.h"
#include "model/CapType.h"
#include "model/ProjectFolder.h"
#include "platform/MsgBox.h"
#include "system/DebugMode.h"
#include "system/StartUpHooks.h"

namespace fs = std::filesystem;

namespace {
using ProjectObjectTest = ProjectFixture;
using ProjectFormatTest = ProjectFixture;
using ProjectLifecycleTest = ProjectFixture;
}  // namespace

// Sheet numbers are handed out from 1 upwards until the pool is empty, and node lookups are
// checked at both ends of the table. Node keys start at 1, so key 0 and the key after the last one
// are the two edges.
TEST_F(ProjectObjectTest, TableGraphSheetNumbersAndLookups) {
  auto flow = newFlow();
  qelProject& p = *flow->getProject();
  EXPECT_EQ(p.newSgrFileNum(0), 1);
  EXPECT_EQ(p.newSgrFileNum(0), 2);
  EXPECT_EQ(p.newSgrFileNum(0), 3);
  // Three numbers are taken above and the loop makes 497 more calls, which uses up all 500. The
  // next request must then answer 0 for "none left" and not 501.
  for (int i = 4; i <= 500; ++i) p.newSgrFileNum(static_cast<int16_t>(i));
  EXPECT_EQ(p.newSgrFileNum(0), 0);
  // Clearing the project has to give the sheet numbers back too, so counting restarts at 1.
  p.ClearProj();
  EXPECT_EQ(p.newSgrFileNum(0), 1);

  for (int i = 1; i <= 7; ++i) add(*flow, nodekind::Filtering, "F" + std::to_string(i));
  EXPECT_EQ(p.nNode(), 7);  // the table grew past its first 5 slots
  // A key outside the table still gives a node that can be dereferenced; callers have to ask
  // isValid() and can't rely on a null pointer.
  EXPECT_FALSE(p.getNode(0)->isValid());
  EXPECT_FALSE(p.getNode(8)->isValid());
  EXPECT_EQ(p.getNode(7)->key(), 7);
  // Growth is refused for key 1, whose slot is already in use, and for 99, which lies far beyond
  // the last key, 7.
  EXPECT_FALSE(p.expandNode(1));
  EXPECT_FALSE(p.expandNode(99));
  std::vector<qelNode*> found;
  int n = 0;
  // Matches are stored from index 1 and n holds their number, so the single hit is found[1] and
  // not found[0].
  p.getNode02(nodekind::Filtering, "F3", found, n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(found[1]->key(), 3);
}

// Keys are reused by new projects, so a file left under the key a node receives must not pass for
// its result. The key has to match as a whole: qelNode1 is a prefix of qelNode10, whose file must
// survive.
TEST_F(ProjectObjectTest, NewNodeDeletesStaleFilesOfItsKey) {
  auto flow = newFlow();
  writeFile(flow->getWorkPath() + "/qelNode1.out.qdt", "old");
  writeFile(flow->getWorkPath() + "/qelNode10.out.qdt", "other");
  add(*flow, nodekind::Filtering, "F");
  EXPECT_FALSE(fs::exists(flow->getWorkPath() + "/qelNode1.out.qdt"));
  EXPECT_TRUE(fs::exists(flow->getWorkPath() + "/qelNode10.out.qdt"));
}

// In addAafterB(a, b) the first key becomes the child of the second. Keys follow the order of
// adding: data 1, filter 2, display 3, folder 4, batch1 5, batch2 6; 99 belongs to no node.
TEST_F(ProjectObjectTest, ConnectionRules) {
  auto flow = newFlow();
  qelProject& p = *flow->getProject();
  qelNode* data = add(*flow, nodekind::DataFile, "D");
  qelNode* filter = add(*flow, nodekind::Filtering, "F");
  qelNode* display = add(*flow, nodekind::TableDisplay, "T");
  qelNode* folder = add(*flow, nodekind::DataFolder, "Dir");
  qelNode* batch1 = add(*flow, nodekind::BatchRun, "B1");
  qelNode* batch2 = add(*flow, nodekind::BatchRun, "B2");
  // An empty message stands for silence, which covers the accepted links as well as the refusals
  // of a node after itself and of an unknown key.
  struct Case {
    int16_t a, b;
    bool ok;
    std::string message;
  };
  // The order of the rows matters, because accepted links stay in the project. The last row is
  // refused since the row before it has already attached batch1 to the filter, and the insert
  // further down needs the filter to display link made here.
  const std::vector<Case> cases = {
      {filter->key(), filter->key(), false, ""},
      {filter->key(), 99, false, ""},
      {data->key(), filter->key(), false, "データには連結できません。"},
      {filter->key(), folder->key(), false, "フォルダはモジュール,テーブル表示アイコンとしか連結できません。"},
      {filter->key(), display->key(), false, "表示アイコンからの出力はありません。"},
      {filter->key(), data->key(), true, ""},
      {display->key(), filter->key(), true, ""},
      {batch1->key(), filter->key(), true, ""},
      {batch2->key(), filter->key(), false, "「外部公開」はすでに連結ずみです。"},
  };
  for (const Case& c : cases) {
    // Each row is compared with the whole message list, so anything left from an earlier row would
    // make it fail.
    messages.clear();
    EXPECT_EQ(p.addAafterB(c.a, c.b, true), c.ok) << c.a << " after " << c.b;
    if (c.message.empty())
      EXPECT_TRUE(messages.empty()) << c.a << " after " << c.b;
    else
      EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.a << " after " << c.b;
  }
  // insert a node between a parent and its child
  qelNode* sort = add(*flow, nodekind::Sort, "S");
  // Data can't take an input, so it can't stand between two nodes. The refusal comes first so that
  // the next insert also shows the filter to display link is still there to be split.
  EXPECT_FALSE(p.insertAbetweenBC(data->key(), filter->key(), display->key()));
  EXPECT_TRUE(p.insertAbetweenBC(sort->key(), filter->key(), display->key()));
  // Parents are numbered from 1. The chain now runs filter, sort, display, with the display no
  // longer directly below the filter.
  EXPECT_EQ(display->getParent(1), sort);
  EXPECT_EQ(sort->getParent(1), filter);
  // breaking links
  EXPECT_FALSE(p.brkConnection(data->key(), display->key()));
  // After the insert the display's parent is sort, so this is the link to cut. The data node was
  // never linked to the display, which is why the try above fails.
  EXPECT_TRUE(p.brkConnection(sort->key(), display->key()));
  EXPECT_EQ(display->nParent, 0);
  EXPECT_TRUE(p.removeNode(sort->key()));
  // The pointer is still used after the removal: the node object stays and just turns invalid. A
  // second removal of the same key is therefore answered with false.
  EXPECT_FALSE(sort->isValid());
  EXPECT_FALSE(p.removeNode(sort->key()));
}

// Pins the saved text exactly, spaces, CRLF ends and empty lines included, since the loader reads
// the file by position. A change here changes the format of projects already on disk.
TEST_F(ProjectFormatTest, DefinitionFileIsWrittenByteForByte) {
  auto flow = newFlow();
  qelProject& p = *flow->getProject();
  qelNode* data = add(*flow, nodekind::DataFile, "D");
  qelNode* filter = add(*flow, nodekind::Filtering, "F");
  // One whole and one fractional coordinate show both forms in the file: 150 is written without
  // decimals and 300.5 with its fraction.
  data->x = 150;
  data->y = 300.5f;
  ASSERT_TRUE(p.addAafterB(filter->key(), data->key(), true));
  // The filter has key 2, and that is the number expected under m_externalExcelTargetNodeKey at
  // the end of the file.
  p.setExternalTargetNode(filter);
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  const std::string folder = projectFolder("プロジェクト\\Project1.pr0");
  EXPECT_EQ(readFile(folder + "/KBXVersionNumber.txt"), "2.2\r\n");
  // The first line counts the nodes and a block for each follows in key order. In a node's line
  // the number after the caption counts its parents, and their keys come before x and y: D has
  // "0,150,300.5", while F has "1,1,0,0" for one parent, key 1, at position 0,0.
  EXPECT_EQ(readFile(folder + "/projDefFile.txt"), " 2 \r\n"
            "D,0,150,300.5,D,61,,0,,,0,0,0,True\r\n"
            "\r\nFalse\r\n 0 \r\n 1 \r\ntable\r\n"
            "HasResult = False\r\n"
            "F,1,1,0,0,F,12,,0,,,0,0,0,True\r\n"
            "\r\nTrue\r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\ntable\r\n 1 \r\nresult\r\n"
            "HasResult = False\r\n"
            "m_externalExcelTargetNodeKey =\r\n 2 \r\n"
            "m_editorPathForZelto =\r\n\r\n");
}

namespace {

// A version-2.2 project written by the workbench, turned into an older form.
std::string savedDefinition(ProjectFixture& f, ProjectFlow& flow) {
  // Builds the smallest project with a link, D as node 1 and F as its child, node 2, and returns
  // the folder it was saved in. No external target is set, which the tests of the loaded key rely
  // on.
  qelProject& p = *flow.getProject();
  qelNode* data = f.add(flow, nodekind::DataFile, "D");
  qelNode* filter = f.add(flow, nodekind::Filtering, "F");
  p.addAafterB(filter->key(), data->key(), true);
  EXPECT_TRUE(flow.mnuPrjFlowSave(false));
  return flow.getPrjPath();
}

}  // namespace

// Each step rewrites files in the same saved folder and opens it again, so the steps build on each
// other and can't be reordered freely.
TEST_F(ProjectFormatTest, VersionsOnLoad) {
  auto flow = newFlow();
  const std::string folder = savedDefinition(*this, *flow);
  const std::string def = readFile(folder + "/projDefFile.txt");
  // Cutting at the first trailing setting leaves the count and the node blocks, which is all that
  // the older form holds.
  const std::string blocks = def.substr(0, def.find("m_externalExcelTargetNodeKey"));

  // 2.2 as written: nodes, links and the trailing settings come back
  {
    auto open = openFlow("プロジェクト\\Project1.pr0");
    EXPECT_EQ(open->getNumOfQelNode(), 2);
    EXPECT_EQ(open->getQelNode(2)->getParent(1), open->getQelNode(1));
    // Version 2.2 without a target gives key 0. The older form below gives -1, so the two kinds of
    // "no target" can be told apart after loading.
    EXPECT_EQ(open->getProject()->externalTargetKey(), 0);
  }
  // 1.2: no version file, no trailing lines; the stored S results are restored
  fs::remove(folder + "/KBXVersionNumber.txt");
  writeFile(folder + "/projDefFile.txt", blocks);
  // The presence of this file in the project folder is what makes the load send a restore command
  // to S; its content is not looked at here.
  writeFile(folder + "/projSplusResult.sdd", "s data");
  std::vector<std::string> commands;
  // The hook stands in for S and returns 0 for success. It holds a reference to the local list, so
  // it must be replaced or cleared before the test ends.
  startUpHooks::hooks().callSCommand = [&](const std::string& c) {
    commands.push_back(c);
    return 0;
  };
  {
    auto open = openFlow("プロジェクト\\Project1.pr0");
    EXPECT_EQ(open->getNumOfQelNode(), 2);
    EXPECT_EQ(open->getQelNode(2)->getParent(1), open->getQelNode(1));
    EXPECT_EQ(open->getProject()->externalTargetKey(), -1);
    ASSERT_EQ(commands.size(), 1u);
    // The command names the file in the work folder and not the one in the project folder, so the
    // stored results must be in the work folder by the time S is called.
    EXPECT_EQ(commands[0], "kbxLoadAllSplusResults(\"" + open->getWorkPath() + "/projSplusResult.sdd\")");
  }
  {
    platform::ScriptedMsgBox box;
    // A return value other than 0 means S could not restore the results, which the user is told in
    // one box.
    startUpHooks::hooks().callSCommand = [](const std::string&) { return 1; };
    openFlow("プロジェクト\\Project1.pr0", false);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Sの計算結果を復元できませんでした"});
  }
  // Takes the failing hook away before the next loads, whose expectations have no room for its
  // box.
  startUpHooks::hooks().callSCommand = nullptr;
  // 2.2 ending right after its last block: no target, no editor path
  writeFile(folder + "/KBXVersionNumber.txt", "2.2\r\n");
  {
    // The definition still ends after the node blocks while the version now says 2.2. The missing
    // settings take their defaults, and the target is 0 here, not the -1 of the older form.
    auto open = openFlow("プロジェクト\\Project1.pr0");
    EXPECT_EQ(open->getProject()->externalTargetKey(), 0);
    EXPECT_EQ(open->getProject()->getEditorForZelto(), "");
    // saving writes the current version whatever was read
    open->getProject()->setEditorForZelto("/no/such/editor");
    // The save succeeds with an editor path that does not exist; the path is checked when the
    // project is loaded, as the next block shows.
    ASSERT_TRUE(open->mnuPrjFlowSave(false));
    EXPECT_EQ(readFile(folder + "/KBXVersionNumber.txt"), "2.2\r\n");
  }
  {
    auto open = openFlow("プロジェクト\\Project1.pr0");
    EXPECT_EQ(open->getProject()->getEditorForZelto(), "");  // a stored path that is gone is dropped
  }
  // an unknown version fails without a word
  writeFile(folder + "/KBXVersionNumber.txt", "2.3\r\n");
  {
    // The load ends quietly: neither a box nor a line in the message window may appear.
    platform::ScriptedMsgBox box;
    messages.clear();
    openFlow("プロジェクト\\Project1.pr0", false);
    EXPECT_TRUE(box.shown().empty());
    EXPECT_TRUE(messages.empty());
  }
  // a damaged definition is a load error, told once in the workbench's
  // words by the project's own file and the line
  writeFile(folder + "/KBXVersionNumber.txt", "2.2\r\n");
  // Each text replaces the whole definition file, and line is the number the error must give,
  // counted from 1.
  struct Damage {
    const char* what;
    std::string text;
    int line;
    std::string reason;
  };
  const std::vector<Damage> damages = {
      {"a word for the count", "garbage\r\n", 1, "数値であるべき行が「garbage」です"},
      {"a long word, quoted in part", std::string(300, 'x') + "\r\n", 1,
       "数値であるべき行が「" + std::string(40, 'x') + "…」です"},
      {"a node line without its fields", "1\r\ngarbage\r\n", 2, "アイコンの行の項目が足りません"},
      {"cut short", "1\r\n", 1, "アイコンの記述が途中で終わっています"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    writeFile(folder + "/projDefFile.txt", d.text);
    platform::ScriptedMsgBox box;
    openFlow("プロジェクト\\Project1.pr0", false);
    // Comparing the full list of boxes also proves that the error is told once and not again by an
    // outer caller.
    EXPECT_EQ(box.texts(), std::vector<std::string>{"mnuPrjFlowLoad Error=" + folder + "/projDefFile.txtの" +
                                                    std::to_string(d.line) + "行目を読めません(" + d.reason + ")"});
  }
}

TEST_F(ProjectFormatTest, AFolderWithoutDefinitionIsNoProject) {
  fs::create_directories(projectFolder("プロジェクト\\Empty.pr0"));
  platform::ScriptedMsgBox box;
  auto open = openFlow("プロジェクト\\Empty.pr0", false);
  ASSERT_EQ(box.shown().size(), 1u);
  // Here the missing definition is named by its path in the work folder, unlike the damaged one
  // above, which is named by the project's own file.
  EXPECT_EQ(box.texts()[0], "「" + open->getWorkPath() + "/projDefFile.txt」が存在しません");
  // At least two messages are expected but just the wording of the first is fixed, so later ones
  // may change freely.
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0], "プロジェクト\\Empty.pr0はプロジェクトではありません。");
}

// Project1.pr0 is already taken by a folder on disk, so New has to go on to number 2.
TEST_F(ProjectLifecycleTest, NewTakesTheFirstFreeProjectName) {
  fs::create_directories(projectFolder("プロジェクト\\Project1.pr0"));
  projectServices().treeHasProject = nullptr;  // the tree mirrors the folders
  auto flow = newFlow();
  EXPECT_EQ(flow->getProjectName(), "プロジェクト\\Project2.pr0");
  // The project name uses a backslash between its parts while the path on disk uses a slash; both
  // describe the same place below the user's folder.
  EXPECT_EQ(flow->getPrjPath(), root + "/プロジェクト/Project2.pr0");
  EXPECT_FALSE(fs::exists(flow->getPrjPath()));  // not created before a save
}

// Plays three starts in a row: with a saved last project, with one whose folder was deleted, and
// with an empty entry.
TEST_F(ProjectLifecycleTest, LastProjectComesBackAtTheNextStart) {
  {
    auto flow = newFlow();
    add(*flow, nodekind::Filtering, "F");
    ASSERT_TRUE(flow->mnuPrjFlowSave(false));
    flow->saveLastProject();
    flow->tearDown();
  }
  EXPECT_EQ(readFile(root + "/LastPrj.txt"), "プロジェクト\\Project1.pr0\r\n");
  {
    // A bare ProjectFlow with a work folder of its own plays the next start, so whatever project
    // it holds afterwards came from loadLastProject.
    auto next = std::make_unique<ProjectFlow>();
    next->setWorkPath(root + "/Work_next");
    next->loadLastProject();
    EXPECT_EQ(next->getProjectName(), "プロジェクト\\Project1.pr0");
    EXPECT_EQ(next->getNumOfQelNode(), 1);
    next->tearDown();
  }
  // a last project that was deleted starts a new one, telling the folder
  fs::remove_all(projectFolder("プロジェクト\\Project1.pr0"));
  messages.clear();
  auto next = std::make_unique<ProjectFlow>();
  next->setWorkPath(root + "/Work_again");
  next->loadLastProject();
  // With the folder gone the name Project1 is free again, so the new project gets the same name as
  // the lost one. The node count of 0 is what shows that it is new.
  EXPECT_EQ(next->getProjectName(), "プロジェクト\\Project1.pr0");
  EXPECT_EQ(next->getNumOfQelNode(), 0);
  EXPECT_EQ(messages, std::vector<std::string>{"フォルダ「" + root + "/プロジェクト/Project1.pr0」："
                                               "前回のプロジェクトを開けません。新しいプロジェクトで始めます。"});
  next->tearDown();
  // no last project (a close with none open) starts a new one silently
  writeFile(root + "/LastPrj.txt", "\r\n");
  messages.clear();
  auto fresh = std::make_unique<ProjectFlow>();
  fresh->setWorkPath(root + "/Work_fresh");
  fresh->loadLastProject();
  // The streamed text is evaluated only when the check fails, that is when the list has an entry,
  // so front() is not called on an empty list.
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// A session that never saved its project leaves no last project: the next
// start begins a new one and tells of nothing it could not open.
TEST_F(ProjectLifecycleTest, AnUnsavedProjectIsNoLastProjectForTheNextStart) {
  {
    auto flow = newFlow();
    add(*flow, nodekind::Filtering, "F");
    flow->saveLastProject();
    flow->tearDown();
  }
  // An empty line is written in place of a name. It is the same content that the test above uses
  // for a close with no project open.
  EXPECT_EQ(readFile(root + "/LastPrj.txt"), "\r\n");
  messages.clear();
  auto next = std::make_unique<ProjectFlow>();
  next->setWorkPath(root + "/Work_next");
  next->loadLastProject();
  EXPECT_EQ(next->getProjectName(), "プロジェクト\\Project1.pr0");
  EXPECT_EQ(next->getNumOfQelNode(), 0);
  EXPECT_TRUE(messages.empty()) << messages.front();
  next->tearDown();
}

// queryUnload answers true when the window has to stay open and false when it may close. Cancel,
// and a save that does not come about, both keep it open.
TEST_F(ProjectLifecycleTest, CloseAsksAndSavesOrKeepsTheWindow) {
  auto flow = newFlow();
  add(*flow, nodekind::Filtering, "F");
  flow->EditFLG = true;
  {
    platform::ScriptedMsgBox box;
    box.answer(platform::vbCancel);
    EXPECT_TRUE(flow->queryUnload(0));
    ASSERT_EQ(box.shown().size(), 1u);
    // The low three bits of a message box style hold the set of buttons; the mask drops the icon
    // and other flags before comparing.
    EXPECT_EQ(box.shown()[0].style & 7, platform::vbYesNoCancel);
  }
  {
    platform::ScriptedMsgBox box;
    box.answer(platform::vbYes);  // no folder yet: save as, which is cancelled
    EXPECT_TRUE(flow->queryUnload(0));
  }
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  // The save has left nothing to ask about, so the project is marked as edited again to get the
  // question.
  flow->EditFLG = true;
  {
    platform::ScriptedMsgBox box;
    box.answer(platform::vbYes);
    // The path is read before the close, because a successful close deletes the work folder.
    const std::string work = flow->getWorkPath();
    EXPECT_FALSE(flow->queryUnload(1));
    EXPECT_EQ(box.shown()[0].style & 7, platform::vbYesNo);  // closed by the application
    EXPECT_FALSE(fs::exists(work));
  }
  // The close itself records the last project; saveLastProject is not called in this test.
  EXPECT_EQ(readFile(root + "/LastPrj.txt"), "プロジェクト\\Project1.pr0\r\n");
}

// Nests a project in a project in a project and checks that a new path at the top reaches the
// bottom. The two filters come first so that the module gets key 3 and its folder name differs
// from that of the inner module, which has key 1.
TEST_F(ProjectLifecycleTest, SubProjectPathsFollowTheirParent) {
  auto flow = newFlow();
  qelProject& p = *flow->getProject();
  add(*flow, nodekind::Filtering, "F");
  add(*flow, nodekind::Filtering, "G");
  qelNode* module = add(*flow, nodekind::Module, "M");
  // The parent flow takes ownership of the sub-project; sub is a plain pointer that is good as
  // long as the parent keeps it.
  ProjectFlow* sub = flow->adoptSubProject(*module, std::make_unique<ProjectFlow>());
  sub->setWorkPath(module->myNodeModulePathName());
  sub->mnuPrjFlowNew();
  sub->setModuleNode(module);
  sub->setPrjPath(flow->getPrjPath() + "/qelNode3.module");
  qelNode* inner = add(*sub, nodekind::Module, "Inner");
  ProjectFlow* subsub = sub->adoptSubProject(*inner, std::make_unique<ProjectFlow>());
  subsub->setWorkPath(inner->myNodeModulePathName());
  subsub->mnuPrjFlowNew();

  // The new path is handed down level by level, each one appending its own qelNode folder. The
  // innermost project never had its path set in this test.
  flow->setPrjPath(root + "/プロジェクト/B.pr0");
  EXPECT_EQ(sub->getPrjPath(), root + "/プロジェクト/B.pr0/qelNode3.module");
  EXPECT_EQ(subsub->getPrjPath(), root + "/プロジェクト/B.pr0/qelNode3.module/qelNode1.module");
  // a path that differs only in letter case changes nothing below
  sub->setPrjPath("/elsewhere");
  flow->setPrjPath(root + "/プロジェクト/b.PR0");
  // "/elsewhere" is a marker: had the change from B.pr0 to b.PR0 been passed on, it would have
  // been overwritten.
  EXPECT_EQ(sub->getPrjPath(), "/elsewhere");
  sub->setPrjPath(root + "/プロジェクト/B.pr0/qelNode3.module");

  // When the module's key changes from 3 to 2, the last part of the work path has to change with
  // it, from qelNode3.module to qelNode2.module.
  sub->reNumbering(3, 2);
  EXPECT_EQ(sub->getWorkPath(), flow->getWorkPath() + "/qelNode2.module");
  // Replaces the parent part of both paths and keeps the module's own folder name. The nested
  // project follows, so its path ends in qelNode2.module/qelNode1.module.
  sub->rewriteModuleFullPath("/w", "/p");
  EXPECT_EQ(sub->getWorkPath(), "/w/qelNode2.module");
  EXPECT_EQ(subsub->getPrjPath(), "/p/qelNode2.module/qelNode1.module");
  (void)p;
}

// The check routines answer 1 for a match, 0 when the first file is not there to compare with, and
// -1 for a difference or a missing data file.
TEST_F(ProjectLifecycleTest, FolderRoutines) {
  const std::string a = root + "/a.csv", b = root + "/b.csv";
  writeFile(a, "x,y\r\n1,2\r\n");
  writeFile(b, "x,y\r\n3,4\r\n");
  EXPECT_EQ(ProjectFlow::checkAtrFile(a, a + ""), 1);
  // The two names differ only in letter case and count as the same file, so the answer is 1
  // although neither exists.
  EXPECT_EQ(ProjectFlow::checkAtrFile(root + "/Missing.CSV", root + "/missing.csv"), 1);  // not read
  EXPECT_EQ(ProjectFlow::checkAtrFile("", b), 0);
  // Only the heading line is compared: both files start with x,y, and the differing rows 1,2 and
  // 3,4 don't matter.
  EXPECT_EQ(ProjectFlow::checkAtrFile(a, b), 1);
  writeFile(b, "x,z\r\n");
  EXPECT_EQ(ProjectFlow::checkAtrFile(a, b), -1);
  EXPECT_EQ(ProjectFlow::checkAtrFile(a, root + "/none.csv"), -1);

  const std::string list = root + "/cols.txt";
  // The list starts with the number of columns, then has a line for each with its name first. It
  // names x and y, which fits a.csv; b.csv was rewritten above with x,z and so fails.
  writeFile(list, "2\r\nx,1\r\ny,0\r\n");
  EXPECT_EQ(ProjectFlow::checkInfoFile(list, a), 1);
  EXPECT_EQ(ProjectFlow::checkInfoFile(list, b), -1);
  EXPECT_EQ(ProjectFlow::checkInfoFile(root + "/none.txt", a), 0);
  EXPECT_EQ(ProjectFlow::checkInfoFile(list, root + "/none.csv"), -1);

  auto flow = newFlow();
  flow->setPrjPath(root + "/prj");
  writeFile(root + "/prj/qelNode1.out.qdt", "data");
  writeFile(root + "/prj/_Data/qelNode2.out.qdt", "more");
  // Empty files in the work folder mark results whose data is still in the project folder. Two of
  // them have a counterpart there, one of these below _Data; the third has none and must stay
  // empty.
  writeFile(flow->getWorkPath() + "/qelNode1.out.qdt", "");
  writeFile(flow->getWorkPath() + "/_Data/qelNode2.out.qdt", "");
  writeFile(flow->getWorkPath() + "/qelNode3.out.qdt", "");
  flow->pickUpQdtFileFromPrjToWork();
  EXPECT_EQ(readFile(flow->getWorkPath() + "/qelNode1.out.qdt"), "data");
  EXPECT_EQ(readFile(flow->getWorkPath() + "/_Data/qelNode2.out.qdt"), "more");
  EXPECT_EQ(fs::file_size(flow->getWorkPath() + "/qelNode3.out.qdt"), 0u);
}

namespace {

// An add-on object that records its calls.
class RecordingAddOn : public AddOnObject {
 public:
  // Keeps a reference to the caller's list, which therefore has to outlive the add-on; in this way
  // the log can be read after the object has been let go.
  explicit RecordingAddOn(std::vector<std::string>& log) : log_(log) {}
  std::string getModelType(int16_t) override { return ""; }
  void disconnection() override { log_.push_back("disconnection"); }
  void Export(const std::string& prop, const std::string& info, const std::string& folder,
              const std::string& caption) override {
    // The arguments are joined in calling order with single spaces, which is the form the tests
    // build in their expected text.
    log_.push_back("Export " + prop + " " + info + " " + folder + " " + caption);
  }
  void import(const std::string& prop, const std::string& info, const std::string& folder,
              const std::string& caption) override {
    log_.push_back("import " + prop + " " + info + " " + folder + " " + caption);
  }

 private:
  std::vector<std::string>& log_;
};

}  // namespace

// Export and import get the same four arguments, and each call is followed by a disconnection.
TEST_F(ProjectObjectTest, AddOnNodesExportAndImportTheirData) {
  auto flow = newFlow();
  qelNode* sheet = add(*flow, nodekind::AddOn64, "Sheet");
  sheet->myIoMatchInfo->activeX_objectName = "SheetBridge.clsStart";
  sheet->myIoMatchInfo->setIOInfoOutput({"out"});
  add(*flow, nodekind::Filtering, "F");  // not an add-on: left alone
  std::vector<std::string> log;
  nodeServices().createActiveXObject = [&](qelNodeIOMatchInfo&, const std::string&) {
    return std::make_shared<RecordingAddOn>(log);
  };
  flow->setPrjPath(root + "/prj");
  writeFile(root + "/prj/ExcelRealFile/qelNode1.out.xls", "book");
  // In order: the system information file in the user's folder, the output's information file in
  // the work folder, the project folder and the node's caption.
  const std::string args = root + "/systemInformationsForActiveX.txt " + flow->getWorkPath() +
                           "/qelNode1.out.ifo " + root + "/prj Sheet";
  flow->getProject()->callAddonActiveXExport(*flow);
  EXPECT_EQ(log, (std::vector<std::string>{"Export " + args, "disconnection"}));
  EXPECT_TRUE(fs::exists(root + "/prj/ExcelRealFile"));
  log.clear();
  flow->getProject()->callAddonActiveXImport(*flow);
  EXPECT_EQ(log, (std::vector<std::string>{"import " + args, "disconnection"}));
  // The folder of real workbooks survives the export and is removed by the import.
  EXPECT_FALSE(fs::exists(root + "/prj/ExcelRealFile"));
}

namespace {

// An add-on whose export and import fail the way a server object does.
class FailingAddOn : public RecordingAddOn {
 public:
  using RecordingAddOn::RecordingAddOn;
  // Throws before anything is logged, so a failing add-on leaves just its disconnection in the
  // log.
  void Export(const std::string&, const std::string&, const std::string&, const std::string&) override {
    throw std::runtime_error("the add-on server went away");
  }
  void import(const std::string&, const std::string&, const std::string&, const std::string&) override {
    throw std::runtime_error("the add-on server went away");
  }
};

}  // namespace

// An add-on node whose data could not be exported or imported is named in the
// message window; the next add-on still does its part, and both are let go.
TEST_F(ProjectObjectTest, AnAddOnThatFailsToExportOrImportIsNamedInTheMessageWindow) {
  auto flow = newFlow();
  for (const char* caption : {"Broken", "Sound"}) {
    qelNode* nd = add(*flow, nodekind::AddOn64, caption);
    nd->myIoMatchInfo->activeX_objectName = "SheetBridge.clsStart";
    nd->myIoMatchInfo->setIOInfoOutput({"out"});
  }
  flow->setPrjPath(root + "/prj");
  std::vector<std::string> log;
  int made = 0;
  nodeServices().createActiveXObject = [&](qelNodeIOMatchInfo&, const std::string&) -> std::shared_ptr<AddOnObject> {
    // An add-on object is made anew for each node in every pass, in key order. Calls 0 and 2 are
    // for Broken in the export and the import, calls 1 and 3 for Sound.
    if (made++ % 2 == 0) return std::make_shared<FailingAddOn>(log);  // the first node, Broken
    return std::make_shared<RecordingAddOn>(log);
  };
  const struct {
    bool isExport;
    const char* call;
    const char* message;
  } cases[] = {{true, "Export ", "アイコン(Broken)のエクスポートができませんでした。"},
               {false, "import ", "アイコン(Broken)のインポートができませんでした。"}};
  for (const auto& c : cases) {
    log.clear();
    messages.clear();
    if (c.isExport)
      flow->getProject()->callAddonActiveXExport(*flow);
    else
      flow->getProject()->callAddonActiveXImport(*flow);
    EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.call;
    // The three entries are Broken's disconnection, Sound's call and Sound's disconnection. The
    // first shows that an add-on is let go even after it threw.
    ASSERT_EQ(log.size(), 3u) << c.call;
    EXPECT_EQ(log[0], "disconnection") << c.call;
    // Searching backwards from position 0 can match at the very start only, so this tests for a
    // prefix.
    EXPECT_EQ(log[1].rfind(c.call, 0), 0u) << log[1];
    EXPECT_NE(log[1].find(" Sound"), std::string::npos) << log[1];
    EXPECT_EQ(log[2], "disconnection") << c.call;
  }
}

TEST_F(ProjectLifecycleTest, SaveAsChecksTheNameAndCopiesTheProject) {
  auto flow = newFlow();
  add(*flow, nodekind::DataFile, "D");
  writeFile(flow->getWorkPath() + "/qelNode1.out.qdt", "data");
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  fs::create_directories(projectFolder("プロジェクト\\Taken.pr0"));
  // The tries fail in turn for a folder outside the project root, a folder that does not exist, a
  // comma in the name and a name already taken. The fifth is good and gets the ending .pr0 added.
  std::vector<std::pair<std::string, std::string>> answers = {
      {"Other", "X"}, {"プロジェクト\\NoSuchFolder", "X"}, {"プロジェクト", "Bad,Name"},
      {"プロジェクト", "Taken"}, {"プロジェクト", "B"}};
  size_t asked = 0;
  projectServices().askProjectPath = [&](const std::string& message, const std::string& defaultName,
                                         const std::string&, std::string& folder, std::string& name) {
    EXPECT_EQ(message, "ディレクトリ名を選択し、プロジェクト名を入力して下さい。");
    EXPECT_EQ(defaultName, "Project1.pr0");
    // Running out of answers counts as a cancel, so a save that asks too often fails the test and
    // does not loop for ever.
    if (asked >= answers.size()) return false;
    folder = answers[asked].first;
    name = answers[asked].second;
    ++asked;
    return true;
  };
  platform::ScriptedMsgBox box;
  // The box takes its answers in order: an OK for each of the three error texts, then the reply to
  // the overwrite question. A No there leads back to asking for a place.
  box.answer(platform::vbOK);
  box.answer(platform::vbOK);
  box.answer(platform::vbOK);
  box.answer(platform::vbNo);  // do not overwrite Taken
  ASSERT_TRUE(flow->mnuPrjFlowSaveAs());
  EXPECT_EQ(box.texts(), (std::vector<std::string>{"名前は，「プロジェクト」からはじめて下さい",
                                                   "「プロジェクト」以下のフォルダ名が存在しません",
                                                   "プロジェクト名が正しくありません",
                                                   "同名プロジェクトが存在しています．上書きしますか？"}));
  EXPECT_EQ(flow->getProjectName(), "プロジェクト\\B.pr0");
  EXPECT_EQ(flow->getPrjPath(), projectFolder("プロジェクト\\B.pr0"));
  EXPECT_EQ(readFile(flow->getPrjPath() + "/qelNode1.out.qdt"), "data");
  // The original project keeps its data file as well: saving under a new name copies and does not
  // move.
  EXPECT_EQ(readFile(projectFolder("プロジェクト\\Project1.pr0") + "/qelNode1.out.qdt"), "data");
  EXPECT_EQ(messages.back(), "プロジェクト(B.pr0)が「プロジェクト」に保存されました。");
}

// With the user's folder removed the save names it in one box and does not
// ask for a place again.
TEST_F(ProjectLifecycleTest, SaveAsWithTheUserFolderGoneNamesItOnce) {
  auto flow = newFlow();
  add(*flow, nodekind::Filtering, "F");
  int asked = 0;
  projectServices().askProjectPath = [&](const std::string&, const std::string&, const std::string&,
                                         std::string& folder, std::string& name) {
    folder = "プロジェクト";
    name = "B";
    // Gives a valid place four times and cancels at the fifth, which bounds the loop should the
    // save keep asking.
    return ++asked < 5;
  };
  // The folder is removed after the flow was set up, as it would be when it disappears during a
  // session.
  fs::remove_all(root);
  platform::ScriptedMsgBox box;
  EXPECT_FALSE(flow->mnuPrjFlowSaveCommon(true));
  EXPECT_EQ(box.texts(), std::vector<std::string>{"ユーザーフォルダ「" + root +
                                                  "」がありません。プロジェクトを保存できません。"});
  EXPECT_EQ(asked, 0);
  flow->tearDown();
}

TEST_F(ProjectLifecycleTest, AutoSaveAndTheInternalBatchProject) {
  auto flow = newFlow();
  add(*flow, nodekind::Filtering, "F");
  bool running = true;
  // The hook reads the local flag by reference, so changing running is enough to end the pretended
  // run.
  projectServices().progressVisible = [&] { return running; };
  flow->EditFLG = true;
  flow->doAutoSaveProject();  // a run is in progress
  EXPECT_FALSE(fs::exists(flow->getPrjPath()));
  running = false;
  flow->doAutoSaveProject();
  EXPECT_TRUE(fs::exists(flow->getPrjPath() + "/projDefFile.txt"));
  EXPECT_FALSE(flow->EditFLG);
  // The start message is the very first one, which also shows that the attempt during the run was
  // skipped silently.
  EXPECT_EQ(messages.front(), "プロジェクト(\"プロジェクト\\Project1.pr0\")の自動保存を開始しました");
  EXPECT_EQ(messages.back(), "プロジェクト(\"プロジェクト\\Project1.pr0\")の自動保存を終了しました");

  // the internal batch project is saved without asking the tree and stays edited
  projectServices().addNewProject = [](ProjectFlow&) { return false; };
  flow->setPrjName("aInternalBatchProc");
  flow->setPrjPath(root + "/batch");
  flow->EditFLG = true;
  EXPECT_TRUE(flow->mnuPrjFlowSaveCommon(false));
  EXPECT_TRUE(fs::exists(root + "/batch/projDefFile.txt"));
  EXPECT_TRUE(flow->EditFLG);
  // another project the tree refuses is not written
  flow->setPrjName("プロジェクト\\Refused.pr0");
  flow->setPrjPath(root + "/refused");
  // The same refusal counts for an ordinary name, and it has to come before anything is written:
  // not even the folder may appear.
  EXPECT_FALSE(flow->mnuPrjFlowSaveCore());
  EXPECT_FALSE(fs::exists(root + "/refused"));
}

TEST_F(ProjectObjectTest, ClearResultsKeepsStartIconsWhenAsked) {
  auto flow = newFlow();
  qelProject& p = *flow->getProject();
  qelNode* start = add(*flow, nodekind::Filtering, "Start");
  // Without input arguments the node counts as a start icon, which is the kind that
  // ClearResultProj(true) leaves alone.
  start->myIoMatchInfo->clearInputArg();
  qelNode* next = add(*flow, nodekind::Sort, "Next");
  ASSERT_TRUE(p.addAafterB(next->key(), start->key(), true));
  std::vector<int> forgotten;
  // Set after the link is made, so the list holds just what the clear below causes.
  nodeServices().forgetResult = [&](qelNode& n, bool, bool) { forgotten.push_back(n.key()); };
  p.ClearResultProj(true);
  EXPECT_EQ(forgotten, std::vector<int>{next->key()});
}

TEST_F(ProjectLifecycleTest, AProjectThatCouldNotBeSavedStaysOpen) {
  auto flow = newFlow();
  add(*flow, nodekind::Filtering, "F");
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  add(*flow, nodekind::Sort, "New work");
  flow->EditFLG = true;
  // Breaks the save at the step called "staged", partway through, to show that an interrupted save
  // harms neither the open project nor the stored one.
  projectSaveStepHook() = [](const char* step) {
    if (std::string(step) == "staged") throw std::runtime_error("disk full");
  };
  platform::ScriptedMsgBox box;
  box.answer(platform::vbYes);
  EXPECT_TRUE(flow->queryUnload(1));  // even when the application closes
  EXPECT_TRUE(flow->EditFLG);
  EXPECT_TRUE(fs::exists(flow->getWorkPath()));
  // The hook is shared beyond this flow, so it must be reset; otherwise the save below and those
  // of later tests would fail as well.
  projectSaveStepHook() = nullptr;
  auto old = openFlow("プロジェクト\\Project1.pr0");
  // One node means that the folder still holds the first save and nothing of the broken one.
  EXPECT_EQ(old->getNumOfQelNode(), 1);
  EXPECT_TRUE(flow->mnuPrjFlowSave(false));
  auto saved = openFlow("プロジェクト\\Project1.pr0");
  EXPECT_EQ(saved->getNumOfQelNode(), 2);
}

TEST_F(ProjectLifecycleTest, DebugModeChecksTheNodeFilesOfEverySave) {
  auto flow = newFlow();
  add(*flow, nodekind::Filtering, "F");
  writeFile(flow->getWorkPath() + "/qelNode1.par", "12345");
  writeFile(flow->getWorkPath() + "/notes.txt", "x");
  const std::string dump = root + "/temp/kbxTempDebugRuningFolder/dump_message.txt";
  platform::ScriptedMsgBox box;
  // Reads the debug setting while the marker folder is still missing, so the mode starts switched
  // off.
  modDebugProc::initDebugMode();
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));  // no marker folder: no dump
  EXPECT_FALSE(fs::exists(dump));

  // The mode is fixed at start: the marker made now counts from the next start.
  fs::create_directories(root + "/temp/kbxTempDebugRuningFolder");
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  EXPECT_FALSE(fs::exists(dump));
  modDebugProc::initDebugMode();
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  std::vector<std::string> lines;
  {
    std::istringstream in(readFile(dump));
    // The dump has CRLF ends and getline leaves the CR on the line; it is cut off here so that
    // whole lines can be compared.
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('\r')));
  }
  auto has = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
  // Start with the work folder, then Finished with both folders.
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "===== Project Check Infomation =====");
  EXPECT_EQ(lines[2], "mnuPrjFlogSave:Start");
  EXPECT_EQ(lines[3], "------  dir=" + flow->getWorkPath() + "-------");
  EXPECT_EQ(lines[4], "nNode=1");
  EXPECT_EQ(lines[5], "Node=1,F");
  // One save makes three checks: the work folder at the start, then the work folder and the
  // project folder at the end. The size, 5 for "12345", stands before the name.
  EXPECT_EQ(has("  5           qelNode1.par"), 3);
  // A file that is not named after a node is marked with an arrow but is no error, so no box
  // appears for it.
  EXPECT_EQ(has("---> 1        notes.txt"), 3);
  EXPECT_EQ(has("===== Project Check Infomation ====="), 3);
  EXPECT_EQ(has("mnuPrjFlogSave:Finished"), 2);
  EXPECT_EQ(has("------  dir=" + flow->getPrjPath() + "-------"), 1);
  EXPECT_EQ(lines.back(), "  ");
  EXPECT_EQ(lines[lines.size() - 2], "  ");
  EXPECT_TRUE(box.texts().empty());

  // A file of a key no node has ends the check with an error.
  writeFile(flow->getWorkPath() + "/qelNode7.out.par", "x");
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  const std::string text = readFile(dump);
  EXPECT_NE(text.find("Error: qelNode7.out.par  Not Found!!!\r\n"), std::string::npos);
  // The same box has listened since the start of the test, so both texts come from this last save
  // and the earlier ones added none.
  EXPECT_EQ(box.texts(), std::vector<std::string>(2, "Error! see log file"));
  // The mode outlives the test, so the marker is removed and the setting read again to leave it
  // switched off for the tests that follow.
  fs::remove_all(root + "/temp/kbxTempDebugRuningFolder");
  modDebugProc::initDebugMode();
}
