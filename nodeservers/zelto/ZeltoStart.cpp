/*
 * Implements what the optimisation node servers share: reading and writing info files, spotting a
 * changed body, starting the editor, and the common steps of export and import. The constructor
 * binds member names to lambdas, and these call virtual functions, so a derived server's own
 * info-file form and run are used. loadObject has to come first for the menu members and the
 * change check, because they find the info file through infoPath_. They read that file again at
 * each call instead of keeping its content in the object. Settings, the message window and the
 * node-run server are globals of the program, shared by its objects.
 */
#include "nodeservers/zelto/ZeltoStart.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "model/NodeServices.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "platform/TextConvert.h"
#include "framework/modDLL.h"
#include "framework/modInfo.h"
#include "nodeservers/zelto/ZeltoWindows.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ScopeGuard.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Server.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

namespace zelto {

// One set of window hooks for the whole program, built at the first call. Callers test a hook
// before using it, so an unset hook means no window and a plain false or no change.
Windows& windows() {
  static Windows w;
  return w;
}

// ---- Stamps, names and paths ----------------------------------------------

std::time_t defaultStamp() {
  // The text has a date only, so parseStamp takes its three-field form and the result is local
  // midnight.
  std::time_t t = 0;
  parseStamp("1995/01/01", t);
  return t;
}

// Writes the same field order that parseStamp reads, so a stamp survives the info file to the
// second. The text has 19 characters for a four-digit year, well within the buffer.
std::string stampText(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char buf[32];
  const size_t n = std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &local);
  return std::string(buf, n);
}

// Sets t only on success. readInfoFile relies on this: it puts the default stamp in first and
// ignores the answer.
bool parseStamp(const std::string& text, std::time_t& t) {
  const std::string s = platform::trimSpace(text);
  std::tm tm{};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  char tail = 0;
  // The count of fields read decides the form: "2020/01/02" gives 3, a full stamp gives 6.
  // "2020/01/02 03:04" gives 5 and is refused, and the extra %c makes a full stamp followed by
  // more text give 7, also refused.
  const int n = std::sscanf(s.c_str(), "%d/%d/%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &se, &tail);
  if (n != 3 && n != 6) return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 59)
    return false;
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = se;
  // Lets mktime work out whether summer time applies on that date; a fixed 0 would move summer
  // stamps by the clock change.
  tm.tm_isdst = -1;
  const std::time_t r = std::mktime(&tm);
  // mktime rolls an impossible day over instead of failing: 30 February 1995 becomes 2 March, so
  // tm_mday is 2 and no longer equals d.
  if (r == static_cast<std::time_t>(-1) || tm.tm_mday != d) return false;  // 1995/02/30 and the like
  t = r;
  return true;
}

// A stored path may be in Windows form; a name of our own may hold "\".
std::string stemOf(const std::string& path) {
  // Without a dot, find gives npos and substr keeps the whole name.
  const std::string name = platform::fileNameOf(path);
  return name.substr(0, name.find('.'));
}

std::string folderOf(const std::string& path) { return platform::folderPartOf(path); }

std::vector<std::string> infoFileMatches(const std::string& path) {
  const std::string folder = folderOf(path);
  const std::string prefix = stemOf(path) + ".";
  // "<stem>.*.ifo": the stem, a dot, any text, ".ifo" ("<stem>.ifo" has one dot too few).
  std::vector<std::string> names;
  // With the error code, a folder that is missing or can't be read ends the loop instead of
  // throwing, and the names found so far are returned.
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The length test keeps one dot from serving both ends: for stem "a", "a.ifo" has 5 characters
    // where 6 are needed, while "a.x.ifo" passes.
    if (name.size() >= prefix.size() + 4 && name.starts_with(prefix) && name.ends_with(".ifo") &&
        it->is_regular_file(ec))
      names.push_back(name);
  }
  // Directory order is unspecified, so sorting makes firstInfoFileMatch repeatable. The order is
  // by character: "n.10.ifo" comes before "n.2.ifo".
  std::sort(names.begin(), names.end());
  for (std::string& name : names) name = (folder.empty() ? std::string() : folder + "/") + name;
  return names;
}

