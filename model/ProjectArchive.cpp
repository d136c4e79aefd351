/*
 * Moves project folders into and out of tar archives through an external archiver process. On
 * import the member list is checked first, the tree is unpacked into a private folder under
 * systemTemp, its stored paths are rewritten for the target folder, and placeProject swaps it in
 * by renames. On export a linked or copied tree is rewritten with a token for the exporter's paths
 * and then packed under a temporary name. The projectarchive functions hand failures back as
 * values, while the sFunctions entries talk to the user. The initGS folders must be set before any
 * of this runs.
 */
#include "model/ProjectArchive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "model/ArchivePaths.h"
#include "model/CapType.h"
#include "model/BatchFiles.h"
#include "model/NodeServices.h"
#include "model/ProjectFlow.h"
#include "model/ProjectFolder.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "outside/tar11/TarArchive.h"
#include "platform/FailureFrames.h"
#include "platform/FailureLog.h"
#include "platform/FileWrite.h"
#include "platform/LocalTime.h"
#include "platform/MsgBox.h"
#include "platform/ProgramRun.h"
#include "platform/RealText.h"
#include "system/Module2.h"
#include "system/StartUpState.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace projectarchive {
namespace {

// Repeated prefixes go too: "././a.pr0/x" becomes "a.pr0/x". A bare "./" becomes empty, while "."
// stays as it is, so checkMembers tests for both.
std::string withoutDotSlash(std::string name) {
  while (name.rfind("./", 0) == 0) name.erase(0, 2);
  return name;
}

// First component of a member name, and the rest after it.
void splitTop(const std::string& name, std::string& top, std::string& rest) {
  // "a.pr0/sub/" gives "a.pr0" and "sub". Without a slash the position is npos, so the whole name
  // is the top and the rest is empty; "a.pr0/" ends the same way.
  const size_t slash = name.find('/');
  top = name.substr(0, slash);
  rest = slash == std::string::npos ? "" : name.substr(slash + 1);
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
}

// Tells the hook, when one is set, which stage placeProject has just finished.
void step(const char* name) {
  if (auto& hook = projectSaveStepHook()) hook(name);
}

// Rename, or copy and delete when the two lie on different file systems.
bool moveFolder(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return true;
  // Only a move between file systems can be cured by copying; after any other error the source
  // still stands where it was.
  if (ec.value() != EXDEV) return false;
  ec.clear();
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    // A half-made copy is removed and the source left untouched, so the caller can simply report
    // failure.
    fs::remove_all(to, ec);
    return false;
  }
  // The copy is complete here, so a source that cannot be deleted does not turn the move into a
  // failure.
  fs::remove_all(from, ec);
  return true;
}

// A fresh private folder under systemTemp ("<prefix><pid>_<n>.tmp"; a
// leftover one is swept at start-up), or "" when none could be made.
std::string makePrivateFolder(const std::string& prefix) {
  std::error_code ec;
  fs::create_directories(initGS::systemTemp, ec);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = initGS::systemTemp + "/" + prefix + std::to_string(::getpid()) + "_" +
                                  std::to_string(std::rand() % 1000000) + ".tmp";
    // create_directory gives false for a name that already exists, so a returned folder was made
    // by this very call. The limit of 100 attempts ends the loop when systemTemp cannot be written
    // at all.
    if (fs::create_directory(candidate, ec)) return candidate;
  }
  return "";
}

}  // namespace

