/*
 * Creates the start-up's windows and connects the rest of the program to them through hook
 * functions. createMainWindow comes first, because the hooks and most later steps reach the window
 * through Module1::mainForm and do nothing while it is null. newPrjFlow must come before the steps
 * that use the first flow, and dock after the message window and object browser exist. Sizes come
 * in and go out in twips and are converted to pixels here.
 */
#include "shell/MainWorkbench.h"

#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <map>

#include "shell/DockingFrame.h"
#include "system/FlowHost.h"
#include "system/FlowWindowCommands.h"
#include "system/MainWindowHooks.h"
#include "commonui/MessageWindow.h"
#include "system/NodeFormFactory.h"
#include "system/OpenPrjFlows.h"
#include "system/ShellHooks.h"
#include "system/StartUpHooks.h"
#include "shell/frmMain.h"
#include "commonui/ShellGui.h"
#include "platform/qt/Twips.h"

namespace shell {
namespace {


// The lowest byte is red, so 255 gives pure red and 16711680 (255 * 65536) gives pure blue.
QColor fromRgbValue(int32_t v) {  // red + 256 * green + 65536 * blue
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

std::unique_ptr<WorkbenchWindows>& slot() {
  static std::unique_ptr<WorkbenchWindows> w;
  return w;
}

// A dock widget is the parent of the window it holds, so this gives nullptr for a window that is
// not docked yet.
QDockWidget* dockOf(QWidget* w) {
  return w ? qobject_cast<QDockWidget*>(w->parentWidget()) : nullptr;
}

}  // namespace

WorkbenchWindows* workbenchWindows() { return slot().get(); }
void setWorkbenchWindows(std::unique_ptr<WorkbenchWindows> windows) {
  // The former set of windows is destroyed here, and with it the hooks it had installed.
  slot() = std::move(windows);
}

MainWorkbench::~MainWorkbench() {
  // The progress window is a child of the main window, so it goes first, while its parent still
  // exists.
  delete Module1::progressWindow.data();
  // main_ is a QPointer: if the window has already been destroyed it reads null, and the delete
  // does nothing.
  delete main_.data();
  // Each hook set by createMainWindow is emptied again. The create hooks, such as
  // createObjectBrowser, are not set by this class and stay.
  startUpHooks::hooks().setAutoSaveTimer = nullptr;
  shellHooks::hooks().prtHelp = nullptr;
  shellHooks::hooks().prtHelpByHelpFile = nullptr;
  shellHooks::hooks().prjFlowCreated = nullptr;
  shellHooks::hooks().prjFlowClosing = nullptr;
  modNewForm::setMainWindowRect(nullptr);
  auto& h = mainWindowHooks();
  h.mainWindow = nullptr;
  h.activeChildWindow = nullptr;
  h.activeEditProjectFlow = nullptr;
  h.progressWindow = nullptr;
  h.runMenuCommand = nullptr;
}

void MainWorkbench::createMainWindow(bool hidden) {
  auto* main = new frmMain;
  main_ = main;
  Module1::mainForm = main;
  if (hidden) main->hide();
  // The hooks capture nothing and look up Module1::mainForm at each call, so they do not depend on
  // this object and do nothing once the main window is forgotten.
  startUpHooks::hooks().setAutoSaveTimer = [] {
    if (Module1::mainForm) Module1::mainForm->setAutoSaveTimer();
  };
  // Every flow window the open-project table makes is a child window here.
  shellHooks::hooks().prjFlowCreated = [](PrjFlow* flow) {
    if (flow && flowWindowCommands()) adoptFlowWindow(flowWindowCommands()->widget(*flow));
  };
  shellHooks::hooks().prjFlowClosing = [](PrjFlow* flow) {
    if (flow && flowWindowCommands() && Module1::mainForm)
      Module1::mainForm->releaseFlowWindow(flowWindowCommands()->widget(*flow));
  };
  shellHooks::hooks().prtHelp = [](int context, bool inFront) {
    if (Module1::mainForm) Module1::mainForm->prtHelp(context, inFront);
  };
  shellHooks::hooks().prtHelpByHelpFile = [](const std::string& helpFile, int context, bool inFront) {
    if (Module1::mainForm) Module1::mainForm->prtHelpByHelpFile(helpFile, static_cast<int16_t>(context), inFront);
  };
  auto& own = mainWindowHooks();
  own.mainWindow = []() -> QWidget* { return Module1::mainForm; };
  own.activeChildWindow = []() -> QWidget* {
    frmMain* main = Module1::mainForm;
    // This is the sub-window that wraps a flow window in the MDI area, not the flow's own widget.
    return main && main->mdiArea() ? main->mdiArea()->activeSubWindow() : nullptr;
  };
  own.activeEditProjectFlow = []() -> PrjFlow* {
    return Module1::mainForm ? Module1::mainForm->getActiveEditProjectFlow() : nullptr;
  };
  own.progressWindow = []() -> PrgrssForm* { return Module1::progressWindow; };
  // The main menu's project commands that the flow windows' menus reach.
  own.runMenuCommand = [](const std::string& name) {
    static const std::map<std::string, void (frmMain::*)()> commands = {
        {"mnuProjNew", &frmMain::mnuProjNew_Click},
        {"mnuProjOpen", &frmMain::mnuProjOpen_Click},
        {"mnuProjImport", &frmMain::mnuProjImport_Click},
        {"mnuProjQuit", &frmMain::mnuProjQuit_Click}};
    auto c = commands.find(name);
    // False means the name is not one of the four commands. A known name answers true even when
    // there is no main window to run it on.
    if (c == commands.end()) return false;
    if (frmMain* main = Module1::mainForm) (main->*(c->second))();
    return true;
  };
  // The rectangle includes the window frame and is given in twips. On false the four values are
  // left untouched.
  modNewForm::setMainWindowRect([](double& l, double& t, double& w, double& h) {
    if (!Module1::mainForm) return false;
    const QRect r = Module1::mainForm->frameGeometry();
    l = r.left() * platform::kTwipsPerPixel;
    t = r.top() * platform::kTwipsPerPixel;
    w = r.width() * platform::kTwipsPerPixel;
    h = r.height() * platform::kTwipsPerPixel;
    return true;
  });
}

QWidget* MainWorkbench::mainWindow() { return Module1::mainForm; }

void MainWorkbench::setMainCaption(const std::string& caption) {
  if (Module1::mainForm) Module1::mainForm->setWindowTitle(QString::fromStdString(caption));
}

void MainWorkbench::newPrjFlow() {
  // Kept for setColors, dock, loadLastProject and focusFirstFlow; until it is set, the board
  // colour, the project load and the focus are skipped.
  firstFlow_ = Module1::newPrjFlow();
}

void MainWorkbench::createObjectBrowser() {
  QWidget* browser = nullptr;
  // The workspace's own browser is used when the hook is set and returns one.
  if (auto& make = mainWindowHooks().createObjectBrowser) browser = make();
  if (!browser) {  // no workspace yet: an empty pane of the same name
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    browser = tree;
  }
  // Name and title are set on either kind of browser, so later steps need not know which one they
  // have.
  browser->setObjectName(QStringLiteral("TrVw"));
  browser->setWindowTitle(QStringLiteral("Object Browser"));
  Module1::objectBrowser = browser;
}

void MainWorkbench::createProgressWindow() {
  // Made a child of the main window, so createMainWindow has to run before this.
  Module1::progressWindow = new PrgrssForm(Module1::mainForm);
  Module1::progressWindow->hide();
}

void MainWorkbench::createPopUpMenuHolder() {
  if (auto& make = mainWindowHooks().createPopUpMenuHolder) make();
}

void MainWorkbench::createColorSelection() {
  if (auto& make = mainWindowHooks().createColorSelection) make();
}

void MainWorkbench::setProgressWindowSize(int widthTwips, int heightTwips) {
  // At least one pixel each way: the start-up asks for 1 by 1 twips in automation mode, which the
  // integer division would otherwise turn into 0.
  if (Module1::progressWindow)
    Module1::progressWindow->resize(std::max(1, widthTwips / platform::kTwipsPerPixel), std::max(1, heightTwips / platform::kTwipsPerPixel));
}

void MainWorkbench::setProgressWindowTopmost() {
  if (Module1::progressWindow) initGS::setWindowTopmost(*Module1::progressWindow, true);
}

void MainWorkbench::setColors(int32_t boardBackColor, int32_t mainBackColor) {
  // The two colours are independent: the first goes to the first flow's canvas, the second to the
  // area behind the flow windows.
  if (firstFlow_ && flowWindowCommands())
    flowWindowCommands()->setCanvasBackColor(*firstFlow_, boardBackColor);
  if (Module1::mainForm) Module1::mainForm->mdiArea()->setBackground(fromRgbValue(mainBackColor));
}

void MainWorkbench::setMenu(const std::string& name, bool enabled, bool visible) {
  if (!Module1::mainForm) return;
  // A name the menu does not know is passed over.
  if (QAction* item = Module1::mainForm->menuItem(name)) {
    item->setEnabled(enabled);
    item->setVisible(visible);
  }
}

void MainWorkbench::setHelpFile(const std::string& path) {
  if (Module1::mainForm) Module1::mainForm->setHelpFile(path);
}

void MainWorkbench::setMessageWindowHeight(int twips) {
  QWidget* w = Module1::msgWindow;
  if (!w) return;
  // Before docking, this plain resize is what takes effect, and dock() later reads the height back
  // from it.
  w->resize(w->width(), twips / platform::kTwipsPerPixel);
  // Once docked, the main window's layout decides the pane's size, so the height has to be asked
  // of the layout as well.
  if (QDockWidget* dock = dockOf(w); dock && Module1::mainForm)
    Module1::mainForm->resizeDocks({dock}, {twips / platform::kTwipsPerPixel}, Qt::Vertical);
}

void MainWorkbench::setObjectBrowserWidth(int twips) {
  QWidget* w = Module1::objectBrowser;
  if (!w) return;
  w->resize(twips / platform::kTwipsPerPixel, w->height());
  // As for the message window's height, but along the horizontal direction.
  if (QDockWidget* dock = dockOf(w); dock && Module1::mainForm)
    Module1::mainForm->resizeDocks({dock}, {twips / platform::kTwipsPerPixel}, Qt::Horizontal);
}

void MainWorkbench::placeMainWindow(int left, int top, int width, int height) {
  // setGeometry places the area inside the frame, whereas the rectangle hook above reports the
  // outer frame. The division drops fractions: at 15 twips per pixel, 1000 twips become 66 pixels
  // and read back as 990.
  if (Module1::mainForm)
    Module1::mainForm->setGeometry(left / platform::kTwipsPerPixel, top / platform::kTwipsPerPixel, width / platform::kTwipsPerPixel, height / platform::kTwipsPerPixel);
}

int MainWorkbench::mainWindowWidth() {
  // Width without the frame, matching placeMainWindow. The start-up derives the object browser's
  // width from it, so the window must be placed before this is asked.
  return Module1::mainForm ? Module1::mainForm->width() * platform::kTwipsPerPixel : 0;
}
int MainWorkbench::mainWindowHeight() {
  return Module1::mainForm ? Module1::mainForm->height() * platform::kTwipsPerPixel : 0;
}

void MainWorkbench::showMainWindow() {
  if (Module1::mainForm) Module1::mainForm->show();
}

void MainWorkbench::setMessageWindowCaption(const std::string& caption) {
  if (Module1::msgWindow) Module1::msgWindow->setWindowTitle(QString::fromStdString(caption));
}

void MainWorkbench::dock() {
  // The panes keep the sizes the start-up gave them.
  const int height = Module1::msgWindow ? Module1::msgWindow->height() * platform::kTwipsPerPixel : 0;
  // Both sizes are read before initDocking, since docking may lay the windows out anew.
  const int width = Module1::objectBrowser ? Module1::objectBrowser->width() * platform::kTwipsPerPixel : 0;
  modDocking::initDocking(firstFlow_);
  // Set again now that the windows have dock parents, so the request reaches the dock layout. A
  // size of 0, as for a missing window, is skipped.
  if (height) setMessageWindowHeight(height);
  if (width) setObjectBrowserWidth(width);
}

void MainWorkbench::loadLastProject() {
  // Loads into the flow made by newPrjFlow; without that flow or a flow host nothing is loaded.
  if (firstFlow_ && flowHost()) flowHost()->loadLastProject(*firstFlow_);
}

void MainWorkbench::focusFirstFlow() {
  if (!firstFlow_ || !flowWindowCommands()) return;
  // The flow may have no widget, in which case the focus stays where it is.
  if (QWidget* w = flowWindowCommands()->widget(*firstFlow_)) w->setFocus();
}

}  // namespace shell
