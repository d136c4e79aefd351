/*
 * Runs the optimisation-model node: loadObject finds the node's info file and inputs, run hands
 * the model named there to the form and turns its outputs into the node's own files, and
 * saveResult copies those out under a name the user picks. The info file ties the calls together,
 * holding the model path, a stamp, the output count and the solution text. run depends on
 * infoPath_ and nodePrefix_, so loadObject has to succeed first. Node files are named
 * "<prefix>.<result>.<ext>", and resultFiles finds them again by that pattern.
 */
#include "nodeservers/zelto/ZeltoSbmStart.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "framework/modOthers.h"
#include "nodeservers/zelto/ZeltoModelRun.h"
#include "nodeservers/zelto/ZeltoWindows.h"
#include "platform/Encoding.h"
#include "platform/FailureLog.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/TextCase.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

namespace ZeltoSbm {
namespace {

// writeInfoFile puts both markers around the solution block. readInfoFile searches for the end
// marker only and takes the begin marker by its position.
constexpr const char* kBegin = "begin of solfile.sol";
constexpr const char* kEnd = "end of solfile.sol";

// Normalising drops "." and ".." so that two spellings of one path compare equal as text, which
// run relies on when it looks for raw files. On an error the path comes back as given.
std::string absolutePath(const std::string& path) {
  std::error_code ec;
  const fs::path abs = fs::absolute(path, ec);
  return ec ? path : abs.lexically_normal().string();
}

// nullopt stands for a file whose time cannot be read, a missing one included, so callers can tell
// it from an old file.
std::optional<fs::file_time_type> modified(const std::string& path) {
  std::error_code ec;
  const auto t = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return t;
}

// Element 0 unused, elements 1..n the names (the caller's arrays count from 1).
Variant namesFromOne(const std::vector<std::string>& names) {
  std::vector<std::string> items(names);
  items.push_back("");
  return Variant(automation::makeArray(items, 1));
}

// The files "<prefix>.*.<ext>" of the prefix's folder, in name order, with
// the result name of each (the second-to-last piece of its name).
std::vector<std::pair<std::string, std::string>> resultFiles(const std::string& prefix, const std::string& ext) {
  std::vector<std::pair<std::string, std::string>> found;
  const std::string folder = zelto::folderOf(prefix);
  const std::string start = fs::path(prefix).filename().string() + ".";
  std::error_code ec;
  // An error while opening or advancing ends the loop, and what was found so far is returned.
  for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The length test demands at least one character between prefix and extension. For prefix "n"
    // and "qdt" the limit is 2 + 3 + 1 = 6, so "n.qdt" (5), where both tests share one dot, is
    // refused, and "n.a.qdt" (7) passes.
    if (!it->is_regular_file() || !name.starts_with(start) || !name.ends_with("." + ext) ||
        name.size() <= start.size() + ext.size() + 1)
      continue;
    // "n.status.qdt" is cut to "n.status", and the text behind its last dot gives "status".
    const std::string middle = name.substr(0, name.size() - ext.size() - 1);
    found.emplace_back(it->path().string(), middle.substr(middle.rfind('.') + 1));
  }
  // Directory order is unspecified; sorting makes the order the same each time.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

const std::vector<std::string>& clsStart::memberTable() {
  static const std::vector<std::string> table{
      "StartApp", "EndApp", "loadObject", "run", "show", "getResult", "dllRunNode", "isRunning", "helpFile",
      "helpContext", "disconnection", "setMsgWindow", "setIsStandAlone", "setHostInfo", "getIconImageFileName",
      "getInputInfo", "getInputFormat", "getOutputInfo", "getOutputFormat", "getPopupMenu", "RunMenu",
      "runMenuEdit", "runMenuChangeEditor", "runMenuProperty", "export", "import", "deletableInfoFile",
      "getHelpInfo", "hasChanged", "dispProperty", "mnuEdit", "activeXInitMakeInfoFile", "outputFormatChanged",
      "saveResult"};
  return table;
}

clsStart::clsStart() : ZeltoStart({"zeltoSbmEditor.txt", "モデルファイル(.sbm)パス:", "sbm", 2510}) {
  method("getResult", [this](Args& a) {
    // False until run has produced outputs; then one zero per output plus one more, so three
    // outputs give four elements.
    if (outputNames_.empty()) return Variant(false);
    a.ref(0) = Variant(automation::makeArray(std::vector<int32_t>(outputNames_.size() + 1, 0)));
    return Variant(true);
  });
  method("getIconImageFileName", [](Args& a) {
    a.ref(0) = Variant("zelto1.ico");
    a.ref(1) = Variant("zelto2.ico");
    a.ref(2) = Variant("zelto3.ico");
    return Variant(true);
  });
  method("getInputInfo", [this](Args& a) {
    a.ref(0) = Variant(static_cast<int32_t>(inputFiles_.size()));
    // Without inputs inputNames_ still holds the placeholder "dummyInput", so only as many names
    // as there are files are passed on. This needs inputNames_ to be at least as long as
    // inputFiles_, which loadObject sees to.
    a.ref(1) = namesFromOne(std::vector<std::string>(inputNames_.begin(), inputNames_.begin() + inputFiles_.size()));
    a.ref(2) = Variant(true);
    return Variant(true);
  });
  method("getInputFormat", [](Args& a) {
    a.ref(0) = Variant("kbx,zelto.dat");
    return Variant(true);
  });
  method("getOutputInfo", [this](Args& a) {
    a.ref(0) = Variant(static_cast<int32_t>(outputNames_.size()));
    a.ref(1) = namesFromOne(outputNames_);
    a.ref(2) = Variant(true);
    return Variant(true);
  });
  method("getOutputFormat", [](Args& a) {
    a.ref(0) = Variant("kbx,zelto.txt");
    return Variant(true);
  });
  method("saveResult", [this](Args& a) {
    return Variant(saveResult(a[0].toString(), a[1].toString(), a[2].toString(), a[3].toObject()));
  });
  declareMembers(memberTable());
}

// ---- The info file ------------------------------------------------------------

bool clsStart::readInfoFile(const std::string& path, zelto::InfoFile& info, const std::string& solutionCopy) {
  // Lines count by position: 0 the model path, 1 the stamp, 2 the count, 3 the begin marker, 4
  // onward the solution block. A short file still gives true, with defaults for what it lacks.
  // info is assigned only at the end, so on false the caller's value is unchanged.
  if (path.empty() || !platform::fileExists(path)) return false;
  zelto::InfoFile read;
  read.stamp = zelto::defaultStamp();
  const auto lines = platform::readTextLines(path);
  if (lines) {
    if (!lines->empty()) read.bodyPath = platform::toSlashPath((*lines)[0]);
    if (lines->size() > 1) zelto::parseStamp((*lines)[1], read.stamp);
    if (lines->size() > 2) {
      const std::string count = platform::trimSpace((*lines)[2]);
      char* end = nullptr;
      const long n = std::strtol(count.c_str(), &end, 10);
      // The whole text must be a number: "12x" stops at "x" and leaves the default count. The test
      // for empty text is needed because strtol also ends at the terminator there.
      if (!count.empty() && end && *end == '\0') read.count = static_cast<int32_t>(n);
    }
    // An empty solutionCopy means the caller does not want the block. Otherwise the file is
    // written even when the block is empty, and without an end marker the block runs to the last
    // line.
    if (!solutionCopy.empty()) {
      std::vector<std::string> block;
      for (size_t i = 4; i < lines->size() && (*lines)[i] != kEnd; ++i) block.push_back((*lines)[i]);
      platform::writeTextLines(solutionCopy, block);
    }
  }
  // A relative model path is resolved against the process's current folder.
  if (!read.bodyPath.empty()) read.bodyPath = absolutePath(read.bodyPath);
  // Every successful read moves lastDate_ to the stamp of the file just read.
  lastDate_ = read.stamp;
  info = read;
  return true;
}

// Writes the layout that readInfoFile takes by position. The lines come from info and
// solutionSource alone, so a block already in the file survives only when it is passed in again.
bool clsStart::writeInfoFile(const std::string& path, const zelto::InfoFile& info, const std::string& solutionSource) {
  std::vector<std::string> lines{info.bodyPath, zelto::stampText(info.stamp), std::to_string(info.count)};
  // An empty or missing source leaves the block out.
  if (const auto block = solutionSource.empty() ? std::nullopt : platform::readTextLines(solutionSource);
      block && !block->empty()) {
    lines.push_back(kBegin);
    lines.insert(lines.end(), block->begin(), block->end());
    lines.push_back(kEnd);
  }
  platform::writeTextLines(path, lines);
  return true;
}

// Picks the match with the latest modification time. Without a match whose time can be read it
// returns path itself, so callers still have to check that the file exists.
std::string clsStart::findInfoFiles(const std::string& path) {
  // Only a later time replaces the best so far: of equal times the first stays.
  std::optional<fs::file_time_type> best;
  std::string found = path;
  for (const std::string& name : zelto::infoFileMatches(path)) {
    const auto t = modified(name);
    if (t && (!best || *t > *best)) {
      best = t;
      found = name;
    }
  }
  return found;
}

// ---- Binding and running ----------------------------------------------------------

bool clsStart::loadObject(const std::string& propertyFile, int32_t nInput, const Variant& inputFile, int32_t,
                          const std::string& iFile) {
  if (!readPropertyFileIfAny(propertyFile)) return false;
  const std::string folder = zelto::folderOf(iFile);
  // A bare file name gets "." as its folder, so the prefix has a folder part either way. It comes
  // from iFile, not from the info file that findInfoFiles settles on.
  nodePrefix_ = (folder.empty() ? std::string(".") : folder) + "/" + zelto::stemOf(iFile);
  const std::string resolved = findInfoFiles(iFile);
  zelto::InfoFile info;
  if (!platform::fileExists(resolved) || !readInfoFile(resolved, info, "")) return false;
  // Set before the model is looked for: if the model is missing the call fails, but infoPath_
  // already names this node's info file.
  infoPath_ = resolved;
  if (!platform::fileExists(info.bodyPath)) return false;
  inputFiles_.clear();
  inputNames_ = {"dummyInput"};
  if (nInput > 0 && inputFile.isArray()) {
    const automation::SafeArray& files = inputFile.array();
    inputNames_.clear();
    // Stops at the shorter of nInput and the array: with nInput 3 and two elements there are
    // input_0 and input_1, and no empty entry is added.
    for (int32_t i = 0; i < nInput && static_cast<size_t>(i) < files.size(); ++i) {
      inputFiles_.push_back(files.items[static_cast<size_t>(i)].toString());
      inputNames_.push_back("input_" + std::to_string(i));
    }
  }
  return true;
}

// The order matters here. The load module's time is taken before the form runs, the node's earlier
// files go before the new ones take their names, and the info file is written last, when the
// outputs and the solution are known.
bool clsStart::run() {
  modOthers::readSysParameters();
  zelto::handSettingsToWorkbenchRoutines();
  auto& make = zelto::windows().makeModelForm;
  // Without a registered factory there is no form, and run ends with false before anything is
  // touched.
  std::unique_ptr<zelto::ModelForm> form = make ? make() : nullptr;
  if (!form || !platform::fileExists(infoPath_)) return false;
  zelto::InfoFile before;
  if (!readInfoFile(infoPath_, before, "")) return false;
  const std::string model = before.bodyPath;
  if (!platform::fileExists(model)) return false;
  form->formLoad(model);
  const fs::path modelPath(model);
  const std::string loadModule = modelPath.parent_path().string() + "/" + modelPath.stem().string() + ".exe";
  // Taken before formRun, which may compile the model; nullopt when there is no load module yet.
  const auto t0 = modified(loadModule);

  zelto::ModelOutputs outputs;
  // What follows goes by the outputs filled in, not by the returned bool. With no outputs the
  // earlier files still go and the count becomes 0.
  form->formRun(inputFiles_, zelto::folderOf(infoPath_), outputs);
  // The node's results are this run's alone: a table or text of an earlier
  // run that this run did not make again (a status it did not write) goes,
  // so that no reader pairs it with this run's tables.
  for (const char* ext : {"qdt", "nxt"})
    for (const auto& [file, name] : resultFiles(absolutePath(nodePrefix_), ext))
      if (!platform::removeQuietly(file)) platform::logFailure(file + " of an earlier run could not be removed");

  std::vector<std::string> raw;
  // Made absolute in the same way as the results below, because the raw test compares the two as
  // text.
  for (const std::string& file : outputs.rawFiles) raw.push_back(absolutePath(file));
  std::string solution;
  std::vector<std::string> kept;
  for (const std::string& result : outputs.results) {
    const std::string r = absolutePath(result);
    std::string ext = platform::lowerAscii(fs::path(r).extension().string());
    if (!ext.empty()) ext.erase(0, 1);
    // The node keeps its text results as "nxt", the extension that the clean-up above and
    // writeTextResults look for. A result "status.txt" thus becomes "<prefix>.status.nxt".
    if (ext == "txt") ext = "nxt";
    const std::string base = fs::path(r).stem().string();
    // The solution is no output of the node: it is left out of the names and the count, and its
    // text goes into the info file at the end.
    if (base == "solfile") {
      solution = r;
      continue;
    }
    takeResult(r, absolutePath(nodePrefix_ + "." + base + "." + ext),
               std::find(raw.begin(), raw.end(), r) != raw.end());
    kept.push_back(base);
  }
  outputNames_ = kept;

  const auto t1 = modified(loadModule);
  // A module that is there now but was not before counts as rebuilt; one that is still missing
  // does not.
  const bool rebuilt = t1 && (!t0 || *t1 > *t0);
  // before.count is the number in the info file when the run began, so 3 there and 4 results now
  // report a changed format.
  const bool countChanged = static_cast<int32_t>(kept.size()) != before.count;
  outputFormatChanged_ = rebuilt || countChanged;

  zelto::InfoFile now;
  // Read again so that the stamp written back is the one in the file after the run; only the model
  // path and the count are replaced.
  if (!readInfoFile(infoPath_, now, "")) return false;
  now.bodyPath = model;
  now.count = static_cast<int32_t>(kept.size());
  return writeInfoFile(infoPath_, now, solution);
}

// A result becomes the node's file of that name: a converted table moves
// there (the work folder keeps no second copy under the model's name), a
// raw result of the load module is copied and stays under its own name.
void clsStart::takeResult(const std::string& result, const std::string& target, bool raw) {
  std::error_code ec;
  if (!raw) {
    // A rename can fail, for example between two file systems; the code then falls through to the
    // copy.
    fs::rename(result, target, ec);
    if (!ec) return;
  }
  // ec may still hold the rename's error, but copy_file clears it on success, so the test below
  // judges the copy alone.
  fs::copy_file(result, target, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    zelto::prtMessage("結果ファイル " + target + " を書き込めませんでした。");
    return;
  }
  // After a copy in place of the rename the source has to go separately, or the work folder would
  // keep a second one.
  if (!raw && !platform::removeQuietly(result)) platform::logFailure(result + " could not be removed");
}

// ---- Project import -------------------------------------------------------------

bool clsStart::importProject(const std::string& propertyFile, const std::string& infoFilePath,
                             const std::string& projectPath, const std::string& captionName,
                             const automation::ObjectPtr& dllRunNodeObj) {
  takeNodeRunServer(dllRunNodeObj);
  const std::string infoPath = findInfoFiles(infoFilePath);
  if (!readPropertyFile(propertyFile)) return false;
  const bool current = isCurrentLayout(projectPath);
  const std::string folder = importFolder(projectPath);
  const std::string stem = zelto::stemOf(infoPath);
  // Two project layouts are read. For the stem "n5" the current one has "n5.sbm" in the project
  // folder, the other has "n5.zelto/model.sbm".
  const std::string source =
      current ? projectPath + "/" + stem + ".sbm" : projectPath + "/" + stem + ".zelto/model.sbm";
  // A project without this model is no failure: the info file is left as it was.
  if (!platform::fileExists(source)) return true;
  // The count and the solution block of the exported node stay with it.
  takeImportedBody(infoPath, source, folder, captionName, "sbm", projectPath);
  return true;
}

// ---- Saving results ---------------------------------------------------------------

bool clsStart::saveResult(const std::string& extName, const std::string& infofile, const std::string& propertyFile,
                          const automation::ObjectPtr& dllRunNodeObj) {
  // A null object keeps the server handed over earlier, which qdtFileToText needs for the csv
  // files.
  if (dllRunNodeObj) modDLL::dllRunNode = dllRunNodeObj;
  if (!readPropertyFileIfAny(propertyFile)) return false;
  modOthers::readSysParameters();
  const std::string info = findInfoFiles(infofile);
  // An infoPath_ that still exists is kept; otherwise the file found here takes its place, so
  // saving also works without loadObject.
  if (!platform::fileExists(infoPath_) && platform::fileExists(info)) infoPath_ = info;
  zelto::InfoFile read;
  if (!platform::fileExists(info) || !readInfoFile(info, read, "") || !platform::fileExists(read.bodyPath))
    return false;
  // The model's folder serves only as the starting folder of the dialog.
  const std::string folder = absolutePath(zelto::folderOf(read.bodyPath));
  // Any other extName leaves the filter empty; the dialog still appears and the call then ends in
  // false.
  std::string filter;
  if (extName == "qdt") filter = "データファイル (*.qdt)|*.qdt";
  if (extName == "csv" || extName == "txt") filter = "各ファイル名先頭に付加する文字";
  auto& choose = zelto::windows().chooseSaveFile;
  // Without a registered dialog the name is empty, which ends the call like an empty choice.
  const std::string chosen =
      choose ? choose("結果保存（各ファイル名先頭に付加する文字を入力）", folder, filter) : std::string();
  const std::string title = fs::path(chosen).filename().string();
  if (title.empty()) return false;
  // The chosen name is a prefix for several files, not a file of its own.
  const std::string target = zelto::folderOf(chosen) + "/" + title;
  if (extName == "qdt") return copyQdtResults(target, info);
  if (extName == "csv" || extName == "txt") return writeTextResults(target, info);
  return false;
}

bool clsStart::copyQdtResults(const std::string& target, const std::string& infoPath) {
  const std::string prefix = zelto::folderOf(infoPath) + "/" + zelto::stemOf(infoPath);
  const std::string folder = zelto::folderOf(target);
  if (!platform::folderExists(folder)) return false;
  // Taking the stem drops a typed extension: "may.qdt" gives "may", and the result "status" is
  // saved as "may.status.qdt".
  const std::string base = fs::path(target).stem().string();
  for (const auto& [file, name] : resultFiles(prefix, "qdt")) {
    std::error_code ec;
    // With the error code one failed copy does not stop the others.
    fs::copy_file(file, folder + "/" + base + "." + name + ".qdt", fs::copy_options::overwrite_existing, ec);
  }
  return true;
}

// Text results are copied as ".txt", tables are converted to ".csv", and the solution block goes
// to "solfile.sol", all with the chosen name in front.
bool clsStart::writeTextResults(const std::string& target, const std::string& infoPath) {
  const std::string prefix = zelto::folderOf(infoPath) + "/" + zelto::stemOf(infoPath);
  const std::string folder = zelto::folderOf(target);
  if (!platform::folderExists(folder)) return false;
  const std::string base = folder + "/" + fs::path(target).stem().string() + ".";
  for (const auto& [file, name] : resultFiles(prefix, "nxt")) {
    std::error_code ec;
    fs::copy_file(file, base + name + ".txt", fs::copy_options::overwrite_existing, ec);
  }
  for (const auto& [file, name] : resultFiles(prefix, "qdt")) {
    // A file of an earlier save must not pass a failed conversion.
    std::error_code ec;
    fs::remove(base + name + ".csv", ec);
    // The first table that fails ends the save: files written before it stay, and the solution is
    // not written.
    if (!qdtFileToText(file, base + name + ".csv") || !platform::fileExists(base + name + ".csv")) return false;
  }
  zelto::InfoFile info;
  // Called for its side effect of writing the solution block to a file; info itself is not used
  // afterwards.
  readInfoFile(infoPath_.empty() ? infoPath : infoPath_, info, base + "solfile.sol");
  return true;
}

bool clsStart::qdtFileToText(const std::string& qdtPath, const std::string& textPath) {
  if (!modDLL::dllRunNode) {
    platform::msgBox("ZeltoSbm.exe の dllRunNode が Nothing になっています。", platform::vbOKOnly);
    return false;
  }
  return zelto::writeQdtAsText(qdtPath, textPath);
}

}  // namespace ZeltoSbm