std::string checkMembers(const std::string& archive,
                         const std::function<bool(const std::string& top)>& acceptTop,
                         std::string& error, std::string* link, int64_t* totalSize) {
  std::vector<tar11::Member> members;
  if (!tar11::list(archive, members, error)) {
    // The reader's own text is logged; the user is told in the workbench's
    // words.
    platform::logFailure("reading the members of " + archive + ": " + error);
    // Members gathered before the failure tell a broken or cut archive from a file that could not
    // be read as tar from the start.
    error = members.empty() ? "tar形式のアーカイブとして読めません。" : "アーカイブを最後まで読めません（途中で壊れているか、切れています）。";
    return "";
  }
  // Gives back the empty name that means refusal, so each check below can set the error and leave
  // in one statement.
  const auto refuse = [&](const std::string& member, const std::string& reason) {
    error = "「" + member + "」" + reason;
    return std::string();
  };
  std::string top;
  int64_t total = 0;
  for (const tar11::Member& m : members) {
    const std::string name = withoutDotSlash(m.name);
    // The entry for the archive's root folder has no name of its own; it is skipped, not refused,
    // and does not fix the top.
    if (name.empty() || name == "." || name == "./") continue;
    if (!tar11::isSafeMemberName(name)) {
      // The member is refused either way; this only chooses the wording. A second character ":"
      // counts as absolute, as in "C:/x".
      const bool absolute = name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':');
      return refuse(m.name, absolute ? "は絶対パスの名前です。" : "は名前に「..」を含み、展開先の外を指します。");
    }
    std::string first, rest;
    splitTop(name, first, rest);
    // The first named member fixes the top for all later ones: "a.pr0/x" followed by "b.pr0/y" is
    // refused at the second.
    if (top.empty()) top = first;
    if (first != top) return refuse(m.name, "は最上位フォルダ「" + top + "」の外にあります（最上位が二つ以上あります）。");
    if (acceptTop && !acceptTop(first)) return refuse(m.name, "の最上位「" + first + "」はこの種類のフォルダではありません。");
    // A plain file as the top entry would leave no folder to place.
    if (rest.empty() && !m.isDirectory) return refuse(m.name, "は最上位にありますが、フォルダではありません。");
    // The workbench writes no links, and one that looks harmless by its text
    // may lead anywhere through another (a/b -> .., c -> a/b/../..).
    if (!m.symlink.empty() || !m.hardlink.empty()) {
      // Lets the caller tell a link from the other refusals; importProject has a message of its
      // own for it.
      if (link) *link = m.name;
      return refuse(m.name, "はリンクです。");
    }
    if (!m.isDirectory && !m.isRegular) {
      const char* kind = m.fileType == S_IFIFO   ? "名前付きパイプ（FIFO）"
                         : m.fileType == S_IFCHR ? "キャラクタデバイス"
                         : m.fileType == S_IFBLK ? "ブロックデバイス"
                         : m.fileType == S_IFSOCK ? "ソケット"
                                                  : "通常のファイルでもフォルダでもないもの";
      return refuse(m.name, std::string("は") + kind + "です。");
    }
    // A negative size is left out, so it cannot lower the sum that the free space is compared
    // with.
    if (m.size > 0) total += m.size;
  }
  // Reached without a top when the list held nothing but root entries; the empty return value then
  // means refusal here too.
  if (top.empty()) error = "アーカイブが空です。";
  if (totalSize) *totalSize = total;
  return top;
}

namespace {

// Free bytes of the file system that holds the folder (or its nearest
// existing parent); -1 when unknown.
int64_t freeBytesAt(fs::path folder) {
  std::error_code ec;
  folder = fs::absolute(folder, ec);
  // The space query needs an existing path, so for "/data/a/b" with only "/data" present the
  // answer is taken at "/data". The root is its own parent, and the last comparison ends the loop
  // there.
  while (!folder.empty() && !fs::exists(folder, ec) && folder.has_parent_path() && folder != folder.parent_path())
    folder = folder.parent_path();
  const fs::space_info space = fs::space(folder, ec);
  return ec ? -1 : static_cast<int64_t>(space.available);
}

std::string byteText(int64_t bytes) {
  // 1610612736 bytes read "1.5 GB"; anything under 2^30 is given in MB, so 5242880 bytes read "5.0
  // MB".
  if (bytes >= int64_t{1} << 30) return platform::printfRealText(bytes / 1073741824.0, 'f', 1) + " GB";
  return platform::printfRealText(bytes / 1048576.0, 'f', 1) + " MB";
}

}  // namespace