std::string firstInfoFileMatch(const std::string& path) {
  const auto names = infoFileMatches(path);
  return names.empty() ? path : names.front();
}

std::string editorProgram(const std::string& line) {
  const std::string editor = platform::trimSpace(line);
  // readEditorCommand answers "notepad" for a missing or blank file, so that default ends here
  // too. A variable that is set but empty is passed over.
  if (editor.empty() || editor == "notepad") {
    for (const char* name : {"VISUAL", "EDITOR"})
      if (const char* v = std::getenv(name); v && *v) return v;
    return "xdg-open";
  }
  if (editor.find('/') == std::string::npos) return editor;
  std::error_code ec;
  const fs::path abs = fs::absolute(editor, ec);
  return ec ? editor : abs.lexically_normal().string();
}

void copyFileOver(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) throw automation::Error(automation::kAutomationError, "copy " + from + " -> " + to + ": " + ec.message());
}

void prtMessage(const std::string& text) {
  if (serverGlobals::msgWindow)
    automation::tryCall(serverGlobals::msgWindow, "prtMessage", automation::Args{Variant(text)});
}

// The folders and memory limit are copied as they are now, so a later change needs another call.
// The message routine looks up the window each time it is used and follows a change by itself.
void handSettingsToWorkbenchRoutines() {
  initGS::systemRoot = serverGlobals::systemRoot;
  initGS::systemCmd = serverGlobals::systemCmd;
  initGS::systemTemp = serverGlobals::systemTemp;
  Module1::maxWorkMemory = serverGlobals::maxWorkMemory;
  nodeServices().prtMessage = [](const std::string& text) { prtMessage(text); };
}

// The sheet is loaded into the server, written from there by its handle and then released. Handle
// 0 means the load failed, while 0 from the write call means success.
bool writeQdtAsText(const std::string& qdtPath, const std::string& textPath, const std::string& numberFormat) {
  const automation::ObjectPtr& server = modDLL::dllRunNode;
  if (!server) return false;
  const auto handle = automation::tryCall(server, "ds_read_from_binary_file", {Variant(qdtPath)});
  const int32_t h = handle ? handle->toLong() : 0;
  if (h == 0) return false;
  const auto written =
      automation::tryCall(server, "ds_write_to_text_file", {Variant(h), Variant(textPath), Variant(numberFormat)});
  // Released before the write result is judged, so a failed write doesn't leave the sheet loaded.
  automation::tryCall(server, "ds_delete_ds", {Variant(h)});
  return written && written->toLong() == 0;
}

namespace {

// An empty result marks a file that can't be examined, which a plain 0 would confuse with a file
// dated 1970.
std::optional<std::time_t> modifiedTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtime;
}

}  // namespace

std::time_t stampOfBodySeen(const std::string& bodyPath) {
  // If the clock reads 100 and the body's time is 101, the stamp is 101, and hasChanged then finds
  // 101 > 101 false. A missing body counts as 0, which leaves the clock's time.
  return std::max(std::time(nullptr), modifiedTime(bodyPath).value_or(0));
}

// ---- The object -------------------------------------------------------------

