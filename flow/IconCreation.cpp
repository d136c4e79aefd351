/*
 * Turns palette items, source files and bare node kinds into project nodes with icons on the flow
 * canvas, and brings icons back in line with their nodes. Palette items and definition files pass
 * through makeNewIconFromIconInfo, bare kinds through makeNewIconOfKind, and copied or newly made
 * files through makeNewIconWithFile. Each of these takes a node from the project, gives it
 * caption, memo, kind and window, prepares the files its kind needs and calls placeNewIcon. The
 * order matters: the kind's set-up in initNewNode reads pathName, so the path has to be set before
 * it. Refreshing relies on a node and its icon sharing one number, counted from 1.
 */
#include "flow/IconCreation.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "execution/DataNodeSetUp.h"
#include "flow/IconInfo.h"
#include "flow/IconNodeHooks.h"
#include "flow/ModuleIODefineForm.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowEntryCommands.h"
#include "flow/UsrIcon.h"
#include "model/CapType.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/ProjectFolder.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/qt/InputBox.h"
#include "system/Module1Util.h"
#include "system/Module2.h"
#include "system/SystemParameters.h"
#include "system/TextCase.h"
#include "system/SystemInit.h"
#include "system/SystemPaths.h"
#include "system/initGSUtil.h"
#include "platform/FileNames.h"
#include "platform/TextCase.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace iconcreate {

// The object is built on the first call and handed out by reference, so callbacks filled in
// elsewhere are the ones createIconFromPalette finds.
Hooks& hooks() {
  static Hooks h;
  return h;
}

// Opening with trunc empties a file that already exists. The result tells only whether the file
// could be opened.
bool makeEmptyFile(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(out);
}

bool makeNewTableDataFile(const std::string& path) { return platform::writeTextLines(path, {"A", ""}); }

// Index 5 is read, so a file of fewer than six lines also gives "". The comparison in
// makeNewIconFromIconInfo then simply fails and the item is treated as an ordinary one.
std::string readAddOnActiveObjName(const IconInfo& info) {
  const auto lines = platform::readTextLines(info.activeXDefPath);
  if (!lines || lines->size() < 6) return "";
  return platform::trimSpace((*lines)[5]);
}

// The whole file is checked before the node is touched, so a false return leaves both nd and info
// as they were.
bool readAddOnActiveXInfo(qelNode& nd, IconInfo& info) {
  const auto lines = platform::readTextLines(info.activeXDefPath);
  int32_t kind = 0;
  bool ok = lines && lines->size() >= 6;
  if (ok) {
    try {
      // std::stoi throws when the line has no leading number or the number overflows. Either case
      // ends in the same message as a missing file.
      kind = std::stoi(platform::trimSpace((*lines)[1]));
    } catch (const std::exception&) {
      ok = false;
    }
  }
  if (!ok) {
    platform::msgBox("ファイル " + info.activeXDefPath + " が存在しません");
    return false;
  }
  nd.capType = kind;
  nd.setCaptionN(platform::trimSpace((*lines)[3]));
  nd.name = platform::trimSpace((*lines)[5]);
  nd.myIoMatchInfo->activeX_objectName = nd.name;
  if (info.key < 0) {
    info.key = 0;
    nd.setCaptionN(info.captionN);
  }
  nd.myIoMatchInfo->setActiveXDetail(true, info.getRealPath());
  return true;
}

namespace {

// A new hidden sub-project window held by the module node, its files in the
// node's module folder.
PrjFlow* newSubProjectWindow(PrjFlow& f, qelNode& nd) {
  // The cast gives null when the adopted window is not a PrjFlow; both callers then return nullptr
  // before any project is made or loaded.
  auto* sub = dynamic_cast<PrjFlow*>(f.adoptSubProject(nd, f.createSubProjectWindow()));
  if (!sub) return nullptr;
  sub->setWindowVisible(false);
  sub->setWorkPath(nd.myNodeModulePathName());
  return sub;
}

}  // namespace

