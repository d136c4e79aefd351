/*
 * Shows one project's network as a diagram and keeps shapes and network nodes matched by name.
 * BuildNetwork creates the shapes from the network; after that the handlers connected in setOwner
 * add and remove shapes as the project reports changes. Positions go back into the nodes through
 * storeNodePosition, borders and size into network attributes through saveGraphCoordinate, and
 * loadGraphCoordinate reads the latter again at the next build. The project is bound with setOwner
 * before load, which creates the pop-up menus and takes up the settings, and unloadForm undoes
 * this; loaded_ and unloaded_ let each of the two run once.
 */
#include "netmodule/windows/frmProjectWnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <limits>
#include <optional>
#include <utility>

#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/NodeCollection.h"
#include "netmodule/commands/CommandSupport.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsProjectFileCmds.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/gui/FormLayout.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "netmodule/windows/Graph_Corvane.h"
#include "netmodule/windows/ProjectWndLook.h"
#include "netmodule/windows/frmMain.h"
#include "netmodule/windows/frmPrjWndMenu.h"
#include "netmodule/windows/frmStateMon.h"
#include "platform/FailureLog.h"
#include "platform/RealText.h"

namespace cvmodule {
namespace {

// The diagram's attributes in the network, current borders first.
constexpr const char* kBorderKeys[8] = {
    "graph_border_min_x",           "graph_border_min_y",           "graph_border_max_x",
    "graph_border_max_y",           "graph_beforezoom_border_min_x", "graph_beforezoom_border_min_y",
    "graph_beforezoom_border_max_x", "graph_beforezoom_border_max_y"};
constexpr const char* kWidthKey = "graph_width";
constexpr const char* kHeightKey = "graph_height";

// The main window's menu entries that change the structure.
constexpr const char* kFrameStructureEntries[] = {"mnuUpdateCPT",    "mnuEdit",     "mnuFileOpen",
                                                  "mnuFileNew",      "mnuFileSaveAll", "mnuFileSaveAs",
                                                  "mnuFileSave",     "mnuFileBar0", "mnuFileBar1"};
// The pop-up entries hidden while the structure is fixed.
constexpr const char* kPopupStructureEntries[] = {"mnuPrjWndUpdateCPT", "mnuNodeDelete", "mnuPrjWndAddNode",
                                                  "mnuPrjWndAddLink", "mnuRink"};

using modCVError::guarded;

// The result code goes through checkHr; loadGraphCoordinate wraps these reads in a catch, so a
// failure there ends in default borders.
std::string attribute(cvapi::CNetwork& net, const char* key) {
  std::string value;
  checkHr(net.get_Attribute(key, &value));
  return value;
}

// Text that is not a number gives 0. When no border can be read, all eight values are therefore 0,
// and the test 0 < 0 in loadGraphCoordinate rejects them.
double doubleOf(const std::string& text) {
  double v = 0;
  return modUtility::parseNumber(text, v) ? v : 0.0;
}

// A number outside 16 bits gives 0 instead of a wrapped value: 70000 gives 0, where the bare cast
// would give 4464.
int16_t shortOf(const std::string& text) {
  const std::optional<int> v = intFromSetting(text);
  if (!v || *v < std::numeric_limits<int16_t>::min() || *v > std::numeric_limits<int16_t>::max()) return 0;
  return static_cast<int16_t>(*v);
}

// BuildNetwork asks each node for its children, so a link is met once, from its parent's side.
std::vector<NodePtr> childrenOf(cvapi::CNode& node) {
  std::shared_ptr<cvapi::CNodeCollection> children;
  checkHr(node.get_Children(&children));
  return toolbox::nodesOf(*children);
}

// A main-window entry by its form name: an item, or the entry of a menu.
QAction* frameEntry(QWidget* frame, const char* name) {
  // The menu is tried before the action because an entry that opens a menu is shown or hidden
  // through the menu's menuAction, not through the QMenu widget. Null when the window has neither
  // under that name.
  const QString wanted = QString::fromLatin1(name);
  if (auto* menu = frame->findChild<QMenu*>(wanted)) return menu->menuAction();
  return frame->findChild<QAction*>(wanted);
}

}  // namespace

// The error is raised only to be caught here at once: std::current_exception has something to hand
// to showErrInfo only inside a handler. Control comes back to the caller, so a caller that wants
// to stop must return itself, as ReposLinear does.
void frmProjectWnd::reportWarning(const std::string& text) {
  try {
    modCVError::raiseAppError(2, text, "");
  } catch (...) {
    modCVError::showErrInfo(std::current_exception());
  }
}

// Closing must not destroy the window, since closeEvent merely queues the project's deletion. The
// diagram exists from here on, so the other methods use Graph_Corvane1 without a null test, even
// before load.
frmProjectWnd::frmProjectWnd(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmProjectWnd"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  Graph_Corvane1 = new Graph_Corvane(this);
  Graph_Corvane1->setObjectName(QStringLiteral("Graph_Corvane1"));
  connectGraph();
}

frmProjectWnd::~frmProjectWnd() {
  // The frame unloads its windows itself; a window deleted without that
  // leaves its layout alone, as its frame may be going already.
  sub_ = nullptr;
  // With sub_ cleared, unloadForm saves a layout here only for a window that has no parent at all.
  if (loaded_) unloadForm();
}

// Both pointers are borrowed and may be null. The main window has to be known before load, because
// applyStructureFixed leaves the main menu alone when it is null.
void frmProjectWnd::Init(int32_t editMode, frmCPTMonitor* cptMonitor, frmMain* mainWnd) {
  m_EditMode = editMode;
  m_cptMonitor = cptMonitor;
  m_mainWnd = mainWnd;
}

// The old project is disconnected first, so binding again neither follows two projects nor
// receives an event twice. Null just unbinds. Nothing is drawn here; load takes the caption and
// the active project from m_Owner, and BuildNetwork draws the shapes.
void frmProjectWnd::setOwner(const ProjectPtr& prj) {
  if (m_Owner) disconnect(m_Owner.get(), nullptr, this, nullptr);
  m_Owner = prj;
  if (!m_Owner) return;
  clsProject* p = m_Owner.get();
  connect(p, &clsProject::OnRename, this, &frmProjectWnd::m_Owner_OnRename);
  connect(p, &clsProject::OnAddNode, this, &frmProjectWnd::m_Owner_OnAddNode);
  connect(p, &clsProject::OnRemoveNode, this, &frmProjectWnd::m_Owner_OnRemoveNode);
  connect(p, &clsProject::OnConnectNodes, this, &frmProjectWnd::m_Owner_OnConnectNodes);
  connect(p, &clsProject::OnDisconnectNodes, this, &frmProjectWnd::m_Owner_OnDisconnectNodes);
  connect(p, &clsProject::OnUpdateNodeProperty, this, &frmProjectWnd::m_Owner_OnUpdateNodeProperty);
}

std::string frmProjectWnd::PrjName() const { return m_Owner ? m_Owner->name() : std::string(); }

// Mode 1 makes a left press in the diagram add a node, so the test here keeps that mode from being
// switched on through this call while the structure is fixed.
void frmProjectWnd::setEditMode(int32_t mode) {
  if (g_isStructureFixed) return;
  m_EditMode = mode;
}

// A top-level window is measured with its frame. An MDI subwindow draws its title bar inside its
// own widget, so its point (0, 0) mapped to the screen is already the outer corner.
int32_t frmProjectWnd::posX() const {
  const QWidget* outer = sub_ ? static_cast<QWidget*>(sub_) : this;
  return outer->isWindow() ? outer->frameGeometry().left() : outer->mapToGlobal(QPoint(0, 0)).x();
}

int32_t frmProjectWnd::posY() const {
  const QWidget* outer = sub_ ? static_cast<QWidget*>(sub_) : this;
  return outer->isWindow() ? outer->frameGeometry().top() : outer->mapToGlobal(QPoint(0, 0)).y();
}

// ---- life

void frmProjectWnd::load() {
  // The flag is set before the work, so a nested call from showEvent or BuildNetwork returns at
  // once. The order below matters: connectMenu and applyStructureFixed both dereference m_Menu,
  // which has to exist by then.
  if (loaded_) return;
  loaded_ = true;
  // This finds the subwindow only when the window was put into one before loading; a later move
  // into one is caught in event.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) attachToSubWindow(sub);
  m_Menu = new frmPrjWndMenu(this);
  connectMenu();
  m_Prop = &modSingleton::getProperty();
  connect(m_Prop, &clsProperty::OnPropertyChange, this, [this](const QString& section) {
    const std::string name = section.toStdString();
    if (name == "prjwnd" || name == "node" || name == "link") guarded([&] { applySettings(name); });
  });
  m_selection.clear();
  if (m_Owner) {
    setWindowTitle(QString::fromStdString(m_Owner->name()));
    if (clsPrjManager* manager = modSingleton::getSystem().PrjManager()) manager->ActivePrj(m_Owner);
  }
  m_stateMonitors.clear();
  applyStructureFixed();
}

// Needs m_Menu, so load calls it last. Names that match no entry are skipped. The main window's
// entries are shared by the network windows, and each window that loads sets them again from
// g_isStructureFixed.
void frmProjectWnd::applyStructureFixed() {
  const bool allowed = !g_isStructureFixed;
  for (const char* name : kPopupStructureEntries)
    if (QAction* entry = m_Menu->item(name)) entry->setVisible(allowed);
  if (QAction* remove = m_Menu->item("mnuRinkDelete")) remove->setEnabled(allowed);
  if (!m_mainWnd) return;
  for (const char* name : kFrameStructureEntries)
    if (QAction* entry = frameEntry(m_mainWnd, name)) entry->setVisible(allowed);
}

void frmProjectWnd::attachToSubWindow(QMdiSubWindow* sub) {
  // Once sub_ is set, event ignores further parent changes, which keeps the state signal below
  // from being connected twice.
  sub_ = sub;
  // The layout store names the window's section after it.
  sub->setObjectName(objectName());
  // The close command of the window's system menu is greyed.
  sub->setWindowFlag(Qt::WindowCloseButtonHint, false);
  // The close entry is recognised by its shortcut, as its text depends on the language.
  if (QMenu* system = sub->systemMenu())
    for (QAction* a : system->actions())
      if (a->shortcut() == QKeySequence(QKeySequence::Close)) a->setEnabled(false);
  connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
    // The signal also reports minimising and maximising; comparing the active flags drops those.
    // On deactivation the project is cleared only while it is still the active one, so another
    // window that was activated first in the same switch keeps its own project.
    const bool wasActive = before.testFlag(Qt::WindowActive), isActive = now.testFlag(Qt::WindowActive);
    if (wasActive == isActive || unloaded_ || !m_Owner) return;
    clsPrjManager* manager = modSingleton::getSystem().PrjManager();
    if (!manager) return;
    // Activation makes the project the active one; deactivation clears it.
    if (isActive) manager->ActivePrj(m_Owner);
    else if (manager->ActivePrj() == m_Owner) manager->ActivePrj(nullptr);
  });
}

