/*
 * Builds and runs a model and delivers its results to an output folder. formRun leads: it calls
 * compileModel when the load module is missing or older than the model, turns the parents' data
 * sheets into CSV files, lets runZeltoLoadModule run the module and gather its files through
 * collectResult, and then converts each CSV result to a data sheet. A failed compile takes another
 * path, where statusOutput delivers the message as a result table. External commands go through
 * runner_, and intermediate files live under work_.
 */
#include "nodeservers/zelto/ZeltoModelRun.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/FileNames.h"
#include "system/ZeltoCommon.h"
#include "model/NodeIOCommon.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "nodeservers/zelto/ZeltoResultTables.h"
#include "nodeservers/zelto/ZeltoRunScratch.h"
#include "nodeservers/zelto/ZeltoStart.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/ProgramRun.h"
#include "platform/ScopeGuard.h"
#include "system/Module1Util.h"
#include "platform/TextCase.h"

namespace fs = std::filesystem;

namespace zelto {
namespace {

// The runner window's status of a command that could not be started.
constexpr int16_t kCouldNotStart = 3;

// A path on the runner's command line: quotes and backslashes in it reach
// the program unchanged.
std::string quoted(const std::string& path) { return platform::process::quoteArgument(path); }

// A missing file is no error, so callers can clear a path without testing it first.
void removeFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// A failed copy is not reported to the caller.
void copyOver(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

// The data-sheet file beside a CSV file ("<folder>/<base name>.qdt"); false
// when the conversion failed or left no file.
bool convertToQdt(const std::string& csv, const std::string& qdt, const std::string& work) {
  const std::string columnInfo = Module1::makeUniqTempPath(work, "");
  // A result table the model left empty is an empty sheet, not a refusal.
  const bool made = NodeIOCommon::NodeIOCommon_makeQdtFileFromCsvFile(csv, qdt, columnInfo, std::chrono::minutes(30),
                                                                      NodeIOCommon::NoRows::Allowed);
  // The column file serves the conversion alone, so it goes whether or not that succeeded.
  removeFile(columnInfo);
  return made && platform::fileExists(qdt);
}

// The spreadsheet link's description of extra inputs (read once, then deleted).
struct SheetInputs {
  std::vector<std::string> files;
  std::string etmFile;     // the last file with the extension "etm"
  std::string answerCopy;  // where "solver.exl" is copied after the run
};

SheetInputs readSheetInputs(const std::string& root) {
  SheetInputs in;
  const std::string path = root + "/Excel/excel_to_zelto_info.txt";
  const auto lines = platform::readTextLines(path);
  if (!lines) return in;
  // Deleting the description after reading it makes it count for one run only.
  removeFile(path);
  // An index past the last line reads as empty text, so a short file cannot cause an access out of
  // range.
  const auto line = [&](size_t i) { return i < lines->size() ? platform::trimSpace((*lines)[i]) : std::string(); };
  // Text that is no number gives 0, and a negative count is raised to 0. With a count of 2 the
  // files are at indexes 3 and 4 and the answer path is at index 6; index 5 is not read.
  const int n = std::max(0, std::atoi(line(1).c_str()));
  for (int i = 0; i < n; ++i) {
    const std::string file = platform::toSlashPath(line(3 + i));
    in.files.push_back(file);
    if (platform::lowerExtension(file) == "etm") in.etmFile = file;
  }
  in.answerCopy = platform::toSlashPath(line(3 + n + 1));
  return in;
}

}  // namespace

// work_ is fixed here, so serverGlobals::systemTemp must be set before the object is made.
ZeltoModelRun::ZeltoModelRun(std::string modelFile, std::string modelName, CommandRunner runner)
    : modelFile_(std::move(modelFile)), modelName_(std::move(modelName)), runner_(std::move(runner)),
      work_(serverGlobals::systemTemp + "/Zelto") {}

std::string ZeltoModelRun::binFolder(const std::string& root) {
  const std::string bin = root + "/bin";
  const char* other = std::getenv("ZELTO_BIN");
  // The environment variable counts only when "<root>/bin" does not exist. If it is unset or empty
  // too, the absent folder's path is still returned.
  if (!platform::folderExists(bin) && other && *other) return platform::toSlashPath(other);
  return bin;
}

std::string ZeltoModelRun::compileName(const std::string& modelName) {
  std::string name = modelName;
  for (char& c : name) {
    const auto u = static_cast<unsigned char>(c);
    // "my model(1)" becomes "my_model_1_". Bytes from 0x80 up are kept, so a name in UTF-8
    // Japanese comes through whole.
    if (u < 0x80 && !std::isalnum(u) && c != '.' && c != '-' && c != '+' && c != '@') c = '_';
  }
  return name;
}

// The name goes into the command unquoted and must therefore have been through compileName; the
// folder may hold blanks because it is quoted.
std::string ZeltoModelRun::compileBatch(const std::string& folder, const std::string& name) {
  // The shell's form of the batch's "echo off" (commands not shown): under
  // /bin/sh "echo off" would print a stray "off" into the run's lines.
  return "set +x\ncd " + ZeltoCommon::shellQuoted(folder) + "\n\nmkzelto.bat " + name + ".sbm\n";
}

bool ZeltoModelRun::formRun(const std::vector<std::string>& parentResult, const std::string& outputFolderPath,
                            ModelOutputs& outputs) {
  // Each run removes what it made there when it ends, so the folder is
  // not emptied first: a result display's open sheets live there too.
  std::error_code ec;
  fs::create_directories(work_, ec);
  if (modelFile_.empty() || !platform::fileExists(modelFile_)) return false;

  const fs::path model(modelFile_);
  const std::string loadModule = model.parent_path().string() + "/" + model.stem().string() + ".exe";
  // Equal times need no compile.
  const bool compile = !platform::fileExists(loadModule) ||
                       fs::last_write_time(modelFile_, ec) > fs::last_write_time(loadModule, ec);
  // A failed compile still returns true when the status table could be made, so the caller gets a
  // "status" output to show.
  if (compile && !compileModel(modelFile_, loadModule)) return statusOutput(outputFolderPath, outputs);

  // The inputs written as text and the collection folder go with the run.
  RunScratchFiles scratch;
  std::vector<std::string> dataFiles;
  if (!dataFileList(parentResult, dataFiles, scratch)) return false;
  const std::string collection = scratch.add(Module1::makeUniqTempPath(work_, ""));
  fs::create_directories(collection, ec);
  std::vector<std::string> files;
  if (collection.empty() || !runZeltoLoadModule(loadModule, dataFiles, collection, files)) return false;
  if (!platform::folderExists(outputFolderPath)) return false;

  // Failures above this line, apart from the compile's, leave the caller's outputs untouched. From
  // here the three lists grow together, one entry per file at the same index.
  outputs = ModelOutputs{};
  for (const std::string& file : files) {
    const fs::path p(file);
    outputs.names.push_back(p.stem().string());
    outputs.rawFiles.push_back(outputFolderPath + "/" + p.filename().string());
    copyOver(file, outputs.rawFiles.back());
    std::string result = file;
    // The size test keeps size() - 3 from wrapping round on a very short path.
    const std::string kind = platform::lowerAscii(file.size() >= 3 ? file.substr(file.size() - 3) : file);
    if (kind == "csv") {
      // "x.csv" leaves the raw file "x.csv" and the result "x.qdt" in the output folder. The
      // collected CSV can be deleted because its raw copy was made above.
      result = p.parent_path().string() + "/" + p.stem().string() + ".qdt";
      if (!convertToQdt(file, result, work_)) return false;
      removeFile(file);
    } else if (kind != "txt") {
      platform::msgBox("internal error : ZeltoModelDefineForm::formRun()");
      return false;
    }
    outputs.results.push_back(outputFolderPath + "/" + fs::path(result).filename().string());
    copyOver(result, outputs.results.back());
  }
  return true;
}

bool ZeltoModelRun::statusOutput(const std::string& outputFolder, ModelOutputs& outputs) {
  const std::string message = "SABRELモデル " + modelName_ + " のコンパイルに失敗しました。";
  prtMessage(message);
  outputs = ModelOutputs{};
  outputs.names = {"status"};
  outputs.rawFiles = {outputFolder + "/status.csv"};
  outputs.results = {outputFolder + "/status.qdt"};
  // Old status files go first, since convertToQdt judges success partly by whether the data sheet
  // exists.
  removeFile(outputs.rawFiles[0]);
  removeFile(outputs.results[0]);
  platform::writeTextLines(outputs.rawFiles[0], {"ステータス", message});
  return convertToQdt(outputs.rawFiles[0], outputs.results[0], work_);
}

bool ZeltoModelRun::dataFileList(const std::vector<std::string>& parentResult, std::vector<std::string>& dataFiles,
                                 RunScratchFiles& scratch) {
  // The order of the inputs is kept, because the load module receives the files as arguments in
  // this order.
  for (const std::string& input : parentResult) {
    if (platform::lowerExtension(input) != "qdt") {
      dataFiles.push_back(input);
      continue;
    }
    if (!modDLL::dllRunNode) {
      platform::msgBox("ZeltoSbm.exe の dllRunNode が Nothing になっています。");
      return false;
    }
    // The path is registered with scratch before the file is written, so a half-written one is
    // removed as well.
    const std::string csv = scratch.add(Module1::makeUniqTempPath(work_, "csv"));
    if (csv.empty() || !writeQdtAsText(input, csv)) return false;
    dataFiles.push_back(csv);
  }
  return true;
}

bool ZeltoModelRun::compileModel(const std::string& modelFilePath, const std::string& loadModulePath) {
  const std::string root = ZeltoCommon::getInstallRootPath();
  if (root.empty()) return false;
  const std::string bin = binFolder(root);
  const std::string name = compileName(modelName_);
  // The compiler leaves its files in its current folder: a folder of its
  // own in the user's work folder (the install tree may be read-only).
  const std::string folder = Module1::makeUniqTempPath(work_, "");
  std::error_code ec;
  // create_directories also returns false for a folder that already exists, so the compile works
  // only in one made just now.
  if (folder.empty() || !fs::create_directories(folder, ec)) {
    prtMessage("コンパイル用フォルダ " + folder + " を作成できませんでした。");
    return false;
  }
  // Set up once the folder exists, so each return below removes it, including the failures.
  const auto removeFolder = platform::onScopeExit([&] {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  });
  const std::string copy = folder + "/" + name + ".sbm";
  const std::string batch = folder + "/" + name + "_compileBat.bat";
  const std::string module = folder + "/" + name + ".exe";

  fs::copy_file(modelFilePath, copy, fs::copy_options::overwrite_existing, ec);
  // Gives the copy mode 0644, whatever mode the model file has.
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                  ec);
  if (!platform::writeFileBytes(batch, compileBatch(folder, name))) return false;