PrjFlow* createModuleProject(PrjFlow& f, qelNode& nd, const std::string& name) {
  PrjFlow* sub = newSubProjectWindow(f, nd);
  if (!sub) return nullptr;
  // a new project of its own; the remembered folders are the user's, not the module's
  const std::string openFolder = Module1::lastOpenFolder, saveFolder = Module1::lastSaveFolder;
  sub->mnuPrjFlowNew();
  Module1::lastOpenFolder = openFolder;
  Module1::lastSaveFolder = saveFolder;
  sub->setPrjName(name);
  // The module's project path hangs below the parent's and takes only the last part of the module
  // folder: with parent "/p/flow" and module folder "/tmp/w/m7" it is "/p/flow/m7".
  sub->setPrjPath(f.getPrjPath() + "/" + projectfolder::fileNameOf(nd.myNodeModulePathName()));
  sub->setModuleNode(&nd);
  return sub;
}

// The project is loaded from source first, then its files are copied to the node's module folder,
// and only after that renamePrjWholePath is called for the new place. The source folder must
// therefore exist until the copy is done.
PrjFlow* loadModuleProject(PrjFlow& f, qelNode& nd, const std::string& source, const std::string& caption) {
  PrjFlow* sub = newSubProjectWindow(f, nd);
  if (!sub) return nullptr;
  sub->mnuPrjFlowLoad(caption, source, &nd);
  projectfolder::copyTree(source, nd.myNodeModulePathName());
  // Outside stand-alone use the server is asked for the same copy; without a connected callback
  // only the local copy is made.
  if (auto& srv = nodeServices().srvCopyFolder; srv && !Module2::isStandAlone()) srv(source, nd.myNodeModulePathName());
  sub->renamePrjWholePath(f, nd);
  return sub;
}

// The node stores the top left corner read back from the icon after the move, not the point passed
// in. An icon 64 wide and 48 high placed at (200, 100) is moved to (168, 76). Without an icon the
// node keeps its old position.
void placeNewIcon(PrjFlow& f, qelNode& nd, double x, double y, bool focus) {
  UsrIcon* ic = f.loadIcon(nd);
  if (!ic) return;
  ic->move(x - ic->cx() / 2, y - ic->cy() / 2);
  nd.x = static_cast<float>(ic->Left());
  nd.y = static_cast<float>(ic->Top());
  ic->setRenameAbleCaptionName(true);
  ic->show();
  if (focus) ic->setFocus();
}

namespace {

// Takes the last three characters, whether or not a dot stands before them: "TABLE.DAT" gives
// "dat", "a.xlsx" gives "lsx", and a shorter string comes back whole in lower case.
std::string lowerExt3(const std::string& p) {
  return platform::lowerAscii(p.size() >= 3 ? p.substr(p.size() - 3) : p);
}

// The check fills bad with the character that the message quotes. Both callers ask before newNode,
// so a refused name leaves no node behind.
bool nameAllowed(const std::string& name) {
  std::string bad;
  if (Module1::hasNoForbiddenChar(name, bad)) return true;
  platform::msgBox("アイコン名に文字 \"" + bad + "\" を使用することは出来ません。");
  return false;
}

// Without a backslash find gives npos and substr takes the whole path, so the shared folder itself
// is caught as well as everything below it.
bool isCommonTreeArea(const std::string& treePath) {
  const std::string first = treePath.substr(0, treePath.find('\\'));
  return first == "共通";
}

void copyDefinition(const std::string& src, const std::string& dst) {
  std::error_code ec;
  if (dst.empty()) return;
  // The error code overload keeps a failed copy from throwing, so making the icon goes on.
  fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
  if (auto& srv = nodeServices().srvCopyFile; srv && !Module2::isStandAlone()) srv(src, dst);
}

// The kind's set-up of a new node; an optimisation data node works on its own
// copy of the data file.
void initNewNode(qelNode& nd) {
  // The copy's name below is built from output 1 of the node's matching information, which is read
  // after this first set-up.
  nd.initEachCapType();
  if (!nd.isZeltoDataNode()) return;
  const std::string copy = nd.myNodeZeltoDataPathName(nd.myIoMatchInfo->getMyOutputName(1));
  std::error_code ec;
  // With no data file the user is told and pathName stays on the missing file; the icon is kept.
  if (!fs::exists(nd.pathName, ec)) {
    nodeservice::prtMessage("Sabrel形式のデータファイル " + nd.pathName + " が存在しません。");
  } else {
    fs::copy_file(nd.pathName, copy, fs::copy_options::overwrite_existing, ec);
    // A copy can take over the read-only state of its source, and the node has to be able to write
    // to its own file.
    fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add, ec);
    nd.pathName = copy;
  }
  // The set-up is repeated because pathName may now point to the node's copy instead of the
  // original.
  nd.initEachCapType();
}

}  // namespace

