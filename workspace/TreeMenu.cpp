/*
 * Works out which context menu items a tree node offers and whether a cut node may be pasted at a
 * target. prepareTreeMenu takes the area from the node's path, picks one of a few row builders by
 * root, folder or item, and passes the caller's paste flag through. In the common area the answer
 * of the file-rights object then narrows the row. pasteAllowedAt is independent of this and
 * compares only the paths of the two nodes.
 */
#include "workspace/TreeMenu.h"

#include "platform/automation/Automation.h"
#include "system/Module2.h"
#include "workspace/ObjectBrowser.h"
#include "workspace/TreeBuilder.h"
#include "workspace/WorkspaceTree.h"

namespace workspace {

namespace {

bool menuPathStartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Below (not at) the tree path `folder`.
bool below(const std::string& path, const std::string& folder) { return menuPathStartsWith(path, folder + "\\"); }

// The rows of the menu table, by what they enable.
TreeMenuState rootRow(bool paste) {
  TreeMenuState s;
  s.paste = paste;
  s.newFolder = true;
  return s;
}
// Builds on rootRow, so a folder also offers new folder and the paste flag.
TreeMenuState folderRow(bool paste, bool publication) {
  TreeMenuState s = rootRow(paste);
  s.cut = s.del = s.rename = true;
  s.publication = publication;
  return s;
}
TreeMenuState itemRow(bool publication) {
  TreeMenuState s;
  s.cut = s.del = s.rename = true;
  s.publication = publication;
  return s;
}
TreeMenuState helpOnly() {
  TreeMenuState s;
  s.help = true;
  return s;
}
TreeMenuState editableItem() {
  TreeMenuState s = itemRow(true);
  s.edit = s.help = true;
  return s;
}

}  // namespace

bool pasteAllowedAt(const TreeNode* cutNode, const TreeNode* target) {
  if (!cutNode || !target) return false;
  try {
    const std::string from = WorkspaceTree::fullPath(cutNode), to = WorkspaceTree::fullPath(target);
    const bool fromCommon = areaOf(from) == kCommonArea, toCommon = areaOf(to) == kCommonArea;
    // Inside the common area both nodes must share the second path element: 共通\データ\a fits
    // 共通\データ\sub but not 共通\プロジェクト. The common root is excluded first, since two empty second
    // elements would compare equal.
    if (fromCommon && toCommon) return to != kCommonArea && secondOf(from) == secondOf(to);
    if (!fromCommon && !toCommon) return areaOf(from) == areaOf(to);
    // From a user area into the common one, データ\a fits 共通\データ because the target's second element
    // equals the source's area. The line below tests the reverse direction the same way.
    if (!fromCommon) return to != kCommonArea && secondOf(to) == areaOf(from);
    return secondOf(from) == areaOf(to);
  } catch (...) {
    return false;
  }
}

// A failure gives 0, which is below the limit of 2 in prepareTreeMenu, so the menu row then stays
// as the path rules made it.
int16_t pathIsFullControl(const std::string& fname) {
  try {
    automation::ObjectPtr rights = automation::createObject(kFileRightsProgId);
    if (!rights) return 0;
    return automation::call(rights, "GetWritableByFileName", {fname}).toInt();
  } catch (...) {
    return 0;
  }
}

std::optional<TreeMenuState> prepareTreeMenu(const ObjectBrowser& browser, const TreeNode* node, bool paste) {
  if (!node) return std::nullopt;
  const std::string path = WorkspaceTree::fullPath(node);
  const std::string area = areaOf(path);
  const bool root = node->parent == nullptr, folder = node->isFolder();
  TreeMenuState s;
  if (area == "データ") {
    s = root ? rootRow(paste) : folder ? folderRow(paste, true) : itemRow(true);
  } else if (area == "データベース") {
    if (root) s = rootRow(paste);
    else if (path == "データベース\\SQL" || path == "データベース\\テーブル選択") s = helpOnly();
    else s = folder ? folderRow(paste, false) : itemRow(false);
  } else if (area == "データ操作" || area == "データ探索" || area == "表示" || area == "アドオン" ||
             area == "統計(S-PLUS)") {
    // A folder here keeps the default state with nothing enabled, which differs from nullopt: the
    // area has a menu, but an empty one.
    if (!folder) s = helpOnly();
  } else if (area == "スクリプト") {
    const std::string builtIns = "スクリプト\\組み込み関数";
    if (root) s = rootRow(paste);
    else if (path == builtIns) s = TreeMenuState{};
    else if (below(path, builtIns)) s = helpOnly();
    else s = folder ? folderRow(paste, true) : editableItem();
  } else if (area == "外部ソフト") {
    const bool scriptRoot = path == "外部ソフト\\S-スクリプト" || path == "外部ソフト\\R-スクリプト";
    const bool inScripts = below(path, "外部ソフト\\S-スクリプト") || below(path, "外部ソフト\\R-スクリプト");
    if (scriptRoot) s = rootRow(paste);
    else if (inScripts) s = folder ? folderRow(paste, true) : editableItem();
    else if (!folder) s = helpOnly();
  } else if (area == "プロジェクト") {
    if (root) s = rootRow(paste);
    else if (folder) s = folderRow(paste, true);
    else {
      s = itemRow(true);
      s.openProject = true;
      s.exportProject = Module2::getAppTitle() != "ZELTO";
    }
  } else if (area == kCommonArea) {
    static const char* const fixed[] = {"共通\\データ", "共通\\プロジェクト", "共通\\スクリプト", "共通\\S-スクリプト"};
    bool isFixed = false;
    for (const char* f : fixed) isFixed = isFixed || path == f;
    // The common root matches neither branch and so stays without enabled items.
    if (isFixed) s = rootRow(paste);
    else if (!root) s = folder ? folderRow(paste, true) : itemRow(true);
    // The user's rights on the file narrow the rows: read only leaves the
    // taking in, no rights leave nothing.
    if (!root && !isFixed) {
      const int16_t rights = pathIsFullControl(browser.getNodeRealPath(node));
      if (rights >= 2) {
        // Saved before the state is reset. With an answer of 2 only the taking in survives, with 3
        // nothing does; del is off in both cases, which also makes the default rule of
        // deleteTreeNode refuse.
        const bool takeIn = s.publication && rights == 2;
        s = TreeMenuState{};
        s.publication = takeIn;
      }
    }
    // Set after the rights test, because the reset there brings back the default caption.
    s.publicationCaption = "取り込み";
  } else {
    return std::nullopt;
  }
  return s;
}

}  // namespace workspace
