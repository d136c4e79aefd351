/*
 * Builds the workbench's main window, which holds the flow windows as MDI children, and turns menu
 * clicks into commands on the project in front. The window does little project work itself: it
 * finds the flow of the current child and passes it to shell::flowWindowCommands, which can be
 * null. Menu items are found by name in items_, so buildMenus has to run before anything that
 * looks one up. Three timers drive auto-save, a waiting batch and the help window. Closing runs
 * through closeEvent, which may put the end off until running work is done, then closeSequence,
 * unloadWindow and terminate in that order.
 */
#include "shell/frmMain.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "platform/FailureFrames.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/automation/Automation.h"
#include "platform/automation/CallsInProgress.h"
#include "platform/qt/Help.h"
#include "platform/qt/Modal.h"
#include "shell/automation/BatchFlowWindow.h"
#include "system/DataEditWindow.h"
#include "shell/DockingFrame.h"
#include "system/FlowHost.h"
#include "system/FlowWindowCommands.h"
#include "system/GUIConfig.h"
#include "system/MainWindowHooks.h"
#include "commonui/MessageWindow.h"
#include "system/Module1Outside.h"
#include "shell/Module1StartUp.h"
#include "system/Module1Util.h"
#include "system/Module2.h"
#include "system/NodeFormFactory.h"
#include "system/OpenPrjFlows.h"
#include "system/RunTempFiles.h"
#include "system/ShellHooks.h"
#include "shell/Splash.h"
#include "system/StartUpHooks.h"
#include "system/StartUpState.h"
#include "commonui/SysParameterDialog.h"
#include "system/SysParameters.h"
#include "system/SystemPaths.h"
#include "system/TextCase.h"
#include "commonui/ShellGui.h"
#include "system/initGSUtil.h"
#include "platform/qt/Twips.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace shell {
// Without a main window, or with a null widget, nothing happens and the flow window stays without
// a frame.
void adoptFlowWindow(QWidget* window) {
  if (Module1::mainForm && window) Module1::mainForm->adoptFlowWindow(window);
}

}  // namespace shell

namespace {

constexpr const char* kSection = "Settings";
// In the order of kDefaultPlacement and of setGeometry's arguments: loadPlacement goes through
// both arrays with one index.
const char* const kPlacementKeys[4] = {"MainLeft", "MainTop", "MainWidth", "MainHeight"};

shell::FlowWindowCommands* commands() { return shell::flowWindowCommands(); }

// Also the name under which the settings are read and written, so a changed title leads to a
// different set of stored values.
std::string appTitle() {
  std::string t = Module2::getAppTitle();
  return t.empty() ? QApplication::applicationName().toStdString() : t;
}

bool isZelto() { return Module2::getProductKind() == 2; }

// HTML help: the file's last three characters are "chm" in any case.
bool isHtmlHelp(const std::string& file) {
  // The length is tested first because substr would get a wrapped-around start for a name shorter
  // than three characters and throw.
  return file.size() >= 3 && shell::equalsNoCase(file.substr(file.size() - 3), "chm");
}

// std::stof takes a leading number, so "120x" gives 120. An empty value, text without a number or
// one out of range gives the fallback.
float readSetting(const std::string& key, float fallback) {
  const std::string v = platform::registry::getSetting(appTitle(), kSection, key, "");
  try {
    return v.empty() ? fallback : std::stof(v);
  } catch (...) {
    return fallback;
  }
}

void writeSetting(const std::string& key, int twips) {
  platform::registry::saveSetting(appTitle(), kSection, key, std::to_string(twips));
}

}  // namespace

shell::AutoSaveCounter& frmMain::autoSave() {
  static shell::AutoSaveCounter counter;  // lives as long as the process
  return counter;
}

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMain"));
  // Closing leaves the object in place, so a later close event can still find closed_ set.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // 1. The creation time, seconds since midnight.
  createTimeSec_ = static_cast<float>(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0f;
  // 2. The icon clipboard folder starts empty.
  platform::attempt([] {
    // An existing folder is emptied by deleting and remaking it; one that is missing is not made
    // here.
    if (!initGS::systemIconCopy.empty() && platform::folderExists(initGS::systemIconCopy)) {
      std::error_code ec;
      fs::remove_all(initGS::systemIconCopy, ec);
      fs::create_directories(initGS::systemIconCopy, ec);
    }
  });

  // 3. The optimisation model's run window.
  platform::attempt([] {
    if (auto& place = shell::mainWindowHooks().setRunWindowPosition) place(10000, 1000);
  });

  // The application's icon: the form icon file of the icon folder.  Every
  // other window takes it from here once the main window exists.
  if (GUIConfig* config = theGUIConfig(); config && !initGS::systemIcon.empty()) {
    QPixmap picture;
    if (picture.load(QString::fromStdString(initGS::systemIcon + "/" + config->getFormIconFileName())))
      setWindowIcon(QIcon(picture));
  }

  mdi_ = new QMdiArea(this);
  mdi_->setObjectName(QStringLiteral("MDIClient"));
  setCentralWidget(mdi_);
  // Focus in a flow window makes the flow window the save target again.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // The focus also moves to null or to windows outside the workspace; neither changes the save
    // target.
    if (now && mdi_->isAncestorOf(now)) shell::setActiveDataEditWindow(nullptr);
  });
  buildMenus();

  // The timers are made idle. Timer1 is started by setAutoSaveTimer, Timer2 by startPendingBatch
  // and Timer3 by the help calls.
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2_Timer(); });
  Timer3 = new QTimer(this);
  Timer3->setObjectName(QStringLiteral("Timer3"));
  connect(Timer3, &QTimer::timeout, this, [this] { Timer3_Timer(); });

  // 4. The optimisation edition has no manuals.
  if (isZelto()) {
    // items_[name] makes a null entry for an unknown name, which setVisible would then be called
    // on. These names must match the ones given in buildMenus.
    for (const char* name : {"mnuHelpManual", "mnuHelpTour", "mnuHelpSep3"}) {
      items_[name]->setVisible(false);
      items_[name]->setEnabled(false);
    }
  }
  // Load.
  items_["mnuWindowDefault"]->setChecked(true);
  loadPlacement();
}

