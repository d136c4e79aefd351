/*
 * Shows the workspace tree held by browser_ in a tree control and turns mouse, key, focus and drag
 * events into commands on it. Each control item stores the address of its TreeNode, and items_
 * maps the other way, so refresh() has to follow a rebuild of the nodes before the items are used
 * again. BrowserTreeView finds the node under the pointer and passes it to TrVw, which selects it,
 * opens its menu, starts a drag or opens a project. The selection in browser_ outlives a focus
 * change only in the cases treeFocusLeft lets through.
 */
#include "workspace/gui/TrVw.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QThread>
#include <QToolTip>

#include "flow/PrjFlow.h"
#include "flow/mGetFileIcon.h"
#include "platform/Paths.h"
#include "platform/qt/Modal.h"
#include "system/ShellHooks.h"
#include "system/StartUpState.h"
#include "system/SystemPaths.h"
#include "commonui/ShellGui.h"
#include "workspace/WorkspaceServices.h"
#include "platform/qt/QtText.h"
#include "platform/FailureLog.h"
#include "model/NodeServices.h"

namespace workspace {

namespace {

// Set by the constructor and cleared by the destructor; the pointer owns nothing.
TrVw* g_browser = nullptr;

using platform::qtext::qs;

}  // namespace

TrVw* objectBrowser() { return g_browser; }

// ---- tree control ------------------------------------------------------------

BrowserTreeView::BrowserTreeView(TrVw& owner) : QTreeWidget(&owner), owner_(owner) {
  setHeaderHidden(true);
  setColumnCount(1);
  // The column is as wide as the widest shown name and the tree scrolls
  // sideways to it: a narrow browser cuts no name short.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  // Without tracking, Qt sends moves only while a button is held, and pointerMoved could not
  // update the tool tip on a plain hover.
  setMouseTracking(true);
  setAcceptDrops(true);
  setDragEnabled(false);  // drags start from pointerMoved
  setObjectName(QStringLiteral("TreeView1"));
}

void BrowserTreeView::mousePressEvent(QMouseEvent* event) {
  QTreeWidget::mousePressEvent(event);
  // Over empty space itemAt gives null and nodeOf passes it on, so pointerDown hears of such
  // presses too and resets pressedOnNode_.
  owner_.pointerDown(owner_.nodeOf(itemAt(event->position().toPoint())), event->button(),
                     event->globalPosition().toPoint());
}

// The base class is not called, so the control does no drag selection of its own while a button is
// held.
void BrowserTreeView::mouseMoveEvent(QMouseEvent* event) {
  owner_.pointerMoved(owner_.nodeOf(itemAt(event->position().toPoint())), event->buttons());
}

void BrowserTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidget::mouseDoubleClickEvent(event);
  owner_.doubleClicked(owner_.nodeOf(itemAt(event->position().toPoint())));
}

void BrowserTreeView::keyPressEvent(QKeyEvent* event) {
  // Both keys stop here. F5 replaces the items of the control, so nothing further is done with the
  // event after keyDown.
  if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_F5) {
    owner_.keyDown(event->key());
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void BrowserTreeView::focusOutEvent(QFocusEvent* event) {
  QTreeWidget::focusOutEvent(event);
  owner_.treeFocusLeft(QApplication::focusWidget(), event->reason());
}

void BrowserTreeView::dragEnterEvent(QDragEnterEvent* event) {
  // Any format is accepted at this point; the dropped handler decides what to take.
  event->acceptProposedAction();
}

void BrowserTreeView::dragMoveEvent(QDragMoveEvent* event) {
  // The node under the pointer shows where a drop would land.
  if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) setCurrentItem(item);
  event->acceptProposedAction();
}

void BrowserTreeView::dropEvent(QDropEvent* event) {
  // The tree's own items never move by a drop.
  TreeNode* target = owner_.nodeOf(itemAt(event->position().toPoint()));
  if (owner_.dropped && event->mimeData()) owner_.dropped(target, *event->mimeData());
  // Tells the drag source that no move took place, so a source that removes its data after a move
  // keeps it.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
}

// ---- window ------------------------------------------------------------------

