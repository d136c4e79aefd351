// The object browser window: the tree control, its events, the drag onto a
// flow canvas and the opening of a project.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <stdexcept>

#include "tests/support/AppWindow.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/WidgetFit.h"
#include "platform/qt/Twips.h"
#include "system/WindowPlacement.h"
#include "WorkspaceFixture.h"
#include "flow/FlowCommands.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowHost.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/NodeIOData.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "model/qelProject.h"
#include "system/OpenPrjFlows.h"
#include "system/StartUpHooks.h"
#include "system/MainWindowHooks.h"
#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "system/ContextMenus.h"
#include "commonui/MessageWindow.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "commonui/GetPathForm.h"
#include "workspace/gui/CommonFolderDialog.h"
#include "workspace/gui/TrVw.h"
#include "workspace/gui/WorkspaceGui.h"
#include "workspace/gui/frmObjBrwPathInput.h"
#include "platform/FailureLog.h"
#include "model/ProjectServices.h"
#include "platform/Paths.h"

using namespace workspace;
using wsfixture::Fixture;
namespace fs = std::filesystem;

namespace {

class BrowserWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ensureAppWithMainWindow();
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    f = std::make_unique<Fixture>(name);
    // A small icon folder keeps the image list quick to load.
    icons = f->root + "/Icon";
    fs::create_directories(icons);
    for (const char* icon : {"close", "open", "operate_sampling", "module"})
      fs::copy_file(std::string(KBX_INSTALL_SOURCE) + "/BrowserIcon/" + icon + ".ico", icons + "/" + icon + ".ico");
    testsupport::writeFile(icons + "/broken.ico", "not an icon");
    initGS::systemIcon = icons;
    theGUIConfigTopLevel();
  }
  void TearDown() override {
    browser.reset();
    Module1::automationMode = false;
    services() = Services{};
  }
  // The browser reads the shell's settings: the top-level list comes from a
  // settings file of the fixture.
  void theGUIConfigTopLevel() {
    settings = f->settings();
  }
  TrVw& make() {
    browser.reset(new TrVw);
    browser->browser().setSettingsSource([this] { return settings; });
    browser->makeTree();
    browser->resize(300, 400);
    return *browser;
  }
  // The path window of a save to the tree answered: the data folder and the
  // name.
  static void answerThePathWindowWith(const std::string& name) {
    platform::setModalResponder([name](QDialog& d) {
      auto* dlg = dynamic_cast<frmObjBrwPathInput*>(&d);
      if (!dlg) return int(QDialog::Rejected);
      dlg->m_okIsPressed = true;
      dlg->m_result_path = "データ";
      dlg->m_name = name;
      return int(QDialog::Accepted);
    });
  }
  // A filtering node "R" of a new project in the flow, with these outputs.
  static qelNode* filteringNode(PrjFlow& flow, const std::vector<std::string>& outputs) {
    flow.mnuPrjFlowNew();
    qelNode* nd = flow.getProject()->newNode("R", flow.getWorkPath());
    nd->setCaptionN("R");
    nd->capType = nodekind::Filtering;
    nd->setPrjFlow(&flow);
    nd->myIoMatchInfo->setIOInfoOutput(outputs);
    return nd;
  }
  TreeNode* node(const std::string& path, bool folder = false) {
    TreeNode* parent = nullptr;
    return folder ? browser->browser().getTreeFolderNodeByName(path, parent)
                  : browser->browser().getTreeNodeByName(path, parent);
  }

  std::unique_ptr<Fixture> f;
  std::string icons;
  BuildSettings settings;
  std::unique_ptr<TrVw> browser;
};

int countItems(QTreeWidgetItem* item) {
  int n = 1;
  for (int i = 0; i < item->childCount(); ++i) n += countItems(item->child(i));
  return n;
}

}  // namespace