frmMain::~frmMain() {
  // unloadWindow may have cleared the pointer already, or it may name another window by now, so
  // only an own entry is reset.
  if (Module1::mainForm == this) Module1::mainForm = nullptr;
}

// Makes a menu item and files it in items_ under its name, the key by which the other methods find
// it. With a null handler nothing is connected, and the caller does that itself, as the two items
// for the tool bar and the status bar show.
QAction* frmMain::addItem(QMenu* menu, const char* name, const QString& caption,
                          void (frmMain::*handler)()) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(QString::fromLatin1(name));
  if (handler) connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  items_[name] = a;
  return a;
}

void frmMain::buildMenus() {
  auto separator = [this](QMenu* menu, const char* name) {
    QAction* s = menu->addSeparator();
    s->setObjectName(QString::fromLatin1(name));
    items_[name] = s;
  };
  munProj = menuBar()->addMenu(QStringLiteral("プロジェクト(&F)"));
  munProj->setObjectName(QStringLiteral("munProj"));
  addItem(munProj, "mnuProjNew", QStringLiteral("新規作成(&N)"), &frmMain::mnuProjNew_Click);
  addItem(munProj, "mnuProjOpen", QStringLiteral("開く(&O)..."), &frmMain::mnuProjOpen_Click);
  separator(munProj, "mnuProjSep1");
  addItem(munProj, "mnuProjSave", QStringLiteral("上書き保存(&S)"), &frmMain::mnuProjSave_Click);
  addItem(munProj, "mnuProjSaveAs", QStringLiteral("名前を付けて保存(&A)..."),
          &frmMain::mnuProjSaveAs_Click);
  separator(munProj, "mnuProjSep2");
  addItem(munProj, "mnuProjImport", QStringLiteral("インポート(&I)"), &frmMain::mnuProjImport_Click);
  addItem(munProj, "mnuProjExport", QStringLiteral("エクスポート(&E)"), &frmMain::mnuProjExport_Click);
  separator(munProj, "mnuProjSep3");
  addItem(munProj, "mnuProjClear", QStringLiteral("クリア(&C)"), &frmMain::mnuProjClear_Click);
  addItem(munProj, "mnuProjQuit", QStringLiteral("プロジェクトの終了(&Q)"), &frmMain::mnuProjQuit_Click);
  separator(munProj, "mnuProjSep4");
  addItem(munProj, "mnuFileExit", QString::fromStdString(appTitle()) + QStringLiteral("の終了(&X)"),
          &frmMain::mnuFileExit_Click);
  // The captions and enabled states depend on the project in front, so they are worked out each
  // time the menu opens.
  connect(munProj, &QMenu::aboutToShow, this, [this] { munProj_Click(); });

  mnuEdit = menuBar()->addMenu(QStringLiteral("ツール(&E)"));
  mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
  addItem(mnuEdit, "mnuEditExpr", QStringLiteral("新規スクリプト(&N)"), &frmMain::mnuEditExpr_Click);
  addItem(mnuEdit, "mnuEditFun", QStringLiteral("新規S-スクリプト(&S)"), &frmMain::mnuEditFun_Click);
  addItem(mnuEdit, "mnuEditZeltoModel", QStringLiteral("新規Sabrelモデル(&M)"),
          &frmMain::mnuEditZeltoModel_Click);
  addItem(mnuEdit, "mnuEditTableData", QStringLiteral("新規表データ(&T)"),
          &frmMain::mnuEditTableData_Click);
  addItem(mnuEdit, "mnuEditZeltoData", QStringLiteral("新規Sabrelデータ(&D)"),
          &frmMain::mnuEditZeltoData_Click);
  separator(mnuEdit, "mnuEditSep1");
  addItem(mnuEdit, "mnuEditProperty", QStringLiteral("プロパティ(&P)"), &frmMain::mnuEditProperty_Click);
  connect(mnuEdit, &QMenu::aboutToShow, this, [this] { mnuEdit_Click(); });

  mnuView = menuBar()->addMenu(QStringLiteral("表示(&V)"));
  mnuView->setObjectName(QStringLiteral("mnuView"));
  addItem(mnuView, "mnuViewToolbar", QStringLiteral("ﾂｰﾙ ﾊﾞｰ(&T)"), nullptr);
  addItem(mnuView, "mnuViewStatusBar", QStringLiteral("ｽﾃｰﾀｽ ﾊﾞｰ(&B)"), nullptr);
  for (const char* name : {"mnuViewToolbar", "mnuViewStatusBar"}) {
    items_[name]->setCheckable(true);
    items_[name]->setChecked(true);
  }
  // The handlers invert the check themselves, as the menu's click does.
  connect(items_["mnuViewToolbar"], &QAction::triggered, this, [this] {
    // Qt has already flipped a checkable item when it signals. Flipping it back lets the handler's
    // own flip end at what the user chose: on, off by Qt, on again here, off by the handler.
    // Without this line a click would leave the bar as it was.
    items_["mnuViewToolbar"]->setChecked(!items_["mnuViewToolbar"]->isChecked());
    mnuViewToolbar_Click();
  });
  connect(items_["mnuViewStatusBar"], &QAction::triggered, this, [this] {
    items_["mnuViewStatusBar"]->setChecked(!items_["mnuViewStatusBar"]->isChecked());
    mnuViewStatusBar_Click();
  });

  mnuWindow = menuBar()->addMenu(QStringLiteral("ｳｨﾝﾄﾞｳ(&W)"));
  mnuWindow->setObjectName(QStringLiteral("mnuWindow"));
  // A QActionGroup is exclusive by default, so checking one arrangement unchecks the others.
  auto* arrangement = new QActionGroup(this);
  for (auto [name, caption, handler] :
       {std::tuple{"mnuWindowDefault", QStringLiteral("デフォルト(&D)"), &frmMain::mnuWindowDefault_Click},
        std::tuple{"mnuWindowCascade", QStringLiteral("重ねて表示(&C)"), &frmMain::mnuWindowCascade_Click},
        std::tuple{"mnuWindowTileHorizontal", QStringLiteral("上下に並べて表示(&H)"),
                   &frmMain::mnuWindowTileHorizontal_Click},
        std::tuple{"mnuWindowTileVertical", QStringLiteral("左右に並べて表示(&V)"),
                   &frmMain::mnuWindowTileVertical_Click}}) {
    QAction* a = addItem(mnuWindow, name, caption, handler);
    a->setCheckable(true);
    arrangement->addAction(a);
  }
  addItem(mnuWindow, "mnuWindowArrangeIcons", QStringLiteral("ｱｲｺﾝの整列(&A)"),
          &frmMain::mnuWindowArrangeIcons_Click);
  separator(mnuWindow, "mnuWindowSep1");
  connect(mnuWindow, &QMenu::aboutToShow, this, [this] { fillWindowList(); });

  mnuHelp = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
  mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
  addItem(mnuHelp, "mnuHelpContents", QStringLiteral("目次(&C)"), &frmMain::mnuHelpContents_Click);
  addItem(mnuHelp, "mnuHelpSearchForHelpOn", QStringLiteral("ﾄﾋﾟｯｸの検索(&S)..."),
          &frmMain::mnuHelpSearchForHelpOn_Click);
  separator(mnuHelp, "mnuHelpSep2");
  addItem(mnuHelp, "mnuHelpManual", QStringLiteral("マニュアル"), &frmMain::mnuHelpManual_Click);
  addItem(mnuHelp, "mnuHelpTour", QStringLiteral("クイックツアー"), &frmMain::mnuHelpTour_Click);
  separator(mnuHelp, "mnuHelpSep3");
  addItem(mnuHelp, "mnuHelpAbout", QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)"), &frmMain::mnuHelpAbout_Click);
}

