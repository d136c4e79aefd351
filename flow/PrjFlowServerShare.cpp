// A node's result made the server's shared data (client/server package):
// each output's data file, already on the server, is copied into the
// server's shared-data folder under a name the user gives.
#include "execution/NodeRunConnection.h"
#include "execution/modClient.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowAddOnResultCommands.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "platform/MsgBox.h"
#include "platform/qt/InputBox.h"

namespace prjresult {

namespace {

// A shared name is one file name: no folder part, so that the copy stays in
// the shared-data folder.
bool plainName(const std::string& name) {
  return name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
}

}  // namespace

std::vector<std::string> sharedDataTargets(const std::string& folder, const std::string& name,
                                           const std::vector<std::string>& outputNames) {
  if (outputNames.size() <= 1) return {folder + "/" + name + ".qdt"};
  std::vector<std::string> out;
  for (const auto& o : outputNames) out.push_back(folder + "/" + name + "." + o + ".qdt");
  return out;
}

void mnuPrjIconDataPutServerCommon(PrjFlow& f) {
  if (!modClient::clientServerMode()) return;
  qelNode* nd = f.curNode();
  if (!nd) return;
  const int outputs = nd->myIoMatchInfo->m_nOutput;
  std::vector<std::string> sources, outputNames;
  bool ready = outputs > 0 && nd->HasResult();
  for (int i = 1; ready && i <= outputs; ++i) {
    const std::string local = execution::connection::resolveDataFilePath(nd->getMyRealResultQdtPath(i), &f);
    sources.push_back(modClient::toServerPath(local));
    outputNames.push_back(nd->myIoMatchInfo->getMyOutputName(i));
    ready = !local.empty() && modClient::serverFileExists(sources.back());
  }
  if (!ready) {
    platform::msgBox("バイナリデータの結果がありません。");
    return;
  }
  const std::string name = platform::inputBox("共有データ名を入力してください。", "共有データ名を入力");
  if (name.empty()) return;
  if (!plainName(name)) {
    platform::msgBox("データ名が正しくありません");
    return;
  }
  const std::string folder = modClient::toServerRootPath(modClient::sharedDataFolder());
  const std::vector<std::string> targets = sharedDataTargets(folder, name, outputNames);
  for (const auto& t : targets) {
    if (!modClient::serverFileExists(t)) continue;
    if (platform::msgBox("既にサーバ上に同名のデータが存在します。\r\n上書きしますか。", platform::vbYesNoCancel) !=
        platform::vbYes)
      return;
    break;
  }
  for (size_t i = 0; i < targets.size(); ++i) modClient::srvCopyFile(sources[i], targets[i]);
}

}  // namespace prjresult