bool runArchiver(const std::string& workingFolder, const std::vector<std::string>& args, int* refusal) {
  std::vector<std::string> argv{initGS::systemCmd + "/tar11"};
  argv.insert(argv.end(), args.begin(), args.end());
  platform::process::StartOptions options;
  options.workingFolder = workingFolder;
  // The "v" in the callers' arguments makes the archiver list each member; that listing is
  // dropped.
  options.stdoutFile = "/dev/null";
  const auto end = platform::process::runToEnd(argv, options);
  if (end.ok()) return true;
  if (!refusal) {
    nodeservice::prtMessage(platform::process::failureText(end));
    return false;
  }
  // The archiver's status carries the errno of a refused write; a file-size
  // limit ends it by its signal.
  const int code = end.code.value_or(0);
  *refusal = code > tar11::kRefusedExitBase && code < tar11::kRefusedExitBase + 64 ? code - tar11::kRefusedExitBase
             : code == 128 + SIGXFSZ                                              ? EFBIG
                                                                                   : 0;
  platform::logFailure(platform::process::failureText(end));
  return false;
}

Unpacked unpackChecked(const std::string& archive,
                       const std::function<bool(const std::string& top)>& acceptTop,
                       const std::string& placeFolder) {
  Unpacked u;
  int64_t total = 0;
  const std::string top = checkMembers(archive, acceptTop, u.error, &u.link, &total);
  // privateFolder is still empty, so the result tests false, with the reason already in its error.
  if (top.empty()) return u;
  // Nothing is written that the disks cannot hold: the unpack folder's, and
  // the folder the tree moves to when it lies on another file system.
  for (const std::string& folder : {initGS::systemTemp, placeFolder}) {
    if (folder.empty()) continue;
    const int64_t free = freeBytesAt(folder);
    // Unknown free space (-1) does not stop the import. Each folder is compared with the full
    // total, because a move across file systems needs the whole tree on both for a while.
    if (free >= 0 && total > free) {
      u.error = "展開すると合計 " + byteText(total) + " になり、" + folder + " の空き容量 " + byteText(free) +
                " を超えます。";
      return u;
    }
  }
  std::error_code ec;
  const std::string folder = makePrivateFolder("unpack");
  if (folder.empty()) {
    u.error = "作業フォルダを作れません（" + initGS::systemTemp + "）。";
    return u;
  }
  u.privateFolder = folder;
  u.top = top;
  int refusal = 0;
  // The archiver runs inside the private folder, so a relative archive path would be looked up
  // there; it is made absolute first.
  bool ok = runArchiver(u.privateFolder, {"xvf", fs::absolute(archive).string()}, &refusal);
  // Only the top folder, a real folder, may have come out.
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(u.privateFolder, ec)) out.push_back(e.path().filename().string());
  struct stat st {};
  // The list must equal exactly one entry with the checked name. lstat does not follow links, so a
  // link of that name does not pass as the folder.
  if (!ok || out != std::vector<std::string>{top} || ::lstat(u.topPath().c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode)) {
    u.error = ok          ? "展開した中身が最上位フォルダ「" + top + "」だけではありません。"
              : refusal != 0 ? "展開に失敗しました(" + platform::writeFailureReason(refusal) + ")。"
                             : "展開に失敗しました。";
    // Set before the clean-up, which clears only privateFolder: the error and this flag reach the
    // caller, and importProject picks its wording by the flag.
    u.unpackFailed = !ok;
    discard(u);
  }
  return u;
}

void discard(Unpacked& u) {
  // Makes a second call, or one on a refused unpack, do nothing.
  if (u.privateFolder.empty()) return;
  std::error_code ec;
  fs::remove_all(u.privateFolder, ec);
  u.privateFolder.clear();
}