QAction* frmMain::menuItem(const std::string& name) const {
  // find, not items_[name]: an unknown name answers null and adds no empty entry.
  auto it = items_.find(name);
  return it == items_.end() ? nullptr : it->second;
}

// ---- Placement ----------------------------------------------------------------

void frmMain::loadPlacement() {
  float v[4];
  for (int i = 0; i < 4; ++i) v[i] = readSetting(kPlacementKeys[i], kDefaultPlacement[i]);
  // The registry holds twips and Qt wants pixels. At 15 twips to the pixel, a stored 1500 would
  // become 100; the cast drops any fraction.
  setGeometry(static_cast<int>(v[0] / platform::kTwipsPerPixel), static_cast<int>(v[1] / platform::kTwipsPerPixel),
              static_cast<int>(v[2] / platform::kTwipsPerPixel), static_cast<int>(v[3] / platform::kTwipsPerPixel));
}

void frmMain::savePlacement() {
  // The placement of a minimised window is not worth restoring; the values stored before stay.
  if (isMinimized()) return;
  const QRect outer = frameGeometry();
  writeSetting("MainLeft", outer.left() * platform::kTwipsPerPixel);
  writeSetting("MainTop", outer.top() * platform::kTwipsPerPixel);
  writeSetting("MainWidth", outer.width() * platform::kTwipsPerPixel);
  writeSetting("MainHeight", outer.height() * platform::kTwipsPerPixel);
}

// ---- Child windows ------------------------------------------------------------

void frmMain::adoptFlowWindow(QWidget* window) {
  // Adopting a window twice is harmless, which showFlow relies on: it adopts the window each time
  // it shows a flow.
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (sub->widget() == window) return;
  QMdiSubWindow* sub = mdi_->addSubWindow(window);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  // A frame takes its size from the window it holds only while that window is
  // shown; flow windows are adopted hidden, so the frame gets the window's
  // size explicitly (else it opens as a bare title bar), within the workspace.
  const int border = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
  const int title = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
  // The side borders count twice, the title bar and the bottom border once. A 400 x 300 window
  // with a border of 4 and a title bar of 24 gets a frame of 408 x 328.
  QSize size = window->size() + QSize(2 * border, title + border);
  // The viewport's size is taken as a limit only while the workspace is visible; before that it
  // need not be the final one.
  if (mdi_->isVisible()) size = size.boundedTo(mdi_->viewport()->size());
  sub->resize(size);
  // The flow subsystem unloads its window; its frame goes with it.
  connect(window, &QObject::destroyed, sub, [sub] { sub->deleteLater(); });
}

