/*
 * Decides which object browser nodes may be deleted, cut or shared, and carries out deletion. The
 * rules judge the tree path built by WorkspaceTree::fullPath, while the file behind a node comes
 * from the icon record its "num" key leads to. Deletion runs its permission checks first, asks
 * about projects and closes them, deletes on disk and only then removes the node, so a failed disk
 * delete leaves the node in the tree. The publication steps and the menu's delete rule are
 * replaceable hooks kept in function statics.
 */
#include "workspace/TreeFolderOps.h"

#include "workspace/TreeMenu.h"

#include <algorithm>
#include <filesystem>

#include "flow/PrjFlow.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "system/Module1Util.h"
#include "system/OpenPrjFlows.h"
#include "system/ShellHooks.h"
#include "system/StartUpState.h"
#include "system/SystemPaths.h"
#include "system/initGSUtil.h"
#include "workspace/IconInfoPool.h"
#include "workspace/TreeDiskSteps.h"
#include "workspace/WorkspaceServices.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace workspace {

namespace {

// A text shorter than the prefix simply compares unequal, so callers need no length test.
bool folderPathStartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// The same object comes back on each call, so steps assigned through the reference hold for later
// callers.
PublicationSteps& publicationSteps() {
  static PublicationSteps steps;
  return steps;
}

// Assigning through the reference replaces the rule; with an empty function deleteTreeNode skips
// this check.
std::function<bool(ObjectBrowser&, TreeNode*)>& deleteOfferedByMenu() {
  // The menu's own rule: a node whose menu has no enabled "削除" is kept.
  static std::function<bool(ObjectBrowser&, TreeNode*)> offered = [](ObjectBrowser& browser, TreeNode* node) {
    const auto state = prepareTreeMenu(browser, node, false);
    return state && state->del;
  };
  return offered;
}

IconInfoPtr recordOfNode(const TreeNode* node) {
  if (!node || !folderPathStartsWith(node->key, "num")) return nullptr;
  const std::string digits = node->key.substr(3);
  // "num12" gives key 12, while "num" and "num1a" give no record. The limit of nine digits keeps
  // the value, at most 999999999, inside int32_t.
  if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return nullptr;
  return findIconInfoByKey(static_cast<int32_t>(std::stol(digits)));
}

bool existsCheck(ObjectBrowser& browser, TreeNode* srcNode) {
  if (!srcNode) return false;
  const std::string path = WorkspaceTree::fullPath(srcNode);
  if (!browser.isCommonTreeArea(path) || path == kCommonArea) return true;
  // Drops the area name for the message: 共通\データ\a leaves データ\a.
  const std::string rest = path.substr(path.find('\\') + 1);
  if (platform::pathExists(treePathToRealPath(path))) return true;
  // A link item is shown under its target's name: its own file counts.
  if (IconInfoPtr info = recordOfNode(srcNode); info && platform::pathExists(info->iconPath)) return true;
  std::string common = Module1::commonFolder;
  std::replace(common.begin(), common.end(), '/', '\\');
  shellHooks::prtMessage("ファイル(\"" + common + "\\" + rest + "\")が存在しません。");
  shellHooks::prtMessage("オブジェクトブラウザの最新内容表示は、F5を押して下さい。");
  return false;
}

bool isDeletableNode(const TreeNode* node) {
  if (!node) return false;
  const std::string path = WorkspaceTree::fullPath(node);
  const std::string area = areaOf(path);
  if (!node->parent && (area == "データ" || area == "スクリプト" || area == "プロジェクト" || area == kCommonArea))
    return false;
  for (const char* a : {"統計(S-PLUS)", "データ探索", "データ操作", "表示"})
    if (area == a) return false;
  // 外部ソフト is not an own area: only paths starting with its two script folders get past this test,
  // and the fixed list below then keeps those two folders themselves.
  const bool ownArea = area == "データ" || area == "データベース" || area == "スクリプト" ||
                       area == "プロジェクト" || area == kCommonArea;
  if (!ownArea && !folderPathStartsWith(path, "外部ソフト\\S-スクリプト") && !folderPathStartsWith(path, "外部ソフト\\R-スクリプト"))
    return false;
  for (const char* fixed : {"共通\\データ", "共通\\プロジェクト", "共通\\スクリプト", "共通\\S-スクリプト",
                            "データベース\\テーブル選択", "データベース\\SQL", "データ\\S-PLUS", "分析結果\\S-PLUS",
                            "外部ソフト\\S-スクリプト", "外部ソフト\\R-スクリプト"})
    if (path == fixed) return false;
  if (node->text == node->key) return false;
  // The prefix has no trailing separator, so the built-in function folder itself is kept along
  // with what lies below it.
  return !folderPathStartsWith(path, "スクリプト\\組み込み関数") && !folderPathStartsWith(path, "統計(S-PLUS)");
}

bool canCutOrShare(const TreeNode* node) {
  if (!node) return false;
  const std::string path = WorkspaceTree::fullPath(node);
  const std::string area = areaOf(path);
  if (area == "統計(S-PLUS)" || area == "データ探索" || area == "データ操作") return false;
  // The areas themselves never move.
  if (!node->parent) return false;
  for (const char* key : {"データ", "データベース", "分析結果", "プロジェクト", "スクリプト"})
    if (node->key == key) return false;
  if (area != "プロジェクト") return true;
  // The trailing separator keeps a folder from matching projects of a
  // sibling whose name merely begins with the folder's.
  const bool open = node->isFolder() ? Module1::isOpenProjectUnder(path + "\\")
                                     : Module1::findOpenPrjFlow(path) != nullptr;
  if (!open) return true;
  shellHooks::prtMessage("プロジェクトが開いているので，切り取り/貼り付けができません");
  return false;
}

// A null node has no children to clash with, so the name counts as free.
bool childNameIsFree(const TreeNode* node, const std::string& name) {
  if (!node) return true;
  const std::string wanted = lowerAscii(name);
  return std::none_of(node->children.begin(), node->children.end(),
                      [&](const TreeNode* c) { return lowerAscii(c->text) == wanted; });
}

// With path "data/new" and prefix "C:/u" the node's record becomes "C:/u/data/new", and a child
// whose old path ended in "a.csv" gets "C:/u/data/new/a.csv". Records changed before a false
// return keep their new paths.
bool rerootIconPaths(TreeNode* node, const std::string& path, const std::string& prefix) {
  IconInfoPtr info = recordOfNode(node);
  if (!info) return false;
  info->iconPath = prefix.empty() ? path : prefix + "/" + path;
  for (TreeNode* child : node->children) {
    IconInfoPtr childInfo = recordOfNode(child);
    if (!childInfo) return false;
    // The name must be read before the recursion, which overwrites the child's iconPath.
    const std::string name = fs::path(childInfo->iconPath).filename().string();
    if (!rerootIconPaths(child, path + "/" + name, prefix)) return false;
  }
  return true;
}

void closeProjectOfNode(const TreeNode* node) {
  if (!node) return;
  PrjFlow* flow = Module1::findOpenPrjFlow(WorkspaceTree::fullPath(node));
  if (!flow) return;
  // Set before the close, which takes the flow with this flag already on.
  flow->closeWithOutSave = true;
  Module1::closePrjFlow(flow);
}

void doCloseAllProjectUnderIt(const TreeNode* folder) {
  if (!folder) return;
  try {
    // Each recursion level has its own try block, so an exception ends the loop of that folder
    // while the loop of the folder above goes on.
    for (const TreeNode* child : folder->children) {
      if (child->isFolder()) doCloseAllProjectUnderIt(child);
      else closeProjectOfNode(child);
    }
  } catch (...) {
    platform::logCaught("closing the projects under a folder");
  }
}

bool deleteTreeNode(ObjectBrowser& browser, TreeNode* node) {
  if (!node || !existsCheck(browser, node)) return false;
  // The cut is forgotten from here on, even when a later check or the user's answer stops the
  // delete.
  browser.cutNode = nullptr;
  if (!isDeletableNode(node)) return false;
  if (auto& offered = deleteOfferedByMenu(); offered && !offered(browser, node)) return false;
  const std::string path = WorkspaceTree::fullPath(node);
  if (getAreaOfPath(path) == "プロジェクト") {
    const std::string last = path.substr(path.rfind('\\') + 1);
    if (platform::msgBox("プロジェクト \"" + last + "\" を削除してよろしいですか？", platform::vbYesNoCancel) !=
        platform::vbYes)
      return false;
    // Closing waits for the answer, so anything but yes leaves the projects open, and it comes
    // before the files are deleted.
    if (node->isFolder()) doCloseAllProjectUnderIt(node);
    else closeProjectOfNode(node);
    if (diskNameIsSafe(last)) initGS::myDeleteFolder(initGS::systemUserRoot + "/ExcelData/" + last);
  }
  if (node->key.empty()) return false;
  // A node without a record skips the disk step and only leaves the tree.
  if (IconInfoPtr info = recordOfNode(node); info && !deleteOnDisk(info->iconPath)) {
    reportUnchanged(info->iconPath);
    return false;
  }
  // Has to precede remove, which destroys the node and its parent link. A size of 1 means this
  // node is the last child, so the emptied folder takes the closed image.
  if (node->parent && node->parent->children.size() == 1) node->parent->image = "close";
  browser.tree().remove(node);
  browser.selectedIconInfoObj = nullptr;
  return true;
}

}  // namespace workspace
