/*
 * Moves whole projects in and out as ".prj" archives and writes a project's icons to a plain
 * folder together with text lists that describe them. Archive export either packs the project
 * folder directly or saves a copy without results into a temporary folder, packs that and reopens
 * the original. Import unpacks the archive, then loads the project into the window it was called
 * from. The icon lists walk the valid nodes and descend into sub-projects, building key and folder
 * paths on the way. install() must run first, since archive writing goes through a hook that it
 * sets.
 */
#include "flow/ProjectExport.h"

#include <QThread>
#include <filesystem>
#include <fstream>

#include "execution/RunServices.h"
#include "flow/IconNodeHooks.h"
#include "flow/PrjFlow.h"
#include "flow/SysProcCallSpec.h"
#include "model/CapType.h"
#include "model/DataFormatLink.h"
#include "model/ModelFile.h"
#include "model/NodeServices.h"
#include "model/ProjectArchive.h"
#include "model/ProjectFolder.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/qt/FileDialog.h"
#include "system/OpenPrjFlows.h"
#include "system/StartUpState.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "platform/TextCase.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace prjexport {
namespace {

// A fresh private folder under systemTemp ("*.tmp": swept at start-up when
// a crash leaves it).
std::string privateFolder(const char* prefix) {
  std::error_code ec;
  fs::create_directories(initGS::systemTemp, ec);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string c =
        initGS::systemTemp + "/" + prefix + std::to_string(std::rand() % 1000000) + ".tmp";
    // create_directory returns true only for a folder it has just made, so a name already in use
    // leads to another try. With prefix "export" and number 4711 the folder is "export4711.tmp".
    // After 100 failed tries the result is "", which callers must test.
    if (fs::create_directory(c, ec)) return c;
  }
  return "";
}

// Removes the contents and keeps the folder itself. Errors are ignored, so an entry that cannot be
// deleted stays behind.
void emptyFolder(const std::string& folder) {
  std::error_code ec;
  for (const std::string& n : projectfolder::folderNames(folder)) fs::remove_all(folder + "/" + n, ec);
  for (const std::string& n : projectfolder::fileNames(folder)) fs::remove(folder + "/" + n, ec);
}

// A missing file is skipped silently, which lets callers pass optional files; a file of the same
// name in the folder is replaced.
void copyInto(const std::string& file, const std::string& folder) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return;
  fs::copy_file(file, folder + "/" + fs::path(file).filename().string(), fs::copy_options::overwrite_existing, ec);
}

// The file an icon list names for a node: its info file, else its first
// script definition, else a data node's data file; "" for none.
std::string listedFile(qelNode& nd) {
  for (const std::string& p : {nd.getMyInfoFullPath(), nd.myNodeExpressionDefPathName(), nd.myNodeSDefPathName(),
                               nd.myNodeRDefPathName()})
    if (platform::pathExists(p)) return p;
  if (nd.isData()) {
    const std::string data = nd.getMyRealResultQdtPath(1);
    if (platform::pathExists(data)) return data;
  }
  return "";
}

// Node numbers start at 1 and may have gaps, so null and invalid entries are passed over. A flow
// without a project yields no calls.
template <typename F>
void forValidNodes(ProjectFlow& f, F&& each) {
  qelProject* pj = f.getProject();
  if (!pj) return;
  for (int k = 1; k <= pj->nNode(); ++k) {
    qelNode* nd = pj->getNode(k);
    if (nd && nd->isValid()) each(*nd);
  }
}

