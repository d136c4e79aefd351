// The tree menu's item states by area and node, the paste flag, the
// permission object's answers in the common area, and the chooser lists.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "WorkspaceFixture.h"
#include "outside/filerights/FileRights.h"
#include "platform/automation/Automation.h"
#include "system/Module2.h"
#include "workspace/TreeMenu.h"

using namespace workspace;
using testsupport::writeFile;
using wsfixture::Fixture;
namespace fs = std::filesystem;

namespace {

// A tree made by hand: each path's missing elements become folders.
struct HandTree {
  ObjectBrowser b;
  // Walks the path one element at a time and looks each prefix up by full path, so paths with a
  // common start share their folders. A node that already exists is returned as it is, whatever
  // the folder flag says.
  TreeNode* add(const std::string& path, bool folder) {
    TreeNode* parent = nullptr;
    std::string sofar;
    size_t start = 0;
    for (;;) {
      const auto sep = path.find('\\', start);
      const std::string part = path.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
      sofar += (sofar.empty() ? "" : "\\") + part;
      const bool last = sep == std::string::npos;
      TreeNode* found = nullptr;
      for (const auto& n : b.tree().nodes())
        if (WorkspaceTree::fullPath(n.get()) == sofar) found = n.get();
      // Only the last element of a non-folder path gets the "file" image; the elements before it
      // get "close". The prefix serves as key, so equal names under different parents stay
      // distinct.
      if (!found) found = b.tree().add(parent, sofar, part, last && !folder ? "file" : "close");
      if (last) return found;
      parent = found;
      start = sep + 1;
    }
  }
  // Gives nullptr for a path that was never added, so a test has to add each path it asks about.
  TreeNode* node(const std::string& path) {
    for (const auto& n : b.tree().nodes())
      if (WorkspaceTree::fullPath(n.get()) == path) return n.get();
    return nullptr;
  }
};

// The states as one text: open, export, edit, cut, paste, publication,
// delete, rename, new folder, help.
std::string flags(const TreeMenuState& s) {
  std::string out;
  // The order here fixes the digit positions of the expected texts: "0001011100" means cut,
  // publication, delete and rename are on.
  for (bool on : {s.openProject, s.exportProject, s.edit, s.cut, s.paste, s.publication, s.del, s.rename,
                  s.newFolder, s.help})
    out += on ? '1' : '0';
  return out;
}

// "none" means that no menu state came back at all, which differs from "0000000000", a menu whose
// items are all off.
std::string menuOf(HandTree& t, const std::string& path, bool paste) {
  const auto s = prepareTreeMenu(t.b, t.node(path), paste);
  return s ? flags(*s) : std::string("none");
}

// Gives each test a fresh folder, named after the test, as the common folder. The title and the
// permission object are process-wide, so they are put back after each test.
class TreeMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    common = testsupport::freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    Module1::commonFolder = common;
    // The title decides whether projects can be exported, so a title left by another test would
    // change the expected digits.
    Module2::setAppTitle("");
  }
  void TearDown() override {
    // Later tests expect the answers given without a permission object, so a registration must not
    // outlive its test.
    automation::unregisterClass(kFileRightsProgId);
    Module2::setAppTitle("");
  }
  std::string common;
};

}  // namespace

