#pragma once
// The network window of one open project, a child of the main window's MDI
// area whose whole inner area is the diagram control.  It draws the
// project's network (nodes as shapes labelled with their names, links as
// arrows from parent to child), follows the project's events, keeps the
// diagram's borders and size as network attributes ("graph_*") so that they
// travel in the network file, applies the look settings of the sections
// "prjwnd", "node" and "link", and offers the main window rearranging,
// printing, state monitors, saving support and the CPT updates.  Its
// interaction (mouse, keys, pop-up commands, selection, state monitors and
// the property dialogs) turns the user's edits into queued commands.
//
// Node shapes have the keys "Node0", "Node1", ... (never reused while the
// window lives) and the node's name as text; shapes and network nodes are
// matched by name (the diagram keeps an index of its texts).
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "netmodule/commands/clsICommand.h"
#include "netmodule/commands/clsProject.h"

class Graph_Corvane;
namespace cvapi {
class CNetwork;
}
class QMdiSubWindow;

namespace cvmodule {

class clsProperty;
class frmCPTMonitor;
class frmMain;
class frmPrjWndMenu;
class frmStateMon;

class frmProjectWnd : public QWidget {
  Q_OBJECT
 public:
  explicit frmProjectWnd(QWidget* parent = nullptr);
  // Unloads the window when that has not happened yet.
  ~frmProjectWnd() override;

  // Stores the edit mode, the CPT monitor and the main window; called before
  // the window is loaded.
  void Init(int32_t editMode, frmCPTMonitor* cptMonitor, frmMain* mainWnd);
  // Binds the project whose events the window follows.
  void setOwner(const ProjectPtr& prj);
  const ProjectPtr& Owner() const { return m_Owner; }
  // The project's name ("" without one).
  std::string PrjName() const;
  // Ignored while the network's structure is fixed.
  void setEditMode(int32_t mode);
  int32_t EditMode() const { return m_EditMode; }
  // Left and top of the window's outer rectangle in screen pixels.
  int32_t posX() const;
  int32_t posY() const;

  // The load sequence (pop-up menus, settings, selection, caption, active
  // project, menu entries by g_isStructureFixed); runs once, at the latest
  // when the diagram is first built or the window first shown.
  void load();
  // The unload sequence: state monitors closed, layout saved when not
  // minimised, active project cleared, references dropped.  Runs once.
  void unloadForm();

  // Each network node's state monitor updated, shown or closed.
  void UpdateAllStateMonitor();
  void ShowAllStateMonitor();
  void DeleteAllStateMonitor();
  // Copies every shape's position into its network node.
  void setNodePosALL();
  // Writes the diagram's borders and size into the network's attributes.
  void saveGraphCoordinate();
  // saveGraphCoordinate, setNodePosALL, and the project marked modified
  // when the user changed the diagram.
  void saveAllProperty();
  // The diagram's changed flag and the project's modified flag become flag.
  void initModified(bool flag);
  // Selects that node alone (a table too large to show stays unselected).
  void SelectNodeIcon(const std::string& nodeName);
  // Draws the network: saved borders when the attributes hold valid ones,
  // else the circular arrangement.
  void BuildNetwork();
  void PrintGraph();
  // Rearranging; each marks the project modified.  The hierarchical one
  // refuses a network with a directed cycle (message, nothing moves).
  void ReposCircular();
  void ReposLinear();
  void ReposFree();
  // Relearn the tables from the workbench's input table: from complete data,
  // or by EM through the EM dialog.  UpdateCPT passes its failure to the
  // caller; UpdateEM shows its own.
  void UpdateCPT();
  void UpdateEM();
  // Any pair may be linked.
  void isConnectNodeOK(const NodePtr& from, const NodePtr& to, bool& ok);

  Graph_Corvane* graph() const { return Graph_Corvane1; }
  frmPrjWndMenu* menu() const { return m_Menu; }
  const std::vector<NodePtr>& selection() const { return m_selection; }

  // Shape lookups: the key of the first shape named name ("" for none), and
  // the network node named as the shape (null for none).
  QString findNodeKey(const std::string& name) const;
  NodePtr getNodeByKey(const QString& key) const;