  // The batch runs under /bin/sh, which finds mkzelto.bat first in <bin>.
  const char* path = std::getenv("PATH");
  // With bin "/opt/z/bin" and PATH "/usr/bin" this gives "PATH=/opt/z/bin:/usr/bin". The colon is
  // left out for an empty PATH, because a shell reads an empty entry as the current folder.
  const std::vector<std::string> environment{"PATH=" + bin + (path && *path ? ":" + std::string(path) : "")};
  int32_t exitStatus = 0;
  if (runner_ && runner_("/bin/sh " + quoted(batch), false, "", "", "", environment, "", exitStatus) == kCouldNotStart)
    prtMessage(platform::process::notStartedText("/bin/sh"));

  // Success is judged by status.txt and not by the exit status. Starting from 1 means that a
  // command that never started, a missing file, or a first line such as "0 x" counts as a failed
  // compile.
  int status = 1;
  if (const auto lines = platform::readTextLines(folder + "/status.txt"); lines && !lines->empty()) {
    const std::string first = platform::trimSpace(lines->front());
    char* end = nullptr;
    const long value = std::strtol(first.c_str(), &end, 10);
    if (!first.empty() && end && *end == '\0') status = static_cast<int>(value);
  }
  if (status != 0) {
    platform::msgBox("SABRELモデル " + name + " のコンパイルに失敗しました。");
    return false;
  }
  if (!platform::fileExists(module)) {
    prtMessage("ロードモジュール " + name + ".exe" + " の作成に失敗しました。");
    return false;
  }
  // The module reaches its place beside the model only after both checks. If this copy fails, the
  // compile counts as failed.
  fs::copy_file(module, loadModulePath, fs::copy_options::overwrite_existing, ec);
  if (ec) prtMessage("ロードモジュール " + loadModulePath + " を書き込めませんでした。");
  return !ec;
}

bool ZeltoModelRun::runZeltoLoadModule(const std::string& loadModulePath, const std::vector<std::string>& dataFiles,
                                       const std::string& collectionFolder, std::vector<std::string>& resultFiles) {
  std::error_code ec;
  const SheetInputs sheets = readSheetInputs(ZeltoCommon::getInstallRootPath());
  if (!sheets.etmFile.empty() && platform::fileExists(sheets.etmFile)) {
    const std::string target = fs::path(loadModulePath).parent_path().string() + "/excel.dat";
    removeFile(target);
    copyOver(sheets.etmFile, target);
  }

  std::string resultFolder = Module1::makeUniqTempPath(work_, "");
  fs::create_directories(resultFolder, ec);
  // The module runs with work_ as its current folder, so a relative path in its environment would
  // point somewhere else.
  resultFolder = fs::absolute(resultFolder, ec).string();
  const std::string progress = resultFolder + "/status.csv";
  const std::string stopFlag = resultFolder + "/stopFlag.txt";
  // The load module works in the Zelto work folder.
  const std::string current = work_;
  const std::vector<std::string> environment{"KBX_FLAG=1", "KBX_ZELTO_RESULT_PATH=" + resultFolder,
                                             "KBX_ZELTO_PROGRESS_FILE=" + progress,
                                             "KBX_ZELTO_STOP_FLAG_FILE=" + stopFlag};
  // The parents' data files come before the spreadsheet link's files.
  std::string commandLine = quoted(loadModulePath);
  for (const std::string& f : dataFiles) commandLine += " " + quoted(f);
  for (const std::string& f : sheets.files) commandLine += " " + quoted(f);
  const std::string answer = current + "/solver.exl";
  // An answer left by an earlier run would otherwise be taken for this one's.
  removeFile(answer);

  int32_t exitStatus = 0;
  if (runner_ && runner_(commandLine, true, modelName_, progress, stopFlag, environment, current, exitStatus) ==
                     kCouldNotStart)
    prtMessage(platform::process::notStartedText(loadModulePath));

  // When the wanted copy is the answer file itself, it is neither copied nor, below, deleted.
  if (platform::fileExists(answer) && !sheets.answerCopy.empty() &&
      fs::absolute(answer, ec) != fs::absolute(sheets.answerCopy, ec))
    copyOver(answer, sheets.answerCopy);
  // The answer file is the run's own: its copy is what the link reads.
  if (fs::absolute(answer, ec) != fs::absolute(sheets.answerCopy, ec)) removeFile(answer);

  resultFiles.clear();
  bool statusFailed = false;
  // Folder iteration has no set order, so each kind is sorted by path: "b.csv", "c.txt" and
  // "a.csv" are collected as "a.csv", "b.csv", "c.txt".
  for (const char* kind : {"csv", "txt"}) {
    std::vector<std::string> found;
    for (fs::directory_iterator it(resultFolder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file() && platform::lowerExtension(it->path().string()) == kind)
        found.push_back(it->path().string());
    std::sort(found.begin(), found.end());
    for (const std::string& file : found) {
      collectResult(file, collectionFolder, resultFiles, statusFailed);
      // A status table that cannot be repaired ends the run at once, so the result folder has to
      // be removed here too.
      if (statusFailed) {
        removeResultFolder(resultFolder);
        return false;
      }
    }
  }
  // A bad exit status is reported, but results that were written are still returned.
  if (exitStatus != 0)
    platform::msgBox("ZELTO の実行に失敗しました。\r\nSABRELロードモジュールの返したエラーステータスは " +
                     std::to_string(exitStatus) + " です。");
  const auto status = std::find_if(resultFiles.begin(), resultFiles.end(),
                                   [](const std::string& f) { return fs::path(f).stem() == "status"; });
  // This is a swap, not a shift: "a", "b", "status" becomes "status", "b", "a".
  if (status != resultFiles.end()) std::iter_swap(resultFiles.begin(), status);
  removeResultFolder(resultFolder);
  return !resultFiles.empty();
}

void ZeltoModelRun::collectResult(const std::string& file, const std::string& collectionFolder,
                                  std::vector<std::string>& resultFiles, bool& statusFailed) {
  const fs::path p(file);
  const std::string entry = collectionFolder + "/" + p.filename().string();
  // The repairs below work on this copy and leave the module's own file as it was.
  copyOver(file, entry);
  resultFiles.push_back(entry);
  if (platform::lowerExtension(entry) == "csv") {
    NodeIOCommon::NodeIOCommon_cleanCsvFile(entry);
    replaceColNamePart(entry, "index.", "index.");
  }
  if (platform::lowerAscii(p.stem().string()) == "status") {
    // The steps run in this order and stop at the first failure. A failed trim afterwards only
    // shows a message and does not set statusFailed.
    statusFailed = !joinStatusValueFields(entry) || !padCsvRows(entry) || !makeStatusTable(entry);
    if (!statusFailed && !Module1::trimCsvCells(entry))
      platform::msgBox("internal error : ZeltoModelDefineForm::runZeltoLoadModule()");
  } else if (platform::fileExists(entry) && platform::lowerAscii(p.filename().string()) != "solfile.txt") {
    padTitleOnlyTable(entry);
  }
}

void ZeltoModelRun::removeResultFolder(const std::string& folder) {
  for (int i = 0; i < deleteTries; ++i) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    // Success means the folder is gone, whatever remove_all reported. Otherwise it waits and tries
    // again, up to deleteTries times, and a folder that stays is reported without changing the
    // run's result.
    if (!platform::pathExists(folder)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(deleteWaitMs));
  }
  prtMessage("結果フォルダ " + folder + " を削除できませんでした。");
}

}  // namespace zelto
