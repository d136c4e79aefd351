// The object browser's context menu: the common area's own menu on its
// root, else the main window's tree menu prepared for the node.
#include "system/ContextMenus.h"
#include "workspace/TreeMenu.h"
#include "workspace/gui/TrVw.h"

namespace workspace {

namespace {

constexpr const char* kTreeMenu = "mnuTree";

}  // namespace

void popTreeMenu(TrVw& browser, TreeNode* node) {
  if (!node) return;
  // Every item on, the publication item captioned for the user's areas.
  shell::ContextMenu& menu = shell::contextMenu(kTreeMenu);
  for (shell::MenuItem& item : menu.items)
    if (item.caption != "-") item.enabled = true;
  menu.item("mnuTreePublication").caption = "共通へコピー";
  const bool paste = pasteAllowedAt(browser.browser().cutNode, node);
  if (WorkspaceTree::fullPath(node) == "共通") {
    shell::popMenu("mnuCommon");
    return;
  }
  const auto state = prepareTreeMenu(browser.browser(), node, paste);
  if (!state) {
    browser.selectedIconInfoObj() = nullptr;
    return;
  }
  const std::pair<const char*, bool> items[] = {
      {"mnuTreeOpenPrj", state->openProject}, {"mnuTreeExport", state->exportProject},
      {"mnuTreeEdit", state->edit},           {"mnuTreeCut", state->cut},
      {"mnuTreePaste", state->paste},         {"mnuTreePublication", state->publication},
      {"mnuTreeDel", state->del},             {"mnuTreeName", state->rename},
      {"mnuTreeNewFolder", state->newFolder}, {"mnuTreeHelp", state->help}};
  for (const auto& [control, enabled] : items) shell::setEnabled(kTreeMenu, control, enabled);
  menu.item("mnuTreePublication").caption = state->publicationCaption;
  shell::popMenu(kTreeMenu);
}

}  // namespace workspace