// Covers a window that was loaded without a parent, for instance by BuildNetwork, and placed in
// the MDI area afterwards. Before loading nothing is done, because load attaches the subwindow
// itself.
bool frmProjectWnd::event(QEvent* e) {
  if (e->type() == QEvent::ParentChange && loaded_ && !sub_)
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) attachToSubWindow(sub);
  return QWidget::event(e);
}

void frmProjectWnd::showEvent(QShowEvent* e) {
  load();
  QWidget::showEvent(e);
}

void frmProjectWnd::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // While minimised, the diagram keeps the geometry it had.
  if (!isMinimized()) Graph_Corvane1->setGeometry(rect());
}

void frmProjectWnd::closeEvent(QCloseEvent* e) {
  // The frame removes its windows without closing them, so a close that
  // reaches the window comes from the user: the project is deleted.
  if (!unloaded_ && m_Owner) {
    // The deletion is only queued, and accepting the event just hides the window, whose object
    // lives on. After unloadForm m_Owner is null and unloaded_ is set, so a close then leaves the
    // project alone.
    auto cmd = std::make_shared<clsDeleteProjectCmd>();
    cmd->SetArg(m_Owner->name());
    guarded([&] { queueCommand(cmd); });
  }
  e->accept();
}

// The state monitors go first because DeleteAllStateMonitor walks the nodes of m_Owner and would
// do nothing once that is reset. It runs guarded so that a failure there does not stop the rest of
// the unloading.
void frmProjectWnd::unloadForm() {
  if (unloaded_) return;
  unloaded_ = true;
  guarded([this] { DeleteAllStateMonitor(); });
  // The subwindow, where there is one, is what the user moves and sizes, so its geometry is the
  // one saved. A minimised window is skipped and the stored layout stays as it was.
  QWidget* outer = sub_ ? static_cast<QWidget*>(sub_) : this;
  if (m_Prop && loaded_ && !outer->isMinimized()) {
    // A layout saved from the destructor would describe a frame going away.
    if (sub_ || parentWidget() == nullptr) saveFormLayout(m_Prop->path(), outer);
  }
  if (clsPrjManager* manager = modSingleton::getSystem().PrjManager()) manager->ActivePrj(nullptr);
  m_cptMonitor = nullptr;
  // Dropping the reference need not end the project, as others may hold it; without the disconnect
  // it would go on calling this window.
  if (m_Owner) disconnect(m_Owner.get(), nullptr, this, nullptr);
  m_Owner.reset();
  if (m_Prop) disconnect(m_Prop, nullptr, this, nullptr);
  m_Prop = nullptr;
  delete m_Menu;
  // GraphMouseUp tests this pointer before it opens a pop-up, so it has to be null once the menus
  // are gone.
  m_Menu = nullptr;
}

