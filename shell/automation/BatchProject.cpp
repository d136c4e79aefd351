/*
 * Manages the flow window that a batch works in: clearing away open windows, importing an archive
 * into a new one and removing it again. A failed import discards its own window, so a caller has
 * to clean up just the window it was given.
 */
#include "shell/automation/BatchProject.h"

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "flow/PrjFlow.h"
#include "flow/ProjectExport.h"
#include "system/OpenPrjFlows.h"
#include "shell/frmMain.h"
#include "system/initGSUtil.h"
#include "platform/FailureLog.h"

namespace kbxautomation {

PrjFlow* activeFlowWindow() {
  return Module1::mainForm ? Module1::mainForm->getActiveEditProjectFlow() : nullptr;
}

void closeAllFlowWindows() {
  std::vector<PrjFlow*> flows = Module1::getOpenPrjFlows();
  PrjFlow* active = Module1::mainForm ? Module1::mainForm->getActiveEditWindow() : nullptr;
  // Moves the active window to the end and keeps the order of the others: A, B, C with A active
  // are closed as B, C, A.
  std::stable_partition(flows.begin(), flows.end(), [&](PrjFlow* f) { return f != active; });
  for (PrjFlow* f : flows) {
    // Set before the close, as the window may be gone afterwards.
    f->closeWithOutSave = true;
    Module1::closePrjFlow(f);
  }
  // The windows go with their deferred deletion.
  for (int i = 0; i < 100 && Module1::mainForm && Module1::mainForm->getActiveEditWindow(); ++i)
    QCoreApplication::processEvents();
}

PrjFlow* openImportedProject(const std::string& archive, bool show, std::string& failure) {
  failure.clear();
  // A missing archive is named with its path: the client learns which file
  // it gave.
  std::error_code ec;
  // The error code overload turns a file system error into false, so it is reported like a missing
  // file and does not throw.
  if (!std::filesystem::is_regular_file(archive, ec)) {
    failure = "実行失敗：プロジェクトファイル「" + archive + "」がありません";
    return nullptr;
  }
  PrjFlow* flow = nullptr;
  // The limit is asked first; a refusal leaves flow null and shares the message below with a
  // failed creation.
  if (Module1::canOpenAnotherPrjFlow(true)) flow = Module1::newPrjFlow();
  if (!flow) {
    failure = "実行失敗：プロジェク新規作成できませんでした";
    return nullptr;
  }
  if (show) flow->setWindowVisible(true);
  // The import needs a new project in the window to load into.
  flow->mnuPrjFlowNew();
  if (!prjexport::batchPrjImport(*flow, archive)) {
    failure = "実行失敗：プロジェクトロードができませんでした";
    discardProjectWindow(flow);
    return nullptr;
  }
  return flow;
}

void discardProjectWindow(PrjFlow* flow) {
  if (!flow) return;
  try {
    // The path comes from the window, so the folder is deleted while the window still exists.
    initGS::myDeleteFolder(flow->getWorkPath() + "/_Data");
    flow->EditFLG = false;
    flow->closeWithOutSave = true;
    Module1::closePrjFlow(flow);
  } catch (...) {
    platform::logCaught("discarding the project window");
  }
}

}  // namespace kbxautomation
