#include "model/ProjectFolder.h"

#include <stdio.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

#include "model/ProjectFlow.h"
#include "platform/FailureLog.h"
#include "platform/FileWrite.h"
#include "platform/TextCase.h"

namespace fs = std::filesystem;

namespace projectfolder {
namespace {

void step(const char* name) {
  if (auto& hook = projectSaveStepHook()) hook(name);
}

std::vector<std::string> entries(const std::string& folder, bool folders) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A link is neither: nothing of a project is reached through one.
    std::error_code typeError;
    const fs::file_status st = it->symlink_status(typeError);
    const bool isDir = fs::is_directory(st);
    if (isDir != folders || (!isDir && !fs::is_regular_file(st))) continue;
    const std::string name = it->path().filename().string();
    if (folders && !name.empty() && name[0] == '.') continue;
    out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool makeEmptyFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);  // never truncate: the old inode may be linked elsewhere
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(out);
}

}  // namespace

bool copyTree(const std::string& src, const std::string& dst) {
  std::error_code ec;
  if (fs::is_symlink(src, ec)) return false;
  fs::create_directories(dst, ec);
  if (ec) return false;
  fs::copy(src, dst, fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::skip_symlinks,
           ec);
  return !ec;
}

std::string firstLinkIn(const std::string& folder) {
  std::error_code ec;
  if (fs::is_symlink(folder, ec)) return folder;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_symlink(typeError)) return it->path().string();
  }
  return "";
}

bool isDataFileName(const std::string& name) {
  const std::string ext = platform::lowerAscii(extensionOf(name));
  return name.find('.') != std::string::npos && (ext == "qdt" || ext == "tr1");
}

std::vector<std::string> fileNames(const std::string& folder) { return entries(folder, false); }
std::vector<std::string> folderNames(const std::string& folder) { return entries(folder, true); }

std::string baseName(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The leading dot keeps them out of the workspace tree and out of the folder
// listings of a save.
std::string stagingPath(const std::string& projectPath) {
  return folderPartOf(projectPath) + "/." + fileNameOf(projectPath) + ".kbxsaving";
}
std::string setAsidePath(const std::string& projectPath) {
  return folderPartOf(projectPath) + "/." + fileNameOf(projectPath) + ".kbxold";
}

bool isModuleFolderName(const std::string& name) { return platform::lowerAscii(extensionOf(name)) == "module"; }

void prepareWorkFolder(const std::string& workPath, const std::string& projectPath) {
  std::error_code ec;
  fs::create_directories(workPath, ec);
  for (const std::string& name : fileNames(projectPath)) {
    const std::string dst = workPath + "/" + name;
    if (isDataFileName(name)) {
      makeEmptyFile(dst);
    } else {
      std::error_code copyError;
      fs::copy_file(projectPath + "/" + name, dst, fs::copy_options::overwrite_existing, copyError);
    }
  }
  // Each sub-project fills its own work folder when its window loads it.
  for (const std::string& name : folderNames(projectPath))
    if (!isModuleFolderName(name)) copyTree(projectPath + "/" + name, workPath + "/" + name);
  fs::create_directories(workPath, ec);
}

void recoverInterruptedSave(const std::string& projectPath) {
  if (projectPath.empty()) return;
  std::error_code ec;
  const std::string aside = setAsidePath(projectPath);
  if (!fs::exists(projectPath, ec) && fs::exists(aside, ec)) fs::rename(aside, projectPath, ec);
  fs::remove_all(stagingPath(projectPath), ec);
  if (fs::exists(projectPath, ec)) fs::remove_all(aside, ec);
}

int recoverInterruptedSaves(const std::string& folder, bool below) {
  static const std::string kSuffixes[] = {".kbxold", ".kbxsaving"};
  int recovered = 0;
  std::vector<std::string> projects, folders;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_directory(typeError)) continue;
    const std::string name = it->path().filename().string();
    if (name.size() < 2 || name[0] != '.') {
      if (below && platform::lowerAscii(extensionOf(name)) != "pr0") folders.push_back(name);
      continue;
    }
    for (const std::string& suffix : kSuffixes)
      if (name.size() > suffix.size() + 1 && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        projects.push_back(name.substr(1, name.size() - suffix.size() - 1));
  }
  for (const std::string& project : projects) {
    const std::string path = folder + "/" + project;
    const bool missing = !fs::exists(path, ec);
    recoverInterruptedSave(path);
    if (missing && fs::exists(path, ec)) ++recovered;
  }
  for (const std::string& sub : folders) recovered += recoverInterruptedSaves(folder + "/" + sub, true);
  return recovered;
}

