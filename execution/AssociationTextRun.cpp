/*
 * Turns every input of a node into a text file, gives these files and the output paths to a
 * dialog, and takes the files the dialog leaves as the node's results. An input that can't be
 * opened ends the run before the dialog is loaded. After that, success is judged from the answer
 * file and the output files on disk, not from what the dialog returns.
 */
#include "execution/AssociationTextRun.h"

#include <filesystem>
#include <memory>

#include "execution/DataNodeSetUp.h"
#include "execution/DataResultText.h"
#include "execution/MethodRun.h"
#include "execution/NodeRun.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "platform/Paths.h"
#include "system/Module1Util.h"
#include "system/SystemPaths.h"

namespace execution::predictNode {
namespace {

// Input i as a text file with its attribute file beside it; "" when none.
std::string inputText(qelNode& node, int i) {
  const qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  qelNode* parent = io.getParent(i);
  const int32_t output = io.getParentOutputNumber(i);
  if (!parent || !parent->isValid()) return "";
  std::string text;
  std::shared_ptr<NodeIOData> r;
  // A data node is set up in binary form and then as text; its result 1 serves only to write the
  // attribute file.
  if (parent->isData()) {
    dataNode::setDataResultToBinary(*parent, false);
    text = dataNode::setDataResultToText(*parent, false);
    r = parent->getMyResult(1);
  } else if ((r = parent->getResultData(output))) {
    text = r->getTxtPathName();
    // An existing text file is reused; a new temporary one is written only when the path is empty
    // or its file is gone.
    if (text.empty() || !platform::fileExists(text))
      text = r->getDataAsTextPath(Module1::makeUniqTempPath(initGS::systemTemp, "txt"), parent->getPrjFlow(), "", "",
                                  false, true);
  }
  if (text.empty() || !platform::fileExists(text)) return "";
  if (r) r->makAtrFileForTextFile(text, parent->getPrjFlow());
  return text;
}

}  // namespace

bool runAssociation(qelNode& node, AssociationTextDialog& dialog) {
  const qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  std::vector<std::string> inputs;
  for (int i = 1; i <= io.m_nInput; ++i) {
    const std::string text = inputText(node, i);
    if (text.empty()) {
      qelNode* parent = io.getParent(i);
      const std::string output =
          parent ? parent->myIoMatchInfo->getMyOutputName(io.getParentOutputNumber(i)) : std::string();
      nodeservice::prtMessage("関数" + (parent ? parent->name : std::string()) + "の結果" + output + "を開けません。");
      return false;
    }
    inputs.push_back(text);
  }
  node.clearParentResultIfNeed();
  std::vector<std::string> targets;
  for (int j = 1; j <= io.m_nOutput; ++j) targets.push_back(node.myNodeTextPathName(io.getMyOutputName(j)));
  // The last three characters of the first output path become "ans", so "a.txt" gives "a.ans".
  // Without a usable path the name stays empty and the run ends false.
  const std::string answer =
      targets.empty() || targets[0].size() < 3 ? std::string() : targets[0].substr(0, targets[0].size() - 3) + "ans";
  std::error_code ec;
  // An answer left by an earlier run must not be read as this one's; the error code keeps a failed
  // removal from throwing.
  if (!answer.empty()) std::filesystem::remove(answer, ec);

  if (!dialog.loadSObject("", targets, inputs)) {
    dialog.unload();
    return false;
  }
  if (node.setPar) {
    dialog.showModal();
  } else if (!methodRun::hasRunParameters(node, false)) {
    dialog.showModal();
    node.setPar = true;  // the node now runs in parameter mode
  } else if (!dialog.run(false)) {
    dialog.unload();
  }

  const bool reported = !answer.empty() && nodeRun::prtErrMsg(node, answer);
  bool success = reported;
  for (const auto& t : targets) success = success && platform::fileExists(t);
  if (success) {
    // Results count from 1 while j counts from 0. With two outputs, pathName ends on the second.
    for (size_t j = 0; j < targets.size(); ++j) {
      auto r = std::make_shared<NodeIOData>();
      r->setTxtPathName(targets[j]);
      node.setMyResult(static_cast<int>(j) + 1, r);
      node.pathName = targets[j];
    }
  }
  if (NodeFlowWindow* flow = node.getPrjFlow()) flow->HasResult(node.key(), node.HasResult(), node.memoN());
  return success;
}

}  // namespace execution::predictNode