ZeltoStart::ZeltoStart(Names names) : names_(std::move(names)), lastDate_(defaultStamp()) {
  method("StartApp", [](Args&) { return Variant(); });
  method("EndApp", [](Args&) { return Variant(); });
  // Arguments 3, 5 and 6 are accepted but not passed on; the info file path is argument 7.
  method("loadObject", [this](Args& a) {
    return Variant(loadObject(a[0].toString(), a[1].toLong(), a[2], a[4].toLong(), a[7].toString()));
  });
  method("run", [this](Args&) { return Variant(run()); });
  method("show", [this](Args&) {
    run();
    return Variant();
  });
  method("isRunning", [](Args&) { return Variant(false); });
  property("helpFile", {}, [](const Variant& v) { serverGlobals::helpFile = v.toString(); });
  property("helpContext", {}, [](const Variant& v) { serverGlobals::helpContext = v.toLong(); });
  // The server loop ends after this reply; a property window still open
  // keeps the program until it closes (ServerProgram).
  method("disconnection", [](Args&) {
    automation::endServer();
    return Variant();
  });
  // The caption offered here must stay identical to the one runMenu compares with, or choosing it
  // would do nothing and answer false.
  method("getPopupMenu", [](Args& a) {
    a.ref(0) = Variant(int32_t{1});
    a.ref(1) = Variant(automation::makeArray(std::vector<std::string>{"編集エディタを変更", ""}, 1));
    return Variant(true);
  });
  method("RunMenu", [this](Args& a) { return Variant(runMenu(a[0].toString())); });
  method("runMenuEdit", [this](Args&) { return Variant(runMenuEdit()); });
  method("runMenuChangeEditor", [this](Args&) { return Variant(runMenuChangeEditor()); });
  method("runMenuProperty", [this](Args&) { return Variant(runMenuProperty()); });
  method("export", [this](Args& a) { return Variant(exportProject(a[1].toString(), a[2].toString())); });
  method("import", [this](Args& a) {
    return Variant(importProject(a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString(),
                                 a[4].toObject()));
  });
  method("deletableInfoFile", [](Args&) { return Variant(false); });
  method("getHelpInfo", [this](Args& a) {
    a.ref(0) = Variant("Zelto.HLP");
    a.ref(1) = Variant(names_.helpContext);
    return Variant();
  });
  method("hasChanged", [this](Args&) { return Variant(hasChanged()); });
  // The order matters: the message window is set first so that loading can already use it, and
  // loadObject must bind the info file before runMenuProperty reads it. The empty property file
  // name leaves the settings alone.
  method("dispProperty", [this](Args& a) {
    Args msg{a[1]};
    invoke("setMsgWindow", automation::CallKind::Method, msg);
    loadObject("", 0, Variant(), 0, a[0].toString());
    runMenuProperty();
    return Variant();
  });
  method("mnuEdit", [this](Args& a) { return Variant(mnuEdit(a[0].toString(), a[1].toString())); });
  method("activeXInitMakeInfoFile", [this](Args& a) {
    return Variant(activeXInitMakeInfoFile(a[0].toString(), a[1].toObject(), a[2].toString(), a[3].toString()));
  });
  method("outputFormatChanged", [this](Args&) { return Variant(outputFormatChanged_); });
}

void ZeltoStart::declareMembers(const std::vector<std::string>& slotOrder) { keepOnly(slotOrder); }

// Line one is the body path, line two the stamp. Values are gathered in a local record, so an
// unreadable file leaves both info and lastDate_ untouched. A missing or malformed stamp stays at
// the 1995 default, which makes a body of later date count as changed.
bool ZeltoStart::readInfoFile(const std::string& path, InfoFile& info, const std::string&) {
  const auto lines = platform::readTextLines(path);
  if (!lines) return false;
  InfoFile read;
  read.stamp = defaultStamp();
  if (!lines->empty()) read.bodyPath = platform::localPath((*lines)[0]);
  if (lines->size() > 1) parseStamp((*lines)[1], read.stamp);
  // An empty path stays empty instead of being resolved against the current folder.
  if (!read.bodyPath.empty()) {
    std::error_code ec;
    const fs::path abs = fs::absolute(read.bodyPath, ec);
    if (!ec) read.bodyPath = abs.lexically_normal().string();
  }
  lastDate_ = read.stamp;
  info = read;
  return true;
}

// This two-line form stores neither the count nor a solution; a server that needs them overrides
// it together with readInfoFile.
bool ZeltoStart::writeInfoFile(const std::string& path, const InfoFile& info, const std::string&) {
  platform::writeTextLines(path, {info.bodyPath, stampText(info.stamp)});
  return true;
}

// runMenuEdit takes its path from infoPath_, so the object is bound to the given info file first.
bool ZeltoStart::mnuEdit(const std::string& propertyFile, const std::string& infoFilePath) {
  loadObject(propertyFile, 0, Variant(), 0, infoFilePath);
  return runMenuEdit();
}

// No name or no such file counts as success and keeps the present settings; only an existing file
// that can't be read gives false.
bool ZeltoStart::readPropertyFileIfAny(const std::string& path) {
  if (path.empty() || !platform::fileExists(path)) return true;
  return readPropertyFile(path);
}

