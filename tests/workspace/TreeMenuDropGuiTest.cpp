// The object browser window's context menu and drops: the menu popped for
// a right click, and drops of desktop files and flow icons on the tree.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "tests/support/AppWindow.h"
#include "WorkspaceFixture.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowHost.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "outside/filerights/FileRights.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "system/ContextMenus.h"
#include "system/OpenPrjFlows.h"
#include "system/ShellHooks.h"
#include "system/SystemParameters.h"
#include "workspace/TreeDrops.h"
#include "workspace/TreeMenu.h"
#include "workspace/gui/TrVw.h"

using namespace workspace;
using wsfixture::Fixture;
namespace fs = std::filesystem;

namespace {

class BrowserMenuAndDrops : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ensureAppWithMainWindow();
    f = std::make_unique<Fixture>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    initGS::systemIcon = f->root + "/noicons";
    initGS::systemTemp = f->root + "/temp";
    fs::create_directories(initGS::systemTemp);
    shell::resetContextMenus();
    shell::menuPopper() = [this](const std::string& menu) { popped.push_back(menu); };
    keepHooks = shellHooks::hooks();
    shellHooks::hooks().prtMessage = [this](const std::string& text) { messages.push_back(text); };
    browser = std::make_unique<TrVw>();
    browser->browser().setSettingsSource([this] { return f->settings(); });
    browser->makeTree();
    browser->resize(300, 600);
  }
  void TearDown() override {
    browser.reset();
    shell::menuPopper() = nullptr;
    shellHooks::hooks() = keepHooks;
    automation::unregisterClass(kFileRightsProgId);
    nodeServices().activeEditProjectFlow = nullptr;
    for (PrjFlow* w : Module1::getOpenPrjFlows()) {
      w->closeWithOutSave = true;
      Module1::closePrjFlow(w);
    }
  }
  TreeNode* item(const std::string& path) { return wsfixture::itemAt(browser->browser(), path); }
  TreeNode* folder(const std::string& path) { return wsfixture::folderAt(browser->browser(), path); }
  // The enabled items of the tree menu, by caption.
  std::vector<std::string> enabledTreeItems() {
    std::vector<std::string> out;
    for (const shell::MenuItem& i : shell::contextMenu("mnuTree").items)
      if (i.caption != "-" && i.enabled) out.push_back(i.caption);
    return out;
  }
  void rightClick(TreeNode* node) { browser->pointerDown(node, Qt::RightButton, {}); }
  // A drop of the data on the tree control at the node's row.
  void dropAt(TreeNode* node, QMimeData& data) {
    browser->TreeView1()->expandAll();
    QWidget* viewport = browser->TreeView1()->viewport();
    const QPoint at = browser->TreeView1()->visualItemRect(browser->itemOf(node)).center();
    ASSERT_EQ(browser->nodeOf(browser->TreeView1()->itemAt(at)), node);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
  }

  std::unique_ptr<Fixture> f;
  std::unique_ptr<TrVw> browser;
  std::vector<std::string> popped, messages;
  shellHooks::Hooks keepHooks;
};

}  // namespace