TEST_F(BrowserWindow, ShowsTheWorkspaceTreeWithItsImages) {
  TrVw& w = make();
  EXPECT_EQ(w.windowTitle(), "Object Browser");
  EXPECT_EQ(objectBrowser(), &w);
  for (const char* key : {"close", "open", "operate_sampling", "module"}) EXPECT_TRUE(w.ImageList1().count(key)) << key;
  QTreeWidget* tree = w.TreeView1();
  int shown = 0;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) shown += countItems(tree->topLevelItem(i));
  EXPECT_EQ(shown, static_cast<int>(w.browser().tree().nodes().size()));
  QTreeWidgetItem* sampling = w.itemOf(node("データ操作\\サンプリング"));
  ASSERT_TRUE(sampling);
  EXPECT_EQ(sampling->text(0), "サンプリング");
  EXPECT_FALSE(sampling->icon(0).isNull());
  EXPECT_EQ(w.nodeOf(sampling), node("データ操作\\サンプリング"));
  // Expanding a folder shows it open; collapsing closes it again.
  QTreeWidgetItem* data = w.itemOf(node("データ", true));
  data->setExpanded(true);
  EXPECT_EQ(node("データ", true)->image, "open");
  data->setExpanded(false);
  EXPECT_EQ(node("データ", true)->image, "close");
  w.show();
  w.resize(200, 150);
  QApplication::processEvents();
  EXPECT_EQ(tree->size(), QSize(200, 150));
  browser.reset();
  EXPECT_EQ(objectBrowser(), nullptr);
}

TEST_F(BrowserWindow, DraggingThePaletteSamplingItemCarriesKindTen) {
  TrVw& w = make();
  QByteArray dragged;
  int drags = 0;
  w.setDragRunner([&](QMimeData* data, const QIcon&) {
    ++drags;
    dragged = data->data(kTreeItemMime);
    delete data;
  });
  // A real press on the item selects it and makes it the drag source.
  QTreeWidgetItem* item = w.itemOf(node("データ操作\\サンプリング"));
  w.TreeView1()->expandAll();
  const QPoint at = w.TreeView1()->visualItemRect(item).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, w.TreeView1()->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.TreeView1()->viewport(), &press);
  EXPECT_EQ(w.selectedNode(), node("データ操作\\サンプリング"));
  EXPECT_EQ(w.dragSource(), node("データ操作\\サンプリング"));
  w.pointerMoved(node("データ操作\\サンプリング"), Qt::LeftButton);
  EXPECT_EQ(drags, 1);
  EXPECT_EQ(dragged.toStdString(), "データ操作\\サンプリング");
  ASSERT_TRUE(w.selectedIconInfoObj());
  EXPECT_EQ(w.selectedIconInfoObj()->capType, nodekind::Sampling);
  EXPECT_EQ(w.selectedIconInfoObj()->captionN, "データ操作.サンプリング");
  // The focus going to a flow canvas (a click there makes the node) or away
  // with the whole window keeps the selection; going elsewhere forgets it.
  PrjFlow canvasWindow;
  w.treeFocusLeft(canvasWindow.canvas(), Qt::MouseFocusReason);
  EXPECT_TRUE(w.selectedIconInfoObj());
  w.treeFocusLeft(nullptr, Qt::ActiveWindowFocusReason);
  EXPECT_TRUE(w.selectedIconInfoObj());
  QLineEdit elsewhere;
  w.treeFocusLeft(&elsewhere, Qt::MouseFocusReason);
  EXPECT_FALSE(w.selectedIconInfoObj());

  // A folder of the script area cannot become a node: no drag starts.
  w.pointerDown(node("スクリプト\\作業", true), Qt::LeftButton, {});
  w.pointerMoved(node("スクリプト\\作業", true), Qt::LeftButton);
  EXPECT_EQ(drags, 1);
  EXPECT_FALSE(w.selectedIconInfoObj());
  // A data subfolder drags as a data-folder node.
  w.pointerDown(node("データ\\月別", true), Qt::LeftButton, {});
  w.pointerMoved(node("データ\\月別", true), Qt::LeftButton);
  EXPECT_EQ(drags, 2);
  EXPECT_EQ(w.selectedIconInfoObj()->capType, nodekind::DataFolder);
  // Moving without the button only updates the tool tip.
  w.pointerMoved(node("プロジェクト\\a.pr0"), Qt::NoButton);
  EXPECT_EQ(drags, 2);
  EXPECT_TRUE(w.TreeView1()->toolTip().startsWith(QStringLiteral("a.pr0 : 更新日=")))
      << w.TreeView1()->toolTip().toStdString();
  w.pointerMoved(node("データ\\天気.csv"), Qt::NoButton);
  EXPECT_TRUE(w.TreeView1()->toolTip().isEmpty());
}