bool packFolder(const std::string& folder, const std::string& archivePath, std::string* failure) {
  const fs::path f = fs::absolute(folder).lexically_normal();
  const fs::path target = fs::absolute(archivePath);
  std::error_code ec;
  if (!fs::is_directory(f, ec)) return false;
  // Being in the target's own folder keeps the final rename on one file system, so an earlier
  // archive stays intact until the new one is complete.
  const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".kbxpacking");
  fs::remove(temporary, ec);
  std::string name = f.filename().string();
  // A trailing slash leaves the last component empty. For "/p/a.pr0/" the parent path is
  // "/p/a.pr0", which supplies the name, and its parent "/p" becomes the archiver's working
  // folder.
  if (name.empty()) name = f.parent_path().filename().string();
  const fs::path parent = f.filename().empty() ? f.parent_path().parent_path() : f.parent_path();
  int refusal = 0;
  // Without `failure` the archiver run gets a null pointer and prints its own message, so the
  // failure is told in one place only.
  if (!runArchiver(parent.string(), {"cvf", temporary.string(), name}, failure ? &refusal : nullptr)) {
    fs::remove(temporary, ec);
    if (failure)
      *failure = refusal != 0 ? platform::writeFailureText(archivePath, refusal)
                              : platform::frameText<platform::Frame::WriteRefused>(
                                    archivePath, platform::frameText<platform::Frame::ArchiveNotMade>());
    return false;
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    if (failure) *failure = platform::writeFailureText(archivePath, ec.value());
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

bool packProjectCopy(const std::string& projectFolder, const std::string& archivePath,
                     const std::vector<std::string>& ownFolders, std::string* failure) {
  const std::string folder = makePrivateFolder("export");
  if (folder.empty()) return false;
  const fs::path source = fs::absolute(projectFolder).lexically_normal();
  std::string name = source.filename().string();
  if (name.empty()) name = source.parent_path().filename().string();
  // The copy keeps the project folder's name, because packFolder makes the folder's name the top
  // entry of the archive.
  const std::string copy = folder + "/" + name;
  // Data files are linked, not copied; a rewritten file is written anew.
  const bool ok = projectfolder::linkOrCopyTree(projectFolder, copy) &&
                  rewriteFolders(copy, ownFolders, kProjectFolderToken) && packFolder(copy, archivePath, failure);
  std::error_code ec;
  // Runs after success and failure alike. Deleting a linked file here removes only this name for
  // it; the project's own file remains.
  fs::remove_all(folder, ec);
  return ok;
}

bool placeProject(const std::string& unpackedFolder, const std::string& projectPath) {
  std::error_code ec;
  // Must come before the clearing below: after an interrupted save, the staging or set-aside
  // folder may hold the whole project.
  projectfolder::recoverInterruptedSave(projectPath);
  const std::string staging = projectfolder::stagingPath(projectPath);
  const std::string aside = projectfolder::setAsidePath(projectPath);
  fs::create_directories(projectfolder::folderPartOf(projectPath), ec);
  fs::remove_all(staging, ec);
  // The step that may have to copy comes first, while the old project is still in place; from here
  // on only renames are needed.
  if (!moveFolder(unpackedFolder, staging)) {
    fs::remove_all(staging, ec);
    return false;
  }
  step("import-staged");
  fs::remove_all(aside, ec);
  const bool hadOld = fs::exists(projectPath, ec);
  if (hadOld) {
    // If this fails the old project has not moved, and dropping the staged folder restores the
    // earlier state.
    fs::rename(projectPath, aside, ec);
    if (ec) {
      fs::remove_all(staging, ec);
      return false;
    }
    step("import-set-aside");
  }
  fs::rename(staging, projectPath, ec);
  if (ec) {
    // A separate code for the way back: the old project returns to its place and the staged one is
    // deleted.
    std::error_code back;
    if (hadOld) fs::rename(aside, projectPath, back);
    fs::remove_all(staging, back);
    return false;
  }
  step("import-switched");
  // The new project is already in place, so a set-aside folder that cannot be deleted does not
  // count as failure.
  fs::remove_all(aside, ec);
  return true;
}

bool isVersionBelow22(const std::string& version) {
  char* end = nullptr;
  const double v = std::strtod(version.c_str(), &end);
  // strtod reads as far as the text is a number: "2.2.5" counts as 2.2 and passes, "2.10" counts
  // as 2.1 and is below. When nothing could be read, as with an empty text, the end stays at the
  // start.
  if (end == version.c_str()) return true;
  // The small margin keeps a value of 2.2 from falling below through rounding.
  return v < 2.2 - 1e-9;
}

}  // namespace projectarchive

