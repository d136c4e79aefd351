// The browser's selection for the flow editor, real paths, areas and look-ups.
#include <gtest/gtest.h>

#include "WorkspaceFixture.h"
#include "model/CapType.h"
#include "platform/Encoding.h"

using namespace workspace;
using testsupport::readFile;
using testsupport::writeFile;
using wsfixture::Fixture;
namespace fs = std::filesystem;

namespace {

// Checks what the object browser does with a tree that is already built: selecting nodes, finding
// them by tree path, mapping tree paths to real paths and areas, adding projects and rebuilding. A
// Browser couples a scratch fixture with an ObjectBrowser and builds the tree once in its
// constructor. Files a test writes afterwards appear only after another makeTree(), so tests that
// need them write first and rebuild before looking anything up. Tree paths are separated by
// backslashes, real paths by slashes.
struct Browser {
  Fixture f;
  ObjectBrowser b;
  explicit Browser(const std::string& name, bool splus = false) : f(name) {
    // The lambda keeps this, so a Browser must stay where it was constructed; the source has to be
    // set before makeTree() asks for settings.
    b.setSettingsSource([this, splus] { return f.settings(splus); });
    b.makeTree();
  }
  TreeNode* item(const std::string& path) { return wsfixture::itemAt(b, path); }
  TreeNode* folder(const std::string& path) { return wsfixture::folderAt(b, path); }
};

}  // namespace

TEST(Selection, TreeItemsSelectTheNodeKindTheyCreate) {
  Browser t("kinds");
  writeFile(t.f.user + "/データ/月別/x.qdt", "x");
  fs::create_directories(t.f.user + "/データ/月別/sub");
  t.b.makeTree();
  struct Case {
    std::string path;
    bool folder;
    bool result;
    int capType;  // -1: nothing selected
  };
  const Case cases[] = {
      {"データ\\売上リンク.csv", false, true, 0},  // the link is followed to a CSV file
      {"データ\\天気.csv", false, true, 0},
      {"データ\\月別", true, true, nodekind::DataFolder},
      {"データ\\月別\\sub", true, true, nodekind::DataFolder},
      {"スクリプト\\作業", true, false, -1},
      {"プロジェクト\\a.pr0", false, true, nodekind::Module},
      {"アドオン\\変換", false, true, nodekind::AddOn64},
      {"データ操作\\サンプリング", false, true, nodekind::Sampling},
      {"データ探索\\分類分析\\Decision Tree", false, true, nodekind::DecisionTree},
      {"データ探索\\分類分析", true, false, -1},  // a category: its record does not exist
      {"データ", true, false, -1},
  };
  // All cases share one browser, so the order matters: the "sub" folder leaves a record selected,
  // and the next case, "スクリプト\作業", passes only if a refused selection also clears the earlier one.
  for (const Case& c : cases) {
    TreeNode* node = c.folder ? t.folder(c.path) : t.item(c.path);
    ASSERT_TRUE(node) << c.path;
    EXPECT_EQ(t.b.setAlignCondition(node), c.result) << c.path;
    if (c.capType < 0) {
      EXPECT_FALSE(t.b.selectedIconInfoObj) << c.path;
      continue;
    }
    ASSERT_TRUE(t.b.selectedIconInfoObj) << c.path;
    EXPECT_EQ(t.b.selectedIconInfoObj->capType, c.capType) << c.path;
    EXPECT_EQ(t.b.selectedIconInfoObj->treeFullPath, c.path);
  }
}

TEST(Selection, UnknownItemIsLoggedOnlyWhileTheLogExists) {
  Browser t("unknown");
  // The "*" on the second line is the file pattern; it lets x.xyz into the tree although no image
  // is listed for it, which gives a node whose kind cannot be told.
  platform::writeTextLines(t.f.user + "/データ/月別/" + kDescriptionFile,
                           {"c", "*", "c", " ", "c", " ", "c", " ", "c", "close"});
  writeFile(t.f.user + "/データ/月別/x.xyz", "x");
  t.b.makeTree();
  TreeNode* node = t.item("データ\\月別\\x.xyz");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->image, "file");
  EXPECT_FALSE(t.b.setAlignCondition(node));
  // The first refusal must not create the log. The empty file written next switches logging on,
  // and being empty it lets the header be expected at position 0.
  EXPECT_FALSE(fs::exists(initGS::debugMessageLog));
  writeFile(initGS::debugMessageLog, "");
  EXPECT_FALSE(t.b.setAlignCondition(node));
  EXPECT_FALSE(t.b.selectedIconInfoObj);
  const std::string log = readFile(initGS::debugMessageLog);
  EXPECT_EQ(log.rfind("=========== time = ", 0), 0u) << log;
  EXPECT_NE(log.find("\r\nTrVw::setAlignCondition(): unknown capType.\r\n"), std::string::npos);
}