// A quick drag: the press on the item, then a first move that reaches the
// tree already off the item, past the tree's edge on the way to a canvas.
// The drag starts wherever that move is; a press off the items starts none.
TEST_F(BrowserWindow, AQuickDragStartsFromThePressedItemWhereverItsFirstMoveIs) {
  TrVw& w = make();
  w.TreeView1()->expandAll();
  std::vector<std::string> dragged;
  w.setDragRunner([&](QMimeData* data, const QIcon&) {
    dragged.push_back(data->data(kTreeItemMime).toStdString());
    delete data;
  });
  QWidget* viewport = w.TreeView1()->viewport();
  const QPoint item = w.TreeView1()->visualItemRect(w.itemOf(node("データ操作\\サンプリング"))).center();
  const QPoint past(viewport->width() + 300, item.y()), off(-20, -20);
  ASSERT_FALSE(w.TreeView1()->itemAt(past));
  ASSERT_FALSE(w.TreeView1()->itemAt(off));
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &e);
  };
  struct Case {
    const char* what;
    QPoint press, firstMove;
    std::vector<std::string> drags;
  };
  const std::vector<Case> cases = {
      {"first move on the item", item, item + QPoint(3, 0), {"データ操作\\サンプリング"}},
      {"first move past the tree's edge", item, past, {"データ操作\\サンプリング"}},
      {"first move far past the tree's edge", item, past + QPoint(600, 200), {"データ操作\\サンプリング"}},
      {"press off the items", off, past, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dragged.clear();
    send(QEvent::MouseButtonPress, c.press, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, c.firstMove, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, c.firstMove, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(dragged, c.drags);
  }
}

TEST_F(BrowserWindow, KeysRebuildAndDelete) {
  TrVw& w = make();
  std::vector<std::string> deleted;
  services().deleteTreeNode = [&](const std::string& p) { deleted.push_back(p); };
  w.pointerDown(node("データ\\天気.csv"), Qt::LeftButton, {});
  w.keyDown(Qt::Key_Delete);
  EXPECT_EQ(deleted, (std::vector<std::string>{"データ\\天気.csv"}));
  w.browser().cutNode = node("データ\\天気.csv");
  testsupport::writeFile(f->user + "/データ/新しい.csv", "x");
  w.keyDown(Qt::Key_F5);
  EXPECT_EQ(w.browser().cutNode, nullptr);
  EXPECT_TRUE(w.itemOf(node("データ\\新しい.csv")));
  w.TrVwDelNode2(node("データ\\新しい.csv")->key);
  EXPECT_EQ(deleted.back(), "データ\\新しい.csv");
  EXPECT_TRUE(w.TrVwAddNewProject("プロジェクト\\追加.pr0"));
  EXPECT_TRUE(w.itemOf(node("プロジェクト\\追加.pr0")));
}

TEST_F(BrowserWindow, AutomationModeLoadsWithAnEmptyTree) {
  Module1::automationMode = true;
  browser.reset(new TrVw);
  EXPECT_EQ(browser->TreeView1()->topLevelItemCount(), 0);
  EXPECT_TRUE(browser->ImageList1().empty());
}

TEST_F(BrowserWindow, DoubleClickingAProjectOpensItInAFlowWindow) {
  // The sample project of the install tree.
  fs::copy(std::string(KBX_INSTALL_SOURCE) + "/InitialSampleDataAndProject/Project/サンプル.pr0",
           f->user + "/プロジェクト/サンプル.pr0", fs::copy_options::recursive);
  initGS::systemTemp = f->user + "/temp";
  fs::create_directories(initGS::systemTemp);
  Module1::maxOpenProjects = 0;
  flow::installFlowHost();
  installWorkspace();
  EXPECT_TRUE(shell::mainWindowHooks().createObjectBrowser);
  EXPECT_TRUE(startUpHooks::hooks().setupCommonFolder);
  TrVw& w = make();
  const size_t before = Module1::getOpenPrjFlows().size();
  w.doubleClicked(node("データ\\天気.csv"));  // not a project: nothing opens
  EXPECT_EQ(Module1::getOpenPrjFlows().size(), before);
  w.doubleClicked(node("プロジェクト\\サンプル.pr0"));
  const auto flows = Module1::getOpenPrjFlows();
  ASSERT_EQ(flows.size(), before + 1);
  PrjFlow* flow = flows.back();
  EXPECT_EQ(flow->getPrjPath(), f->user + "/プロジェクト/サンプル.pr0");
  EXPECT_EQ(flow->getPrjName(), "プロジェクト\\サンプル.pr0");
  EXPECT_TRUE(flow->getProject());
  // A second double click brings the open window forward instead.
  w.doubleClicked(node("プロジェクト\\サンプル.pr0"));
  EXPECT_EQ(Module1::getOpenPrjFlows().size(), before + 1);
  Module1::closePrjFlow(flow);
}

TEST_F(BrowserWindow, ANewProjectIsSavedUnderTheNameOfTheTreeDialogAndJoinsTheTree) {
  initGS::systemTemp = f->user + "/temp";
  installWorkspace();
  make();
  ProjectFlow flow;
  flow.setWorkPath(f->root + "/work");
  flow.mnuPrjFlowNew();
  const std::string name = flow.getPrjName();
  ASSERT_EQ(node(name), nullptr);
  flow.getProject()->newNode("F", flow.getWorkPath())->setPrjFlow(&flow);
  std::string shownMessage, shownName;
  auto previous = platform::setModalResponder([&](QDialog& d) {
    auto& dialog = static_cast<frmObjBrwPathInput&>(d);
    shownMessage = dialog.messageLabel()->text().toStdString();
    shownName = dialog.nameBox()->text().toStdString();
    dialog.okButton()->click();  // the projects branch and the proposed name
    return d.result();
  });
  platform::ScriptedMsgBox box;
  const bool saved = flow.mnuPrjFlowSaveCommon(false);
  platform::setModalResponder(previous);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(box.texts().empty());
  EXPECT_EQ(shownMessage, "ディレクトリ名を選択し、プロジェクト名を入力して下さい。");
  EXPECT_EQ(shownName, name.substr(name.rfind('\\') + 1));
  EXPECT_TRUE(fs::exists(f->user + "/" + platform::toSlashPath(name) + "/projDefFile.txt"));
  EXPECT_NE(node(name), nullptr);
  flow.tearDown();
  projectServices() = ProjectServices{};
}

TEST_F(BrowserWindow, RespecifyingTheCommonFolderRebuildsTheTree) {
  TrVw& w = make();
  const std::string chosen = f->root + "/新共通";
  auto choose = [&](const std::string& path) {
    platform::setModalResponder([path](QDialog& d) {
      auto& form = dynamic_cast<GetPathForm&>(d);
      form.m_Combo_path->setEditText(QString::fromStdString(path));
      form.m_Button_OK->click();
      return static_cast<int>(QDialog::Accepted);
    });
  };
  platform::ScriptedMsgBox boxes;
  // A missing folder is made only when the user says yes.
  choose(chosen);
  boxes.answer(platform::vbNo);
  respecifyCommonFolder();
  EXPECT_FALSE(fs::exists(chosen));
  EXPECT_EQ(Module1::commonFolder, f->common);
  boxes.answer(platform::vbYes);
  respecifyCommonFolder();
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>(2, "ディレクトリが存在しません、新規作成しますか？")));
  EXPECT_TRUE(fs::exists(chosen + "/aCommonFolder"));
  EXPECT_EQ(Module1::commonFolder, chosen);
  // Choosing the marker file chooses its folder; the tree shows the new area.
  testsupport::writeFile(chosen + "/データ/新.csv", "x");
  settings.commonFolder = chosen;
  choose(chosen + "/aCommonFolder");
  respecifyCommonFolder();
  EXPECT_EQ(boxes.shown().size(), 2u);
  EXPECT_TRUE(w.itemOf(node("共通\\データ\\新.csv")));
  // Cancel leaves everything as it was.
  platform::setModalResponder([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
  respecifyCommonFolder();
  EXPECT_EQ(Module1::commonFolder, chosen);
  platform::setModalResponder(nullptr);
}

TEST_F(BrowserWindow, DroppingThePaletteSamplingItemOnACanvasMakesAKindTenNode) {
  initGS::systemTemp = f->user + "/temp";
  fs::create_directories(initGS::systemTemp);
  Module1::maxOpenProjects = 0;
  flow::installFlowHost();
  installWorkspace();
  TrVw& w = make();
  PrjFlow* flow = Module1::newPrjFlow();
  ASSERT_TRUE(flow);
  flow->mnuPrjFlowNew();
  QMimeData* carried = nullptr;
  w.setDragRunner([&](QMimeData* data, const QIcon&) { carried = data; });
  w.pointerDown(node("データ操作\\サンプリング"), Qt::LeftButton, {});
  w.pointerMoved(node("データ操作\\サンプリング"), Qt::LeftButton);
  ASSERT_TRUE(carried);
  // The canvas takes the browser's drag and drops it at the pointer.
  QWidget* canvas = flow->canvas();
  QDragEnterEvent enter(QPoint(40, 30), Qt::CopyAction, carried, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(canvas, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(40, 30), Qt::CopyAction, carried, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(canvas, &drop);
  // The icon-creation command made a sampling node from the browser's item.
  std::vector<qelNode*> made;
  qelProject* project = flow->getProject();
  for (int k = 1; k <= project->nNode(); ++k)
    if (qelNode* n = project->getNode(k); n && n->capType == nodekind::Sampling) made.push_back(n);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_FALSE(objectBrowser()->selectedIconInfoObj());  // used once
  // A click on the canvas makes a node only while the browser holds an item.
  EXPECT_FALSE(flowCommands().paletteHasItem(*flow));
  w.pointerDown(node("データ\\天気.csv"), Qt::LeftButton, {});
  EXPECT_TRUE(flowCommands().paletteHasItem(*flow));
  delete carried;
  platform::ScriptedMsgBox box;
  box.answer(platform::vbNo);  // the edited project is not saved
  Module1::closePrjFlow(flow);
  EXPECT_EQ(box.texts().size(), 1u);
}

TEST_F(BrowserWindow, SaveAsAsksForThePlaceInTheTreeAndTheProjectJoinsIt) {
  initGS::systemTemp = f->user + "/temp";
  fs::create_directories(initGS::systemTemp);
  Module1::maxOpenProjects = 0;
  flow::installFlowHost();
  installWorkspace();
  TrVw& w = make();
  PrjFlow* flow = Module1::newPrjFlow();
  ASSERT_TRUE(flow);
  flow->mnuPrjFlowNew();
  const std::string defaultName = flow->getProjectName().substr(flow->getProjectName().rfind('\\') + 1);
  std::vector<std::string> asked;
  // The dialog offers the branch "プロジェクト"; the user picks a folder and a name.
  platform::setModalResponder([&](QDialog& d) {
    auto& input = static_cast<frmObjBrwPathInput&>(d);
    asked.push_back(input.messageLabel()->text().toStdString());
    EXPECT_EQ(input.tree()->topLevelItem(0)->text(0), "プロジェクト");
    EXPECT_EQ(input.nameBox()->text().toStdString(), defaultName);
    auto found = input.tree()->findItems(QStringLiteral("グループ"), Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_EQ(found.size(), 1);
    if (!found.isEmpty()) input.tree()->setCurrentItem(found.front());
    input.nameBox()->setText(QStringLiteral("新規"));
    input.okButton()->click();
    return d.result();
  });
  EXPECT_TRUE(flow->mnuPrjFlowSaveAs());
  EXPECT_EQ(asked, (std::vector<std::string>{"ディレクトリ名を選択し、プロジェクト名を入力して下さい。"}));
  EXPECT_EQ(flow->getProjectName(), "プロジェクト\\グループ\\新規.pr0");
  EXPECT_TRUE(fs::is_directory(f->user + "/プロジェクト/グループ/新規.pr0"));
  // The saved project is an item of the tree and of the tree control.
  ASSERT_TRUE(node("プロジェクト\\グループ\\新規.pr0"));
  EXPECT_EQ(node("プロジェクト\\グループ\\新規.pr0")->image, "module");
  EXPECT_TRUE(w.itemOf(node("プロジェクト\\グループ\\新規.pr0")));

  // Closing the dialog by its close box cancels the save as.
  platform::setModalResponder([](QDialog& d) {
    d.reject();
    return d.result();
  });
  EXPECT_FALSE(flow->mnuPrjFlowSaveAs());
  platform::setModalResponder(nullptr);
  EXPECT_EQ(flow->getProjectName(), "プロジェクト\\グループ\\新規.pr0");
  Module1::closePrjFlow(flow);
}

TEST_F(BrowserWindow, NodesWriteTheirDebugLinesAndBlocksToTheDebugLog) {
  const NodeServices keep = nodeServices();
  installWorkspace();
  qelNode a, b;
  a.setKey(3);
  a.setCaptionN("親");
  a.name = "関数.Sampling";
  b.setKey(4);
  a.removeChild(&b, false, false);  // not a child: nothing is logged while the log file is missing
  EXPECT_FALSE(fs::exists(initGS::debugMessageLog));
  testsupport::writeFile(initGS::debugMessageLog, "");
  a.removeChild(&b, false, false);
  nodeServices().dumpObjectToDebugLog(a);
  nodeServices() = keep;
  const std::string log = testsupport::readFile(initGS::debugMessageLog);
  EXPECT_EQ(log.rfind("=========== time = ", 0), 0u) << log;
  EXPECT_NE(log.find("\r\n子ノードが見つかりません。(親)\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\n関数.Sampling,0,"), std::string::npos) << "the node line of the block: " << log;
}

TEST_F(BrowserWindow, TreeMenuExportsTheSelectedProjectAndTheCommonMenuRebuildsTheTree) {
  installWorkspace();
  TrVw& w = make();
  const std::string project = f->user + "/プロジェクト/p1.pr0";
  fs::create_directories(project);
  testsupport::writeFile(project + "/projDefFile.txt", "0\r\n");
  auto info = std::make_shared<IconInfo>();
  info->captionN = "p1.pr0";
  info->treeFullPath = "プロジェクト\\p1.pr0";
  w.selectedIconInfoObj() = info;
  msgWndFrm messages;
  Module1::msgWindow = &messages;
  initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
  Module1::lastSaveFolder = f->root;
  fs::create_directories(f->root + "/out");
  std::string answer, proposed;
  platform::setModalResponder([&](QDialog& d) {
    auto& fd = dynamic_cast<QFileDialog&>(d);
    proposed = fd.selectedFiles().value(0).toStdString();
    if (answer.empty()) return static_cast<int>(QDialog::Rejected);
    fd.selectFile(QString::fromStdString(answer));
    return static_cast<int>(QDialog::Accepted);
  });
  shell::pickMenuItem("mnuTree", "mnuTreeExport");  // cancelled: nothing changes
  EXPECT_EQ(proposed, f->root + "/p1.prj");
  EXPECT_EQ(Module1::lastSaveFolder, f->root);
  EXPECT_TRUE(messages.text().isEmpty());
  answer = f->root + "/out/p1.prj";
  shell::pickMenuItem("mnuTree", "mnuTreeExport");
  EXPECT_EQ(Module1::lastSaveFolder, f->root + "/out");
  EXPECT_NE(testsupport::readFile(answer).find("p1.pr0/projDefFile.txt"), std::string::npos);
  EXPECT_TRUE(messages.text().contains(QStringLiteral("プロジェクトをエクスポートしました。")));
  platform::setModalResponder(nullptr);

  // "最新の情報に更新" rebuilds the tree from the disk
  testsupport::writeFile(f->common + "/データ/後から.csv", "x");
  EXPECT_EQ(node("共通\\データ\\後から.csv"), nullptr);
  shell::pickMenuItem("mnuCommon", "mnuCommonUpdate");
  EXPECT_NE(node("共通\\データ\\後から.csv"), nullptr);
  Module1::msgWindow = nullptr;
}

TEST_F(BrowserWindow, ResultOfTwoOutputsSavedToTheTreeAfterARefusedName) {
  flow::installFlowHost();
  installWorkspace();
  TrVw& w = make();
  PrjFlow* flow = Module1::newPrjFlow();
  ASSERT_TRUE(flow);
  qelNode* nd = filteringNode(*flow, {"out", "rest"});
  std::vector<std::shared_ptr<NodeIOData>> results;
  for (const char* o : {"out", "rest"}) {
    const std::string file = nd->myNodeQdtPathName(o);
    testsupport::writeFile(file, std::string("qdt of ") + o);
    results.push_back(std::make_shared<NodeIOData>());
    results.back()->setQdtPathName(file);
  }
  nd->setResultFromArray(2, results);
  flow->setCurIcon(nd->key());
  // The first name leaves the data area: refused, and the dialog comes back.
  std::vector<std::string> names = {"..\\x", "結果"};
  size_t shown = 0;
  platform::setModalResponder([&](QDialog& d) {
    auto* dlg = dynamic_cast<frmObjBrwPathInput*>(&d);
    if (!dlg || shown >= names.size()) return int(QDialog::Rejected);
    dlg->m_okIsPressed = true;
    dlg->m_result_path = "データ";
    dlg->m_name = names[shown++];
    return int(QDialog::Accepted);
  });
  platform::ScriptedMsgBox boxes;
  flowCommands().menuCommand(*flow, "mnuPrjIconFuncResultAsObjBrows", 0);
  platform::setModalResponder(nullptr);
  EXPECT_EQ(shown, 2u);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"データ名が正しくありません"});
  EXPECT_FALSE(fs::exists(f->user + "/x.qdt"));
  EXPECT_EQ(testsupport::readFile(f->user + "/データ/結果.out.qdt"), "qdt of out");
  EXPECT_EQ(testsupport::readFile(f->user + "/データ/結果.rest.qdt"), "qdt of rest");
  EXPECT_TRUE(node("データ\\結果.out.qdt"));
  EXPECT_TRUE(node("データ\\結果.rest.qdt"));
  flow->closeWithOutSave = true;
  Module1::closePrjFlow(flow);
  (void)w;
}

// A result saved to the tree with the data folder on a full disk (a small
// file system of this process's own mount namespace): one box names the
// user's file and the reason, nothing partial is left and no object is
// listed.
TEST_F(BrowserWindow, AResultSavedToTheTreeOnAFullDiskIsToldOnceByTheFileAndWhy) {
  flow::installFlowHost();
  installWorkspace();
  TrVw& w = make();
  const testsupport::SmallDisk small(f->user + "/データ", "64k");
  if (!small.mounted()) GTEST_SKIP() << "no private mount on this machine";
  testsupport::fillDiskTo(f->user + "/データ/filler.bin", 0);
  PrjFlow* flow = Module1::newPrjFlow();
  ASSERT_TRUE(flow);
  qelNode* nd = filteringNode(*flow, {"out", "rest"});
  std::vector<std::shared_ptr<NodeIOData>> results;
  for (const char* o : {"out", "rest"}) {
    const std::string file = nd->myNodeQdtPathName(o);
    testsupport::writeFile(file, std::string(8192, 'q'));
    results.push_back(std::make_shared<NodeIOData>());
    results.back()->setQdtPathName(file);
  }
  nd->setResultFromArray(2, results);
  flow->setCurIcon(nd->key());
  answerThePathWindowWith("結果");
  platform::ScriptedMsgBox boxes;
  flowCommands().menuCommand(*flow, "mnuPrjIconFuncResultAsObjBrows", 0);
  platform::setModalResponder(nullptr);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"結果を保存できませんでした。\r\n" + f->user +
                                                    "/データ/結果.out.qdtに書き込めません(ディスクに空きがありません)。"});
  EXPECT_FALSE(fs::exists(f->user + "/データ/結果.out.qdt"));
  EXPECT_FALSE(fs::exists(f->user + "/データ/結果.rest.qdt"));
  EXPECT_FALSE(node("データ\\結果.out.qdt"));
  flow->closeWithOutSave = true;
  Module1::closePrjFlow(flow);
  (void)w;
}

