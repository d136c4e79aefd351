/*
 * Owns the object browser's nodes in one flat list and links them into a tree through raw parent
 * and child pointers. The list gives the index order used by the look-ups, and the child lists
 * give the display order, so both must change together when nodes are added or removed. Paths are
 * not stored but built from the node texts on demand, which lets a rename or move take effect
 * without further updates. Each structural change bumps the revision counter.
 */
#include "workspace/WorkspaceTree.h"

#include <algorithm>

namespace workspace {

std::string areaOf(const std::string& treePath) {
  const auto sep = treePath.find('\\');
  return sep == std::string::npos ? treePath : treePath.substr(0, sep);
}

// For "ab\cd\e" the separators are at 2 and 5, so two characters from position 3 give "cd".
// Without a second separator the rest of the path is taken.
std::string secondOf(const std::string& treePath) {
  const auto first = treePath.find('\\');
  if (first == std::string::npos) return {};
  const auto second = treePath.find('\\', first + 1);
  return treePath.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

TreeNode* WorkspaceTree::add(TreeNode* parent, const std::string& key, const std::string& text,
                             const std::string& image) {
  auto node = std::make_unique<TreeNode>();
  node->key = key;
  node->text = text;
  node->image = image;
  node->parent = parent;
  // Taken before the move below empties the unique_ptr.
  TreeNode* raw = node.get();
  nodes_.push_back(std::move(node));
  if (parent) insertChild(parent, raw);
  ++revision_;
  return raw;
}

void WorkspaceTree::insertChild(TreeNode* parent, TreeNode* node) {
  auto& siblings = parent->children;
  auto at = siblings.end();
  if (parent->sorted) {
    const std::string t = lowerAscii(node->text);
    // Stops at the first sibling with a greater text: "B" goes between "a" and "C", and an equal
    // text lands after the existing ones. An unsorted parent appends.
    at = std::find_if(siblings.begin(), siblings.end(), [&](TreeNode* n) { return lowerAscii(n->text) > t; });
  }
  siblings.insert(at, node);
}

// Children go first, and each recursive call takes itself out of the children list, which ends the
// loop. The node is destroyed here, so pointers to it or to anything below it must not be used
// afterwards.
void WorkspaceTree::remove(TreeNode* node) {
  if (!node) return;
  while (!node->children.empty()) remove(node->children.back());
  if (node->parent) {
    auto& s = node->parent->children;
    s.erase(std::remove(s.begin(), s.end(), node), s.end());
  }
  nodes_.erase(std::remove_if(nodes_.begin(), nodes_.end(),
                              [&](const std::unique_ptr<TreeNode>& n) { return n.get() == node; }),
               nodes_.end());
  ++revision_;
}

bool WorkspaceTree::move(TreeNode* node, TreeNode* newParent) {
  if (!node || !newParent) return false;
  // Walks from the target up to its root. Without this test a node could become its own ancestor,
  // and fullPath would never end.
  for (const TreeNode* p = newParent; p; p = p->parent)
    if (p == node) return false;
  if (node->parent) {
    auto& s = node->parent->children;
    s.erase(std::remove(s.begin(), s.end(), node), s.end());
  }
  // Only links change: the node keeps its address and its place in nodes_, while its position
  // among the new siblings is found afresh.
  node->parent = newParent;
  insertChild(newParent, node);
  ++revision_;
  return true;
}

void WorkspaceTree::clear() {
  nodes_.clear();
  ++revision_;
}

std::vector<TreeNode*> WorkspaceTree::roots() const {
  std::vector<TreeNode*> r;
  for (const auto& n : nodes_)
    if (!n->parent) r.push_back(n.get());
  return r;
}

TreeNode* WorkspaceTree::findByKey(const std::string& key) const {
  // Nodes may carry an empty key, so an empty search must not match the first of them.
  if (key.empty()) return nullptr;
  for (const auto& n : nodes_)
    if (n->key == key) return n.get();
  return nullptr;
}

TreeNode* WorkspaceTree::findByKeyNoCase(const std::string& key) const {
  const std::string k = lowerAscii(key);
  for (const auto& n : nodes_)
    if (!n->key.empty() && lowerAscii(n->key) == k) return n.get();
  return nullptr;
}

std::string WorkspaceTree::fullPath(const TreeNode* node) {
  if (!node) return {};
  std::string path = node->text;
  for (const TreeNode* p = node->parent; p; p = p->parent) path = p->text + "\\" + path;
  return path;
}

// For データ\sub\a the node at データ\sub is found first, then its child of the wanted kind. parentNode
// stays unchanged when no such parent exists, but is set to the parent even when the child is
// missing. A single name returns the matching node whatever its kind, and only the item look-up
// then clears parentNode.
TreeNode* WorkspaceTree::lookUp(const std::string& keyString, TreeNode*& parentNode,
                                bool folder) const {
  const auto sep = keyString.rfind('\\');
  const bool single = sep == std::string::npos || sep == 0;
  const std::string parentPath = lowerAscii(single ? keyString : keyString.substr(0, sep));
  TreeNode* found = nullptr;
  for (const auto& n : nodes_)
    if (lowerAscii(fullPath(n.get())) == parentPath) {
      found = n.get();
      break;
    }
  if (!found) return nullptr;
  if (single) {
    if (!folder) parentNode = nullptr;
    return found;
  }
  parentNode = found;
  const std::string wanted = lowerAscii(keyString);
  for (TreeNode* c : found->children)
    if (c->isFolder() == folder && lowerAscii(fullPath(c)) == wanted) return c;
  return nullptr;
}

TreeNode* WorkspaceTree::getTreeNodeByName(const std::string& keyString, TreeNode*& parentNode) const {
  return lookUp(keyString, parentNode, false);
}

TreeNode* WorkspaceTree::getTreeFolderNodeByName(const std::string& keyString,
                                                 TreeNode*& parentNode) const {
  return lookUp(keyString, parentNode, true);
}

void WorkspaceTree::removeTreeEntry(const std::string& textPath) {
  TreeNode* parent = nullptr;
  TreeNode* node = getTreeFolderNodeByName(textPath, parent);
  if (!node) node = getTreeNodeByName(textPath, parent);
  if (node) remove(node);
}

}  // namespace workspace

