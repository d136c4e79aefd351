#pragma once
// The project side of a flow window: the project it edits, its work folder
// and project folder, and the lifecycle (new, open, load, save, save as,
// close, clear, auto-save, last project) with the path routines of its
// sub-project windows.  Plain C++: the window (PrjFlow) derives from it and
// overrides the members that touch the canvas, icons and dialogs.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/NodeFlowWindow.h"
#include "model/SavedTables.h"

class qelNode;
class qelProject;

class ProjectFlow : public NodeFlowWindow {
 public:
  ProjectFlow();
  ~ProjectFlow() override;
  ProjectFlow(const ProjectFlow&) = delete;
  ProjectFlow& operator=(const ProjectFlow&) = delete;

  // The project was changed since the last save.
  bool EditFLG = false;
  // Module input and output nodes of a sub-project; nullptr at top level.
  qelNode* input_from_outside = nullptr;
  qelNode* output_to_outside = nullptr;
  // Close the window without the save question.
  bool closeWithOutSave = false;

  // The node's saved tables that the project folder lost or holds empty
  // (none for a node without a result), its renumbered files by their
  // stored names.
  std::vector<savedtables::LostTable> lostTablesOf(const qelNode& node) const;

  // ---- NodeFlowWindow
  std::string getWorkPath() const override { return m_workPath; }
  void setEditFLG(bool edited) override { EditFLG = edited; }
  void setPrjName(const std::string& name) override;
  void reCreateAllArrow() override {}
  qelNode* getQelNode(int key) override;
  void destory_editwin_by_vnode(qelNode*) override {}
  void HasResult(int, bool, const std::string&) override {}
  void setIconPicture(qelNode*) override {}
  qelNode* getModuleNode() const override { return m_moduleNode; }
  void setModuleNode(qelNode* node);
  std::string getPrjPath() const override { return m_prjPath; }
  qelNode* getModuleOutputNode() const override { return output_to_outside; }
  qelNode* getModuleInputNode() const override { return input_from_outside; }
  void clearResultProj(bool reserveStartIcons) override;
  std::string getPrjName() const override { return m_projectName; }
  void setPrjPath(const std::string& projectPath) override;
  bool saveCopyTo(const std::string& folder) override;

  // ---- project state
  void setWorkPath(const std::string& path);
  void setProjectName(const std::string& name);
  const std::string& getProjectName() const { return m_projectName; }
  qelProject* getProject() const { return m_project.get(); }
  int getNumOfQelNode() const;

  // ---- lifecycle
  void mnuPrjFlowNew();
  bool mnuPrjFlowOpen(const std::string& projName);
  bool mnuPrjFlowLoad(const std::string& captionName, const std::string& projectPath, qelNode* moduleNode);
  void loadAllProjectIcon();
  bool mnuPrjFlowSaveCommon(bool showMessage);
  bool CommonFunc_uwagakiSave(bool showMessage);
  bool mnuPrjFlowSave(bool showMessage);
  bool mnuPrjFlowSaveCore();
  bool mnuPrjFlowSaveAs();
  void mnuPrjFlowClear();
  void mnuPrjFlowClearResult();
  void doAutoSaveProject();
  void startAutoSaveTimer1() {}
  void saveLastProject();
  void loadLastProject();
  // "/Work_<seconds since midnight>" under the user root, not yet used by any
  // folder or file (not created).
  static std::string makeUniqWorkPath();
  // The close question of the window (unload mode 0: closed by the user from
  // the window).  True when the close is cancelled; otherwise the window is
  // torn down.
  bool queryUnload(int unloadMode);
  void tearDown();

