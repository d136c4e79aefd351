// Paths of sub-project windows and the folder routines of a flow window.
#include <filesystem>
#include <fstream>

#include "model/CapType.h"
#include "model/NodeIOData.h"
#include "model/ProjectFlow.h"
#include "model/ProjectFolder.h"
#include "model/infoGetMod.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "system/Module1Util.h"
#include "system/Module2.h"
#include "system/SystemPaths.h"
#include "system/TextCase.h"
#include "system/initGSUtil.h"

namespace fs = std::filesystem;
using projectfolder::fileNameOf;
using projectfolder::folderPartOf;

namespace {

// The name with "qelNode<oldKey>" at its head replaced by "qelNode<newKey>".
std::string rekeyed(const std::string& path, int16_t oldKey, int16_t newKey) {
  // A file name that starts with "qelNode<oldKey>" loses that head and keeps the rest: with keys 3
  // and 7, "/w/qelNode3.module" becomes "/w/qelNode7.module". A name without the head is kept
  // whole behind the new one, so "x.module" gives "qelNode7x.module".
  const std::string head = "qelNode" + std::to_string(oldKey);
  const std::string file = fileNameOf(path);
  const std::string tail = file.compare(0, head.size(), head) == 0 ? file.substr(head.size()) : file;
  return folderPartOf(path) + "/qelNode" + std::to_string(newKey) + tail;
}

// An empty file counts as read and gives an empty line; false means that the file could not be
// read.
bool firstLine(const std::string& path, std::string& line) {
  auto lines = platform::readTextLines(path);
  if (!lines) return false;
  line = lines->empty() ? std::string() : (*lines)[0];
  return true;
}

// 1 when the first lines of the two files are equal, -1 when they differ or
// a file cannot be read.
int compareFirstLines(const std::string& path, const std::string& path2) {
  std::string a, b;
  if (!firstLine(path, a) || !firstLine(path2, b)) return -1;
  return a == b ? 1 : -1;
}

// The column line of a file: its first line, or for a data sheet its column
// names joined by ",".
bool columnLine(const std::string& path, std::string& line) {
  // Both kinds of file end up as one comma-joined text, so a sheet with the columns A and B
  // matches a text file whose first line is "A,B".
  if (!shell::equalsNoCase(projectfolder::extensionOf(path), "qdt")) return firstLine(path, line);
  std::string p = path;
  int32_t handle = 0, nRows = 0, nCols = 0;
  std::vector<int16_t> types;
  std::vector<std::string> names;
  if (!infoGetMod::getTableInfo(nullptr, p, handle, types, nRows, nCols, names, nullptr)) return false;
  // The server's list runs 0..nCols: the last item is no column.
  if (nCols >= 0 && names.size() > static_cast<size_t>(nCols)) names.resize(nCols);
  line.clear();
  for (size_t i = 0; i < names.size(); ++i) line += (i ? "," : "") + names[i];
  return true;
}

}  // namespace

// The window takes its own path first, because each sub-project below builds its path from this
// window's new one. Work paths are not touched.
void ProjectFlow::renamePrjWholePath(ProjectFlow& parent, qelNode& nd) {
  setPrjPath(parent.getPrjPath() + "/" + fileNameOf(nd.myNodeModulePathName()));
  if (!getProject()) return;
  for (int k = 1; k <= getProject()->nNode(); ++k) {
    qelNode* node = getProject()->getNode(k);
    if (node->isValid() && node->capType == nodekind::Module)
      if (ProjectFlow* sub = subProjectOf(*node)) sub->renamePrjWholePath(*this, *node);
  }
}

// Both folders keep their last name and only move under new parents: "/t1/w/qelNode2.module" with
// the parent "/t2/w" becomes "/t2/w/qelNode2.module". The members are rewritten before the
// descent, since they are handed down as the parents of the next level.
void ProjectFlow::rewriteModuleFullPath(const std::string& parentWorkPath, const std::string& parentProjPath) {
  m_workPath = parentWorkPath + "/" + fileNameOf(m_workPath);
  m_prjPath = parentProjPath + "/" + fileNameOf(m_prjPath);
  if (!getProject()) return;
  for (int k = 1; k <= getProject()->nNode(); ++k) {
    qelNode* node = getProject()->getNode(k);
    if (node->isValid())
      if (ProjectFlow* sub = subProjectOf(*node)) sub->rewriteModuleFullPath(m_workPath, m_prjPath);
  }
}