void frmMain::releaseFlowWindow(QWidget* window) {
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (sub->widget() == window) {
      // The window keeps living until its flow unloads it; only the frame goes.
      window->hide();
      // Qt deletes children with their parent, so the window has to leave the frame before the
      // frame is deleted.
      window->setParent(nullptr);
      mdi_->removeSubWindow(sub);
      sub->deleteLater();
    }
}

// The flow of the current child window, with no fallback: null when no child is current, when it
// holds no flow or when no flow commands are installed.
PrjFlow* frmMain::getActiveEditWindow() {
  QMdiSubWindow* sub = mdi_->currentSubWindow();
  if (!sub || !commands()) return nullptr;
  return commands()->flowOfWidget(sub->widget());
}

// Like getActiveEditWindow, but in a process started for automation the batch project stands in
// when no child window is current. A current child that holds no flow still gives null.
PrjFlow* frmMain::getActiveEditProjectFlow() {
  QMdiSubWindow* sub = mdi_->currentSubWindow();
  if (sub) return commands() ? commands()->flowOfWidget(sub->widget()) : nullptr;
  if (Module1::automationMode && !Module1::automationEntry.empty())
    return Module1::batchFlowWindow;
  return nullptr;
}

bool frmMain::uwagakiSaveActiveWindow(bool showMessage) {
  // A data sheet the user worked in last takes the save (window kind 1).
  if (shell::DataEditWindow* data = shell::activeDataEditWindow(); data && data->windowTypeFlag() == 1) {
    try {
      return data->CommonFunc_uwagakiSave(showMessage);
    } catch (...) {
      return false;
    }
  }
  // The batch project is not saved from here, because getActiveEditWindow does not fall back on
  // it. A flow found this way also means that commands() is set, so it is not tested again.
  PrjFlow* flow = getActiveEditWindow();
  if (!flow) return false;
  try {
    return commands()->uwagakiSave(*flow, showMessage);
  } catch (...) {
    return false;
  }
}

namespace {
void showFlow(PrjFlow& flow) {
  if (shell::FlowHost* host = shell::flowHost()) host->showIfHidden(flow);
  if (commands())
    if (QWidget* w = commands()->widget(flow)) {
      // Adopted before it is shown, so the window appears inside its frame and not as a window of
      // its own.
      shell::adoptFlowWindow(w);
      w->show();
    }
}
}  // namespace

// Opens a project in a new flow and returns it, or null when the limit of open projects is
// reached, the project is already open or the opening fails. An already open project gets the
// focus but is not returned, so a caller cannot take null to mean that the project is not there.
// The new flow is closed again on failure, so no empty project stays behind.
PrjFlow* frmMain::openProject(const std::string& prjName, const std::string& keyName) {
  initGS::showSplashMsg();
  // The destructor takes the notice down on every way out, early returns included.
  struct HideNotice {
    ~HideNotice() { initGS::hideSplashMsg(); }
  } hideNotice;
  if (!Module1::canOpenAnotherPrjFlow(true)) return nullptr;
  if (PrjFlow* open = Module1::findOpenPrjFlow(prjName)) {
    if (shell::FlowHost* host = shell::flowHost()) host->setFocus(*open);
    platform::msgBox("既に同名のプロジェクト「" + prjName + "」は開かれています。");
    return nullptr;
  }
  PrjFlow* flow = Module1::newPrjFlow();
  if (!flow || !commands()) {
    if (flow) Module1::closePrjFlow(flow);
    return nullptr;
  }
  bool opened = false;
  try {
    commands()->setKeyName(*flow, keyName);
    opened = commands()->mnuPrjFlowOpen(*flow, prjName);
  } catch (...) {
    // An exception counts as a failed opening, and the flow is closed below like any other that
    // did not open.
    opened = false;
  }
  if (!opened) {
    Module1::closePrjFlow(flow);
    return nullptr;
  }
  return flow;
}

// ---- Project menu --------------------------------------------------------------

void frmMain::munProj_Click() {
  // The title can change after the menus were built, so the caption is made anew.
  items_["mnuFileExit"]->setText(QString::fromStdString(appTitle()) + QStringLiteral("の終了(&X)"));
  bool enable = true;
  // Without a project, or when isModule throws, the three items stay enabled; the commands then
  // check for themselves that there is a project.
  if (PrjFlow* flow = getActiveEditProjectFlow())
    platform::attempt([&] { enable = !commands()->isModule(*flow); });
  for (const char* name : {"mnuProjSave", "mnuProjSaveAs", "mnuProjExport"})
    items_[name]->setEnabled(enable);
}

void frmMain::mnuProjNew_Click() {
  if (!Module1::canOpenAnotherPrjFlow(true)) return;
  PrjFlow* flow = Module1::newPrjFlow();
  if (!flow || !commands()) return;
  // Shown before the new project is set up, unlike open and import: there is no choice the user
  // could cancel, so the window need not wait.
  showFlow(*flow);
  commands()->mnuPrjFlowNew(*flow);
}

void frmMain::mnuProjOpen_Click() {
  PrjFlow* flow = Module1::newPrjFlow();
  if (!flow || !commands()) return;
  commands()->setPrjName(*flow, "kbxInitializeProject");
  // The window shows once it holds the chosen project: until then the front
  // project stays in front and the title names it, and a cancel leaves both
  // as they were.
  bool opened = false;
  // Without an installed chooser this counts as a cancel, and the new flow is closed again.
  if (auto& chooser = shell::mainWindowHooks().selectProject) opened = chooser(*flow);
  if (opened) showFlow(*flow);
  else Module1::closePrjFlow(flow);
}

