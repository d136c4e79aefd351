// The workbench's main road through the real main window, offscreen: start
// on a copy of the install tree, a new project, a data node made by dragging
// the sample data from the object browser, a sampling node made from the
// browser's palette by a click, the two linked by a middle-button drag, the
// sampling dialog filled and the node run by a double click, the result
// shown, the project saved, closed and opened again from the browser and
// from the main menu's project chooser with everything intact.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <iostream>

#include "dialogs/prep/NodeForm.h"
#include "dialogs/prep/SampleForm.h"
#include "execution/Install.h"
#include "execution/gui/ExecutionGui.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowCommands.h"
#include "flow/PrjFlowHost.h"
#include "flow/UsrIcon.h"
#include "model/CapType.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "outside/kbxreport/KBXWriterOfFiles.h"
#include "platform/MsgBox.h"
#include "platform/SystemInfo.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"
#include "plugins/dslib/DataSheet.h"
#include "shell/MessageWindow.h"
#include "shell/Module1StartUp.h"
#include "shell/OpenPrjFlows.h"
#include "shell/WorkbenchWindows.h"
#include "shell/frmMain.h"
#include "shell/gui/ShellGui.h"
#include "tests/shell/startup/GuiApp.h"
#include "tests/shell/startup/InstallTree.h"
#include "workspace/gui/SelPrjName.h"
#include "workspace/gui/TrVw.h"
#include "workspace/gui/WorkspaceGui.h"
#include "workspace/gui/frmObjBrwPathInput.h"

namespace fs = std::filesystem;

