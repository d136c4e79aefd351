// Project export and import of the flow window, and the icon export's list
// files.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/ScratchUserRoot.h"
#include "flow/IconNodeHooks.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowHost.h"
#include "flow/ProjectExport.h"
#include "model/CapType.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "outside/tar11/TarArchive.h"
#include "platform/MsgBox.h"
#include "system/OpenPrjFlows.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/SmallDisk.h"

namespace fs = std::filesystem;

namespace {

// Makes the application only when none exists yet and leaves it alive to the end of the process.
// argc and argv are static because QApplication goes on referring to them.
void app() {
  static int argc = 1;
  static char name[] = "flow_tests";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
}

// Creates missing parent folders first. Binary mode keeps "\r\n" and raw bytes as given, which the
// byte comparisons depend on.
void writeFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

using testsupport::readFile;

// Every file below the folder with its bytes.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> out;
  // Folders are entered as "<dir>", so an empty folder that appears or vanishes also makes two
  // snapshots differ.
  for (auto& e : fs::recursive_directory_iterator(folder))
    out[fs::relative(e.path(), folder).string()] = e.is_regular_file() ? readFile(e.path().string()) : "<dir>";
  return out;
}

// Names come in archive order; the export test relies on the first being the project's folder.
std::vector<std::string> members(const std::string& archive) {
  std::vector<tar11::Member> list;
  std::string error;
  EXPECT_TRUE(tar11::list(archive, list, error)) << error;
  std::vector<std::string> names;
  for (const auto& m : list) names.push_back(m.name);
  return names;
}

// Each test starts with one new project in f. The output dialog is replaced by a hook that answers
// from the answer fields, so a test sets those before it exports.
class ProjectExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    root = testsupport::freshUserRootForTest();
    // The command folder becomes the one that contains the KBX_TAR11 program.
    initGS::systemCmd = fs::path(KBX_TAR11).parent_path().string();
    Module1::maxOpenProjects = 0;
    nodeServices().prtMessage = [this](const std::string& m) { messages.push_back(m); };
    iconNodeHooks() = IconNodeHooks{};
    flow::installFlowHost();
    prjexport::install();
    // Set after prjexport::install(), so the test's answer stands whatever was installed before.
    // Each question is recorded as "type:default name", which lets a test also prove that nothing
    // was asked.
    iconNodeHooks().askExportOutput = [this](const std::string& type, const std::string& def, const std::string&,
                                             std::string& path, bool& keep, bool& start) {
      asked.push_back(type + ":" + def);
      path = answerPath;
      keep = answerKeep;
      start = answerStart;
      return true;
    };
    f = Module1::newPrjFlow();
    ASSERT_NE(f, nullptr);
    f->mnuPrjFlowNew();
  }
  void TearDown() override {
    // The hook captures this fixture, so it goes before anything else. Windows are closed without
    // saving, as a question about edits would have nobody to answer it.
    iconNodeHooks() = IconNodeHooks{};
    for (PrjFlow* w : Module1::getOpenPrjFlows()) {
      w->closeWithOutSave = true;
      Module1::closePrjFlow(w);
    }
    QApplication::processEvents();
  }

  qelNode* node(ProjectFlow& fl, int32_t kind, const std::string& caption) {
    qelNode* n = fl.getProject()->newNode(caption, fl.getWorkPath());
    n->capType = kind;
    n->setCaptionN(caption);
    n->setMemoN("memo of " + caption);
    n->setPrjFlow(&fl);
    n->initEachCapType();
    // Set again after initEachCapType(), so the node ends with the kind asked for whatever that
    // call does to it.
    n->capType = kind;
    return n;
  }
  // The file is written before the result refers to it, and its text names the node so that a
  // later test can recognise whose result it reads.
  void giveResult(qelNode* n, const std::string& bytes) {
    const std::string qdt = n->myNodeQdtPathName1();
    writeFile(qdt, bytes);
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(qdt);
    n->setMyResult(1, r);
  }
  // Start node A (no inputs) feeding B, both with results, saved.
  void savedProjectWithResults() {
    qelNode* a = node(*f, nodekind::Filtering, "A");
    qelNode* b = node(*f, nodekind::Filtering, "B");
    // The second argument becomes the parent: A feeds B, which the import test reads back as
    // getParent(1) of node 2.
    ASSERT_TRUE(f->getProject()->addAafterB(b->key(), a->key(), true));
    writeFile(a->getMyInfoFullPath(), "function=flt\r\nkey=1\r\nicon_name=A\r\nmemo=\r\n");
    writeFile(b->getMyInfoFullPath(), "function=flt\r\nkey=2\r\nicon_name=B\r\nmemo=\r\n");
    giveResult(a, "result of A");
    giveResult(b, "result of B");
    // Saving brings the info and result files into the project folder. The edit flag is then
    // cleared so that an export does not begin with the question about unsaved changes.
    ASSERT_TRUE(f->mnuPrjFlowSave(false));
    f->EditFLG = false;
  }

  std::string root;
  PrjFlow* f = nullptr;
  std::vector<std::string> messages, asked;
  std::string answerPath;
  bool answerKeep = true, answerStart = true;
};

