// The tree's folder commands without a window: new folders, renames, cut and
// paste, deletes, and the checks they share.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "WorkspaceFixture.h"
#include "platform/MsgBox.h"
#include "system/ShellHooks.h"
#include "workspace/TreeFolderOps.h"

using namespace workspace;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

// Calls the folder commands directly on a browser's tree over real folders on disk, and records
// everything they would tell or ask the user. A command has to keep three things in step: the
// entry on disk, the node's text and the node's record with its path, so the tests compare all
// three after a success and after a refusal. Files that a test adds behind the tree's back get
// nodes only when makeTree() runs again; some tests rely on this to have entries on disk that the
// tree does not show. The message hook, the publication steps and the menu's verdict are shared by
// the process.
struct Ops : wsfixture::Browser {
  std::vector<std::string> messages;
  platform::ScriptedMsgBox box;
  std::vector<std::string> asked;  // prompt, title, default of each question
  std::string answer;

  explicit Ops(const std::string& name) : Browser(name) {
    shellHooks::hooks().prtMessage = [this](const std::string& m) { messages.push_back(m); };
    // A test may leave its own steps or verdict behind; each new Ops starts by putting them back,
    // so the order of the tests does not matter.
    publicationSteps() = PublicationSteps{};
    deleteOfferedByMenu() = nullptr;
  }
  // The hook captures this object and must not outlive it.
  ~Ops() { shellHooks::hooks().prtMessage = nullptr; }

  // The returned function reads the answer when it is called, so a test can change the answer
  // between commands. Each question adds three entries to the flat list: question n, counted from
  // 0, starts at index 3n.
  AskText ask() {
    return [this](const std::string& prompt, const std::string& title, const std::string& def) {
      asked.insert(asked.end(), {prompt, title, def});
      return answer;
    };
  }
  // A text picture of one branch, taken before and after a command to show that nothing in it
  // moved.
  std::string rows(const std::string& top) const { return wsfixture::rowsOf(b.tree(), top); }
};

// Looks at the entry itself and does not follow a symbolic link, so a link whose target is gone
// still counts as existing.
bool exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

}  // namespace

TEST(TreeFolderOps, NewFolderNamesAreCheckedBeforeTheFolderIsMade) {
  Ops t("newfolder");
  // A link to a file without an extension: an item shown as "x".
  writeFile(t.f.user + "/データ/x.rf1", t.f.root + "/elsewhere/x\r\n");
  t.b.makeTree();
  ASSERT_TRUE(t.item("データ\\x"));
  struct Case {
    std::string name;
    bool made;
    std::string message;  // "" for none
  };
  // The reserved extensions are compared without regard to case, as "y.QMODEL" shows, and as a
  // whole, so "x.csv2" passes. "X" clashes with the item "x" although no such folder is on disk.
  // "." and ".." would name the folder itself or its parent.
  const Case cases[] = {
      {"x.csv", false, "フォルダー名（x.csv）の拡張子は予約語で、使用できません"},
      {"y.QMODEL", false, "フォルダー名（y.QMODEL）の拡張子は予約語で、使用できません"},
      {"X", false, "既に同一名のフォルダが存在します。"},  // beside the item "x"
      {"月別", false, "既に同一名のフォルダが存在します。"},
      {"..", false, t.f.user + "/データ/.. を変更できませんでした。"},
      {".", false, t.f.user + "/データ/. を変更できませんでした。"},
      {"a:b", false, "*"},  // the name check's own line
      {"x.csv2", true, ""},
  };
  for (const Case& c : cases) {
    t.messages.clear();
    // Counted anew for each case: a refused name must leave the tree without a half-made node, and
    // a good one adds exactly one.
    const size_t before = t.b.tree().nodes().size();
    EXPECT_EQ(addFolder(t.b, t.folder("データ"), c.name, t.ask()), c.made) << c.name;
    EXPECT_EQ(t.b.tree().nodes().size(), before + (c.made ? 1 : 0)) << c.name;
    if (c.message.empty()) EXPECT_TRUE(t.messages.empty()) << c.name;
    else if (c.message == "*") EXPECT_EQ(t.messages.size(), 1u) << c.name;
    else EXPECT_EQ(t.messages, std::vector<std::string>{c.message}) << c.name;
  }
  // A name passed in is used as it is; the question comes only for an empty one.
  EXPECT_TRUE(t.asked.empty());
  EXPECT_TRUE(fs::is_directory(t.f.user + "/データ/x.csv2"));
  TreeNode* made = t.folder("データ\\x.csv2");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->image, "close");
  ASSERT_TRUE(recordOfNode(made));
  // The record must carry the path on disk, because the subfolder below is created from it.
  EXPECT_EQ(recordOfNode(made)->iconPath, t.f.user + "/データ/x.csv2");
  // A subfolder of the new folder lands on disk under it.
  EXPECT_TRUE(addFolder(t.b, made, "下", t.ask()));
  EXPECT_TRUE(fs::is_directory(t.f.user + "/データ/x.csv2/下"));
}

