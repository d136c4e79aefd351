#include "workspace/Publication.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "system/ShellHooks.h"
#include "system/StartUpState.h"
#include "system/SystemPaths.h"
#include "system/TextCase.h"
#include "system/initGSUtil.h"
#include "workspace/FileRoutines.h"
#include "workspace/IconInfoPool.h"
#include "workspace/ObjectBrowser.h"
#include "workspace/TreeBuilder.h"
#include "workspace/TreeDiskSteps.h"
#include "workspace/TreeFolderOps.h"
#include "workspace/WorkspaceServices.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace workspace {

namespace {

constexpr const char* kCommonProjects = "共通\\プロジェクト";

// The user's areas and the common folders that mirror them (tree paths).
struct AreaPair {
  const char* user;
  const char* common;
};
constexpr AreaPair kAreaPairs[] = {
    {"データ", "共通\\データ"},
    {"プロジェクト", "共通\\プロジェクト"},
    {"スクリプト", "共通\\スクリプト"},
    {"外部ソフト\\S-スクリプト", "共通\\S-スクリプト"},
};

std::string slashed(std::string treePath) {
  std::replace(treePath.begin(), treePath.end(), '\\', '/');
  return treePath;
}

// The tree path without its first element.
std::string withoutFirst(const std::string& treePath) {
  const auto sep = treePath.find('\\');
  return sep == std::string::npos ? std::string() : treePath.substr(sep + 1);
}

// path lies below prefix (tree paths, compared without case).
bool isStrictlyBelow(const std::string& path, const std::string& prefix) {
  const std::string p = lowerAscii(path), q = lowerAscii(prefix);
  return p.size() > q.size() && p.compare(0, q.size(), q) == 0 && p[q.size()] == '\\';
}

bool hasProjectExtension(const std::string& name) {
  return lowerAscii(fs::path(name).extension().string()) == ".pr0";
}

// What an item or folder copies from: a link item copies the file it links to.
std::string copySource(const TreeNode* node, const std::string& plainSource) {
  if (node->isFolder()) return plainSource;
  if (IconInfoPtr info = recordOfNode(node); info && lowerAscii(fs::path(info->iconPath).extension().string()) == ".rf1")
    return platform::toSlashPath(readFirstLine(info->iconPath));
  return plainSource;
}

// One copy between the two areas, from the node to a child of rootNode.
struct Transfer {
  TreeNode* node;
  TreeNode* rootNode;
  std::string newTreePath;
  std::string source;
  std::string destination;
  bool linksAsFiles = false;  // a copied folder's link items become the linked files
};

// The node of the tree path that is a folder when node is one, an item otherwise.
TreeNode* publishedSameKindNode(ObjectBrowser& browser, const TreeNode* node, const std::string& treePath) {
  TreeNode* parent = nullptr;
  return node->isFolder() ? browser.getTreeFolderNodeByName(treePath, parent)
                          : browser.getTreeNodeByName(treePath, parent);
}

// Asks before replacing a node of the same kind; refuses a destination taken
// on disk that the tree does not show, or one that leaves the area's folder.
// nullopt: stop; otherwise the node to overwrite (nullptr: a new node).
std::optional<TreeNode*> checkDestination(ObjectBrowser& browser, const Transfer& t) {
  TreeNode* existing = publishedSameKindNode(browser, t.node, t.newTreePath);
  if (existing) {
    const std::string question = "既に同名のノード \"" + t.newTreePath + "\" が存在します。上書きしますか？";
    if (platform::msgBox(question, platform::vbYesNo | platform::vbQuestion) != platform::vbYes) return std::nullopt;
  } else if (platform::entryExists(t.destination)) {
    shellHooks::prtMessage(kHiddenDestinationLine);
    return std::nullopt;
  }
  if (!diskNameIsSafe(t.node->text) || !liesInsideArea(t.newTreePath, t.destination)) {
    reportUnchanged(t.destination);
    return std::nullopt;
  }
  return existing;
}

// The disk first: the copy, then the node and its record.  Answers the node
// that stands for the copy, nullptr when the copy failed.
TreeNode* carryOut(ObjectBrowser& browser, const Transfer& t, TreeNode* existing) {
  if (!replaceWithCopy(t.source, t.destination, t.linksAsFiles)) {
    reportUnchanged(t.destination);
    return nullptr;
  }
  if (existing) {
    if (IconInfoPtr info = recordOfNode(existing)) info->iconPath = t.destination;
    return existing;
  }
  IconInfoPtr info = makePaletteIconInfo(t.newTreePath, fs::path(t.destination).filename().string(), t.node->image);
  info->iconPath = t.destination;
  info->parentIcon = recordOfNode(t.rootNode);
  return browser.tree().add(t.rootNode, "num" + std::to_string(info->key), info->captionN, info->iconImageName);
}

// The checks, then the copy: the node that stands for it, nullptr when
// refused or failed.
TreeNode* transfer(ObjectBrowser& browser, const Transfer& t) {
  auto existing = checkDestination(browser, t);
  return existing ? carryOut(browser, t, *existing) : nullptr;
}

TreeNode* folderNode(ObjectBrowser& browser, const std::string& treePath) {
  TreeNode* parent = nullptr;
  return browser.getTreeFolderNodeByName(treePath, parent);
}

}  // namespace

