/*
 * Runs the editor's frame window from construction to unloading. The constructor makes the MDI
 * area and the menus, setOwner attaches the core, and load, which works once, builds the tool
 * windows and bars and opens a window for each project already there. From then on the project
 * manager's add and remove signals open and close network windows, and m_PrjWnds lists them for
 * the other methods. Closing sends a delete command per window, whose remove signals come back to
 * closeProjectWindow, and then unloadForm lets go of the core.
 */
#include "netmodule/windows/frmMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QStyle>
#include <QStringList>
#include <QToolBar>
#include <algorithm>

#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsProjectFileCmds.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/gui/frmLogMonitor.h"
#include "netmodule/gui/modUtilityGui.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "netmodule/windows/frmCPTMonitor.h"
#include "netmodule/windows/frmPrjBrowser.h"
#include "netmodule/windows/CommandProgress.h"
#include "netmodule/windows/frmProjectWnd.h"
#include "platform/MsgBox.h"
#include "platform/qt/Twips.h"

namespace cvmodule {
namespace {

constexpr int kMsgFormStart = 116;     // "corvane module GUI 起動"
constexpr int kMsgFormEnd = 117;       // "corvane module GUI 終了"
constexpr int kMsgModified = 123;      // "プロジェクト %1 の内容は変更されています。…"
constexpr int kMsgExitQuestion = 1134; // "corvane moduleを終了してよろしいですか?"

// The default place of a window without a stored one, in twips.
constexpr int kDefaultLeft = 1000, kDefaultTop = 1000, kDefaultWidth = 13000, kDefaultHeight = 6500;
// The side docks' least width in pixels, and the log dock's lines.
constexpr int kLeastSideDockWidth = 200, kLogDockLines = 6;

// setWidget makes the dock the parent of content, so the tool window is from then on destroyed
// with its dock.
QDockWidget* dock(QMainWindow* frame, QWidget* content, const char* name, const QString& title,
                  Qt::DockWidgetArea area) {
  auto* d = new QDockWidget(title, frame);
  d->setObjectName(QString::fromLatin1(name));
  d->setWidget(content);
  frame->addDockWidget(area, d);
  return d;
}

}  // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMain"));
  setProperty("Tag", QStringLiteral("1050"));
  setWindowTitle(QStringLiteral("frmMain"));
  // An accepted close deletes the window, so it has to be created with new, and a pointer to it
  // must not be used after closing.
  setAttribute(Qt::WA_DeleteOnClose);
  // The editor takes no other input while a command runs, and shows the
  // hourglass.
  m_Progress = std::make_unique<CommandProgress>(this, true);
  m_Progress->onBusy = [this](bool busy) {
    if (busy) setCursor(Qt::WaitCursor);
    else unsetCursor();
  };
  mdiArea_ = platform::named(new QMdiArea(this), "mdiArea");
  setCentralWidget(mdiArea_);
  // Activating a network window makes its project the active one. Qt also sends this signal with
  // null when no sub-window is active, and the comparison avoids setting a project that is active
  // already.
  connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    auto* wnd = sub ? qobject_cast<frmProjectWnd*>(sub->widget()) : nullptr;
    if (wnd && wnd->Owner() && m_Prjs && m_Prjs->ActivePrj() != wnd->Owner()) m_Prjs->ActivePrj(wnd->Owner());
  });
  buildMenus();
}

// After unloadForm both pointers are null and only closeAll runs. A window destroyed without being
// closed cuts its connections here, because QObject would do so only after the members of frmMain
// are gone.
frmMain::~frmMain() {
  m_Progress->closeAll();
  if (m_Owner) disconnect(m_Owner, nullptr, this, nullptr);
  if (m_Prjs) disconnect(m_Prjs, nullptr, this, nullptr);
}