TrVw::TrVw(QWidget* parent) : QWidget(parent), tree_(new BrowserTreeView(*this)) {
  g_browser = this;
  setObjectName(QStringLiteral("TrVw"));
  setWindowTitle(QStringLiteral("Object Browser"));
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint));
  tree_->move(0, 0);
  // The node keeps its open state and folder picture, because refresh() makes new items and
  // addItems restores both from the node. With tree_ as the context object, the connection ends
  // when the tree is deleted.
  QObject::connect(tree_, &QTreeWidget::itemExpanded, tree_, [this](QTreeWidgetItem* item) {
    if (TreeNode* n = nodeOf(item)) {
      n->expanded = true;
      if (n->isFolder()) n->image = "open";
      item->setIcon(0, imageOf(n->image));
    }
  });
  QObject::connect(tree_, &QTreeWidget::itemCollapsed, tree_, [this](QTreeWidgetItem* item) {
    if (TreeNode* n = nodeOf(item)) {
      n->expanded = false;
      if (n->isFolder()) n->image = "close";
      item->setIcon(0, imageOf(n->image));
    }
  });
  contextMenu = [this](TreeNode* node, const QPoint&) { popTreeMenu(*this, node); };
  dropped = [this](TreeNode* target, const QMimeData& data) { dropOnTree(*this, target, data); };
  // exec returns only when the drag is over. QDrag takes ownership of the data, so the runner does
  // not delete it.
  dragRunner_ = [this](QMimeData* data, const QIcon& icon) {
    auto* drag = new QDrag(tree_);
    drag->setMimeData(data);
    if (!icon.isNull()) drag->setPixmap(icon.pixmap(32, 32));
    drag->exec(Qt::CopyAction);
  };
  // In automation mode no icons are read and the tree stays empty until makeTree is called.
  if (!Module1::automationMode) {
    MakeImageList();
    makeTree();
  }
  setWindowIcon(Module1::getAppIcon());
}

TrVw::~TrVw() {
  // A newer window may have replaced the pointer; only the window it still names clears it.
  if (g_browser == this) g_browser = nullptr;
  // The tree goes first: closing the window moves the focus out of it, and its
  // focus-out handler calls back into this window.
  delete tree_;
}

void TrVw::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  tree_->setGeometry(0, 0, width(), height());
}

void TrVw::MakeImageList() {
  const QDir dir(qs(initGS::systemIcon));
  const QStringList files = dir.entryList({QStringLiteral("*.ico")}, QDir::Files, QDir::Name);
  for (const QString& file : files) {
    // The key is the name up to the last dot: "a.b.ico" is stored as "a.b". A key already present
    // keeps its icon, so a second call adds only what is missing.
    const std::string key = QFileInfo(file).completeBaseName().toStdString();
    if (!images_.count(key)) {
      const QPixmap picture = mGetFileIcon::getFileIconPicture(dir.filePath(file).toStdString(), 1);
      if (!picture.isNull()) images_[key] = QIcon(picture);
    }
    // Keeps the start-up screen responsive while the icon folder is read.
    QCoreApplication::processEvents();
    // The pause applies to each file, also to one already loaded: 40 files take at least one
    // second.
    QThread::msleep(25);
  }
}

QIcon TrVw::imageOf(const std::string& name) const {
  auto it = images_.find(name);
  return it == images_.end() ? QIcon() : it->second;
}

void TrVw::makeTree() {
  browser_.makeTree();
  // The pointer may belong to the tree just replaced, so it is dropped before the new items are
  // made.
  dragSource_ = nullptr;
  refresh();
}

// Each step has its own try block: a failure while showing the message or making the tree still
// lets the message be hidden.
void TrVw::TrVwMakeTree() {
  try {
    shellHooks::hooks().showSplashMsg ? shellHooks::hooks().showSplashMsg() : void();
  } catch (...) {
    platform::logCaught("showing the splash message");
  }
  try {
    makeTree();
  } catch (...) {
    nodeservice::prtMessage("ツリーを作成できませんでした。");
    platform::logCaught("making the tree");
  }
  try {
    shellHooks::hooks().hideSplashMsg ? shellHooks::hooks().hideSplashMsg() : void();
  } catch (...) {
    platform::logCaught("hiding the splash message");
  }
}

void TrVw::addItems(QTreeWidgetItem* parentItem, const TreeNode* node) {
  auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tree_);
  item->setText(0, qs(node->text));
  item->setIcon(0, imageOf(node->image));
  item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
  items_[node] = item;
  for (const TreeNode* c : node->children) addItems(item, c);
  // Qt keeps the open state in the view, so this works only because the constructor above has
  // already put the item into the tree.
  item->setExpanded(node->expanded);
}

void TrVw::refresh() {
  // Setting the open state would otherwise emit itemExpanded, whose handler writes back to the
  // nodes being read. Clearing the control also drops the current item, so selectedNode() is null
  // until something is selected again.
  const QSignalBlocker block(tree_);
  tree_->clear();
  items_.clear();
  for (const TreeNode* root : browser_.tree().roots()) addItems(nullptr, root);
}

QTreeWidgetItem* TrVw::itemOf(const TreeNode* node) const {
  auto it = items_.find(node);
  return it == items_.end() ? nullptr : it->second;
}

TreeNode* TrVw::nodeOf(const QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  return reinterpret_cast<TreeNode*>(item->data(0, Qt::UserRole).value<quintptr>());
}

TreeNode* TrVw::selectedNode() const { return nodeOf(tree_->currentItem()); }

void TrVw::selectNode(TreeNode* node) {
  // A node without an item leaves the current selection as it is.
  if (QTreeWidgetItem* item = itemOf(node)) tree_->setCurrentItem(item);
}

bool TrVw::TrVwAddNewProject(const std::string& projectName) {
  const bool ok = browser_.TrVwAddNewProject(projectName);
  if (ok) refresh();
  return ok;
}

