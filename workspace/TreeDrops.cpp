/*
 * Turns a dropped flow node, file or folder into an entry on disk and a matching node in the tree.
 * dropNode chooses an adder by the node's kind and dropFiles by whether the path is a folder; the
 * adders then refuse a target outside their area. For scripts, models and data files the path runs
 * through makeRoom, which settles name clashes, then the write, then replacedBy, which retires the
 * old node, and last addRecord. That order matters: the old object must stay until the new one is
 * written. The functions keep no state of their own; they share the browser and its tree.
 */
#include "workspace/TreeDrops.h"

#include <filesystem>

#include "model/DataFormatLink.h"
#include "model/ModelFile.h"
#include "model/ProjectFlow.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/FileWrite.h"
#include "platform/FileNames.h"
#include "platform/CsvText.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "system/OpenPrjFlows.h"
#include "system/ShellHooks.h"
#include "system/StartUpState.h"
#include "system/SystemPaths.h"
#include "workspace/FileRoutines.h"
#include "workspace/IconInfoPool.h"
#include "workspace/ObjectBrowser.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace workspace::treedrops {

namespace {

std::string stemOf(const std::string& name) {
  // "a.b.csv" gives "a.b"; a name whose single dot comes first, such as ".csv", stays whole rather
  // than becoming empty.
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The caption with the file's extension appended when the two differ.
std::string withExtensionOf(const std::string& caption, const std::string& file) {
  const std::string ext = platform::filesystemExtension(file);
  // Case is ignored: for a file "x.csv" the caption "sales.CSV" stays, while "sales" becomes
  // "sales.csv".
  if (ext.empty() || lowerAscii(ext) == platform::lowerExtension(caption)) return caption;
  return caption + "." + ext;
}

// An item target stands for its folder.
TreeNode* folderOf(TreeNode* target) {
  return target && !target->isFolder() && target->parent ? target->parent : target;
}

std::string areaOfNode(const TreeNode* node) { return areaOf(WorkspaceTree::fullPath(node)); }

TreeNode* childNamed(ObjectBrowser& browser, TreeNode* target, const std::string& name, bool folder) {
  TreeNode* parent = nullptr;
  // Tree paths are joined with a backslash, real paths with "/"; the parent the lookup hands back
  // is not used.
  const std::string path = WorkspaceTree::fullPath(target) + "\\" + name;
  return folder ? browser.getTreeFolderNodeByName(path, parent) : browser.getTreeNodeByName(path, parent);
}

bool askOverwrite(const std::string& name) {
  return platform::msgBox("同名のノード \"" + name + "\" が存在します。上書きしますか？", platform::vbYesNoCancel) ==
         platform::vbYes;
}

void refuseHidden(const std::string& name) {
  platform::msgBox("既に同名の(隠し)ノード \"" + name + "\" が存在します。", platform::vbOKOnly);
}

// Deletes what the node stands for on disk (errors ignored) and the node.
void removeWithFiles(ObjectBrowser& browser, TreeNode* node) {
  std::error_code ec;
  // The path is read from the node before it is removed; an empty one leaves the disk alone.
  const std::string real = browser.getNodeRealPath(node);
  if (!real.empty()) fs::remove_all(real, ec);
  browser.tree().remove(node);
}

// The overwrite rules of an object named `name` whose file is `destination`:
// a node of that name is replaced only after a Yes; a file on disk without a
// node refuses the drop.  True when the object may be written; `replaced`
// is then the node it takes the place of (null when none), which stays, on
// the disk and in the tree, until the new object is there whole.
bool makeRoom(ObjectBrowser& browser, TreeNode* target, const std::string& name, const std::string& destination,
              TreeNode*& replaced) {
  replaced = nullptr;
  // Once a node is found, its own file is expected on disk, so the disk check below is reached
  // only for a name without a node.
  if (TreeNode* existing = childNamed(browser, target, name, false)) {
    if (!askOverwrite(name)) return false;
    replaced = existing;
    return true;
  }
  if (platform::pathExists(destination)) {
    refuseHidden(name);
    return false;
  }
  return true;
}

// The same for a folder, which the new one follows once the old is gone.
bool makeRoomForFolder(ObjectBrowser& browser, TreeNode* target, const std::string& name,
                       const std::string& destination) {
  if (TreeNode* existing = childNamed(browser, target, name, true)) {
    if (!askOverwrite(name)) return false;
    // mirrorFolderAsLinks accepts a folder that is already there, so the old one goes first;
    // otherwise its links would stay among the new ones.
    removeWithFiles(browser, existing);
    return true;
  }
  if (platform::pathExists(destination)) {
    refuseHidden(name);
    return false;
  }
  return true;
}

// After the new object's file is in place (renamed over the old one where
// they share the path): the replaced node goes, and its file where it was
// another.  A write that was refused (`error`) is told once, by the user's
// file and the reason, and the replaced node stays as it was.
bool replacedBy(ObjectBrowser& browser, TreeNode* replaced, const std::string& destination, int error) {
  if (error != 0) {
    shellHooks::prtMessage("オブジェクトブラウザに登録できませんでした：" +
                           platform::writeFailureText(destination, error) + "。");
    return false;
  }
  if (!replaced) return true;
  const std::string real = browser.getNodeRealPath(replaced);
  std::error_code ec;
  // The new file may have been written over the old path; deleting without the equivalent test
  // would then remove the new object. Where a copy "a.csv" replaces a node of that name whose file
  // is the link "a.rf1", the paths differ and "a.rf1" is deleted.
  if (!real.empty() && !fs::equivalent(real, destination, ec)) fs::remove_all(real, ec);
  browser.tree().remove(replaced);
  return true;
}

TreeNode* addRecord(ObjectBrowser& browser, TreeNode* parent, const std::string& path, const std::string& caption,
                    const std::string& image) {
  // The node's key is "num" and the record's key, so key 12 gives "num12"; caption and image are
  // read back from the record.
  auto info = makePaletteIconInfo(path, caption, image);
  return browser.tree().add(parent, "num" + std::to_string(info->key), info->captionN, info->iconImageName);
}

// A copy of `from` as the whole new file `to`: 0 or the errno of the step
// that failed (the old file then stays as it was).
int copyOver(const std::string& from, const std::string& to) {
  return platform::replaceWithCopy(from, to, platform::FileReplacement::kKeepMode,
                                   platform::FileReplacement::Durability::Synced);
}

}  // namespace

// A link file naming `linked`, replaced whole: 0 or the errno of the step
// that failed.
int writeLinkFile(const std::string& linkFile, const std::string& linked) {
  return platform::replaceWholeFile(linkFile, linked + "\r\n");
}

bool addScriptFileToTree(ObjectBrowser& browser, TreeNode* target, const std::string& definitionFile,
                         const std::string& caption, ScriptKind kind) {
  if (!target) return false;
  const std::string path = WorkspaceTree::fullPath(target);
  bool inArea = false;
  switch (kind) {
    case ScriptKind::sScript:
      // The prefix alone would also accept a neighbour such as "外部ソフト\S-スクリプト2", so the part given
      // by secondOf has to match as well.
      inArea = path.rfind("外部ソフト\\S-スクリプト", 0) == 0 && secondOf(path) == "S-スクリプト";
      break;
    case ScriptKind::rScript:
      inArea = path.rfind("外部ソフト\\R-スクリプト", 0) == 0 && secondOf(path) == "R-スクリプト";
      break;
    case ScriptKind::script:
      inArea = areaOf(path) == "スクリプト" && secondOf(path) != "組み込み関数";
      break;
  }
  if (!inArea) return false;
  const std::string destination = browser.getNodeRealPath(target) + "/" + caption;
  TreeNode* replaced = nullptr;
  if (!makeRoom(browser, target, caption, destination, replaced)) return false;
  // The copy is an argument and so has finished before replacedBy looks at the old node; a failed
  // copy leaves that node and adds no new one.
  if (!replacedBy(browser, replaced, destination, copyOver(definitionFile, destination))) return false;
  const std::string ext = platform::lowerExtension(caption);
  addRecord(browser, target, destination, caption, ext == "sdf" || ext == "rdf" ? "t4" : "t2");
  return true;
}

bool addModelToTree(ObjectBrowser& browser, TreeNode* target, const std::string& caption, qelNode& node) {
  if (!target || areaOfNode(target) != "データ") return false;
  const std::string output = node.myIoMatchInfo ? node.myIoMatchInfo->getMyOutputName(1) : std::string();
  std::string model = node.myNodeModelPathName(output);
  if (!platform::pathExists(model)) model = node.myNodeModelListPathName(output);
  if (!platform::pathExists(model)) return false;
  // "churn.mod" is stored and shown as "churn.qModel".
  const std::string name = stemOf(caption) + ".qModel";
  const std::string destination = browser.getNodeRealPath(target) + "/" + name;
  TreeNode* replaced = nullptr;
  if (!makeRoom(browser, target, name, destination, replaced)) return false;
  // The pack replaces a file of its name only when whole.
  const std::string failed =
      initGS::packModelFile(node.getPrjFlow(), node.capType, model, node.getMyInfoFullPath(), destination, node.name);
  if (!failed.empty()) {
    shellHooks::prtMessage("モデルを登録できませんでした：" + failed + "。");
    return false;
  }
  // A failed pack has already returned with its own message, so the error passed is 0 and the
  // result, then true, needs no test.
  replacedBy(browser, replaced, destination, 0);
  addRecord(browser, target, destination, name, "t1");
  return true;
}

bool addModuleAsProject(ObjectBrowser& browser, TreeNode* target, qelNode& node, const std::string& caption) {
  if (!target || areaOfNode(target) != "プロジェクト") return false;
  const std::string projectName = WorkspaceTree::fullPath(target) + "\\" + caption;
  const std::string folder = browser.getNodeRealPath(target) + "/" + caption;
  if (TreeNode* existing = childNamed(browser, target, caption, false)) {
    // An open project is refused before the overwrite question, since a Yes would delete its
    // folder while it is in use.
    if (Module1::findOpenPrjFlow(projectName)) {
      platform::msgBox("編集中の同名プロジェクトが存在するので、登録できません", platform::vbOKOnly);
      return false;
    }
    if (!askOverwrite(caption)) return false;
    removeWithFiles(browser, existing);
  } else if (platform::pathExists(folder)) {
    refuseHidden(caption);
    return false;
  }
  auto* sub = dynamic_cast<ProjectFlow*>(node.m_module_project);
  if (!sub) return false;
  // A copy of the sub-project as it stands; the module keeps its own folders.
  bool saved = false;
  try {
    saved = sub->saveCopyTo(folder);
  } catch (...) {
    platform::logCaught("saving the module as a project");
  }
  if (!saved) {
    std::error_code ec;
    // A partial folder left behind would have no node, and the next drop of that name would be
    // refused as hidden.
    fs::remove_all(folder, ec);
  }
  // The browser is given the tree path, not the folder, and only after the copy is complete.
  if (saved) browser.TrVwAddNewProject(projectName);
  return saved;
}

bool addDatabaseLinkToTree(ObjectBrowser& browser, TreeNode* target, qelNode& node) {
  target = folderOf(target);
  if (!target || areaOfNode(target) != "データベース") return false;
  const bool access = node.capType == nodekind::AccessDb;
  std::string ext;
  if (access) ext = ".rf1";
  else if (node.capType == nodekind::Odbc) ext = ".odbc";
  else if (node.capType == nodekind::Db2) ext = ".db2";
  const std::string file = browser.getNodeRealPath(target) + "/" + node.captionN() + ext;
  // The node may show another name than its file: an Access database "sales" is stored as
  // "sales.rf1" but shown as "sales.mdb", while an ODBC one is "sales.odbc" in both.
  const std::string shown = access ? node.captionN() + ".mdb" : platform::fileNameOf(file);
  TreeNode* replaced = childNamed(browser, target, shown, false);
  // Unlike in makeRoom, a file without a node does not refuse the drop here; one question covers
  // both cases.
  if ((replaced || platform::pathExists(file)) && !askOverwrite(shown)) return false;
  const int error = access ? writeLinkFile(file, node.pathName)
                           : platform::replaceWholeFile(file, node.name + "\r\n" + std::to_string(node.capType) + "\r\n");
  if (!replacedBy(browser, replaced, file, error)) return false;
  addRecord(browser, target, file, shown, access ? "t9" : "odbc1");
  return true;
}

bool addDataFileToTree(ObjectBrowser& browser, TreeNode* target, const std::string& source,
                       const std::string& caption, int mode) {
  if (!target || areaOfNode(target) != "データ") return false;
  // A target whose real path is a file gives way to its parent, since the new file needs a folder
  // to go into.
  if (platform::fileExists(browser.getNodeRealPath(target)) && target->parent) target = target->parent;
  const std::string folder = browser.getNodeRealPath(target);
  // In link mode "a.csv" is stored as "a.rf1" but keeps its caption. Dropping "a.txt" afterwards
  // finds no node of that name, yet "a.rf1" exists, so makeRoom refuses it as hidden.
  const std::string destination = folder + "/" + (mode == kLinkMode ? stemOf(caption) + ".rf1" : caption);
  TreeNode* replaced = nullptr;
  if (!makeRoom(browser, target, caption, destination, replaced)) return false;
  const int error = mode == kLinkMode ? writeLinkFile(destination, source) : copyOver(source, destination);
  if (!replacedBy(browser, replaced, destination, error)) return false;
  addRecord(browser, target, destination, caption, "t1");
  return true;
}

// Makes the folder and its node, then the links, then calls itself for each subfolder with the new
// node as target. The caller must have checked target and cleared the name. The first failure ends
// the whole walk, and what was made until then stays.
bool mirrorFolderAsLinks(ObjectBrowser& browser, TreeNode* target, const std::string& sourceFolder) {
  const std::string name = platform::fileNameOf(sourceFolder);
  const std::string mirror = browser.getNodeRealPath(target) + "/" + name;
  std::error_code ec;
  fs::create_directories(mirror, ec);
  if (!platform::folderExists(mirror)) return false;
  // The node comes before its content because the links and subfolders are added beneath it.
  TreeNode* mirrorNode = addRecord(browser, target, mirror, name, "close");
  for (const std::string& file : listFileNames(sourceFolder)) {
    const std::string ext = platform::lowerExtension(file);
    if (ext != "csv" && ext != "dat" && ext != "txt") continue;
    // "a.csv" and "a.txt" share one link name: the later one wins.
    const std::string link = mirror + "/" + stemOf(file) + ".rf1";
    if (!replacedBy(browser, nullptr, link, writeLinkFile(link, sourceFolder + "/" + file))) return false;
    addRecord(browser, mirrorNode, link, file, "t1");
  }
  // The whole list first: the recursion lists other folders.
  const std::vector<std::string> subfolders = listFolderNames(sourceFolder);
  for (const std::string& sub : subfolders)
    if (!mirrorFolderAsLinks(browser, mirrorNode, sourceFolder + "/" + sub)) return false;
  return true;
}

bool addDataFolderToTree(ObjectBrowser& browser, TreeNode* target, const std::string& sourceFolder,
                         const std::string& caption) {
  if (!target || areaOfNode(target) != "データ") return false;
  // The path is built from the source folder's name just as mirrorFolderAsLinks will build it, so
  // the check is made on the folder that gets written.
  const std::string destination = browser.getNodeRealPath(target) + "/" + platform::fileNameOf(sourceFolder);
  if (!makeRoomForFolder(browser, target, caption, destination)) return false;
  return mirrorFolderAsLinks(browser, target, sourceFolder);
}

// The adders' results are dropped: a returned node says where the drop went, not that something
// was added. The order of the tests counts, as the first match takes the node.
TreeNode* dropNode(ObjectBrowser& browser, TreeNode* target, qelNode& node) {
  if (!target || browser.isCommonTreeArea(WorkspaceTree::fullPath(target))) return nullptr;
  target = folderOf(target);
  const std::string caption = node.captionN();
  const int32_t kind = node.capType;
  auto script = [&](const std::string& definition, ScriptKind k) {
    addScriptFileToTree(browser, target, definition, withExtensionOf(caption, definition), k);
  };
  if (kind == nodekind::OptimisationModel) {
  } else if (kind == nodekind::SScript) {
    script(node.myNodeSDefPathName(), ScriptKind::sScript);
  } else if (kind == nodekind::RScript) {
    script(node.myNodeRDefPathName(), ScriptKind::rScript);
  } else if (kind == nodekind::Script) {
    script(node.myNodeExpressionDefPathName(), ScriptKind::script);
  } else if (nodekind::makesModel(kind) || node.isEnsembleModel() ||
             (nodekind::isAddOnKind(kind) && !node.getActiveXModelType(1).empty())) {
    addModelToTree(browser, target, caption, node);
  } else if (kind == nodekind::Module) {
    // "flow" becomes "flow.pr0"; "flow.PR0" already carries the extension and stays.
    const std::string name = platform::lowerExtension(caption) == "pr0" ? caption : caption + ".pr0";
    addModuleAsProject(browser, target, node, name);
  } else if (node.isDatabase()) {
    addDatabaseLinkToTree(browser, target, node);
  } else if (!node.isData()) {
  } else if (kind == nodekind::DataFolder) {
    shellHooks::prtMessage("フォルダをオブジェクトブラウザへはドロップできません");
  } else if (node.isZeltoDataNode()) {
    const std::string output = node.myIoMatchInfo ? node.myIoMatchInfo->getMyOutputName(1) : std::string();
    addDataFileToTree(browser, target, node.myNodeZeltoDataPathName(output), caption, kCopyMode);
  } else if (kind == nodekind::DataModel) {
    std::string base = node.getMyInfoFullPath();
    // The dot counts only in the last path part: "/p/n1.inf" is cut to "/p/n1", but "/p.x/n1"
    // stays, as a slash follows its dot.
    if (const auto dot = base.rfind('.'); dot != std::string::npos && base.find('/', dot) == std::string::npos)
      base.erase(dot);
    const bool complete = platform::fileExists(base + ".modType") &&
                          (platform::pathExists(base + ".mod") || platform::pathExists(base + ".modList"));
    if (!complete) shellHooks::prtMessage("このモデルアイコンをオブジェクトブラウザに移動できません");
    else addModelToTree(browser, target, caption, node);
  } else {
    const std::string sheet = node.myNodeQdtPathName1();
    if (!platform::fileExists(sheet)) {
      shellHooks::prtMessage("内部データ形式アイコンのみ，移動が可能です");
    } else {
      // The sheet leads to the real data file, and that file's extension goes on the caption:
      // "sales" with "x.csv" is added as "sales.csv".
      const std::string real = modTransDataFormat::resolveDataFilePath(sheet, node.getPrjFlow());
      addDataFileToTree(browser, target, real, withExtensionOf(caption, real), kCopyMode);
    }
  }
  return target;
}

TreeNode* dropFiles(ObjectBrowser& browser, TreeNode* target, const std::vector<std::string>& paths) {
  if (!target) return nullptr;
  target = folderOf(target);
  for (const std::string& path : paths) {
    try {
      std::error_code ec;
      if (platform::folderExists(path)) {
        addDataFolderToTree(browser, target, path, platform::fileNameOf(path));
      } else if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec) {
        // As on the canvas: an empty file holds no data to take in.
        platform::msgBox(platform::zeroSizeFileText(path));
      } else {
        // Desktop files are linked, not copied, so the tree item depends on the file staying where
        // it is.
        addDataFileToTree(browser, target, path, platform::fileNameOf(path), kLinkMode);
      }
    } catch (...) {
      // An exception ends the drop: the remaining paths are skipped, while what was added before
      // stays and the target is still returned.
      break;
    }
  }
  return target;
}

}  // namespace workspace::treedrops