// A result saved to the tree over an entry of the same name (the question
// answered yes) on a small disk: with the disk full the old entry stays on
// the disk and in the tree, whole, and one box names the user's file and
// the reason; with room the new file takes its place, listed once.
TEST_F(BrowserWindow, AResultSavedOverAnEntryOfTheSameNameNeverLosesTheOldOne) {
  flow::installFlowHost();
  installWorkspace();
  TrVw& w = make();
  const std::string data = f->user + "/データ";
  const testsupport::SmallDisk small(data, "256k");
  if (!small.mounted()) GTEST_SKIP() << "no private mount on this machine";
  PrjFlow* flow = Module1::newPrjFlow();
  ASSERT_TRUE(flow);
  qelNode* nd = filteringNode(*flow, {"out"});
  const std::string result = nd->myNodeQdtPathName("out");
  auto r = std::make_shared<NodeIOData>();
  r->setQdtPathName(result);
  nd->setResultFromArray(1, {r});
  flow->setCurIcon(nd->key());
  answerThePathWindowWith("保存先");
  const std::string entry = data + "/保存先.qdt";
  const std::string first(40000, '1');
  testsupport::writeFile(result, first);
  {
    platform::ScriptedMsgBox boxes;
    flowCommands().menuCommand(*flow, "mnuPrjIconFuncResultAsObjBrows", 0);
    ASSERT_TRUE(boxes.texts().empty()) << ::testing::PrintToString(boxes.texts());
  }
  ASSERT_EQ(testsupport::readFile(entry), first);

  const std::string question = "同名データが存在しています．上書きしますか？";
  struct Row {
    const char* what;
    bool full;
    std::string content;  // the node's result now
    std::string kept;     // the entry's file after the save
    std::vector<std::string> boxes;
  };
  const std::string second(60000, '2'), third(50000, '3');
  const std::vector<Row> rows = {
      {"the disk full", true, second, first,
       {question, "結果を保存できませんでした。\r\n" + entry + "に書き込めません(ディスクに空きがありません)。"}},
      {"room on the disk", false, third, third, {question}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testsupport::writeFile(result, row.content);
    fs::remove(data + "/filler.bin");
    if (row.full) testsupport::fillDiskTo(data + "/filler.bin", 0);
    platform::ScriptedMsgBox boxes;
    boxes.answer(platform::vbYes);
    flowCommands().menuCommand(*flow, "mnuPrjIconFuncResultAsObjBrows", 0);
    EXPECT_EQ(boxes.texts(), row.boxes);
    EXPECT_EQ(testsupport::readFile(entry), row.kept);
    EXPECT_TRUE(node("データ\\保存先.qdt"));
    EXPECT_FALSE(fs::exists(entry + ".new"));
  }
  platform::setModalResponder(nullptr);
  flow->closeWithOutSave = true;
  Module1::closePrjFlow(flow);
  (void)w;
}

// Once the workspace is installed, a failure the program handles by going on
// is written to the debug log with its place and text, while that opt-in file
// exists; without it nothing is made.
TEST_F(BrowserWindow, AFailureHandledByGoingOnReachesTheDebugLogWhileItExists) {
  installWorkspace();
  const auto failing = [] { throw std::runtime_error("the server copy failed"); };
  EXPECT_FALSE(platform::attempt(failing));
  EXPECT_FALSE(fs::exists(initGS::debugMessageLog));
  testsupport::writeFile(initGS::debugMessageLog, "");
  const int line = __LINE__ + 1;
  EXPECT_FALSE(platform::attempt(failing));
  const std::string log = testsupport::readFile(initGS::debugMessageLog);
  EXPECT_EQ(log.rfind("=========== time = ", 0), 0u) << log;
  EXPECT_NE(log.find("\r\nBrowserWindowTest.cpp:" + std::to_string(line) + " "), std::string::npos) << log;
  EXPECT_NE(log.find(": the server copy failed\r\n"), std::string::npos) << log;
  platform::setFailureSink({});
}

// At its default width (the start-up gives it a sixth of a main window that
// is 28/30 of a 1600-pixel screen, at most 2987 twips) the browser cuts no
// name of the shipped tree short: the tree scrolls sideways to the longest.
// The picture is kept under screenshots/.
TEST_F(BrowserWindow, AtItsDefaultWidthNoNameIsCutShort) {
  if (!testsupport::hasJapaneseFont()) GTEST_SKIP() << "no Japanese font installed";
  TrVw& w = make();
  w.TreeView1()->expandAll();
  const int width = shell::objectBrowserWidth(28 * 1600 / 30 * platform::kTwipsPerPixel) / platform::kTwipsPerPixel;
  w.resize(width, 700);
  const auto faults = testsupport::showAndCheck(&w, "object-browser");
  EXPECT_TRUE(faults.empty()) << testsupport::lines(faults);
  EXPECT_GT(w.TreeView1()->horizontalScrollBar()->maximum(), 0) << "nothing wider than the browser";
}
