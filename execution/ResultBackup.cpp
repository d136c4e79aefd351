/*
 * Holds a node's results and copies of its result files from construction until destruction, so
 * that putBack can restore both. A failed copy in either direction is logged and does not throw.
 */
#include "execution/ResultBackup.h"

#include <filesystem>

#include "model/NodeServices.h"
#include "model/qelNode.h"

namespace execution {

ResultBackup::ResultBackup(qelNode& node) {
  base_ = node.getSysWork() + "/qelNode" + std::to_string(node.key());
  const int n = node.myIoMatchInfo->m_nOutput;
  // Slot 0 stays null so that indexes equal the output numbers, which start at 1.
  results_.assign(n + 1, nullptr);
  for (int j = 1; j <= n; ++j) results_[j] = node.getMyResult(j);
  for (auto& name : files_) name = Module2::getTempFileName();
  try {
    Module2::copyResultToFiles(base_, files_);
  } catch (...) {
    nodeservice::writeDebugMessageLog("ResultBackup: 結果ファイルを保存できませんでした(" + node.captionN() + ")");
  }
}

ResultBackup::~ResultBackup() {
  std::error_code ec;
  for (const auto& f : files_) std::filesystem::remove(f, ec);
}

void ResultBackup::putBack(qelNode& node) {
  try {
    Module2::copyFilesToResult(base_, files_);
  } catch (...) {
    nodeservice::writeDebugMessageLog("ResultBackup: 結果ファイルを戻せませんでした(" + node.captionN() + ")");
  }
  // Runs even when copying the files back failed.
  for (int j = 1; j < static_cast<int>(results_.size()); ++j) node.setMyResult(j, results_[j]);
}

}  // namespace execution