TEST(TreeFolderOps, NewFolderAsksForItsNameAndRefusesAHiddenCommonProject) {
  Ops t("newfolderask");
  // An empty answer counts as giving up: the question was asked, but no folder is made and no node
  // added.
  t.answer = "";
  EXPECT_FALSE(addFolder(t.b, t.folder("スクリプト"), "", t.ask()));
  EXPECT_EQ(t.asked, (std::vector<std::string>{"フォルダー名", "フォルダ新規作成", ""}));
  t.answer = "新規";
  EXPECT_TRUE(addFolder(t.b, t.folder("スクリプト"), "", t.ask()));
  EXPECT_TRUE(fs::is_directory(t.f.user + "/スクリプト/新規"));
  EXPECT_TRUE(t.folder("スクリプト\\新規"));

  // A folder on disk that the common projects do not show.
  fs::create_directories(t.f.common + "/プロジェクト/隠れ");
  EXPECT_FALSE(addFolder(t.b, t.folder("共通\\プロジェクト"), "隠れ", t.ask()));
  EXPECT_EQ(t.messages.back(), "既に同一名の（隠し）フォルダが存在します。");
  // A new common project folder gets the attribute file of the publication.
  std::vector<std::string> copied;
  // The first step hands back the attribute file's name through its argument, and the second
  // receives that name with the new folder's path.
  publicationSteps().makeProjectAttrFile = [](std::string& attr) {
    attr = "attr.txt";
    return true;
  };
  publicationSteps().copyAttrFileToPublishedProject = [&](const std::string& attr, const std::string& dest) {
    copied = {attr, dest};
  };
  EXPECT_TRUE(addFolder(t.b, t.folder("共通\\プロジェクト"), "公開", t.ask()));
  EXPECT_EQ(copied, (std::vector<std::string>{"attr.txt", t.f.common + "/プロジェクト/公開"}));
  // When the attribute file cannot be made, the command fails as a whole and no folder stays on
  // disk.
  publicationSteps().makeProjectAttrFile = [](std::string&) { return false; };
  EXPECT_FALSE(addFolder(t.b, t.folder("共通\\プロジェクト"), "不可", t.ask()));
  EXPECT_FALSE(exists(t.f.common + "/プロジェクト/不可"));
}

