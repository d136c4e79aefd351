#pragma once
// Project archives (".prj"): a tar archive of one project folder, written and
// read by the command folder's archiver.  Also the checked unpacking that
// the model files share: every member must lie inside the one top folder
// the format expects, or nothing at all is placed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ProjectFlow;
class qelNode;

namespace projectarchive {

// A checked unpack: the private folder under systemTemp that holds the top
// folder, and the top folder's name.  Empty folder: refused or failed.
struct Unpacked {
  std::string privateFolder;
  std::string top;
  std::string error;
  std::string link;  // the first link member, when that refused the archive
  bool unpackFailed = false;  // the members were sound, the archiver's unpack failed
  std::string topPath() const { return privateFolder + "/" + top; }
  explicit operator bool() const { return !privateFolder.empty(); }
};

// The archive's member names checked without placing anything: all lie
// inside one top folder that `acceptTop` accepts; only folders and regular
// files, no symbolic or hard link (the first one is named in `link`).  The top
// folder's name and the bytes the members unpack to, or empty with `error`
// set: the member and the reason, in the user's words.
std::string checkMembers(const std::string& archive,
                         const std::function<bool(const std::string& top)>& acceptTop,
                         std::string& error, std::string* link = nullptr, int64_t* totalSize = nullptr);

// Checks the members and that the unpack folder (and `placeFolder`, where the
// tree goes next, when given) has room for them, then unpacks with the
// archiver into a fresh private folder under systemTemp and checks that only
// the top folder came out.  On any refusal or failure the private folder is
// removed again.
Unpacked unpackChecked(const std::string& archive,
                       const std::function<bool(const std::string& top)>& acceptTop,
                       const std::string& placeFolder = "");
// Removes the private folder of an unpack.
void discard(Unpacked& unpacked);

// Runs the archiver "cvf <archive> <names...>" in `workingFolder`; true when
// it ran and exited with 0.  Else, with `refusal`, the errno of the write the
// system refused goes there (0 when it was no such refusal) and the caller
// tells the failure in its own words; without, the message window says why.
bool runArchiver(const std::string& workingFolder, const std::vector<std::string>& args, int* refusal = nullptr);

// Archives the folder as its parent's member (its name is the single top
// entry).  The archive is written beside the target under a temporary name
// and renamed over it only when the archiver succeeded.  A failure is
// handed to `failure` (when given), untold: "<archive>に書き込めません(<reason>)";
// without, the archiver's failure is printed.
bool packFolder(const std::string& folder, const std::string& archivePath, std::string* failure = nullptr);

// Archives a copy of the project folder in which every path under one of
// `ownFolders` (the exporter's project and work folders) names the project
// folder by a token instead; the project folder itself is not changed.  A
// failure of the pack goes to `failure` as above.
bool packProjectCopy(const std::string& projectFolder, const std::string& archivePath,
                     const std::vector<std::string>& ownFolders, std::string* failure = nullptr);

// Puts an unpacked project folder in place of `projectPath` by renames: the
// new folder is staged beside the target, the old one set aside, the new one
// renamed in, the old one deleted.  A crash at any point leaves either the
// old or the new project whole (projectfolder::recoverInterruptedSave
// finishes it at the next open).
bool placeProject(const std::string& unpackedFolder, const std::string& projectPath);

// A version text below "2.2" (numbers compared; a text that is no number is
// below).
bool isVersionBelow22(const std::string& version);

}  // namespace projectarchive

// The project archive functions of the shell.
namespace sFunctions {

// Writes the archive of the project folder; with published nodes also the
// batch description files (beside the archive and inside it).  False, with a
// message box, for a missing folder, an empty project or a data node whose
// data was never imported.
bool exportProject(ProjectFlow& flow, const std::string& projectFolder, const std::string& archivePath,
                   const std::vector<qelNode*>& published);
bool packFolder(const std::string& folder, const std::string& archivePath);

// Unpacks and places the archive under systemProjects; the project folder's
// name, or "" when nothing was imported (an archive holding a link is
// refused, the link named, before anything is written).
std::string importProject(const std::string& archivePath);

// Hooks the window side connects.  Not connected: no project is open, and
// nothing is shown.
struct ArchiveHooks {
  // A window is open on the project of the tree path ("プロジェクト\<name>").
  std::function<bool(const std::string& treePath)> isProjectOpen;
  // Closes that window without saving.
  std::function<void(const std::string& treePath)> closeProject;
  // The data input/output notice window.
  std::function<void(bool shown)> showNotice;
  // The optimisation edition: older projects are taken, and each imported
  // project keeps a "files" folder in the user root.
  std::function<bool()> isZeltoEdition;
};
ArchiveHooks& archiveHooks();

}  // namespace sFunctions