void frmMain::mnuProjSave_Click() {
  if (PrjFlow* flow = getActiveEditProjectFlow()) commands()->mnuPrjFlowSaveCommon(*flow, true);
}

void frmMain::mnuProjSaveAs_Click() {
  if (PrjFlow* flow = getActiveEditProjectFlow()) commands()->mnuPrjFlowSaveAs(*flow);
}

void frmMain::mnuProjImport_Click() {
  if (!Module1::canOpenAnotherPrjFlow(true)) return;
  PrjFlow* flow = Module1::newPrjFlow();
  if (!flow || !commands()) return;
  // As with open: shown once the project is in it.
  if (commands()->mnuPrjFlowImport(*flow)) showFlow(*flow);
  else Module1::closePrjFlow(flow);
}

void frmMain::mnuProjExport_Click() {
  PrjFlow* flow = getActiveEditProjectFlow();
  if (!flow) {
    shellHooks::prtMessage("エクスポートするプロジェクトがありません。");
    return;
  }
  // The menu disables the item for a module only at the moment it opens, so the command tests once
  // more.
  if (commands()->isModule(*flow)) {
    shellHooks::prtMessage("モジュールをエクスポートすることはできません");
    return;
  }
  commands()->mnuPrjFlowExport(*flow);
}

void frmMain::mnuProjClear_Click() {
  if (PrjFlow* flow = getActiveEditProjectFlow()) commands()->mnuPrjFlowClear(*flow);
}

void frmMain::mnuProjQuit_Click() {
  PrjFlow* flow = getActiveEditProjectFlow();
  if (!flow) return;
  shell::FlowHost* host = shell::flowHost();
  // A flow without a module node is closed for good. One that has a module node is only cleared
  // from view and hidden, so it stays open as far as the rest of the program is concerned.
  if (!host || !host->getModuleNode(*flow)) {
    Module1::closePrjFlow(flow);
    return;
  }
  QWidget* w = commands()->widget(*flow);
  if (w && w->isVisible()) {
    commands()->clearWindow(*flow);
    // The frame is hidden along with the window, or it would stay on the workspace empty.
    for (QMdiSubWindow* sub : mdi_->subWindowList())
      if (sub->widget() == w) sub->hide();
    w->hide();
  }
}

void frmMain::mnuFileExit_Click() {
  if (platform::msgBox(appTitle() + " を終了してよろしいですか？", platform::vbYesNo) !=
      platform::vbYes)
    return;
  // The question has been asked just above; a plain close() would make closeEvent ask it again.
  closeFromCode();
}

// close() answers false when closeEvent put the end off. The flag is then taken back, so that a
// later click on the window's close button asks the user again.
void frmMain::closeFromCode() {
  closingFromCode_ = true;
  if (!close()) closingFromCode_ = false;
}

// ---- Tools menu ----------------------------------------------------------------

void frmMain::mnuEdit_Click() {
  const bool splus = Module1::canUseSplus();
  items_["mnuEditFun"]->setVisible(splus);
  items_["mnuEditFun"]->setEnabled(splus);
  const bool active = getActiveEditProjectFlow() != nullptr;
  items_["mnuEditExpr"]->setEnabled(active);
  // This overrides the enabling done from canUseSplus above. Without that support the item is
  // hidden, so its enabled state does not offer it in the menu.
  items_["mnuEditFun"]->setEnabled(active);
  items_["mnuEditProperty"]->setEnabled(true);
}

// Places the new icon at a fixed offset from the start position of the project's print area: a
// start at (500, 300) puts it at (600, 500). Without an active project nothing happens.
void frmMain::createIconAtStart(const std::string& kind) {
  PrjFlow* flow = getActiveEditProjectFlow();
  if (!flow) return;
  double x = 0, y = 0;
  commands()->getProjectPrintStartPos(*flow, x, y);
  commands()->createIcon(*flow, kind, x + 100, y + 200);
}

void frmMain::mnuEditExpr_Click() { createIconAtStart("Script"); }
void frmMain::mnuEditFun_Click() { createIconAtStart("SScript"); }
void frmMain::mnuEditZeltoModel_Click() { createIconAtStart("ZeltoModel"); }
void frmMain::mnuEditTableData_Click() { createIconAtStart("TableData"); }
void frmMain::mnuEditZeltoData_Click() { createIconAtStart("ZeltoData"); }

void frmMain::mnuEditProperty_Click() {
  frmSysParameter dialog(this);
  platform::execModal(dialog);
}

// ---- View and window menus ----------------------------------------------------------

void frmMain::mnuViewToolbar_Click() {
  QAction* item = items_["mnuViewToolbar"];
  item->setChecked(!item->isChecked());
  modDocking::setToolbarsVisible(item->isChecked());
}

void frmMain::mnuViewStatusBar_Click() {
  QAction* item = items_["mnuViewStatusBar"];
  item->setChecked(!item->isChecked());
  modDocking::setStatusBarVisible(item->isChecked());
}

void frmMain::mnuWindowDefault_Click() {
  PrjFlow* flow = getActiveEditProjectFlow();
  if (!flow) return;
  QWidget* w = commands()->widget(*flow);
  // Frames are matched by the widget they hold, since the flow knows its window but not the frame
  // around it.
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (sub->widget() == w) {
      sub->showMaximized();
      sub->raise();
      mdi_->setActiveSubWindow(sub);
    }
}