std::string ZeltoStart::readEditorCommand() const {
  const auto lines = platform::readTextLines(serverGlobals::systemRoot + "/" + names_.editorFile);
  if (!lines || lines->empty() || platform::trimSpace(lines->front()).empty()) return "notepad";
  const std::string line = platform::trimSpace(lines->front());
  if (line.find('/') == std::string::npos) return line;
  return editorProgram(line);
}

bool ZeltoStart::writeEditorCommand(const std::string& editor) const {
  return platform::writeTextLines(serverGlobals::systemRoot + "/" + names_.editorFile, {editor});
}

bool ZeltoStart::runMenu(const std::string& caption) {
  if (caption == "編集") return runMenuEdit();
  if (caption == "編集エディタを変更") return runMenuChangeEditor();
  if (caption == "プロパティ") return runMenuProperty();
  return false;
}

bool ZeltoStart::runMenuEdit() {
  InfoFile info;
  if (!readInfoFile(infoPath_, info, "")) return false;
  if (!platform::fileExists(info.bodyPath)) {
    platform::msgBox("参照先ファイル " + info.bodyPath + " が存在しません。", platform::vbOKOnly);
    return false;
  }
  // The editor runs in a session of its own: it stays when this program ends.
  const std::string editor = editorProgram(readEditorCommand());
  // Quoted for the failure message only. The process gets program and path as separate arguments,
  // so spaces in them need no quoting.
  const std::string commandLine = "\"" + editor + "\" \"" + info.bodyPath + "\"";
  platform::process::StartOptions options;
  options.hidden = false;
  options.outlivesStarter = true;
  if (platform::process::start({editor, info.bodyPath}, options) < 0) {
    platform::msgBox("編集コマンド \n" + commandLine + "\n の実行に失敗しました。", platform::vbOKOnly);
    return false;
  }
  return true;
}

bool ZeltoStart::runMenuChangeEditor() {
  const std::string current = readEditorCommand();
  std::string chosen;
  // The current command is the chooser's starting value. The editor file is rewritten only when
  // the hook answers true, so cancelling keeps the old choice.
  if (windows().chooseFile && windows().chooseFile("エディタを選択してください", current, chosen))
    writeEditorCommand(chosen);
  return true;
}

bool ZeltoStart::runMenuProperty() {
  InfoFile info;
  if (!readInfoFile(infoPath_, info, "")) return false;
  return windows().showProperty && windows().showProperty(names_.propertyLabel, info.bodyPath);
}

// Answers whether the body is newer than the stamp and then moves the stamp forward, so asking
// changes the info file: a second call on an untouched body gives false. A missing body gives
// false and leaves the stamp as it was.
bool ZeltoStart::hasChanged() {
  // Rewriting the info file replaces all of it, so a server with a solution block has it copied to
  // a temporary file on reading and put back on writing. The guard below removes that file on each
  // way out.
  const std::string solution = keepsSolutionBlock() ? modInfo::getTempFileName() : std::string();
  const auto removeSolution = platform::onScopeExit([&] {
    std::error_code ec;
    if (!solution.empty()) fs::remove(solution, ec);
  });
  InfoFile info;
  if (!readInfoFile(infoPath_, info, solution)) return false;
  const auto modified = platform::fileExists(info.bodyPath) ? modifiedTime(info.bodyPath) : std::nullopt;
  if (!modified) return false;
  // Must be compared before the stamp is replaced. Equal times count as unchanged.
  const bool changed = *modified > info.stamp;
  info.stamp = stampOfBodySeen(info.bodyPath);
  writeInfoFile(infoPath_, info, solution);
  return changed;
}

// The exported file is named after the info file, not the body: "qelNode3.data.ifo" with extension
// "csv" gives "qelNode3.csv". A missing body is skipped and still counts as success.
bool ZeltoStart::exportProject(const std::string& infoFilePath, const std::string& projectPath) {
  const std::string path = findInfoFiles(infoFilePath);
  InfoFile info;
  if (!readInfoFile(path, info, "")) return false;
  if (platform::fileExists(info.bodyPath))
    copyFileOver(info.bodyPath, projectPath + "/" + stemOf(path) + "." + names_.exportExt);
  return true;
}