// A result member has the node's file prefix after a slash and ends in ".qdt". The length is
// tested before the comparison because size() - 4 is unsigned and would wrap round for a shorter
// name. The prefix is matched as it stands, so "qelNode1" would match node 10 as well; the
// projects here have two nodes.
bool hasResultMember(const std::vector<std::string>& names, const std::string& node) {
  for (const auto& n : names)
    if (n.find("/" + node) != std::string::npos && n.size() > 4 && n.compare(n.size() - 4, 4, ".qdt") == 0)
      return true;
  return false;
}

}  // namespace

TEST_F(ProjectExportTest, ExportWithoutResultsLeavesTheProjectFolderAsItWas) {
  savedProjectWithResults();
  const std::string folder = f->getPrjPath();
  const auto before = snapshot(folder);
  // Makes sure there is a result on disk to lose; otherwise the comparison of snapshots would
  // prove little.
  ASSERT_EQ(before.count("qelNode1.result.qdt"), 1u);
  fs::create_directories(root + "/out");
  struct Case {
    bool keep;
    bool includeStart;
    bool resultOfA;
    bool resultOfB;
  } cases[] = {{false, false, false, false}, {true, true, true, true}};
  // The first row leaves out the results of both nodes, the second keeps both, the start node A's
  // included.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep);
    answerPath = root + "/out/p1";  // no extension: ".prj" is added
    answerKeep = c.keep;
    answerStart = c.includeStart;
    // Removes the archive of the row before, so that its existence below speaks for this export.
    fs::remove(root + "/out/p1.prj");
    prjexport::mnuPrjFlowExport(*f);
    EXPECT_EQ(messages.back(), "プロジェクトをエクスポートしました。");
    ASSERT_TRUE(fs::exists(root + "/out/p1.prj"));
    EXPECT_FALSE(fs::exists(root + "/out/p1"));
    const auto names = members(root + "/out/p1.prj");
    EXPECT_EQ(names.front(), "Project1.pr0/");
    EXPECT_EQ(hasResultMember(names, "qelNode1"), c.resultOfA) << ::testing::PrintToString(names);
    EXPECT_EQ(hasResultMember(names, "qelNode2"), c.resultOfB);
    // This has to hold for the row without results too: leaving them out of the archive must not
    // cost the project its own copies.
    EXPECT_EQ(snapshot(folder), before);
    // The window shows the project with its results again.
    EXPECT_EQ(f->getNumOfQelNode(), 2);
    EXPECT_EQ(f->getPrjPath(), folder);
  }
  // The name offered in the dialog is the project's, with .pr0 replaced by .prj.
  EXPECT_EQ(asked.front(), "ExportProject:Project1.prj");
}

TEST_F(ProjectExportTest, AnEditedProjectAnsweredNoExportsNothing) {
  savedProjectWithResults();
  // The question about saving comes before the one about the output. After No the export ends
  // there, so the dialog hook is not called and no archive appears.
  f->EditFLG = true;
  answerPath = root + "/p.prj";
  platform::ScriptedMsgBox box;
  box.answer(platform::vbNo);
  prjexport::mnuPrjFlowExport(*f);
  ASSERT_EQ(box.shown().size(), 1u);
  EXPECT_EQ(box.shown()[0].text, "このプロジェクトは変更されています。保存しますか？");
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(fs::exists(root + "/p.prj"));

  // A missing parent folder is refused with its message line.
  f->EditFLG = false;
  // With the edit flag cleared no box is shown, and the export gets as far as checking the target
  // folder.
  answerPath = root + "/none/p.prj";
  prjexport::mnuPrjFlowExport(*f);
  EXPECT_EQ(messages.back(), "プロジェクトのエクスポート先フォルダが存在しません。");
}