// Can be called again with another owner or with null: the old connections go first, so no signal
// arrives twice or from the former core. Call it before load, which hands m_Prjs to the project
// browser.
void frmMain::setOwner(clsSystem* owner) {
  if (m_Owner) disconnect(m_Owner, nullptr, this, nullptr);
  if (m_Prjs) disconnect(m_Prjs, nullptr, this, nullptr);
  m_Owner = owner;
  m_Prjs = owner ? owner->PrjManager() : nullptr;
  m_Progress->follow(owner);
  if (m_Prjs) {
    connect(m_Prjs, &clsPrjManager::OnAddProject, this, &frmMain::m_Prjs_OnAddProject);
    connect(m_Prjs, &clsPrjManager::OnRemoveProject, this, &frmMain::m_Prjs_OnRemoveProject);
  }
}

frmProgressBar* frmMain::progressBar() const { return m_Progress->current(); }

void frmMain::load() {
  if (loaded_) return;
  loaded_ = true;
  modUtility::localizeForm(this);
  // Must be set before restoreWindowPos, which uses m_Prop without a null check.
  m_Prop = &modSingleton::getProperty();
  restoreWindowPos();

  m_PrjWnds.clear();
  m_PrjBrowser = new frmPrjBrowser(this);
  // The browser receives the address of m_PrjWnds, not a copy, so the vector has to stay this
  // member for as long as the browser uses it.
  m_PrjBrowser->Init(m_Prjs, &m_PrjWnds);
  m_LogMonitor = new frmLogMonitor(*m_Prop, modSingleton::getLogger(), this);
  m_CPTMonitor = new frmCPTMonitor(this);

  initBasicToolbar();
  initEditToolbar();
  initStatusBar();
  addToolBar(Qt::TopToolBarArea, m_tbBasic);
  addToolBar(Qt::TopToolBarArea, m_tbEdit);
  buildToolWindows();

  if (m_Prjs) {
    // Projects opened before setOwner raised no signal here, so the handler is called for them by
    // hand. It needs m_CPTMonitor, which is why the tool windows are created earlier.
    const std::vector<ProjectPtr> open = m_Prjs->Projects();
    for (const ProjectPtr& prj : open) m_Prjs_OnAddProject(prj);
    if (const ProjectPtr& active = m_Prjs->ActivePrj()) m_ModelFile = active->fileName();
  }
  m_EditMode = 0;
  // Indexes the toolbar button lists, so both toolbars must have been filled by now.
  setMenuState();
  modSingleton::getLogger().Log(LogInfo, loadResString(kMsgFormStart));
  emit OnFormStart();
  // Stays set after the write below; it is cleared once a save and the following writeNodeOutputs
  // have gone through.
  g_resultInvalid = true;
  // The editor is open for its client now: a table that cannot be written
  // is shown and the editor stays.
  try {
    writeNodeOutputs();
  } catch (...) {
    modCVError::showErrInfo(std::current_exception());
  }
}

void frmMain::buildToolWindows() {
  QDockWidget* browser = dock(this, m_PrjBrowser, "dockPrjBrowser", QStringLiteral("Project Browser"),
                              Qt::LeftDockWidgetArea);
  QDockWidget* log = dock(this, m_LogMonitor, "dockLogMonitor", QStringLiteral("Log Monitor"),
                          Qt::BottomDockWidgetArea);
  QDockWidget* cpt = dock(this, m_CPTMonitor, "dockCPTMonitor", QStringLiteral("CPT Monitor"),
                          Qt::RightDockWidgetArea);
  browser->show();
  cpt->show();
  log->show();
  m_PrjBrowser->show();
  m_CPTMonitor->show();
  m_LogMonitor->show();
  sizeToolWindows(browser, cpt, log);
}