TEST(TreeFolderOps, RenameKeepsTheExtensionsOnDisk) {
  Ops t("rename");
  fs::create_directories(t.f.user + "/データ/a.b");
  writeFile(t.f.user + "/データ/a.b/中.csv", "x");
  t.b.makeTree();
  struct Case {
    std::string path;
    bool folder;
    std::string answer;
    std::string newText;   // the node's text afterwards
    std::string onDisk;    // below the user root afterwards
  };
  // The cases build on each other: the second renames the first one's result, and the third takes
  // the name "y.csv" that the second has freed. The node shows the typed name, while the disk
  // keeps the old extension: "z.CSV" is stored as "z.csv", the link "y.csv" as "y.rf1", and the
  // folder "a.b" renamed to "c.d" becomes "c.b".
  const Case cases[] = {
      {"データ\\天気.csv", false, "y", "y.csv", "データ/y.csv"},
      {"データ\\y.csv", false, "z.CSV", "z.CSV", "データ/z.csv"},
      {"データ\\売上リンク.csv", false, "y.csv", "y.csv", "データ/y.rf1"},  // a link stays a link
      {"データ\\a.b", true, "c.d", "c.d", "データ/c.b"},
  };
  for (const Case& c : cases) {
    TreeNode* node = c.folder ? t.folder(c.path) : t.item(c.path);
    ASSERT_TRUE(node) << c.path;
    // Read before the rename, which overwrites the path in the record.
    const std::string before = recordOfNode(node)->iconPath;
    t.answer = c.answer;
    changeNodeName(t.b, node, t.ask());
    EXPECT_EQ(node->text, c.newText) << c.path;
    EXPECT_EQ(recordOfNode(node)->captionN, c.newText) << c.path;
    EXPECT_EQ(recordOfNode(node)->iconPath, t.f.user + "/" + c.onDisk) << c.path;
    EXPECT_TRUE(exists(t.f.user + "/" + c.onDisk)) << c.path;
    EXPECT_FALSE(exists(before)) << c.path;
  }
  // The list is flat, so the first three entries are the prompt, title and default of the first
  // case.
  EXPECT_EQ(t.asked[0], "新しい名前を入力してください。");
  EXPECT_EQ(t.asked[1], "新しいノード名の入力");
  EXPECT_EQ(t.asked[2], "天気.csv");
  // The records below a renamed folder follow it.
  EXPECT_EQ(recordOfNode(t.item("データ\\c.d\\中.csv"))->iconPath, t.f.user + "/データ/c.b/中.csv");
  EXPECT_TRUE(t.messages.empty());
  EXPECT_TRUE(t.box.texts().empty());
}

TEST(TreeFolderOps, RenameRefusals) {
  Ops t("renamerefuse");
  writeFile(t.f.user + "/データ/隠れ.csv", "x");  // on disk, not in the tree
  TreeNode* weather = t.item("データ\\天気.csv");
  const std::string path = t.f.user + "/データ/天気.csv";

  // A change of case only: the tree changes, nothing moves on disk.
  t.answer = "天気.CSV";
  // The names differ only in case, so the command must not take the node's own file for a clash.
  changeNodeName(t.b, weather, t.ask());
  EXPECT_EQ(weather->text, "天気.CSV");
  EXPECT_EQ(recordOfNode(weather)->iconPath, path);
  EXPECT_TRUE(exists(path));
  EXPECT_FALSE(exists(t.f.user + "/データ/天気.CSV"));

  // The file was written after the tree was built, so only a look at the disk can find this clash.
  t.answer = "隠れ.csv";
  changeNodeName(t.b, weather, t.ask());
  EXPECT_EQ(t.box.texts(), std::vector<std::string>{"既に同名の(隠し)ノード \"隠れ.csv\" が存在します。"});
  t.answer = "月別";
  // Giving a node the name it already has ends without a message; the one message checked below
  // comes from the other folder.
  changeNodeName(t.b, t.folder("データ\\月別"), t.ask());  // its own name
  fs::create_directories(t.f.user + "/データ/別");
  t.b.makeTree();
  // makeTree() builds new nodes, so the old pointer must not be used any more. The text is read
  // from disk again and is back to "天気.csv".
  weather = t.item("データ\\天気.csv");
  changeNodeName(t.b, t.folder("データ\\別"), t.ask());
  EXPECT_EQ(t.messages, std::vector<std::string>{"既に同名のノード \"データ\\月別\" が存在します。"});
  // "..." would leave ".." on disk: the parent folder.
  t.messages.clear();
  t.answer = "...";
  changeNodeName(t.b, t.folder("データ\\別"), t.ask());
  EXPECT_EQ(t.messages, std::vector<std::string>{t.f.user + "/データ/別 を変更できませんでした。"});
  EXPECT_TRUE(fs::is_directory(t.f.user + "/データ/別"));
  EXPECT_EQ(t.folder("データ\\別")->text, "別");

  // A file gone behind the tree's back: the disk comes first, the tree stays.
  fs::remove(path);
  // The rename on disk is tried first, and only its success may change the node. In the other
  // order the tree would show a name that no file has.
  t.messages.clear();
  t.answer = "新";
  changeNodeName(t.b, weather, t.ask());
  EXPECT_EQ(t.messages, std::vector<std::string>{path + " を変更できませんでした。"});
  EXPECT_EQ(weather->text, "天気.csv");
  EXPECT_EQ(recordOfNode(weather)->iconPath, path);
}

