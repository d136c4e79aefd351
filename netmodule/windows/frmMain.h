#pragma once
// The frame window of the network editor: an MDI area holding one network
// window per open project, a menu bar, the basic and edit toolbars, a
// status bar of four empty panels, and three docked tool windows (project
// browser, log monitor, CPT monitor).  It follows the module core: the
// system object's command events (hourglass and progress window) and the
// project manager's add and remove events (network windows open and close,
// with a save question).  Opened for a workbench node, it also writes the
// node's output tables from the network the user keeps.
//
// The caller sets Owner and the node's paths, calls load() and shows it.
// Closing asks whether to end the editor and deletes every project; the
// window is deleted once closed.
#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "netmodule/commands/clsICommand.h"
#include "netmodule/commands/clsProject.h"
#include "netmodule/windows/NodeOutputs.h"

class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace cvmodule {

class clsPrjManager;
class clsProperty;
class clsSystem;
class CommandProgress;
class frmCPTMonitor;
class frmLogMonitor;
class frmPrjBrowser;
class frmProgressBar;
class frmProjectWnd;

class frmMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit frmMain(QWidget* parent = nullptr);
  ~frmMain() override;

  // The core application object; its project manager is followed too.
  void setOwner(clsSystem* owner);
  // The summary output table; its CSV twin changes only the ".qdt" extension.
  void setOutFile(const std::string& path) { outputs_.setOutFile(path); }
  void setCptFile(const std::string& path) { outputs_.setCptFile(path); }
  void setInputQDTFile(const std::string& path) { outputs_.setInputQDTFile(path); }
  const std::string& inputQDTFile() const { return outputs_.inputQDTFile(); }
  void setPropertyfile(const std::string& path) { outputs_.setPropertyfile(path); }
  const std::string& propertyfile() const { return outputs_.propertyfile(); }
  std::string InputCSVFile() { return outputs_.InputCSVFile(); }
  const NodeOutputs& outputs() const { return outputs_; }

  // The load sequence: texts, position, tool windows, bars, the network
  // windows of the projects already open, menu state, the start line in the
  // log, OnFormStart, then the node's output tables.
  void load();

  const std::vector<frmProjectWnd*>& projectWindows() const { return m_PrjWnds; }
  int32_t EditMode() const { return m_EditMode; }
  const std::string& ModelFile() const { return m_ModelFile; }
  frmPrjBrowser* prjBrowser() const { return m_PrjBrowser; }
  frmLogMonitor* logMonitor() const { return m_LogMonitor; }
  frmCPTMonitor* cptMonitor() const { return m_CPTMonitor; }
  // The progress window of the running command, or null.
  frmProgressBar* progressBar() const;
  // Toolbar buttons by 0-based index (separators included).
  QAction* basicButton(int index) const { return m_tbBasicButtons.at(index); }
  QAction* editButton(int index) const { return m_tbEditButtons.at(index); }

  // The toolbars' click events with the 0-based index of the button.
  void m_tbBasic_TBClick(int index);
  void m_tbEdit_TBClick(int index);

 signals:
  void OnFormStart();
  void OnFormExit();

 protected:
  // Asks string 1134; on Yes deletes every project (each with its save
  // question) and unloads.
  void closeEvent(QCloseEvent* event) override;

 private:
  // Building the frame.
  void buildMenus();
  void initBasicToolbar();
  void initEditToolbar();
  void initStatusBar();
  void buildToolWindows();
  void sizeToolWindows(QDockWidget* browser, QDockWidget* cpt, QDockWidget* log);
  QAction* menuItem(QMenu* menu, const char* name, const QString& text);

  // The core's events.
  void m_Prjs_OnAddProject(const ProjectPtr& prj);
  void m_Prjs_OnRemoveProject(const ProjectPtr& prj);

  // Operations of the commands.
  // Hands the command to the core's queue, which runs it at once.
  void queueCommand(const CommandPtr& cmd) const;
  ProjectPtr getActiveProject() const;
  frmProjectWnd* windowOf(const ProjectPtr& prj) const;
  void saveProject(const ProjectPtr& prj);
  // A table row that does not sum to 1 would make the saved file unreadable:
  // the user has such tables normalised (true) or cancels the save (false).
  bool normaliseBeforeSave(const ProjectPtr& prj);
  void saveProjectAs(const ProjectPtr& prj);
  void setEditMode(int32_t mode);
  void closeProjectWindow(const ProjectPtr& prj);
  void writeNodeOutputs();
  void setMenuState();
  void restoreWindowPos();
  void saveWindowPos();
  void unloadForm();

  // File commands.
  void mnuFileNew_Click();
  void mnuFileOpen_Click();
  void mnuFileSave_Click();
  void mnuFileSaveAs_Click();
  void mnuFilePrint_Click();
  void mnuFileExit_Click();

  // The other menus' commands.
  void connectCommands();
  // The action on the active project's network window (103 without an
  // active project, nothing without its window).
  void onActiveWindow(void (frmProjectWnd::*action)());
  void mnuEditAddNode_Click();
  void mnuEditRemoveNode_Click();
  void mnuEditAddLink_Click();
  void mnuEditRemoveLink_Click();
  // The link or unlink dialog, then a connect or disconnect command.
  void linkNodes(bool connectThem);
  void mnuView_Show();
  void mnuViewToolbar_Click();
  void mnuViewStatusBar_Click();
  void toggleToolWindow(QWidget* window, const char* item);
  void mnuViewStateMonitor_Click();
  void mnuPropagationClear_Click();
  void mnuPropagationExecute_Click();
  void mnuToolsOptions_Click();
  void showHelp(bool index);
  void mnuHelpAbout_Click();

  clsSystem* m_Owner = nullptr;
  clsPrjManager* m_Prjs = nullptr;
  clsProperty* m_Prop = nullptr;
  std::vector<frmProjectWnd*> m_PrjWnds;
  frmPrjBrowser* m_PrjBrowser = nullptr;
  frmLogMonitor* m_LogMonitor = nullptr;
  frmCPTMonitor* m_CPTMonitor = nullptr;
  // One progress window per running command; a command run from inside
  // another gets its own, and the outer one comes back after it.
  std::unique_ptr<CommandProgress> m_Progress;
  QMdiArea* mdiArea_ = nullptr;
  QToolBar* m_tbBasic = nullptr;
  QToolBar* m_tbEdit = nullptr;
  std::vector<QAction*> m_tbBasicButtons;
  std::vector<QAction*> m_tbEditButtons;
  std::vector<QLabel*> statusPanels_;
  int32_t m_EditMode = 0;
  std::string m_ModelFile;
  NodeOutputs outputs_;
  bool loaded_ = false;
  bool unloaded_ = false;
  bool viewMenuShown_ = false;
};

}  // namespace cvmodule
