// The network window's interaction: what a press, move, release, double
// click or key in the diagram does, the commands behind the pop-up menus,
// the node selection that feeds the CPT monitor, the per-node state monitors
// and the node and project property dialogs.  Every change of the network is
// a queued command; the diagram follows through the project's events, so
// these handlers draw a link only after a link drawn with the mouse.
#include <QMenu>
#include <algorithm>
#include <cmath>
#include <optional>

#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/NodeCollection.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/commands/clsNodeCmds.h"
#include "netmodule/commands/clsPropertyCmds.h"
#include "netmodule/commands/clsSetNodeStateCmd.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "netmodule/windows/Graph_Corvane.h"
#include "netmodule/windows/frmCPTMonitor.h"
#include "netmodule/windows/frmMain.h"
#include "netmodule/windows/frmConnectNodesDlg.h"
#include "netmodule/windows/frmNodeDlg.h"
#include "netmodule/windows/frmProjectDlg.h"
#include "netmodule/windows/frmPrjWndMenu.h"
#include "netmodule/windows/frmProjectWnd.h"
#include "netmodule/windows/frmStateMon.h"
#include "platform/MsgBox.h"
#include "platform/automation/Object.h"

namespace cvmodule {
namespace {

constexpr const char* kTooLargeText = "リンク数または状態数が大きすぎます";
constexpr int kMsgLinkExists = 1132;  // "指定したリンクは既に存在しています"
constexpr const char* kDeleteQuestion = "選択されたノードを全て削除しますがよろしいですか?";
// Compared in double by checkCPTSize, as the product of the parents' state counts can outgrow an
// integer.
constexpr double kMaxCptCells = 350000;
// The Windows virtual-key code of Delete, not Qt's key constant.
constexpr int kDeleteKey = 46;

// Buttons (left 1, right 2, middle 4) and Shift/Ctrl/Alt bits (1, 2, 4) of
// the diagram's events.
constexpr int kRightButton = 2;
constexpr int kMiddleButton = 4;
// Left 1 plus right 2. GraphMouseMove compares for equality, so exactly these two buttons must be
// held.
constexpr int kLeftAndRight = 3;
constexpr int kShift = 1;
// The sum 1 + 2 + 4, used as a mask: one of the three keys is enough.
constexpr int kShiftCtrlAlt = 7;

using modCVError::guarded;

// Looks in one direction only, from parent to child; LinkRequest calls it both ways round.
bool hasChildNamed(cvapi::CNode& node, const std::string& name) {
  std::shared_ptr<cvapi::CNodeCollection> children;
  checkHr(node.get_Children(&children));
  for (const NodePtr& child : toolbox::nodesOf(*children))
    if (toolbox::nameOf(*child) == name) return true;
  return false;
}

}  // namespace

// Runs in the constructor, before load, so the handlers can be reached while m_Menu is still null.
void frmProjectWnd::connectGraph() {
  Graph_Corvane* g = Graph_Corvane1;
  connect(g, &Graph_Corvane::GraphMouseDown, this, &frmProjectWnd::GraphMouseDown);
  connect(g, &Graph_Corvane::GraphMouseMove, this, &frmProjectWnd::GraphMouseMove);
  connect(g, &Graph_Corvane::GraphMouseUp, this, &frmProjectWnd::GraphMouseUp);
  connect(g, &Graph_Corvane::GraphDblClick, this, &frmProjectWnd::GraphDblClick);
  connect(g, &Graph_Corvane::GraphKeyDown, this, &frmProjectWnd::GraphKeyDown);
  connect(g, &Graph_Corvane::LinkRequest, this, &frmProjectWnd::LinkRequest);
}

// For handlers that cannot go on without a node: the exception ends them before they queue a
// command or open a window.
NodePtr frmProjectWnd::requireNode(const QString& key) const {
  NodePtr node = getNodeByKey(key);
  if (!node) throw automation::Error(automation::kObjectRequired, "Object required");
  return node;
}

// ---- the diagram's events

void frmProjectWnd::GraphMouseDown(int button, int shift, double x, double y, int hitKind, const QString& key) {
  // The press is recorded before anything else because later steps depend on it: GraphDblClick
  // gets no arguments, the pop-up commands act on m_lastKey, and addNodeAtClick places the node at
  // this point. Coordinates are rounded, not cut, so 12.6 becomes 13.
  m_lastKey = key;
  m_lastHitKind = QString::number(hitKind);
  m_clickX = static_cast<int32_t>(std::lrint(x));
  m_clickY = static_cast<int32_t>(std::lrint(y));
  guarded([&] {
    if (button == kMiddleButton) {
      // The middle button pans the background and draws a link from a node.
      if (hitKind == 0) Graph_Corvane1->SetMouseMode(3);
      else if (hitKind == 1) Graph_Corvane1->SetMouseMode(5);
      return;
    }
    // A right press leaves the selection alone; its pop-up opens on release. With Shift as the
    // only key held it starts mouse mode 2, which GraphMouseUp ends when such a key is still down.
    if (button == kRightButton) {
      if (shift == kShift) Graph_Corvane1->SetMouseMode(2);
      return;
    }
    // Tested before the hit kind, so in this mode a press on an existing shape also adds a node
    // and does not select.
    if (m_EditMode == 1) {
      if (x >= 0 && x <= width() && y >= 0 && y <= height()) addNodeAtClick();
      return;
    }
    // The hit kinds are 0 for the background, 1 for a node and 2 for a link. Selecting goes by the
    // shape's text, as the network knows nothing of shape keys.
    switch (hitKind) {
      case 1:
        SelectNodeIcon(Graph_Corvane1->NodeText(key).toStdString());
        break;
      case 2:
        clearSelection();
        break;
      case 0:
        clearSelection();
        Graph_Corvane1->SetMouseMode(4);
        break;
      default:
        break;
    }
  });
}

// The hit kind is the one of the latest press, kept as text, hence the comparison with "1".
void frmProjectWnd::GraphMouseMove(int button, int, double, double) {
  // Left and right held after a press on a node turn the drag into a link.
  if (button == kLeftAndRight && m_lastHitKind == QLatin1String("1")) Graph_Corvane1->SetMouseMode(5);
}

void frmProjectWnd::GraphMouseUp(int button, int shift, double x, double y, int hitKind, const QString& key) {
  // A release with Shift, Ctrl or Alt ends a special mouse mode and returns before the pop-up
  // part, so a drag with Shift and the right button opens no menu.
  if (shift & kShiftCtrlAlt) {
    Graph_Corvane1->SetMouseMode(1);
    return;
  }
  if (!(button & kRightButton) || !m_Menu) return;
  QMenu* menu = nullptr;
  switch (hitKind) {
    case 0:
      menu = m_Menu->PrjMenu();
      break;
    case 1:
      // The release may be over another shape than the press; the menu's commands must act on the
      // shape where the menu opens.
      m_lastKey = key;
      menu = m_Menu->NodeMenu();
      break;
    case 2:
      m_lastKey = key;
      menu = m_Menu->RinkMenu();
      break;
    default:
      return;
  }
  // The diagram point on the screen: the diagram's units are not pixels.
  const QPointF at = Graph_Corvane1->mapFromDiagram(x, y);
  // popup returns at once, unlike exec. The chosen command arrives later through the menu's
  // signals, which is why the key is kept in m_lastKey.
  menu->popup(Graph_Corvane1->viewport()->mapToGlobal(at.toPoint()));
}

void frmProjectWnd::GraphDblClick() {
  // Relies on the press that came before: a node opens its dialog, the background that of the
  // project, and a link does nothing.
  guarded([this] {
    if (m_lastHitKind == QLatin1String("1")) showNodeDialog(m_lastKey);
    else if (m_lastHitKind == QLatin1String("0")) showProjectDialog();
  });
}

void frmProjectWnd::GraphKeyDown(const QStringList& selectedNames, int keyCode, int) {
  // The names are the diagram's own selection, which may hold several nodes, and not m_selection.
  // One question covers them all, then each node gets its own remove command.
  if (keyCode != kDeleteKey || selectedNames.isEmpty() || g_isStructureFixed) return;
  if (platform::msgBox(kDeleteQuestion, platform::vbYesNo | platform::vbQuestion, modCVError::kTitle) !=
      platform::vbYes)
    return;
  // The names come as a list, so a name holding "," removes only itself.
  guarded([&] {
    for (const QString& name : selectedNames) {
      auto cmd = std::make_shared<clsRemoveNodeCmd>();
      cmd->SetArg(PrjName(), name.toStdString());
      queueCommand(cmd);
    }
  });
}

void frmProjectWnd::LinkRequest(const QString& fromKey, const QString& toKey) {
  guarded([&] {
    const NodePtr from = requireNode(fromKey), to = requireNode(toKey);
    const std::string fromName = toolbox::nameOf(*from), toName = toolbox::nameOf(*to);
    // Checked in both directions, so with a link from A to B present a drag from B to A is
    // answered with this message and does not reach the cycle test.
    if (hasChildNamed(*from, toName) || hasChildNamed(*to, fromName)) {
      reportWarning(loadResString(kMsgLinkExists));
      return;
    }
    bool ok = false;
    isConnectNodeOK(from, to, ok);
    // A link from a node to itself or to one of its ancestors closes a cycle.
    std::string root = fromName;
    // The search starts at the new child and looks for the new parent. With links from A to B and
    // from B to C, a drag from C to A has to = A and root = "C"; C can be reached from A, so the
    // link is refused.
    if (clsSystem::isLoopNode(to, root)) {
      reportWarning(kNetworkHasCycleText);
      return;
    }
    auto cmd = std::make_shared<clsConnectNodesCmd>();
    cmd->SetArg(PrjName(), fromName, toName);
    queueCommand(cmd);
    addLinkShape(from, to);
  });
}

void frmProjectWnd::addNodeAtClick() {
  // The point is the one GraphMouseDown stored, so the pop-up entry adds the node where the right
  // button went down, not where the menu entry was clicked.
  auto cmd = std::make_shared<clsAddNodeCmd>();
  cmd->SetArg(PrjName(), "", 0, m_clickX, m_clickY);
  queueCommand(cmd);
}

// ---- the pop-up menus

void frmProjectWnd::connectMenu() {
  frmPrjWndMenu* m = m_Menu;
  // Ties a menu signal to an action that gets this window, run inside guarded so that a failure
  // does not escape into Qt. The connections end with m_Menu, which unloadForm deletes.
  const auto on = [this, m](void (frmPrjWndMenu::*signal)(), auto action) {
    connect(m, signal, this, [this, action] { guarded([this, action] { action(this); }); });
  };
  on(&frmPrjWndMenu::OnAddNode, [](frmProjectWnd* w) { w->addNodeAtClick(); });
  on(&frmPrjWndMenu::OnAddLink, [](frmProjectWnd* w) { w->showConnectDialog(); });
  on(&frmPrjWndMenu::OnReposCircular, [](frmProjectWnd* w) { w->ReposCircular(); });
  on(&frmPrjWndMenu::OnReposLinear, [](frmProjectWnd* w) { w->ReposLinear(); });
  on(&frmPrjWndMenu::OnreposFree, [](frmProjectWnd* w) { w->ReposFree(); });
  on(&frmPrjWndMenu::OnResetZoom, [](frmProjectWnd* w) {
    // The borders are stored with the network, so resetting the zoom counts as a change of the
    // project.
    w->Graph_Corvane1->ResetZoom();
    if (w->m_Owner) w->m_Owner->IsModified(true);
  });
  on(&frmPrjWndMenu::OnProperty, [](frmProjectWnd* w) { w->showProjectDialog(); });
  on(&frmPrjWndMenu::OnNodeProperty, [](frmProjectWnd* w) { w->showNodeDialog(w->m_lastKey); });
  on(&frmPrjWndMenu::OnNodeState, [](frmProjectWnd* w) { w->showStateMonitor(w->m_lastKey); });
  on(&frmPrjWndMenu::OnNodeDelete, [](frmProjectWnd* w) {
    auto cmd = std::make_shared<clsRemoveNodeCmd>();
    cmd->SetArg(w->PrjName(), w->Graph_Corvane1->NodeText(w->m_lastKey).toStdString());
    w->queueCommand(cmd);
  });
  on(&frmPrjWndMenu::OnRinkDelete, [](frmProjectWnd* w) {
    // Here m_lastKey is the key of a link, set by GraphMouseUp when it opened this menu. The
    // link's ends give two node keys, and their texts are the names the command needs.
    Graph_Corvane& g = *w->Graph_Corvane1;
    auto cmd = std::make_shared<clsDisconnectNodesCmd>();
    cmd->SetArg(w->PrjName(), g.NodeText(g.LinkFromKey(w->m_lastKey)).toStdString(),
                g.NodeText(g.LinkToKey(w->m_lastKey)).toStdString());
    w->queueCommand(cmd);
  });
  on(&frmPrjWndMenu::OnUpdateCPT, [](frmProjectWnd* w) { w->UpdateCPT(); });
  on(&frmPrjWndMenu::OnUpdateEM, [](frmProjectWnd* w) { w->UpdateEM(); });
}

// ---- the property dialogs

void frmProjectWnd::showNodeDialog(const QString& key) {
  const NodePtr node = requireNode(key);
  // The dialog shows the shape's current place.
  storeNodePosition(node);
  frmNodeDlg dialog(this);
  // Comes after storeNodePosition, as the dialog is filled from the node and would otherwise show
  // an old place.
  dialog.Owner(node);
  dialog.showModal();
  if (!dialog.OnOK()) return;
  // The window's own project, the active one while the user works in it.
  const std::string project = PrjName();
  const std::string newName = dialog.nodeName();
  auto update = std::make_shared<clsUpdateNodePropCmd>();
  update->SetArg(project, toolbox::nameOf(*node), newName, dialog.NodeType(), dialog.NodePosX(),
                 dialog.NodePosY(), dialog.Attrs());
  queueCommand(update);
  auto states = std::make_shared<clsSetNodeStateCmd>();
  states->SetArg(project, toolbox::nameOf(*node), dialog.states());
  queueCommand(states);
  // Shapes and nodes are matched by text, so the shape must take the new name for getNodeByKey to
  // find the renamed node.
  Graph_Corvane1->SetNodeText(key, QString::fromStdString(newName));
}

void frmProjectWnd::showProjectDialog() {
  if (!m_Owner) return;
  frmProjectDlg dialog(this);
  dialog.info(projectInfo(*m_Owner->Network()));
  dialog.Owner(m_Owner);
  dialog.showModal();
  if (!dialog.OnOK()) return;
  auto cmd = std::make_shared<clsUpdatePrjPropCmd>();
  // The first argument is the project's present name, by which the command addresses it; the
  // second is the name from the dialog, which may be new.
  cmd->SetArg(m_Owner->name(), dialog.PrjName(), dialog.FilePath(), dialog.Attrs());
  queueCommand(cmd);
}

std::string frmProjectWnd::projectInfo(cvapi::CNetwork& network) {
  // A network learned by this module carries a criterion value per node; one
  // made elsewhere has none, and its dialog shows no information text.  A
  // node without a value is listed empty and the model has no quality then.
  const std::vector<NodePtr> nodes = toolbox::nodesOf(network);
  // Runs parallel to nodes: values[i] belongs to nodes[i], and below the offset of the first given
  // value is used as a node index.
  std::vector<std::optional<double>> values;
  for (const NodePtr& node : nodes) values.push_back(modKBXUtil::findCPTInfoValue(*node));
  const auto given = [](const std::optional<double>& v) { return v.has_value(); };
  const auto firstGiven = std::find_if(values.begin(), values.end(), given);
  if (firstGiven == values.end()) return {};
  std::shared_ptr<cvapi::CNode> first = nodes[firstGiven - values.begin()];
  const QString criterion = QString::fromStdString(modKBXUtil::getInfoCriterion(network, first));
  std::string info = "情報量規準関数=" + criterion.toUpper().toStdString();
  std::string quality;
  // The sum is formed only when every node has a value: -12.5 and -7.5 give -20, but with one of
  // them missing the quality line stays empty. An empty network has already returned above, as it
  // has no given value.
  if (std::all_of(values.begin(), values.end(), given)) {
    double sum = 0;
    for (const auto& v : values) sum += *v;
    quality = modKBXUtil::numberText(sum);
  }
  info += "\r\nモデルの良さ=" + quality;
  info += "\r\n\r\n[ノード毎の情報量規準値]";
  for (size_t i = 0; i < nodes.size(); ++i)
    info += "\r\n" + toolbox::nameOf(*nodes[i]) + "=" + (values[i] ? modKBXUtil::numberText(*values[i]) : "");
  return info;
}

// Only a command is queued; the link's shape is added by m_Owner_OnConnectNodes when the project
// reports the new link.
void frmProjectWnd::showConnectDialog() {
  frmConnectNodesDlg dialog(this);
  dialog.showModal();
  if (!dialog.OnOK()) return;
  auto cmd = std::make_shared<clsConnectNodesCmd>();
  cmd->SetArg(PrjName(), dialog.NodeFrom(), dialog.NodeTo());
  queueCommand(cmd);
}

// ---- selection and the CPT monitor

void frmProjectWnd::clearSelection() {
  // The monitor is told before the entry is erased, because the node passed to it is the vector's
  // front element.
  while (!m_selection.empty()) {
    if (m_cptMonitor) m_cptMonitor->RemoveNode(m_selection.front());
    m_selection.erase(m_selection.begin());
  }
}

// SelectNodeIcon empties the selection before it calls this, so at most one node is selected at a
// time.
void frmProjectWnd::addToSelection(const NodePtr& node) {
  m_selection.push_back(node);
  if (m_cptMonitor) m_cptMonitor->AddNode(node);
}

// Estimates the table's cells: columns for the parents, one more and the node's states, times one
// row per parent configuration plus one. A node with 3 states and parents with 2 and 4 states has
// 8 configurations, so (2 + 1 + 3) * (8 + 1) = 54 cells. Growth is steep: for a node with 2
// states, seven parents of 4 states give 163850 cells and pass, eight give 720907 and do not.
bool frmProjectWnd::checkCPTSize(const NodePtr& node) const {
  const std::vector<NodePtr> parents = toolbox::parentsOf(*node);
  double configurations = 1;
  for (const NodePtr& parent : parents) configurations *= toolbox::stateCount(*parent);
  const double cells = (double(parents.size()) + 1 + toolbox::stateCount(*node)) * (configurations + 1);
  return cells <= kMaxCptCells;
}

void frmProjectWnd::SelectNodeIcon(const std::string& nodeName) {
  // The name must lead to a shape and on to a network node. If it does not, or if the table is too
  // large, the old selection is still cleared and nothing takes its place.
  const NodePtr node = getNodeByKey(findNodeKey(nodeName));
  clearSelection();
  if (!node) return;
  if (!checkCPTSize(node)) {
    reportWarning(kTooLargeText);
    return;
  }
  addToSelection(node);
}

// ---- state monitors

frmStateMon* frmProjectWnd::stateMonitor(const QString& key) const {
  // Uses find, so asking for an unknown key adds no entry. The QPointer turns null when its
  // monitor is destroyed, so an entry can exist and the result still be null.
  const auto it = m_stateMonitors.find(key);
  return it == m_stateMonitors.end() ? nullptr : it->second.data();
}

void frmProjectWnd::showStateMonitor(const QString& key) {
  const NodePtr node = requireNode(key);
  // An open monitor is closed and opened again at the node's place.
  if (stateMonitor(key)) deleteStateMonitor(key);
  QWidget* owner = m_mainWnd ? static_cast<QWidget*>(m_mainWnd) : this;
  auto* monitor = new frmStateMon(owner);
  m_stateMonitors[key] = monitor;
  // The entry is erased only if it still holds this monitor; when the key has been opened again,
  // the old monitor's late signal must not remove the new one. deleteLater is needed because the
  // monitor is still sending this signal.
  connect(monitor, &frmStateMon::OnUnload, this, [this, key, monitor] {
    const auto it = m_stateMonitors.find(key);
    if (it != m_stateMonitors.end() && it->second == monitor) m_stateMonitors.erase(it);
    monitor->deleteLater();
  });
  // Brings the node's stored position up to date with the shape before it is read back below.
  storeNodePosition(node);
  int32_t nodeX = 0, nodeY = 0;
  checkHr(node->get_PosX(&nodeX));
  checkHr(node->get_PosY(&nodeY));
  // The node's place in the window's pixels, at most the window's size.
  const QPoint at = Graph_Corvane1->mapFromDiagram(nodeX, nodeY).toPoint();
  // Beyond the right or lower edge the offset is cut to the window's size: with the window at 200
  // and 600 wide, a node at 120 gives 320, and one at 750 gives 800.
  const int x = posX() + (at.x() < width() ? at.x() : width());
  const int y = posY() + (at.y() < height() ? at.y() : height());
  monitor->Init(m_Owner, node, x, y);
  monitor->load();
}

void frmProjectWnd::updateStateMonitor(const QString& key) {
  frmStateMon* monitor = stateMonitor(key);
  // A monitor that is hidden or not open is passed over, which lets UpdateAllStateMonitor call
  // this for each node that has a shape.
  if (monitor && monitor->isVisible()) monitor->UpdateFormat();
}

void frmProjectWnd::deleteStateMonitor(const QString& key) {
  const auto it = m_stateMonitors.find(key);
  if (it == m_stateMonitors.end()) return;
  // Copied, then erased, then closed. If closing emits OnUnload, its handler finds no entry and
  // only schedules the deletion; erasing afterwards could use an iterator which that handler had
  // already made invalid.
  QPointer<frmStateMon> monitor = it->second;
  m_stateMonitors.erase(it);
  if (monitor) monitor->close();
}

}  // namespace cvmodule

