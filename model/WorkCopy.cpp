#include "model/WorkCopy.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "model/DataFormatLink.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeServices.h"
#include "model/ProjectFolder.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "platform/FileWrite.h"
#include "system/Module2.h"

namespace fs = std::filesystem;

namespace workcopy {

namespace {

// The placeholders of one node's files.
bool takeNodeData(qelNode& node) {
  NodeFlowWindow* flow = node.getPrjFlow();
  // A client's placeholders stand for the server's copies, which its runs
  // write through the server.
  if (!flow || !Module2::isStandAlone()) return true;
  const std::string work = flow->getWorkPath();
  const std::string head = "qelNode" + std::to_string(node.key()) + ".";
  for (const std::string& name : projectfolder::fileNames(work)) {
    if (name.rfind(head, 0) != 0 || !projectfolder::isDataFileName(name)) continue;
    const std::string path = work + "/" + name;
    std::error_code ec;
    if (fs::file_size(path, ec) != 0 || ec) continue;
    const std::string saved = modTransDataFormat::resolveDataFilePath(path, flow);
    if (saved == path || !fs::is_regular_file(saved, ec)) continue;
    // Copied beside the placeholder and renamed over it: the node's file is
    // never a part of the saved one.
    const std::string copy = path + ".new";
    int error = platform::copyWholeFile(saved, copy);
    if (error == 0 && std::rename(copy.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
      fs::remove(copy, ec);
      nodeservice::prtMessage("「" + node.captionN() + "」の結果を作業フォルダに写せませんでした：" +
                              platform::writeFailureText(path, error) + "。");
      return false;
    }
  }
  return true;
}

}  // namespace

bool takeSavedDataIntoWork(qelNode& node) {
  if (!takeNodeData(node)) return false;
  // The parents' tables are handed out as the run's inputs, and a program
  // may write beside its input (a converted copy of it): they are the work
  // folder's too.
  for (int i = 1; node.myIoMatchInfo && i <= node.myIoMatchInfo->m_nInput; ++i) {
    qelNode* parent = node.myIoMatchInfo->getParent(i);
    if (parent && parent->isValid() && !takeNodeData(*parent)) return false;
  }
  return true;
}

}  // namespace workcopy