TEST(TreeFolderOps, PasteMovesTheCutNodeWithItsRecords) {
  Ops t("paste");
  fs::create_directories(t.f.user + "/データ/先");
  t.b.makeTree();
  cutFolder(t.b, t.folder("データ\\月別"));
  EXPECT_EQ(t.b.cutNode, t.folder("データ\\月別"));
  // Into its own parent: refused, the cut node stays.
  pasteFolder(t.b, t.folder("データ"));
  EXPECT_EQ(t.box.texts(), std::vector<std::string>{"既に同名のノード \"月別\" が存在します。"});
  // A name clash keeps the cut, so the user can paste the same node elsewhere, as the next call
  // does.
  EXPECT_TRUE(t.b.cutNode);
  pasteFolder(t.b, t.folder("データ\\先"));
  EXPECT_EQ(t.b.cutNode, nullptr);
  EXPECT_TRUE(fs::is_directory(t.f.user + "/データ/先/月別"));
  EXPECT_FALSE(exists(t.f.user + "/データ/月別"));
  TreeNode* moved = t.item("データ\\先\\月別\\一月.txt");
  ASSERT_TRUE(moved);
  // The records below the moved folder must get the new path too, or later commands on them would
  // look in the old place.
  EXPECT_EQ(recordOfNode(moved)->iconPath, t.f.user + "/データ/先/月別/一月.txt");
  EXPECT_EQ(recordOfNode(moved->parent)->iconPath, t.f.user + "/データ/先/月別");
  // A palette item cannot be cut.
  cutFolder(t.b, t.item("データ操作\\サンプリング"));
  EXPECT_EQ(t.messages.back(), "切り取り来ません。");
  EXPECT_EQ(t.b.cutNode, nullptr);
}

TEST(TreeFolderOps, AFolderPastedIntoItsOwnSubfolderChangesNothing) {
  Ops t("cyclic");
  fs::create_directories(t.f.user + "/データ/月別/下");
  t.b.makeTree();
  // Taken before the cut, to prove that neither the cut nor the refused paste changes the branch.
  const std::string before = t.rows("データ");
  cutFolder(t.b, t.folder("データ\\月別"));
  pasteFolder(t.b, t.folder("データ\\月別\\下"));
  EXPECT_EQ(t.box.texts(), std::vector<std::string>{"巡回貼り付けなど不正な貼り付けがありました"});
  // Unlike a name clash, a paste into the node's own subfolder gives up the cut.
  EXPECT_EQ(t.b.cutNode, nullptr);
  EXPECT_EQ(t.rows("データ"), before);
  EXPECT_TRUE(fs::is_directory(t.f.user + "/データ/月別/下"));
  EXPECT_FALSE(exists(t.f.user + "/データ/月別/下/月別"));
  EXPECT_TRUE(exists(t.f.user + "/データ/月別/一月.txt"));
}

