/*
 * Serves an automation client that runs one node of an exported project on its own data files. The
 * object is made only after ensureWorkbench has brought the workbench up. startUpFromVB then reads
 * the batch file, imports the project, swaps the data files in, runs the node, hands it to
 * writeNodeResults and removes the imported project again. A failure inside the run travels as
 * text, and an empty text means success; an unreadable batch file or a refused start-up is thrown
 * instead.
 */
#include "shell/automation/KbxMsgBox.h"

#include <filesystem>
#include <vector>

#include "execution/NodeRunConnection.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowEntryCommands.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/Server.h"
#include "shell/Module1StartUp.h"
#include "system/StartUpState.h"
#include "system/SystemInit.h"
#include "system/SystemPaths.h"
#include "system/TextCase.h"
#include "shell/automation/AutomationHooks.h"
#include "shell/automation/BatchMessages.h"
#include "shell/automation/BatchProject.h"
#include "shell/frmMain.h"
#include "system/initGSUtil.h"

namespace fs = std::filesystem;

namespace kbxautomation {
namespace {

using automation::Args;
using automation::Variant;

// A batch file entry with this text in place of a path keeps the data that came with the project;
// startUpFromVB skips it.
constexpr const char* kKeepImportedData = "システムにインポートされたデータを使用";

struct DataEntry {
  int16_t key = 0;
  std::string path;
};

// The line at index 2 holds the number of entries, and each entry takes three lines from index 3
// on: key, a line that is not read, path. Entry i = 1 starts at index 6, so its path is at index
// 8. A count of zero gives an empty list, and a count larger than the lines present throws.
std::vector<DataEntry> readBatchFile(const std::string& bchFile) {
  auto lines = platform::readTextLines(bchFile);
  auto fail = [&] { return automation::Error(automation::kAutomationError, "バッチファイルを読み込めません: " + bchFile); };
  if (!lines || lines->size() < 3) throw fail();
  std::vector<DataEntry> entries;
  try {
    const int n = std::stoi((*lines)[2]);
    for (int i = 0; i < n; ++i) {
      const size_t at = 3 + 3 * static_cast<size_t>(i);
      if (at + 2 >= lines->size()) throw fail();
      entries.push_back({static_cast<int16_t>(std::stoi((*lines)[at])), (*lines)[at + 2]});
    }
  } catch (const automation::Error&) {
    throw;
  } catch (...) {
    // std::stoi throws on text that is no number or is out of range; the client gets the same
    // message as for a missing file.
    throw fail();
  }
  return entries;
}

void minimiseMainWindow() {
  if (Module1::mainForm) Module1::mainForm->setWindowState(Module1::mainForm->windowState() | Qt::WindowMinimized);
}

}  // namespace

// Outputs are numbered from 1. With several outputs, "r/out.txt" becomes "r/out.<name>.txt", while
// "r/out.dat" becomes "r/out.dat.<name>.csv". The first file that cannot be written ends the loop,
// and the files written before it stay.
std::string writeNodeResults(qelNode& node, const std::string& resultFile) {
  const int n = node.myIoMatchInfo ? node.myIoMatchInfo->m_nOutput : 0;
  if (n == 0) return "実行失敗:結果ファイルが存在しません";
  if (n == 1) return node.dumpResultFile(resultFile, 1) ? "" : "実行失敗:結果ファイルの出力が失敗";
  const fs::path p(resultFile);
  std::string base = (p.parent_path() / p.stem()).string();
  std::string ext = p.extension().string();
  if (ext.empty()) ext = ".csv";
  if (!shell::equalsNoCase(ext, ".txt") && !shell::equalsNoCase(ext, ".csv")) {
    base += ext;
    ext = ".csv";
  }
  for (int i = 1; i <= n; ++i) {
    const std::string file = base + "." + node.myIoMatchInfo->getMyOutputName(i) + ext;
    if (!node.dumpResultFile(file, i)) return "実行失敗: 結果ファイル(" + file + ")の出力が失敗";
  }
  return "";
}

namespace {

class KbxMsgBox : public automation::Dispatch {
 public:
  KbxMsgBox() {
    method("disconnect", [](Args&) {
      if (Module1::automationMode) {
        if (Module1::mainForm) Module1::mainForm->closeFromCode();
        automation::endServer();
      }
      return Variant(true);
    });
    method("visibleSet", [](Args& a) {
      if (Module1::mainForm) Module1::mainForm->setVisible(a[0].toInt() != 0);
      return Variant(false);
    });
    method("connect", [](Args&) { return Variant(Module1::startUpFinished); });
    method("startUpFromVB", [](Args& a) {
      // The failure text goes back through the fifth argument. The method's own value is true even
      // when the node failed, so a client has to look at the text.
      a.ref(4) = Variant(startUpFromVB(a[0].toString(), a[1].toInt(), a[2].toString(), a[3].toString()));
      return Variant(true);
    });
    method("printMessage", [](Args& a) { return Variant(kbxautomation::printMessage(a[0].toString())); });
  }
};

}  // namespace

void ensureWorkbench() {
  // Set before Main, so that the start-up already runs in automation mode.
  Module1::automationMode = true;
  if (!Module1::startUpFinished) Module1::Main();
  // Another workbench works in the user's folder: the client's call fails
  // with the reason, and this program ends with the client.
  if (!initGS::userRootInUse.empty()) throw automation::Error(automation::kAutomationError, initGS::userRootInUse);
}

automation::ObjectPtr newKbxMsgBox() {
  ensureWorkbench();
  return std::make_shared<KbxMsgBox>();
}

std::string startUpFromVB(const std::string& prjName, int16_t runNode, const std::string& resultFile,
                          const std::string& bchFile) {
  // Read before anything is touched: an unreadable file throws while the open projects are still
  // as they were.
  const std::vector<DataEntry> entries = readBatchFile(bchFile);
  minimiseMainWindow();
  std::string ans = "実行失敗";
  Module1::batchMode = true;
  HeadlessRun headless;
  closeAllFlowWindows();
  std::string failure;
  PrjFlow* flow = openImportedProject(prjName, true, failure);
  if (!flow) {
    ans = failure;
  } else {
    ans.clear();
    // The text in `ans` also steers the run: the first entry that fails fills it, which ends the
    // loop and keeps the node from running.
    for (const DataEntry& e : entries) {
      if (e.path == kKeepImportedData) continue;
      if (!changeFileCore(*flow, e.path, e.key)) {
        // A file there whose import gave no table (a full disk, say) is told
        // with the check's own reason, not as columns that differ.
        const std::string why =
            platform::fileExists(e.path) ? columnMismatch(*flow, e.path, e.key) : std::string();
        ans = why.rfind(entrycmd::kNotImported, 0) == 0
                  ? "実行失敗：指定されたデータファイル(" + e.path + ")を" + why
                  : "実行失敗：指定されたデータファイル(" + e.path + ")が存在しないか，列の数・型が合致しません";
        break;
      }
    }
    if (ans.empty()) {
      qelNode* node = flow->getQelNode(runNode);
      // The parameter runNode hides the function of that name, hence the qualified call.
      if (!node || !node->isValid() || !kbxautomation::runNode(*node))
        ans = "実行失敗";
      else
        ans = writeNodeResults(*node, resultFile);
    }
  }
  // Clean-up, errors ignored.
  discardProjectWindow(flow);
  // With an empty systemProjects the path would start at the root of the file system, so nothing
  // is deleted then.
  for (const char* name : {"/aInternalBatchProc", "/aInternalBatchProc.pr0"})
    if (!initGS::systemProjects.empty()) initGS::myDeleteFolder(initGS::systemProjects + name);
  execution::connection::disconnectDllRunNode();
  minimiseMainWindow();
  return ans;
}

}  // namespace kbxautomation
