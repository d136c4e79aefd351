#pragma once
// The object browser's tree without a window: nodes with a key, a text and
// an image, in creation (index) order, with the look-ups by tree path.  The
// browser window shows this tree; tests read it directly.
#include <memory>
#include <string>
#include <vector>

#include "platform/TextCase.h"

namespace workspace {

struct TreeNode {
  std::string key;
  std::string text;
  std::string image;
  TreeNode* parent = nullptr;
  std::vector<TreeNode*> children;
  bool expanded = false;
  bool sorted = false;  // children kept in text order

  // A folder shows the image "close" or "open"; everything else is an item.
  bool isFolder() const { return image == "close" || image == "open"; }
};

class WorkspaceTree {
 public:
  // Adds a node under parent (nullptr: top level); a sorted parent keeps its
  // children in text order.
  TreeNode* add(TreeNode* parent, const std::string& key, const std::string& text,
                const std::string& image);
  // Removes the node and everything below it.
  void remove(TreeNode* node);
  // Moves the node with everything below it under newParent; false (nothing
  // moved) when newParent is the node itself or lies below it.
  bool move(TreeNode* node, TreeNode* newParent);
  void clear();

  // Nodes in index order and the top-level nodes in order.
  const std::vector<std::unique_ptr<TreeNode>>& nodes() const { return nodes_; }
  std::vector<TreeNode*> roots() const;
  // Key compared exactly (the window's own key look-up) or without case.
  TreeNode* findByKey(const std::string& key) const;
  TreeNode* findByKeyNoCase(const std::string& key) const;

  // The texts from the top-level node down, joined by "\".
  static std::string fullPath(const TreeNode* node);

  // Finds an item (or, for a single name, the top-level node) by tree path;
  // see the .cpp for how parentNode changes.
  TreeNode* getTreeNodeByName(const std::string& keyString, TreeNode*& parentNode) const;
  TreeNode* getTreeFolderNodeByName(const std::string& keyString, TreeNode*& parentNode) const;
  // Removes the node of a tree path: a folder node first, else an item node.
  void removeTreeEntry(const std::string& textPath);

  // Bumped on every change so that a view knows when to refill.
  unsigned revision() const { return revision_; }

 private:
  void insertChild(TreeNode* parent, TreeNode* node);
  TreeNode* lookUp(const std::string& keyString, TreeNode*& parentNode, bool folder) const;

  std::vector<std::unique_ptr<TreeNode>> nodes_;
  unsigned revision_ = 0;
};

// Tree paths and extensions are compared with ASCII letters lowered.
using platform::lowerAscii;
// The area of a tree path: its first element.
std::string areaOf(const std::string& treePath);
// The second element of a tree path ("" when it has none).
std::string secondOf(const std::string& treePath);

}  // namespace workspace
