/*
 * Shows the manager's projects as a tree of projects, nodes and states, and lets the user set or
 * withdraw evidence by double clicking a state. Init connects to the manager and lists the
 * projects it already has; after that the manager's signals add, remove, rename and repaint items.
 * The items hold names and no engine objects, so nodes are looked up by name when an action needs
 * them. refreshItem is the one place that paints beliefs and evidence. m_lastItem points at the
 * item last picked, and code that deletes items must clear it first when it lies inside the
 * deleted part.
 */
#include "netmodule/windows/frmPrjBrowser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeWidget>
#include <memory>

#include "bnengine/com/Node.h"
#include "netmodule/commands/CommandSupport.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/commands/clsTableCmds.h"
#include "netmodule/gui/FormLayout.h"
#include "netmodule/gui/modUtilityGui.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/windows/NumPrecision.h"
#include "netmodule/windows/frmProjectWnd.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"
#include "platform/FailureLog.h"

namespace cvmodule {
namespace {

// The tag stored in an item tells its kind, and the handlers decide by it what a click means.
const QString kTagProject = QStringLiteral("PRJ");
const QString kTagNode = QStringLiteral("NODE");
const QString kTagState = QStringLiteral("STATE");
const QColor kEvidenceColor(0, 0, 0xFF);        // &HFF0000 in blue-green-red order
const QColor kMostProbable(0xFF, 0xC0, 0x80);   // &H80C0FF in blue-green-red order
constexpr int kMarginTwips = 2;

using platform::qtext::q;
std::string text(const QTreeWidgetItem* item, int role) { return item->data(0, role).toString().toStdString(); }

// A null item gives an empty tag, which matches none of the three kinds, so callers can pass the
// current or last item without a check of their own.
QString tagOf(const QTreeWidgetItem* item) { return item ? item->data(0, frmPrjBrowser::TagRole).toString() : QString(); }

void setImage(QTreeWidgetItem* item, const char* image) {
  // Made once: the style's icons are costly to look up per item.
  static const std::vector<std::pair<std::string, QIcon>> images = [] {
    // Runs at the first call, when the application object must already exist for its style to be
    // asked.
    QStyle* style = QApplication::style();
    return std::vector<std::pair<std::string, QIcon>>{{"prj_close16", style->standardIcon(QStyle::SP_DirClosedIcon)},
                                                      {"prj_open16", style->standardIcon(QStyle::SP_DirOpenIcon)},
                                                      {"node16", style->standardIcon(QStyle::SP_FileIcon)},
                                                      {"state16", style->standardIcon(QStyle::SP_ArrowRight)}};
  }();
  // A key that is not in the table leaves the item's icon and ImageRole as they were.
  for (const auto& [key, icon] : images) {
    if (key != image) continue;
    item->setIcon(0, icon);
    item->setData(0, frmPrjBrowser::ImageRole, QString::fromLatin1(image));
  }
}

QTreeWidgetItem* makeItem(const QString& tag, const std::string& prj, const std::string& node,
                          const std::string& state, const std::string& label, const char* image) {
  auto* item = new QTreeWidgetItem(QStringList(q(label)));
  item->setData(0, frmPrjBrowser::TagRole, tag);
  item->setData(0, frmPrjBrowser::ProjectRole, q(prj));
  item->setData(0, frmPrjBrowser::NodeRole, q(node));
  item->setData(0, frmPrjBrowser::StateRole, q(state));
  // Setting the flags outright drops the default ones, dragging and dropping among them, so the
  // user cannot rearrange the tree.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  setImage(item, image);
  return item;
}

// Whether item is inside the tree under root (root included).
bool within(const QTreeWidgetItem* item, const QTreeWidgetItem* root) {
  // Climbs from the item to its top. A null item gives false at once, which covers the case that
  // nothing has been picked.
  for (; item; item = item->parent())
    if (item == root) return true;
  return false;
}

}  // namespace

frmPrjBrowser::frmPrjBrowser(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPrjBrowser"));
  setWindowTitle(QStringLiteral("Project Browser"));
  tvwPrj = platform::named(new QTreeWidget(this), "tvwPrj");
  tvwPrj->setHeaderHidden(true);
  tvwPrj->setColumnCount(1);
  tvwPrj->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A double click is taken by tvwPrj_DblClick for evidence, so it must not open or close items as
  // well.
  tvwPrj->setExpandsOnDoubleClick(false);
  // A tree view receives its mouse events through the viewport, so a filter on the tree itself
  // would miss the right clicks.
  tvwPrj->viewport()->installEventFilter(this);
  mnuPrj = new QMenu(this);
  mnuPrj->setObjectName(QStringLiteral("mnuPrj"));
  QAction* expand = mnuPrj->addAction(QStringLiteral("1128"));
  expand->setObjectName(QStringLiteral("mnuPrjExpandAll"));
  QAction* reduce = mnuPrj->addAction(QStringLiteral("1129"));
  reduce->setObjectName(QStringLiteral("mnuPrjReduceAll"));
  connect(expand, &QAction::triggered, this, [this] { setProjectExpanded(true); });
  connect(reduce, &QAction::triggered, this, [this] { setProjectExpanded(false); });
  connect(tvwPrj, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { tvwPrj_NodeClick(item); });
  connect(tvwPrj, &QTreeWidget::itemDoubleClicked, this, [this] { tvwPrj_DblClick(); });
  // Expanding and collapsing share a handler, which keeps the folder icon of a project in step
  // with its state.
  connect(tvwPrj, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { tvwPrj_Expand(item, true); });
  connect(tvwPrj, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { tvwPrj_Expand(item, false); });
}

frmPrjBrowser::~frmPrjBrowser() {
  if (m_Owner) disconnect(m_Owner, nullptr, this, nullptr);
}

void frmPrjBrowser::Init(clsPrjManager* manager, const std::vector<frmProjectWnd*>* windows) {
  // Init may run again. Without dropping the old connections, a second Init with the same manager
  // would have each signal handled twice.
  if (m_Owner) disconnect(m_Owner, nullptr, this, nullptr);
  m_Owner = manager;
  // Only the pointer is kept, so the list belongs to the caller and has to live until unloadForm
  // or the next Init.
  m_PrjWnds = windows;
  modUtility::localizeForm(this);
  readSettings();
  tvwPrj->clear();
  // Clearing the tree has deleted the items, so the pointer would dangle.
  m_lastItem = nullptr;
  if (!m_Owner) return;
  connect(m_Owner, &clsPrjManager::OnAddProject, this, &frmPrjBrowser::m_Owner_OnAddProject);
  connect(m_Owner, &clsPrjManager::OnRemoveProject, this, &frmPrjBrowser::m_Owner_OnRemoveProject);
  connect(m_Owner, &clsPrjManager::OnAddNode, this, &frmPrjBrowser::m_Owner_OnAddNode);
  connect(m_Owner, &clsPrjManager::OnRemoveNode, this, &frmPrjBrowser::m_Owner_OnRemoveNode);
  connect(m_Owner, &clsPrjManager::OnRenameProject, this, &frmPrjBrowser::m_Owner_OnRenameProject);
  connect(m_Owner, &clsPrjManager::OnRenameNode, this, &frmPrjBrowser::m_Owner_OnRenameNode);
  connect(m_Owner, &clsPrjManager::OnUpdateNodeState, this, &frmPrjBrowser::m_Owner_OnUpdateNodeState);
  connect(m_Owner, &clsPrjManager::OnSetEvidence, this, &frmPrjBrowser::m_Owner_OnSetEvidence);
  connect(m_Owner, &clsPrjManager::OnInference, this, &frmPrjBrowser::m_Owner_OnInference);
  // The signals tell only of later changes; projects that are already open have to be listed here.
  for (const ProjectPtr& prj : m_Owner->Projects()) addProject(prj);
}

// The settings come first because refreshItem formats the beliefs with the precision read there.
// Without a project the settings and the layout are still renewed.
void frmPrjBrowser::UpdateFormat(const ProjectPtr& prj) {
  readSettings();
  if (prj) refreshProject(prj);
  layoutTree();
}

// Ends the window's work for good, once. Afterwards closeEvent lets the window close, and the
// cleared pointers make the remaining handlers return early.
void frmPrjBrowser::unloadForm() {
  if (unloaded_) return;
  unloaded_ = true;
  // A minimized window is not saved, so the stored layout keeps the last one saved from a normal
  // window.
  if (!isMinimized()) saveFormLayout(modSingleton::getProperty().path(), this);
  if (m_Owner) disconnect(m_Owner, nullptr, this, nullptr);
  m_Owner = nullptr;
  m_PrjWnds = nullptr;
  m_lastItem = nullptr;
}

void frmPrjBrowser::readSettings() {
  restoreFormLayout(modSingleton::getProperty().path(), this);
  precision_ = readNumPrecision();
}

// ---- items

QString frmPrjBrowser::key(const QTreeWidgetItem* item) {
  // Builds a path from the stored names: a project P gives P, its node A gives P\A, and the state
  // yes of that node gives P\A\yes. The names come from the data roles, since the text of a state
  // also shows its belief.
  const QString tag = tagOf(item);
  QString k = item->data(0, ProjectRole).toString();
  if (tag == kTagNode || tag == kTagState) k += QLatin1Char('\\') + item->data(0, NodeRole).toString();
  if (tag == kTagState) k += QLatin1Char('\\') + item->data(0, StateRole).toString();
  return k;
}

// Compares the stored name exactly, letter case included, although the display order ignores case.
// Gives null when the project is not listed.
QTreeWidgetItem* frmPrjBrowser::projectItem(const std::string& prj) const {
  const QString name = q(prj);
  for (int i = 0; i < tvwPrj->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = tvwPrj->topLevelItem(i);
    if (item->data(0, ProjectRole).toString() == name) return item;
  }
  return nullptr;
}

// Looks only among the children of the one project, as two projects may have nodes of the same
// name.
QTreeWidgetItem* frmPrjBrowser::nodeItem(const std::string& prj, const std::string& node) const {
  QTreeWidgetItem* project = projectItem(prj);
  if (!project) return nullptr;
  const QString name = q(node);
  for (int i = 0; i < project->childCount(); ++i) {
    QTreeWidgetItem* item = project->child(i);
    if (item->data(0, NodeRole).toString() == name) return item;
  }
  return nullptr;
}

void frmPrjBrowser::addProject(const ProjectPtr& prj) {
  const std::string name = prj->name();
  QTreeWidgetItem* item = makeItem(kTagProject, name, "", "", name, "prj_close16");
  // The items are made before the tree holds them, so that it lays them out
  // once.
  // A node that cannot be read ends the listing; the project stays.
  QList<QTreeWidgetItem*> nodes;
  // Nodes made before a failure are already in the list and are still added below.
  try {
    for (const NodePtr& node : toolbox::nodesOf(*prj->Network())) nodes.push_back(makeNodeItem(name, node));
  } catch (...) {
    platform::logCaught("listing the project's nodes");
  }
  item->addChildren(nodes);
  // The item must be in the tree before placeSorted runs, which returns at once for an item it
  // cannot find there.
  tvwPrj->addTopLevelItem(item);
  placeSorted(item);
}

void frmPrjBrowser::addNode(const std::string& prj, const NodePtr& node) {
  QTreeWidgetItem* project = projectItem(prj);
  if (!project) return;
  project->addChild(makeNodeItem(prj, node));
}

QTreeWidgetItem* frmPrjBrowser::makeNodeItem(const std::string& prj, const NodePtr& node) {
  const std::string name = toolbox::nameOf(*node);
  // Owned here until it is complete, so an engine failure while the states are read frees the item
  // together with the children made so far.
  std::unique_ptr<QTreeWidgetItem> item(makeItem(kTagNode, prj, name, "", name, "node16"));
  int32_t states = 0;
  checkHr(node->get_NumberOfStates(&states));
  for (int32_t i = 0; i < states; ++i) {
    std::string label;
    checkHr(node->get_StateLabel(i, &label));
    item->addChild(makeItem(kTagState, prj, name, label, label, "state16"));
  }
  // Paints beliefs and evidence before the item reaches the tree, so it appears finished.
  refreshItem(item.get(), node);
  // Ownership passes to the caller, who hands the item to a parent.
  return item.release();
}

// Project items in alphabetical order of their text (letter case aside);
// the order of nodes and states is left as it is.
void frmPrjBrowser::placeSorted(QTreeWidgetItem* project) {
  const int at = tvwPrj->indexOfTopLevelItem(project);
  if (at < 0) return;
  // Taking an item out of the tree loses which items are open, so that is noted for the project
  // and its nodes and put back after the insertion. States have no children and need no entry.
  std::vector<std::pair<QTreeWidgetItem*, bool>> expanded;
  expanded.emplace_back(project, project->isExpanded());
  for (int i = 0; i < project->childCount(); ++i)
    expanded.emplace_back(project->child(i), project->child(i)->isExpanded());
  tvwPrj->takeTopLevelItem(at);
  int place = 0;
  // Stops at the first project that sorts after this one, so an equal name stays ahead of it. With
  // A, b, D in the tree, C passes A and b, stops at D and goes to place 2.
  while (place < tvwPrj->topLevelItemCount() &&
         tvwPrj->topLevelItem(place)->text(0).compare(project->text(0), Qt::CaseInsensitive) <= 0)
    ++place;
  tvwPrj->insertTopLevelItem(place, project);
  // Has to follow the insertion, as an item outside a tree cannot be expanded.
  for (const auto& [item, open] : expanded) item->setExpanded(open);
}

// Finds both the item and the engine's node by name; if the item, the manager or the project is
// missing, nothing is repainted.
void frmPrjBrowser::refreshStates(const std::string& prj, const std::string& nodeName) {
  QTreeWidgetItem* item = nodeItem(prj, nodeName);
  if (!item || !m_Owner) return;
  try {
    const ProjectPtr project = m_Owner->Project(prj);
    if (!project) return;
    refreshItem(item, cmdsupport::findNode(project, nodeName));
  } catch (...) {
    // An engine failure ends the refresh.
    platform::logCaught("refreshing the node states");
  }
}

void frmPrjBrowser::refreshItem(QTreeWidgetItem* item, const NodePtr& node) {
  if (!node) return;
  try {
    int32_t states = 0;
    checkHr(node->get_NumberOfStates(&states));
    // A belief of -1 stands for no value. With no states, or no belief for the first one, it stays
    // -1 and no state is marked as most probable.
    double first = -1;
    if (states > 0) checkHr(node->get_Belief(0, &first));
    // The first of several equal highest beliefs wins.
    std::string best;
    if (first != -1) {
      // With beliefs 0.2, 0.5, 0.5 the highest goes from -1 to 0.2 to 0.5; the third is not
      // greater, so the second state is the best.
      double highest = -1;
      for (int32_t s = 0; s < states; ++s) {
        double belief = 0;
        checkHr(node->get_Belief(s, &belief));
        if (belief > highest) {
          highest = belief;
          checkHr(node->get_StateLabel(s, &best));
        }
      }
    }
    bool isEvidence = false;
    std::string evidence;
    checkHr(node->get_IsEvidence(&isEvidence));
    if (isEvidence) {
      // Asked for only when there is evidence. The label is kept, because the items are matched by
      // label below.
      int32_t index = -1;
      checkHr(node->get_EvidenceState(&index));
      checkHr(node->get_StateLabel(index, &evidence));
    }
    for (int i = 0; i < item->childCount(); ++i) {
      QTreeWidgetItem* child = item->child(i);
      const std::string label = text(child, StateRole);
      int32_t index = -1;
      // The engine's index is found through the item's label and not its row, so the painting does
      // not depend on both having the same order.
      checkHr(node->get_StateIndex(label, &index));
      double belief = -1;
      checkHr(node->get_Belief(index, &belief));
      if (belief == -1) {
        // Without a belief the bare label is shown, which also removes a value painted earlier.
        child->setText(0, q(label));
      } else {
        // Only the visible text gets the value. StateRole keeps the plain label, which the lookups
        // rely on.
        child->setText(0, q(label + ": " + modUtility::formatPicture(belief, precision_)));
        // The empty brush takes the highlight away from a state that was the best before.
        if (first != -1) child->setBackground(0, label == best ? QBrush(kMostProbable) : QBrush());
      }
      const bool chosen = isEvidence && label == evidence;
      // Colour and bold are set for each state, chosen or not, so that a state whose evidence was
      // withdrawn goes back to plain black.
      child->setForeground(0, chosen ? QBrush(kEvidenceColor) : QBrush(Qt::black));
      QFont font = child->font(0);
      font.setBold(chosen);
      child->setFont(0, font);
    }
  } catch (...) {
    // An engine failure ends the refresh.
    platform::logCaught("refreshing a node item");
  }
}

void frmPrjBrowser::refreshProject(const ProjectPtr& prj) {
  QTreeWidgetItem* project = projectItem(prj->name());
  if (!project) return;
  // The node items are indexed by name once, so each node needs one lookup instead of a walk
  // through the children.
  QHash<QString, QTreeWidgetItem*> items;
  for (int i = 0; i < project->childCount(); ++i)
    items.insert(project->child(i)->data(0, NodeRole).toString(), project->child(i));
  try {
    for (const NodePtr& node : toolbox::nodesOf(*prj->Network()))
      if (QTreeWidgetItem* item = items.value(q(toolbox::nameOf(*node)))) refreshItem(item, node);
  } catch (...) {
    platform::logCaught("refreshing the project");
  }
}

// ---- the manager's events

void frmPrjBrowser::m_Owner_OnAddProject(const ProjectPtr& prj) {
  // The handler runs inside the manager's signal, so a failure is logged here and does not travel
  // back into the code that sent it.
  try {
    addProject(prj);
  } catch (...) {
    platform::logCaught("adding a project to the browser");
  }
}

void frmPrjBrowser::m_Owner_OnRemoveProject(const ProjectPtr& prj) {
  QTreeWidgetItem* item = projectItem(prj->name());
  if (!item) return;
  // Has to be checked before the deletion, as it climbs the parents of m_lastItem, which may be
  // about to go.
  if (within(m_lastItem, item)) m_lastItem = nullptr;
  // Deleting the item also takes it and its children out of the tree.
  delete item;
}

void frmPrjBrowser::m_Owner_OnAddNode(const ProjectPtr& prj, const NodePtr& node) {
  try {
    addNode(prj->name(), node);
  } catch (...) {
    platform::logCaught("adding a node to the browser");
  }
}

void frmPrjBrowser::m_Owner_OnRemoveNode(const ProjectPtr& prj, const NodePtr& node) {
  QTreeWidgetItem* item = nodeItem(prj->name(), toolbox::nameOf(*node));
  if (!item) return;
  if (within(m_lastItem, item)) m_lastItem = nullptr;
  delete item;
}

void frmPrjBrowser::m_Owner_OnRenameProject(const std::string& oldName, const std::string& newName) {
  // The tree still carries the old name at this point, so that is the one to search for.
  QTreeWidgetItem* item = projectItem(oldName);
  if (!item) return;
  item->setText(0, q(newName));
  // Every item under the project takes the new name; the other projects'
  // items are left alone whatever their names begin with.
  const QString name = q(newName);
  // The stored names must change before placeSorted, because reopening the project there fires
  // tvwPrj_Expand, which looks the project up by this name.
  item->setData(0, ProjectRole, name);
  for (int n = 0; n < item->childCount(); ++n) {
    QTreeWidgetItem* node = item->child(n);
    node->setData(0, ProjectRole, name);
    for (int s = 0; s < node->childCount(); ++s) node->child(s)->setData(0, ProjectRole, name);
  }
  // The new name may belong at another place in the alphabetical order.
  placeSorted(item);
}

void frmPrjBrowser::m_Owner_OnRenameNode(const ProjectPtr& prj, const std::string& oldName,
                                         const std::string& newName) {
  QTreeWidgetItem* item = nodeItem(prj->name(), oldName);
  if (!item) return;
  item->setText(0, q(newName));
  // The state items follow, so that they still name their node.
  const QString name = q(newName);
  item->setData(0, NodeRole, name);
  // Without this, a double click on a state would look for the node under its old name.
  for (int s = 0; s < item->childCount(); ++s) item->child(s)->setData(0, NodeRole, name);
}

void frmPrjBrowser::m_Owner_OnUpdateNodeState(const ProjectPtr& prj, const NodePtr& node) {
  const std::string name = prj->name();
  // The number and names of the states may have changed, so the node's item is replaced and not
  // just repainted. The new one is added as the last of the project's nodes and starts out
  // collapsed.
  QTreeWidgetItem* item = nodeItem(name, toolbox::nameOf(*node));
  if (!item) return;
  if (within(m_lastItem, item)) m_lastItem = nullptr;
  delete item;
  try {
    addNode(name, node);
  } catch (...) {
    platform::logCaught("adding a node to the browser");
  }
}

void frmPrjBrowser::m_Owner_OnSetEvidence(const ProjectPtr& prj, const NodePtr& node) {
  try {
    refreshStates(prj->name(), toolbox::nameOf(*node));
  } catch (...) {
    platform::logCaught("refreshing the states after evidence");
  }
}

// An inference can change the beliefs of any node, so the whole project is repainted, unlike for
// evidence, where one node is.
void frmPrjBrowser::m_Owner_OnInference(const ProjectPtr& prj) { refreshProject(prj); }

// ---- the user's actions

void frmPrjBrowser::tvwPrj_NodeClick(QTreeWidgetItem* item) {
  // Remembered for items of all kinds, since the context menu's commands work on the last one
  // picked.
  m_lastItem = item;
  if (tagOf(item) != kTagNode || !m_PrjWnds) return;
  const std::string prj = text(item, ProjectRole), node = text(item, NodeRole);
  // Goes on after a match, so if several windows show the project, the node is selected in each.
  for (frmProjectWnd* wnd : *m_PrjWnds)
    if (wnd->PrjName() == prj) wnd->SelectNodeIcon(node);
}

void frmPrjBrowser::tvwPrj_DblClick() {
  QTreeWidgetItem* item = tvwPrj->currentItem();
  if (tagOf(item) != kTagState) return;
  const std::string prj = text(item, ProjectRole), nodeName = text(item, NodeRole), label = text(item, StateRole);
  // The node is fetched anew by name, and its evidence is read from the engine and not from the
  // colours of the tree.
  modCVError::guarded([&] {
    const NodePtr node = cmdsupport::findNode(cmdsupport::findProject(prj), nodeName);
    bool isEvidence = false;
    int32_t evidence = -1, index = -1;
    checkHr(node->get_IsEvidence(&isEvidence));
    if (isEvidence) checkHr(node->get_EvidenceState(&evidence));
    checkHr(node->get_StateIndex(label, &index));
    CommandPtr cmd;
    // A double click works as a switch. With evidence on state 0, double clicking state 0
    // withdraws it, while double clicking state 1 sets state 1. A node without evidence goes to
    // the other branch.
    if (isEvidence && evidence == index) {
      auto unset = std::make_shared<clsUnsetEvidenceCmd>();
      unset->SetArg(prj, nodeName);
      cmd = unset;
    } else {
      auto set = std::make_shared<clsSetEvidenceCmd>();
      set->SetArg(prj, nodeName, label);
      cmd = set;
    }
    // The tree is not repainted here; that is left to the manager's signals.
    modSingleton::getSystem().AddCommand(cmd);
  });
}

void frmPrjBrowser::setProjectExpanded(bool expanded) {
  // The menu's commands do nothing unless a project was the last item picked, which includes the
  // case that nothing was.
  if (tagOf(m_lastItem) != kTagProject) return;
  m_lastItem->setExpanded(expanded);
  // Opening the project and its nodes covers the whole depth, as states have no children.
  for (int i = 0; i < m_lastItem->childCount(); ++i) m_lastItem->child(i)->setExpanded(expanded);
}

void frmPrjBrowser::tvwPrj_Expand(QTreeWidgetItem* item, bool expanded) {
  // The icon changes only for projects the manager still knows; nodes and states keep theirs.
  if (tagOf(item) != kTagProject || !m_Owner || !m_Owner->Project(text(item, ProjectRole))) return;
  setImage(item, expanded ? "prj_open16" : "prj_close16");
}

bool frmPrjBrowser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tvwPrj->viewport()) {
    // Stays null for other events, so the cast is made only where the event really is a mouse
    // event.
    auto* mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
                      ? static_cast<QMouseEvent*>(event)
                      : nullptr;
    // A right press picks the item under the mouse, as a click does.
    if (mouse && event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
      // The position is relative to the viewport, which is what itemAt expects. A press on empty
      // space leaves the earlier pick in place. The press is then passed on, so the tree handles
      // it too.
      if (QTreeWidgetItem* item = tvwPrj->itemAt(mouse->position().toPoint())) m_lastItem = item;
    }
    if (mouse && event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton &&
        tagOf(m_lastItem) == kTagProject) {
      // The menu opens on release, after the press has settled which item is meant. popup returns
      // at once, and the choice arrives through the actions' signals.
      mnuPrj->popup(mouse->globalPosition().toPoint());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- window

void frmPrjBrowser::closeEvent(QCloseEvent* event) {
  // After unloadForm the window really closes; before that, closing is turned into hiding.
  if (unloaded_) {
    event->accept();
    return;
  }
  // Closing only hides the window; the View menu shows it again.
  hide();
  event->ignore();
}

void frmPrjBrowser::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutTree();
}

void frmPrjBrowser::layoutTree() {
  // A minimized window has no useful area to fit the tree into.
  if (isMinimized()) return;
  const int margin = platform::twipsToPixels(kMarginTwips);
  const QRect area = contentsRect();
  tvwPrj->move(area.left() + margin, area.top() + margin);
  // When the margins leave no room, the difference is zero or negative, and the tree keeps its
  // present width or height. Each direction is decided on its own.
  const int w = area.width() - 2 * margin, h = area.height() - 2 * margin;
  tvwPrj->resize(w > 0 ? w : tvwPrj->width(), h > 0 ? h : tvwPrj->height());
}

}  // namespace cvmodule