// Returns 0 whether or not an icon was made, so the result says nothing about success. The
// selection is cleared after each attempt to make an icon, even a refused one.
int createIconFromPalette(PrjFlow& f, double x, double y) {
  auto& h = hooks();
  IconInfo* item = h.selectedIconInfo ? h.selectedIconInfo() : nullptr;
  if (!item) {
    nodeservice::prtMessage("アイコンにする項目が選ばれていません。オブジェクトブラウザで選んでください。");
    return 0;
  }
  f.EditFLG = true;
  // makeNewIconFromIconInfo later cuts the node's name out of this path, so it has to be filled
  // before that call.
  if (item->capType == nodekind::SMenuFunction) {
    item->sSystemFunPath = item->treeFullPath;
  } else if (nodekind::isAddOnKind(item->capType)) {
    const std::string tree = item->treeFullPath;
    auto isAdo = [](const std::string& p) { return platform::lowerExtension(p) == "ado"; };
    std::string slashTree = tree;
    std::replace(slashTree.begin(), slashTree.end(), '\\', '/');
    // The definition file is looked for in three ways: a tree path ending in "ado" is taken below
    // the system user root, else an icon path ending in "ado" is used as it stands, else the name
    // is built from the tree path.
    if (isAdo(tree)) {
      item->activeXDefPath = initGS::systemUserRoot + "/" + slashTree;
    } else if (isAdo(item->iconPath)) {
      item->activeXDefPath = item->iconPath;
    } else {
      // The first tree part is the folder and the remaining parts are joined with dots:
      // "AddOn\Stat\Regr" becomes "AddOn/Stat.Regr.ado" below the system user root.
      const auto cut = tree.find('\\');
      std::string rest = cut == std::string::npos ? "" : tree.substr(cut + 1);
      std::replace(rest.begin(), rest.end(), '\\', '.');
      item->activeXDefPath = initGS::systemUserRoot + "/" + tree.substr(0, cut) + "/" + rest + ".ado";
    }
  }
  makeNewIconFromIconInfo(f, x, y, *item);
  if (h.clearSelectedIconInfo) h.clearSelectedIconInfo();
  return 0;
}

namespace {

// The text-processing add-on stands on the canvas as a module node whose
// sub-project holds its module output.
qelNode* makeTextProcModule(PrjFlow& f, double x, double y, const IconInfo& info) {
  qelNode* nd = nullptr;
  // The name check and the node itself come from makeNewIconOfKind, so a caption with a forbidden
  // character ends here with nullptr.
  if (!makeNewIconOfKind(f, x, y, info.captionN, 58, nd)) return nullptr;
  // the sub-project window stays hidden: the output is made in it directly
  if (auto* sub = dynamic_cast<PrjFlow*>(ProjectFlow::subProjectOf(*nd))) {
    entrycmd::mnuCreateIconModuleOutput(*sub, 4300, 3300);
    f.setFocus();
  }
  return nd;
}

// "<folder>\<file>" of a tree path (either separator).
std::string folderAndFileName(const std::string& path) {
  // For "S\Stat\lm" the last separator is at 6 and the one before at 1, so four characters from 2
  // give "Stat" and the result is "Stat\lm". A path without a separator gets an empty folder: "lm"
  // becomes "\lm".
  const size_t last = path.find_last_of("\\/");
  if (last == std::string::npos) return "\\" + path;
  // With the separator at index 0, last - 1 would wrap round to npos and search the whole string
  // again.
  const size_t before = last == 0 ? std::string::npos : path.find_last_of("\\/", last - 1);
  const std::string folder = path.substr(before == std::string::npos ? 0 : before + 1,
                                         last - (before == std::string::npos ? 0 : before + 1));
  return folder + "\\" + path.substr(last + 1);
}

}  // namespace