TEST(Selection, LookUpsByTreePath) {
  Browser t("lookups");
  fs::create_directories(t.f.user + "/データ/天気.csv.d");
  // A non-null dummy that is never dereferenced: a root has no parent, and only a pointer that
  // starts non-null can show that the look-up stores nullptr.
  TreeNode* parent = reinterpret_cast<TreeNode*>(0x1);
  TreeNode* projects = t.b.getTreeNodeByName("プロジェクト", parent);
  ASSERT_TRUE(projects);
  EXPECT_TRUE(projects->isFolder());
  EXPECT_EQ(parent, nullptr);
  TreeNode* a = t.b.getTreeNodeByName("プロジェクト\\A.PR0", parent);  // case does not matter
  ASSERT_TRUE(a);
  EXPECT_EQ(a->text, "a.pr0");
  EXPECT_EQ(parent, projects);
  // An item and a folder of one text under one parent are told apart.
  TreeNode* sameItem = t.b.tree().add(projects, "numX", "twin", "module");
  TreeNode* sameFolder = t.b.tree().add(projects, "numY", "twin", "close");
  EXPECT_EQ(t.b.getTreeNodeByName("プロジェクト\\twin", parent), sameItem);
  EXPECT_EQ(t.b.getTreeFolderNodeByName("プロジェクト\\twin", parent), sameFolder);
  // A missing parent leaves the parent argument as it was.
  TreeNode* keep = projects;
  EXPECT_FALSE(t.b.getTreeNodeByName("無い\\x", keep));
  EXPECT_EQ(keep, projects);
  // Of the two twins the removal takes the folder; the item must still be found.
  t.b.tree().removeTreeEntry("プロジェクト\\twin");
  EXPECT_FALSE(t.b.getTreeFolderNodeByName("プロジェクト\\twin", parent));
  EXPECT_EQ(t.b.getTreeNodeByName("プロジェクト\\twin", parent), sameItem);
  t.b.tree().removeTreeEntry("無い\\x");  // nothing happens
}

TEST(Selection, RealPathsAndAreas) {
  Browser t("paths");
  EXPECT_EQ(treePathToRealPath("データ\\月別\\a.csv"), t.f.user + "/データ/月別/a.csv");
  // The leading "共通" selects the common root and is itself dropped from the real path.
  EXPECT_EQ(treePathToRealPath("共通\\データ\\x.csv"), t.f.common + "/データ/x.csv");
  EXPECT_EQ(treePathToRealPath("共通"), t.f.common);
  TreeNode* cat = t.folder("データ探索\\分類分析");
  EXPECT_EQ(t.b.getNodeRealPath(cat), t.f.user + "/データ探索/分類分析");
  // The node shows the linked file's extension, but its real path is the .rf1 link itself, not the
  // file it leads to.
  EXPECT_EQ(t.b.getNodeRealPath(t.item("データ\\売上リンク.csv")), t.f.user + "/データ/売上リンク.rf1");
  EXPECT_EQ(t.b.getNodeRealPath(nullptr), "");
  // A "num" key without its record: empty path and a debug-log line.
  writeFile(initGS::debugMessageLog, "");
  TreeNode stray;
  stray.key = "num9999";
  EXPECT_EQ(t.b.getNodeRealPath(&stray), "");
  EXPECT_NE(readFile(initGS::debugMessageLog).find("TrVw::getNodeRealPath(): iconObj is nothing."),
            std::string::npos);

  // The extension decides first and ignores case, so /any/x.CSV needs no known root. Otherwise the
  // folder decides, and whole names must be compared: "データベース" also begins with "データ". In the
  // common area "S-スクリプト" lies directly under the root, yet maps to the same area as the user's
  // nested folder.
  const std::pair<std::string, std::string> areas[] = {
      {"/any/x.CSV", "データ"},
      {"/any/x.odbc", "データベース"},
      {"/any/x.sdf", "外部ソフト\\S-スクリプト"},
      {"/any/x.rdf", "外部ソフト\\R-スクリプト"},
      {t.f.user + "/データベース/sub", "データベース"},
      {t.f.user + "/データ/sub", "データ"},
      {t.f.user + "/外部ソフト/S-スクリプト/a", "外部ソフト\\S-スクリプト"},
      {t.f.common + "/プロジェクト/p", "プロジェクト"},
      {t.f.common + "/S-スクリプト/p", "外部ソフト\\S-スクリプト"},
      {t.f.common + "/データ/p", "データ"},
      {"/elsewhere/p", ""},
  };
  for (const auto& [path, area] : areas) EXPECT_EQ(getAreaOfPath(path), area) << path;
  // Only the first part of the path counts, so "共通" further down does not make a path common.
  EXPECT_TRUE(t.b.isCommonTreeArea("共通\\データ"));
  EXPECT_FALSE(t.b.isCommonTreeArea("データ\\共通"));
  EXPECT_TRUE(t.b.pathIsProject("プロジェクト\\x.pr0"));
  EXPECT_FALSE(t.b.pathIsProject("共通\\プロジェクト\\x.pr0"));
  EXPECT_FALSE(t.b.isSScriptKey(nullptr));
  EXPECT_FALSE(t.b.isSScriptKey(t.folder("外部ソフト\\R-スクリプト")));
}