// Caption and folder grow with each level of nesting. For node 7 captioned "B" inside module 3
// captioned "A", with file x.ifo, the row is "A\B,3\7,qelNode3.module\x.ifo". A sub-project node
// gets no row of its own, and neither does a node without a file.
void writeIconNames(ProjectFlow& f, std::ofstream& out, const std::string& parentCaption,
                    const std::string& parentFolder) {
  forValidNodes(f, [&](qelNode& nd) {
    const std::string key = std::to_string(nd.key());
    if (ProjectFlow* sub = ProjectFlow::subProjectOf(nd)) {
      const std::string caption = parentCaption.empty() ? nd.captionN() : parentCaption + "\\" + nd.captionN();
      const std::string folder = (parentFolder.empty() ? "" : parentFolder + "\\") + "qelNode" + key + ".module";
      writeIconNames(*sub, out, caption, folder);
      return;
    }
    const std::string file = listedFile(nd);
    if (file.empty()) return;
    const std::string caption = parentCaption.empty() ? nd.captionN() : parentCaption + "\\" + nd.captionN();
    const std::string name = fs::path(file).filename().string();
    out << caption << "," << getPrjIconKeyPath(f, key) << ","
        << (parentFolder.empty() ? name : parentFolder + "\\" + name) << "\r\n";
  });
}

// Links are read from the receiving side, one row per connected input, so an output feeding three
// inputs gives three rows. A sub-project node gets rows for its own inputs before the links inside
// it are written.
void writeLinks(ProjectFlow& f, std::ofstream& out) {
  forValidNodes(f, [&](qelNode& nd) {
    qelNodeIOMatchInfo& io = *nd.myIoMatchInfo;
    for (int i = 1; i <= io.m_nInput; ++i) {
      qelNode* parent = io.getParent(i);
      if (!parent || !parent->isValid()) continue;
      out << getPrjIconKeyPath(f, std::to_string(parent->key())) << ","
          << parent->myIoMatchInfo->getMyOutputName(io.getParentOutputNumber(i)) << ","
          << getPrjIconKeyPath(f, std::to_string(nd.key())) << "," << io.getMyInputName(i) << "\r\n";
    }
    if (ProjectFlow* sub = ProjectFlow::subProjectOf(nd)) writeLinks(*sub, out);
  });
}

void writeCallSpecs(ProjectFlow& f, std::ofstream& out, const std::string& parent) {
  forValidNodes(f, [&](qelNode& nd) {
    // The id joins the keys from the outermost project down: node 7 in module 3 gets "3\7".
    const std::string id = parent.empty() ? std::to_string(nd.key()) : parent + "\\" + std::to_string(nd.key());
    if (ProjectFlow* sub = ProjectFlow::subProjectOf(nd)) {
      writeCallSpecs(*sub, out, id);
      return;
    }
    if (!platform::pathExists(nd.getMyInfoFullPath()) && !platform::pathExists(nd.myNodeExpressionDefPathName()))
      return;
    std::string text = sysproc::makeSysProcCallSpec(1, {nullptr, &nd}, true, id);
    // One trailing line end is cut before another is added, so a text that already ends with one
    // does not leave a blank line after it.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    out << text << "\r\n";
  });
}

}  // namespace

// ---------------------------------------------------------------- archive

namespace {

// Through the window's seam, so that the batch program and the export
// command write the same archive.
bool writeArchive(PrjFlow& f, const std::string& folder, const std::string& archivePath,
                  const std::vector<qelNode*>& published) {
  // Gives false when no export hook is set.
  auto& ex = iconNodeHooks().exportProject;
  return ex && ex(f, folder, archivePath, published);
}

}  // namespace

// With keepResults the project folder is packed as it stands on disk. Otherwise results are
// cleared in the open project itself, which is why the window must be reloaded from the original
// folder afterwards, whether or not the export worked.
bool exportArchive(PrjFlow& f, const std::string& archivePath, bool keepResults, bool includeStartIcons,
                   const std::vector<qelNode*>& published) {
  if (keepResults) return writeArchive(f, f.getPrjPath(), archivePath, published);
  qelProject* pj = f.getProject();
  if (!pj) return false;
  // These values are taken now because the project path is about to change and the reload needs
  // the old ones.
  const std::string treeName = pj->name;
  const std::string projectName = f.getProjectName();
  const std::string prjFolder = f.getPrjPath();
  const std::string folder = privateFolder("export");
  if (folder.empty()) return false;
  const std::string staging = folder + "/" + projectfolder::fileNameOf(prjFolder);
  bool ok = false;
  // An exception counts as a failed export, so that the clean-up and the reload below still run.
  try {
    pj->ClearResultProj(includeStartIcons);
    f.pickUpQdtFileFromPrjToWork();
    // The project as it is now, results forgotten, saved into the staging
    // folder: the sub-projects follow the new place first.
    f.setPrjPath(staging);
    f.rewriteModuleFullPath(projectfolder::folderPartOf(f.getWorkPath()), folder);
    ok = f.mnuPrjFlowSave(false) && writeArchive(f, staging, archivePath, published);
  } catch (...) {
    ok = false;
  }
  std::error_code ec;
  // The staging folder goes on success and failure alike; the archive itself was written to
  // archivePath.
  fs::remove_all(folder, ec);
  // The window shows the project folder, which was never touched, again.
  f.mnuPrjFlowOpen(treeName);
  f.setProjectName(projectName);
  f.setPrjPath(prjFolder);
  f.setCaption(projectName);
  return ok;
}