namespace {

// One file of the new folder: linked (`link`) or copied, and as long as its
// source; the first failure goes to the report.
bool placeFile(const std::string& src, const std::string& dst, bool link, SaveReport& report) {
  std::error_code ec;
  fs::remove(dst, ec);
  ec.clear();
  if (link) fs::create_hard_link(src, dst, ec);
  if (!link || ec)
    if (const int error = platform::copyWholeFile(src, dst)) return report.fail(dst, error);
  std::error_code srcError, dstError;
  const auto srcSize = fs::file_size(src, srcError), dstSize = fs::file_size(dst, dstError);
  if (srcError) return report.fail(src, srcError.value());
  if (dstError) return report.fail(dst, dstError.value());
  if (dstSize < srcSize) return report.fail(dst, SaveReport::kShortened);
  return true;
}

// A folder tree the same way (links inside are left out).
bool placeTree(const std::string& src, const std::string& dst, bool link, SaveReport& report) {
  std::error_code ec;
  fs::create_directories(dst, ec);
  if (ec) return report.fail(dst, ec.value());
  bool ok = true;
  for (fs::directory_iterator it(src, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    const fs::file_status st = it->symlink_status(typeError);
    if (fs::is_directory(st))
      ok = placeTree(it->path().string(), dst + "/" + name, link, report) && ok;
    else if (fs::is_regular_file(st))
      ok = placeFile(it->path().string(), dst + "/" + name, link, report) && ok;
  }
  if (ec) return report.fail(src, ec.value());
  return ok;
}

}  // namespace

bool linkOrCopyFile(const std::string& src, const std::string& dst) {
  SaveReport unused;
  return placeFile(src, dst, true, unused);
}

bool linkOrCopyTree(const std::string& src, const std::string& dst) {
  SaveReport unused;
  return placeTree(src, dst, true, unused);
}

SaveDisk& saveDisk() {
  static SaveDisk disk{platform::syncToDisk, [](const std::string& from, const std::string& to) {
                         return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
                       }};
  return disk;
}

namespace {

// Every file and folder of a staged tree put on the disk, each folder after
// what it holds; the first failure goes to the report.
bool syncTree(const std::string& folder, SaveReport& report) {
  std::error_code ec;
  std::vector<std::string> files, folders;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    const fs::file_status st = it->symlink_status(typeError);
    if (fs::is_directory(st)) folders.push_back(it->path().string());
    else if (fs::is_regular_file(st)) files.push_back(it->path().string());
  }
  if (ec) return report.fail(folder, ec.value());
  for (const std::string& f : files)
    if (const int error = saveDisk().sync(f)) return report.fail(f, error);
  for (const std::string& f : folders)
    if (!syncTree(f, report)) return false;
  if (const int error = saveDisk().sync(folder)) return report.fail(folder, error);
  return true;
}

}  // namespace

bool SaveReport::fail(const std::string& path, int error) {
  if (failedPath.empty()) failedPath = path, this->error = error;
  return false;
}

std::string SaveReport::failureText() const {
  if (failedPath.empty()) return "";
  if (error == kShortened) return failedPath + "が元のファイルより短くしか書けませんでした";
  return platform::writeFailureText(failedPath, error);
}