void frmMain::mnuWindowCascade_Click() { mdi_->cascadeSubWindows(); }

// Divides the workspace evenly among the visible children that are not minimised. The division
// drops the remainder: three windows one above the other in a height of 1000 get 333 each, at 0,
// 333 and 666, and one pixel row stays free at the bottom.
void frmMain::tileChildren(bool oneAboveTheOther) {
  std::vector<QMdiSubWindow*> subs;
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (sub->isVisible() && !sub->isMinimized()) subs.push_back(sub);
  if (subs.empty()) return;
  const QRect area = mdi_->viewport()->rect();
  const int n = static_cast<int>(subs.size());
  for (int i = 0; i < n; ++i) {
    // A maximised child has to return to its normal state first, or the geometry set below would
    // not show.
    subs[i]->showNormal();
    if (oneAboveTheOther) {
      const int h = area.height() / n;
      subs[i]->setGeometry(0, i * h, area.width(), h);
    } else {
      const int w = area.width() / n;
      subs[i]->setGeometry(i * w, 0, w, area.height());
    }
  }
}

void frmMain::mnuWindowTileHorizontal_Click() { tileChildren(true); }
void frmMain::mnuWindowTileVertical_Click() { tileChildren(false); }

void frmMain::mnuWindowArrangeIcons_Click() {
  // The minimised frames stand in one row along the bottom edge, each starting where the one
  // before ends: two frames 160 wide go to x = 0 and x = 160.
  int x = 0;
  const int bottom = mdi_->viewport()->height();
  for (QMdiSubWindow* sub : mdi_->subWindowList()) {
    if (!sub->isMinimized()) continue;
    const QSize s = sub->size();
    sub->move(x, bottom - s.height());
    x += s.width();
  }
}

// Rebuilds the list of windows below the separator each time the menu opens. The entries of the
// last opening are removed first, or they would pile up and could point to frames that are gone.
void frmMain::fillWindowList() {
  // The list is a copy, so removing actions from the menu does not disturb the loop.
  const QList<QAction*> actions = mnuWindow->actions();
  bool afterSeparator = false;
  for (QAction* a : actions) {
    if (afterSeparator) {
      mnuWindow->removeAction(a);
      a->deleteLater();
    }
    // Set after the removal test, so the separator itself stays and marks the place again next
    // time.
    if (a == items_["mnuWindowSep1"]) afterSeparator = true;
  }
  int number = 1;
  for (QMdiSubWindow* sub : mdi_->subWindowList()) {
    if (!sub->isVisible()) continue;
    // Only visible windows are counted. The ampersand makes the first digit the item's access key,
    // so from the tenth window on that key repeats an earlier one.
    QAction* a = mnuWindow->addAction(QStringLiteral("&%1 %2").arg(number++).arg(sub->windowTitle()));
    a->setCheckable(true);
    a->setChecked(sub == mdi_->currentSubWindow());
    connect(a, &QAction::triggered, mdi_, [this, sub] { mdi_->setActiveSubWindow(sub); });
  }
}

// ---- Help --------------------------------------------------------------------------

void frmMain::prtHelp(long context, bool onFront) { showHelpTopic(helpFile_, context, onFront); }

void frmMain::prtHelpByHelpFile(const std::string& helpFile, int16_t context, bool inFront) {
  showHelpTopic(helpFile, context, inFront);
}

// The application's help takes 32-bit context numbers, a given help file
// 16-bit ones; both end here without narrowing.
void frmMain::showHelpTopic(const std::string& helpFile, long context, bool inFront) {
  // attempt answers false when the block throws, and the failure then becomes a message instead of
  // leaving the menu handler as an exception.
  const bool shown = platform::attempt([&] {
    platform::showHelp(helpFile, platform::HelpCommand::Topic, context);
    if (isHtmlHelp(helpFile) && !inFront) {
      helpWindowTopmost_ = true;
      // Starting a timer that is already running begins its 100 ms anew, so help calls in quick
      // succession end in one timeout.
      Timer3->start(100);
    }
  });
  if (!shown) shellHooks::prtMessage("ヘルプを表示できませんでした。");
}

// Serves the two help menu items. They tell a missing help file by a message box, while a viewer
// that fails to start goes to the message window.
void frmMain::showHelpMenu(int command) {
  const bool hasHelpFile = !helpFile_.empty() && platform::fileExists(helpFile_);
  if (!hasHelpFile) {
    platform::msgBox(
        "ﾍﾙﾌﾟの目次を表示できません。 このﾌﾟﾛｼﾞｪｸﾄに関連付けられたﾍﾙﾌﾟが存在しません。",
        platform::vbInformation, windowTitle().toStdString());
    return;
  }
  const bool shown = platform::attempt([&] {
    // 15 opens the contents; any other number, such as the 257 of the search item, opens the
    // index.
    platform::showHelp(helpFile_, command == 15 ? platform::HelpCommand::Contents
                                                : platform::HelpCommand::Index);
    if (isHtmlHelp(helpFile_)) {
      helpWindowTopmost_ = true;
      Timer3->start(100);
    }
  });
  if (!shown) shellHooks::prtMessage("ヘルプを表示できませんでした。");
}

void frmMain::mnuHelpContents_Click() { showHelpMenu(15); }
void frmMain::mnuHelpSearchForHelpOn_Click() { showHelpMenu(257); }