// The two roots go down unchanged through every level, and only nodes without a sub-project window
// rewrite their result paths. The window's own two paths stay as they are.
void ProjectFlow::rewritePathName(const std::string& rootWorkPath, const std::string& rootPrjPath) {
  if (!getProject()) return;
  for (int k = 1; k <= getProject()->nNode(); ++k) {
    qelNode* node = getProject()->getNode(k);
    if (!node->isValid()) continue;
    if (ProjectFlow* sub = subProjectOf(*node))
      sub->rewritePathName(rootWorkPath, rootPrjPath);
    else
      node->rewriteAllResultPath(rootWorkPath, rootPrjPath);
  }
}

void ProjectFlow::reNumbering(int16_t oldKey, int16_t newKey) {
  // The work folder was renamed by the project's file renaming.  The project
  // folder keeps the old name until the save switches in its new folder,
  // which carries the sub-project under the new name.
  m_workPath = rekeyed(m_workPath, oldKey, newKey);
  m_prjPath = rekeyed(m_prjPath, oldKey, newKey);
}

// Module nodes for which no window is found are left out, so the count can be lower than the
// number of module nodes. It is taken from the finished list and is 0 without a project.
void ProjectFlow::getSubProject(int& nSubPrj, std::vector<ProjectFlow*>& subPrj) const {
  subPrj.clear();
  if (getProject()) {
    for (int k = 1; k <= getProject()->nNode(); ++k) {
      qelNode* node = getProject()->getNode(k);
      if (node->capType != nodekind::Module) continue;
      if (ProjectFlow* w = const_cast<ProjectFlow*>(this)->findModuleWindow(*node)) subPrj.push_back(w);
    }
  }
  nSubPrj = static_cast<int>(subPrj.size());
}

// Fills empty ".qdt" files of the work folder, at any depth, from the file at the same relative
// path in the project folder: "<work>/sub/a.qdt" is read from "<project>/sub/a.qdt". A file that
// already has content is kept, and one without a stored counterpart stays empty.
void ProjectFlow::pickUpQdtFileFromPrjToWork() {
  std::error_code ec;
  const fs::path work(m_workPath);
  for (fs::recursive_directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
    // Errors of single files have their own code, because an error in ec would end the whole walk.
    std::error_code fileError;
    if (!it->is_regular_file(fileError) || !shell::equalsNoCase(it->path().extension().string(), ".qdt")) continue;
    if (fs::file_size(it->path(), fileError) != 0 || fileError) continue;
    const fs::path stored = fs::path(m_prjPath) / fs::relative(it->path(), work, fileError);
    if (!fileError && fs::is_regular_file(stored, fileError))
      fs::copy_file(stored, it->path(), fs::copy_options::overwrite_existing, fileError);
  }
}

// Whatever the target folder holds is deleted first, so it must not be or contain the work or
// project folder, which are both read afterwards. After that a failed file only turns the result
// false; the rest is still copied.
bool ProjectFlow::saveCopyTo(const std::string& folder) {
  if (!m_project) return false;
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  if (ec) return false;
  // The definition as a save writes it; the renumbering it needs renames
  // work files only, and the next save still finds every stored file.
  storeIconPositions();
  // This has to come before the work folder is listed below, as the renumbering changes the file
  // names found there.
  const std::string definition = m_project->definitionText(*this);
  bool whole = platform::writeFileBytes(folder + "/projDefFile.txt", definition) &&
               Module1::writeOneLineFile(folder + "/" + Module2::getVersionNumberFileName(),
                                         Module1::getSystemVersionNumber());
  const auto copyFile = [&whole](const std::string& from, const std::string& to) {
    std::error_code copyError;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, copyError);
    if (copyError) whole = false;
  };
  for (const std::string& name : projectfolder::fileNames(m_workPath)) {
    // Both files were just written into the copy; the work folder's own versions would overwrite
    // them.
    if (name == "projDefFile.txt" || name == Module2::getVersionNumberFileName()) continue;
    const std::string file = m_workPath + "/" + name;
    std::error_code sizeError;
    // A data placeholder stands for the project folder's file.
    if (projectfolder::isDataFileName(name) && fs::file_size(file, sizeError) == 0 && !sizeError) {
      // The stored file may still carry the name from before the renumbering, so it is looked up
      // by that name but copied under the present one. If it is not there, the empty placeholder
      // itself is copied.
      const std::string stored = m_prjPath + "/" + m_project->nameBeforeRenumbering(name);
      if (!m_prjPath.empty() && fs::is_regular_file(stored, sizeError)) {
        copyFile(stored, folder + "/" + name);
        continue;
      }
    }
    copyFile(file, folder + "/" + name);
  }
  // Sub-project folders are left to the recursion at the end. The call stands before "&& whole" so
  // that an earlier failure does not skip the copying.
  for (const std::string& name : projectfolder::folderNames(m_workPath))
    if (!projectfolder::isModuleFolderName(name) && name != "undoStackFolder")
      whole = projectfolder::copyTree(m_workPath + "/" + name, folder + "/" + name) && whole;
  saveMemosTo(folder);
  for (int k = 1; k <= m_project->nNode(); ++k) {
    qelNode* node = m_project->getNode(k);
    if (!node->isValid()) continue;
    // Each sub-project clears and fills just its own folder inside the copy, by the same steps.
    if (ProjectFlow* sub = subProjectOf(*node))
      whole = sub->saveCopyTo(folder + "/" + fileNameOf(node->myNodeModulePathName())) && whole;
  }
  return whole;
}

