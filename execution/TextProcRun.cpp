/*
 * Runs a text-processing node through its automation object. runPerlTextProc creates and loads the
 * object, has makeAddedInfoForText write down the chain that searchLinkPathForPerlText collects,
 * starts the object, and then lets setHasResultFlgForPerlText turn the text files on disk into
 * results. g_running is shared by the runs and turns away a second run of a node still at work.
 */
#include "execution/TextProcRun.h"

#include <optional>
#include <set>

#include "execution/AddOnRun.h"
#include "execution/NodeRunConnection.h"
#include "execution/RunServices.h"
#include "model/AddOnActiveX.h"
#include "model/CapType.h"
#include "model/DataFormatLink.h"
#include "model/InfoReaderAutomation.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/clsInfoReader.h"
#include "model/qelNode.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "system/Module2.h"
#include "system/StartUpState.h"
#include "system/SystemParameters.h"

using automation::Args;
using automation::ObjectPtr;
using automation::Variant;

namespace execution::textProc {
namespace {

using nodeservice::prtMessage;

// Nodes whose text-processing object is at work.
std::set<const qelNode*> g_running;

}  // namespace

// Each visit adds one entry to the four node lists, and each connected input one to the three link
// lists, so equal indexes belong together. A node reached by two ways is listed twice: A fed by B
// and C, both fed by D, gives A, B, D, C, D. The recursion ends at nodes without inputs, so the
// chain must hold no cycle. After false the lists are only partly filled.
bool searchLinkPathForPerlText(qelNode& node, std::vector<std::string>& procNodeCaption,
                               std::vector<int>& procNodeKey, std::vector<std::string>& procNodeInfo,
                               std::vector<std::string>& procNodeType, std::vector<int>& linkParentKey,
                               std::vector<int>& linkChildKey, std::vector<std::string>& linkParentOutputPath) {
  procNodeCaption.push_back(node.captionN());
  procNodeKey.push_back(node.key());
  procNodeInfo.push_back(node.getMyInfoFullPath());
  procNodeType.push_back(node.isPerlTextProcIcon() ? "Proc" : "Data");
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  for (int j = 1; j <= io.m_nInput; ++j) {
    qelNode* p = io.getParent(j);
    if (!p || !p->isValid()) {
      prtMessage("Error: アイコン(" + node.captionN() + ") の入力が指定されていません。");
      return false;
    }
    linkParentKey.push_back(p->key());
    linkChildKey.push_back(node.key());
    // A parent may have several outputs; the path is that of the output this input is linked to.
    linkParentOutputPath.push_back(
        p->myNodeTextPathName(p->myIoMatchInfo->getMyOutputName(io.getParentOutputNumber(j))));
    if (!searchLinkPathForPerlText(*p, procNodeCaption, procNodeKey, procNodeInfo, procNodeType, linkParentKey,
                                   linkChildKey, linkParentOutputPath))
      return false;
  }
  return true;
}

bool makeAddedInfoForText(qelNode& node) {
  std::vector<std::string> captions, infos, types, paths;
  std::vector<int> keys, parents, children;
  // The chain is collected before the file is opened, so an unconnected input leaves a description
  // from an earlier run untouched.
  if (!searchLinkPathForPerlText(node, captions, keys, infos, types, parents, children, paths)) return false;
  // Only direct children of the node count here, not nodes further down.
  bool toModuleOutput = false;
  for (const qelNode* c : node.getChildNode())
    if (c->isValid() && c->capType == nodekind::ModuleOutput) toModuleOutput = true;
  clsInfoReader writer;
  // Stays 0 until the file is open, which tells the catch below whether there is something to
  // close.
  int16_t fn = 0;
  try {
    fn = clsInfoReader::open_output_info_file(node.getMyInfoFullPath() + ".added.txt");
    clsInfoReader::print_message(fn, "##AddedPerlTextProcRunInfo");
    writer.print_info_header_message(fn, &node);
    clsInfoReader::print_message(fn, "NumNodeInfo=" + std::to_string(keys.size()));
    // Numbers in the file start at 1 while the lists start at 0, so nodeInfo1 is the node being
    // run itself.
    for (size_t i = 0; i < keys.size(); ++i)
      clsInfoReader::print_message(fn, "nodeInfo" + std::to_string(i + 1) + "=" + captions[i] + "," +
                                           std::to_string(keys[i]) + "," + types[i] + "," + infos[i]);
    clsInfoReader::print_message(fn, "NumLinkInfo=" + std::to_string(parents.size()));
    // A link from key 12 to key 15 is written as linkInfo1=12,15, followed by the parent's text
    // path.
    for (size_t i = 0; i < parents.size(); ++i)
      clsInfoReader::print_message(fn, "linkInfo" + std::to_string(i + 1) + "=" + std::to_string(parents[i]) +
                                           "," + std::to_string(children[i]) + "," + paths[i]);
    clsInfoReader::print_message(fn, std::string("doCopyResult2Qdt=") + (toModuleOutput ? "True" : "False"));
    clsInfoReader::close_info_file(fn);
  } catch (...) {
    if (fn) clsInfoReader::close_info_file(fn);
    return false;
  }
  return true;
}

void setHasResultFlgForPerlText(qelNode& node) {
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  for (int j = 1; j <= io.m_nInput; ++j) {
    qelNode* p = io.getParent(j);
    // An unconnected input ends the work before this node's own results are touched; ancestors of
    // earlier inputs have been updated by then.
    if (!p || !p->isValid()) return;
    setHasResultFlgForPerlText(*p);
  }
  node.redimMyResult();
  for (int i = 1; i <= io.m_nOutput; ++i) {
    auto r = std::make_shared<NodeIOData>();
    r->setDataSheetP(0);
    node.setMyResult(i, r);
    const std::string text = node.myNodeTextPathName(io.getMyOutputName(i));
    // The first missing text file ends the loop. With three outputs and the second file missing,
    // output 1 gets its path, output 2 an entry without one, and output 3 is not set here.
    if (!platform::fileExists(text)) break;
    r->setTxtPathName(text);
  }
  if (NodeFlowWindow* flow = node.getPrjFlow()) flow->HasResult(node.key(), node.HasResult(), node.memoN());
  node.clearParentResultIfNeed();
}

bool runPerlTextProc(qelNode& node, bool setParFlg) {
  if (g_running.count(&node)) return false;
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  ObjectPtr obj = addon::createObject(io, "");
  if (!obj) {
    prtMessage("オブジェクト(" + io.activeX_objectName + ")を作成することができません");
    return false;
  }
  // The mark is a local object that lives until the function returns, so it spans the loading, the
  // run and the taking of the results.
  addOnRun::BusyMark slot(g_running, &node);
  const Variant reader(infoReaderAutomation::sharedReaderObject());
  // The answers of these set-up calls are not looked at; loadObject's is the first that can stop
  // the run.
  automation::tryPut(obj, "infoObject", reader);
  connection::connectDllRunNode();
  automation::tryPut(obj, "dllRunNode", Variant(modTransDataFormat::dllRunNode()));
  automation::tryCall(obj, "setExternalEditor", Args{Module1::externalEditorPath});
  automation::tryCall(obj, "setIsCalledByBatch", Args{Variant(Module1::automationMode), "KBX-DLL Run"});
  automation::tryCall(obj, "setShowMeTopMostDefault", Args{Variant(Module1::dataViewOnTop != 0)});
  automation::tryPut(obj, "infoObject", reader);
  automation::tryCall(obj, "setInputCaptionName", Args{int32_t(io.m_nInput), node.captionN()});
  automation::tryCall(obj, "setMsgWindow", Args{addOnRun::messageWindowArgument()});
  automation::tryCall(obj, "setIsStandAlone", Args{Variant(Module2::isStandAlone())});

  // Blank fillers for the array arguments of loadObject, indexes 0 to 100; each is passed twice.
  const std::vector<std::string> texts(101);
  const std::vector<int32_t> zeros(101, 0);
  const auto loaded = automation::tryCall(
      obj, "loadObject",
      Args{addon::propertyFilePath(), int32_t(0), Variant(automation::makeArray(texts)),
           Variant(automation::makeArray(zeros)), int32_t(0), Variant(automation::makeArray(texts)),
           Variant(automation::makeArray(zeros)), platform::localPath(node.getMyInfoFullPath())});
  if (!addOnRun::answeredTrue(loaded)) {
    prtMessage("「" + node.captionN() + "」のパラメータ初期設定が失敗しました");
    automation::tryCall(obj, "disconnection");
    return false;
  }
  bool answer = false;
  // When the description cannot be written the object is not started and the answer stays false,
  // yet the disconnection and the taking of results below still happen.
  if (makeAddedInfoForText(node))
    answer = addOnRun::answeredTrue(automation::tryCall(obj, setParFlg ? "Show" : "run"));
  automation::tryCall(obj, "disconnection");
  // Done whatever the answer was, since the results follow the files found on disk.
  setHasResultFlgForPerlText(node);
  return answer;
}

void install() {
  // A flag of 1 opens the object with Show; 0 or a negative flag calls run.
  runServices().runPerlTextProc = [](qelNode& node, int16_t& flag) { return runPerlTextProc(node, flag > 0); };
}

}  // namespace execution::textProc
