#pragma once
// The object browser without its window: the workspace tree, the real paths
// and areas of tree paths, the look-ups other parts use, and the selection
// the flow editor makes a new node from.
#include <functional>
#include <memory>
#include <string>

#include "workspace/FileRoutines.h"
#include "flow/IconInfo.h"
#include "workspace/TreeBuilder.h"
#include "workspace/WorkspaceTree.h"

namespace workspace {

// The real path of a tree path: at the user root, or for the area "共通" at
// the common folder without the area's own element.
std::string treePathToRealPath(const std::string& treePath);
// The kind area of a real path ("データ", "プロジェクト", ...; "" for none).
std::string getAreaOfPath(const std::string& path);

class ObjectBrowser : public DebugDumpable {
 public:
  ObjectBrowser();

  WorkspaceTree& tree() { return tree_; }
  const WorkspaceTree& tree() const { return tree_; }

  // Rebuilds the whole tree, keeping whether "プロジェクト" is expanded.
  void makeTree();
  // Where makeTree takes its settings (the shell's by default).
  void setSettingsSource(std::function<BuildSettings()> source) { settingsSource_ = std::move(source); }

  TreeNode* getTreeNodeByName(const std::string& keyString, TreeNode*& parentNode) const {
    return tree_.getTreeNodeByName(keyString, parentNode);
  }
  TreeNode* getTreeFolderNodeByName(const std::string& keyString, TreeNode*& parentNode) const {
    return tree_.getTreeFolderNodeByName(keyString, parentNode);
  }
  std::string getNodeRealPath(const TreeNode* node) const;
  bool isCommonTreeArea(const std::string& fullPath) const;
  bool pathIsProject(const std::string& fullPath) const;
  bool isSScriptKey(const TreeNode* node) const;

  // Makes the node the flow editor's selection; true when it can become a
  // node of a flow.
  bool setAlignCondition(TreeNode* node);
  std::shared_ptr<IconInfo> selectedIconInfoObj;

  // Adds a newly saved project (its tree path, ending in ".pr0").
  bool TrVwAddNewProject(const std::string& projectName);
  // True when no node has the key (compared without case).
  bool TrVwCheck(const std::string& key) const;
  // True when the project folder exists.
  bool TrVwCheckPrj(const std::string& prjPath) const;
  // Deletes the node of that key through the tree's delete command.
  void TrVwDelNode2(const std::string& key);
  // The chooser lists.  The user's projects in the tree's order (the
  // "module" items of the area "プロジェクト"; published ones are left out):
  // their tree paths at 1 .. n - 1 of an array as long as the tree has
  // nodes plus 1, their keys at the same places of keyList, other entries
  // empty.
  std::vector<std::string> TrVwPrjList(int& n, std::vector<std::string>& keyList) const;
  // The items (not folders) directly in "データ", their texts at 1 .. n - 1.
  std::vector<std::string> TrVwDataList(int& n) const;

  // The node remembered by the cut command.
  TreeNode* cutNode = nullptr;

  // The browser writes nothing into the debug dump.
  void dumpToFile(std::vector<std::string>& lines) const override { (void)lines; }

 private:
  WorkspaceTree tree_;
  std::function<BuildSettings()> settingsSource_;
};

}  // namespace workspace
