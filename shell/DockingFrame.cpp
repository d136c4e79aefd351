/*
 * Puts two toolbars, a status bar and two docked panes around the main form, and sends toolbar
 * clicks on to the form's menu handlers. initDocking builds everything on Module1::mainForm, so
 * that form has to exist first; without it the call does nothing. The widgets are remembered in
 * one static Frame whose pointers turn null when Qt deletes a widget, so the accessors can return
 * null both before the build and after the form is gone. releaseFrame takes the docks away again
 * but keeps the windows inside them.
 */
#include "shell/DockingFrame.h"

#include <QAction>
#include <QDockWidget>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>

#include "system/FlowWindowCommands.h"
#include "system/GUIConfig.h"
#include "commonui/MessageWindow.h"
#include "system/Module1Outside.h"
#include "system/Module2.h"
#include "system/SystemPaths.h"
#include "shell/frmMain.h"
#include "platform/FailureLog.h"

namespace modDocking {
namespace {


struct Frame {
  QPointer<QToolBar> toolbars[2];
  QPointer<QStatusBar> status;
  QPointer<QLabel> panes[4];
  QPointer<QDockWidget> messageDock;
  QPointer<QDockWidget> browserDock;
};

Frame& frame() {
  static Frame f;
  return f;
}

// The entry without text becomes a separator but still takes up a number, so the print button is
// number 5. The cases in toolbarButtonClicked rely on these positions.
const ToolbarButton kFileButtons[5] = {{"新規作成", "/new.bmp"},
                                       {"開く", "/open.bmp"},
                                       {"上書き保存", "/save.bmp"},
                                       {nullptr, nullptr},
                                       {"印刷", "/print.bmp"}};
// The S-script button has to stay last: initDocking leaves it out by passing a count of 4 instead
// of 5.
const ToolbarButton kDataButtons[5] = {{"インポート", "/import_16_4.bmp"},
                                       {"エクスポート", "/export_16_4.bmp"},
                                       {"クリア", "/clear_16_4.bmp"},
                                       {"スクリプト作成", "/script_16_4.bmp"},
                                       {"S-スクリプト作成", "/s_script_16_4.bmp"}};

// The status-bar panes: (kind, flags, width).  Kind 1 with the flag
// 134217728 is the stretching text pane; the others keep their width.
struct PaneSpec {
  int kind, flags, width;
};
const PaneSpec kPanes[4] = {{128, 0, 100}, {1, 134217728, 0}, {64, 0, 50}, {32, 0, 70}};

QToolBar* makeToolbar(frmMain& main, int id, const ToolbarButton* buttons, int count) {
  auto* bar = new QToolBar(&main);
  bar->setObjectName(id == 1 ? QStringLiteral("FileToolBar") : QStringLiteral("DataToolBar"));
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (int i = 0; i < count; ++i) {
    if (!buttons[i].text) {
      bar->addSeparator();
      continue;
    }
    QAction* a = bar->addAction(QIcon(QString::fromStdString(initGS::systemIcon + buttons[i].picture)),
                                QString::fromUtf8(buttons[i].text));
    a->setObjectName(QStringLiteral("Button%1").arg(i + 1));
    a->setToolTip(a->text());
    const int number = i + 1;
    // The number and id are captured by value, since the loop is long over when a button is
    // clicked. With the bar as context object, the connection ends when the bar is deleted.
    QObject::connect(a, &QAction::triggered, bar, [id, number] { toolbarButtonClicked(id, number); });
  }
  main.addToolBar(Qt::TopToolBarArea, bar);
  return bar;
}

// Finds a pane by the window it holds, which is how dockPane recognises a window that is already
// docked.
QDockWidget* paneDock(QWidget* window) {
  Frame& f = frame();
  for (QDockWidget* d : {f.messageDock.data(), f.browserDock.data()})
    if (d && d->widget() == window) return d;
  return nullptr;
}

// Options 20 and 21 off: the pane cannot be closed or floated; option 19:
// the pane can be moved to another edge.
void setPaneOptions(QDockWidget* dock, bool movable) {
  if (!dock) return;
  QDockWidget::DockWidgetFeatures features = QDockWidget::NoDockWidgetFeatures;
  if (movable) features |= QDockWidget::DockWidgetMovable;
  dock->setFeatures(features);
}

}  // namespace

// Indexes here start at 0, whereas toolbarButtonClicked numbers the toolbars from 1. An index out
// of range gives null.
QToolBar* toolbar(int index) { return index == 0 || index == 1 ? frame().toolbars[index].data() : nullptr; }
QStatusBar* statusBar() { return frame().status; }
QLabel* statusPane(int index) { return index >= 0 && index < 4 ? frame().panes[index].data() : nullptr; }

void dockPane(QWidget* window, int flags) {
  frmMain* main = Module1::mainForm;
  if (!main || !window) return;
  if (QDockWidget* existing = paneDock(window)) {
    // restoreDockWidget returns false when there is no saved state to apply to this dock, and then
    // the dock is simply shown. A dock that belongs to a different main window is left alone.
    if (existing->parent() == main && !main->restoreDockWidget(existing)) existing->show();
    return;
  }
  // Any flags other than kMessagePaneFlags are treated as the object browser, which decides the
  // name, the edge and the Frame pointer.
  const bool message = flags == kMessagePaneFlags;
  auto* dock = new QDockWidget(window->windowTitle(), main);
  // Qt matches saved layouts to docks by object name, so a changed name loses the stored position.
  dock->setObjectName(message ? QStringLiteral("MessageDock") : QStringLiteral("ObjectBrowserDock"));
  dock->setWidget(window);
  // Keeps the dock's title bar in step when the window's caption changes after docking.
  QObject::connect(window, &QWidget::windowTitleChanged, dock, &QDockWidget::setWindowTitle);
  main->addDockWidget(message ? Qt::BottomDockWidgetArea : Qt::LeftDockWidgetArea, dock);
  dock->show();  // a pane added to a main window already on screen is not shown by itself
  (message ? frame().messageDock : frame().browserDock) = dock;
}

void initDocking(PrjFlow* firstFlow) {
  frmMain* main = Module1::mainForm;
  if (!main) return;
  Frame& f = frame();
  // 3. The status bar: four empty panes.
  f.status = new QStatusBar(main);
  f.status->setObjectName(QStringLiteral("StatusBar"));
  for (int i = 0; i < 4; ++i) {
    auto* pane = new QLabel(f.status);
    pane->setObjectName(QStringLiteral("Pane%1").arg(i + 1));
    if (kPanes[i].width > 0) pane->setMinimumWidth(kPanes[i].width);
    // A pane with a width gets it as a minimum and stretch 0; the second pane, with width 0, gets
    // stretch 1 and takes up the spare room.
    f.status->addPermanentWidget(pane, kPanes[i].width > 0 ? 0 : 1);
    f.panes[i] = pane;
  }
  main->setStatusBar(f.status);
  // 4. The toolbars; the data toolbar has no S-script button without S-PLUS.
  f.toolbars[0] = makeToolbar(*main, 1, kFileButtons, 5);
  f.toolbars[1] = makeToolbar(*main, 2, kDataButtons, Module1::canUseSplus() ? 5 : 4);
  // 5. The panes.
  if (Module1::msgWindow) dockPane(Module1::msgWindow, kMessagePaneFlags);
  if (Module1::objectBrowser) dockPane(Module1::objectBrowser, kBrowserPaneFlags);
  // 6. The first flow window fills the client area.
  if (firstFlow && shell::flowWindowCommands()) {
    if (QWidget* w = shell::flowWindowCommands()->widget(*firstFlow)) {
      // Adopting comes before the search, because the loop looks for the sub-window of the flow
      // area that wraps this widget.
      shell::adoptFlowWindow(w);
      for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
        if (sub->widget() == w) {
          sub->show();
          sub->move(0, 0);
          // The normal size is set before maximising, so a window that is later restored goes back
          // to filling the area as it was here.
          sub->resize(main->mdiArea()->viewport()->size());
          sub->showMaximized();
        }
    }
  }
  // 7. The message window moves only when the settings do not fix it.
  GUIConfig* config = theGUIConfig();
  // Without a configuration the message pane stays fixed. Either dock may be null here, which
  // setPaneOptions accepts.
  setPaneOptions(f.messageDock, config && !config->m_MessageBox_Fixed);
  setPaneOptions(f.browserDock, false);
  // 8. Docked again through the frame of the main window: already in place.
  if (Module1::msgWindow) dockPane(Module1::msgWindow, kMessagePaneFlags);
}

void toolbarButtonClicked(int toolbar, int button) {
  frmMain* main = Module1::mainForm;
  if (!main) return;
  platform::attempt([&] {
    if (toolbar == 1) {
      switch (button) {
        case 1: main->mnuProjNew_Click(); break;
        case 2: main->mnuProjOpen_Click(); break;
        case 3:
          // The project save runs only when saving the active window reports false.
          if (!main->uwagakiSaveActiveWindow(true)) main->mnuProjSave_Click();
          break;
        case 5:
          if (QMdiSubWindow* sub = main->mdiArea()->currentSubWindow()) {
            auto* commands = shell::flowWindowCommands();
            PrjFlow* flow = commands ? commands->flowOfWidget(sub->widget()) : nullptr;
            // A flow can be found only through commands, so commands is not null in this branch.
            if (flow)
              commands->actvPrint(*flow);
            else  // another child window: its own print member, by name
              QMetaObject::invokeMethod(sub->widget(), "actvPrint");
          }
          break;
        default: break;
      }
    } else if (toolbar == 2) {
      switch (button) {
        case 1: main->mnuProjImport_Click(); break;
        case 2: main->mnuProjExport_Click(); break;
        case 3: main->mnuProjClear_Click(); break;
        case 4: main->mnuEditExpr_Click(); break;
        case 5:
          if (Module2::getProductKind() != 2) main->mnuEditFun_Click();
          break;
        case 6: {  // no button: a new message window, docked
          auto* window = new msgWndFrm;
          Module1::msgWindow = window;
          // An existing dock is reused and keeps its place. dockPane looks docks up by their
          // contents, so it would not recognise the new window and would add a second dock.
          if (frame().messageDock) {
            frame().messageDock->setWidget(window);
          } else {
            dockPane(window, kMessagePaneFlags);
          }
          break;
        }
        default: break;
      }
    }
  });
}

void toolbarNotify() {}

void releaseFrame() {
  frmMain* main = Module1::mainForm;
  Frame& f = frame();
  for (QPointer<QDockWidget>* dock : {&f.messageDock, &f.browserDock}) {
    if (!*dock) continue;
    // Deleting a dock deletes its children, so the window is detached first and lives on without a
    // parent. Qt also hides it at that point, so it has to be shown or docked again.
    if (QWidget* w = (*dock)->widget()) w->setParent(nullptr);
    if (main) main->removeDockWidget(*dock);
    delete dock->data();
    *dock = nullptr;
  }
}

void setToolbarsVisible(bool visible) {
  for (auto& bar : frame().toolbars)
    if (bar) bar->setVisible(visible);
}

void setStatusBarVisible(bool visible) {
  if (frame().status) frame().status->setVisible(visible);
}

}  // namespace modDocking