namespace sFunctions {

// Built at the first call and shared by the process; importProject tests each hook before using
// it.
ArchiveHooks& archiveHooks() {
  static ArchiveHooks hooks;
  return hooks;
}

// Passes no `failure`, so a failing archiver run is shown in the message window.
bool packFolder(const std::string& folder, const std::string& archivePath) {
  return projectarchive::packFolder(folder, archivePath);
}

namespace {

// The optimisation edition's "files" folder of a project in the user root:
// made when missing; an earlier one moves to "files_backup" first.
void keepFilesFolder(const std::string& name) {
  std::error_code ec;
  const std::string base = initGS::systemUserRoot + "/" + projectfolder::baseName(name);
  const std::string files = base + "/files";
  if (!fs::exists(files, ec)) {
    fs::create_directories(files, ec);
    return;
  }
  const std::string backup = base + "/files_backup";
  fs::create_directories(backup, ec);
  const std::string stamp = platform::localTimeText("%y%m%d.%H%M%S");
  platform::msgBox("以前に同じ名前のプロジェクトをインポートした痕跡があります.\n以前の \"files\" フォルダは "
                   "\"files_backup\\files." + stamp + "\" に移ります．");
  // The stamp is exact to the second, so a second import within it would meet a folder of the same
  // name; that one is cleared, as a rename cannot replace a filled folder.
  fs::remove_all(backup + "/files." + stamp, ec);
  fs::rename(files, backup + "/files." + stamp, ec);
}

}  // namespace

std::string importProject(const std::string& archivePath) {
  using projectarchive::Unpacked;
  std::error_code ec;
  // Leftovers of earlier imports that unpacked into the temp folder itself.
  for (const std::string& d : projectfolder::folderNames(initGS::systemTemp))
    if (projectfolder::extensionOf(d) == "pr0" && fs::remove_all(initGS::systemTemp + "/" + d, ec) == 0 && ec)
      break;

  auto& hooks = archiveHooks();
  if (hooks.showNotice) hooks.showNotice(true);
  Unpacked u = projectarchive::unpackChecked(
      archivePath,
      [](const std::string& top) {
        // The length test refuses a bare ".pr0", which has no project name before the extension.
        return top == "aInternalBatchProc" || (top.size() > 4 && top.compare(top.size() - 4, 4, ".pr0") == 0);
      },
      initGS::systemProjects);
  // The notice is taken down before any of the message boxes below can appear.
  if (hooks.showNotice) hooks.showNotice(false);
  // Asked before the general test, since a link refusal also leaves `u` false and would get the
  // broader message.
  if (!u.link.empty()) {
    platform::msgBox("プロジェクトファイル「" + archivePath + "」にリンク(" + u.link + ")が含まれているため、インポートできません。");
    return "";
  }
  if (!u) {
    platform::msgBox("「" + archivePath + "」" +
                     (u.unpackFailed ? "をインポートできませんでした。\n" : "はエクスポートされたプロジェクトではありません。\n") +
                     u.error);
    return "";
  }
  const bool zelto = hooks.isZeltoEdition && hooks.isZeltoEdition();
  // Read from the private folder, so refusing a version leaves the existing projects untouched.
  const std::string version = Module2::readVersionNumber(u.topPath());
  if (projectarchive::isVersionBelow22(version)) {
    // An older project is taken only in this edition and outside automation mode; it then goes on
    // through the same steps as a current one.
    if (!zelto || Module1::automationMode) {
      platform::msgBox("KobixStudioのバージョン番号(" + version + ") が正しくありません");
      projectarchive::discard(u);
      return "";
    }
    const std::string prefix = "プロジェクト.";
    // "プロジェクト.abc.pr0" becomes "abc.pr0". The size test keeps a name that is only the prefix from
    // becoming empty.
    if (u.top.rfind(prefix, 0) == 0 && u.top.size() > prefix.size()) {
      const std::string from = u.topPath();
      const std::string shorter = u.top.substr(prefix.size());
      fs::rename(from, u.privateFolder + "/" + shorter, ec);
      if (ec) {
        platform::msgBox("プロジェクトフォルダ移動（" + from + " <to> " + u.privateFolder + "/" + shorter +
                         ")が失敗しました");
        projectarchive::discard(u);
        return "";
      }
      // topPath() is built from this name, so it must follow the rename before the path is used
      // again.
      u.top = shorter;
    }
  }
  const std::string name = u.top;
  const std::string target = initGS::systemProjects + "/" + name;
  const std::string treePath = "プロジェクト\\" + name;
  const bool open = hooks.isProjectOpen && hooks.isProjectOpen(treePath);
  // The internal batch project is replaced without asking. Any other name asks when its folder
  // exists or its window is open.
  if (name != "aInternalBatchProc" && (fs::exists(target, ec) || open)) {
    // Automation mode answers yes in advance, so no box waits for a user.
    bool yes = Module1::automationMode;
    if (!yes)
      yes = platform::msgBox("同名のプロジェクト \"プロジェクト\\" + name + "\" が存在します。上書きしますか？",
                             platform::vbYesNo) == platform::vbYes;
    if (!yes) {
      projectarchive::discard(u);
      return "";
    }
    // Closed before the folder is replaced, so the window does not stay open on a project that has
    // been swapped out.
    if (open && hooks.closeProject) hooks.closeProject(treePath);
  }
  if (zelto) keepFilesFolder(name);
  // Paths of the exporter's project folder name this one from now on.
  projectarchive::rewriteFolders(u.topPath(), {projectarchive::kProjectFolderToken}, target);
  if (!projectarchive::placeProject(u.topPath(), target)) {
    platform::msgBox("プロジェクトフォルダ移動（" + u.topPath() + " <to> " + target + ")が失敗しました");
    projectarchive::discard(u);
    return "";
  }
  // The tree has moved out by now; this removes the private folder that held it.
  projectarchive::discard(u);
  return name;
}

bool exportProject(ProjectFlow& flow, const std::string& projectFolder, const std::string& archivePath,
                   const std::vector<qelNode*>& published) {
  std::error_code ec;
  if (!fs::is_directory(projectFolder, ec)) {
    platform::msgBox("Project フォルダ " + projectFolder + " が存在しません。");
    return false;
  }
  qelProject* project = flow.getProject();
  if (!project || flow.getNumOfQelNode() == 0) {
    platform::msgBox("空　Project をエクスポートできません");
    return false;
  }
  for (int k = 1; k <= project->nNode(); ++k) {
    // Only valid data nodes outside the excluded kinds need imported data. The first one without
    // it ends the export before anything is written.
    qelNode* n = project->getNode(k);
    if (!n || !n->isValid() || !n->isData() || n->isDatabase() || n->isZeltoDataNode() ||
        n->capType == nodekind::DataFolder)
      continue;
    if (!n->dataHasOtherResult()) {
      platform::msgBox("データアイコン(" + n->name + ") はインポートされていません");
      return false;
    }
  }
  // Called ahead of the link search, so a link it might leave in the project folder is found as
  // well.
  project->callAddonActiveXExport(flow);
  // An archive holds no links: one would be refused by every import.
  if (const std::string link = projectfolder::firstLinkIn(projectFolder); !link.empty()) {
    platform::msgBox("プロジェクトフォルダにリンク(" + link + ")が含まれているため、エクスポートできません。");
    return false;
  }
  const bool batch = !published.empty();
  // These files go into the project folder itself so that the copy picks them up; they are removed
  // again at the end.
  if (batch) writeBatchFiles(projectFolder, archivePath, published, flow);
  // The exporter's own folders do not travel: a token stands for them.
  const std::string userRoot = initGS::systemUserRoot.empty() ? std::string() : initGS::systemUserRoot + "/Work_*";
  // The folder is listed both as given and in absolute, normalised form, since stored paths may
  // use either spelling.
  std::vector<std::string> own{projectFolder, fs::absolute(projectFolder).lexically_normal().string(),
                               flow.getWorkPath()};
  // With no user root the pattern is left out.
  if (!userRoot.empty()) own.push_back(userRoot);
  std::string failure;
  const bool ok = projectarchive::packProjectCopy(projectFolder, archivePath, own, &failure);
  // A refused archive is named once, in the box, with the reason.
  if (!ok && !failure.empty()) platform::msgBox("プロジェクトをエクスポートできませんでした。\r\n" + failure + "。");
  // Done whether or not the pack succeeded, so the batch files do not stay behind in the project
  // folder.
  if (batch)
    for (const char* f : {kMapFile, kParameterFile, kDescriptionFile}) fs::remove(projectFolder + "/" + f, ec);
  return ok;
}

}  // namespace sFunctions