void frmMain::sizeToolWindows(QDockWidget* browser, QDockWidget* cpt, QDockWidget* log) {
  // A side dock is wide enough for its caption with the title bar's buttons,
  // and for a useful view of its content; the log shows a few lines.
  const auto width = [this](QDockWidget* d) {
    // With icons of 16 pixels and a margin of 2 the buttons take 2 * 16 + 4 * 2 + 24 = 64. A
    // caption of 100 pixels then needs 164, and kLeastSideDockWidth wins with 200 unless the
    // content's size hint is wider.
    const int buttons = 2 * style()->pixelMetric(QStyle::PM_TitleBarButtonIconSize, nullptr, d) +
                        4 * style()->pixelMetric(QStyle::PM_DockWidgetTitleMargin, nullptr, d) + 24;
    const int caption = d->fontMetrics().horizontalAdvance(d->windowTitle()) + buttons;
    return std::max({caption, d->widget()->sizeHint().width(), kLeastSideDockWidth});
  };
  resizeDocks({browser, cpt}, {width(browser), width(cpt)}, Qt::Horizontal);
  // The two extra font heights leave room beyond the text lines: a spacing of 16 and a height of
  // 15 give 16 * 6 + 15 * 2 = 126 pixels.
  const int lines = log->fontMetrics().lineSpacing() * kLogDockLines + log->fontMetrics().height() * 2;
  resizeDocks({log}, {lines}, Qt::Vertical);
}

void frmMain::initStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("m_StatusBar"));
  for (int i = 0; i < 4; ++i) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(QStringLiteral("statusPanel%1").arg(i));
    // Only the first panel has a stretch factor, so it takes the spare width.
    bar->addPermanentWidget(panel, i == 0 ? 1 : 0);
    statusPanels_.push_back(panel);
  }
}

// ---- the core's events

void frmMain::m_Prjs_OnAddProject(const ProjectPtr& prj) {
  auto* wnd = new frmProjectWnd;
  wnd->Init(m_EditMode, m_CPTMonitor, this);
  wnd->setOwner(prj);
  wnd->BuildNetwork();
  // Comes after BuildNetwork, so that a newly drawn network starts out as unmodified.
  wnd->initModified(false);
  QMdiSubWindow* sub = mdiArea_->addSubWindow(wnd);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  // Showing can trigger the activation handler of the constructor. That handler finds the project
  // through the sub-window, so it does not matter that m_PrjWnds lacks the window until the next
  // line.
  sub->showMaximized();
  m_PrjWnds.push_back(wnd);
}

void frmMain::m_Prjs_OnRemoveProject(const ProjectPtr& prj) { closeProjectWindow(prj); }

void frmMain::closeProjectWindow(const ProjectPtr& prj) {
  // An unmodified project, or any project while the structure is fixed, closes without a question.
  // If saving throws, the function is left before the window is taken off the list.
  if (prj->IsModified() && !g_isStructureFixed) {
    const std::string text = modUtility::formatMsg(loadResString(kMsgModified), {prj->name()});
    if (platform::msgBox(text, platform::vbYesNo | platform::vbExclamation, prj->name()) == platform::vbYes) {
      saveProject(prj);
      writeNodeOutputs();
      g_resultInvalid = false;
    }
  }
  // The window is found by project name, so names have to be unique among the open projects. The
  // loop ends with the first match because erase invalidates the iterator; wnd is copied out
  // before that.
  for (auto it = m_PrjWnds.begin(); it != m_PrjWnds.end(); ++it) {
    if ((*it)->PrjName() != prj->name()) continue;
    frmProjectWnd* wnd = *it;
    m_PrjWnds.erase(it);
    wnd->unloadForm();
    // Deleted once the event that closes it is done with it.
    QWidget* sub = wnd->parentWidget();
    if (sub && qobject_cast<QMdiSubWindow*>(sub)) {
      // removeSubWindow leaves the sub-window without a parent, so it has to be hidden and deleted
      // here; wnd goes with it as its child.
      mdiArea_->removeSubWindow(sub);
      sub->hide();
      sub->deleteLater();
    } else {
      wnd->hide();
      wnd->deleteLater();
    }
    return;
  }
}

void frmMain::writeNodeOutputs() {
  const ProjectPtr active = m_Prjs ? m_Prjs->ActivePrj() : nullptr;
  outputs_.writeNodeOutputs(active ? active->Network() : nullptr);
}

// ---- closing