void frmProjectWnd::queueCommand(const CommandPtr& cmd) const { modSingleton::getSystem().AddCommand(cmd); }

// ---- shapes

QString frmProjectWnd::findNodeKey(const std::string& name) const {
  return Graph_Corvane1->NodeKeyByText(QString::fromStdString(name));
}

// Goes from key to shape text to the network node of that name: key "Node3" with the text "A"
// gives the node named "A". While only one side of a rename has happened the names differ and the
// result is null.
NodePtr frmProjectWnd::getNodeByKey(const QString& key) const {
  if (!m_Owner || key.isEmpty()) return nullptr;
  const std::string name = Graph_Corvane1->NodeText(key).toStdString();
  for (const NodePtr& node : toolbox::nodesOf(*m_Owner->Network()))
    if (toolbox::nameOf(*node) == name) return node;
  return nullptr;
}

// The key comes from a counter that only grows, not from the number of nodes. With Node0, Node1
// and Node2 drawn and Node1 deleted, the count would give Node2 again, which is still in use; the
// counter gives Node3.
void frmProjectWnd::addNodeShape(const NodePtr& node) {
  const QString key = QStringLiteral("Node%1").arg(m_nodeCounter);
  int32_t x = 0, y = 0;
  checkHr(node->get_PosX(&x));
  checkHr(node->get_PosY(&y));
  const QString name = QString::fromStdString(toolbox::nameOf(*node));
  Graph_Corvane1->InsertNode(key, -1.0, true, double(x), double(y), name);
  ++m_nodeCounter;
}