namespace {

constexpr double kTwips = platform::kTwipsPerPixel;

class MainRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testtree::app();
    // What the program's entry installs before the start-up.
    shell::installShellGui();
    flow::installFlowHost();
    flow::installFlowWindowCommands();
    modNewForm::installPrepForms();
    workspace::installWorkspace();
    kbxreport::registerKBXWriterOfFiles();
    execution::install();
    execution::installExecutionGui();
    previousResponder = platform::setModalResponder([this](QDialog& d) { return answer(d); });
    tree = std::make_unique<testtree::InstallTree>("MainRoad");
    // The command folder and the automation registrations of the built
    // tree: the node-run server program and the plug-ins.
    const fs::path built = KBX_BUILD_ROOT;
    for (const auto& e : fs::directory_iterator(built / "Cmd"))
      if (!fs::exists(tree->root / "Cmd" / e.path().filename()))
        fs::create_symlink(e.path(), tree->root / "Cmd" / e.path().filename());
    for (const auto& e : fs::directory_iterator(built))
      if (!fs::exists(tree->root / e.path().filename()) && e.path().filename() != "Users")
        fs::create_symlink(e.path(), tree->root / e.path().filename());
  }
  void TearDown() override {
    for (PrjFlow* f : Module1::getOpenPrjFlows()) {
      f->closeWithOutSave = true;
      Module1::closePrjFlow(f);
    }
    if (Module1::mainForm) Module1::mainForm->closeFromCode();
    shell::setWorkbenchWindows(nullptr);
    delete Module1::msgWindow;
    platform::setModalResponder(previousResponder);
    QApplication::processEvents();
  }

  // The modal windows of the road: the sampling dialog is filled and
  // confirmed, the save's folder-and-name dialog takes its proposal, the
  // progress window runs; any other window (the start-up splash) is
  // recorded and closed.
  int answer(QDialog& d) {
    dialogs.push_back(d.objectName().toStdString() + " " + d.windowTitle().toStdString());
    if (auto* form = dynamic_cast<SampleForm*>(&d)) return fillSampling(*form);
    if (auto* ask = dynamic_cast<workspace::frmObjBrwPathInput*>(&d)) {
      QTest::mouseClick(ask->okButton(), Qt::LeftButton);
      return ask->result();
    }
    if (auto* chooser = dynamic_cast<workspace::SelPrjName*>(&d)) {
      chooserEntries.clear();
      for (int i = 0; i < chooser->List1->count(); ++i)
        chooserEntries.push_back(chooser->List1->item(i)->text().toStdString());
      const auto found = chooser->List1->findItems(QString::fromStdString(projectToOpen), Qt::MatchExactly);
      if (found.isEmpty()) return QDialog::Rejected;
      chooser->show();
      QApplication::processEvents();
      const QRect r = chooser->List1->visualItemRect(found[0]);
      // a double click: the first click, then the second
      QTest::mouseClick(chooser->List1->viewport(), Qt::LeftButton, {}, r.center());
      QTest::mouseDClick(chooser->List1->viewport(), Qt::LeftButton, {}, r.center());
      return chooser->result();
    }
    // The progress window of a run closes itself when the run ends.
    if (d.objectName() == "PrgrssForm") return d.exec();
    return QDialog::Rejected;
  }
  // The user picks "先頭から", 50 %, and the columns 天気 and ゴルフ; a
  // dialog that comes back with parameters is only read and confirmed.
  int fillSampling(SampleForm& form) {
    ++samplingDialogs;
    form.show();  // as its exec shows it
    QApplication::processEvents();
    shown.method = form.Combo1->currentText().toStdString();
    shown.count = form.Text3->text().toStdString();
    shown.selected.clear();
    for (int i = 0; i < form.List2->count(); ++i) shown.selected.push_back(form.List2->item(i)->text().toStdString());
    if (!shown.selected.empty()) {
      QTest::mouseClick(form.Command5, Qt::LeftButton);
      return form.result();
    }
    form.Combo1->setCurrentIndex(form.Combo1->findText(QString::fromStdString(sampling::kFromTop)));
    for (const char* column : {"天気", "ゴルフ"}) {
      const auto found = form.List1->findItems(QString::fromUtf8(column), Qt::MatchExactly);
      if (found.isEmpty()) continue;
      QTest::mouseClick(form.List1->viewport(), Qt::LeftButton, {}, form.List1->visualItemRect(found[0]).center());
      QTest::mouseClick(form.Command1, Qt::LeftButton);
    }
    form.Text3->setText("50%");
    QTest::mouseClick(form.Command5, Qt::LeftButton);
    return form.result();
  }

  frmMain& main() { return *Module1::mainForm; }
  workspace::TrVw& browser() { return *workspace::objectBrowser(); }
  fs::path userRoot() { return tree->root / "Users" / platform::userName(); }
  PrjFlow* activeFlow() { return main().getActiveEditProjectFlow(); }

  // A left click on the browser's item of a tree path, as the user makes it.
  void clickTreeItem(const std::string& treePath) {
    workspace::TreeNode* parent = nullptr;
    workspace::TreeNode* node = browser().browser().getTreeNodeByName(treePath, parent);
    ASSERT_TRUE(node) << treePath;
    QTreeWidgetItem* item = browser().itemOf(node);
    ASSERT_TRUE(item);
    QTreeWidget* view = browser().TreeView1();
    view->scrollToItem(item);
    const QRect r = view->visualItemRect(item);
    ASSERT_FALSE(r.isEmpty()) << treePath;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
  }
  // A left press on the item and a move with the button held: the browser
  // starts its drag.
  void dragTreeItem(const std::string& treePath) {
    workspace::TreeNode* parent = nullptr;
    workspace::TreeNode* node = browser().browser().getTreeNodeByName(treePath, parent);
    ASSERT_TRUE(node) << treePath;
    QTreeWidget* view = browser().TreeView1();
    QTreeWidgetItem* item = browser().itemOf(node);
    view->scrollToItem(item);
    const QPoint at = view->visualItemRect(item).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    const QPoint next = at + QPoint(8, 0);
    QMouseEvent move(QEvent::MouseMove, next, view->viewport()->mapToGlobal(next), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, next);
  }
  // A left click on the canvas at (x, y) twips of the canvas.
  void clickCanvas(PrjFlow& f, double x, double y) {
    QTest::mouseClick(f.canvas(), Qt::LeftButton, {}, QPoint(int(x / kTwips), int(y / kTwips)));
  }
  QWidget* imageOf(PrjFlow& f, int key) { return f.icon(key)->findChild<QWidget*>("Image1"); }
  qelNode* onlyNodeOfKind(PrjFlow& f, int kind) {
    qelNode* found = nullptr;
    int n = 0;
    for (int k = 1; k <= f.getProject()->nNode(); ++k)
      if (qelNode* nd = f.getQelNode(k); nd && nd->isValid() && nd->capType == kind) {
        found = nd;
        ++n;
      }
    return n == 1 ? found : nullptr;
  }
  std::string messages() { return Module1::msgWindow ? Module1::msgWindow->text().toStdString() : ""; }

  std::unique_ptr<testtree::InstallTree> tree;
  platform::ScriptedMsgBox boxes;
  platform::ModalResponder previousResponder;
  std::vector<std::string> dialogs;
  int samplingDialogs = 0;
  sampling::SampleParams shown;  // what the sampling dialog showed when it came up
  std::vector<std::string> chooserEntries;  // the project chooser's list
  std::string projectToOpen = "プロジェクト\\Project1.pr0";  // what the user picks there
};

