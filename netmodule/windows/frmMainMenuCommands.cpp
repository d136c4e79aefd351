// The main window's Edit, View, Propagation, Tools and Help commands.  Each
// works on the active project: a dialog's answer becomes commands of the
// module core, or the command is handed to the project's network window.
#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>

#include "netmodule/commands/clsInferenceCmds.h"
#include "netmodule/commands/clsNodeCmds.h"
#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsPropertyCmds.h"
#include "netmodule/commands/clsSetNodeStateCmd.h"
#include "netmodule/commands/clsTableCmds.h"
#include "netmodule/gui/frmLogMonitor.h"
#include "netmodule/options/AppHelpFile.h"
#include "netmodule/options/frmOptions.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/gui/modKBXUtilGui.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "netmodule/windows/frmAbout.h"
#include "netmodule/windows/frmCPTMonitor.h"
#include "netmodule/windows/frmConnectNodesDlg.h"
#include "netmodule/windows/frmMain.h"
#include "netmodule/windows/frmNodeDlg.h"
#include "netmodule/windows/frmPrjBrowser.h"
#include "netmodule/windows/frmProjectWnd.h"
#include "netmodule/windows/frmRemoveNodeDlg.h"
#include "platform/MsgBox.h"
#include "platform/qt/Help.h"
#include "platform/qt/Modal.h"