void frmMain::closeEvent(QCloseEvent* event) {
  // Once unloaded, a further close event is accepted without asking again.
  if (unloaded_) {
    event->accept();
    return;
  }
  if (platform::msgBox(loadResString(kMsgExitQuestion), platform::vbYesNo, windowTitle().toStdString()) !=
      platform::vbYes) {
    event->ignore();
    return;
  }
  try {
    // A copy, because each delete command leads through m_Prjs_OnRemoveProject to an erase in
    // m_PrjWnds while this loop runs.
    const std::vector<frmProjectWnd*> windows = m_PrjWnds;
    for (frmProjectWnd* wnd : windows) {
      wnd->saveAllProperty();
      auto cmd = std::make_shared<clsDeleteProjectCmd>();
      cmd->SetArg(wnd->PrjName());
      if (m_Owner) m_Owner->AddCommand(cmd);
    }
  } catch (...) {
    // A project that could not be saved or closed keeps the editor open.
    modCVError::showErrInfo(std::current_exception());
    // Projects deleted before the failing one stay closed; only the remaining windows are still
    // there.
    event->ignore();
    return;
  }
  unloadForm();
  event->accept();
}

// The order matters: the end line is logged before the log monitor unloads, the position is saved
// while m_Prop is still set, and OnFormExit goes out last, when the window no longer holds the
// core. Setting unloaded_ first makes a nested call return at once.
void frmMain::unloadForm() {
  if (unloaded_) return;
  unloaded_ = true;
  modSingleton::getLogger().Log(LogInfo, loadResString(kMsgFormEnd));
  if (m_LogMonitor) m_LogMonitor->unloadForm();
  if (m_PrjBrowser) m_PrjBrowser->unloadForm();
  if (m_CPTMonitor) m_CPTMonitor->unloadForm();
  m_Progress->closeAll();
  m_Progress->follow(nullptr);
  if (m_Owner) disconnect(m_Owner, nullptr, this, nullptr);
  if (m_Prjs) disconnect(m_Prjs, nullptr, this, nullptr);
  m_Owner = nullptr;
  m_Prjs = nullptr;
  if (m_Prop) saveWindowPos();
  m_Prop = nullptr;
  emit OnFormExit();
}

// ---- the window's place, "left,top,width,height" in twips

void frmMain::restoreWindowPos() {
  m_Prop->setSection("main_form");
  const QStringList parts = QString::fromStdString(m_Prop->Value("pos_rect")).split(QLatin1Char(','));
  int rect[4] = {kDefaultLeft, kDefaultTop, kDefaultWidth, kDefaultHeight};
  // The stored place counts only as a whole. "1000,x,13000,6500" stops at the second part, and all
  // four defaults stay instead of a mix of stored and default numbers.
  if (parts.size() == 4) {
    int read[4];
    bool all = true;
    for (int i = 0; i < 4 && all; ++i) read[i] = parts[i].trimmed().toInt(&all);
    if (all) std::copy(read, read + 4, rect);
  }
  move(platform::twipsToPixels(rect[0]), platform::twipsToPixels(rect[1]));
  resize(platform::twipsToPixels(rect[2]), platform::twipsToPixels(rect[3]));
}

void frmMain::saveWindowPos() {
  // A minimised window keeps the place stored earlier.
  if (isMinimized()) return;
  // The restored rectangle, also of a maximised window; its top-left corner
  // is the frame's, as move() takes it.
  const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
  // For a frame at (100,100) whose client area starts at (108,131) the offset is (8,31). A normal
  // rectangle at (108,131) is then stored as (100,100), so the window does not creep by the
  // frame's width with each session.
  const QPoint frameOffset = geometry().topLeft() - pos();
  const QPoint topLeft = normal.topLeft() - frameOffset;
  const std::string value = std::to_string(platform::pixelsToTwips(topLeft.x())) + "," +
                            std::to_string(platform::pixelsToTwips(topLeft.y())) + "," +
                            std::to_string(platform::pixelsToTwips(normal.width())) + "," +
                            std::to_string(platform::pixelsToTwips(normal.height()));
  // The section is selected again because the property object is shared, and its current section
  // may have changed since restoreWindowPos.
  m_Prop->setSection("main_form");
  m_Prop->setValue("pos_rect", value);
}

}  // namespace cvmodule
