#pragma once
// The object browser window: the workspace tree with its image list, the
// tree's events, the drag of an item onto a flow canvas, and the members
// other parts reach through the one global reference.
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "model/ProjectFlow.h"
#include "workspace/ObjectBrowser.h"

class QMimeData;

namespace workspace {

// The drag format: the dragged node's tree path (the flow canvas takes the
// item from the browser's selectedIconInfoObj).
inline constexpr const char* kTreeItemMime = "application/x-kbx-tree-item";

class TrVw;

// The tree control of the browser: forwards its mouse, key, focus and drag
// events to the window.
class BrowserTreeView : public QTreeWidget {
 public:
  explicit BrowserTreeView(TrVw& owner);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  TrVw& owner_;
};

class TrVw : public QWidget {
 public:
  explicit TrVw(QWidget* parent = nullptr);
  ~TrVw() override;

  ObjectBrowser& browser() { return browser_; }
  QTreeWidget* TreeView1() const { return tree_; }
  const std::map<std::string, QIcon>& ImageList1() const { return images_; }

  void makeTree();
  void TrVwLoadTree() { makeTree(); }
  // Rebuild under the data notice window.
  void TrVwMakeTree();
  void MakeImageList();
  // Fills the tree control again from the workspace tree.
  void refresh();

  // Look-ups on the widget's items.
  QTreeWidgetItem* itemOf(const TreeNode* node) const;
  TreeNode* nodeOf(const QTreeWidgetItem* item) const;
  TreeNode* selectedNode() const;
  void selectNode(TreeNode* node);

  std::shared_ptr<IconInfo>& selectedIconInfoObj() { return browser_.selectedIconInfoObj; }
  bool setAlignCondition(TreeNode* node) { return browser_.setAlignCondition(node); }
  std::string getNodeRealPath(const TreeNode* node) const { return browser_.getNodeRealPath(node); }
  // Adds a newly saved project: its tree path, or the flow window's project.
  bool TrVwAddNewProject(const std::string& projectName);
  bool TrVwAddNewProject(ProjectFlow& flow) { return TrVwAddNewProject(flow.getPrjName()); }
  void TrVwDelNode2(const std::string& key);
  // The tree menu's folder, editing and help commands on the selected node.
  bool TrVwAddFolder(const std::string& name, const std::string& pathName);
  void TrVwChangeNodeName();
  void TrVwCutFolder();
  void TrVwPasteFolder();
  void TrVwDelNode();
  void TrVwEditNode();
  void TrVwHelp();
  // The main window's print command while the browser is active.
  void actvPrint();

  // Event handling (the tree control forwards to these).
  void nodeClicked(TreeNode* node);
  void pointerDown(TreeNode* node, Qt::MouseButton button, const QPoint& globalPos);
  void pointerMoved(TreeNode* node, Qt::MouseButtons buttons);
  void keyDown(int key);
  // Forgets the selection.
  void lostFocus();
  // The tree lost the focus to `next` (nullptr: none).
  void treeFocusLeft(QWidget* next, Qt::FocusReason reason);
  void doubleClicked(TreeNode* node);
  TreeNode* dragSource() const { return dragSource_; }

  // How a drag is carried out (QDrag by default); tests take the data.
  using DragRunner = std::function<void(QMimeData* data, const QIcon& icon)>;
  void setDragRunner(DragRunner runner) { dragRunner_ = std::move(runner); }
  // A drop on the tree (node icons and shell files; nothing else is taken).
  std::function<void(TreeNode* target, const QMimeData& data)> dropped;
  // The tree's context menu (right button on a node).
  std::function<void(TreeNode* node, const QPoint& globalPos)> contextMenu;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void addItems(QTreeWidgetItem* parentItem, const TreeNode* node);
  QIcon imageOf(const std::string& name) const;
  void updateToolTip(TreeNode* node);

  ObjectBrowser browser_;
  BrowserTreeView* tree_;
  std::map<std::string, QIcon> images_;
  std::map<const TreeNode*, QTreeWidgetItem*> items_;
  TreeNode* dragSource_ = nullptr;
  // The left button went down on a node and no drag has started from it.
  bool pressedOnNode_ = false;
  QString toolTip_;
  DragRunner dragRunner_;
};

// The one object browser of the process (nullptr until made and after it is
// closed).
TrVw* objectBrowser();

// What the window's hooks do by default: the context menu of a node
// (TrVwMenu.cpp) and a drop on the tree (TrVwDrops.cpp).
void popTreeMenu(TrVw& browser, TreeNode* node);
void dropOnTree(TrVw& browser, TreeNode* target, const QMimeData& data);

}  // namespace workspace