void mnuPrjFlowExport(PrjFlow& f) {
  // The archive is made from saved files, and an export without results reloads the project, so
  // pending changes must be saved first. Declining, or a save that fails, ends the export.
  if (f.EditFLG) {
    if (platform::msgBox("このプロジェクトは変更されています。保存しますか？", platform::vbYesNo) != platform::vbYes)
      return;
    if (!f.mnuPrjFlowSaveCommon(false)) return;
  }
  std::string path;
  bool keep = true, includeStart = true;
  auto& ask = iconNodeHooks().askExportOutput;
  const std::string def = fs::path(f.getPrjPath()).stem().string() + ".prj";
  if (!ask || !ask("ExportProject", def, Module1::lastSaveFolder, path, keep, includeStart)) return;
  std::error_code ec;
  const fs::path chosen(path);
  if (path.empty() || !fs::is_directory(chosen.parent_path(), ec)) {
    nodeservice::prtMessage("プロジェクトのエクスポート先フォルダが存在しません。");
    return;
  }
  // The test ignores case and appends instead of replacing: "a.PRJ" stays, "a" becomes "a.prj" and
  // "a.zip" becomes "a.zip.prj".
  if (platform::lowerAscii(chosen.extension().string()) != ".prj") path += ".prj";
  Module1::lastSaveFolder = chosen.parent_path().string();
  const bool ok = exportArchive(f, path, keep, includeStart, {});
  nodeservice::prtMessage(ok ? "プロジェクトをエクスポートしました。" : "プロジェクトのエクスポートに失敗しました。");
}

// False covers a cancelled file dialog, a refused archive and an exception alike.
bool mnuPrjFlowImport(PrjFlow& f) {
  platform::FileDialogSpec spec;
  spec.title = "プロジェクトをインポートする";
  spec.folder = Module1::lastOpenFolder;
  spec.filter = "Project File(*.prj)|*.prj";
  const std::string path = platform::chooseFile(spec, &f);
  if (path.empty()) return false;
  Module1::lastOpenFolder = fs::path(path).parent_path().string();
  try {
    return importProject(f, path);
  } catch (...) {
    return false;
  }
}

