/*
 * Fixes the process-wide folder strings, then prepares the disk and loads the small lookup tables
 * that depend on them. systemInit is one ordered sequence: install paths, user root, default tree,
 * lock on that root, derived paths, clean-up, samples, S-PLUS, tables. Later stages build their
 * paths from strings set earlier, and the clean-up of leftovers starts only once the lock is held.
 * The tables sit in file-local variables that the load functions refill from scratch and the
 * accessors hand out by const reference. Filesystem calls given an error_code let the start go on
 * after a failure, while those without one throw to the caller.
 */
#include "system/SystemInit.h"

#include <cstdio>
#include <filesystem>

#include "platform/Encoding.h"
#include "platform/Instance.h"
#include "platform/MsgBox.h"
#include "platform/OwnedFolder.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ProgramRun.h"
#include "platform/ProgramFolders.h"
#include "platform/RText.h"
#include "platform/Registry.h"
#include "platform/RuntimeFolder.h"
#include "platform/SystemInfo.h"
#include "platform/TempName.h"
#include "system/GUIConfig.h"
#include "platform/automation/Automation.h"
#include "system/Module1Outside.h"
#include "system/Module2.h"
#include "system/initGSUtil.h"
#include "system/ShellHooks.h"
#include "system/NodeFormFactory.h"
#include "system/StartUpHooks.h"
#include "system/StartUpState.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "system/WorkFolderLock.h"

namespace fs = std::filesystem;

namespace initGS {
namespace {

ScriptFunctions g_scriptFunctions;
std::vector<GraphSheetRow> g_graphSheet;
// Empty until loadSSysFunTable has run, then kSSysFunCount elements long whatever the file held.
std::vector<std::string> g_sSysFun;

std::vector<std::string> readLines(const std::string& path) {
  // A file that gives no result counts as a file without lines, so the callers need no error path.
  return platform::readTextLines(path).value_or(std::vector<std::string>{});
}

// Every file directly in the folder (read-only ones too); subfolders stay.
void deleteFilesIn(const std::string& folder, const std::string& extension = "") {
  std::error_code ec;
  // If the folder cannot be opened, the iterator made with ec is already at its end, so a missing
  // folder means no work and no exception.
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::error_code ec2;
    // A link to a folder is not a regular file but passes as a symlink; fs::remove then deletes
    // the link and leaves its target alone.
    if (!e.is_regular_file(ec2) && !e.is_symlink(ec2)) continue;
    if (!extension.empty() && e.path().extension() != extension) continue;
    fs::remove(e.path(), ec2);
  }
}

// Unlike deleteFilesIn this takes subfolders away too, and it also makes a folder that was not
// there before.
void recreateEmpty(const std::string& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
}

bool anyMatch(const std::string& folder, const std::string& extension, bool folders) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::error_code ec2;
    bool isDir = e.is_directory(ec2);
    // The extension is compared with its dot, and the flag picks whether only folders or only
    // other entries count.
    if (isDir == folders && e.path().extension() == extension) return true;
  }
  return false;
}

// The seed folder gets the default tree, then becomes the user root.
void makeUserRootFromDefaultTree(bool userNameRead, const std::string& logonName) {
  // The logon name is used only for an automation entry whose user root was derived from that
  // name; a root given by a client gets the fixed seed name.
  std::string seedName =
      (Module1::automationMode && !Module1::automationEntry.empty() && userNameRead)
          ? logonName
          : "dummyUser";
  std::string seedRoot = systemRoot + "/seedDefaultDirectory";
  std::string seed = seedRoot + "/" + seedName;
  std::error_code ec;
  fs::create_directories(seed, ec);

  platform::process::StartOptions opt;
  opt.hidden = true;
  // The archiver gets no target folder as an argument, so its working folder decides where the
  // tree is unpacked.
  opt.workingFolder = seed;
  opt.stdoutFile = "/dev/null";
  // An archiver that fails leaves the user root without its default tree:
  // the user is told so before the workbench opens.
  const auto end = platform::process::runToEnd({systemCmd + "/tar11", "xvf", systemRoot + "/Users/default.tar"}, opt);
  if (!end.ok()) platform::msgBox(platform::process::failureText(end));

  Module2::moveFolderOver(seed, systemUserRoot);
  // Clears what the move may have left, so that the next first use does not unpack over old files.
  fs::remove_all(seed, ec);
}

