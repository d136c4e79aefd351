// Building the workspace tree from the catalogue files.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "WorkspaceFixture.h"
#include "platform/Encoding.h"

using namespace workspace;
using wsfixture::Fixture;
using wsfixture::rowsOf;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

void build(WorkspaceTree& tree, const BuildSettings& s) {
  clearIconInfoPool();
  TreeBuilder(tree, s).buildWorkspaceTree();
}

std::vector<std::string> rootTexts(const WorkspaceTree& tree) {
  std::vector<std::string> texts;
  for (const auto* r : tree.roots()) texts.push_back(r->text);
  return texts;
}

void writeDescription(const std::string& folder, const std::vector<std::string>& lines) {
  fs::create_directories(folder);
  platform::writeTextLines(folder + "/" + kDescriptionFile, lines);
}

class FakeTools : public ToolsObject {
 public:
  // Judged by the project's own name: the scratch folder's path may hold any text.
  bool isVisiblePrj(const std::string& p) override { return name(p).find("hidden") == std::string::npos; }
  int getProjImageOffsetIconNo(const std::string& p) override {
    return name(p).find("pub") != std::string::npos ? 1 : name(p).find("mod") != std::string::npos ? 0 : 7;
  }
  static std::string name(const std::string& p) { return p.substr(p.find_last_of("/\\") + 1); }
};

}  // namespace

TEST(TreeBuild, UserRootGivesTheRowsOfItsCatalogueFolders) {
  Fixture f("rows");
  WorkspaceTree tree;
  build(tree, f.settings());

  // Folders of the list without a catalogue file ("分析結果", "空き") and the
  // S-PLUS folder (S-PLUS unused) are left out.
  EXPECT_EQ(rootTexts(tree),
            (std::vector<std::string>{"データ", "データベース", "データ操作", "データ探索", "表示",
                                      "スクリプト", "外部ソフト", "プロジェクト", "アドオン", "共通"}));
  // A link shows under its own base name with the linked file's extension;
  // a file no pattern names is not shown; items come before subfolders.
  EXPECT_EQ(rowsOf(tree, "データ"),
            "データ |  | close\n"
            "データ\\天気.csv | num2 | data_text\n"
            "データ\\売上リンク.csv | num3 | data_text\n"
            "データ\\月別 | num4 | close\n"
            "データ\\月別\\一月.txt | num5 | data_text\n");
  // The add-on item is shown without ".ado".
  const std::string addOn = rowsOf(tree, "アドオン");
  EXPECT_NE(addOn.find("アドオン\\変換 | num"), std::string::npos) << addOn;
  EXPECT_NE(addOn.find(" | addon\n"), std::string::npos);
  // Palette: a root sorted by text, categories and items keyed by caption.
  EXPECT_EQ(rowsOf(tree, "データベース"),
            "データベース | データベース | close\n"
            "データベース\\SQL | データベース.SQL | db_sql\n"
            "データベース\\テーブル選択 | データベース.テーブル選択 | db_table\n");
  const std::string ops = rowsOf(tree, "データ操作");
  EXPECT_EQ(ops.substr(0, ops.find('\n', ops.find("サンプリング"))),
            "データ操作 | データ操作 | close\n"
            "データ操作\\クリーニング | データ操作.クリーニング | operate_cleaning\n"
            "データ操作\\サンプリング | データ操作.サンプリング | operate_sampling");
  EXPECT_NE(rowsOf(tree, "外部ソフト").find("外部ソフト\\表計算 | 外部ソフト.表計算 | data_excel"),
            std::string::npos);
  // Projects are items, the folder between them a folder; the common area
  // shows its projects with "module" when the tools object is absent.
  EXPECT_EQ(rowsOf(tree, "共通"),
            "共通 |  | close\n"
            "共通\\プロジェクト | num67 | close\n"
            "共通\\プロジェクト\\共有.pr0 | num68 | module\n"
            "共通\\スクリプト | num69 | close\n"
            "共通\\データ | num70 | close\n"
            "共通\\データ\\共有.csv | num71 | data_text\n");

  // Every "num" key names the record that stands for the node.
  for (const auto& n : tree.nodes()) {
    if (n->key.rfind("num", 0) != 0) continue;
    auto info = findIconInfoByKey(std::stoi(n->key.substr(3)));
    ASSERT_TRUE(info) << n->key;
    EXPECT_EQ(info->iconImageName, n->image);
  }
  auto link = findIconInfoByKey(3);
  EXPECT_EQ(link->captionN, "売上リンク.csv");
  EXPECT_EQ(link->getRealPath(), f.root + "/elsewhere/売上.csv");
  auto sampling = findIconInfoByCaption("データ操作.サンプリング");
  ASSERT_TRUE(sampling);
  EXPECT_EQ(sampling->capType, 10);
  EXPECT_EQ(sampling->iconPath, f.user + "/データ操作");
}