TEST_F(TreeMenu, ItemsFollowTheAreaAndTheKindOfNode) {
  // 'P' stands for the paste flag.
  struct Row {
    const char* path;
    bool folder;
    const char* expected;
  };
  // Rows with a P depend on the paste flag; the others must give the same text with and without
  // it. "0001P11110" becomes "0001011110" without paste and "0001111110" with it.
  const Row rows[] = {
      {"データ", true, "0000P00010"},
      {"データ\\月別", true, "0001P11110"},
      {"データ\\月別\\x.csv", false, "0001011100"},
      {"データベース", true, "0000P00010"},
      {"データベース\\SQL", false, "0000000001"},
      {"データベース\\テーブル選択", false, "0000000001"},
      {"データベース\\社内", true, "0001P01110"},
      {"データベース\\社内\\販売.odbc", false, "0001001100"},
      {"データ操作", true, "0000000000"},
      {"データ操作\\分類", true, "0000000000"},
      {"データ操作\\サンプリング", false, "0000000001"},
      {"データ探索\\分類分析\\Decision Tree", false, "0000000001"},
      {"表示\\表", false, "0000000001"},
      {"アドオン", true, "0000000000"},
      {"アドオン\\変換", false, "0000000001"},
      {"スクリプト", true, "0000P00010"},
      {"スクリプト\\組み込み関数", true, "0000000000"},
      {"スクリプト\\組み込み関数\\数学", true, "0000000001"},
      {"スクリプト\\組み込み関数\\数学\\sin", false, "0000000001"},
      {"スクリプト\\作業", true, "0001P11110"},
      {"スクリプト\\作業\\a.edf", false, "0011011101"},
      {"外部ソフト", true, "0000000000"},
      {"外部ソフト\\S-スクリプト", true, "0000P00010"},
      {"外部ソフト\\R-スクリプト", true, "0000P00010"},
      {"外部ソフト\\S-スクリプト\\作業", true, "0001P11110"},
      {"外部ソフト\\R-スクリプト\\a.rdf", false, "0011011101"},
      {"外部ソフト\\ツール", true, "0000000000"},
      {"外部ソフト\\ツール\\x", false, "0000000001"},
      {"統計(S-PLUS)", true, "0000000000"},
      {"統計(S-PLUS)\\回帰", false, "0000000001"},
      {"プロジェクト", true, "0000P00010"},
      {"プロジェクト\\グループ", true, "0001P11110"},
      {"プロジェクト\\a.pr0", false, "1101011100"},
      {"共通\\データ", true, "0000P00010"},
      {"共通\\プロジェクト", true, "0000P00010"},
      {"共通\\スクリプト", true, "0000P00010"},
      {"共通\\S-スクリプト", true, "0000P00010"},
      {"共通\\データ\\月", true, "0001P11110"},
      {"共通\\データ\\x.csv", false, "0001011100"},
      {"分析結果", true, "none"},
      {"分析結果\\r.txt", false, "none"},
  };
  HandTree t;
  // All rows go into one tree before the first check, so each state is worked out with the other
  // areas present.
  for (const Row& r : rows) t.add(r.path, r.folder);
  for (bool paste : {false, true}) {
    for (const Row& r : rows) {
      std::string expected = r.expected;
      for (char& c : expected)
        if (c == 'P') c = paste ? '1' : '0';
      EXPECT_EQ(menuOf(t, r.path, paste), expected) << r.path << " paste " << paste;
    }
  }
  // The publication item takes in from the common area and copies to it elsewhere.
  EXPECT_EQ(prepareTreeMenu(t.b, t.node("共通\\データ\\x.csv"), false)->publicationCaption, "取り込み");
  EXPECT_EQ(prepareTreeMenu(t.b, t.node("データ\\月別"), false)->publicationCaption, "共通へコピー");
  // The optimisation edition exports no project.
  Module2::setAppTitle("ZELTO");
  // Against the row above only the second digit, export, changes: "1101011100" becomes
  // "1001011100".
  EXPECT_EQ(menuOf(t, "プロジェクト\\a.pr0", false), "1001011100");
}

