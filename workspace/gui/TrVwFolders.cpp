#include "workspace/gui/TrVwFolders.h"

#include "platform/qt/InputBox.h"
#include "workspace/TreeFolderOps.h"
#include "workspace/WorkspaceServices.h"
#include "workspace/gui/TrVw.h"
#include "workspace/gui/WorkspaceGui.h"

namespace workspace {

namespace {

std::string askByInputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) {
  return platform::inputBox(prompt, title, defaultText);
}

// The node a tree path names: the selected node when it has that path (a
// folder and an item may share one), else a folder node, else an item node.
TreeNode* nodeAtPath(TrVw& browser, const std::string& treePath) {
  TreeNode* selected = browser.selectedNode();
  if (selected && WorkspaceTree::fullPath(selected) == treePath) return selected;
  TreeNode* parent = nullptr;
  if (TreeNode* folder = browser.browser().getTreeFolderNodeByName(treePath, parent)) return folder;
  return browser.browser().getTreeNodeByName(treePath, parent);
}

}  // namespace

bool TrVw::TrVwAddFolder(const std::string& name, const std::string& pathName) {
  (void)pathName;
  TreeNode* parent = selectedNode();
  if (!addFolder(browser_, parent, name, askByInputBox)) return false;
  refresh();
  selectNode(parent);
  return true;
}

void TrVw::TrVwChangeNodeName() {
  TreeNode* node = selectedNode();
  changeNodeName(browser_, node, askByInputBox);
  refresh();
  selectNode(node);
}

void TrVw::TrVwCutFolder() { cutFolder(browser_, selectedNode()); }

void TrVw::TrVwPasteFolder() {
  TreeNode* target = selectedNode();
  pasteFolder(browser_, target);
  refresh();
  selectNode(target);
}

void TrVw::TrVwDelNode() {
  if (deleteTreeNode(browser_, selectedNode())) refresh();
}

void installTreeCommands() {
  auto& members = browserMenuMembers();
  members["TrVwAddFolder"] = [](TrVw& b) { b.TrVwAddFolder("", ""); };
  members["TrVwChangeNodeName"] = [](TrVw& b) { b.TrVwChangeNodeName(); };
  members["TrVwCutFolder"] = [](TrVw& b) { b.TrVwCutFolder(); };
  members["TrVwPasteFolder"] = [](TrVw& b) { b.TrVwPasteFolder(); };
  members["TrVwDelNode"] = [](TrVw& b) { b.TrVwDelNode(); };
  members["TrVwEditNode"] = [](TrVw& b) { b.TrVwEditNode(); };
  members["TrVwHelp"] = [](TrVw& b) { b.TrVwHelp(); };
  // The Delete key and deletes by key reach the command through the service.
  services().deleteTreeNode = [](const std::string& treePath) {
    TrVw* browser = objectBrowser();
    if (!browser) return;
    if (deleteTreeNode(browser->browser(), nodeAtPath(*browser, treePath))) browser->refresh();
  };
}

}  // namespace workspace