namespace {

// The node's optimisation folder made afresh with the model file in it.
void copyZeltoModel(qelNode& nd, const std::string& source) {
  // The folder is removed before the copy, so source must not lie inside it, and whatever the node
  // kept there is gone.
  std::error_code ec;
  fs::remove_all(nd.myNodeZeltoFolderPathName(), ec);
  fs::create_directories(nd.myNodeZeltoFolderPathName(), ec);
  fs::copy_file(source, nd.myNodeZeltoModelDefPathName(), fs::copy_options::overwrite_existing, ec);
  fs::permissions(nd.myNodeZeltoModelDefPathName(), fs::perms::owner_write, fs::perm_options::add, ec);
}

}  // namespace

// The tests made here all come before newNode, so an item refused by them adds nothing to the
// project. Once the node exists, creation carries on even if a step for its kind fails. The node
// refers to the real file in place, except for the kinds that get their own copy.
qelNode* makeNewIconFromIconInfo(PrjFlow& f, double x, double y, IconInfo& info) {
  if (isCommonTreeArea(info.treeFullPath)) {
    nodeservice::prtMessage("共通フォルダからのアイコン導入はできません");
    return nullptr;
  }
  // Items with an open or closed folder picture are plain tree folders unless their kind is
  // DataFolder; they are passed over without a message.
  const bool folderPicture = info.iconImageName == "open" || info.iconImageName == "close";
  if (folderPicture && info.capType != nodekind::DataFolder) return nullptr;
  // Has to come before the path test below, because this add-on becomes a module node and needs no
  // real file.
  if (readAddOnActiveObjName(info) == "kbxAddOnPerlInterface.clsTextProcModule")
    return makeTextProcModule(f, x, y, info);
  const std::string real = info.getRealPath();
  // Also reached by a link file that is empty or whose first line is blank, not only by a path
  // that does not exist.
  if (real.empty()) {
    nodeservice::writeDebugMessageLog("オブジェクトブラウザ上からファイルパスが取れません。");
    nodeservice::prtMessage("「" + info.treeFullPath + "」のファイルが見つからないため、アイコンを作れません。");
    return nullptr;
  }
  qelProject* pj = f.getProject();
  if (!pj) return nullptr;
  f.EditFLG = true;
  qelNode* nd = pj->newNode(info.getDisplayCapName(), f.getWorkPath());
  nd->setCaptionN(info.getDisplayCapName());
  nd->setMemoN(nd->captionN());
  nd->capType = info.capType;
  nd->setPrjFlow(&f);
  // Used only to tell "dat" files from others: an item without a kind becomes a DataFile unless
  // its path ends in "dat", in which case it stays NotSet.
  const std::string t = lowerExt3(real);
  switch (nd->capType) {
    case nodekind::Script:
    case nodekind::SScript:
    case nodekind::RScript:
      copyDefinition(real, nd->scriptDefinitionPath());
      break;
    case nodekind::NotSet:
      if (t != "dat") nd->capType = nodekind::DataFile;
      break;
    case nodekind::Module: {
      // the project's name without its ".pr0"
      std::string caption = nd->name;
      // The extension is compared without regard to case, and four characters go with its dot:
      // "sales.PR0" becomes "sales".
      if (shell::equalsNoCase(projectfolder::extensionOf(caption), "pr0")) caption.resize(caption.size() - 4);
      loadModuleProject(f, *nd, info.iconPath, caption);
      break;
    }
    case nodekind::DataFolder:
      execution::dataNode::initSetFolderInfos(*nd, real);
      break;
    case nodekind::OptimisationModel:
      // the node keeps its own copy of the model (the source may be a
      // temporary file that goes once the icon is made)
      copyZeltoModel(*nd, real);
      break;
    case nodekind::SMenuFunction:
      nd->initEachCapType();
      // sSystemFunPath is filled in by createIconFromPalette; a caller that brings its own record
      // must set it for this kind.
      nd->name = folderAndFileName(info.sSystemFunPath);
      break;
    case nodekind::Odbc:
    case nodekind::Db2:
      // A failing database set-up is shown to the user and goes no further, so the node still gets
      // its icon.
      try {
        execution::dataNode::initSetDataBase(*nd, real);
      } catch (const std::exception& e) {
        nodeservice::prtMessage(e.what());
      }
      break;
    default:
      // The result is not needed: on failure the user has already been told, and the icon is
      // placed all the same.
      if (nodekind::isAddOnKind(nd->capType)) readAddOnActiveXInfo(*nd, info);
      break;
  }
  // Must come before initNewNode, which copies an optimisation data file from this path and then
  // moves pathName to the copy.
  nd->pathName = real;
  placeNewIcon(f, *nd, x, y, f.isVisible());
  initNewNode(*nd);
  if (auto& sObj = nodeServices().transSObjToQdt) sObj(*nd);
  nd->transQdtPathToQdt();
  return nd;
}

