// The commands "フォルダの新規作成", "名前の変更", "切り取り" and "貼り付け"
// of the object browser, on the window-free tree.
#include <algorithm>
#include <filesystem>

#include "platform/FileNames.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "system/Module1Util.h"
#include "system/OpenPrjFlows.h"
#include "system/ShellHooks.h"
#include "workspace/IconInfoPool.h"
#include "workspace/TreeDiskSteps.h"
#include "workspace/TreeFolderOps.h"
#include "workspace/WorkspaceServices.h"

namespace fs = std::filesystem;

namespace workspace {

namespace {

constexpr const char* kCommandCommonProjects = "共通\\プロジェクト";

bool commandPathStartsWith(const std::string& text, const std::string& prefix) {
  // compare cuts the range at the end of text, so a text shorter than prefix is simply unequal.
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The part of a name before its last dot (the name without one).
std::string baseNameOf(const std::string& name) {
  const auto dot = name.rfind('.');
  // "a.b.csv" gives "a.b"; a leading dot is cut too, so ".csv" gives an empty name.
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool isReservedFolderExtension(const std::string& name) {
  const std::string ext = lowerAscii(platform::extensionOf(name));
  for (const char* reserved : {"pr0", "txt", "qdt", "dat", "mdb", "rf1", "qmodel", "csv"})
    if (ext == reserved) return true;
  return false;
}

// A node of the same kind (folder or item) as `like` at the tree path.
TreeNode* sameKindNodeIn(const ObjectBrowser& browser, const TreeNode* like, const std::string& treePath) {
  TreeNode* parent = nullptr;
  return like->isFolder() ? browser.getTreeFolderNodeByName(treePath, parent)
                          : browser.getTreeNodeByName(treePath, parent);
}

}  // namespace

// The order is name, clashes, naming rules, path checks, disk and only then the tree, so a refused
// or failed step leaves the tree untouched. An empty name is asked for; without ask, or with an
// empty answer, nothing happens.
bool addFolder(ObjectBrowser& browser, TreeNode* parent, const std::string& givenName, const AskText& ask) {
  std::string name = givenName;
  if (name.empty()) {
    if (ask) name = ask("フォルダー名", "フォルダ新規作成", "");
    if (name.empty()) return false;
  }
  if (!parent) return false;
  if (!childNameIsFree(parent, name)) {
    shellHooks::prtMessage("既に同一名のフォルダが存在します。");
    return false;
  }
  const std::string parentPath = WorkspaceTree::fullPath(parent);
  const std::string folder = browser.getNodeRealPath(parent) + "/" + name;
  const bool publishing = commandPathStartsWith(parentPath, kCommandCommonProjects);
  // Elsewhere a folder on disk without a node is no reason to refuse: makeFolderOnDisk accepts it
  // and it gains a node.
  if (publishing && platform::folderExists(folder)) {
    shellHooks::prtMessage("既に同一名の（隠し）フォルダが存在します。");
    return false;
  }
  if (!Module1::checkName(name)) return false;
  if (isReservedFolderExtension(name)) {
    shellHooks::prtMessage("フォルダー名（" + name + "）の拡張子は予約語で、使用できません");
    return false;
  }
  if (!diskNameIsSafe(name) || !liesInsideArea(parentPath, folder)) {
    reportUnchanged(folder);
    return false;
  }
  std::string attrFile;
  PublicationSteps& steps = publicationSteps();
  // The attribute file is made before the folder, so that a false answer stops the command with no
  // folder created. Steps that are not set are skipped.
  if (publishing && steps.makeProjectAttrFile && !steps.makeProjectAttrFile(attrFile)) return false;
  if (!makeFolderOnDisk(folder)) {
    reportUnchanged(folder);
    return false;
  }
  if (publishing && steps.copyAttrFileToPublishedProject) steps.copyAttrFileToPublishedProject(attrFile, folder);
  IconInfoPtr info = makePaletteIconInfo(folder, name, "close");
  info->parentIcon = recordOfNode(parent);
  browser.tree().add(parent, "num" + std::to_string(info->key), info->captionN, "close");
  return true;
}

// Disk first, tree second: the text and the record change only after the move succeeded or when
// just the case differs.
void changeNodeName(ObjectBrowser& browser, TreeNode* node, const AskText& ask) {
  if (!node || !existsCheck(browser, node)) return;
  const std::string oldText = node->text;
  const std::string oldExtension = lowerAscii(platform::extensionOf(oldText));
  IconInfoPtr info = recordOfNode(node);
  // Only nodes with a record stand for a file or folder that can be renamed.
  if (!info || !node->parent) return;
  const std::string oldReal = info->iconPath;
  const std::string path = WorkspaceTree::fullPath(node);
  if (areaOf(path) == "プロジェクト") {
    const bool open = Module1::findOpenPrjFlow(path) != nullptr ||
                      (node->isFolder() && Module1::isOpenProjectUnder(path + "\\"));
    if (open) {
      platform::msgBox("プロジェクトは開いているので、名前変更できません");
      return;
    }
  }
  std::string name = ask ? ask("新しい名前を入力してください。", "新しいノード名の入力", oldText) : std::string();
  if (name.empty()) return;
  // An item keeps its extension: "a.csv" renamed to "b" becomes "b.csv", and "b.txt" becomes
  // "b.txt.csv".
  if (!node->isFolder() && !oldExtension.empty() && lowerAscii(platform::extensionOf(name)) != oldExtension)
    name += "." + oldExtension;
  if (name == oldText || !Module1::checkName(name)) return;
  const std::string newTreePath = WorkspaceTree::fullPath(node->parent) + "\\" + name;
  TreeNode* same = sameKindNodeIn(browser, node, newTreePath);
  if (same && same != node) {
    shellHooks::prtMessage("既に同名のノード \"" + newTreePath + "\" が存在します。");
    return;
  }
  // On disk: the new name's base name with the old real path's extension
  // (a link shown as "x.csv" stays a ".rf1" file).
  const std::string realExtension = platform::extensionOf(fs::path(oldReal).filename().string());
  // Item "x.csv" stored as "x.rf1" and renamed to "y.csv" moves to "y.rf1".
  const std::string diskName = baseNameOf(name) + (realExtension.empty() ? "" : "." + realExtension);
  const std::string newReal = fs::path(oldReal).parent_path().string() + "/" + diskName;
  const bool caseOnly = lowerAscii(name) == lowerAscii(oldText);
  if (!caseOnly) {
    // The name is tested besides the disk name because with a real extension "v2" the name ".."
    // would give "..v2", which diskNameIsSafe accepts.
    if (name == "." || name == ".." || !diskNameIsSafe(diskName) || !liesInsideArea(path, newReal)) {
      reportUnchanged(oldReal);
      return;
    }
    if (platform::entryExists(newReal)) {
      platform::msgBox("既に同名の(隠し)ノード \"" + name + "\" が存在します。");
      return;
    }
    if (!moveOnDisk(oldReal, newReal, false)) {
      reportUnchanged(oldReal);
      return;
    }
  }
  node->text = name;
  info->captionN = name;
  // A name changed only in case moves nothing: the records keep naming the
  // file as it is on disk.
  if (!caseOnly) rerootIconPaths(node, newReal, "");
  // The changed text may call for another place among the children of a sorted parent.
  if (node->parent->sorted) browser.tree().move(node, node->parent);
}

// Nothing moves yet: the node is just remembered in cutNode for pasteFolder, and a later cut takes
// its place.
void cutFolder(ObjectBrowser& browser, TreeNode* node) {
  if (!node || !existsCheck(browser, node)) return;
  if (!canCutOrShare(node)) {
    shellHooks::prtMessage("切り取り来ません。");
    return;
  }
  browser.cutNode = node;
}

// The checks come first, then the disk move, then the tree. A refusal keeps cutNode for another
// try, except for a circular paste, which clears it as a finished paste does.
void pasteFolder(ObjectBrowser& browser, TreeNode* target) {
  TreeNode* cut = browser.cutNode;
  if (!cut || !target) return;
  const std::string targetPath = WorkspaceTree::fullPath(target);
  const bool publishing = commandPathStartsWith(targetPath, kCommandCommonProjects);
  // Worked out now because after the move the full path of cut shows its new place.
  const bool withdrawing = commandPathStartsWith(WorkspaceTree::fullPath(cut), kCommandCommonProjects);
  const std::string source = browser.getNodeRealPath(cut);
  // The name on disk counts, not the caption: a link shown as "x.csv" is pasted and looked up as
  // "x.rf1".
  const std::string fileName = fs::path(source).filename().string();
  const std::string newTreePath = targetPath + "\\" + fileName;
  const std::string destination = treePathToRealPath(newTreePath);
  const std::string targetFolder = treePathToRealPath(targetPath);
  if (!platform::folderExists(targetFolder)) {
    platform::msgBox("貼り付け先（" + targetFolder + "）は存在しません \n(オブジェクトブラウザ上、F5で確認して下さい)。");
    return;
  }
  if (sameKindNodeIn(browser, cut, newTreePath)) {
    platform::msgBox("既に同名のノード \"" + fileName + "\" が存在します。");
    return;
  }
  if (platform::entryExists(destination)) {
    platform::msgBox("既に同名の(隠し)ノード \"" + fileName + "\" が存在します。");
    return;
  }
  if (!diskNameIsSafe(fileName) || !liesInsideArea(targetPath, destination)) {
    reportUnchanged(source);
    return;
  }
  std::string attrFile;
  PublicationSteps& steps = publicationSteps();
  if (publishing && steps.makeProjectAttrFile && !steps.makeProjectAttrFile(attrFile)) return;
  // The tree's refusal comes before anything moves on disk.
  for (const TreeNode* p = target; p; p = p->parent) {
    // Meeting cut on the way up means that the target is the cut node or lies below it; pasting A
    // into A\B would put A beneath itself.
    if (p != cut) continue;
    platform::msgBox("巡回貼り付けなど不正な貼り付けがありました");
    browser.cutNode = nullptr;
    return;
  }
  // A paste anywhere in the common area is copied first, while publishing covers just its
  // projects.
  if (!moveOnDisk(source, destination, areaOf(targetPath) == kCommonArea)) {
    reportUnchanged(source);
    return;
  }
  browser.tree().move(cut, target);
  // changeNodeName takes the real path from the record, so the records have to follow the move.
  rerootIconPaths(cut, destination, "");
  if (publishing && steps.copyAttrFileToPublishedProject) steps.copyAttrFileToPublishedProject(attrFile, destination);
  // cut is already under its new parent, so the path passed on is the new one.
  if ((publishing || withdrawing) && services().updateColorForPubProjects)
    services().updateColorForPubProjects(WorkspaceTree::fullPath(cut));
  if (withdrawing && steps.deleteColorForPubProjects) steps.deleteColorForPubProjects(browser, cut);
  browser.cutNode = nullptr;
}

}  // namespace workspace
