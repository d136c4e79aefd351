#pragma once
// The shared set-up of the end-to-end tests: the main window started on a
// copy of the install tree with the built node-run server and plug-ins, the
// modal windows answered by a responder, and the user's gestures on the
// object browser and the flow window's canvas.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

#include "dialogs/prep/FltrFrm.h"
#include "dialogs/prep/NodeForm.h"
#include "dialogs/prep/SampleForm.h"
#include "dialogs/prep/colRetypeFrm.h"
#include "dialogs/prep/fileDivideFrm.h"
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
#include "system/ContextMenus.h"
#include "commonui/MessageWindow.h"
#include "commonui/sheet/DataSheet.h"
#include "shell/Module1StartUp.h"
#include "system/OpenPrjFlows.h"
#include "system/WorkbenchWindows.h"
#include "shell/frmMain.h"
#include "commonui/ShellGui.h"
#include "tests/support/GuiApp.h"
#include "tests/support/InstallTree.h"
#include "workspace/gui/SelPrjName.h"
#include "workspace/gui/TrVw.h"
#include "workspace/gui/WorkspaceGui.h"
#include "workspace/gui/frmObjBrwPathInput.h"

namespace fs = std::filesystem;

namespace e2e {

// How often a part occurs in a text (a message window's lines).
inline size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

constexpr double kTwips = platform::kTwipsPerPixel;

class E2eFixture : public ::testing::Test {
 protected:
  // A command of the icon's context menu on the node, as the menu item calls it.
  void iconCommand(PrjFlow& f, const qelNode& nd, const std::string& command, int arg = 0) {
    f.setCurIcon(static_cast<int16_t>(nd.key()));
    f.menuIconIndex = static_cast<int16_t>(nd.key());
    shell::menuCommandHandler()(command, arg);
  }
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
    // Folders the workbench writes at run time (the user trees, the seed of a
    // new user tree, temp) stay this tree's own: shared through a link, two
    // test programs starting at once would work in each other's files.
    for (const auto& e : fs::directory_iterator(built)) {
      const std::string name = e.path().filename().string();
      if (name == "Users" || name == "seedDefaultDirectory" || name == "temp") continue;
      if (!fs::exists(tree->root / name)) fs::create_symlink(e.path(), tree->root / name);
    }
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
    if (answerOther) return answerOther(d);
    return QDialog::Rejected;
  }
  // The user picks "先頭から", 50 %, and the columns of samplingColumns; a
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
    // The columns of samplingColumns, or the first column of a table without them.
    QList<QListWidgetItem*> columns;
    for (const std::string& column : samplingColumns)
      columns += form.List1->findItems(QString::fromStdString(column), Qt::MatchExactly);
    if (columns.isEmpty() && form.List1->count() > 0) columns += form.List1->item(0);
    for (QListWidgetItem* item : columns) {
      QTest::mouseClick(form.List1->viewport(), Qt::LeftButton, {}, form.List1->visualItemRect(item).center());
      QTest::mouseClick(form.Command1, Qt::LeftButton);
    }
    form.Text3->setText("50%");
    QTest::mouseClick(form.Command5, Qt::LeftButton);
    return form.result();
  }

  // The division's dialog: 1 : 1 with the seed 7, then OK.
  static int fillDivision(fileDivideFrm& form) {
    form.show();
    QApplication::processEvents();
    form.Text1->setText("1");
    form.Text2->setText("1");
    QTest::mouseClick(form.Option5, Qt::LeftButton);
    form.Text5->setText("7");
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    return form.result();
  }
  // The filter's dialog: the user double-clicks 天気 and completes the
  // condition =="晴れ", then OK.
  static int fillFilter(FltrFrm& form) {
    form.show();
    QApplication::processEvents();
    const auto found = form.List1->findItems("天気", Qt::MatchExactly);
    if (found.isEmpty()) return int(QDialog::Rejected);
    form.List1->setCurrentItem(found[0]);
    emit form.List1->itemDoubleClicked(found[0]);
    form.Text1->insertPlainText("==\"晴れ\"");
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    return form.result();
  }
  // The column type's dialog: 天気 (a text column) expanded into indicator
  // columns, 気温 made real, then OK.
  static int fillRetype(colRetypeFrm& form) {
    form.show();
    QApplication::processEvents();
    QTableWidget* grid = form.MSFlexGrid1;
    grid->setCurrentCell(0, 4);
    form.MSFlexGrid1_MouseUp(false);
    grid->item(1, 3)->setText("実数");
    QTest::mouseClick(form.Command2, Qt::LeftButton);
    return form.result();
  }
  // A script definition of one input and one output in the browser's
  // script area.
  void writeScript(const std::string& name, const std::string& body) {
    std::ofstream edf(userRoot() / "スクリプト" / (name + ".edf"), std::ios::binary);
    edf << "## Script\r\nfunction=Script\r\nkey=0\r\nicon_name=" << name << "\r\nmemo=" << name
        << "\r\n関数名=Script\r\nタイプ=スクリプト\r\n入力テーブル名=in\r\n出力テーブル名=out\r\n"
           "定義=\r\n$$$start\r\n"
        << body << "\r\n$$$end\r\nmax_memory=100\r\n";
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
    if (!node) node = browser().browser().getTreeFolderNodeByName(treePath, parent);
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
  // Start-up on the install tree and a new project "Project1" in place of
  // the first window.
  PrjFlow* startWithNewProject() {
    if (!Module1::startUp(*theGUIConfig()) || !Module1::mainForm) return nullptr;
    main().show();
    QApplication::processEvents();
    main().menuItem("mnuProjQuit")->trigger();
    main().menuItem("mnuProjNew")->trigger();
    QApplication::processEvents();
    return Module1::getOpenPrjFlows().size() == 1 ? activeFlow() : nullptr;
  }
  // The workbench ended from its main window and started again on the same
  // install tree, as a user's next start; the one project it reopens.
  PrjFlow* restartWorkbench() {
    main().closeFromCode();
    // Ended: no main window, no project left open.
    if (Module1::mainForm || !Module1::getOpenPrjFlows().empty()) return nullptr;
    shell::setWorkbenchWindows(nullptr);
    delete Module1::msgWindow;
    testtree::resetState();
    initGS::systemIcon = (tree->root / "Icon").string();
    if (!Module1::startUp(*theGUIConfig())) return nullptr;
    return Module1::getOpenPrjFlows().size() == 1 ? Module1::getOpenPrjFlows()[0] : nullptr;
  }
  // The browser's item of a tree path dragged and dropped onto the canvas at
  // (x, y) twips; the node made is the newest of the project.
  qelNode* dropTreeItem(PrjFlow& f, const std::string& treePath, double x, double y) {
    const int before = f.getProject()->nNode();
    browser().setDragRunner([&](QMimeData* data, const QIcon&) {
      const QPoint at(int(x / kTwips), int(y / kTwips));
      QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, {});
      QApplication::sendEvent(f.canvas(), &enter);
      if (enter.isAccepted()) {
        QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(f.canvas(), &drop);
      }
      delete data;
    });
    dragTreeItem(treePath);
    browser().setDragRunner(nullptr);
    return f.getProject()->nNode() > before ? f.getQelNode(f.getProject()->nNode()) : nullptr;
  }
  // A palette item clicked in the browser, then the canvas clicked at (x, y).
  qelNode* placePaletteItem(PrjFlow& f, const std::string& treePath, double x, double y) {
    const int before = f.getProject()->nNode();
    clickTreeItem(treePath);
    if (!browser().selectedIconInfoObj()) return nullptr;
    clickCanvas(f, x, y);
    return f.getProject()->nNode() > before ? f.getQelNode(f.getProject()->nNode()) : nullptr;
  }
  // A middle-button drag from one icon released over another: the link.
  void link(PrjFlow& f, const qelNode& fromNode, const qelNode& toNode) {
    QWidget* from = imageOf(f, fromNode.key());
    QWidget* to = imageOf(f, toNode.key());
    ASSERT_TRUE(from && to);
    QTest::mousePress(from, Qt::MiddleButton, {}, from->rect().center());
    const QPoint over = from->mapFromGlobal(to->mapToGlobal(to->rect().center()));
    QMouseEvent move(QEvent::MouseMove, over, from->mapToGlobal(over), Qt::NoButton, Qt::MiddleButton, {});
    QApplication::sendEvent(from, &move);
    QTest::mouseRelease(from, Qt::MiddleButton, {}, over);
    QMouseEvent hover(QEvent::MouseMove, to->rect().center(), to->mapToGlobal(to->rect().center()), Qt::NoButton,
                      Qt::NoButton, {});
    QApplication::sendEvent(to, &hover);
  }
  // The project saved by the main menu's "上書き保存" (the window that asks
  // where a new project goes answered by answer()): true when the message
  // window says it is saved.
  bool saveProject() {
    const size_t before = messages().size();
    main().menuItem("mnuProjSave")->trigger();
    return messages().find("に保存されました。", before) != std::string::npos;
  }
  // That save, then "閉じる": true when saved and no project is left open.
  bool saveAndClose() {
    const bool saved = saveProject();
    main().menuItem("mnuProjQuit")->trigger();
    return saved && Module1::getOpenPrjFlows().empty();
  }
  // "上書き保存", "閉じる", and a double click on the project in the browser:
  // the project's window again.
  PrjFlow* saveCloseAndReopen(const std::string& projectPath = "プロジェクト\\Project1.pr0") {
    if (!saveAndClose()) return nullptr;
    workspace::TreeNode* parent = nullptr;
    workspace::TreeNode* project = browser().browser().getTreeNodeByName(projectPath, parent);
    if (!project) return nullptr;
    QTreeWidget* view = browser().TreeView1();
    QTreeWidgetItem* item = browser().itemOf(project);
    view->scrollToItem(item);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
    return Module1::getOpenPrjFlows().size() == 1 ? Module1::getOpenPrjFlows()[0] : nullptr;
  }
  // A file written to the user's data folder, the browser's tree loaded
  // again, and the file dropped on the canvas at (x, y) twips.
  qelNode* dropNewDataFile(PrjFlow& f, const std::string& name, const std::string& bytes, double x = 1500,
                           double y = 1500) {
    std::ofstream(userRoot() / "データ" / name, std::ios::binary) << bytes;
    browser().TrVwLoadTree();
    return dropTreeItem(f, "データ\\" + name, x, y);
  }
  // "編集" on the data node's icon: the data's edit window as it shows, or
  // null when none shows.
  DataSheet* openForEditing(PrjFlow& f, const qelNode& data) {
    iconCommand(f, data, "mnuIconDataEdit");
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* s = dynamic_cast<DataSheet*>(w); s && s->isVisible()) return s;
    return nullptr;
  }
  // The rows of a data-sheet file.
  long qdtRows(const std::string& qdt) {
    dslib::DataSheet out(100);
    if (!out.read_from_binary_file(qdt)) return -1;
    return out.row_count();
  }
  std::string messages() { return Module1::msgWindow ? Module1::msgWindow->text().toStdString() : ""; }
  // When KBX_SCREENSHOT names a file, the main window as it stands is saved
  // there as a picture (scripts/screenshot.sh makes the README's this way).
  void saveScreenshotWhenAsked() {
    const char* file = std::getenv("KBX_SCREENSHOT");
    if (!file || !*file || !Module1::mainForm) return;
    QApplication::processEvents();
    EXPECT_TRUE(main().grab().save(QString::fromLocal8Bit(file))) << file;
  }

  std::function<int(QDialog&)> answerOther;  // the windows a scenario answers itself
  std::unique_ptr<testtree::InstallTree> tree;
  platform::ScriptedMsgBox boxes;
  platform::ModalResponder previousResponder;
  std::vector<std::string> dialogs;
  int samplingDialogs = 0;
  std::vector<std::string> samplingColumns{"天気", "ゴルフ"};  // what the user picks there
  sampling::SampleParams shown;  // what the sampling dialog showed when it came up
  std::vector<std::string> chooserEntries;  // the project chooser's list
  std::string projectToOpen = "プロジェクト\\Project1.pr0";  // what the user picks there
};

}  // namespace e2e