// Both ends must already have shapes; a link with a missing end is skipped without a message.
void frmProjectWnd::addLinkShape(const NodePtr& from, const NodePtr& to) {
  const QString fromKey = findNodeKey(toolbox::nameOf(*from));
  const QString toKey = findNodeKey(toolbox::nameOf(*to));
  if (fromKey.isEmpty() || toKey.isEmpty()) return;
  Graph_Corvane1->InsertLink(fromKey, toKey, 1);
}

// The caller knows the two nodes but not the link's key, so the links are searched by their ends.
// Direction counts: a link from A to B is not removed by a call for B and A.
void frmProjectWnd::removeLinkShape(const NodePtr& from, const NodePtr& to) {
  const QString fromKey = findNodeKey(toolbox::nameOf(*from));
  const QString toKey = findNodeKey(toolbox::nameOf(*to));
  if (fromKey.isEmpty() || toKey.isEmpty()) return;
  QStringList keys;
  Graph_Corvane1->GetLinkKeys(keys);
  for (const QString& link : keys) {
    if (Graph_Corvane1->LinkFromKey(link) == fromKey && Graph_Corvane1->LinkToKey(link) == toKey) {
      Graph_Corvane1->DeleteLink(link);
      return;
    }
  }
}

// The key has to be read before DeleteNode, because it is found through the shape's text. The
// state monitor is filed under the same key and is closed with the shape. The name comes from the
// node object, not from a search of the network.
void frmProjectWnd::removeNodeShape(const NodePtr& node) {
  const std::string name = toolbox::nameOf(*node);
  const QString key = findNodeKey(name);
  if (!key.isEmpty()) Graph_Corvane1->DeleteNode(key);
  clearSelection();
  deleteStateMonitor(key);
}

