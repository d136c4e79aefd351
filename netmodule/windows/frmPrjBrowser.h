#pragma once
// The project browser tool window: a tree of the open projects, their nodes
// and each node's states, with the current belief of every state, the
// evidence state in bold blue and the most probable state on a light orange
// background.  It follows the project manager's events and never polls.
// Clicking a node selects it in its project's network window; double-clicking
// a state sets, moves or clears the evidence; a right click on a project
// offers expanding or collapsing it whole.
//
// Every item carries its kind ("PRJ", "NODE", "STATE") and its project,
// node and state names as item data; look-ups compare those names, so names
// holding "\" work.  Labels are not edited in place.
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "netmodule/commands/clsProject.h"

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace cvmodule {

class clsPrjManager;
class frmProjectWnd;

class frmPrjBrowser : public QWidget {
  Q_OBJECT
 public:
  // Item data roles (column 0).
  enum Role {
    TagRole = 0x0100,  // Qt::UserRole: "PRJ", "NODE" or "STATE"
    ProjectRole,
    NodeRole,
    StateRole,
    ImageRole,  // "prj_close16", "prj_open16", "node16", "state16"
  };

  explicit frmPrjBrowser(QWidget* parent = nullptr);
  ~frmPrjBrowser() override;

  // Binds the manager and the network windows, reads the settings and adds
  // every open project; from then on the manager's events are followed.
  void Init(clsPrjManager* manager, const std::vector<frmProjectWnd*>* windows);
  // Re-reads the layout and precision and refreshes the project's states.
  void UpdateFormat(const ProjectPtr& prj);
  // Saves the layout unless minimised and lets go of the bindings; once.
  void unloadForm();

  QTreeWidget* tree() const { return tvwPrj; }
  QMenu* menu() const { return mnuPrj; }
  // Items by names; null when absent.
  QTreeWidgetItem* projectItem(const std::string& prj) const;
  QTreeWidgetItem* nodeItem(const std::string& prj, const std::string& node) const;
  // The key of an item: project, project\node or project\node\state.
  static QString key(const QTreeWidgetItem* item);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void readSettings();
  void layoutTree();
  void addProject(const ProjectPtr& prj);
  void addNode(const std::string& prj, const NodePtr& node);
  // A node's item with its state items, not yet in the tree.
  QTreeWidgetItem* makeNodeItem(const std::string& prj, const NodePtr& node);
  void refreshStates(const std::string& prj, const std::string& node);
  void refreshItem(QTreeWidgetItem* item, const NodePtr& node);
  void refreshProject(const ProjectPtr& prj);
  void placeSorted(QTreeWidgetItem* project);

  // The manager's events.
  void m_Owner_OnAddProject(const ProjectPtr& prj);
  void m_Owner_OnRemoveProject(const ProjectPtr& prj);
  void m_Owner_OnAddNode(const ProjectPtr& prj, const NodePtr& node);
  void m_Owner_OnRemoveNode(const ProjectPtr& prj, const NodePtr& node);
  void m_Owner_OnRenameProject(const std::string& oldName, const std::string& newName);
  void m_Owner_OnRenameNode(const ProjectPtr& prj, const std::string& oldName, const std::string& newName);
  void m_Owner_OnUpdateNodeState(const ProjectPtr& prj, const NodePtr& node);
  void m_Owner_OnSetEvidence(const ProjectPtr& prj, const NodePtr& node);
  void m_Owner_OnInference(const ProjectPtr& prj);

  // The user's actions.
  void tvwPrj_NodeClick(QTreeWidgetItem* item);
  void tvwPrj_DblClick();
  void setProjectExpanded(bool expanded);
  void tvwPrj_Expand(QTreeWidgetItem* item, bool expanded);

  QTreeWidget* tvwPrj = nullptr;
  QMenu* mnuPrj = nullptr;
  QPointer<clsPrjManager> m_Owner;
  const std::vector<frmProjectWnd*>* m_PrjWnds = nullptr;
  int precision_ = 4;
  QTreeWidgetItem* m_lastItem = nullptr;
  bool unloaded_ = false;
};

}  // namespace cvmodule