TEST_F(BrowserMenuAndDrops, RightClicksPopTheMenuOfTheNode) {
  // The root of the common area has a menu of its own.
  rightClick(folder("共通"));
  EXPECT_EQ(popped, std::vector<std::string>{"mnuCommon"});
  std::vector<std::string> common;
  for (const auto& i : shell::contextMenu("mnuCommon").items) common.push_back(i.caption);
  EXPECT_EQ(common, (std::vector<std::string>{"共通フォルダの設定", "最新の情報に更新"}));

  // A data folder with nothing cut: no paste.
  rightClick(folder("データ\\月別"));
  EXPECT_EQ(popped.back(), "mnuTree");
  EXPECT_EQ(enabledTreeItems(),
            (std::vector<std::string>{"切り取り", "共通へコピー", "削除", "名前の変更", "フォルダの新規作成"}));
  // A cut data file may be pasted there.
  browser->browser().cutNode = item("データ\\天気.csv");
  rightClick(folder("データ\\月別"));
  EXPECT_EQ(enabledTreeItems().size(), 6u);
  EXPECT_TRUE(shell::contextMenu("mnuTree").item("mnuTreePaste").enabled);
  rightClick(folder("プロジェクト"));
  EXPECT_EQ(enabledTreeItems(), (std::vector<std::string>{"フォルダの新規作成"}));

  // Common files by the permission object's answer.
  filerights::registerFileRights();
  const std::string shared = f->common + "/データ/共有.csv";
  ::chmod(shared.c_str(), 0444);
  rightClick(item("共通\\データ\\共有.csv"));
  EXPECT_EQ(enabledTreeItems(), std::vector<std::string>{"取り込み"});
  ::chmod(shared.c_str(), 0000);
  rightClick(item("共通\\データ\\共有.csv"));
  EXPECT_TRUE(enabledTreeItems().empty());
  EXPECT_EQ(popped.size(), 6u);
  ::chmod(shared.c_str(), 0644);
  // Back outside the common area the item copies to it again.
  rightClick(item("データ\\天気.csv"));
  EXPECT_EQ(shell::contextMenu("mnuTree").item("mnuTreePublication").caption, "共通へコピー");

  // An area without a menu: nothing pops and the selection is forgotten.
  TreeNode* results = browser->browser().tree().add(nullptr, "r", "分析結果", "close");
  browser->refresh();
  browser->selectedIconInfoObj() = std::make_shared<IconInfo>();
  rightClick(results);
  EXPECT_EQ(popped.size(), 7u);
  EXPECT_FALSE(browser->selectedIconInfoObj());
}

TEST_F(BrowserMenuAndDrops, DesktopFilesDroppedOnTheTreeControlBecomeItems) {
  const std::string file = f->root + "/desk/支店.csv";
  fs::create_directories(f->root + "/desk");
  testsupport::writeFile(file, "a\r\n");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
  dropAt(folder("データ\\月別"), data);
  ASSERT_TRUE(item("データ\\月別\\支店.csv"));
  // The window shows it, selected.
  EXPECT_TRUE(browser->itemOf(item("データ\\月別\\支店.csv")));
  EXPECT_EQ(browser->selectedNode(), folder("データ\\月別"));
  auto link = platform::readTextLines(f->user + "/データ/月別/支店.rf1");
  ASSERT_TRUE(link && !link->empty());
  EXPECT_EQ(link->front(), file);
}

TEST_F(BrowserMenuAndDrops, FlowIconsDroppedOnTheTreeAndTheOpenProjectRule) {
  Module1::maxOpenProjects = 0;
  flow::installFlowHost();
  PrjFlow* flow = Module1::newPrjFlow();
  ASSERT_TRUE(flow);
  flow->mnuPrjFlowNew();
  nodeServices().activeEditProjectFlow = [flow]() -> NodeFlowWindow* { return flow; };
  qelNode* script = flow->getProject()->newNode("集計", flow->getWorkPath());
  script->capType = nodekind::Script;
  script->setCaptionN("集計");
  script->setPrjFlow(flow);
  testsupport::writeFile(script->myNodeExpressionDefPathName(), "y = 1\r\n");
  flow->loadIcon(*script);
  // The canvas drag carries the icon's key.
  QMimeData data;
  data.setData("application/x-kbx-flow-icon", QByteArray::number(script->key()));
  dropAt(folder("スクリプト\\作業"), data);
  ASSERT_TRUE(item("スクリプト\\作業\\集計.edf"));
  EXPECT_TRUE(browser->itemOf(item("スクリプト\\作業\\集計.edf")));
  // The selection frame (-1) is not an icon.
  QMimeData frame;
  frame.setData("application/x-kbx-flow-icon", QByteArray::number(-1));
  dropAt(folder("スクリプト"), frame);
  EXPECT_FALSE(item("スクリプト\\集計.edf"));

  // A module whose project name is open in a flow window is refused.
  PrjFlow* open = Module1::newPrjFlow();
  ASSERT_TRUE(open);
  open->mnuPrjFlowNew();
  open->setProjectName("プロジェクト\\a.pr0");
  qelNode module;
  module.capType = nodekind::Module;
  module.setCaptionN("a");
  platform::ScriptedMsgBox boxes;
  treedrops::dropNode(browser->browser(), folder("プロジェクト"), module);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"編集中の同名プロジェクトが存在するので、登録できません"});
  EXPECT_TRUE(item("プロジェクト\\a.pr0"));
}