TEST(Selection, NewProjectJoinsTheTreeOnce) {
  Browser t("newproject");
  TreeNode* parent = nullptr;
  EXPECT_TRUE(t.b.TrVwAddNewProject("プロジェクト\\グループ\\新.pr0"));
  TreeNode* added = t.b.getTreeNodeByName("プロジェクト\\グループ\\新.pr0", parent);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->image, "module");
  EXPECT_EQ(t.b.getNodeRealPath(added), t.f.user + "/プロジェクト/グループ/新.pr0");
  const size_t count = t.b.tree().nodes().size();
  // Adding a project already in the tree succeeds but must add no second node.
  EXPECT_TRUE(t.b.TrVwAddNewProject("プロジェクト\\グループ\\新.pr0"));
  EXPECT_EQ(t.b.tree().nodes().size(), count);
  // Refused in turn: a path outside the project area, a parent folder that is not in the tree, and
  // a name with a comma.
  EXPECT_FALSE(t.b.TrVwAddNewProject("データ\\新.pr0"));
  EXPECT_FALSE(t.b.TrVwAddNewProject("プロジェクト\\無い\\新.pr0"));
  EXPECT_FALSE(t.b.TrVwAddNewProject("プロジェクト\\a,b.pr0"));
  // TrVwCheck answers true for a key that is still free, whereas TrVwCheckPrj takes a real path
  // and answers true for a project that exists.
  EXPECT_FALSE(t.b.TrVwCheck(added->key));
  EXPECT_TRUE(t.b.TrVwCheck("numnone"));
  EXPECT_TRUE(t.b.TrVwCheckPrj(t.f.user + "/プロジェクト/a.pr0"));
  EXPECT_FALSE(t.b.TrVwCheckPrj(t.f.user + "/プロジェクト/none.pr0"));
}

TEST(Selection, RebuildKeepsProjectsExpansionAndForgetsRecords) {
  Browser t("rebuild");
  TreeNode* parent = nullptr;
  t.b.getTreeNodeByName("プロジェクト", parent)->expanded = true;
  auto before = findIconInfoByCaption("データ操作.サンプリング");
  t.b.cutNode = t.item("データ\\天気.csv");
  t.b.makeTree();
  // The node is looked up again because the rebuild makes new nodes; expansion is carried over by
  // path, not by pointer.
  EXPECT_TRUE(t.b.getTreeNodeByName("プロジェクト", parent)->expanded);
  EXPECT_EQ(t.b.cutNode, nullptr);
  auto after = findIconInfoByCaption("データ操作.サンプリング");
  EXPECT_NE(before, after);  // the old record stays a valid object
  EXPECT_EQ(before->capType, 10);
}

TEST(Selection, SScriptKeysLieUnderTheSScriptFolder) {
  Browser t("sscript", true);
  // S-PLUS has to be enabled here, since otherwise the tree leaves this folder out and there is no
  // node to test.
  EXPECT_TRUE(t.b.isSScriptKey(t.folder("外部ソフト\\S-スクリプト")));
}
