#pragma once
// What the node model needs of the flow window that shows a project.  The
// flow window (PrjFlow) implements it; the model never depends on widgets.
#include <string>

class qelNode;

class NodeFlowWindow {
 public:
  virtual ~NodeFlowWindow() = default;
  // Work folder of the window ("/" form).
  virtual std::string getWorkPath() const = 0;
  // The window's edited flag (EditFLG).
  virtual void setEditFLG(bool edited) = 0;
  // Renames the project shown (a module's sub-project follows its caption).
  virtual void setPrjName(const std::string& name) = 0;
  // Redraws every arrow of the flow.
  virtual void reCreateAllArrow() = 0;
  // The node of the window's project by key (the empty node when none).
  virtual qelNode* getQelNode(int key) = 0;
  // Closes the script editor window bound to the node.
  virtual void destory_editwin_by_vnode(qelNode* node) = 0;
  // Refreshes the result mark and comment of the icon with that key.
  virtual void HasResult(int key, bool hasResult, const std::string& comment) = 0;
  // Redraws the icon picture of the node.
  virtual void setIconPicture(qelNode* node) = 0;
  // The module node that owns the project shown; nullptr for a top-level project.
  virtual qelNode* getModuleNode() const = 0;
  // Project folder of the window ("/" form); "" until the project is saved.
  virtual std::string getPrjPath() const { return ""; }
  // The module output node of the project shown (a module's sub-project);
  // nullptr when it has none.
  virtual qelNode* getModuleOutputNode() const { return nullptr; }
  // The module input node of the project shown; nullptr when it has none.
  virtual qelNode* getModuleInputNode() const { return nullptr; }
  // Forgets the results of the project's non-data nodes (ClearResultProj).
  virtual void clearResultProj(bool reserveStartIcons) { (void)reserveStartIcons; }
  // The current position of the node's icon; left unchanged when the window
  // shows no icon for it.
  virtual void getIconPosition(const qelNode& node, float& x, float& y) {
    (void)node;
    (void)x;
    (void)y;
  }
  // Project name and folder as the save uses them.
  virtual std::string getPrjName() const { return ""; }
  virtual void setPrjPath(const std::string& path) { (void)path; }
  // Writes the project as it stands, results included, into a new folder laid
  // out as a saved project folder; the project's own folders are left as they
  // are.  False when the copy is not whole.
  virtual bool saveCopyTo(const std::string& folder) {
    (void)folder;
    return false;
  }
};
