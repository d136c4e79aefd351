/*
 * Builds a minimal main window from stock Qt widgets, with a flow area in the centre and the
 * message window and object browser placed in docks around it. createMainWindow has to come first:
 * most other steps test the pointers it fills and skip their work while these are null. Sizes
 * arrive in twips and are turned into pixels. The two pane sizes are also remembered, because they
 * may be set before dock() has made the docks they apply to.
 */
#include "shell/BasicWorkbench.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include "shell/FlowHost.h"
#include "shell/MessageWindow.h"
#include "shell/OpenPrjFlows.h"

namespace shell {
namespace {

// The low byte is red, so 33023 (255 + 256 * 128) gives QColor(255, 128, 0). Bits above the lowest
// 24 are masked off.
QColor fromRgbValue(int32_t v) {  // red + 256 * green + 65536 * blue
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// At 96 pixels and 1440 twips to the inch, a pixel is 15 twips. Integer division drops the rest:
// 1000 twips become 66 pixels, which read back as 990.
constexpr int kTwips = 15;

std::unique_ptr<WorkbenchWindows>& slot() {
  static std::unique_ptr<WorkbenchWindows> w;
  return w;
}

}  // namespace

WorkbenchWindows* workbenchWindows() { return slot().get(); }
// The slot owns the workbench, so installing another destroys the previous one and pointers
// obtained earlier from workbenchWindows() become invalid.
void setWorkbenchWindows(std::unique_ptr<WorkbenchWindows> windows) {
  slot() = std::move(windows);
}

BasicWorkbench::~BasicWorkbench() { delete main_; }

void BasicWorkbench::createMainWindow(bool hidden) {
  main_ = new QMainWindow;
  main_->setObjectName(QStringLiteral("frmMain"));
  main_->setAttribute(Qt::WA_DeleteOnClose, false);
  flowArea_ = new QMdiArea(main_);
  main_->setCentralWidget(flowArea_);
  if (hidden) main_->hide();
}

QWidget* BasicWorkbench::mainWindow() { return main_; }

void BasicWorkbench::setMainCaption(const std::string& caption) {
  if (main_) main_->setWindowTitle(QString::fromStdString(caption));
}

void BasicWorkbench::newPrjFlow() {
  if (shell::flowHost()) {  // the flow windows are there: the real first window
    Module1::newPrjFlow();
    return;
  }
  if (!flowArea_) return;
  auto* flow = new QWidget;
  flow->setObjectName(QStringLiteral("PrjFlow"));
  // A plain child widget does not paint its palette background by itself; without this the board
  // colour from setColors would not show.
  flow->setAutoFillBackground(true);
  flow->setWindowTitle(QStringLiteral("プロジェクト"));
  flowArea_->addSubWindow(flow)->showMaximized();
  // Set on this path only, so the board colour and focusFirstFlow do not reach a window made by
  // Module1::newPrjFlow.
  firstFlow_ = flow;
}

void BasicWorkbench::loadLastProject() {
  shell::FlowHost* host = shell::flowHost();
  const std::vector<PrjFlow*> flows = Module1::getOpenPrjFlows();
  if (host && !flows.empty()) host->loadLastProject(*flows.front());
}

namespace {
ObjectBrowserFactory& browserFactory() {
  static ObjectBrowserFactory f;
  return f;
}
}  // namespace

void setObjectBrowserFactory(ObjectBrowserFactory factory) { browserFactory() = std::move(factory); }

QWidget* makeObjectBrowser() {
  if (browserFactory()) return browserFactory()();
  auto* tree = new QTreeWidget;
  tree->setObjectName(QStringLiteral("TrVw"));
  tree->setHeaderHidden(true);
  tree->setWindowTitle(QStringLiteral("Object Browser"));
  return tree;
}

void BasicWorkbench::createObjectBrowser() { browser_ = makeObjectBrowser(); }

void BasicWorkbench::setColors(int32_t boardBackColor, int32_t mainBackColor) {
  if (firstFlow_) {
    QPalette p = firstFlow_->palette();
    p.setColor(QPalette::Window, fromRgbValue(boardBackColor));
    firstFlow_->setPalette(p);
  }
  if (flowArea_) flowArea_->setBackground(fromRgbValue(mainBackColor));
}

// Before docking, the plain resize sets the height; once docked, the main window's layout decides
// it, hence resizeDocks. 3000 twips give 200 pixels.
void BasicWorkbench::setMessageWindowHeight(int twips) {
  messageHeight_ = twips;
  if (Module1::msgWindow) Module1::msgWindow->resize(Module1::msgWindow->width(), twips / kTwips);
  if (messageDock_ && main_)
    main_->resizeDocks({messageDock_}, {twips / kTwips}, Qt::Vertical);
}

void BasicWorkbench::setObjectBrowserWidth(int twips) {
  browserWidth_ = twips;
  if (browser_) browser_->resize(twips / kTwips, browser_->height());
  if (browserDock_ && main_)
    main_->resizeDocks({browserDock_}, {twips / kTwips}, Qt::Horizontal);
}

void BasicWorkbench::placeMainWindow(int left, int top, int width, int height) {
  if (main_) main_->setGeometry(left / kTwips, top / kTwips, width / kTwips, height / kTwips);
}

int BasicWorkbench::mainWindowWidth() { return main_ ? main_->width() * kTwips : 0; }
int BasicWorkbench::mainWindowHeight() { return main_ ? main_->height() * kTwips : 0; }

void BasicWorkbench::showMainWindow() {
  if (main_) main_->show();
}

void BasicWorkbench::setMessageWindowCaption(const std::string& caption) {
  if (Module1::msgWindow) Module1::msgWindow->setWindowTitle(QString::fromStdString(caption));
  if (messageDock_) messageDock_->setWindowTitle(QString::fromStdString(caption));
}

// May be called again: a pane that already has its dock is skipped, and the remembered sizes are
// applied once more.
void BasicWorkbench::dock() {
  if (!main_) return;
  if (Module1::msgWindow && !messageDock_) {
    messageDock_ = new QDockWidget(Module1::msgWindow->windowTitle(), main_);
    messageDock_->setObjectName(QStringLiteral("MessageDock"));
    messageDock_->setWidget(Module1::msgWindow);
    main_->addDockWidget(Qt::BottomDockWidgetArea, messageDock_);
  }
  if (browser_ && !browserDock_) {
    browserDock_ = new QDockWidget(browser_->windowTitle(), main_);
    browserDock_->setObjectName(QStringLiteral("ObjectBrowserDock"));
    browserDock_->setWidget(browser_);
    main_->addDockWidget(Qt::LeftDockWidgetArea, browserDock_);
  }
  setMessageWindowHeight(messageHeight_);
  setObjectBrowserWidth(browserWidth_);
}

void BasicWorkbench::focusFirstFlow() {
  if (firstFlow_) firstFlow_->setFocus();
}

}  // namespace shell