TEST(TreeFolderOps, APasteIntoTheCommonAreaDeletesTheSourceOnlyAfterAWholeCopy) {
  Ops t("pastecommon");
  // A pipe cannot be copied: the copy of this folder fails half way.
  fs::create_directories(t.f.user + "/データ/管");
  writeFile(t.f.user + "/データ/管/a.csv", "x");
  ASSERT_EQ(mkfifo((t.f.user + "/データ/管/z.pipe").c_str(), 0600), 0);
  t.b.makeTree();
  // Covers both areas, since a failed paste must neither lose the source node nor leave one at the
  // destination.
  const std::string rows = t.rows("データ") + t.rows("共通");
  cutFolder(t.b, t.folder("データ\\管"));
  pasteFolder(t.b, t.folder("共通\\データ"));
  EXPECT_EQ(t.messages, std::vector<std::string>{t.f.user + "/データ/管 を変更できませんでした。"});
  EXPECT_TRUE(exists(t.f.user + "/データ/管/a.csv"));
  // Whatever was copied before the pipe stopped the copy has been removed again.
  EXPECT_FALSE(exists(t.f.common + "/データ/管"));
  EXPECT_EQ(t.rows("データ") + t.rows("共通"), rows);

  cutFolder(t.b, t.item("データ\\天気.csv"));
  pasteFolder(t.b, t.folder("共通\\データ"));
  EXPECT_FALSE(exists(t.f.user + "/データ/天気.csv"));
  // The contents are compared as well, because the source is already deleted and this is the only
  // copy left.
  EXPECT_EQ(readFile(t.f.common + "/データ/天気.csv"), "a,b\r\n1,2\r\n");
  TreeNode* moved = t.item("共通\\データ\\天気.csv");
  ASSERT_TRUE(moved);
  EXPECT_EQ(recordOfNode(moved)->iconPath, t.f.common + "/データ/天気.csv");
}

TEST(TreeFolderOps, DeleteRemovesTheDiskEntryThenTheNode) {
  Ops t("delete");
  writeFile(t.f.user + "/データ/読取専用.csv", "x");
  // The file's own read-only mode must not stop the delete below.
  chmod((t.f.user + "/データ/読取専用.csv").c_str(), 0444);
  fs::create_directories(t.f.root + "/elsewhere");
  writeFile(t.f.root + "/elsewhere/売上.csv", "linked");
  t.b.makeTree();
  // Protected nodes: nothing happens.
  for (TreeNode* n : {t.folder("共通\\データ"), t.folder("データ探索\\分類分析"), t.folder("データ"),
                      t.item("データ操作\\サンプリング")}) {
    ASSERT_TRUE(n);
    // Taken before the call, so that the node can be looked up again by its path. The test then
    // compares pointers and does not read through a node that might have been deleted.
    const std::string path = WorkspaceTree::fullPath(n);
    EXPECT_FALSE(deleteTreeNode(t.b, n)) << path;
    EXPECT_TRUE(n == t.folder(path) || n == t.item(path)) << path;
  }
  EXPECT_TRUE(fs::is_directory(t.f.common + "/データ"));
  EXPECT_TRUE(deleteTreeNode(t.b, t.item("データ\\読取専用.csv")));
  EXPECT_FALSE(exists(t.f.user + "/データ/読取専用.csv"));
  // A link loses its link file only.
  EXPECT_TRUE(deleteTreeNode(t.b, t.item("データ\\売上リンク.csv")));
  EXPECT_FALSE(exists(t.f.user + "/データ/売上リンク.rf1"));
  EXPECT_EQ(readFile(t.f.root + "/elsewhere/売上.csv"), "linked");
  // The last file of a folder gone, the folder shows "close".
  TreeNode* month = t.folder("データ\\月別");
  // Set by hand, so that the change back to "close" can be seen.
  month->image = "open";
  // The cut node is the parent, not the file deleted next: a delete drops a pending cut even if it
  // names another node.
  t.b.cutNode = month;
  EXPECT_TRUE(deleteTreeNode(t.b, t.item("データ\\月別\\一月.txt")));
  EXPECT_EQ(month->image, "close");
  EXPECT_EQ(t.b.cutNode, nullptr);
  EXPECT_FALSE(exists(t.f.user + "/データ/月別/一月.txt"));
  // The menu's verdict counts.
  deleteOfferedByMenu() = [](ObjectBrowser&, TreeNode*) { return false; };
  EXPECT_FALSE(deleteTreeNode(t.b, month));
  EXPECT_TRUE(fs::is_directory(t.f.user + "/データ/月別"));
  // Deletes in the data area ask nothing; the question is kept for projects, as the next test
  // shows.
  EXPECT_TRUE(t.box.texts().empty());
}

