// Drops on the object browser's tree: desktop files and folders become data
// items (links and mirrored folders), flow nodes become objects of their
// area, and names already taken are replaced only after a Yes.
#include <gtest/gtest.h>

#include <fstream>

#include "WorkspaceFixture.h"
#include "tests/support/SmallDisk.h"
#include "model/ProjectFlow.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "system/ShellHooks.h"
#include "workspace/TreeDrops.h"

using namespace workspace;
using testsupport::readFile;
using wsfixture::Fixture;
namespace fs = std::filesystem;

namespace {

// Writes a file, making its folder first.
void writeFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  testsupport::writeFile(path, bytes);
}

class TreeDrops : public ::testing::Test {
 protected:
  void SetUp() override {
    f = std::make_unique<Fixture>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(f->user + "/スクリプト/組み込み関数");
    b.setSettingsSource([this] { return f->settings(); });
    b.makeTree();
    keepHooks = shellHooks::hooks();
    shellHooks::hooks().prtMessage = [this](const std::string& text) { messages.push_back(text); };
    desk = f->root + "/desk";
  }
  void TearDown() override { shellHooks::hooks() = keepHooks; }

  TreeNode* item(const std::string& path) { return wsfixture::itemAt(b, path); }
  TreeNode* folder(const std::string& path) { return wsfixture::folderAt(b, path); }
  // The first line of a link file.
  std::string linked(const std::string& file) {
    auto lines = platform::readTextLines(file);
    return lines && !lines->empty() ? lines->front() : std::string("(none)");
  }

  std::unique_ptr<Fixture> f;
  ObjectBrowser b;
  shellHooks::Hooks keepHooks;
  std::vector<std::string> messages;
  std::string desk;
};

}  // namespace

TEST_F(TreeDrops, ADesktopFolderBecomesAMirrorOfLinks) {
  const std::string src = desk + "/売上";
  writeFile(src + "/a.csv", "x\r\n");
  writeFile(src + "/b.dat", "x\r\n");
  writeFile(src + "/c.xls", "x");
  writeFile(src + "/下/d.txt", "x\r\n");
  TreeNode* target = treedrops::dropFiles(b, folder("データ"), {src});
  EXPECT_EQ(target, folder("データ"));
  TreeNode* mirror = folder("データ\\売上");
  ASSERT_TRUE(mirror);
  std::vector<std::string> shown;
  for (const TreeNode* c : mirror->children) shown.push_back(c->text + " " + c->image);
  EXPECT_EQ(shown, (std::vector<std::string>{"a.csv data_text", "b.dat t1", "下 close"}));
  // Links named by the files' base names, each holding the file's full path.
  const std::string mirrored = f->user + "/データ/売上";
  EXPECT_EQ(linked(mirrored + "/a.rf1"), src + "/a.csv");
  EXPECT_EQ(linked(mirrored + "/b.rf1"), src + "/b.dat");
  EXPECT_FALSE(fs::exists(mirrored + "/c.rf1"));
  EXPECT_EQ(linked(mirrored + "/下/d.rf1"), src + "/下/d.txt");
  ASSERT_TRUE(item("データ\\売上\\下\\d.txt"));
  // The items stand for the linked files.
  EXPECT_EQ(b.getNodeRealPath(item("データ\\売上\\a.csv")), mirrored + "/a.rf1");
  EXPECT_TRUE(messages.empty());

  // The same folder again: replaced only after a Yes.
  platform::ScriptedMsgBox boxes;
  boxes.answer(platform::vbNo);
  writeFile(src + "/e.csv", "x\r\n");
  treedrops::dropFiles(b, folder("データ"), {src});
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"同名のノード \"売上\" が存在します。上書きしますか？"});
  EXPECT_FALSE(item("データ\\売上\\e.csv"));
  boxes.answer(platform::vbYes);
  treedrops::dropFiles(b, folder("データ"), {src});
  EXPECT_TRUE(item("データ\\売上\\e.csv"));
  EXPECT_TRUE(fs::exists(mirrored + "/e.rf1"));
  EXPECT_EQ(folder("データ")->children.size(), 4u);  // still one mirror
}

TEST_F(TreeDrops, AZeroSizeFileIsRefusedAsOnTheCanvas) {
  writeFile(desk + "/空.csv", "");
  writeFile(desk + "/y.csv", "y\r\n");
  platform::ScriptedMsgBox boxes;
  // The empty file is refused with the canvas's message; the other file of
  // the same drop still comes in.
  treedrops::dropFiles(b, folder("データ"), {desk + "/空.csv", desk + "/y.csv"});
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"ファイル「" + desk + "/空.csv」：ゼロサイズのファイルを導入できません"});
  EXPECT_FALSE(item("データ\\空.csv"));
  EXPECT_FALSE(fs::exists(f->user + "/データ/空.rf1"));
  EXPECT_TRUE(item("データ\\y.csv"));
  EXPECT_EQ(linked(f->user + "/データ/y.rf1"), desk + "/y.csv");
}