void TrVw::TrVwDelNode2(const std::string& key) { browser_.TrVwDelNode2(key); }

void TrVw::actvPrint() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (platform::execModal(dialog) != QDialog::Accepted) return;
  // The painter is made after the dialog is accepted, since it starts the print job; Cancel prints
  // nothing.
  QPainter painter(&printer);
  tree_->render(&painter);
}

void TrVw::nodeClicked(TreeNode* node) { browser_.setAlignCondition(node); }

void TrVw::pointerDown(TreeNode* node, Qt::MouseButton button, const QPoint& globalPos) {
  // Lets pointerMoved start a drag even when the pointer has already left the items. A right
  // press, or a press on empty space, resets it.
  pressedOnNode_ = node && button == Qt::LeftButton;
  if (!node) return;
  selectNode(node);
  nodeClicked(node);
  // The node is selected before the menu opens, because menu commands such as TrVwEditNode and
  // TrVwHelp work on selectedNode().
  if (button == Qt::RightButton) {
    if (contextMenu) contextMenu(node, globalPos);
  } else if (button == Qt::LeftButton) {
    dragSource_ = node;
  }
}

void TrVw::updateToolTip(TreeNode* node) {
  QString tip;
  // Only nodes of the project area get a tip, made of the name and the time the definition file
  // was last changed. For other nodes the tip stays empty, which clears the previous one.
  if (areaOf(WorkspaceTree::fullPath(node)) == "プロジェクト") {
    const QFileInfo def(qs(browser_.getNodeRealPath(node) + "/projDefFile.txt"));
    // No definition file (a folder or the area itself): no date to show.
    if (def.exists())
      tip = qs(node->text) + QStringLiteral(" : 更新日=") +
            def.lastModified().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
  }
  // This runs on every move over a node, so the control is touched only when the text differs.
  if (tip != toolTip_) {
    toolTip_ = tip;
    tree_->setToolTip(tip);
  }
}

void TrVw::pointerMoved(TreeNode* node, Qt::MouseButtons buttons) {
  // A quick drag is off the pressed item, often off the tree, by its first
  // move: that move still starts the drag of the item the press selected.
  const bool dragging = (buttons & Qt::LeftButton) && pressedOnNode_;
  if (!node && !dragging) return;
  if (node) updateToolTip(node);
  // The source is the selected node, not the one under the pointer, which may have moved on since
  // the press.
  dragSource_ = selectedNode();
  if (!(buttons & Qt::LeftButton) || !dragSource_) return;
  // This must come before the drag: the canvas takes the item from the browser's
  // selectedIconInfoObj, not from the dragged data. If it fails, no drag starts.
  if (!browser_.setAlignCondition(dragSource_)) return;
  // Reset before the runner is called, since the default one handles events until the drop; a
  // later move off the items then starts no second drag.
  pressedOnNode_ = false;
  auto* data = new QMimeData;
  data->setData(kTreeItemMime, QByteArray::fromStdString(WorkspaceTree::fullPath(dragSource_)));
  // The runner takes over the data; with no runner set it is deleted here.
  if (dragRunner_) dragRunner_(data, imageOf(dragSource_->image));
  else delete data;
}

void TrVw::keyDown(int key) {
  if (key == Qt::Key_Delete) {
    if (TreeNode* n = selectedNode(); n && services().deleteTreeNode)
      services().deleteTreeNode(WorkspaceTree::fullPath(n));
  } else if (key == Qt::Key_F5) {
    // The cut node is a pointer into the tree about to be rebuilt, so a pending cut is forgotten
    // first.
    browser_.cutNode = nullptr;
    makeTree();
  }
}

void TrVw::lostFocus() { browser_.selectedIconInfoObj = nullptr; }

// The selection is what a click on a flow canvas makes a node from, and that
// click takes the focus to the canvas: a focus that moves into a flow window,
// or away with the whole application window, keeps it.
void TrVw::treeFocusLeft(QWidget* next, Qt::FocusReason reason) {
  if (reason == Qt::ActiveWindowFocusReason) return;
  // Climbs from the new focus widget through its parents, so a focus on a child deep inside a flow
  // window counts as well. With no new focus widget the loop does not run and the selection is
  // forgotten.
  for (QWidget* w = next; w; w = w->parentWidget())
    if (dynamic_cast<PrjFlow*>(w)) return;
  lostFocus();
}

void TrVw::doubleClicked(TreeNode* node) {
  // A project item opens in a flow window.
  if (!node || node->isFolder() || !services().openProject) return;
  const std::string real = browser_.getNodeRealPath(node);
  // The length check keeps size() - 4 from wrapping round on short paths. "X.PR0" gives ".pr0" and
  // opens, while "pr0" gives an empty text and returns.
  if (lowerAscii(real.size() >= 4 ? real.substr(real.size() - 4) : std::string()) != ".pr0") return;
  services().openProject(WorkspaceTree::fullPath(node), real);
}

}  // namespace workspace