// A null node or one without a shape keeps the position it has. The diagram gives 16-bit
// coordinates, while the node stores 32-bit ones.
void frmProjectWnd::storeNodePosition(const NodePtr& node) {
  if (!node) return;
  const QString key = findNodeKey(toolbox::nameOf(*node));
  if (key.isEmpty()) return;
  int16_t x = 0, y = 0;
  Graph_Corvane1->GetNodePosition(key, x, y);
  checkHr(node->put_PosX(x));
  checkHr(node->put_PosY(y));
}

void frmProjectWnd::setNodePosALL() {
  if (!m_Owner) return;
  for (const NodePtr& node : toolbox::nodesOf(*m_Owner->Network())) storeNodePosition(node);
}

// ---- building and coordinates

void frmProjectWnd::BuildNetwork() {
  load();
  if (!m_Owner) return;
  // Drawing stays off until the last line, so the half-built diagram is not painted.
  Graph_Corvane1->setDrawEnabled(false);
  // The diagram's borders are drawn onto the whole canvas, whatever its
  // size, without stretching the shapes.
  Graph_Corvane1->setFitToWindow(true);
  Graph_Corvane1->setKeepAspect(true);
  Graph_Corvane1->SetMouseMode(1);
  // The result decides the end of this method: saved borders keep the saved view, otherwise the
  // view is computed from the nodes, which has to wait until their shapes exist.
  const bool restored = loadGraphCoordinate();
  const std::vector<NodePtr> nodes = toolbox::nodesOf(*m_Owner->Network());
  for (const NodePtr& node : nodes) addNodeShape(node);
  // Links need a second pass, because a child may stand later in the list than its parent. With A
  // listed first and its child C third, a single pass would find no shape for C and drop the link.
  for (const NodePtr& node : nodes)
    for (const NodePtr& child : childrenOf(*node)) addLinkShape(node, child);
  applySettings("prjwnd");
  applySettings("node");
  applySettings("link");
  // The logical size follows the window; a size beyond 16 bits is left.
  if (width() <= std::numeric_limits<int16_t>::max() && height() <= std::numeric_limits<int16_t>::max())
    Graph_Corvane1->SetGraphSize(static_cast<int16_t>(width()), static_cast<int16_t>(height()));
  if (restored) {
    Graph_Corvane1->Redraw();
  } else {
    if (hasPlaces(nodes)) {
      // Placed elsewhere: the diagram is framed around the nodes' places.
      Graph_Corvane1->InitBorder();
    } else {
      // No places at all: the hierarchical layout.
      Graph_Corvane1->ArrangeType = 1;
      Graph_Corvane1->Arrange();
    }
    Graph_Corvane1->Redraw();
    // The layout is new to the network.
    m_Owner->IsModified(true);
  }
  Graph_Corvane1->setDrawEnabled(true);
}

// With places (0, 0), (0, 0), (40, 0) the third node differs from the first and the answer is
// true. An empty network or a single node gives false wherever that node stands, as there is no
// second place to compare.
bool frmProjectWnd::hasPlaces(const std::vector<NodePtr>& nodes) {
  // A network drawn nowhere has every node at one place (the origin).
  std::optional<std::pair<int32_t, int32_t>> first;
  for (const NodePtr& node : nodes) {
    int32_t x = 0, y = 0;
    checkHr(node->get_PosX(&x));
    checkHr(node->get_PosY(&y));
    if (!first) first.emplace(x, y);
    else if (*first != std::make_pair(x, y)) return true;
  }
  return false;
}

