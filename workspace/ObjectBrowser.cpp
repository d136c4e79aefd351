/*
 * Ties the nodes of the workspace tree to real paths and to the records in the icon pool. makeTree
 * fills both the tree and the pool; afterwards a node keyed "num" plus digits leads to its record,
 * while other nodes are resolved by tree path or, for a selection, by caption. setAlignCondition
 * puts the chosen record into selectedIconInfoObj with the node kind it creates. Tree paths use
 * backslashes and real paths slashes, so the path functions convert between them.
 */
#include "workspace/ObjectBrowser.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "model/CapType.h"
#include "platform/Paths.h"
#include "system/Module1Util.h"
#include "system/StartUpState.h"
#include "system/SystemPaths.h"
#include "system/TextCase.h"
#include "workspace/IconInfoPool.h"
#include "workspace/WorkspaceServices.h"
#include "platform/TextCase.h"
#include "platform/FileNames.h"
#include "platform/FailureLog.h"
#include "model/NodeServices.h"

namespace workspace {

namespace {

// A text shorter than the prefix is simply unequal; compare does not read past its end.
bool browserPathStartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The relative part of path under folder, or nullopt.
std::optional<std::string> relativeTo(const std::string& path, const std::string& folder) {
  // Something must follow the slash, so the folder itself gives nullopt. The slash test keeps
  // "/data2/x" from counting as lying under "/data".
  if (folder.empty() || path.size() <= folder.size() + 1 || path[folder.size()] != '/') return std::nullopt;
  if (!shell::equalsNoCase(std::string_view(path).substr(0, folder.size()), folder)) return std::nullopt;
  return path.substr(folder.size() + 1);
}

}  // namespace

// "共通\データ\a.csv" becomes commonFolder + "/データ/a.csv", and "共通" alone becomes commonFolder. Other
// areas keep their first element, as it is a folder under the user root.
std::string treePathToRealPath(const std::string& treePath) {
  std::string rel = treePath;
  std::string base = initGS::systemUserRoot;
  if (areaOf(treePath) == kCommonArea) {
    base = Module1::commonFolder;
    const auto sep = treePath.find('\\');
    rel = sep == std::string::npos ? std::string() : treePath.substr(sep + 1);
  }
  std::replace(rel.begin(), rel.end(), '\\', '/');
  return rel.empty() ? base : base + "/" + rel;
}

// A known extension decides alone, wherever the file lies; only other paths go through the prefix
// table.
std::string getAreaOfPath(const std::string& rawPath) {
  const std::string path = platform::toSlashPath(rawPath);
  const std::string ext = platform::lowerExtensionAfterLastDot(path);
  if (ext == "csv" || ext == "txt" || ext == "dat") return "データ";
  if (ext == "mdb" || ext == "odbc") return "データベース";
  if (ext == "edf") return "スクリプト";
  if (ext == "sdf") return "外部ソフト\\S-スクリプト";
  if (ext == "rdf") return "外部ソフト\\R-スクリプト";
  if (ext == "pr0") return "プロジェクト";
  std::string rel;
  if (auto r = relativeTo(path, initGS::systemUserRoot)) rel = *r;
  else if (auto c = relativeTo(path, Module1::commonFolder)) rel = std::string(kCommonArea) + "/" + *c;
  else if (shell::equalsNoCase(path, Module1::commonFolder)) rel = kCommonArea;
  else rel = path;
  // A path outside both roots arrives here whole, which lets callers such as pathIsProject pass a
  // tree path.
  std::replace(rel.begin(), rel.end(), '/', '\\');
  // The first matching prefix wins, so the longer names must stand before "データ"; otherwise
  // "データベース" would count as "データ".
  static const std::pair<const char*, const char*> prefixes[] = {
      {"データベース", "データベース"},
      {"データ操作", "データ操作"},
      {"データ探索", "データ探索"},
      {"データ", "データ"},
      {"スクリプト", "スクリプト"},
      {"外部ソフト\\S-スクリプト", "外部ソフト\\S-スクリプト"},
      {"プロジェクト", "プロジェクト"},
      {"共通\\データ", "データ"},
      {"共通\\プロジェクト", "プロジェクト"},
      {"共通\\スクリプト", "スクリプト"},
      {"共通\\S-スクリプト", "外部ソフト\\S-スクリプト"},
  };
  for (const auto& [prefix, area] : prefixes)
    if (browserPathStartsWith(rel, prefix)) return area;
  return {};
}

// Stores the function, not its result, so each makeTree call fetches fresh settings.
ObjectBrowser::ObjectBrowser() : settingsSource_(&BuildSettings::fromShell) {}

void ObjectBrowser::makeTree() {
  TreeNode* parent = nullptr;
  const TreeNode* projects = tree_.getTreeNodeByName("プロジェクト", parent);
  // Must be read before the tree is cleared, since the node is looked up anew after the rebuild.
  const bool expanded = projects && projects->expanded;
  tree_.clear();
  // The remembered node belonged to the old tree, so the pointer must not outlive it.
  cutNode = nullptr;
  // Emptied together with the tree, because node keys are made from the pool's numbers.
  clearIconInfoPool();
  TreeBuilder(tree_, settingsSource_()).buildWorkspaceTree();
  if (TreeNode* again = tree_.getTreeNodeByName("プロジェクト", parent)) again->expanded = expanded;
}

// The key "num12" leads to the iconPath of the record with key 12. A key without pure digits after
// "num" is treated like any other, and its tree path is converted. A null node gives "".
std::string ObjectBrowser::getNodeRealPath(const TreeNode* node) const {
  if (!node) return {};
  if (browserPathStartsWith(node->key, "num")) {
    const std::string digits = node->key.substr(3);
    const bool numeric = !digits.empty() && std::all_of(digits.begin(), digits.end(), ::isdigit);
    if (numeric) {
      auto info = findIconInfoByKey(static_cast<int32_t>(std::stol(digits)));
      if (info) return info->iconPath;
      // A numbered node without a record is logged and answers "", without falling back to its
      // tree path.
      dumpObjectToDebugLog("TrVw::getNodeRealPath(): iconObj is nothing.", this);
      return {};
    }
  }
  return treePathToRealPath(WorkspaceTree::fullPath(node));
}

bool ObjectBrowser::isCommonTreeArea(const std::string& fullPath) const {
  return areaOf(fullPath) == kCommonArea;
}

bool ObjectBrowser::pathIsProject(const std::string& fullPath) const {
  // Both tests are needed: a project in the common area passes the second but not the first, and
  // "プロジェクト\a.csv" fails the second because of its extension.
  return areaOf(fullPath) == "プロジェクト" && getAreaOfPath(fullPath) == "プロジェクト";
}

bool ObjectBrowser::isSScriptKey(const TreeNode* node) const {
  return node && browserPathStartsWith(WorkspaceTree::fullPath(node), "外部ソフト\\S-スクリプト");
}

// Numbered nodes get their kind from the extension of their real path, or as a folder in "データ";
// other nodes are looked up by caption. A null node or a numbered node of unknown kind leaves no
// selection.
bool ObjectBrowser::setAlignCondition(TreeNode* node) {
  selectedIconInfoObj = nullptr;
  bool result = false;
  try {
    if (!node) return false;
    if (browserPathStartsWith(node->key, "num")) {
      const std::string digits = node->key.substr(3);
      const bool numeric = !digits.empty() && std::all_of(digits.begin(), digits.end(), ::isdigit);
      if (numeric) selectedIconInfoObj = findIconInfoByKey(static_cast<int32_t>(std::stol(digits)));
      if (selectedIconInfoObj) {
        IconInfo& info = *selectedIconInfoObj;
        // The pool record is shared and keeps its values between selections, so the kind is worked
        // out afresh.
        info.capType = 0;
        // getRealPath follows a link, so an ".rf1" item pointing to an ".mdb" file gets the
        // AccessDb kind.
        const std::string ext = platform::lowerExtensionAfterLastDot(info.getRealPath());
        // Kind 0 is a valid entry: plain data files can be placed on a flow, and the result is
        // true for them as well.
        static const std::pair<const char*, int> kinds[] = {
            {"pr0", nodekind::Module}, {"qdt", 0},  {"csv", 0},
            {"txt", 0},                {"dat", 0},  {"mdb", nodekind::AccessDb},
            {"odbc", nodekind::Odbc},  {"db2", nodekind::Db2}, {"sdf", nodekind::SScript},
            {"rdf", nodekind::RScript}, {"edf", nodekind::Script}, {"qmodel", nodekind::DataModel},
            {"ado", nodekind::AddOn64},
        };
        auto it = std::find_if(std::begin(kinds), std::end(kinds),
                               [&](const auto& k) { return ext == k.first; });
        if (it != std::end(kinds)) {
          info.capType = static_cast<int16_t>(it->second);
          result = true;
        } else if (node->isFolder() && areaOf(WorkspaceTree::fullPath(node)) == "データ") {
          info.capType = nodekind::DataFolder;
          result = true;
        } else {
          if (!node->isFolder()) writeDebugMessageLog("TrVw::setAlignCondition(): unknown capType.", true);
          selectedIconInfoObj = nullptr;
        }
      }
    } else {
      result = !node->isFolder();
      // Here the node's key is itself the caption of the record, such as "データ操作.ソート".
      selectedIconInfoObj = findIconInfoByCaption(node->key);
    }
    // Written into the pool's own record, so all holders of that record see the new tree path.
    if (selectedIconInfoObj) selectedIconInfoObj->treeFullPath = WorkspaceTree::fullPath(node);
  } catch (...) {
    platform::logCaught("finding the selected icon");
  }
  return result;
}

// Refuses a name without a parent, outside "プロジェクト", with no such parent folder in the tree, or
// failing checkPathName.
bool ObjectBrowser::TrVwAddNewProject(const std::string& projectName) {
  const auto sep = projectName.rfind('\\');
  if (sep == std::string::npos) return false;
  const std::string parentPath = projectName.substr(0, sep);
  if (areaOf(parentPath) != "プロジェクト") return false;
  TreeNode* dummy = nullptr;
  TreeNode* parent = tree_.getTreeFolderNodeByName(parentPath, dummy);
  if (!parent || !Module1::checkPathName(projectName)) return false;
  // A project already in the tree counts as added, so saving it again makes no second node.
  if (tree_.getTreeNodeByName(projectName, dummy)) return true;
  try {
    // For a path ending in ".pr0" the image rule replaces "t6" with "module", the image
    // TrVwPrjList looks for.
    auto info = makePaletteIconInfo(treePathToRealPath(projectName), projectName.substr(sep + 1), "t6");
    // The key must be "num" plus the record's key, as getNodeRealPath and setAlignCondition read
    // the number back from it.
    tree_.add(parent, "num" + std::to_string(info->key), info->captionN, info->iconImageName);
  } catch (...) {
    nodeservice::prtMessage("プロジェクト(" + projectName + ")をツリーに追加できませんでした。");
    platform::logCaught("adding a project to the tree");
  }
  return true;
}

bool ObjectBrowser::TrVwCheck(const std::string& key) const { return tree_.findByKeyNoCase(key) == nullptr; }

bool ObjectBrowser::TrVwCheckPrj(const std::string& prjPath) const {
  return platform::folderExists(platform::toSlashPath(prjPath));
}

std::vector<std::string> ObjectBrowser::TrVwPrjList(int& n, std::vector<std::string>& keyList) const {
  // One entry per node plus the unused entry 0 is the most that can be needed, so list[n] stays in
  // range.
  std::vector<std::string> list(tree_.nodes().size() + 1);
  keyList.assign(list.size(), std::string());
  n = 1;
  for (const auto& node : tree_.nodes()) {
    if (node->image != "module") continue;
    const std::string path = WorkspaceTree::fullPath(node.get());
    if (areaOf(path) != "プロジェクト") continue;
    list[n] = path;
    keyList[n] = node->key;
    // n ends one past the last filled entry: two projects give n = 3.
    ++n;
  }
  return list;
}

std::vector<std::string> ObjectBrowser::TrVwDataList(int& n) const {
  // Entry 0 stays empty, so two items give n = 3.
  std::vector<std::string> list(1);
  for (const TreeNode* root : tree_.roots()) {
    if (platform::lowerAscii(root->text) != platform::lowerAscii("データ")) continue;
    for (const TreeNode* child : root->children)
      if (!child->isFolder()) list.push_back(child->text);
    // Only the first root with this text is read.
    break;
  }
  n = static_cast<int>(list.size());
  return list;
}

// An unknown key or an unset delete service does nothing. The service receives the full tree path,
// not the key.
void ObjectBrowser::TrVwDelNode2(const std::string& key) {
  TreeNode* node = tree_.findByKey(key);
  if (node && services().deleteTreeNode) services().deleteTreeNode(WorkspaceTree::fullPath(node));
}

}  // namespace workspace
