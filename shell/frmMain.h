#pragma once
// The workbench's one top-level window: a multiple-document frame whose
// child windows are the project flow windows, framed by the docked message
// window and object browser, two toolbars and a status bar (DockingFrame.h).
// It owns the main menu bar, three timers, the saved window placement, the
// help commands and the close sequence of the whole program.  Its commands
// are forwarded to the active flow window (FlowWindowCommands.h).
#include <QMainWindow>
#include <QPointer>
#include <map>
#include <string>

#include "framework/gui/PrgrssForm.h"
#include "system/AutoSave.h"

class PrjFlow;
class QAction;
class QMdiArea;
class QMenu;
class QTimer;

class frmMain : public QMainWindow {
 public:
  // Records the creation time, resets the icon clipboard folder, hides the
  // manual items in the optimisation edition, and loads the placement.
  explicit frmMain(QWidget* parent = nullptr);
  ~frmMain() override;

  // The flow window menu and toolbar commands act on (see the .cpp).
  PrjFlow* getActiveEditProjectFlow();
  // The active child window taken as a flow window.
  PrjFlow* getActiveEditWindow();
  bool uwagakiSaveActiveWindow(bool showMessage);
  PrjFlow* openProject(const std::string& prjName, const std::string& keyName);
  void prtHelp(long context, bool onFront);
  void prtHelpByHelpFile(const std::string& helpFile, int16_t context, bool inFront);
  float getCreateTimeSec() const { return createTimeSec_; }
  void setAutoSaveTimer();
  // Closes the window without the question of its own close command (the
  // exit item after its question, the automation classes).  QWidget::close
  // stands for the window's close command.
  void closeFromCode();
  // The deferred batch start: Timer2 fires once after 30 ms.
  void startPendingBatch();

  // The application's help file ("" for none).
  void setHelpFile(const std::string& path) { helpFile_ = path; }
  const std::string& helpFile() const { return helpFile_; }

  // Menu items and click handlers.
  void mnuProjNew_Click();
  void mnuProjOpen_Click();
  void mnuProjSave_Click();
  void mnuProjSaveAs_Click();
  void mnuProjImport_Click();
  void mnuProjExport_Click();
  void mnuProjClear_Click();
  void mnuProjQuit_Click();
  void mnuFileExit_Click();
  void mnuEditExpr_Click();
  void mnuEditFun_Click();
  void mnuEditZeltoModel_Click();
  void mnuEditTableData_Click();
  void mnuEditZeltoData_Click();
  void mnuEditProperty_Click();
  void mnuViewToolbar_Click();
  void mnuViewStatusBar_Click();
  void mnuWindowDefault_Click();
  void mnuWindowCascade_Click();
  void mnuWindowTileHorizontal_Click();
  void mnuWindowTileVertical_Click();
  void mnuWindowArrangeIcons_Click();
  void mnuHelpContents_Click();
  void mnuHelpSearchForHelpOn_Click();
  void mnuHelpManual_Click();
  void mnuHelpTour_Click();
  void mnuHelpAbout_Click();
  // What greys out when the two menus open.
  void munProj_Click();
  void mnuEdit_Click();

  // The timers' ticks (tests call them in place of waiting).
  void Timer1_Timer();
  void Timer2_Timer();
  void Timer3_Timer();

  // A menu item by its control name ("mnuProjNew", ...), nullptr when unknown.
  QAction* menuItem(const std::string& name) const;
  QMdiArea* mdiArea() const { return mdi_; }
  void adoptFlowWindow(QWidget* window);
  // The window is no child window any more (its flow left the table).
  void releaseFlowWindow(QWidget* window);

  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;
  QTimer* Timer3 = nullptr;
  QMenu* munProj = nullptr;
  QMenu* mnuEdit = nullptr;
  QMenu* mnuView = nullptr;
  QMenu* mnuWindow = nullptr;
  QMenu* mnuHelp = nullptr;

  // Settings of the placement, in twips, when missing.
  static constexpr int kDefaultPlacement[4] = {1000, 1000, 6500, 6500};

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenus();
  QAction* addItem(QMenu* menu, const char* name, const QString& caption,
                   void (frmMain::*handler)());
  void loadPlacement();
  void savePlacement();
  void createIconAtStart(const std::string& kind);
  void openPdf(const std::string& file, const std::string& missingText);
  void showHelpMenu(int command);
  void showHelpTopic(const std::string& helpFile, long context, bool inFront);
  void fillWindowList();
  void tileChildren(bool oneAboveTheOther);
  void closeSequence();
  static PrgrssForm* runShown();
  void unloadWindow();
  void terminate();

  QMdiArea* mdi_ = nullptr;
  std::map<std::string, QAction*> items_;
  std::string helpFile_;
  float createTimeSec_ = 0;
  bool helpWindowTopmost_ = false;  // a help viewer waits for Timer3
  bool closingFromCode_ = false;
  bool closed_ = false;
  QTimer* closeWhenIdle_ = nullptr;  // an end asked for while a call waits or a run shows
  static shell::AutoSaveCounter& autoSave();
};

namespace Module1 {
// The process-wide windows the start-up creates; nullptr before and after.
inline QPointer<frmMain> mainForm;
inline QPointer<PrgrssForm> progressWindow;
inline QPointer<QWidget> objectBrowser;
}  // namespace Module1

namespace shell {
// Makes the flow window a child window of the main window (when there is one).
void adoptFlowWindow(QWidget* window);
}  // namespace shell