// Expects m_Owner to be set, which BuildNetwork checks. Missing borders and a failed read end the
// same way, in InitBorder and false; a failure is also logged.
bool frmProjectWnd::loadGraphCoordinate() {
  try {
    cvapi::CNetwork& net = *m_Owner->Network();
    double b[8];
    // The index follows kBorderKeys: minimum x and y, maximum x and y, first for the current
    // borders (0 to 3), then for those before zooming (4 to 7). Both sets must be valid, so one
    // bad value discards all eight.
    for (int i = 0; i < 8; ++i) b[i] = doubleOf(attribute(net, kBorderKeys[i]));
    const int16_t w = shortOf(attribute(net, kWidthKey)), h = shortOf(attribute(net, kHeightKey));
    // Borders with min = max (none saved) count as missing.
    if (b[0] < b[2] && b[1] < b[3] && b[4] < b[6] && b[5] < b[7]) {
      Graph_Corvane1->SetBorder(b[0], b[1], b[2], b[3], false);
      Graph_Corvane1->SetBorder(b[4], b[5], b[6], b[7], true);
      Graph_Corvane1->SetGraphSize(w, h);
      return true;
    }
  } catch (...) {
    platform::logCaught("loading the graph coordinates");
  }
  Graph_Corvane1->InitBorder();
  return false;
}

// The counterpart of loadGraphCoordinate: same keys, same index order, and numbers written as text
// that doubleOf and shortOf must be able to read back.
void frmProjectWnd::saveGraphCoordinate() {
  if (!m_Owner) return;
  double b[8];
  Graph_Corvane1->GetBorder(b[0], b[1], b[2], b[3], false);
  Graph_Corvane1->GetBorder(b[4], b[5], b[6], b[7], true);
  int16_t w = 0, h = 0;
  Graph_Corvane1->GetGraphSize(w, h);
  cvapi::CNetwork& net = *m_Owner->Network();
  for (int i = 0; i < 8; ++i) checkHr(net.put_Attribute(kBorderKeys[i], platform::realText(b[i])));
  checkHr(net.put_Attribute(kWidthKey, std::to_string(w)));
  checkHr(net.put_Attribute(kHeightKey, std::to_string(h)));
}

// The project's flag is only raised here. An unchanged diagram leaves it as it is; clearing it is
// left to initModified.
void frmProjectWnd::saveAllProperty() {
  if (!m_Owner) return;
  saveGraphCoordinate();
  setNodePosALL();
  if (Graph_Corvane1->IsChanged()) m_Owner->IsModified(true);
}

// Both flags move together: if the diagram's stayed set after a reset, the next saveAllProperty
// would mark the project as modified again.
void frmProjectWnd::initModified(bool flag) {
  Graph_Corvane1->SetChanged(flag);
  if (m_Owner) m_Owner->IsModified(flag);
}

void frmProjectWnd::PrintGraph() { Graph_Corvane1->PrintOut(); }

// ---- settings

void frmProjectWnd::applySettings(const std::string& section) {
  // m_Prop is null before load and after unloadForm; the shared settings object serves then. A
  // setting that gives no value leaves the present look, and an unknown section name has no
  // effect.
  clsProperty& prop = m_Prop ? *m_Prop : modSingleton::getProperty();
  const auto value = [&](const char* key) { return prop.GetValue(key, section); };
  Graph_Corvane& g = *Graph_Corvane1;
  if (section == "prjwnd") {
    if (auto c = colorFromSetting(value("bgcolor"))) g.setBackColor(*c);
  } else if (section == "node") {
    if (auto c = colorFromSetting(value("bgcolor"))) g.setNodeBackColor(*c);
    if (auto c = colorFromSetting(value("fgcolor"))) g.setNodeForeColor(*c);
    const std::string font = value("font");
    if (!font.empty()) g.setNodeFont(fontFromSetting(font));
    // The size is "width,height": "60,30" sets width 60 and height 30, while "60" alone has one
    // part and is ignored.
    const QStringList size = QString::fromStdString(value("size")).split(QLatin1Char(','));
    if (size.size() == 2) {
      if (auto w = intFromSetting(size[0].toStdString())) g.setNodeWidth(*w);
      if (auto h = intFromSetting(size[1].toStdString())) g.setNodeHeight(*h);
    }
  } else if (section == "link") {
    if (auto w = intFromSetting(value("width"))) g.setLinkWidth(*w);
    if (auto c = colorFromSetting(value("fgcolor"))) g.setLinkColor(*c);
  }
}