// The node parameter is set as soon as the node exists, so it can be filled even when false is
// returned; a refused name or a missing project leaves it untouched. Kinds not listed in the
// switch get an icon without any set-up here.
bool makeNewIconOfKind(PrjFlow& f, double x, double y, const std::string& name, int32_t capType, qelNode*& node) {
  if (!nameAllowed(name)) return false;
  qelProject* pj = f.getProject();
  if (!pj) return false;
  f.EditFLG = true;
  qelNode* nd = pj->newNode(name, f.getWorkPath());
  nd->setCaptionN(name);
  nd->setMemoN(name);
  nd->capType = capType;
  nd->setPrjFlow(&f);
  node = nd;
  switch (capType) {
    case nodekind::AccessDb:
    case nodekind::Odbc:
    case nodekind::DataFile:
    case nodekind::BinaryData:
    case nodekind::Db2:
    case nodekind::BatchRun:
      nd->initEachCapType();
      break;
    case nodekind::ModuleInput:
    case nodekind::ModuleOutput:
      // The definition file is written before the node is entered as the window's input or output,
      // so a failure returns without registering it. A later input or output does not replace the
      // first.
      if (!ModuleIODefineForm::createInitIOFile(nd->myNodeModuleIODefPathName(),
                                                capType == nodekind::ModuleInput ? 1 : 2)) {
        platform::msgBox("アイコンの作成に失敗しました。");
        return false;
      }
      // the window's one module input or output
      if (capType == nodekind::ModuleInput && !f.input_from_outside) f.input_from_outside = nd;
      if (capType == nodekind::ModuleOutput && !f.output_to_outside) f.output_to_outside = nd;
      nd->initEachCapType();
      break;
    case nodekind::Module: {
      createModuleProject(f, *nd, name);
      std::error_code ec;
      // An existing folder is left as it is, so this only makes sure that the module folder is
      // there before the set-up.
      fs::create_directories(nd->myNodeModulePathName(), ec);
      nd->initEachCapType();
      std::string c = nd->captionN();
      // Only a lower-case ".pr0" is cut, and the length test keeps a caption that is nothing else:
      // "flow.pr0" becomes "flow", ".pr0" stays.
      if (c.size() > 4 && c.substr(c.size() - 4) == ".pr0") nd->setCaptionN(c.substr(0, c.size() - 4));
      break;
    }
    default:
      break;
  }
  // A failure while placing is reported and logged, but the node stays in the project and the
  // result is still true.
  try {
    placeNewIcon(f, *nd, x, y, true);
  } catch (...) {
    nodeservice::prtMessage("アイコン(" + nd->captionN() + ")を配置できませんでした。");
    platform::logCaught("placing a new icon");
  }
  return true;
}