TEST_F(TreeMenu, PasteFollowsTheAreasOfTheCutNodeAndTheTarget) {
  HandTree t;
  // Adding these files also creates the folders above them, which serve as most of the paste
  // targets.
  for (const char* p : {"データ\\月別\\x.csv", "データ\\年別\\y.csv", "外部ソフト\\S-スクリプト\\s.sdf",
                        "共通\\データ\\月\\z.csv", "共通\\S-スクリプト\\u.sdf", "プロジェクト\\a.pr0"})
    t.add(p, false);
  // No file path above creates these two folders, and a target missing from the tree would reach
  // the check as nullptr.
  t.add("外部ソフト\\ツール", true);
  t.add("共通\\プロジェクト", true);
  // The cases let data files move between the data areas of the user and the common folder in both
  // directions, but never onto the common root or into a project area. A script may go to another
  // folder of its own area, yet not to the common script folder.
  struct Case {
    const char *cut, *target;
    bool allowed;
  } cases[] = {
      {"データ\\月別\\x.csv", "データ\\年別", true},
      {"データ\\月別\\x.csv", "データ", true},
      {"データ\\月別\\x.csv", "共通\\データ\\月", true},
      {"データ\\月別\\x.csv", "共通\\データ", true},
      {"データ\\月別\\x.csv", "プロジェクト", false},
      {"データ\\月別\\x.csv", "共通", false},
      {"データ\\月別\\x.csv", "共通\\プロジェクト", false},
      {"外部ソフト\\S-スクリプト\\s.sdf", "外部ソフト\\ツール", true},
      {"外部ソフト\\S-スクリプト\\s.sdf", "共通\\S-スクリプト", false},
      {"共通\\データ\\月\\z.csv", "共通\\データ", true},
      {"共通\\データ\\月\\z.csv", "共通\\プロジェクト", false},
      {"共通\\データ\\月\\z.csv", "共通", false},
      {"共通\\データ\\月\\z.csv", "データ\\年別", true},
      {"共通\\データ\\月\\z.csv", "プロジェクト", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pasteAllowedAt(t.node(c.cut), t.node(c.target)), c.allowed) << c.cut << " -> " << c.target;
  EXPECT_FALSE(pasteAllowedAt(nullptr, t.node("データ")));  // nothing cut
}

TEST_F(TreeMenu, CommonAreaRightsNarrowTheMenu) {
  HandTree t;
  t.add("共通\\データ\\x.csv", false);
  t.add("共通\\データ\\月", true);
  fs::create_directories(common + "/データ/月");
  writeFile(common + "/データ/x.csv", "a\r\n");
  // Without the permission object the rows apply unchanged.
  ::chmod((common + "/データ/x.csv").c_str(), 0444);
  // The file is already read-only here, but with no permission object registered the answer is
  // still 0, full rights.
  EXPECT_EQ(pathIsFullControl(common + "/データ/x.csv"), 0);
  EXPECT_EQ(menuOf(t, "共通\\データ\\x.csv", false), "0001011100");

  // From here on the answers follow the file modes: 0 leaves the rows unchanged, 2 leaves only
  // publication and 3 switches everything off.
  filerights::registerFileRights();
  struct Case {
    mode_t mode;
    int rights;
    const char* item;
    const char* folder;
  } cases[] = {
      {0644, 0, "0001011100", "0001111110"},
      {0444, 2, "0000010000", "0000010000"},  // read only: only "取り込み"
      {0000, 3, "0000000000", "0000000000"},  // no rights: nothing
  };
  // The folder gets search bits to match its read bits: 0644 becomes 0755, 0444 becomes 0555 and
  // 0000 stays 0000. Paste is passed as true throughout, so the zeros in the restricted rows show
  // that missing rights override it.
  for (const Case& c : cases) {
    ::chmod((common + "/データ/x.csv").c_str(), c.mode);
    ::chmod((common + "/データ/月").c_str(), c.mode == 0644 ? 0755 : c.mode | (c.mode & 0444 ? 0111 : 0));
    EXPECT_EQ(pathIsFullControl(common + "/データ/x.csv"), c.rights);
    EXPECT_EQ(menuOf(t, "共通\\データ\\x.csv", true), c.item) << c.rights;
    EXPECT_EQ(menuOf(t, "共通\\データ\\月", true), c.folder) << c.rights;
    // The fixed folders are never asked about.
    EXPECT_EQ(menuOf(t, "共通\\データ", true), "0000100010");
  }
  ::chmod((common + "/データ/月").c_str(), 0755);
  // A path that cannot be examined counts as no rights.
  EXPECT_EQ(pathIsFullControl(common + "/データ/none.csv"), 3);
}

TEST(ChooserLists, ProjectsOfTheUserAndDataItemsWithoutFolders) {
  Fixture f("chooser-lists");
  ObjectBrowser b;
  // The lambda refers to the fixture, which is declared first and so outlives the browser.
  b.setSettingsSource([&f] { return f.settings(); });
  b.makeTree();
  // Receives one more than the number of entries found, because entries start at index 1: two
  // projects give 3.
  int n = 0;
  std::vector<std::string> keys;
  const auto projects = b.TrVwPrjList(n, keys);
  // The user's two projects; the published one of the common area is left out.
  EXPECT_EQ(n, 3);
  // The project list and its keys have a slot for each tree node plus the unused slot 0; slots
  // from n onwards stay empty.
  ASSERT_EQ(projects.size(), b.tree().nodes().size() + 1);
  ASSERT_EQ(keys.size(), projects.size());
  EXPECT_EQ(projects[1], "プロジェクト\\a.pr0");
  EXPECT_EQ(projects[2], "プロジェクト\\グループ\\b.pr0");
  TreeNode* parent = nullptr;
  EXPECT_EQ(keys[1], b.getTreeNodeByName("プロジェクト\\a.pr0", parent)->key);
  EXPECT_TRUE(projects[0].empty() && projects[3].empty() && keys[3].empty());
  // Unlike the project list, this one is exactly n long and holds bare names without the tree
  // path. The link file 売上リンク.rf1 appears under its .csv name.
  const auto data = b.TrVwDataList(n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(data, (std::vector<std::string>{"", "天気.csv", "売上リンク.csv"}));

  // Empty lists: n = 1.
  fs::remove_all(f.user + "/プロジェクト");
  fs::create_directories(f.user + "/プロジェクト");
  // Only the description file returns to the emptied folder, so no project is left to list.
  fs::copy_file(std::string(KBX_INSTALL_SOURCE) + "/Users/default/プロジェクト/kbxIconDescription.df1",
                f.user + "/プロジェクト/kbxIconDescription.df1");
  // Removes the link by its name on disk, not its name in the tree. The file in the 月別 subfolder
  // stays and is still not listed.
  for (const char* file : {"天気.csv", "売上リンク.rf1"}) fs::remove(f.user + "/データ/" + file);
  // The tree still holds the deleted items until it is built again.
  b.makeTree();
  b.TrVwPrjList(n, keys);
  EXPECT_EQ(n, 1);
  // Slot 0 remains even when there is nothing to list.
  EXPECT_EQ(b.TrVwDataList(n), std::vector<std::string>{""});
  EXPECT_EQ(n, 1);
}