void pastePublication(ObjectBrowser& browser, TreeNode* node, const std::function<void()>& makeTree) {
  if (!node) return;
  if (browser.isCommonTreeArea(WorkspaceTree::fullPath(node))) takeInFromCommon(browser, node, makeTree);
  else copyToCommon(browser, node, makeTree);
}

void copyToCommon(ObjectBrowser& browser, TreeNode* node, const std::function<void()>& makeTree) {
  if (!node) return;
  if (!canCutOrShare(node)) {
    shellHooks::prtMessage("取り込みできません。");
    return;
  }
  const std::string treePath = WorkspaceTree::fullPath(node);
  const std::string common = Module1::commonFolder;
  const bool project = areaOf(treePath) == "プロジェクト";
  std::string attrFile;
  if (project) {
    // A folder of projects that the common area holds at the same place, or
    // a project entry this user may not see, is somebody else's.
    const std::string there = common + "/" + slashed(treePath);
    if (platform::folderExists(there) && !hasProjectExtension(node->text)) {
      shellHooks::prtMessage(kHiddenDestinationLine);
      return;
    }
    if (auto tools = services().tools) {
      const std::string entry = getTopFolderUnder(common + "/プロジェクト", there);
      bool visible = true;
      try {
        visible = !platform::pathExists(entry) || tools->isVisiblePrj(entry);
      } catch (...) {
        visible = false;
      }
      if (!visible) {
        shellHooks::prtMessage(kHiddenDestinationLine);
        return;
      }
    }
    if (!makeProjectAttrFile(attrFile)) return;
  }
  // The area's own node is never copied; S-scripts only from below their folder.
  const AreaPair* pair = nullptr;
  for (const AreaPair& p : kAreaPairs)
    if (isStrictlyBelow(treePath, p.user)) pair = &p;
  if (!pair) return;
  Transfer t{node, folderNode(browser, pair->common), std::string(pair->common) + "\\" + node->text, {}, {}, true};
  if (!t.rootNode) return;
  t.source = copySource(node, initGS::systemUserRoot + "/" + slashed(treePath));
  t.destination = common + "/" + slashed(withoutFirst(t.newTreePath));
  const bool isFolder = node->isFolder();
  TreeNode* copied = transfer(browser, t);
  if (!copied) return;
  if (project) {
    copyAttrFileToPublishedProject(attrFile, t.destination);
    updateColorForPubProjects(copied);
  }
  if (isFolder && makeTree) makeTree();
}

void takeInFromCommon(ObjectBrowser& browser, TreeNode* node, const std::function<void()>& makeTree) {
  if (!node || !existsCheck(browser, node)) return;
  if (!canCutOrShare(node)) {
    shellHooks::prtMessage("共有できません。");
    return;
  }
  const std::string treePath = WorkspaceTree::fullPath(node);
  const AreaPair* pair = nullptr;
  for (const AreaPair& p : kAreaPairs)
    if (isStrictlyBelow(treePath, p.common)) pair = &p;
  if (!pair) return;
  const std::string userRoot = initGS::systemUserRoot;
  Transfer t{node, folderNode(browser, pair->user), std::string(pair->user) + "\\" + node->text, {}, {}};
  if (!t.rootNode) return;
  t.source = copySource(node, Module1::commonFolder + "/" + slashed(withoutFirst(treePath)));
  t.destination = userRoot + "/" + slashed(t.newTreePath);
  const bool project = std::string(pair->user) == "プロジェクト";
  // An open project is never replaced under its window.
  if (TreeNode* mine = publishedSameKindNode(browser, node, t.newTreePath); project && mine && !canCutOrShare(mine)) return;
  const bool isFolder = node->isFolder();
  TreeNode* copied = transfer(browser, t);
  if (!copied) return;
  if (project) {
    deleteColorForPubProjects(copied);
    updateColorForPubProjects(copied);
  }
  if (isFolder && makeTree) makeTree();
}

bool makeProjectAttrFile(std::string& attrFile) {
  attrFile.clear();
  auto tools = services().tools;
  if (!tools) return true;
  attrFile = initGS::systemTemp;
  try {
    return tools->addProjAttr(attrFile);
  } catch (...) {
    return false;
  }
}