namespace {

// Where a new node keeps its own copy of a source file or folder; "" when it
// refers to the source in place.
std::string ownCopyPath(qelNode& nd, const std::string& source) {
  // Needs the node's window to be set already, since the work path comes from it. With key 12,
  // "sales.DAT" gives "qelNode12.table.dat" in the work folder, and "sales.csv" gives
  // "qelNode12.table.txt" if the program is not stand-alone or the product kind is 2. Otherwise a
  // text file is used in place.
  const std::string t = lowerExt3(source);
  switch (nd.capType) {
    case nodekind::Script:
    case nodekind::SScript:
    case nodekind::RScript:
      return nd.scriptDefinitionPath();
    case nodekind::Module:
      return nd.myNodeModulePathName();
    case nodekind::NotSet:
      if (t == "dat") return nd.getPrjFlow()->getWorkPath() + "/qelNode" + std::to_string(nd.key()) + ".table.dat";
      if ((t == "txt" || t == "csv") && (!Module2::isStandAlone() || Module2::getProductKind() == 2))
        return nd.getPrjFlow()->getWorkPath() + "/qelNode" + std::to_string(nd.key()) + ".table.txt";
      return "";
    default:
      return "";
  }
}

void failedCreation() { nodeservice::prtMessage("アイコンの作成に失敗しました。"); }

}  // namespace