TEST_F(TreeDrops, DesktopFilesBecomeLinksInTheFolderOfTheTarget) {
  writeFile(desk + "/x.csv", "x\r\n");
  writeFile(desk + "/隠し.csv", "x\r\n");
  // Dropped on an item: the item's folder takes the link.
  treedrops::dropFiles(b, item("データ\\月別\\一月.txt"), {desk + "/x.csv"});
  ASSERT_TRUE(item("データ\\月別\\x.csv"));
  EXPECT_EQ(linked(f->user + "/データ/月別/x.rf1"), desk + "/x.csv");
  // A link file on disk the tree does not show refuses the drop.
  writeFile(f->user + "/データ/隠し.rf1", "elsewhere\r\n");
  platform::ScriptedMsgBox boxes;
  treedrops::dropFiles(b, folder("データ"), {desk + "/隠し.csv"});
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"既に同名の(隠し)ノード \"隠し.csv\" が存在します。"});
  EXPECT_EQ(linked(f->user + "/データ/隠し.rf1"), "elsewhere");
  // Outside the data area nothing happens; no node, nothing at all.
  EXPECT_EQ(treedrops::dropFiles(b, nullptr, {desk + "/x.csv"}), nullptr);
  treedrops::dropFiles(b, folder("プロジェクト"), {desk + "/x.csv"});
  treedrops::dropFiles(b, folder("共通\\データ"), {desk + "/x.csv"});
  EXPECT_FALSE(fs::exists(f->user + "/プロジェクト/x.rf1"));
  EXPECT_FALSE(fs::exists(f->common + "/データ/x.rf1"));
  EXPECT_EQ(boxes.shown().size(), 1u);
}

// A desktop file dropped over an item of the same name (Yes to the
// question) in a folder on a small disk: with the disk full the old item
// stays, its link file as it was, and one line names the user's file and
// the reason; with room the new link takes its place, listed once.
TEST_F(TreeDrops, ADropOverAnItemOfTheSameNameKeepsItWhenTheDiskRefuses) {
  const std::string small = f->user + "/データ/小";
  fs::create_directories(small);
  const testsupport::SmallDisk disk(small, "64k");
  if (!disk.mounted()) GTEST_SKIP() << "no private mount on this machine";
  b.makeTree();
  writeFile(desk + "/a/x.csv", "a\r\n");
  writeFile(desk + "/b/x.csv", "b\r\n");
  treedrops::dropFiles(b, folder("データ\\小"), {desk + "/a/x.csv"});
  ASSERT_TRUE(item("データ\\小\\x.csv"));
  const std::string link = small + "/x.rf1";
  struct Row {
    const char* what;
    bool full;
    std::string linkedTo;
    std::vector<std::string> told;
  };
  const std::vector<Row> rows = {
      {"the disk full", true, desk + "/a/x.csv",
       {"オブジェクトブラウザに登録できませんでした：" + link + "に書き込めません(ディスクに空きがありません)。"}},
      {"room on the disk", false, desk + "/b/x.csv", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove(small + "/filler.bin");
    if (row.full) testsupport::fillDiskTo(small + "/filler.bin", 0);
    messages.clear();
    platform::ScriptedMsgBox boxes;
    boxes.answer(platform::vbYes);
    treedrops::dropFiles(b, folder("データ\\小"), {desk + "/b/x.csv"});
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"同名のノード \"x.csv\" が存在します。上書きしますか？"});
    EXPECT_EQ(messages, row.told);
    EXPECT_EQ(linked(link), row.linkedTo);
    ASSERT_TRUE(item("データ\\小\\x.csv"));
    EXPECT_EQ(folder("データ\\小")->children.size(), 1u);
    EXPECT_FALSE(fs::exists(link + ".new"));
  }
}