void copyAttrFileToPublishedProject(const std::string& attrFile, const std::string& destination) {
  if (attrFile.empty() || !platform::fileExists(attrFile)) return;
  const std::string projects = platform::toSlashPath(Module1::commonFolder + "/プロジェクト");
  const std::string dest = platform::toSlashPath(destination);
  if (dest.size() <= projects.size() + 1 || dest[projects.size()] != '/' ||
      !shell::equalsNoCase(std::string_view(dest).substr(0, projects.size()), projects))
    return;
  const auto sep = dest.find('/', projects.size() + 1);
  const std::string entry = sep == std::string::npos ? dest : dest.substr(0, sep);
  const std::string target = entry + "/" + fs::path(attrFile).filename().string();
  initGS::myDeleteFile(target);
  initGS::myCopyFile(attrFile, target);
  getProjectImageName(entry);
}

void updateColorForPubProjects(TreeNode* node) {
  try {
    TreeNode* entry = node;
    while (entry && !(entry->parent && (lowerAscii(WorkspaceTree::fullPath(entry->parent)) == lowerAscii(kCommonProjects) ||
                                        WorkspaceTree::fullPath(entry->parent) == "プロジェクト")))
      entry = entry->parent;
    if (!entry) return;
    const std::string entryPath = WorkspaceTree::fullPath(entry);
    const std::string image =
        areaOf(entryPath) == kCommonArea ? getProjectImageName(treePathToRealPath(entryPath)) : "module";
    updateColorForPubProjectsCore(entry, image);
  } catch (...) {
    platform::logCaught("updating the colour of a published project");
  }
}

void updateColorForPubProjects(WorkspaceTree& tree, const std::string& treePath) {
  TreeNode* parent = nullptr;
  TreeNode* node = tree.getTreeNodeByName(treePath, parent);
  if (!node) node = tree.getTreeFolderNodeByName(treePath, parent);
  if (node) updateColorForPubProjects(node);
}

void updateColorForPubProjectsCore(TreeNode* node, const std::string& image) {
  if (!node) return;
  if (hasProjectExtension(WorkspaceTree::fullPath(node))) {
    node->image = image;
    return;
  }
  node->image = "close";
  for (TreeNode* child : node->children) updateColorForPubProjectsCore(child, image);
}

void deleteColorForPubProjects(TreeNode* node) {
  auto tools = services().tools;
  if (!tools || !node) return;
  const std::string projects = initGS::systemUserRoot + "/プロジェクト";
  std::string entry = getTopFolderUnder(projects, initGS::systemUserRoot + "/" + slashed(WorkspaceTree::fullPath(node)));
  try {
    tools->releaseProjLock(entry);
  } catch (...) {
    platform::logCaught("releasing the project lock");
  }
}

bool replaceLinksByFiles(const std::string& folder) {
  std::vector<fs::path> links;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) && lowerAscii(it->path().extension().string()) == ".rf1")
      links.push_back(it->path());
  }
  if (ec) return false;
  for (const fs::path& link : links) {
    const std::string target = platform::toSlashPath(readFirstLine(link.string()));
    const fs::path file = link.parent_path() / linkShownName(link.filename().string(), target);
    // A linked file that is gone, or a name the folder already holds, stops
    // the publication: it would otherwise be published incomplete.
    if (target.empty() || !platform::fileExists(target) || platform::entryExists(file.string())) return false;
    if (!copyOnDisk(target, file.string()) || !deleteOnDisk(link.string())) return false;
  }
  return true;
}

bool replaceWithCopy(const std::string& source, const std::string& destination, bool linksAsFiles) {
  // The copy is made beside the destination under a passing name and takes
  // the destination's place only when it is whole.
  const fs::path dest(destination);
  const std::string pending = (dest.parent_path() / ".~kbxcopy").string();
  if (!deleteOnDisk(pending) || !copyOnDisk(source, pending)) return false;
  if (linksAsFiles && platform::folderExists(pending) && !replaceLinksByFiles(pending)) {
    deleteOnDisk(pending);
    return false;
  }
  if (!deleteOnDisk(destination)) {
    deleteOnDisk(pending);
    return false;
  }
  std::error_code ec;
  fs::rename(pending, destination, ec);
  if (ec) deleteOnDisk(pending);
  return !ec;
}

void connectPublicationSteps() {
  PublicationSteps& steps = publicationSteps();
  steps.makeProjectAttrFile = &makeProjectAttrFile;
  steps.copyAttrFileToPublishedProject = &copyAttrFileToPublishedProject;
  steps.deleteColorForPubProjects = [](ObjectBrowser&, TreeNode* node) { deleteColorForPubProjects(node); };
}

}  // namespace workspace