void ProjectFlow::savePrjDir() {
  initGS::showSplashMsg();
  std::error_code ec;
  for (const std::string& name : projectfolder::fileNames(m_workPath))
    fs::copy_file(m_workPath + "/" + name, m_prjPath + "/" + name, fs::copy_options::overwrite_existing, ec);
  for (const std::string& name : projectfolder::folderNames(m_workPath)) {
    if (projectfolder::isModuleFolderName(name)) continue;
    projectfolder::copyTree(m_workPath + "/" + name, m_prjPath + "/" + name);
  }
  const std::string tempDir = initGS::systemTemp + "/tempQdtFileDir";
  if (platform::folderExists(tempDir)) {
    // The names are listed in full before the first move, so moving files out does not disturb the
    // loop. Files with other extensions stay in the temporary folder.
    for (const char* ext : {"qdt", "tr1"})
      for (const std::string& name : projectfolder::fileNames(tempDir))
        if (projectfolder::extensionOf(name) == ext) initGS::myMoveFile(tempDir + "/" + name, m_prjPath + "/" + name);
  }
  initGS::hideSplashMsg();
}

// Gives 0 when a name is empty, 1 when the column lines agree, and -1 when they differ or a file
// is missing or unreadable. Two names equal but for case give 1 without a look at the disk.
int ProjectFlow::checkAtrFile(const std::string& pname, const std::string& fname) {
  if (pname.empty() || fname.empty()) return 0;
  if (shell::equalsNoCase(pname, fname)) return 1;
  if (!platform::fileExists(pname) || !platform::fileExists(fname)) return -1;
  auto isSheet = [](const std::string& p) { return shell::equalsNoCase(projectfolder::extensionOf(p), "qdt"); };
  if (!isSheet(pname) && !isSheet(fname)) return compareFirstLines(pname, fname);
  std::string a, b;
  if (!columnLine(pname, a) || !columnLine(fname, b)) return -1;
  return a == b ? 1 : -1;
}

// Checks that pname describes the columns of fname: its first line holds their number, and each
// following line starts with one column name, in order. For the header "id,age" it needs "2", then
// a line starting with "id" and one starting with "age". A missing pname gives 0, but a missing
// fname is tested first and gives -1.
int ProjectFlow::checkInfoFile(const std::string& pname, const std::string& fname) {
  if (pname.empty() || fname.empty()) return 0;
  if (!platform::fileExists(fname)) return -1;
  if (!platform::fileExists(pname)) return 0;
  auto plines = platform::readTextLines(pname);
  std::string header;
  if (!plines || plines->empty() || !firstLine(fname, header)) return -1;
  int nNames = 0;
  std::vector<std::string> names;
  initGS::splitCsvLine(nNames, names, header);
  int count = 0;
  try {
    // std::stoi throws when the line does not start with a number or the number is too large; both
    // count as a mismatch.
    count = std::stoi(platform::trimBlanks((*plines)[0]));
  } catch (...) {
    return -1;
  }
  if (count != nNames) return -1;
  for (int i = 1; i <= count; ++i) {
    // Too few lines are a mismatch, while lines beyond the count are not looked at.
    if (i >= static_cast<int>(plines->size())) return -1;
    int n = 0;
    std::vector<std::string> items;
    initGS::splitCsvLine(n, items, (*plines)[i]);
    // Items and names are read from index 1, so i is both the column number and the line's index
    // behind the count line. The test of n comes first because a line without items has no
    // items[1] to compare.
    if (n < 1 || items[1] != names[i]) return -1;
  }
  return 1;
}