// ---- rearranging

void frmProjectWnd::ReposCircular() {
  Graph_Corvane1->ArrangeType = 2;
  Graph_Corvane1->Arrange();
  Graph_Corvane1->Redraw();
  if (m_Owner) m_Owner->IsModified(true);
}

// The test comes before anything is changed, so a refused network keeps its places and its
// modified flag. A hierarchy puts parents ahead of children, which the nodes of a cycle cannot
// satisfy.
void frmProjectWnd::ReposLinear() {
  if (m_Owner && modSingleton::getSystem().isLoopNetwork2(m_Owner->Network())) {
    reportWarning(kNetworkHasCycleText);
    return;
  }
  Graph_Corvane1->ArrangeType = 1;
  Graph_Corvane1->Arrange();
  Graph_Corvane1->Redraw();
  if (m_Owner) m_Owner->IsModified(true);
}

// This layout is chosen by AutoArrangeType, a setting apart from the ArrangeType that the other
// two use.
void frmProjectWnd::ReposFree() {
  Graph_Corvane1->AutoArrangeType = 2;
  Graph_Corvane1->AutoArrange(1000);
  Graph_Corvane1->Redraw();
  if (m_Owner) m_Owner->IsModified(true);
}

void frmProjectWnd::isConnectNodeOK(const NodePtr&, const NodePtr&, bool& ok) { ok = true; }

// ---- the project's events

void frmProjectWnd::m_Owner_OnRename(const std::string&, const std::string& newName) {
  setWindowTitle(QString::fromStdString(newName));
}

// The project's signals end in these handlers; guarded keeps an exception from leaving a slot and
// passing through Qt's signal delivery.
void frmProjectWnd::m_Owner_OnAddNode(const NodePtr& node) {
  guarded([&] { addNodeShape(node); });
}

void frmProjectWnd::m_Owner_OnRemoveNode(const NodePtr& node) {
  guarded([&] {
    clearSelection();
    removeNodeShape(node);
  });
}

void frmProjectWnd::m_Owner_OnConnectNodes(const NodePtr& from, const NodePtr& to) {
  guarded([&] { addLinkShape(from, to); });
}

void frmProjectWnd::m_Owner_OnDisconnectNodes(const NodePtr& from, const NodePtr& to) {
  guarded([&] { removeLinkShape(from, to); });
}

// The node look is applied to the diagram as a whole, whichever node changed. The shape's text is
// not touched here; showNodeDialog sets it.
void frmProjectWnd::m_Owner_OnUpdateNodeProperty(const NodePtr&) {
  guarded([&] { applySettings("node"); });
}

// Walks the network's nodes rather than m_stateMonitors, because deleteStateMonitor erases from
// that map and would upset a loop over it.
void frmProjectWnd::forEachNodeKey(void (frmProjectWnd::*action)(const QString&)) {
  if (!m_Owner) return;
  for (const NodePtr& node : toolbox::nodesOf(*m_Owner->Network())) {
    const QString key = findNodeKey(toolbox::nameOf(*node));
    if (!key.isEmpty()) (this->*action)(key);
  }
}

void frmProjectWnd::UpdateAllStateMonitor() { forEachNodeKey(&frmProjectWnd::updateStateMonitor); }
void frmProjectWnd::ShowAllStateMonitor() { forEachNodeKey(&frmProjectWnd::showStateMonitor); }
void frmProjectWnd::DeleteAllStateMonitor() { forEachNodeKey(&frmProjectWnd::deleteStateMonitor); }

}  // namespace cvmodule
