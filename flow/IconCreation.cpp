#include "flow/IconCreation.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "flow/IconInfo.h"
#include "flow/IconNodeHooks.h"
#include "flow/PrjFlow.h"
#include "flow/UsrIcon.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "shell/Module1Util.h"
#include "shell/Module2.h"
#include "shell/SystemInit.h"
#include "shell/SystemPaths.h"
#include "shell/initGSUtil.h"

namespace fs = std::filesystem;

namespace iconcreate {

Hooks& hooks() {
  static Hooks h;
  return h;
}

bool makeEmptyFile(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(out);
}

bool makeNewTableDataFile(const std::string& path) { return platform::writeTextLines(path, {"A", ""}); }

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

std::string lowerExt3(const std::string& p) {
  std::string t = p.size() >= 3 ? p.substr(p.size() - 3) : p;
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
  return t;
}

bool nameAllowed(const std::string& name) {
  std::string bad;
  if (Module1::hasNoForbiddenChar(name, bad)) return true;
  platform::msgBox("アイコン名に文字 \"" + bad + "\" を使用することは出来ません。");
  return false;
}

bool isCommonTreeArea(const std::string& treePath) {
  const std::string first = treePath.substr(0, treePath.find('\\'));
  return first == "共通";
}

void copyDefinition(const std::string& src, const std::string& dst) {
  std::error_code ec;
  if (dst.empty()) return;
  fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
  if (auto& srv = nodeServices().srvCopyFile) srv(src, dst);
}

// The kind's set-up of a new node; an optimisation data node works on its own
// copy of the data file.
void initNewNode(qelNode& nd) {
  nd.initEachCapType();
  if (!nd.isZeltoDataNode()) return;
  const std::string copy = nd.myNodeZeltoDataPathName(nd.myIoMatchInfo->getMyOutputName(1));
  std::error_code ec;
  if (!fs::exists(nd.pathName, ec)) {
    nodeservice::prtMessage("Sabrel形式のデータファイル " + nd.pathName + " が存在しません。");
  } else {
    fs::copy_file(nd.pathName, copy, fs::copy_options::overwrite_existing, ec);
    fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add, ec);
    nd.pathName = copy;
  }
  nd.initEachCapType();
}

}  // namespace