// Unlike readPropertyFileIfAny, this requires a readable property file. The new info file starts
// with count 0 and no solution.
bool ZeltoStart::activeXInitMakeInfoFile(const std::string& propertyFile, const automation::ObjectPtr& dllRunNodeObj,
                                         const std::string& ifoFilePath, const std::string& bodyFilePath) {
  takeNodeRunServer(dllRunNodeObj);
  if (!readPropertyFile(propertyFile)) return false;
  InfoFile info;
  info.bodyPath = bodyFilePath;
  info.stamp = stampOfBodySeen(bodyFilePath);
  return writeInfoFile(ifoFilePath, info, "");
}

// ---- Steps of import --------------------------------------------------------

void ZeltoStart::takeNodeRunServer(const automation::ObjectPtr& obj) {
  // The first object stays for the life of the program unless something else resets it;
  // writeQdtAsText works through the same one.
  if (!modDLL::dllRunNode) modDLL::dllRunNode = obj;
}

// No version file means the older layout, not an error.
bool ZeltoStart::isCurrentLayout(const std::string& projectPath) {
  const auto lines = platform::readTextLines(projectPath + "/KBXVersionNumber.txt");
  if (!lines) return false;
  const std::string first = lines->empty() ? std::string() : platform::trimSpace(lines->front());
  const auto version = platform::parseNumber(first);
  if (!version) throw automation::Error(automation::kTypeMismatch, "Type mismatch: " + first);
  return *version >= 2.2;
}

std::string ZeltoStart::importFolder(const std::string& projectPath) {
  const std::string folder =
      serverGlobals::systemUserRoot + "/" + fs::path(platform::fileNameOf(projectPath)).stem().string();
  // The parent comes first because create_directory makes one level only. Folders left by an
  // earlier import are used again.
  for (const std::string& f : {folder, folder + "/files"}) {
    std::error_code ec;
    if (!platform::folderExists(f) && !fs::create_directory(f, ec))
      throw automation::Error(automation::kAutomationError, "cannot create " + f);
  }
  return folder;
}

// Each pass builds the name from the caption again, so numbers replace each other: "plan.csv",
// "plan(2).csv", "plan(3).csv". Nothing is created here; the caller makes the file.
std::string ZeltoStart::freeImportName(const std::string& folder, const std::string& caption, const std::string& ext) {
  std::string name = folder + "/" + caption + "." + ext;
  for (int n = 2; platform::pathExists(name); ++n)
    name = folder + "/" + caption + "(" + std::to_string(n) + ")." + ext;
  return name;
}

void ZeltoStart::copyInfoFileToProject(const std::string& infoPath, const std::string& projectPath) {
  const std::string target = projectPath + "/" + fs::path(infoPath).filename().string();
  std::error_code ec;
  // When both paths are the same file, the removal below would delete the source itself. A target
  // that doesn't exist yet isn't equivalent, and the copy goes on.
  if (fs::equivalent(infoPath, target, ec)) return;
  fs::remove(target, ec);
  fs::copy_file(infoPath, target, fs::copy_options::overwrite_existing, ec);
}

// The body is copied first: if that throws, the info file still names the old body. The copy into
// the project comes last so that it carries the new path and stamp.
void ZeltoStart::takeImportedBody(const std::string& infoPath, const std::string& source, const std::string& folder,
                                  const std::string& caption, const std::string& ext,
                                  const std::string& projectPath) {
  const std::string target = freeImportName(folder + "/files", caption, ext);
  copyFileOver(source, target);
  const std::string solution = keepsSolutionBlock() ? modInfo::getTempFileName() : std::string();
  InfoFile info;
  // Reading the old content first keeps the count and, through the temporary file, the solution;
  // only path and stamp are replaced.
  readInfoFile(infoPath, info, solution);
  info.bodyPath = target;
  info.stamp = stampOfBodySeen(target);
  writeInfoFile(infoPath, info, solution);
  std::error_code ec;
  if (!solution.empty()) fs::remove(solution, ec);
  copyInfoFileToProject(infoPath, projectPath);
}

}  // namespace zelto
