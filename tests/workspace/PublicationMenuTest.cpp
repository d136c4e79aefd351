// The tree menu's publication item on the object browser window, and the
// colouring of published projects when the window's tree is rebuilt.
#include <gtest/gtest.h>

#include "tests/support/AppWindow.h"
#include "WorkspaceFixture.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowHost.h"
#include "platform/MsgBox.h"
#include "system/OpenPrjFlows.h"
#include "system/ShellHooks.h"
#include "system/SystemParameters.h"
#include "system/ContextMenus.h"
#include "workspace/gui/TrVw.h"
#include "workspace/gui/WorkspaceGui.h"

using namespace workspace;
using wsfixture::Fixture;
namespace fs = std::filesystem;

namespace {

// Makes the image depend on the project name alone: 1 leads to "project_public" and 2 to
// "project_protected", as the checks after the rebuild show. Every project counts as visible, so
// both appear in the tree.
class ImageTools : public ToolsObject {
 public:
  bool isVisiblePrj(const std::string&) override { return true; }
  // Judged by the project's own name: the scratch folder's path may hold any text.
  int getProjImageOffsetIconNo(const std::string& p) override {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // compared. "/x/pub.pr0" is cut to "pub.pr0" and gives 1.
    return p.substr(p.find_last_of('/') + 1) == "pub.pr0" ? 1 : 2;
  }
};

// Tries the items first and then the folders, so one helper serves both; nullptr means neither has
// the path. The tests call it again after each action instead of keeping node pointers across a
// possible rebuild.
TreeNode* nodeAt(TrVw& w, const std::string& path) {
  TreeNode* parent = nullptr;
  if (TreeNode* n = w.browser().getTreeNodeByName(path, parent)) return n;
  return w.browser().getTreeFolderNodeByName(path, parent);
}

}  // namespace

TEST(PublicationMenu, TheTreeItemCopiesTheSelectedNodeAndTheWindowShowsIt) {
  testsupport::ensureAppWithMainWindow();
  Fixture f("pub_menu");
  fs::create_directories(f.common + "/プロジェクト/pub.pr0");
  installWorkspace();
  // The tools object has to be in place before makeTree, because the rebuild asks it for the
  // images of the common projects.
  services().tools = std::make_shared<ImageTools>();
  TrVw w;
  BuildSettings settings = f.settings();
  w.browser().setSettingsSource([&] { return settings; });
  w.makeTree();
  // The rebuild coloured the published projects by the tools object.
  EXPECT_EQ(nodeAt(w, "共通\\プロジェクト\\pub.pr0")->image, "project_public");
  EXPECT_EQ(nodeAt(w, "共通\\プロジェクト\\共有.pr0")->image, "project_protected");

  platform::ScriptedMsgBox boxes;
  w.selectNode(nodeAt(w, "データ\\天気.csv"));
  // The menu item carries no node of its own and acts on the window's selection, so selectNode
  // must come first.
  shell::pickMenuItem("mnuTree", "mnuTreePublication");
  EXPECT_TRUE(fs::exists(f.common + "/データ/天気.csv"));
  TreeNode* copy = nodeAt(w, "共通\\データ\\天気.csv");
  ASSERT_NE(copy, nullptr);
  // A node in the tree data is not enough: the window must also have a widget item for it, or the
  // user would not see the copy.
  ASSERT_NE(w.itemOf(copy), nullptr);
  EXPECT_EQ(w.itemOf(copy)->text(0), QStringLiteral("天気.csv"));

  // Inside the common area the same item takes the node in.
  w.selectNode(nodeAt(w, "共通\\データ\\共有.csv"));
  shell::pickMenuItem("mnuTree", "mnuTreePublication");
  EXPECT_TRUE(fs::exists(f.user + "/データ/共有.csv"));
  ASSERT_NE(w.itemOf(nodeAt(w, "データ\\共有.csv")), nullptr);
  EXPECT_TRUE(boxes.shown().empty());
  // The services are shared by all tests in the program; resetting them keeps this tools object
  // out of later ones.
  services() = Services{};
}

TEST(PublicationMenu, AnOpenProjectIsNotReplacedByTakingInItsNamesake) {
  testsupport::ensureAppWithMainWindow();
  Fixture f("pub_open");
  // A complete sample project is used because the double click below really opens it.
  const std::string sample = std::string(KBX_INSTALL_SOURCE) + "/InitialSampleDataAndProject/Project/サンプル.pr0";
  fs::copy(sample, f.user + "/プロジェクト/サンプル.pr0", fs::copy_options::recursive);
  fs::copy(sample, f.common + "/プロジェクト/サンプル.pr0", fs::copy_options::recursive);
  // This file exists only in the common copy, so its presence in the user's project later tells
  // whether the project was replaced.
  testsupport::writeFile(f.common + "/プロジェクト/サンプル.pr0/共通だけ.txt", "c");
  initGS::systemTemp = f.user + "/temp";
  fs::create_directories(initGS::systemTemp);
  Module1::maxOpenProjects = 0;
  flow::installFlowHost();
  installWorkspace();
  TrVw w;
  BuildSettings settings = f.settings();
  w.browser().setSettingsSource([&] { return settings; });
  w.makeTree();
  std::vector<std::string> lines;
  shellHooks::hooks().prtMessage = [&](const std::string& line) { lines.push_back(line); };
  w.doubleClicked(nodeAt(w, "プロジェクト\\サンプル.pr0"));
  PrjFlow* flow = Module1::findOpenPrjFlow("プロジェクト\\サンプル.pr0");
  ASSERT_NE(flow, nullptr);

  platform::ScriptedMsgBox boxes;
  // Yes is queued before the refused attempt. If the question were asked while the project is
  // open, the box would be recorded and the replacement would go through, and the checks would
  // notice. The unused answer then serves the second attempt.
  boxes.answer(platform::vbYes);
  w.selectNode(nodeAt(w, "共通\\プロジェクト\\サンプル.pr0"));
  shell::pickMenuItem("mnuTree", "mnuTreePublication");
  EXPECT_EQ(lines, (std::vector<std::string>{"プロジェクトが開いているので，切り取り/貼り付けができません"}));
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_FALSE(fs::exists(f.user + "/プロジェクト/サンプル.pr0/共通だけ.txt"));

  // Closed, it is replaced after the question.
  Module1::closePrjFlow(flow);
  lines.clear();
  w.selectNode(nodeAt(w, "共通\\プロジェクト\\サンプル.pr0"));
  shell::pickMenuItem("mnuTree", "mnuTreePublication");
  EXPECT_EQ(boxes.texts().size(), 1u);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(testsupport::readFile(f.user + "/プロジェクト/サンプル.pr0/共通だけ.txt"), "c");
  EXPECT_EQ(nodeAt(w, "プロジェクト\\サンプル.pr0")->image, "module");
  // The hook holds a reference to the local lines, so it has to be removed before the test
  // returns.
  shellHooks::hooks().prtMessage = nullptr;
  services() = Services{};
}