void copySamples() {
  const std::string samples = systemRoot + "/InitialSampleDataAndProject";
  const std::string data = systemUserRoot + "/データ";
  // Any one of three signs of earlier use stops the copying: a saved parameter file, a .pr0
  // project folder or a .qdt data file. Samples a user has deleted therefore do not come back
  // while one of these remains.
  if (platform::fileExists(systemUserRoot + "/sysParameters.txt")) return;
  if (anyMatch(systemProjects, ".pr0", true)) return;
  if (anyMatch(data, ".qdt", false)) return;
  if (!platform::folderExists(samples)) return;

  const auto recursive = fs::copy_options::recursive;
  std::error_code ec;
  // No error_code here or in the copies below: a failure leaves as an exception through
  // systemInit. The ec above only covers opening the sample folders.
  fs::create_directories(systemProjects);
  for (const auto& e : fs::directory_iterator(samples + "/Project", ec)) {
    if (!e.is_directory() || e.path().extension() != ".pr0") continue;
    fs::path to = fs::path(systemProjects) / e.path().filename();
    if (!fs::exists(to)) fs::copy(e.path(), to, recursive);
  }
  // The folder "Samples" has no .pr0 extension, so the loop above passes over it and it needs its
  // own copy.
  if (platform::folderExists(samples + "/Project/Samples") &&
      !platform::folderExists(systemProjects + "/Samples"))
    fs::copy(samples + "/Project/Samples", systemProjects + "/Samples", recursive);

  fs::create_directories(data);
  for (const auto& e : fs::directory_iterator(samples + "/Data", ec)) {
    if (!e.is_regular_file() || e.path().extension() != ".qdt") continue;
    fs::path to = fs::path(data) / e.path().filename();
    if (!fs::exists(to)) fs::copy_file(e.path(), to);
  }
  if (platform::folderExists(samples + "/Data/Samples") &&
      !platform::folderExists(data + "/Samples"))
    fs::copy(samples + "/Data/Samples", data + "/Samples", recursive);
}

void startSplusWhenWanted() {
  splusHome.clear();
  myCopyFile(systemIcon + "/splus6.ico", systemIcon + "/SPLUS.ICO");
  myCopyFile(systemIcon + "/splus6.ico", systemIcon + "/edit3.ICO");
  GUIConfig* cfg = theGUIConfig();
  // The icons above are copied even when S-PLUS is not wanted, because this test comes after them.
  if (!cfg || !cfg->getUseSplusFlag()) return;
  std::string location = readSplusRegistry("ApplicationPathName");
  if (platform::fileExists(platform::toSlashPath(location))) {
    if (!Module1::startSplus()) Module1::setSplusApp(nullptr);
    // The home folder is the registry path without its last 14 characters: a path of 30 characters
    // keeps its first 16, and one of 14 or fewer gives an empty home.
    std::string home = location.size() > 14 ? location.substr(0, location.size() - 14) : "";
    splusHome = platform::toSlashPath(home);
  } else {
    Module1::setSplusApp(nullptr);
    // Here the registry text is kept uncut and unconverted; it is empty when readSplusRegistry
    // found nothing.
    splusHome = location;
  }
}

void moveOldSScripts() {
  std::string old = systemUserRoot + "/S-PLUS/S-スクリプト";
  if (!platform::folderExists(old)) return;
  std::error_code ec;
  // Merges the old scripts into the current folder, replacing files of the same name. This must
  // come before the rename below, which takes the source path away.
  fs::copy(old, systemUserRoot + "/外部ソフト/S-スクリプト",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  myDeleteFolder(old + ".backUp");
  // Once the old folder bears the backup name, the folder test at the top ends this function at
  // the next start, so newer scripts are not overwritten again.
  myMoveFolder(old, old + ".backUp");
}

void loadSSysFunTable() {
  // Sized before the file is looked for, so that indexes into the table stay valid even when the
  // file is missing.
  g_sSysFun.assign(kSSysFunCount, "");
  std::string file = systemRoot + "/SSysFunCapNameVsName.txt";
  if (!platform::fileExists(file)) {
    platform::msgBox(
        "S のシステム関数のCaption名と関数名の対応表：SSysFunCapNameVsName.txt　がありません");
    return;
  }
  auto lines = readLines(file);
  // Both bounds are needed: of 200 lines the last 4 are ignored, and a file of 190 lines leaves 6
  // entries empty.
  for (size_t i = 0; i < lines.size() && i < g_sSysFun.size(); ++i) g_sSysFun[i] = lines[i];
}

void askReportingObject() {
  // Cleared first, so it stays empty when the object or its property cannot be had.
  iconFileExtension.clear();
  auto report = automation::createObject("KBXReport.KBXWriterOfFiles");
  if (!report) {
    platform::msgBox("Reporting Object not Exist");
    return;
  }
  if (auto v = automation::tryGet(report, "iconfileextension")) iconFileExtension = v->toString();
}

// Cuts by position without looking at which characters go. With both flags a text of 5 characters
// keeps the middle 3, and one of 1 or 2 characters becomes empty.
std::string withoutEnds(const std::string& s, bool first, bool last) {
  size_t b = first && !s.empty() ? 1 : 0;
  size_t n = s.size() - b;
  if (last && n > 0) --n;
  return s.substr(b, n);
}

// Lines of a graph-sheet file without the empty and separator lines ("-").
std::vector<std::string> graphSheetLines(const std::string& file) {
  std::vector<std::string> out;
  auto lines = readLines(file);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string t = platform::trimBlanks(lines[i]);
    if (t.empty() || t[0] == '-') continue;
    out.push_back(t);
    // The line after a kept line is its partner whatever it holds, even blank or a separator, and
    // ++i consumes it. The result thus has an even length: "a", "-", "b" gives the pairs ("a",
    // "-") and ("b", "").
    out.push_back(i + 1 < lines.size() ? platform::trimBlanks(lines[++i]) : "");
  }
  return out;
}

}  // namespace

