#include "execution/DataResultText.h"

#include <filesystem>

#include "execution/DataNodeSetUp.h"
#include "execution/modClient.h"
#include "model/NodeIOData.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "system/initGSUtil.h"
#include "platform/FileNames.h"

namespace fs = std::filesystem;

namespace execution::dataNode {
namespace {

bool nonEmptyFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0;
}

// The data file the node imports stands for its text when nothing else does.
// A new text path gets a copy (in the client/server package a copy on the
// server, with an empty local placeholder).
std::string fallBackOnImportedFile(qelNode& node, const std::string& newText) {
  auto r1 = std::make_shared<NodeIOData>();
  r1->setTxtPathName(node.pathName);
  if (platform::fileExists(node.pathName + ".qdt")) r1->setQdtPathName(node.pathName + ".qdt");
  node.setMyResult(1, r1);
  if (newText.empty()) return node.pathName;
  if (!modClient::clientServerMode()) {
    initGS::myCopyFile(node.pathName, newText);
  } else {
    if (!modClient::srvCopyFile(modClient::toServerDataPath(node.pathName), modClient::toServerPath(newText)))
      return "";
    std::error_code ec;
    fs::remove(newText, ec);
    platform::writeFileBytes(newText, "");
  }
  return node.pathName;
}

// Behind both entries: newText "" means the node's own text path.
std::string makeDataResultText(qelNode& node, bool setParOnly, const std::string& newText) {
  if (setParOnly) {
    setDataResultToBinary(node, true);
    const std::string info = node.getMyInfoFullPath();
    return platform::fileExists(info) ? info : std::string();
  }
  if (!node.isData()) return !newText.empty() && platform::fileExists(newText) ? newText : std::string();
  const std::string output = node.myIoMatchInfo->getMyOutputName(1);
  auto r1 = node.getMyResult(1);
  if (!r1) {
    r1 = std::make_shared<NodeIOData>();
    node.setMyResult(1, r1);
  }
  const std::string qdt = node.myNodeQdtPathName(output);
  if (platform::fileExists(qdt)) r1->setQdtPathName(qdt);

  std::string answer;
  if (!newText.empty()) {
    answer = r1->getDataAsTextPath(newText, node.getPrjFlow(), "", "", false, true);
    r1->setTxtPathName("");
    // The result may have had a text file elsewhere.
    if (answer != newText && platform::fileExists(answer)) initGS::myCopyFile(answer, newText);
  } else {
    answer = r1->getDataAsTextPath(node.myNodeTextPathName(output), node.getPrjFlow(), "", "", false, true);
    r1->setTxtPathName(answer);
  }
  if (!nonEmptyFile(answer)) {
    const std::string ext = platform::lowerExtension(node.pathName);
    // (An S-PLUS object of the node's name would be the next source; S-PLUS
    // is not available here.)
    if (!node.pathName.empty() && ext != "qdt") answer = fallBackOnImportedFile(node, newText);
  }
  if (!newText.empty()) return platform::fileExists(newText) ? newText : std::string();
  return platform::fileExists(answer) ? answer : std::string();
}

}  // namespace

std::string setDataResultToText(qelNode& node, bool setParOnly) { return makeDataResultText(node, setParOnly, ""); }

std::string setDataResultToTextForTemporary(qelNode& node, bool setParOnly, const std::string& tempPath) {
  if (tempPath.empty()) return "";
  const std::string answer = makeDataResultText(node, setParOnly, tempPath);
  if (modClient::clientServerMode() && platform::fileExists(tempPath)) {
    const std::string server = modClient::toServerPath(tempPath);
    if (modClient::serverFileExists(server) && !modClient::getFilesFromServer(1, {server}, {tempPath})) return "";
  }
  return answer;
}

}  // namespace execution::dataNode