TEST(TreeFolderOps, DeletingAProjectFolderAsksOnce) {
  Ops t("deleteproject");
  // A folder of the same name under "ExcelData" belongs to the project folder and has to go with
  // it.
  fs::create_directories(t.f.user + "/ExcelData/グループ");
  TreeNode* group = t.folder("プロジェクト\\グループ");
  ASSERT_TRUE(group);
  t.box.answer(platform::vbNo);
  EXPECT_FALSE(deleteTreeNode(t.b, group));
  EXPECT_TRUE(fs::is_directory(t.f.user + "/プロジェクト/グループ/b.pr0"));
  t.box.answer(platform::vbYes);
  EXPECT_TRUE(deleteTreeNode(t.b, group));
  EXPECT_EQ(t.box.texts(), (std::vector<std::string>{"プロジェクト \"グループ\" を削除してよろしいですか？",
                                                     "プロジェクト \"グループ\" を削除してよろしいですか？"}));
  // The low three bits of the style hold the set of buttons; the mask leaves out icon and other
  // flags.
  EXPECT_EQ(t.box.shown()[1].style & 7, platform::vbYesNoCancel);
  EXPECT_FALSE(exists(t.f.user + "/プロジェクト/グループ"));
  EXPECT_FALSE(exists(t.f.user + "/ExcelData/グループ"));
  EXPECT_EQ(t.folder("プロジェクト\\グループ"), nullptr);
}

TEST(TreeFolderOps, ACommonNodeGoneFromDiskIsReportedAndKept) {
  Ops t("existscheck");
  TreeNode* shared = t.item("共通\\データ\\共有.csv");
  ASSERT_TRUE(shared);
  EXPECT_TRUE(existsCheck(t.b, shared));
  fs::remove(t.f.common + "/データ/共有.csv");
  // The file is missing, so the delete reports it and returns false. The node stays until the user
  // refreshes the tree.
  EXPECT_FALSE(deleteTreeNode(t.b, shared));
  std::string common = t.f.common;
  // The message shows the path with backslashes, so the expected text is converted from the
  // fixture's path.
  std::replace(common.begin(), common.end(), '/', '\\');
  EXPECT_EQ(t.messages, (std::vector<std::string>{"ファイル(\"" + common + "\\データ\\共有.csv\")が存在しません。",
                                                  "オブジェクトブラウザの最新内容表示は、F5を押して下さい。"}));
  EXPECT_EQ(t.item("共通\\データ\\共有.csv"), shared);
  EXPECT_TRUE(existsCheck(t.b, t.folder("共通")));
}

TEST(TreeFolderOps, DeletableAndCuttableNodes) {
  Ops t("deletable");
  struct Case {
    std::string path;
    bool folder;
    bool deletable;
    bool cuttable;
  };
  // The two answers are independent. The common area's "データ" folder and the add-on item can be cut
  // or shared but not deleted, while the area roots and the palette items allow neither.
  const Case cases[] = {
      {"データ", true, false, false},
      {"データ\\月別", true, true, true},
      {"データ\\天気.csv", false, true, true},
      {"共通", true, false, false},
      {"共通\\データ", true, false, true},
      {"共通\\データ\\共有.csv", false, true, true},
      {"データ操作\\サンプリング", false, false, false},
      {"データ探索\\分類分析", true, false, false},
      {"アドオン\\変換", false, false, true},
      {"プロジェクト\\a.pr0", false, true, true},
      {"スクリプト\\作業", true, true, true},
  };
  for (const Case& c : cases) {
    TreeNode* node = c.folder ? t.folder(c.path) : t.item(c.path);
    ASSERT_TRUE(node) << c.path;
    EXPECT_EQ(isDeletableNode(node), c.deletable) << c.path;
    EXPECT_EQ(canCutOrShare(node), c.cuttable) << c.path;
  }
  // Names are compared without regard to case but with their extension: "天気.CSV" clashes with the
  // item "天気.csv", while "天気" alone is free.
  EXPECT_FALSE(childNameIsFree(t.folder("データ"), "天気.CSV"));
  EXPECT_TRUE(childNameIsFree(t.folder("データ"), "天気"));
}