std::string getWindowsUserName() { return platform::userName(); }

std::string readSplusRegistry(const std::string& valueName) {
  using platform::registry::Hive;
  using platform::registry::Key;
  auto key = Key::open(Hive::LocalMachine, "Software\\Insightful\\LastAppStarted");
  // The second key is tried only when the first cannot be opened; a value missing under the first
  // is not looked for here.
  if (!key) key = Key::open(Hive::LocalMachine, "Software\\Mathsoft\\LastAppStarted");
  if (!key) return "";
  auto v = key->query(valueName);
  if (!v || v->type != platform::registry::Value::Type::String || v->str.empty()) return "";
  std::string s = v->str.substr(0, 511);  // the 512-byte buffer
  // Ends the text at the first NUL; when there is none, find gives npos and the whole text is
  // returned.
  return s.substr(0, s.find('\0'));
}

void loadScriptFunctions(const std::string& file) {
  g_scriptFunctions = {};
  if (!platform::fileExists(file)) return;
  auto lines = readLines(file);
  // Three lines make one record and blank lines are not skipped. Missing lines at the end read as
  // "", which keeps the three lists equally long: 7 lines give 3 records, the last with two empty
  // texts.
  for (size_t i = 0; i < lines.size(); i += 3) {
    auto at = [&](size_t k) { return k < lines.size() ? platform::trimBlanks(lines[k]) : ""; };
    g_scriptFunctions.first.push_back(at(i));
    g_scriptFunctions.second.push_back(at(i + 1));
    g_scriptFunctions.third.push_back(at(i + 2));
  }
}

const ScriptFunctions& scriptFunctions() { return g_scriptFunctions; }
const std::vector<std::string>& sSysFunTable() { return g_sSysFun; }
const std::vector<GraphSheetRow>& graphSheetTable() { return g_graphSheet; }

void loadGraphSheetTable(const std::string& menuFile, const std::string& functionFile) {
  g_graphSheet.clear();
  auto menu = graphSheetLines(menuFile);
  auto fun = graphSheetLines(functionFile);
  // Menu and function file are matched by position alone, so pair n of one belongs to pair n of
  // the other and both must keep the same order.
  for (size_t i = 0; i + 1 < menu.size(); i += 2) {
    GraphSheetRow row;
    row.col[0] = withoutEnds(menu[i], true, true);
    row.col[1] = withoutEnds(menu[i + 1], true, true);
    // A shorter function file leaves columns 2 and 3 empty for the remaining rows; its surplus
    // pairs are ignored.
    if (i + 1 < fun.size()) {
      // Only the last character is cut here; the first one belongs to the text, unlike in the
      // other three columns.
      row.col[2] = withoutEnds(fun[i], false, true);
      row.col[3] = withoutEnds(fun[i + 1], true, true);
    }
    g_graphSheet.push_back(row);
  }
}

// The comparison is exact, including case, and with duplicate rows the first one wins.
int findGraphSheetRow(const std::string& first, const std::string& second) {
  for (size_t i = 0; i < g_graphSheet.size(); ++i)
    if (g_graphSheet[i].col[0] == first && g_graphSheet[i].col[1] == second)
      return static_cast<int>(i) + 1;
  return -1;
}