bool saveWorkToProject(const SavePlan& plan, SaveReport& report) {
  const std::string& work = plan.workPath;
  const std::string& project = plan.projectPath;
  recoverInterruptedSave(project);
  const std::string staging = stagingPath(project);
  std::error_code ec;
  fs::remove_all(staging, ec);
  ec.clear();
  if (!fs::create_directories(staging, ec)) return report.fail(project, ec ? ec.value() : EEXIST);

  // 1. The new content beside the old folder.  Nothing of the old folder or
  // of the work folder changes before the switch.
  bool complete = true;
  std::vector<std::string> newData;  // real data of the work folder
  for (const std::string& name : fileNames(work)) {
    const std::string src = work + "/" + name;
    const std::string dst = staging + "/" + name;
    if (isDataFileName(name)) {
      std::error_code sizeError;
      if (fs::file_size(src, sizeError) == 0 && !sizeError) {
        const std::string oldName = plan.oldDataName ? plan.oldDataName(name) : name;
        const std::string stored = project + "/" + oldName;
        if (fs::is_regular_file(stored, sizeError)) {
          complete = placeFile(stored, dst, true, report) && complete;
        } else {
          // The placeholder stands for a file the project folder no longer
          // holds: nothing of it is left to save.
          report.missing.push_back(oldName);
        }
        continue;
      }
      newData.push_back(name);
      complete = placeFile(src, dst, true, report) && complete;
    } else {
      complete = placeFile(src, dst, false, report) && complete;
    }
  }
  std::set<std::string> subFolders;
  for (const auto& [newName, currentName] : plan.subProjects) {
    subFolders.insert(newName);
    const std::string src = project + "/" + currentName;
    if (fs::is_directory(src, ec)) complete = placeTree(src, staging + "/" + newName, true, report) && complete;
  }
  for (const std::string& name : folderNames(work)) {
    if (subFolders.count(name) || isModuleFolderName(name)) continue;
    if (std::find(plan.workOnlyFolders.begin(), plan.workOnlyFolders.end(), name) != plan.workOnlyFolders.end())
      continue;
    complete = placeTree(work + "/" + name, staging + "/" + name, false, report) && complete;
  }
  // Nothing renames the new folder into place before its files are on the
  // disk: after a power cut the name leads to the old project or the new one,
  // never to a file the disk had not yet been given.
  complete = complete && syncTree(staging, report);
  if (!complete) {
    // The file is named where the save would have put it.
    if (report.failedPath.rfind(staging, 0) == 0) report.failedPath = project + report.failedPath.substr(staging.size());
    fs::remove_all(staging, ec);
    return false;
  }
  step("staged");

  // 2. The switch: the old folder is set aside, the new one takes its name.
  const std::string aside = setAsidePath(project);
  fs::remove_all(aside, ec);
  const bool hadOld = fs::exists(project, ec);
  if (hadOld) {
    if (const int error = saveDisk().rename(project, aside)) {
      report.fail(project, error);
      fs::remove_all(staging, ec);
      return false;
    }
    step("set-aside");
  }
  if (const int error = saveDisk().rename(staging, project)) {
    report.fail(project, error);
    std::error_code back;
    if (hadOld)
      if (const int backError = saveDisk().rename(aside, project))
        platform::logFailure(aside + ": " + platform::writeFailureReason(backError));
    fs::remove_all(staging, back);
    return false;
  }
  // The renames themselves on the disk.  The project is saved either way:
  // a refusal here is only logged.
  if (const int error = saveDisk().sync(folderPartOf(project)))
    platform::logFailure(platform::writeFailureText(folderPartOf(project), error));
  step("switched");
  fs::remove_all(aside, ec);

  // 3. The data now kept in the project folder is stood for by placeholders.
  for (const std::string& name : newData) makeEmptyFile(work + "/" + name);
  step("finished");
  return true;
}

}  // namespace projectfolder
