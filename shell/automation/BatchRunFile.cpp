/*
 * Carries out a text file of comma-separated instructions on the flow window of a batch. A first
 * pass parses the records and resolves their icons, so an unknown icon stops the batch before any
 * node is run. A second pass performs the records in file order and ends at the first failure,
 * whose text is both printed and returned; an empty text means success. An unreadable file throws
 * instead. The node-run server is disconnected on each way out.
 */
#include "shell/automation/BatchRunFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QEventLoop>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "execution/NodeRunConnection.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowEntryCommands.h"
#include "flow/RunCommands.h"
#include "model/CapType.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/Encoding.h"
#include "platform/FailureFrames.h"
#include "platform/FileWrite.h"
#include "platform/Paths.h"
#include "platform/automation/Object.h"
#include "system/Module2.h"
#include "system/TextCase.h"
#include "shell/MessageTap.h"
#include "shell/automation/AutomationHooks.h"
#include "system/initGSUtil.h"

namespace fs = std::filesystem;

namespace kbxautomation {
namespace {

// One instruction; target stays null until the first pass has resolved the icon, and the second
// pass relies on it being set.
struct Record {
  std::string operation, iconName, argument;
  qelNode* target = nullptr;
};

// Missing trailing fields read as empty, so a record "run,A" is valid and has no result file.
std::string field(const std::vector<std::string>& fields, size_t i) { return i < fields.size() ? fields[i] : ""; }

bool isBlank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// The spreadsheet-link record: node n of "##<n>-<path>" when n is in range
// (true), with the new path; false to resolve the record by its icon name.
bool numberedNode(qelProject& project, const std::string& argument, qelNode*& node, std::string& path) {
  // For "##12-/data/a.xlsx" the dash is found at index 4, the digits are "12" and the path is
  // "/data/a.xlsx". Later dashes stay in the path, and "##12" alone gives an empty path.
  if (argument.rfind("##", 0) != 0) return false;
  const size_t dash = argument.find('-', 2);
  const std::string digits = argument.substr(2, dash == std::string::npos ? std::string::npos : dash - 2);
  // At most six digits keep the number within int, so stoi cannot throw.
  if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int n = std::stoi(digits);
  if (n < 1 || n > project.nNode()) return false;
  node = project.getNode(n);
  path = dash == std::string::npos ? "" : argument.substr(dash + 1);
  return true;
}

// The definition file a "set parameter" replaces.
std::string parameterTarget(qelNode& node) {
  // Script kinds keep their definition in a file of their own; other nodes have their info file
  // replaced.
  if (nodekind::isScriptKind(node.capType)) return node.scriptDefinitionPath();
  return node.getMyInfoFullPath();
}

// What stands in the way of writing a result file there, in the user's
// words; "" when nothing does.  A file the probe made is removed again.
std::string resultFileProblem(const std::string& file) {
  // A bare file name has no parent folder, so the folder check is skipped and the file is tried in
  // the current directory.
  const fs::path folder = fs::path(file).parent_path();
  std::error_code ec;
  if (!folder.empty() && !fs::is_directory(folder, ec))
    return fs::exists(folder, ec) ? "「" + folder.string() + "」はフォルダではありません"
                                  : "フォルダ「" + folder.string() + "」がありません";
  // Has to be noted before the open, which may create the file; otherwise the removal below could
  // delete a file the user already had. The open does not truncate, so existing contents survive
  // the probe.
  const bool existed = fs::exists(file, ec);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return platform::writeFailureText(file, errno);
  ::close(fd);
  if (!existed) fs::remove(file, ec);
  return "";
}

// Runs the window events until the data views of the window are closed.
void waitForDataViews(PrjFlow& batch) {
  // Sleeps until an event arrives and then asks again. There is no time limit: the batch goes on
  // when the user has closed the views.
  QEventLoop loop;
  while (hasUnClosedDataViewWin(batch)) loop.processEvents(QEventLoop::WaitForMoreEvents);
}

std::string runRecords(PrjFlow& batch, const std::string& runFile,
                       const std::function<void(const std::string&)>& print) {
  // Makes the printed message and the returned result the same text.
  auto stop = [&](const std::string& text) {
    print(text);
    return text;
  };
  const auto read = platform::readTextLines(runFile);
  if (!read)
    throw automation::Error(automation::kAutomationError,
                            platform::frameText<platform::Frame::RunFileNotRead>(runFile));
  const std::vector<std::string>& lines = *read;
  std::vector<Record> records;
  // Starts at 1 because the first line holds no instruction; a file with just that line ends in
  // the message about missing instructions.
  for (size_t i = 1; i < lines.size(); ++i) {
    if (isBlank(lines[i])) continue;
    const std::vector<std::string> f = Module2::splitByComma(lines[i]);
    records.push_back({field(f, 0), field(f, 1), field(f, 2), nullptr});
  }
  // A batch that would do nothing and answer as if it had done its work.
  if (records.empty()) return stop("実行失敗：実行指示ファイル(" + runFile + ")に実行する指示がありません。");
  qelProject* project = batch.getProject();
  for (size_t i = 0; i < records.size(); ++i) {
    Record& r = records[i];
    qelNode* node = nullptr;
    std::string path;
    // Just the last record may name its node by number: of three records, that is i = 2. When the
    // number is in range but the node is no valid spreadsheet icon, target stays null and the
    // batch stops below; the icon name is not tried.
    if (i + 1 == records.size() && project && numberedNode(*project, r.argument, node, path)) {
      if (node && node->isValid() && node->isExcelIcon()) {
        node->replaceExcelRefPath(path);
        // The path has been used up here; left in place, it would be taken as the result file
        // after a "run".
        r.argument.clear();
        r.target = node;
      }
    } else {
      r.target = runcmd::lookUpVNode(batch, r.iconName);
    }
    if (!r.target) return stop("指定されたアイコン（" + r.iconName + "）が見つかりません");
  }

  for (const Record& r : records) {
    // A spreadsheet icon acts itself, while any other icon stands for its first parent, which then
    // gets the operation.
    qelNode* acting = r.target->isExcelIcon() ? r.target : r.target->getParent(1);
    if (!acting || !acting->isValid()) return stop("指定されたアイコン（" + r.iconName + "）が見つかりません");
    const std::string caption = acting->captionN();
    print("Batch: 「" + caption + ":" + r.operation + "」実行開始...");
    // A node in another flow window than the batch's belongs to a module and may have its
    // parameters replaced, but not be run or given new data.
    if (acting->getPrjFlow() != static_cast<NodeFlowWindow*>(&batch) && r.operation != "set parameter")
      return stop("Batch: module に含まれるアイコン「" + caption +
                  "」はパラメータ再設定（set parameter）のみ可能です。");
    // Together with the check above, a data file inside a module accepts no operation: "set
    // parameter" passes there and is refused here, "replace data" is refused there.
    if (acting->capType == nodekind::DataFile && r.operation != "replace data")
      return stop("Batch: 入力データアイコン「" + caption + "」はデータパス再設定（replace data）のみ可能です。");
    if (r.operation == "replace data") {
      if (!platform::fileExists(r.argument))
        return stop("Batch: 入力データパス「" + r.argument + "」が存在しません。");
      // The layouts are compared for the message after the replacement was refused, so a matching
      // file costs no second check.
      if (!changeFileCore(batch, r.argument, acting->key())) {
        // The first column that differs, when one does.
        const std::string column = columnMismatch(batch, r.argument, acting->key());
        // A file that could not be imported at all (a full disk, say) is no
        // column mismatch: the check's own words say why.
        if (column.rfind(entrycmd::kNotImported, 0) == 0)
          return stop("実行失敗：指定されたデータファイル(" + r.argument + ")を" + column);
        return stop("実行失敗：指定されたデータファイル(" + r.argument + ")が列の数・型が合致しません" +
                    (column.empty() ? "" : "：" + column));
      }
    } else if (r.operation == "set parameter") {
      if (!platform::fileExists(r.argument))
        return stop("Batch: 指定されたパラメータファイル「" + r.argument + "」が存在しません。");
      initGS::myCopyFile(r.argument, parameterTarget(*acting));
    } else if (r.operation == "run") {
      // The node's own words say why it failed.
      shell::MessageTap said;
      // The tap is created before the run so that it hears the node's messages; without any, a
      // general text takes their place.
      if (!runNode(*acting))
        return stop("実行失敗(" + r.iconName + ")：「" + caption + "」" +
                    (said.lines().empty() ? "は結果を出しませんでした。" : "：" + said.joined()));
    } else {
      return stop("Batch: アイコン「" + caption + "」に対する操作指示を解釈できません。");
    }
    print("Batch: 「" + caption + ":" + r.operation + "」の実行が正常終了しました。");
    // A result is collected after a "run" that names a file; for the other operations the argument
    // was the input.
    if (r.operation == "run" && !isBlank(r.argument)) {
      print("Batch:「" + caption + "」の結果を収集します...");
      const std::string failed = "実行失敗：結果(" + caption + ")ファイルを取得できません。";
      // Probing the path first lets the user read the actual obstacle, such as a missing folder,
      // and not just that the save failed.
      if (const std::string problem = resultFileProblem(r.argument); !problem.empty())
        return stop(failed + problem + "。");
      // The extension picks the format without regard to case: "out.QDT" is saved as binary,
      // "out.csv" or a name without extension as text.
      const bool binary = shell::equalsNoCase(fs::path(r.argument).extension().string(), ".qdt");
      shell::MessageTap said;
      const bool saved = binary ? saveResultToBinary(*acting, r.argument) : saveResultToText(*acting, r.argument);
      if (!saved)
        return stop(failed + "(" + r.argument + ")" + (said.lines().empty() ? "" : " " + said.joined()));
    }
  }
  // Reached when the records have succeeded; a failure returns earlier and does not wait for the
  // views.
  if (hasUnClosedDataViewWin(batch)) {
    print("開いているデータビューウィンドウを閉じるまで、バッチ実行が終了できません。");
    waitForDataViews(batch);
    print("Ok");
  }
  return "";
}

}  // namespace

std::string runBatchFile(PrjFlow* batch, const std::string& runFile,
                         const std::function<void(const std::string&)>& print) {
  std::string result;
  if (!batch) {
    result = "再実行用プロジェクトが存在しません";
    print(result);
  } else {
    try {
      result = runRecords(*batch, runFile, print);
    } catch (...) {
      // The server must be let go on an exception too; the exception then goes on to the caller,
      // who gets no result text.
      execution::connection::disconnectDllRunNode();
      throw;
    }
  }
  execution::connection::disconnectDllRunNode();
  return result;
}

}  // namespace kbxautomation