void finishSplus() {
  if (!startUpHooks::splusIsAlive()) return;
  // Sent before closeSplus, as the procedure needs a session that still answers.
  startUpHooks::splusExecute("kbxFinishProc()");
  Module1::closeSplus();
}

void removeOldWorkFolders(const std::string& userRoot) {
  std::error_code ec;
  // The paths are collected first, so that nothing is deleted from the folder while it is being
  // iterated.
  std::vector<fs::path> old;
  for (const auto& e : fs::directory_iterator(userRoot, ec)) {
    std::string name = e.path().filename().string();
    if (name.rfind("Work_", 0) == 0) old.push_back(e.path());
  }
  // The plain name lacks the underscore of the prefix test, so it is added by hand; the
  // is_directory test drops it if it does not exist.
  old.push_back(fs::path(userRoot) / "Work");
  for (const auto& p : old) {
    std::error_code ec2;
    if (!fs::is_directory(p, ec2)) continue;
    if (shell::workFolderIsLocked(p.string())) continue;  // a running workbench's
    fs::remove_all(p, ec2);
  }
}

// Returns false in two cases: another process holds the user root, or the system S library cannot
// be attached. The steps are in a fixed order, so a new one must go after those that set the paths
// it uses.
bool systemInit() {
  GUIConfig* cfg = theGUIConfig();
  // 1. The data input/output notice window.
  unloadSplashMsg();
  if (cfg && cfg->getShinChokuShowFlag()) createSplashMsg();

  // 2. Install paths; the outside data viewer.
  systemRoot = platform::localPath(Module1::installFolder);
  systemSLibrary = systemRoot + "/_Data";
  systemIcon = systemRoot + "/Icon";
  systemCmd = systemRoot + "/Cmd";
  if (startUpHooks::hooks().createInfoReader) startUpHooks::hooks().createInfoReader();
  {
    std::string viewer = systemCmd + "/gridViewer/gridView";
    if (platform::fileExists(viewer)) platform::process::start({viewer});
  }

  // 3. and 4. The user root; a private root for batch runs.
  bool userNameRead = false;
  std::string logonName;
  privateBatchRoot.clear();
  if (systemUserRoot.empty()) {
    logonName = getWindowsUserName();
    // Remembers that the root came from the logon name and not from a client, which decides both
    // the batch root and the seed name below.
    userNameRead = true;
    systemUserRoot = systemRoot + "/Users/" + logonName;
  }
  // A root a client gave may be written in the Windows form; one that exists is kept as written
  // (a folder name may hold `\`), and the root made here is our own path.
  if (!userNameRead && !platform::pathExists(systemUserRoot))
    systemUserRoot = platform::toSlashPath(systemUserRoot);
  if (Module1::automationMode && Module1::automationEntry == "startKobixStudio" &&
      userNameRead) {
    std::string batch = systemUserRoot + "/BatchUsers";
    std::error_code ec;
    fs::create_directories(batch, ec);
    std::string name = platform::getTempFileName(batch, "0");
    if (!name.empty()) {
      // Frees the temp name again, so that the folder test of step 5 finds nothing there and
      // unpacks the default tree into the private root.
      fs::remove_all(name, ec);
      systemUserRoot = name;
      // Set only here, since the main window deletes the folder named by it at close; without a
      // temp name the ordinary user root stays in use.
      privateBatchRoot = systemUserRoot;
    }
  }

  // Every program the workbench starts works in these folders.
  platform::setProgramFolders(systemUserRoot, systemCmd);

  // 5. and 6. First use: the default tree.
  systemProjects = systemUserRoot + "/プロジェクト";
  systemTemp = systemUserRoot + "/temp";
  systemDummyData = systemUserRoot + "/DummyData";
  if (!platform::folderExists(systemUserRoot))
    makeUserRootFromDefaultTree(userNameRead, logonName);

  // One workbench per user folder, for its whole life: a second one would
  // delete and share the first one's temp files.
  if (!platform::holdLockFile(systemUserRoot + "/.kbxUser.lock")) {
    userRootInUse = "Kobix Studio は既にこのユーザのフォルダ(" + systemUserRoot + ")で起動しています。この起動は終了します。";
    std::fprintf(stderr, "KBX: %s\n", userRootInUse.c_str());
    // An automation client learns it from its call; no box waits unseen.
    if (!Module1::automationMode) platform::msgBox(userRootInUse, platform::vbOKOnly | platform::vbExclamation);
    return false;
  }

  // 7. Remaining paths.
  Module1::lastOpenFolder = systemUserRoot;
  Module1::lastSaveFolder = systemUserRoot;
  systemIconCopy = systemUserRoot + "/temp/IconCopy";
  systemTempData = systemUserRoot + "/temp/_Data";
  systemTempZelto = systemUserRoot + "/temp/Zelto";
  systemDataSheetView = systemUserRoot + "/temp/DataSheetView";
  systemNodeDefs = systemUserRoot + "/NodeDefs";
  {
    std::error_code ec;
    fs::create_directories(systemNodeDefs + "/Data", ec);
  }
  systemDataBaseFile = systemUserRoot + "/DataBaseFile";
  systemZeltoModel = systemUserRoot + "/ZeltoModel";
  propertyFile = systemUserRoot + "/systemInformationsForActiveX.txt";
  debugMessageLog = systemUserRoot + "/debugMessageLog.txt";

  // 8. A user's own defaults file.
  if (cfg && platform::fileExists(systemUserRoot + "/sys_default_set.txt"))
    cfg->setDefaultFromFile(systemUserRoot);

  // 9. The script-function list.
  loadScriptFunctions(systemRoot + "/script_functions.txt");

  // 10. What earlier runs left.
  deleteFilesIn(systemTemp);
  deleteFilesIn(systemDataSheetView);
  removeOldWorkFolders(systemUserRoot);
  // Run-time folders and node-run data stores ("nr<pid>") of this user's
  // processes that were killed before they could remove their own.
  platform::removeOrphanRuntimeFolders();
  platform::removeOrphanFolders(systemTemp + "/ds", "nr");
  recreateEmpty(systemDummyData);
  recreateEmpty(systemDataBaseFile);
  deleteFilesIn(systemTemp, ".tmp");
  {
    std::error_code ec;
    fs::remove(systemTemp + "/DecisionTreeIsRunningNow", ec);
  }

  // 11. Folders every run needs (errors go to the caller).
  fs::create_directories(systemTemp);
  // The data sheets' paged rows, of the workbench and of what it starts.
  fs::create_directories(systemTemp + "/ds");
  fs::create_directories(systemTempZelto);
  fs::create_directories(systemDataSheetView);

  // 12. Samples on first use (errors go to the caller).
  copySamples();

  // 13. S-PLUS.
  startSplusWhenWanted();

  // 14. Shared node dialogs and the text-measuring window.
  modNewForm::resetNodeForms();
  if (startUpHooks::hooks().createTextWidthForm) startUpHooks::hooks().createTextWidthForm();

  // 15. The system S library.
  if (startUpHooks::splusIsAlive()) {
    // The function exists only if the library is already attached; detaching it first avoids
    // attaching it twice.
    startUpHooks::splusExecute(
        "if(exists(\"kbxReadBinDataSheetToSplus\")) detach(\"kbxSystemSCmd\")");
    if (!startUpHooks::splusExecute("attach(" + platform::rStringLiteral(systemSLibrary) +
                                    ",name=\"kbxSystemSCmd\",pos=10000)"))
      return false;
  }

  // 16. The temp folder once more.
  deleteFilesIn(systemTemp);

  // 17. to 19.
  if (startUpHooks::splusIsAlive()) {
    startUpHooks::splusExecute("library(nnet)");
    startUpHooks::splusExecute("addNnetMenus()");
  }
  loadGraphSheetTable(systemCmd + "/graphSheetTable.mnu", systemCmd + "/graphSheetTable.fun");
  if (startUpHooks::splusIsAlive() && startUpHooks::hooks().callSCommand)
    startUpHooks::hooks().callSCommand("options(object.size=1e10);");

  // 20. The S system-function table.
  loadSSysFunTable();

  // 21. S scripts move to their current place.
  if (startUpHooks::splusIsAlive()) moveOldSScripts();

  // 22. The move cursor and the check-mark picture.
  moveCursorFile = platform::fileExists(systemIcon + "/H_move.cur") ? systemIcon + "/H_move.cur" : "";
  // An empty path means that the picture is not installed.
  checkMarkFile = platform::fileExists(systemIcon + "/myCheck.ico") ? systemIcon + "/myCheck.ico" : "";

  // 23. The reporting object's icon file extension.
  if (!Module1::automationMode) askReportingObject();
  return true;
}

}  // namespace initGS