TEST_F(ProjectExportTest, AnExportedProjectImportsIntoAnotherUserRoot) {
  savedProjectWithResults();
  answerPath = root + "/p1.prj";
  answerKeep = true;
  prjexport::mnuPrjFlowExport(*f);
  ASSERT_EQ(messages.back(), "プロジェクトをエクスポートしました。");
  // The archive is copied out of the first user root, because the import runs under a second one.
  const std::string archive = fs::current_path().string() + "/moved.prj";
  fs::copy_file(root + "/p1.prj", archive, fs::copy_options::overwrite_existing);

  f->closeWithOutSave = true;
  Module1::closePrjFlow(f);
  // The window is gone, so the pointer is dropped. TearDown goes through the table of open windows
  // and does not need it.
  f = nullptr;
  testsupport::freshUserRoot("ProjectExportTest.second");
  PrjFlow* g = Module1::newPrjFlow();
  ASSERT_NE(g, nullptr);
  g->mnuPrjFlowNew();
  // No answer is queued: an import that meets no conflict must not ask anything.
  platform::ScriptedMsgBox box;
  ASSERT_TRUE(prjexport::importProject(*g, archive));
  EXPECT_NE(std::find(messages.begin(), messages.end(), "プロジェクトをインポートしました。"), messages.end());
  EXPECT_TRUE(box.shown().empty()) << ::testing::PrintToString(box.texts());
  // Asserted because nodes 1 and 2 are read next.
  ASSERT_EQ(g->getNumOfQelNode(), 2);
  EXPECT_EQ(g->getQelNode(1)->memoN(), "memo of A");
  EXPECT_EQ(g->getQelNode(2)->getParent(1), g->getQelNode(1));
  EXPECT_EQ(g->getProjectName(), "プロジェクト\\Project1.pr0");
  // The result must lie in the imported project's own folder under the new root, with the bytes B
  // had before the export.
  EXPECT_EQ(readFile(initGS::systemProjects + "/Project1.pr0/" +
                     fs::path(g->getQelNode(2)->myNodeQdtPathName1()).filename().string()),
            "result of B");
  EXPECT_FALSE(prjexport::importProject(*g, root + "/missing.prj"));
}

// An archive that is no project (garbage, cut short, or empty) is refused
// in one box that names it and says why in the workbench's words, on the
// menu's road as on the batch road: no second word.
TEST_F(ProjectExportTest, AnArchiveThatIsNoProjectIsRefusedByNameOnce) {
  savedProjectWithResults();
  answerPath = root + "/whole.prj";
  prjexport::mnuPrjFlowExport(*f);
  ASSERT_EQ(messages.back(), "プロジェクトをエクスポートしました。");
  const std::string whole = readFile(root + "/whole.prj");
  // The cut archive below takes 1536 + 700 = 2236 bytes of this one. That is four tar blocks of
  // 512 and 188 bytes of a fifth, so it starts as a valid archive and ends inside a block. The
  // size check ensures that something is really cut off.
  ASSERT_GT(whole.size(), 4096u);
  struct Row {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // Each row pairs the bytes with its reason: data that is not tar, whether text or binary, a tar
  // that ends too soon, and a file of length zero.
  for (const Row& row : std::vector<Row>{{"a text", std::string(2000, 'g') + "\n", "tar形式のアーカイブとして読めません。"},
                                         {"bytes", std::string(3000, '\x9c'), "tar形式のアーカイブとして読めません。"},
                                         {"cut short", whole.substr(0, 1536 + 700), "アーカイブを最後まで読めません（途中で壊れているか、切れています）。"},
                                         {"empty", "", "アーカイブが空です。"}}) {
    SCOPED_TRACE(row.what);
    const std::string archive = root + "/" + row.what + ".prj";
    writeFile(archive, row.bytes);
    for (bool batch : {false, true}) {
      messages.clear();
      // A new box for each road, so the count of one applies to a single import.
      platform::ScriptedMsgBox box;
      EXPECT_FALSE(batch ? prjexport::batchPrjImport(*f, archive) : prjexport::importProject(*f, archive));
      ASSERT_EQ(box.shown().size(), 1u) << ::testing::PrintToString(box.texts());
      EXPECT_EQ(box.texts()[0], "「" + archive + "」はエクスポートされたプロジェクトではありません。\n" + row.reason);
      // The refusal belongs in the box alone; a line in the message list would say it twice.
      EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
    }
  }
}

// An export onto a full disk (a small file system of this process's own
// mount namespace), with or without an older archive there: the older one
// stays whole, nothing of the new one is left, and the archive is named
// once, in one box with the reason; the archiver's own line is not shown.
TEST_F(ProjectExportTest, AnExportOntoAFullDiskNamesTheArchiveOnceAndKeepsTheOlderOne) {
  savedProjectWithResults();
  const std::string disk = root + "/disk";
  const testsupport::SmallDisk small(disk, "64k");
  // Mounting needs rights that not every machine grants, so the test is skipped there rather than
  // failed.
  if (!small.mounted()) GTEST_SKIP() << "no private mount on this machine";
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "over an older archive" : "a new archive");
    const std::string archive = disk + (older ? "/older.prj" : "/new.prj");
    // The filler of the round before has to go first, or there would be no room to write the older
    // archive.
    fs::remove(disk + "/filler.bin");
    if (older) writeFile(archive, "an older archive");
    // Fills the disk after the older archive is in place, so that only the export meets the lack
    // of space.
    testsupport::fillDiskTo(disk + "/filler.bin", 0);
    answerPath = archive;
    messages.clear();
    platform::ScriptedMsgBox box;
    prjexport::mnuPrjFlowExport(*f);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"プロジェクトをエクスポートできませんでした。\r\n" + archive +
                                                    "に書き込めません(ディスクに空きがありません)。"});
    EXPECT_EQ(messages, std::vector<std::string>{"プロジェクトのエクスポートに失敗しました。"});
    if (older) EXPECT_EQ(readFile(archive), "an older archive");
    else EXPECT_FALSE(fs::exists(archive));
    // Lists everything on the disk, which would reveal a partly written or temporary file. The
    // names are sorted because directory iteration has no fixed order.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(disk)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    const std::vector<std::string> kept = older ? std::vector<std::string>{"filler.bin", "older.prj"}
                                                : std::vector<std::string>{"filler.bin"};
    EXPECT_EQ(left, kept);
  }
}

