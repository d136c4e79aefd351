// "オブジェクトブラウザへ保存" of the flow window: the current node's
// results copied into the data area of the workspace tree under a name the
// user picks, one file per output.
#include "platform/FailureFrames.h"
#include "workspace/gui/TrVwResultSave.h"

#include <algorithm>
#include <filesystem>

#include "execution/NodeRunConnection.h"
#include "flow/FlowCommands.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowResultCommands.h"
#include "model/CapType.h"
#include "model/NodeIOData.h"
#include "model/ProjectFlow.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "platform/FileWrite.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/qt/Modal.h"
#include "system/Module1Util.h"
#include "system/SystemPaths.h"
#include "workspace/IconInfoPool.h"
#include "workspace/gui/TrVw.h"
#include "workspace/gui/frmObjBrwPathInput.h"

namespace fs = std::filesystem;

namespace workspace {

namespace {

// Where the result of output i is read from: its binary file followed to the
// project folder, or a file made from its data (`refusal` gets the errno of
// one the disk refused).
std::string outputSource(PrjFlow& f, qelNode& nd, int i, int& refusal) {
  std::string src = nd.getMyRealResultQdtPath(i);
  if (!src.empty()) src = execution::connection::resolveDataFilePath(src, &f);
  std::error_code ec;
  if (!src.empty() && fs::is_regular_file(platform::toSlashPath(src), ec)) return platform::toSlashPath(src);
  if (auto r = nd.getResultData(i))
    return platform::toSlashPath(
        r->getDataAsQdtPath(nd.myNodeQdtPathName(nd.myIoMatchInfo->getMyOutputName(i)), &f, &refusal));
  return {};
}

}  // namespace

void saveResultToTree(PrjFlow& f) {
  qelNode* nd = f.getQelNode(f.curIcon());
  if (!nd || !nd->isValid()) return;
  if (!nd->HasResult()) {
    platform::msgBox("結果がありません");
    return;
  }
  if (nd->capType == nodekind::Module) {
    auto* sub = dynamic_cast<ProjectFlow*>(nd->m_module_project);
    nd = sub ? sub->output_to_outside : nullptr;
    if (!nd) return;
  }
  if (nd->capType == nodekind::DataFolder) {
    platform::msgBox("結果がフォルダなので，オブジェクトブラウザへ保存できません");
    return;
  }
  TrVw* browser = objectBrowser();
  if (!browser) return;
  WorkspaceTree& tree = browser->browser().tree();
  TreeNode* parent = nullptr;
  TreeNode* dataRoot = tree.getTreeFolderNodeByName("データ", parent);
  const std::string userRoot = initGS::systemUserRoot;

  std::string key;
  for (;;) {
    frmObjBrwPathInput dlg(browser->window());
    dlg.loadObject("ディレクトリ名を選択し、データ名を入力して下さい。", dataRoot, nd->captionN(), dataRoot,
                   "data_binary");
    platform::execModal(dlg);
    if (!dlg.m_okIsPressed) return;
    std::string error;
    key = prjresult::treeSaveKey(dlg.m_result_path, dlg.m_name, userRoot, error);
    if (key.empty()) {
      platform::msgBox(error);
      continue;
    }
    TreeNode* dummy = nullptr;
    if (tree.getTreeNodeByName(key, dummy)) {
      if (platform::msgBox("同名データが存在しています．上書きしますか？", platform::vbYesNo) != platform::vbYes)
        continue;
      break;
    }
    if (!Module1::checkPathName(key)) {
      platform::msgBox("データ名が正しくありません");
      continue;
    }
    break;
  }
  std::error_code ec;
  std::vector<std::string> outputs;
  for (int i = 1; i <= nd->myIoMatchInfo->m_nOutput; ++i) outputs.push_back(nd->myIoMatchInfo->getMyOutputName(i));
  const auto targets = prjresult::treeSaveTargets(key, outputs, userRoot);
  TreeNode* folderParent = nullptr;
  const std::string folderKey = key.substr(0, key.rfind('\\'));
  TreeNode* folder = tree.getTreeFolderNodeByName(folderKey, folderParent);
  bool whole = true;
  for (size_t i = 0; i < targets.size(); ++i) {
    int error = 0;
    const std::string src = outputSource(f, *nd, int(i) + 1, error);
    // An entry of the same name is replaced only by a whole new file: the
    // copy is written beside it and renamed over it, so that a refused one
    // leaves the old entry on the disk and in the tree.
    if (error == 0 && !src.empty() && fs::is_regular_file(src, ec) && src != targets[i])
      error = platform::replaceWithCopy(src, targets[i], 0644, platform::FileReplacement::Durability::Synced);
    const std::string leaf = fs::path(targets[i]).filename().string();
    if (error != 0) {
      // A write the disk refused is told once, by the user's file and why.
      platform::msgBox(
          platform::frameText<platform::Frame::ResultNotSaved>(platform::writeFailureText(targets[i], error)));
      whole = false;
      break;
    }
    if (fs::is_regular_file(targets[i], ec)) {
      TreeNode* dummy = nullptr;
      if (TreeNode* old = tree.getTreeNodeByName(folderKey + "\\" + leaf, dummy)) tree.remove(old);
      auto info = makePaletteIconInfo(targets[i], leaf, "t1");
      tree.add(folder, "num" + std::to_string(info->key), info->captionN, info->iconImageName);
    } else {
      platform::msgBox("(" + leaf + ") をオブジェクトブラウザに作成失敗");
    }
  }
  // The entry of the chosen name that the outputs' files took the place of
  // goes once they are all there.
  TreeNode* dummy = nullptr;
  if (TreeNode* old = tree.getTreeNodeByName(key, dummy); whole && old && targets.size() > 1) {
    fs::remove(userRoot + "/" + platform::toSlashPath(key), ec);
    tree.remove(old);
  }
  // The window shows the tree as it now is.
  browser->refresh();
  execution::connection::disconnectDllRunNode();
}

void installResultSave() {
  auto& fc = flowCommands();
  auto previous = fc.menuCommand;
  fc.menuCommand = [previous](PrjFlow& f, const std::string& command, int arg) {
    if (command == "mnuPrjIconFuncResultAsObjBrows") return saveResultToTree(f);
    if (previous) previous(f, command, arg);
  };
}

}  // namespace workspace