// A null node means a new one, which gets its file copied and its kind set up. A node passed in
// keeps its kind and data: source is not copied, and only the requested new file, the icon and the
// closing conversions apply.
bool makeNewIconWithFile(PrjFlow& f, double x, double y, IconInfo& info, int32_t capType, const std::string& source,
                         const std::string& newFileKind, qelNode* node) {
  if (!nameAllowed(info.captionN)) return false;
  qelProject* pj = f.getProject();
  if (!pj) return false;
  f.EditFLG = true;
  const bool fresh = node == nullptr;
  qelNode* nd = node;
  if (fresh) {
    nd = pj->newNode(info.captionN, f.getWorkPath());
    nd->setCaptionN(info.captionN);
    nd->setMemoN(info.captionN);
    nd->capType = capType;
  }
  nd->setPrjFlow(&f);
  const std::string prefix = f.getWorkPath() + "/qelNode" + std::to_string(nd->key());
  std::string filePath;
  std::error_code ec;
  // A source that does not exist is passed over here, and filePath stays empty unless a new file
  // is asked for below.
  if (fresh && !source.empty() && fs::exists(source, ec)) {
    const std::string dst = ownCopyPath(*nd, source);
    if (!dst.empty()) {
      if (fs::is_directory(source, ec)) {
        fs::create_directories(dst, ec);
        fs::copy(source, dst, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (auto& srv = nodeServices().srvCopyFolder; srv && !Module2::isStandAlone()) srv(source, dst);
      } else {
        fs::copy_file(source, dst, fs::copy_options::overwrite_existing, ec);
        if (auto& srv = nodeServices().srvCopyFile; srv && !Module2::isStandAlone() && !nodekind::isScriptKind(capType))
          srv(source, dst);
      }
    }
    // The node works on its own copy where its kind has one, otherwise on the source itself.
    filePath = dst.empty() ? source : dst;
  }
  // A new file takes precedence over a copied source. Failing to make it is reported, yet the icon
  // is still created.
  if (newFileKind == "txt") {
    filePath = prefix + ".table.txt";
    if (!makeNewTableDataFile(filePath)) failedCreation();
  } else if (newFileKind == "dat") {
    filePath = prefix + ".table.dat";
    if (!makeEmptyFile(filePath)) failedCreation();
  } else if (newFileKind == "mio") {
    filePath = prefix + ".mio";
    const int ioSide = capType == nodekind::ModuleInput ? 1 : capType == nodekind::ModuleOutput ? 2 : 0;
    if (!ModuleIODefineForm::createInitIOFile(filePath, ioSide)) failedCreation();
    nd->myIoMatchInfo->initAsModuleIO();
  }
  if (fresh) {
    switch (capType) {
      case nodekind::SGraphSheet:
        nd->sgrFileNum = pj->newSgrFileNum(0);
        break;
      case nodekind::Script:
      case nodekind::SScript:
      case nodekind::RScript: {
        const bool expression = capType == nodekind::Script;
        // For a node named "Calc" this is "Exprs/Calc.edf" for Script, "SFuns/Calc.sdf" for
        // SScript and "SFuns/Calc.rdf" for RScript. If that file exists it overwrites the
        // definition copied from source above, since both go to scriptDefinitionPath.
        const std::string sys = initGS::systemUserRoot + "/NodeDefs/" + (expression ? "Exprs/" : "SFuns/") +
                                nd->name + (expression ? ".edf" : capType == nodekind::SScript ? ".sdf" : ".rdf");
        if (fs::exists(sys, ec)) {
          fs::copy_file(sys, nd->scriptDefinitionPath(), fs::copy_options::overwrite_existing, ec);
          fs::permissions(nd->scriptDefinitionPath(), fs::perms::owner_write, fs::perm_options::add, ec);
          nd->myIoMatchInfo->initAsSFunc();
        }
        break;
      }
      case nodekind::OptimisationModel:
        // Tested before copyZeltoModel, which empties the node's folder before it copies.
        if (!fs::exists(source, ec)) {
          nodeservice::prtMessage("Sabrelモデルファイル\r\n  " + source +
                                  "\r\nが存在しませんので、Sabrelモデルアイコンを作成できません。");
          return false;
        }
        copyZeltoModel(*nd, source);
        break;
      case nodekind::Module:
        // The caption can itself be the path of a project folder; its contents then go into the
        // module folder. Otherwise only the module set-up is done.
        if (fs::is_directory(info.captionN, ec)) {
          projectfolder::copyTree(info.captionN, nd->myNodeModulePathName());
          if (auto& srv = nodeServices().srvCopyFolder; srv && !Module2::isStandAlone())
            srv(info.captionN, nd->myNodeModulePathName());
        }
        nd->myIoMatchInfo->initAsModule();
        break;
      case nodekind::NotSet:
        // The kind changes only now because ownCopyPath, called above, picks a table file name for
        // a node that is still NotSet.
        nd->capType = nodekind::DataFolder;
        break;
      default:
        break;
    }
  }
  placeNewIcon(f, *nd, x, y, true);
  // An empty path is not written, so a node passed in keeps the one it has. For a new node this
  // has to precede initNewNode.
  if (!filePath.empty()) nd->pathName = filePath;
  if (fresh) initNewNode(*nd);
  if (auto& sObj = nodeServices().transSObjToQdt) sObj(*nd);
  nd->transQdtPathToQdt();
  return true;
}

// The node's path and its first result both point to the same file, so the node counts as having
// its data at once. Without a current icon the node is still filled in and true is returned.
bool addIcon1(PrjFlow& f, const std::string& name, const std::string& path, const std::string& category,
              qelNode& nd, int32_t capType) {
  const std::string qdt = nd.myNodeQdtPathName(nd.myIoMatchInfo->getMyOutputName(1));
  if (!Module2::isStandAlone() && category == "データ") {
    // the server keeps the data; the local file only stands for it
    if (auto& srv = nodeServices().srvCopyFile) srv(path, qdt);
    makeEmptyFile(qdt);
  }
  nd.setCaptionN(name);
  // The name carries the category in front of a dot, while caption and memo hold the bare name.
  nd.name = category + "." + name;
  nd.setMemoN(name);
  nd.capType = capType;
  nd.pathName = qdt;
  auto result = std::make_shared<NodeIOData>();
  result->setQdtPathName(qdt);
  nd.setMyResult(1, result);
  if (UsrIcon* ic = f.icon(f.curIcon())) {
    ic->setCaption(QString::fromStdString(name));
    f.setIconPicture(f.curIcon(), nd);
    ic->setPicture(static_cast<int16_t>(1));
  }
  return true;
}

// Wraps its arguments in a temporary record so that these kinds follow the same path as a palette
// item. The caption passes through getDisplayCapName, so with an existing definition file "fit.v2"
// is shown as "fit".
qelNode* makeNewIcon02(PrjFlow& f, double x, double y, const std::string& caption, int32_t capType,
                       const std::string& definitionFile) {
  if (capType != nodekind::OptimisationModel && !nodekind::isScriptKind(capType)) return nullptr;
  IconInfo info;
  info.captionN = caption;
  info.capType = static_cast<int16_t>(capType);
  info.iconPath = definitionFile;
  return makeNewIconFromIconInfo(f, x, y, info);
}

void mnuCreateIconZeltoModel02(PrjFlow& f, double x, double y) {
  const std::string name = platform::inputBox("作成するSabrelモデルの名前を入力してください", "");
  if (name.empty()) return;
  if (auto& open = iconNodeHooks().createZeltoModelIcon) open(f, name, x, y);
}

// Numbers without a valid node or without an icon are skipped. The arrows are rebuilt once, after
// the loop has updated the icons they join.
void RefreshIcon(PrjFlow& f) {
  qelProject* pj = f.getProject();
  if (!pj) return;
  for (int k = 1; k <= pj->nNode(); ++k) {
    qelNode* nd = pj->getNode(k);
    UsrIcon* ic = f.icon(k);
    if (!nd || !nd->isValid() || !ic) continue;
    ic->setCaption(QString::fromStdString(nd->captionN()));
    ic->setComment(QString::fromStdString(nd->memoN()));
    // Data nodes show no result mark, whatever HasResult says.
    ic->setHasResult(!nd->isData() && nd->HasResult());
    ic->setPicture(static_cast<int16_t>(2));
    ic->setColorProperty(PrjFlow::boardColor());
    ic->show();
  }
  f.reCreateAllArrow();
}

// With keepComment false the comment becomes the node's caption and the comment argument is
// ignored. With it true, a non-empty comment replaces the text and an empty one leaves it alone.
void HasResult(PrjFlow& f, int key, bool keepComment, const std::string& comment) {
  try {
    UsrIcon* ic = f.icon(key);
    qelNode* nd = f.getQelNode(key);
    if (!ic || !nd || !nd->isValid()) return;
    ic->setHasResult(!nd->isData() && nd->HasResult());
    // Picture 1 belongs to the current icon and 2 to the others; RefreshIcon sets 2 throughout.
    ic->setPicture(static_cast<int16_t>(f.curIcon() == key ? 1 : 2));
    if (!keepComment)
      ic->setComment(QString::fromStdString(nd->captionN()));
    else if (!comment.empty())
      ic->setComment(QString::fromStdString(comment));
  } catch (...) {
    platform::logCaught("setting the icon comment");
  }
}

void doDispReportingMark(PrjFlow& f) {
  // Stops for an extension that is empty or made of spaces only, leaving the marks as they are.
  if (initGS::iconFileExtension.find_first_not_of(' ') == std::string::npos) return;
  qelProject* pj = f.getProject();
  if (!pj) return;
  auto& flag = iconNodeHooks().getReportingFG;
  for (int k = 1; k <= pj->nNode(); ++k) {
    qelNode* nd = pj->getNode(k);
    UsrIcon* ic = f.icon(k);
    // With no callback connected the value is false, so the marks are cleared.
    if (nd && nd->isValid() && ic) ic->setReportingMark(flag && flag(*nd));
  }
}

}  // namespace iconcreate