TEST_F(TreeDrops, FlowNodesBecomeObjectsOfTheirArea) {
  ProjectFlow flow;
  flow.setWorkPath(f->root + "/work");
  qelNode script;
  script.setKey(5);
  script.capType = nodekind::Script;
  script.setCaptionN("計算");
  script.setPrjFlow(&flow);
  writeFile(script.myNodeExpressionDefPathName(), "y = x + 1\r\n");
  // A script node on a folder of "スクリプト": its definition under the
  // caption with ".edf" appended.
  EXPECT_EQ(treedrops::dropNode(b, folder("スクリプト\\作業"), script), folder("スクリプト\\作業"));
  ASSERT_TRUE(item("スクリプト\\作業\\計算.edf"));
  EXPECT_EQ(item("スクリプト\\作業\\計算.edf")->image, "script");
  EXPECT_EQ(readFile(f->user + "/スクリプト/作業/計算.edf"), "y = x + 1\r\n");
  // On the built-in functions, in the common area or on another area: nothing.
  treedrops::dropNode(b, folder("スクリプト\\組み込み関数"), script);
  EXPECT_FALSE(fs::exists(f->user + "/スクリプト/組み込み関数/計算.edf"));
  EXPECT_EQ(treedrops::dropNode(b, folder("共通\\スクリプト"), script), nullptr);
  treedrops::dropNode(b, folder("データ"), script);
  EXPECT_FALSE(fs::exists(f->user + "/データ/計算.edf"));

  // A data node never run: only data sheets move.
  qelNode data;
  data.setKey(6);
  data.capType = nodekind::DataFile;
  data.setCaptionN("売上.csv");
  data.setPrjFlow(&flow);
  treedrops::dropNode(b, folder("データ"), data);
  EXPECT_EQ(messages, std::vector<std::string>{"内部データ形式アイコンのみ，移動が可能です"});
  // A data folder node is refused with its own line.
  data.capType = nodekind::DataFolder;
  treedrops::dropNode(b, folder("データ"), data);
  EXPECT_EQ(messages.back(), "フォルダをオブジェクトブラウザへはドロップできません");

  // A database source: a link file of its kind in "データベース".
  qelNode odbc;
  odbc.capType = nodekind::Odbc;
  odbc.name = "販売DSN";
  odbc.setCaptionN("販売");
  treedrops::dropNode(b, folder("データベース"), odbc);
  ASSERT_TRUE(item("データベース\\販売.odbc"));
  EXPECT_EQ(readFile(f->user + "/データベース/販売.odbc"), "販売DSN\r\n51\r\n");
  qelNode access;
  access.capType = nodekind::AccessDb;
  access.pathName = f->root + "/db/顧客.mdb";
  access.setCaptionN("顧客");
  treedrops::dropNode(b, folder("データベース"), access);
  ASSERT_TRUE(item("データベース\\顧客.mdb"));
  EXPECT_EQ(linked(f->user + "/データベース/顧客.rf1"), f->root + "/db/顧客.mdb");
}

TEST_F(TreeDrops, AModuleIsSavedAsAProjectAndKeepsItsOwnWindow) {
  ProjectFlow parent;
  parent.setWorkPath(f->root + "/work");
  qelNode module;
  module.setKey(7);
  module.capType = nodekind::Module;
  module.setCaptionN("部品");
  module.setPrjFlow(&parent);
  ProjectFlow sub;
  sub.setWorkPath(f->root + "/work/qelNode7.module");
  sub.mnuPrjFlowNew();
  sub.getProject()->newNode("F", sub.getWorkPath())->setPrjFlow(&sub);
  sub.setProjectName("部品");
  sub.setPrjPath(f->root + "/parent.pr0/qelNode7.module");
  sub.setModuleNode(&module);
  sub.EditFLG = true;
  module.m_module_project = &sub;
  // F has run: its result is a real file of the module's work folder.
  const std::string result = sub.getWorkPath() + "/qelNode1.out.qdt";
  { std::ofstream(result, std::ios::binary) << "F result"; }
  EXPECT_EQ(treedrops::dropNode(b, folder("プロジェクト\\グループ"), module), folder("プロジェクト\\グループ"));
  // Saved as a project of the tree, with the result; the module keeps its own.
  EXPECT_TRUE(fs::exists(f->user + "/プロジェクト/グループ/部品.pr0/projDefFile.txt"));
  EXPECT_EQ(readFile(f->user + "/プロジェクト/グループ/部品.pr0/qelNode1.out.qdt"), "F result");
  EXPECT_EQ(readFile(result), "F result");
  ASSERT_TRUE(item("プロジェクト\\グループ\\部品.pr0"));
  EXPECT_EQ(item("プロジェクト\\グループ\\部品.pr0")->image, "module");
  // The module's window still edits the module.
  EXPECT_EQ(sub.getProjectName(), "部品");
  EXPECT_EQ(sub.getPrjPath(), f->root + "/parent.pr0/qelNode7.module");
  EXPECT_EQ(sub.getModuleNode(), &module);
  EXPECT_TRUE(sub.EditFLG);
  // Outside "プロジェクト" a module is not taken.
  treedrops::dropNode(b, folder("データ"), module);
  EXPECT_FALSE(fs::exists(f->user + "/データ/部品.pr0"));
  sub.tearDown();
}