bool importProject(PrjFlow& f, const std::string& archivePath) {
  std::error_code ec;
  if (archivePath.empty() || !fs::is_regular_file(archivePath, ec)) return false;
  Module1::lastOpenFolder = fs::absolute(archivePath).parent_path().string();
  // Another window open on the project is closed without saving; this one
  // imports.
  auto& hooks = sFunctions::archiveHooks();
  // The hooks are shared by the whole program, so the previous set is kept and put back after the
  // call; the temporary ones refer to this window.
  const auto saved = hooks;
  hooks.isProjectOpen = [&f](const std::string& tree) {
    PrjFlow* other = Module1::findOpenPrjFlow(tree);
    // This window does not count as another one, so importing over the project it shows does not
    // close it.
    return other && other != &f;
  };
  hooks.closeProject = [&f](const std::string& tree) {
    PrjFlow* other = Module1::findOpenPrjFlow(tree);
    if (!other || other == &f) return;
    other->EditFLG = false;
    Module1::closePrjFlow(other);
  };
  const std::string name = sFunctions::importProject(fs::absolute(archivePath).string());
  hooks = saved;
  // A refused archive was told in its box, by name and with the reason (an
  // overwrite the user declined needs no word).
  if (name.empty()) return false;
  nodeservice::prtMessage("プロジェクトをインポートしました。");
  // The work folder is cleared before loading so that files of the project shown before do not mix
  // with the imported one.
  emptyFolder(f.getWorkPath());
  // The same project has two addresses: the tree key "プロジェクト\<name>" and the folder
  // "<systemProjects>/<name>".
  const std::string tree = "プロジェクト\\" + name;
  if (!f.mnuPrjFlowLoad(tree, initGS::systemProjects + "/" + name, nullptr)) {
    nodeservice::prtMessage("プロジェクトのインポートに失敗しました。");
    return false;
  }
  f.setProjectName(tree);
  f.setCaption(tree);
  QThread::msleep(100);
  // In automation mode the imported project is loaded but not saved again here.
  if (!Module1::automationMode) f.mnuPrjFlowSave(false);
  if (qelProject* pj = f.getProject()) pj->callAddonActiveXImport(f);
  return true;
}

bool batchPrjImport(PrjFlow& f, const std::string& archivePath) {
  // A failure was told by the import itself, once.
  if (!importProject(f, archivePath)) return false;
  f.clearWindow();
  return true;
}

// ---------------------------------------------------------------- icon export

std::string getPrjIconKeyPath(ProjectFlow& f, const std::string& seed) {
  // Climbs from a sub-project to the outermost project, putting each module's key in front. For
  // seed "7" in module 5, itself inside module 3, the outer call with an empty seed gives "3\" and
  // the result is "3\5\7". An outermost project has no module node and returns the seed unchanged.
  qelNode* module = f.getModuleNode();
  if (!module) return seed;
  auto* owner = dynamic_cast<ProjectFlow*>(module->getPrjFlow());
  std::string p = owner ? getPrjIconKeyPath(*owner, "") : "";
  const std::string mine = std::to_string(module->key()) + "\\" + seed;
  if (p.empty()) return mine;
  if (p.back() != '\\') p += "\\";
  return p + mine;
}

// Unlike the other two lists, this one goes to the work folder, where script runs look for it; the
// icon export copies it from there.
void makeListOfIconName(ProjectFlow& f) {
  std::ofstream out(f.getWorkPath() + "/iconNameListFile.txt", std::ios::binary | std::ios::trunc);
  out << "IconName,key,ifoPath\r\n";
  writeIconNames(f, out, "", "");
}

void makeListOfIconLinkInfo(ProjectFlow& f, const std::string& folder) {
  std::ofstream out(folder + "/ListOfIconLinkInfo.txt", std::ios::binary | std::ios::trunc);
  out << "FromNodeKey,FromTableName,ToNodeKey,ToTableName\r\n";
  writeLinks(f, out);
}

void makeListOfSysProcCallSpec(ProjectFlow& f, const std::string& folder) {
  std::ofstream out(folder + "/sysProcCallSpec.txt", std::ios::binary | std::ios::trunc);
  out << "SysProcCallSpec\r\n";
  writeCallSpecs(f, out, "");
}

// The folder names must match those in writeIconNames, or the paths in the list would not lead to
// the copied files. Node 3 as a sub-project fills "qelNode3.module" under the given folder, and
// the function calls itself for that folder.
void mnuPrjFlowExportIconCore(ProjectFlow& f, const std::string& folder) {
  forValidNodes(f, [&](qelNode& nd) {
    if (ProjectFlow* sub = ProjectFlow::subProjectOf(nd)) {
      const std::string into = folder + "/qelNode" + std::to_string(nd.key()) + ".module";
      std::error_code ec;
      fs::create_directories(into, ec);
      mnuPrjFlowExportIconCore(*sub, into);
      return;
    }
    if (platform::pathExists(nd.getMyInfoFullPath()))
      copyInto(nd.getMyInfoFullPath(), folder);
    else if (platform::pathExists(nd.myNodeExpressionDefPathName()))
      copyInto(nd.myNodeExpressionDefPathName(), folder);
    // A data node can yield two files, its info file and the data of output 1.
    if (nd.isData()) {
      const std::string data = nd.getMyRealResultQdtPath(1);
      if (!platform::pathExists(data)) return;
      // A placeholder stands for the project folder's file of that name.
      const std::string real = modTransDataFormat::resolveDataFilePath(data, &f);
      std::error_code ec;
      // The content comes from the resolved file but the copy keeps the name of the unresolved
      // path, which is the name the icon list shows.
      fs::copy_file(real, folder + "/" + fs::path(data).filename().string(), fs::copy_options::overwrite_existing,
                    ec);
    }
  });
}