// A missing file and a file that cannot be opened are told apart: the first shows the caller's
// text in a box, the second goes to the message window with the file name.
void frmMain::openPdf(const std::string& file, const std::string& missingText) {
  if (!platform::fileExists(file)) {
    platform::msgBox(missingText);
    return;
  }
  if (!platform::attempt([&] { platform::openDocument(file); }))
    shellHooks::prtMessage(file + " を開くことができませんでした。");
}

void frmMain::mnuHelpManual_Click() {
  openPdf(initGS::systemRoot + "/マニュアル.pdf", "マニュアルファイルがありません。");
}

void frmMain::mnuHelpTour_Click() {
  openPdf(initGS::systemRoot + "/チュートリアル.pdf", "チュートリアルファイルがありません。");
}

void frmMain::mnuHelpAbout_Click() {
  if (Module2::isStandAlone()) {
    frmVersion about(this);
    // The dialog's content is loaded before it is shown, because execModal returns only after the
    // dialog has closed.
    about.load_object();
    platform::execModal(about);
  } else {
    platform::msgBox("KobixStudio Client\nﾊﾞｰｼﾞｮﾝ " + Module1::getVersionNumber());
  }
}

// ---- Timers ----------------------------------------------------------------------

void frmMain::setAutoSaveTimer() {
  if (shell::autoSaveArmed()) {
    // The timer ticks once a minute while auto-save is armed. Whether a tick really saves is
    // decided by autoSave().tick in Timer1_Timer.
    Timer1->setInterval(60000);
    if (!Timer1->isActive()) Timer1->start();
  } else {
    Timer1->stop();
  }
}

void frmMain::Timer1_Timer() {
  // tick stands first in the condition, so the counter gets each tick even when there are no
  // commands to save with. It is also told whether a run is showing.
  if (autoSave().tick(runShown() != nullptr) && commands()) {
    // Each project has its own try block: one that cannot be saved is reported, and the ones after
    // it still get their turn.
    for (PrjFlow* flow : Module1::getOpenPrjFlows())
      try {
        commands()->doAutoSaveProject(*flow);
      } catch (...) {
        platform::logCaught("auto-saving a project");
        shellHooks::prtMessage("自動保存に失敗しました: " + platform::caughtText());
      }
  }
  // Looks at the setting again after each tick, so the timer stops once auto-save is no longer
  // armed.
  setAutoSaveTimer();
}

// Starts the batch from the event loop about 30 ms later, so that the client's startUp call can
// return before the batch takes over.
void frmMain::startPendingBatch() {
  Timer2->setSingleShot(false);
  Timer2->setInterval(30);
  Timer2->start();
}

void frmMain::Timer2_Timer() {
  // The timer repeats, and a batch can take far longer than 30 ms. Left running, it could fire
  // again from an event loop inside the batch and start it a second time.
  Timer2->stop();
  // The starter lets go of itself when its batch ends: hold it for the call.
  automation::ObjectPtr starter = Module1::pendingBatchStarter;
  // Only an exception is told here. A batch that stops and answers false has already printed its
  // reason.
  if (!platform::attempt([&] { automation::call(starter, "startUpCore"); }))
    shellHooks::prtMessage("バッチ処理を開始できませんでした。");
}

void frmMain::Timer3_Timer() {
  Timer3->stop();
  // The desktop's help viewer is another program: there is no topmost state
  // of its window to end; the request is forgotten.
  helpWindowTopmost_ = false;
}

// ---- Close sequence ------------------------------------------------------------------

// The run the progress window shows, or null.
PrgrssForm* frmMain::runShown() {
  PrgrssForm* progress = Module1::progressWindow;
  // A progress window that exists but is hidden counts as no run, so it does not hold up a close.
  return progress && progress->isVisible() ? progress : nullptr;
}

void frmMain::closeEvent(QCloseEvent* event) {
  // The shutdown has been done once; a further close event is accepted without running it again.
  if (closed_) {
    event->accept();
    return;
  }
  // 1. The window's own close command asks first; the exit item has asked,
  //    and a close from code (closeFromCode) does not ask.
  if (!closingFromCode_) {
    if (platform::msgBox(appTitle() + " を終了してよろしいですか？", platform::vbYesNo) !=
        platform::vbYes) {
      event->ignore();
      return;
    }
  }
  // A command waits for another program's answer (a save that asks the
  // spreadsheet program) or a run shows in the progress window (an import,
  // a node's run); either lets the windows work meanwhile: ending now would
  // close its project under it.  A run that offers Stop is stopped as its
  // Stop stops it, any other is let finish; the end follows as soon as no
  // call waits, no run shows and no window of theirs waits for an answer
  // (the stack under them has unwound).
  PrgrssForm* run = runShown();
  if (automation::callsInProgress() > 0 || run) {
    // The event is refused first in either case. Even a run that can be stopped has to unwind
    // before its project may go, so the close itself is left to the timer below.
    event->ignore();
    // A Stop button that is hidden or disabled does not count, and such a run is waited for like
    // any other.
    const bool stopped = run && run->Command1->isVisible() && run->Command1->isEnabled();
    if (stopped) run->Command1->click();
    // One wait is enough: closing again while it runs may press Stop again, but it gives no second
    // message and no second timer.
    if (!closeWhenIdle_) {
      shellHooks::prtMessage(stopped ? "実行中の「" + run->windowTitle().toStdString() + "」を中止して終了します。"
                                     : std::string("実行中の処理が終わってから終了します。"));
      closeWhenIdle_ = new QTimer(this);
      connect(closeWhenIdle_, &QTimer::timeout, this, [this] {
        if (automation::callsInProgress() > 0 || runShown() || QApplication::activeModalWidget()) return;
        // This code runs inside the timer's own signal, so the timer may only be deleted later.
        // The member is cleared before closeFromCode, so that a close put off again can start a
        // new wait.
        closeWhenIdle_->deleteLater();
        closeWhenIdle_ = nullptr;
        closeFromCode();
      });
      closeWhenIdle_->start(100);
    }
    return;
  }
  // The order matters: closeSequence still needs the project windows and the settings,
  // unloadWindow then withdraws the main window from Module1, and terminate hides it and clears
  // the session's temporary files.
  closeSequence();
  unloadWindow();
  terminate();
  closed_ = true;
  event->accept();
}