TEST(TreeBuild, SplusFoldersStayOnlyWhenSplusMayBeUsed) {
  Fixture f("splus");
  WorkspaceTree without, with;
  build(without, f.settings(false));
  build(with, f.settings(true));
  TreeNode* parent = nullptr;
  for (const char* path : {"表示\\S-PLUSグラフ表示", "表示\\ブラッシングとスピン"}) {
    EXPECT_FALSE(without.getTreeNodeByName(path, parent)) << path;
    EXPECT_TRUE(with.getTreeNodeByName(path, parent)) << path;
  }
  EXPECT_FALSE(without.getTreeFolderNodeByName("外部ソフト\\S-スクリプト", parent));
  EXPECT_TRUE(with.getTreeFolderNodeByName("外部ソフト\\S-スクリプト", parent));
  EXPECT_TRUE(with.getTreeFolderNodeByName("統計(S-PLUS)", parent));
  EXPECT_TRUE(with.getTreeFolderNodeByName("共通\\S-スクリプト", parent));
  EXPECT_FALSE(without.getTreeFolderNodeByName("共通\\S-スクリプト", parent));
}

TEST(TreeBuild, BlankPatternLinePutsFolderInFolderItemsModeWithInheritedPatterns) {
  Fixture f("modes");
  // "データ\模型" names no patterns of its own (line 2 and line 6 blank):
  // its subfolders are items when they match the patterns handed down.
  writeDescription(f.user + "/データ/模型", {"c", "   ", "c", " ", "c", " ", "c", " ", "c", "close"});
  fs::create_directories(f.user + "/データ/模型/x.csv");
  fs::create_directories(f.user + "/データ/模型/plain");
  writeFile(f.user + "/データ/模型/file.csv", "x");
  // A truncated file keeps the lists handed down from the point where it ends.
  fs::create_directories(f.user + "/データ/短い");
  platform::writeTextLines(f.user + "/データ/短い/" + kDescriptionFile, {"c", "*.txt"});
  writeFile(f.user + "/データ/短い/a.txt", "x");
  writeFile(f.user + "/データ/短い/b.csv", "x");
  WorkspaceTree tree;
  build(tree, f.settings());
  const std::string rows = rowsOf(tree, "データ");
  EXPECT_NE(rows.find("データ\\模型\\x.csv | num"), std::string::npos) << rows;
  EXPECT_NE(rows.find("データ\\模型\\plain | num"), std::string::npos);
  EXPECT_EQ(rows.find("データ\\模型\\file.csv"), std::string::npos);
  TreeNode* parent = nullptr;
  TreeNode* item = tree.getTreeNodeByName("データ\\模型\\x.csv", parent);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->image, "data_text");  // first pair of the inherited list
  EXPECT_TRUE(tree.getTreeNodeByName("データ\\短い\\a.txt", parent));
  EXPECT_FALSE(tree.getTreeNodeByName("データ\\短い\\b.csv", parent));
}

TEST(TreeBuild, ProjectAreaSortsByDateOnlyWhenAsked) {
  Fixture f("dates");
  const auto now = fs::file_time_type::clock::now();
  for (auto [name, age] : {std::pair{"c.pr0", 3}, {"a2.pr0", 1}, {"z.pr0", 2}}) {
    fs::create_directories(f.user + "/プロジェクト/" + name);
    writeFile(f.user + "/プロジェクト/" + name + "/projDefFile.txt", "x");
    fs::last_write_time(f.user + "/プロジェクト/" + name + "/projDefFile.txt", now - std::chrono::hours(age));
  }
  fs::last_write_time(f.user + "/プロジェクト/a.pr0/projDefFile.txt", now - std::chrono::hours(10));
  fs::last_write_time(f.user + "/プロジェクト/グループ", now - std::chrono::hours(20));
  auto order = [&](int projectOrder) {
    Module1::browserProjectOrder = projectOrder;
    WorkspaceTree tree;
    build(tree, f.settings());
    TreeNode* parent = nullptr;
    std::vector<std::string> texts;
    for (const auto* c : tree.getTreeNodeByName("プロジェクト", parent)->children) texts.push_back(c->text);
    return texts;
  };
  EXPECT_EQ(order(2), (std::vector<std::string>{"a2.pr0", "z.pr0", "c.pr0", "a.pr0", "グループ"}));
  EXPECT_EQ(order(1), (std::vector<std::string>{"a.pr0", "a2.pr0", "c.pr0", "z.pr0", "グループ"}));
}