TEST_F(MainRoadTest, NewProjectDataSamplingLinkRunSaveAndReopen) {
  // ---- start on the install tree
  ASSERT_TRUE(Module1::startUp(*theGUIConfig()));
  ASSERT_TRUE(Module1::mainForm);
  main().show();
  QApplication::processEvents();
  ASSERT_TRUE(workspace::objectBrowser());

  // ---- a new project: the first window goes, "新規作成" makes Project1
  main().menuItem("mnuProjQuit")->trigger();
  ASSERT_TRUE(Module1::getOpenPrjFlows().empty());
  main().menuItem("mnuProjNew")->trigger();
  ASSERT_EQ(Module1::getOpenPrjFlows().size(), 1u);
  PrjFlow* flow = activeFlow();
  ASSERT_TRUE(flow);
  EXPECT_EQ(flow->getProjectName(), "プロジェクト\\Project1.pr0");
  QApplication::processEvents();

  // ---- a data node from the sample data: the item dragged onto the canvas
  // (the window system's drag carries the tree's data to the canvas's drop)
  int drops = 0;
  browser().setDragRunner([&](QMimeData* data, const QIcon&) {
    ++drops;
    const QPoint at(int(1500 / kTwips), int(1500 / kTwips));
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(flow->canvas(), &enter);
    if (enter.isAccepted()) {
      QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, {});
      QApplication::sendEvent(flow->canvas(), &drop);
    }
    delete data;
  });
  dragTreeItem("データ\\Samples\\天気とゴルフ.csv");
  browser().setDragRunner(nullptr);
  EXPECT_EQ(drops, 1);
  qelNode* data = onlyNodeOfKind(*flow, nodekind::DataFile);
  ASSERT_TRUE(data) << messages();
  EXPECT_EQ(data->captionN(), "天気とゴルフ");
  ASSERT_TRUE(flow->icon(data->key()));

  // ---- a sampling node from the palette
  clickTreeItem("データ操作\\サンプリング");
  ASSERT_TRUE(browser().selectedIconInfoObj()) << "the sampling item is not selected";
  clickCanvas(*flow, 1500, 4500);
  qelNode* sampling = onlyNodeOfKind(*flow, nodekind::Sampling);
  ASSERT_TRUE(sampling) << messages();
  ASSERT_TRUE(flow->icon(sampling->key()));
  EXPECT_FALSE(browser().selectedIconInfoObj());

  // ---- link: a middle-button drag from the data icon, released over the
  // sampling icon; the first move over it makes the link
  {
    QWidget* from = imageOf(*flow, data->key());
    QWidget* to = imageOf(*flow, sampling->key());
    ASSERT_TRUE(from && to);
    const QPoint start = from->rect().center();
    QTest::mousePress(from, Qt::MiddleButton, {}, start);
    const QPoint over = from->mapFromGlobal(to->mapToGlobal(to->rect().center()));
    QMouseEvent move(QEvent::MouseMove, over, from->mapToGlobal(over), Qt::NoButton, Qt::MiddleButton, {});
    QApplication::sendEvent(from, &move);
    QTest::mouseRelease(from, Qt::MiddleButton, {}, over);
    QMouseEvent hover(QEvent::MouseMove, to->rect().center(), to->mapToGlobal(to->rect().center()), Qt::NoButton,
                      Qt::NoButton, {});
    QApplication::sendEvent(to, &hover);
  }
  ASSERT_EQ(sampling->nParent, 1);
  EXPECT_EQ(sampling->getParent(1), data);
  EXPECT_EQ(flow->arrowCount(), 2);

  // ---- double click: the sampling dialog is filled and the node runs
  QTest::mouseDClick(imageOf(*flow, sampling->key()), Qt::LeftButton);
  EXPECT_EQ(samplingDialogs, 1) << ::testing::PrintToString(dialogs);
  const std::string text = messages();
  std::cout << "---- message window\n" << text << "---- end\n";
  EXPECT_NE(text.find(sampling->name + "：OK"), std::string::npos) << text;
  EXPECT_TRUE(sampling->HasResult());
  EXPECT_TRUE(flow->icon(sampling->key())->hasResult());
  const std::string qdt = sampling->myNodeQdtPathName1();
  ASSERT_TRUE(fs::exists(qdt)) << qdt;
  {
    // The reader's scratch folder.
    fs::create_directories(tree->base / "reader/temp/ds");
    setenv("ROOTDIR", (tree->base / "reader").c_str(), 1);
    dslib::DataSheet out(100);
    ASSERT_TRUE(out.read_from_binary_file(qdt));
    EXPECT_EQ(out.row_count(), 7);
    EXPECT_EQ(out.column_names(), (std::vector<std::string>{"天気", "ゴルフ"}));
  }

  // ---- save, close, open again from the browser
  main().menuItem("mnuProjSave")->trigger();
  EXPECT_TRUE(fs::is_directory(userRoot() / "プロジェクト/Project1.pr0")) << messages();
  EXPECT_FALSE(flow->EditFLG);
  const std::string samplingName = sampling->name;
  const int samplingKey = sampling->key(), dataKey = data->key();
  main().menuItem("mnuProjQuit")->trigger();
  ASSERT_TRUE(Module1::getOpenPrjFlows().empty());

  workspace::TreeNode* parent = nullptr;
  workspace::TreeNode* project = browser().browser().getTreeNodeByName("プロジェクト\\Project1.pr0", parent);
  ASSERT_TRUE(project) << "the saved project is not in the browser";
  {
    QTreeWidget* view = browser().TreeView1();
    QTreeWidgetItem* item = browser().itemOf(project);
    view->scrollToItem(item);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
  }
  ASSERT_EQ(Module1::getOpenPrjFlows().size(), 1u);
  flow = Module1::getOpenPrjFlows()[0];
  EXPECT_EQ(flow->getProjectName(), "プロジェクト\\Project1.pr0");
  sampling = flow->getQelNode(samplingKey);
  data = flow->getQelNode(dataKey);
  ASSERT_TRUE(sampling && data);
  EXPECT_EQ(sampling->name, samplingName);
  ASSERT_EQ(sampling->nParent, 1);
  EXPECT_EQ(sampling->getParent(1), data);
  EXPECT_EQ(flow->arrowCount(), 2);
  EXPECT_TRUE(sampling->HasResult());
  EXPECT_TRUE(flow->icon(sampling->key())->hasResult());
  EXPECT_TRUE(fs::exists(sampling->myNodeQdtPathName1()));
  // A double click shows the stored parameters in the dialog, and OK runs
  // the node again on the reopened data node.
  Module1::msgWindow->clearMessage();
  const auto before = fs::last_write_time(sampling->myNodeQdtPathName1());
  QTest::mouseDClick(imageOf(*flow, sampling->key()), Qt::LeftButton);
  EXPECT_EQ(samplingDialogs, 2);
  EXPECT_EQ(shown.method, sampling::kFromTop);
  EXPECT_EQ(shown.count, "50%");
  EXPECT_EQ(shown.selected, (std::vector<std::string>{"天気", "ゴルフ"}));
  EXPECT_NE(messages().find(sampling->name + "：OK"), std::string::npos) << messages();
  EXPECT_TRUE(flow->icon(sampling->key())->hasResult());
  EXPECT_NE(fs::last_write_time(sampling->myNodeQdtPathName1()), before);

  // ---- the main menu's "開く": the project chooser lists the saved project;
  // a double click on it opens it
  main().menuItem("mnuProjSave")->trigger();
  main().menuItem("mnuProjQuit")->trigger();
  ASSERT_TRUE(Module1::getOpenPrjFlows().empty());
  main().menuItem("mnuProjOpen")->trigger();
  EXPECT_EQ(chooserEntries, (std::vector<std::string>{"プロジェクト\\サンプル.pr0",
                                                      "プロジェクト\\Samples\\天気とゴルフ.pr0",
                                                      "プロジェクト\\Project1.pr0"}));
  ASSERT_EQ(Module1::getOpenPrjFlows().size(), 1u);
  flow = Module1::getOpenPrjFlows()[0];
  EXPECT_EQ(flow->getProjectName(), "プロジェクト\\Project1.pr0");
  sampling = flow->getQelNode(samplingKey);
  ASSERT_TRUE(sampling);
  ASSERT_EQ(sampling->nParent, 1);
  EXPECT_EQ(sampling->getParent(1), flow->getQelNode(dataKey));
  EXPECT_TRUE(flow->icon(sampling->key())->hasResult());
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts()[0];

  // Choosing the open project again is refused; its window stays the one.
  main().menuItem("mnuProjOpen")->trigger();
  EXPECT_EQ(Module1::getOpenPrjFlows(), std::vector<PrjFlow*>{flow});
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"既に同名のプロジェクト「プロジェクト\\Project1.pr0」は開かれています。"});

  // ---- the workbench ends with the project open and the next start
  // brings it back with its result
  main().closeFromCode();
  ASSERT_FALSE(Module1::mainForm);
  EXPECT_TRUE(Module1::getOpenPrjFlows().empty());
  shell::setWorkbenchWindows(nullptr);
  delete Module1::msgWindow;
  testtree::resetState();
  initGS::systemIcon = (tree->root / "Icon").string();
  ASSERT_TRUE(Module1::startUp(*theGUIConfig()));
  ASSERT_EQ(Module1::getOpenPrjFlows().size(), 1u);
  flow = Module1::getOpenPrjFlows()[0];
  EXPECT_EQ(flow->getProjectName(), "プロジェクト\\Project1.pr0");
  sampling = flow->getQelNode(samplingKey);
  ASSERT_TRUE(sampling);
  EXPECT_EQ(sampling->getParent(1), flow->getQelNode(dataKey));
  EXPECT_TRUE(flow->icon(sampling->key())->hasResult());
}

}  // namespace