// The step numbers go on from closeEvent and end in terminate. Most steps stand in their own
// attempt, so one that throws does not keep the later ones from running.
void frmMain::closeSequence() {
  // 2. and 3.
  initGS::unloadSplashMsg();
  try {
    Module1::saveSystemParameters();
  } catch (const std::exception& e) {
    // The close goes on: the user is told that the parameters were not kept.
    platform::msgBox(platform::frameText<platform::Frame::SystemParametersNotSaved>(e.what()), platform::vbExclamation);
  }
  // 4. From here on a failing step is logged and the shutdown goes on.
  // 5. Only the private batch root this process made is deleted.
  platform::attempt([] {
    if (!initGS::privateBatchRoot.empty()) initGS::myDeleteFolder(initGS::privateBatchRoot);
  });
  // 6. The last project.  The empty line goes where the flow windows read
  //    and write the last project (the user root), so that the next start
  //    really opens none.
  PrjFlow* active = nullptr;
  // Found once, before any project closes: closing changes the current child window, and the
  // active project has to be known for the last project entry and to be closed last.
  platform::attempt([&] { active = getActiveEditProjectFlow(); });
  platform::attempt([&] {
    if (active) {
      // In automation mode the open project belongs to the batch, so it is not recorded as the
      // user's last one.
      if (!Module1::automationMode && commands()) commands()->saveLastProject(*active);
    } else if (!initGS::systemUserRoot.empty()) {
      Module1::writeOneLineFile(initGS::systemUserRoot + "/LastPrj.txt", "");
    }
  });
  // 7. and 8.
  Module1::batchMode = true;
  platform::attempt([] {
    if (auto& closing = shell::mainWindowHooks().closingAllProjects) closing();
  });
  // The active project is left for the line after the loop. Each close has its own attempt, so one
  // that fails does not leave the others open.
  for (PrjFlow* flow : Module1::getOpenPrjFlows())
    if (flow != active) platform::attempt([&] { Module1::closePrjFlow(flow); });
  if (active) platform::attempt([&] { Module1::closePrjFlow(active); });
  // 9. The docking frame.
  platform::attempt([] { modDocking::releaseFrame(); });
  // 10. to 13. The shared windows.
  platform::attempt([] {
    if (Module1::msgWindow) {
      // The height is read from the window itself, so it must be stored before the window is
      // deleted.
      writeSetting("MessageHeight", Module1::msgWindow->height() * platform::kTwipsPerPixel);
      delete Module1::msgWindow;
      Module1::msgWindow = nullptr;
    }
  });
  platform::attempt([] {
    if (auto& unload = shell::mainWindowHooks().unloadPopUpMenuHolder) unload();
  });
  platform::attempt([] {
    if (Module1::objectBrowser) {
      writeSetting("ObjBrwsWidth", Module1::objectBrowser->width() * platform::kTwipsPerPixel);
      delete Module1::objectBrowser.data();
      Module1::objectBrowser = nullptr;
    }
  });
  platform::attempt([] {
    if (Module1::progressWindow) {
      // Deleting a widget sends it no close event, so its unload step is called explicitly first.
      Module1::progressWindow->Form_Unload();
      delete Module1::progressWindow.data();
      Module1::progressWindow = nullptr;
    }
    if (auto& forget = shell::mainWindowHooks().forgetTextWidthForm) forget();
  });
  // 14. The chart program of the graph node; a window that will not close
  //     is asked a limited number of times.
  platform::attempt([] {
    // The window is looked up again before each request, so the loop ends as soon as it is gone
    // and gives up after ten requests.
    for (int i = 0; i < 10 && platform::process::findWindow("ChartPainter"); ++i)
      platform::process::closeWindowByTitle("ChartPainter");
  });
}

void frmMain::unloadWindow() {
  // 15.
  platform::attempt([this] { savePlacement(); });
  // From here on, code that tests this pointer, such as shell::adoptFlowWindow, finds no main
  // window and leaves it alone.
  if (Module1::mainForm == this) Module1::mainForm = nullptr;
  Module1::setAppMainWindow(nullptr);
  platform::attempt([] { Module1::quitSplus(); });
}

void frmMain::terminate() {
  // 16.
  platform::attempt([] { startUpHooks::splusExecute("kbxFinishProc()"); });
  platform::attempt([] { modNewForm::unloadNodeForms(); });
  // The project behind it was closed in closeSequence; getActiveEditProjectFlow would otherwise go
  // on returning it in automation mode.
  Module1::batchFlowWindow = nullptr;
  platform::attempt([] { Module1::closeSplus(); });
  hide();
  // Comes last, after the projects, the node forms and the S session, which could still have
  // temporary files open.
  platform::attempt([] { initGS::clearSessionTemp(); });
}