  // ---- sub-project paths
  void renamePrjWholePath(ProjectFlow& parent, qelNode& nd);
  void rewriteModuleFullPath(const std::string& parentWorkPath, const std::string& parentProjPath);
  void rewritePathName(const std::string& rootWorkPath, const std::string& rootPrjPath);
  void reNumbering(int16_t oldKey, int16_t newKey);
  // The open windows that edit module nodes of this window.
  void getSubProject(int& nSubPrj, std::vector<ProjectFlow*>& subPrj) const;
  // The sub-project window held by a module node of this project, if any.
  static ProjectFlow* subProjectOf(const qelNode& node);
  // The window that holds a module node's sub-project from now on.
  ProjectFlow* adoptSubProject(qelNode& node, std::unique_ptr<ProjectFlow> window);
  // A new hidden sub-project window for a module node, working in the node's
  // .module folder, loaded from source under the given caption.  The load
  // binds a fresh matching; the node keeps its own.
  ProjectFlow* loadHiddenSubProject(qelNode& node, const std::string& caption, const std::string& source);
  // A module input or output node of this window becomes its
  // input_from_outside or output_to_outside and hands its names to the I/O
  // matching of the module node that owns the sub-project, if any.
  void takeModuleIONode(qelNode& node, qelNode* moduleNode);
  // Loads a module node's sub-project from its folder in this project folder
  // into a new hidden window, caption without ".pr0", and gives the node the
  // results of the sub-project's output node; true when there is one.
  bool loadModuleSubProject(qelNode& node);

  // ---- folder routines
  void pickUpQdtFileFromPrjToWork();
  void savePrjDir();
  static int checkAtrFile(const std::string& pname, const std::string& fname);
  static int checkInfoFile(const std::string& pname, const std::string& fname);

  // ---- window side (the canvas overrides these)
  virtual void loadProjectIcon() {}
  virtual bool isWindowVisible() const { return m_visible; }
  virtual void setWindowVisible(bool visible) { m_visible = visible; }
  virtual void setCaption(const std::string& caption) { (void)caption; }
  // Canvas colours, arrow sizes and reporting marks back to the settings.
  virtual void resetCanvas() {}
  // Closes the module windows opened from this flow without saving.
  virtual void clearWindow() {}
  virtual void closeEditorWindows() {}
  virtual void hideIconIOInfo() {}
  // Unloads every icon and arrow and puts the canvas back to its origin.
  virtual void clearCanvas() {}
  virtual void disconnectDataViews() {}
  // The folder-and-name dialog of the save as; false when cancelled.
  virtual bool askProjectPath(const std::string& message, const std::string& defaultName,
                              std::string& folder, std::string& name);
  // The memos of the canvas, written to and read from the work folder.
  virtual void saveMemos() {}
  virtual void saveMemosTo(const std::string& folder) { (void)folder; }
  virtual void readMemos() {}
  // A new hidden window for a module node's sub-project.
  virtual std::unique_ptr<ProjectFlow> createSubProjectWindow();
  // The open window that edits the module node, if any.
  virtual ProjectFlow* findModuleWindow(qelNode& moduleNode) {
    (void)moduleNode;
    return nullptr;
  }
  // The window leaves the table of open projects.
  virtual void leaveOpenProjectTable() {}

 protected:
  void storeIconPositions();
  void clearWorkFolder();
  void bindNodesToFlow();
  bool isTopLevel() const { return getModuleNode() == nullptr; }
  bool isInternalBatchProject() const;

 private:
  bool loadNestedModules(qelNode* moduleNode);
  // The nodes whose results' tables the project folder lost or holds empty,
  // each with those tables; told in one line a node when the project opens.
  std::vector<std::pair<qelNode*, std::vector<savedtables::LostTable>>> nodesWithLostTables();
  // Each node's tables as the opening found them: a result whose table is
  // gone forgets its path at the first look, and the loss is still named.
  void noteTablesAtOpening();
  void tellLostTables(const std::vector<std::pair<qelNode*, std::vector<savedtables::LostTable>>>& lost);
  // Before a save: such a node keeps no result, and its placeholders go.
  void dropResultsWithLostTables();
  void tearDownAsSubProject();
  void takeParentResults(qelNode& node);
  void releaseSubProjects();

  std::unique_ptr<qelProject> m_project;
  std::map<const qelNode*, std::vector<std::string>> m_tablesAtOpening;
  std::string m_projectName;
  std::string m_workPath;
  std::string m_prjPath;
  qelNode* m_moduleNode = nullptr;
  bool m_visible = true;
  std::vector<std::unique_ptr<ProjectFlow>> m_subWindows;
};

// The steps of a save between which a test may stop the process.
std::function<void(const char* step)>& projectSaveStepHook();