TEST(TreeBuild, ToolsObjectHidesAndColoursCommonProjects) {
  Fixture f("tools");
  for (const char* p : {"pub.pr0", "mod.pr0", "hidden.pr0"}) fs::create_directories(f.common + "/プロジェクト/" + p);
  services().tools = std::make_shared<FakeTools>();
  std::vector<std::string> coloured;
  services().updateColorForPubProjects = [&](const std::string& p) { coloured.push_back(p); };
  WorkspaceTree tree;
  build(tree, f.settings());
  // The hidden project is dropped; the record's image rule keeps "module"
  // for a ".pr0" folder, and the publication colouring gets every project.
  EXPECT_EQ(rowsOf(tree, "共通").substr(0, rowsOf(tree, "共通").find("共通\\スクリプト")),
            "共通 |  | close\n"
            "共通\\プロジェクト | num67 | close\n"
            "共通\\プロジェクト\\mod.pr0 | num68 | module\n"
            "共通\\プロジェクト\\pub.pr0 | num69 | module\n"
            "共通\\プロジェクト\\共有.pr0 | num70 | module\n");
  EXPECT_EQ(getProjectImageName(f.common + "/プロジェクト/pub.pr0"), "project_public");
  EXPECT_EQ(getProjectImageName(f.common + "/プロジェクト/mod.pr0"), "module");
  EXPECT_EQ(getProjectImageName(f.common + "/プロジェクト/共有.pr0"), "project_protected");
  EXPECT_EQ(coloured, (std::vector<std::string>{"共通\\プロジェクト\\mod.pr0", "共通\\プロジェクト\\pub.pr0",
                                                "共通\\プロジェクト\\共有.pr0"}));
  services() = Services{};
}

TEST(TreeBuild, ImageRuleAndRecordFields) {
  struct Case {
    std::string path, caption, image, expected;
  };
  const Case cases[] = {
      {"/d", "多変量解析\u3000.主成分分析", "x", "search_multi_principal"},
      {"/d", "多変量解析 .主成分分析", "x", "x"},  // an ASCII blank is another caption
      {"/d", "外部ソフト.S-PLUS(Wrap).lm", "x", "SPLUS"},
      {"/d/m.qModel", "m.qModel", "close", "data_model"},
      {"/d/l.rf1", "l.MDB", "close", "data_db"},
      {"/d/l.rf1", "l.xyz", "keep", "keep"},
      {"/d", "分類.x", "t4", "SPLUS"},
      {"/d", "分類.x", "outPG.search_class_tree", "search_class_tree"},
  };
  for (const Case& c : cases) EXPECT_EQ(paletteImageFor(c.path, c.caption, c.image), c.expected) << c.caption;

  clearIconInfoPool();
  for (int i = 0; i < 9; ++i) makePaletteIconInfo("/p" + std::to_string(i), "c", "close");
  EXPECT_EQ(iconInfoCount(), 9);
  EXPECT_EQ(advanceTreeNodeCount(), 10);
  EXPECT_EQ(makePaletteIconInfo("", "empty", "close")->iconImageName, "");
  EXPECT_EQ(findIconInfoByKey(11)->captionN, "empty");
  EXPECT_FALSE(findIconInfoByKey(10));  // a category node has no record
  EXPECT_EQ(splitRecord(R"( a , "b, c" ,key, 12)"), (std::vector<std::string>{"a", "b, c", "key", "12"}));
  EXPECT_EQ(getTopFolderUnder("/r/P", "/r/p/x.pr0/sub/f"), "/r/P/x.pr0");
  EXPECT_EQ(getTopFolderUnder("/r/P", "/elsewhere/f"), "/elsewhere/f");
}

// A save killed after the old project was set aside leaves only a hidden
// folder; building the tree (start-up, refresh) brings the project back
// under its own name, in the user's area, in a group and in the common area.
TEST(TreeBuild, ProjectsSetAsideByAKilledSaveAreListedAgain) {
  Fixture f("setaside");
  const std::vector<std::string> setAside = {f.user + "/プロジェクト/.c.pr0.kbxold",
                                             f.user + "/プロジェクト/グループ/.d.pr0.kbxold",
                                             f.common + "/プロジェクト/.e.pr0.kbxold"};
  for (const std::string& folder : setAside) {
    fs::create_directories(folder);
    writeFile(folder + "/projDefFile.txt", "kept");
  }
  // A half-made new folder beside a whole project is only removed.
  fs::create_directories(f.user + "/プロジェクト/.a.pr0.kbxsaving");
  writeFile(f.user + "/プロジェクト/.a.pr0.kbxsaving/projDefFile.txt", "half");
  WorkspaceTree tree;
  build(tree, f.settings());
  for (const char* path : {"プロジェクト\\c.pr0", "プロジェクト\\グループ\\d.pr0", "共通\\プロジェクト\\e.pr0"}) {
    TreeNode* parent = nullptr;
    EXPECT_TRUE(tree.getTreeNodeByName(path, parent)) << path;
  }
  EXPECT_EQ(testsupport::readFile(f.user + "/プロジェクト/c.pr0/projDefFile.txt"), "kept");
  EXPECT_EQ(testsupport::readFile(f.user + "/プロジェクト/a.pr0/projDefFile.txt"), "x");
  for (const std::string& folder : setAside) EXPECT_FALSE(fs::exists(folder)) << folder;
  EXPECT_FALSE(fs::exists(f.user + "/プロジェクト/.a.pr0.kbxsaving"));
}