void mnuPrjFlowExportIcon(PrjFlow& f) {
  std::string path;
  // The dialog hook is shared with the project export and fills these two as well; they have no
  // effect here.
  bool keep = false, includeStart = false;
  auto& ask = iconNodeHooks().askExportOutput;
  const std::string def = fs::path(f.getPrjPath()).stem().string();
  if (!ask || !ask("ExportProjectIcon", def, Module1::lastSaveFolder, path, keep, includeStart)) return;
  std::error_code ec;
  const fs::path chosen(path);
  // The parent must exist, while the chosen folder itself may be new and is created below.
  if (path.empty() || !fs::is_directory(chosen.parent_path(), ec)) {
    nodeservice::prtMessage("エクスポート先フォルダが存在しません。");
    return;
  }
  Module1::lastSaveFolder = chosen.parent_path().string();
  if (fs::exists(chosen, ec)) {
    // Agreeing keeps what the folder holds, except that files of the same name are replaced.
    if (platform::msgBox("フォルダが存在します。既存フォルダに保存しますか？", platform::vbYesNo) != platform::vbYes)
      return;
  } else {
    fs::create_directories(chosen, ec);
  }
  const std::string folder = chosen.string();
  // Each list is written on its own; one that fails leaves the others and is told.
  bool complete = platform::attempt([&] { makeListOfIconName(f); });
  // attempt() stands left of && so that it runs even after an earlier failure; the other way
  // round, the first failure would skip the remaining steps.
  complete = platform::attempt([&] { makeListOfSysProcCallSpec(f, folder); }) && complete;
  complete = platform::attempt([&] { makeListOfIconLinkInfo(f, folder); }) && complete;
  complete = platform::attempt([&] { mnuPrjFlowExportIconCore(f, folder); }) && complete;
  if (!complete) nodeservice::prtMessage("アイコンのエクスポートの一部ができませんでした。");
  // Must follow the attempts above, since the first of them writes this list into the work folder.
  copyInto(f.getWorkPath() + "/iconNameListFile.txt", folder);
  copyInto(f.getWorkPath() + "/EnvironmentVarDef.txt", folder);
}

void install() {
  iconNodeHooks().exportProject = [](PrjFlow& f, const std::string& folder, const std::string& batchPath,
                                     const std::vector<qelNode*>& list) {
    std::vector<qelNode*> published;
    // Null entries are dropped here, so callers may pass a list with gaps.
    for (qelNode* n : list)
      if (n) published.push_back(n);
    return sFunctions::exportProject(f, folder, batchPath, published);
  };
  sFunctions::archiveHooks().isZeltoEdition = [] {
    auto& zelto = execution::runServices().isZeltoGui;
    // Answers false as long as the service has not been set.
    return zelto && zelto();
  };
  // Script runs read the list of icon names of the outermost project.
  execution::runServices().makeListOfIconName = [](NodeFlowWindow* w) {
    if (auto* f = dynamic_cast<ProjectFlow*>(w)) makeListOfIconName(*f);
  };
  // A data-model node's ".qModel" file becomes the node's own model files.
  nodeServices().unpackModelFile = [](qelNode& nd, const std::string& modelFile) {
    std::string info = nd.getMyInfoFullPath();
    return initGS::unpackModelFile(modelFile, info);
  };
}

}  // namespace prjexport