TEST_F(ProjectExportTest, IconListsNameModulesByKeyPaths) {
  // Top level: 1 -> 2 (outputs and inputs named), 3 data, 4 a module whose
  // sub-project holds 1 and 2.
  qelNode* n1 = node(*f, nodekind::Filtering, "一");
  qelNode* n2 = node(*f, nodekind::Filtering, "二");
  n1->myIoMatchInfo->setIOInfoOutput({"out"});
  // The link list prints these names, so both ends of the link from 1 to 2 need one.
  n2->myIoMatchInfo->setIOInfoInput({"in"});
  ASSERT_TRUE(f->getProject()->addAafterB(n2->key(), n1->key(), true));
  qelNode* n3 = node(*f, nodekind::Filtering, "三");
  qelNode* n4 = node(*f, nodekind::Module, "モジュール");
  // The sub-project gets its work folder, its empty project and its module node before ownership
  // passes to f. Afterwards it is reached only through the pointer that adoptSubProject returns.
  auto owned = std::make_unique<ProjectFlow>();
  owned->setWorkPath(n4->myNodeModulePathName());
  owned->mnuPrjFlowNew();
  owned->setModuleNode(n4);
  ProjectFlow* sub = f->adoptSubProject(*n4, std::move(owned));
  qelNode* s1 = node(*sub, nodekind::Filtering, "内一");
  qelNode* s2 = node(*sub, nodekind::Filtering, "内二");
  // The module node n4 gets no info file. It has no row of its own in the name list and shows only
  // as the prefix of its inner nodes.
  for (qelNode* n : {n1, n2, n3, s1, s2})
    writeFile(n->getMyInfoFullPath(), "function=flt\r\nkey=" + std::to_string(n->key()) + "\r\nicon_name=x\r\nmemo=\r\n");
  (void)s2;

  // Inside a module the key is preceded by the module node's key: node 2 below node 4 becomes 4\2.
  // At the top level the key stays as it is, even 7, which no node has.
  EXPECT_EQ(prjexport::getPrjIconKeyPath(*sub, "2"), "4\\2");
  EXPECT_EQ(prjexport::getPrjIconKeyPath(*f, "7"), "7");
  const std::string out = root + "/icons";
  fs::create_directories(out);
  prjexport::makeListOfIconName(*f);
  prjexport::makeListOfIconLinkInfo(*f, out);
  prjexport::mnuPrjFlowExportIconCore(*f, out);
  // The name list is written into the flow's work folder, whereas the link list goes to the folder
  // passed in.
  const std::string names = readFile(f->getWorkPath() + "/iconNameListFile.txt");
  EXPECT_EQ(names,
            "IconName,key,ifoPath\r\n"
            "一,1," + fs::path(n1->getMyInfoFullPath()).filename().string() + "\r\n"
            "二,2," + fs::path(n2->getMyInfoFullPath()).filename().string() + "\r\n"
            "三,3," + fs::path(n3->getMyInfoFullPath()).filename().string() + "\r\n"
            "モジュール\\内一,4\\1,qelNode4.module\\" + fs::path(s1->getMyInfoFullPath()).filename().string() + "\r\n"
            "モジュール\\内二,4\\2,qelNode4.module\\" + fs::path(s2->getMyInfoFullPath()).filename().string() + "\r\n");
  // One link exists, from output "out" of node 1 to input "in" of node 2, so one row follows the
  // header.
  EXPECT_EQ(readFile(out + "/ListOfIconLinkInfo.txt"),
            "FromNodeKey,FromTableName,ToNodeKey,ToTableName\r\n1,out,2,in\r\n");
  // Info files of inner nodes go into a subfolder named after the module; those of the top level
  // lie directly in the output folder.
  EXPECT_TRUE(fs::exists(out + "/qelNode4.module/" + fs::path(s1->getMyInfoFullPath()).filename().string()));
  EXPECT_TRUE(fs::exists(out + "/" + fs::path(n3->getMyInfoFullPath()).filename().string()));
}