  // State monitors by shape key; opening one that is open reopens it at the
  // node's place.
  void showStateMonitor(const QString& key);
  void updateStateMonitor(const QString& key);
  void deleteStateMonitor(const QString& key);
  frmStateMon* stateMonitor(const QString& key) const;

  // The node dialog of the shape's node; its OK queues the property and
  // state commands and renames the shape.
  void showNodeDialog(const QString& key);
  // The project dialog with the network's criterion values; its OK queues
  // the project's property command.
  void showProjectDialog();
  // The project dialog's information: the criterion, the model quality and
  // each node's criterion value, on CR LF separated lines.
  static std::string projectInfo(cvapi::CNetwork& network);

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  // Diagram shapes.
  void addNodeShape(const NodePtr& node);
  void addLinkShape(const NodePtr& from, const NodePtr& to);
  void removeLinkShape(const NodePtr& from, const NodePtr& to);
  void removeNodeShape(const NodePtr& node);
  void storeNodePosition(const NodePtr& node);
  // The action on the shape key of each network node that has a shape.
  void forEachNodeKey(void (frmProjectWnd::*action)(const QString&));

  bool loadGraphCoordinate();
  // True when the nodes stand at more than one place.
  static bool hasPlaces(const std::vector<NodePtr>& nodes);
  // Applies one settings section ("prjwnd", "node" or "link").
  void applySettings(const std::string& section);
  void applyStructureFixed();
  void attachToSubWindow(QMdiSubWindow* sub);

  // Selection and the CPT monitor.
  void clearSelection();
  void addToSelection(const NodePtr& node);
  bool checkCPTSize(const NodePtr& node) const;

  // The project's events.
  void m_Owner_OnRename(const std::string& oldName, const std::string& newName);
  void m_Owner_OnAddNode(const NodePtr& node);
  void m_Owner_OnRemoveNode(const NodePtr& node);
  void m_Owner_OnConnectNodes(const NodePtr& from, const NodePtr& to);
  void m_Owner_OnDisconnectNodes(const NodePtr& from, const NodePtr& to);
  void m_Owner_OnUpdateNodeProperty(const NodePtr& node);

  // The diagram's events.
  void connectGraph();
  void GraphMouseDown(int button, int shift, double x, double y, int hitKind, const QString& key);
  void GraphMouseMove(int button, int shift, double x, double y);
  void GraphMouseUp(int button, int shift, double x, double y, int hitKind, const QString& key);
  void GraphDblClick();
  void GraphKeyDown(const QStringList& selectedNames, int keyCode, int shift);
  void LinkRequest(const QString& fromKey, const QString& toKey);

  // The pop-up menus' events.
  void connectMenu();
  // The link dialog; its OK queues a connect command.
  void showConnectDialog();
  // An add-node command at the last pressed point, the command choosing the name.
  void addNodeAtClick();
  void queueCommand(const CommandPtr& cmd) const;
  // The shape's network node; a shape naming none fails ("Object required").
  NodePtr requireNode(const QString& key) const;
  // A message at level 2: an exclamation box, also written to the log.
  static void reportWarning(const std::string& text);

  ProjectPtr m_Owner;
  frmPrjWndMenu* m_Menu = nullptr;
  clsProperty* m_Prop = nullptr;
  frmCPTMonitor* m_cptMonitor = nullptr;
  frmMain* m_mainWnd = nullptr;
  Graph_Corvane* Graph_Corvane1 = nullptr;
  int32_t m_EditMode = 0;
  std::vector<NodePtr> m_selection;
  std::map<QString, QPointer<frmStateMon>> m_stateMonitors;
  int32_t m_nodeCounter = 0;
  QString m_lastKey;
  QString m_lastHitKind;
  int32_t m_clickX = 0, m_clickY = 0;
  QPointer<QMdiSubWindow> sub_;
  bool loaded_ = false;
  bool unloaded_ = false;
  bool active_ = false;
};

}  // namespace cvmodule