int createIconFromPalette(PrjFlow& f, double x, double y) {
  auto& h = hooks();
  IconInfo* item = h.selectedIconInfo ? h.selectedIconInfo() : nullptr;
  if (!item) return 0;
  f.EditFLG = true;
  if (item->capType == 3) {
    item->sSystemFunPath = item->treeFullPath;
  } else if (initGS::isAddOnCapType(item->capType)) {
    const std::string tree = item->treeFullPath;
    auto isAdo = [](const std::string& p) {
      std::string e = fs::path(p).extension().string();
      std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
      return e == ".ado";
    };
    std::string slashTree = tree;
    std::replace(slashTree.begin(), slashTree.end(), '\\', '/');
    if (isAdo(tree)) {
      item->activeXDefPath = initGS::systemUserRoot + "/" + slashTree;
    } else if (isAdo(item->iconPath)) {
      item->activeXDefPath = item->iconPath;
    } else {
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

qelNode* makeNewIconFromIconInfo(PrjFlow& f, double x, double y, IconInfo& info) {
  if (isCommonTreeArea(info.treeFullPath)) {
    nodeservice::prtMessage("共通フォルダからのアイコン導入はできません");
    return nullptr;
  }
  if ((info.iconImageName == "open" || info.iconImageName == "close") && info.capType != 25) return nullptr;
  const std::string real = info.getRealPath();
  if (real.empty()) {
    nodeservice::writeDebugMessageLog("オブジェクトブラウザ上からファイルパスが取れません。");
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
  const std::string t = lowerExt3(real);
  switch (nd->capType) {
    case 34:
    case 35:
    case 71:
      copyDefinition(real, nd->scriptDefinitionPath());
      break;
    case 0:
      if (t != "dat") nd->capType = 61;
      break;
    default:
      if (auto& prep = hooks().prepareFromItem) prep(f, *nd, info, real);
      break;
  }
  nd->pathName = real;
  placeNewIcon(f, *nd, x, y, f.isVisible());
  initNewNode(*nd);
  nd->transQdtPathToQdt();
  return nd;
}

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
    case 39:
    case 51:
    case 61:
    case 63:
    case 68:
    case 70:
      nd->initEachCapType();
      break;
    case 56:
    case 57: {
      auto& save = nodeServices().saveModuleIODefinition;
      if (!save) {
        platform::msgBox("アイコンの作成に失敗しました。");
        return false;
      }
      save(*nd, {}, capType == 56 ? 1 : 2);
      nd->initEachCapType();
      break;
    }
    case 58: {
      std::error_code ec;
      fs::create_directories(nd->myNodeModulePathName(), ec);
      if (auto& mk = hooks().createModuleProject) mk(f, *nd, name);
      nd->initEachCapType();
      std::string c = nd->captionN();
      if (c.size() > 4 && c.substr(c.size() - 4) == ".pr0") nd->setCaptionN(c.substr(0, c.size() - 4));
      break;
    }
    default:
      break;
  }
  try {
    placeNewIcon(f, *nd, x, y, true);
  } catch (...) {
  }
  return true;
}

namespace {

// Where a new node keeps its own copy of a source file or folder; "" when it
// refers to the source in place.
std::string ownCopyPath(qelNode& nd, const std::string& source) {
  const std::string t = lowerExt3(source);
  switch (nd.capType) {
    case 34:
    case 35:
    case 71:
      return nd.scriptDefinitionPath();
    case 58:
      return nd.myNodeModulePathName();
    case 0:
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
  if (fresh && !source.empty() && fs::exists(source, ec)) {
    const std::string dst = ownCopyPath(*nd, source);
    if (!dst.empty()) {
      if (fs::is_directory(source, ec)) {
        fs::create_directories(dst, ec);
        fs::copy(source, dst, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (auto& srv = nodeServices().srvCopyFolder; srv && !Module2::isStandAlone()) srv(source, dst);
      } else {
        fs::copy_file(source, dst, fs::copy_options::overwrite_existing, ec);
        if (auto& srv = nodeServices().srvCopyFile; srv && !Module2::isStandAlone() && capType != 34 &&
                                                    capType != 35 && capType != 71)
          srv(source, dst);
      }
    }
    filePath = dst.empty() ? source : dst;
  }
  if (newFileKind == "txt") {
    filePath = prefix + ".table.txt";
    if (!makeNewTableDataFile(filePath)) failedCreation();
  } else if (newFileKind == "dat") {
    filePath = prefix + ".table.dat";
    if (!makeEmptyFile(filePath)) failedCreation();
  } else if (newFileKind == "mio") {
    filePath = prefix + ".mio";
    int type = capType == 56 ? 1 : capType == 57 ? 2 : 0;
    if (type == 0) failedCreation();
    if (auto& save = nodeServices().saveModuleIODefinition)
      save(*nd, {}, type);
    else
      failedCreation();
    nd->myIoMatchInfo->initAsModuleIO();
  }
  if (fresh) {
    switch (capType) {
      case 2:
        nd->sgrFileNum = pj->newSgrFileNum(0);
        break;
      case 34:
      case 35:
      case 71: {
        const std::string sys = initGS::systemUserRoot + "/NodeDefs/" + (capType == 34 ? "Exprs/" : "SFuns/") +
                                nd->name + (capType == 34 ? ".edf" : capType == 35 ? ".sdf" : ".rdf");
        if (fs::exists(sys, ec)) {
          fs::copy_file(sys, nd->scriptDefinitionPath(), fs::copy_options::overwrite_existing, ec);
          fs::permissions(nd->scriptDefinitionPath(), fs::perms::owner_write, fs::perm_options::add, ec);
          nd->myIoMatchInfo->initAsSFunc();
        }
        break;
      }
      case 36:
        if (!fs::exists(source, ec)) {
          nodeservice::prtMessage("Sabrelモデルファイル\r\n  " + source +
                                  "\r\nが存在しませんので、Sabrelモデルアイコンを作成できません。");
          return false;
        }
        fs::remove_all(nd->myNodeZeltoFolderPathName(), ec);
        fs::create_directories(nd->myNodeZeltoFolderPathName(), ec);
        fs::copy_file(source, nd->myNodeZeltoModelDefPathName(), fs::copy_options::overwrite_existing, ec);
        fs::permissions(nd->myNodeZeltoModelDefPathName(), fs::perms::owner_write, fs::perm_options::add, ec);
        break;
      case 58:
        if (fs::is_directory(info.captionN, ec)) {
          fs::copy(info.captionN, nd->myNodeModulePathName(),
                   fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
          if (auto& srv = nodeServices().srvCopyFolder; srv && !Module2::isStandAlone())
            srv(info.captionN, nd->myNodeModulePathName());
        }
        nd->myIoMatchInfo->initAsModule();
        break;
      case 0:
        nd->capType = 25;
        break;
      default:
        break;
    }
  }
  placeNewIcon(f, *nd, x, y, true);
  if (!filePath.empty()) nd->pathName = filePath;
  if (fresh) initNewNode(*nd);
  nd->transQdtPathToQdt();
  return true;
}

qelNode* makeNewIcon02(PrjFlow& f, double x, double y, const std::string& caption, int32_t capType,
                       const std::string& definitionFile) {
  if (capType != 36 && capType != 34 && capType != 35 && capType != 71) return nullptr;
  IconInfo info;
  info.captionN = caption;
  info.capType = static_cast<int16_t>(capType);
  info.iconPath = definitionFile;
  return makeNewIconFromIconInfo(f, x, y, info);
}

void RefreshIcon(PrjFlow& f) {
  qelProject* pj = f.getProject();
  if (!pj) return;
  for (int k = 1; k <= pj->nNode(); ++k) {
    qelNode* nd = pj->getNode(k);
    UsrIcon* ic = f.icon(k);
    if (!nd || !nd->isValid() || !ic) continue;
    ic->setCaption(QString::fromStdString(nd->captionN()));
    ic->setComment(QString::fromStdString(nd->memoN()));
    ic->setHasResult(!nd->isData() && nd->HasResult());
    ic->setPicture(static_cast<int16_t>(2));
    ic->setColorProperty(PrjFlow::boardColor());
    ic->show();
  }
  f.reCreateAllArrow();
}

void HasResult(PrjFlow& f, int key, bool keepComment, const std::string& comment) {
  try {
    UsrIcon* ic = f.icon(key);
    qelNode* nd = f.getQelNode(key);
    if (!ic || !nd || !nd->isValid()) return;
    ic->setHasResult(!nd->isData() && nd->HasResult());
    ic->setPicture(static_cast<int16_t>(f.curIcon() == key ? 1 : 2));
    if (!keepComment)
      ic->setComment(QString::fromStdString(nd->captionN()));
    else if (!comment.empty())
      ic->setComment(QString::fromStdString(comment));
  } catch (...) {
  }
}

void doDispReportingMark(PrjFlow& f) {
  if (initGS::iconFileExtension.find_first_not_of(' ') == std::string::npos) return;
  qelProject* pj = f.getProject();
  if (!pj) return;
  auto& flag = iconNodeHooks().getReportingFG;
  for (int k = 1; k <= pj->nNode(); ++k) {
    qelNode* nd = pj->getNode(k);
    UsrIcon* ic = f.icon(k);
    if (nd && nd->isValid() && ic) ic->setReportingMark(flag && flag(*nd));
  }
}

}  // namespace iconcreate
