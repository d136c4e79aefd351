#pragma once
// Folder routines of projects: the data files and their placeholders, the
// filling of a work folder from a project folder, and the save that replaces
// a project folder by a new one in a single rename, so that an interrupted
// save leaves the old project whole.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileNames.h"
#include "platform/Paths.h"

namespace projectfolder {

// "*.qdt" and "*.tr1": data files, kept in the project folder and stood for
// by empty placeholders in the work folder.
bool isDataFileName(const std::string& name);
// Entries of a folder (names only, sorted); hidden staging folders excluded.
std::vector<std::string> fileNames(const std::string& folder);
std::vector<std::string> folderNames(const std::string& folder);
// The part of a name before its last "."; the name when it has none.
std::string baseName(const std::string& name);
using platform::extensionOf;  // after the last dot of the file name; "" for none
using platform::fileNameOf;    // the name part, read as localPath reads the path
using platform::folderPartOf;  // the folder part, read the same way
// The hidden folders beside a project folder that a save builds the new
// project in and sets the old one aside as.  A project import stages under
// the same names, so that the recovery of a cut save finishes a cut import too.
std::string stagingPath(const std::string& projectPath);
std::string setAsidePath(const std::string& projectPath);
// True when the name ends in ".module" (a sub-project folder).
bool isModuleFolderName(const std::string& name);

// Fills the work folder from the project folder: every file other than a
// data file is copied, every subfolder other than a sub-project folder is
// copied, and every data file gets an empty placeholder.  The project folder
// is not changed.  Errors of single files are ignored.
void prepareWorkFolder(const std::string& workPath, const std::string& projectPath);

// Finishes or rolls back a save that was interrupted: when the project
// folder is missing but its set-aside copy exists, the copy comes back; then
// leftover staging folders are removed.
void recoverInterruptedSave(const std::string& projectPath);
// The same for every project of a folder that a killed save left set aside or
// half staged (and, with `below`, of its sub-folders other than projects), so
// that the project is listed again under its own name.  Gives the number of
// projects brought back.
int recoverInterruptedSaves(const std::string& folder, bool below = false);

// What the save puts into the new project folder.
struct SavePlan {
  std::string workPath;
  std::string projectPath;
  // Sub-project folders (names in the new folder) that were saved into the
  // project folder before; each with the name it has there now.
  std::vector<std::pair<std::string, std::string>> subProjects;  // new name, current name
  // Maps a data placeholder's name in the work folder to the name of the
  // project-folder file it stands for (nodes renumbered since the load).
  std::function<std::string(const std::string&)> oldDataName;
  // Work-folder subfolders that stay there (the undo folder).
  std::vector<std::string> workOnlyFolders;
};

// What went wrong in a save: the first file that could not be written
// (with its errno, or kShortened when it came out shorter than its source),
// and the data files that neither the work folder nor the project folder
// holds any more (a project folder removed while open).
struct SaveReport {
  static constexpr int kShortened = -1;
  std::string failedPath;
  int error = 0;
  std::vector<std::string> missing;
  // Keeps the first failure; false.
  bool fail(const std::string& path, int error);
  // "<file>に書き込めません(<reason>)"; "" when nothing failed.
  std::string failureText() const;
};

// The file-system calls through which a save makes its switch last: a
// file's or folder's sync to disk and a rename, each 0 or an errno.  Tests
// put their own in to see the order of the calls.
struct SaveDisk {
  std::function<int(const std::string& path)> sync;
  std::function<int(const std::string& from, const std::string& to)> rename;
};
SaveDisk& saveDisk();

// Builds the new project folder beside the old one from the work folder
// (files copied, data files linked, sub-project folders linked from the old
// folder; each file checked to be as long as its source), puts every file and
// folder of it on the disk, then switches the two by renames, puts their
// parent folder on the disk and deletes the old one.  So a power cut finds
// the old project or the new one whole, as a kill does.  The work folder's real data files
// become empty placeholders afterwards.  A placeholder whose file is gone is
// left out and named in report.missing.  False, with the failure in the
// report, when the new folder could not be made (the old one is unchanged).
bool saveWorkToProject(const SavePlan& plan, SaveReport& report);

// Copies a folder tree (folders and regular files; links are neither
// followed nor copied).  False when something could not be copied.
bool copyTree(const std::string& src, const std::string& dst);
// The first symbolic link at or below the folder, or "" when there is none.
std::string firstLinkIn(const std::string& folder);

// Hard links a file (a copy when the file system refuses links).
bool linkOrCopyFile(const std::string& src, const std::string& dst);
// The same for a whole folder tree (links inside are left out).
bool linkOrCopyTree(const std::string& src, const std::string& dst);

}  // namespace projectfolder