namespace cvmodule {
namespace {

// Shown by showHelp when appHelpFile gives an empty name; a name whose file does not exist gets no
// message.
constexpr const char* kNoHelp =
    "ﾍﾙﾌﾟの目次を表示できません。 このﾌﾟﾛｼﾞｪｸﾄに関連付けられたﾍﾙﾌﾟが存在しません。";
// The default method and parameter of the settings section "inference".
constexpr int32_t kDefaultMethod = -1;

using modCVError::guarded;

// The dock that holds a tool window, or the window itself.
QWidget* toolWindowFrame(QWidget* window) {
  // A docked tool window has the dock as its parent, and it is the dock, title bar included, that
  // must be shown or hidden. A null window passes through as null, since the cast of a null parent
  // fails and the window itself is returned.
  QWidget* parent = window ? window->parentWidget() : nullptr;
  return qobject_cast<QDockWidget*>(parent) ? parent : window;
}

}  // namespace

// Wires the menu items to their handlers, finding each by its object name. The items must already
// exist under these names when this runs, because the lookup happens once, here.
void frmMain::connectCommands() {
  const auto on = [this](const char* name, void (frmMain::*handler)()) {
    QAction* item = findChild<QAction*>(QString::fromLatin1(name));
    // The handler is captured by value since it is a parameter that is gone when the item is
    // triggered. Passing the window as context ends the connection when the window is destroyed.
    connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  };
  on("mnuEditAddNode", &frmMain::mnuEditAddNode_Click);
  on("mnuEditRemoveNode", &frmMain::mnuEditRemoveNode_Click);
  on("mnuEditAddLink", &frmMain::mnuEditAddLink_Click);
  on("mnuEditRemoveLink", &frmMain::mnuEditRemoveLink_Click);
  // These commands belong to a project window, so the member pointer is kept and the window is
  // picked when the item is triggered.
  const auto forward = [this](const char* name, void (frmProjectWnd::*action)()) {
    QAction* item = findChild<QAction*>(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, [this, action] { onActiveWindow(action); });
  };
  forward("mnuEditCPTComplete", &frmProjectWnd::UpdateCPT);
  forward("mnuEditCPTIncomplete", &frmProjectWnd::UpdateEM);
  forward("mnuToolsReposCircular", &frmProjectWnd::ReposCircular);
  forward("mnuToolsReposLinear", &frmProjectWnd::ReposLinear);
  forward("mnuToolsReposFree", &frmProjectWnd::ReposFree);
  on("mnuViewToolbar", &frmMain::mnuViewToolbar_Click);
  on("mnuViewStatusBar", &frmMain::mnuViewStatusBar_Click);
  on("mnuViewStateMonitor", &frmMain::mnuViewStateMonitor_Click);
  connect(findChild<QAction*>(QStringLiteral("mnuViewPrjBrowser")), &QAction::triggered, this,
          [this] { toggleToolWindow(m_PrjBrowser, "mnuViewPrjBrowser"); });
  connect(findChild<QAction*>(QStringLiteral("mnuViewLogMonitor")), &QAction::triggered, this,
          [this] { toggleToolWindow(m_LogMonitor, "mnuViewLogMonitor"); });
  connect(findChild<QAction*>(QStringLiteral("mnuViewCPTMonitor")), &QAction::triggered, this,
          [this] { toggleToolWindow(m_CPTMonitor, "mnuViewCPTMonitor"); });
  // The check marks are brought up to date as the menu opens, because a tool window can be hidden
  // without its menu item being told, as the project browser does when it is closed.
  connect(findChild<QMenu*>(QStringLiteral("mnuView")), &QMenu::aboutToShow, this, [this] { mnuView_Show(); });
  on("mnuPropagationClear", &frmMain::mnuPropagationClear_Click);
  on("mnuPropagationExecute", &frmMain::mnuPropagationExecute_Click);
  on("mnuToolsOptions", &frmMain::mnuToolsOptions_Click);
  connect(findChild<QAction*>(QStringLiteral("mnuHelpContents")), &QAction::triggered, this,
          [this] { showHelp(false); });
  connect(findChild<QAction*>(QStringLiteral("mnuHelpSearch")), &QAction::triggered, this, [this] { showHelp(true); });
  on("mnuHelpAbout", &frmMain::mnuHelpAbout_Click);
}

// Looks up the window on each call, so the command follows whichever project is active at that
// moment. Without a window for that project nothing happens.
void frmMain::onActiveWindow(void (frmProjectWnd::*action)()) {
  guarded([&] {
    if (frmProjectWnd* wnd = windowOf(getActiveProject())) (wnd->*action)();
  });
}

// ---- Edit

void frmMain::mnuEditAddNode_Click() {
  guarded([this] {
    // The name is read before the dialog opens, and all three commands below use it, so they
    // address the same project.
    const std::string project = getActiveProject()->name();
    frmNodeDlg dialog(this);
    dialog.showModal();
    // The result of showModal is not needed: OnOK turns true only after the dialog's checks have
    // passed, so Cancel, Esc and the close box all end here with nothing queued.
    if (!dialog.OnOK()) return;
    // Each command runs as it is queued: a later failure leaves the earlier
    // ones done.
    auto add = std::make_shared<clsAddNodeCmd>();
    // The node has to be added first, because the two commands that follow refer to it by name.
    add->SetArg(project, dialog.nodeName(), dialog.NodeType(), dialog.NodePosX(), dialog.NodePosY());
    queueCommand(add);
    auto states = std::make_shared<clsSetNodeStateCmd>();
    states->SetArg(project, dialog.nodeName(), dialog.states());
    queueCommand(states);
    auto props = std::make_shared<clsUpdateNodePropCmd>();
    // The add command carries no attributes, so the size, the description and the grid's
    // attributes travel in this one.
    props->SetArg(project, dialog.nodeName(), "", dialog.NodeType(), -1, -1, dialog.Attrs());
    queueCommand(props);
  });
}

void frmMain::mnuEditRemoveNode_Click() {
  guarded([this] {
    const std::string project = getActiveProject()->name();
    frmRemoveNodeDlg dialog(this);
    dialog.showModal();
    if (!dialog.OnOK()) return;
    // One command is queued per node, so three chosen nodes give three commands. An exception at
    // the second leaves the first one carried out and the third never queued.
    for (const std::string& node : dialog.Nodes()) {
      auto remove = std::make_shared<clsRemoveNodeCmd>();
      remove->SetArg(project, node);
      queueCommand(remove);
    }
  });
}

void frmMain::mnuEditAddLink_Click() { linkNodes(true); }

void frmMain::mnuEditRemoveLink_Click() { linkNodes(false); }

// Shared body of adding and removing a link. The two dialogs and the two commands have common base
// classes, so the flag matters only where the objects are made; it must choose the same way in
// both places, or a connect dialog would feed a disconnect command.
void frmMain::linkNodes(bool connectThem) {
  guarded([this, connectThem] {
    const std::string project = getActiveProject()->name();
    std::unique_ptr<frmLinkNodesDlg> dialog;
    if (connectThem) dialog = std::make_unique<frmConnectNodesDlg>(this);
    else dialog = std::make_unique<frmDisconnectNodesDlg>(this);
    dialog->showModal();
    if (!dialog->OnOK()) return;
    std::shared_ptr<clsLinkCmd> link;
    if (connectThem) link = std::make_shared<clsConnectNodesCmd>();
    else link = std::make_shared<clsDisconnectNodesCmd>();
    link->SetArg(project, dialog->NodeFrom(), dialog->NodeTo());
    queueCommand(link);
  });
}

// ---- View

void frmMain::mnuView_Show() {
  const struct {
    const char* item;
    QWidget* window;
  } tools[] = {{"mnuViewPrjBrowser", m_PrjBrowser},
               {"mnuViewLogMonitor", m_LogMonitor},
               {"mnuViewCPTMonitor", m_CPTMonitor}};
  // The mark is read from the frame, so a docked window counts as shown only while its dock is
  // visible. A tool window that was never set is skipped and its item keeps its mark.
  for (const auto& t : tools)
    if (t.window) findChild<QAction*>(QString::fromLatin1(t.item))->setChecked(toolWindowFrame(t.window)->isVisible());
  // Only the first opening of the menu clears this mark. Later openings leave it as the user last
  // set it, since mnuViewStateMonitor_Click reads it to choose between showing and deleting.
  if (!viewMenuShown_) findChild<QAction*>(QStringLiteral("mnuViewStateMonitor"))->setChecked(false);
  viewMenuShown_ = true;
}

void frmMain::mnuViewToolbar_Click() {
  // The item's check mark has flipped already.
  const bool visible = findChild<QAction*>(QStringLiteral("mnuViewToolbar"))->isChecked();
  // One menu item drives both toolbars; either may be absent.
  if (m_tbBasic) m_tbBasic->setVisible(visible);
  if (m_tbEdit) m_tbEdit->setVisible(visible);
}

void frmMain::mnuViewStatusBar_Click() {
  statusBar()->setVisible(findChild<QAction*>(QStringLiteral("mnuViewStatusBar"))->isChecked());
}

// Flips a tool window between shown and hidden. The new state comes from what is on screen and not
// from the item's mark, which the click itself may have changed.
void frmMain::toggleToolWindow(QWidget* window, const char* item) {
  if (!window) return;
  QWidget* frame = toolWindowFrame(window);
  QAction* check = findChild<QAction*>(QString::fromLatin1(item));
  // A hidden frame gives a set mark here, and the next line shows the frame from that mark; a
  // visible frame gives a cleared mark and is hidden.
  check->setChecked(!frame->isVisible());
  frame->setVisible(check->isChecked());
  // Showing the dock does not bring back a window that was hidden by itself, as
  // frmPrjBrowser::closeEvent does, so the window is shown explicitly too.
  if (check->isChecked()) window->show();
}

void frmMain::mnuViewStateMonitor_Click() {
  const bool show = findChild<QAction*>(QStringLiteral("mnuViewStateMonitor"))->isChecked();
  // Acts on the active project's window alone, although the menu has a single mark for all
  // projects.
  onActiveWindow(show ? &frmProjectWnd::ShowAllStateMonitor : &frmProjectWnd::DeleteAllStateMonitor);
}

// ---- Propagation

void frmMain::mnuPropagationClear_Click() {
  guarded([this] {
    auto clear = std::make_shared<clsUnsetEvidenceCmd>();
    clear->SetArg(getActiveProject()->name(), "");
    queueCommand(clear);
  });
}

void frmMain::mnuPropagationExecute_Click() {
  guarded([this] {
    const ProjectPtr prj = getActiveProject();
    modKBXUtil::installNormalizeQuestion();
    // A failed check ends the command before the inference is queued.
    if (!modKBXUtil::checkCPTNormalized(*prj->Network(), "", true)) return;
    auto inference = std::make_shared<clsInferenceCmd>();
    inference->SetArg(prj->name(), kDefaultMethod);
    queueCommand(inference);
  });
}

// ---- Tools

void frmMain::mnuToolsOptions_Click() {
  guarded([this] {
    frmOptions dialog(this);
    // The dialog's result is not looked at, so the refresh below also runs after a cancel. It
    // makes the browser reread its settings and repaint the active project, then updates that
    // project's state monitors.
    platform::execModal(dialog);
    const ProjectPtr prj = getActiveProject();
    if (m_PrjBrowser) m_PrjBrowser->UpdateFormat(prj);
    if (frmProjectWnd* wnd = windowOf(prj)) wnd->UpdateAllStateMonitor();
  });
}

// ---- Help

void frmMain::showHelp(bool index) {
  const std::string& file = appHelpFile();
  if (file.empty()) {
    platform::msgBox(kNoHelp, platform::vbInformation, windowTitle().toStdString());
    return;
  }
  // No help file ships: a named file that is missing opens nothing.
  if (!modUtility::fileExists(file)) return;
  // Both help items end here and differ only in the page the help opens with.
  platform::showHelp(file, index ? platform::HelpCommand::Index : platform::HelpCommand::Contents);
}

void frmMain::mnuHelpAbout_Click() {
  frmAbout about(this);
  about.showModal();
}

}  // namespace cvmodule
