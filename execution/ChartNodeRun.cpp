/*
 * Shows a graph node's first input in an outside chart object. The parent's result is written as a
 * qdt file, its path is resolved, and the object receives it with the program's folders and the
 * node's settings file. The run dispatch reaches this through the routine that install enters for
 * the graph kind.
 */
#include "execution/ChartNodeRun.h"

#include <string>
#include <vector>

#include "execution/NodeRun.h"
#include "execution/RunRefusal.h"
#include "execution/RunServices.h"
#include "execution/modClient.h"
#include "model/CapType.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "system/GUIConfig.h"
#include "system/Module1Util.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace execution::chartNode {

bool runGraphSheet(qelNode& node, int16_t& setParFlg) {
  using nodeservice::prtMessage;
  automation::ObjectPtr chart = automation::createObject(kChartProgId);
  if (!chart) return false;
  std::vector<std::shared_ptr<NodeIOData>> pResult;
  if (!nodeRun::collectParentResult(node, pResult, "kbx", true)) return false;

  const qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  qelNode* parent = io.m_nInput >= 1 ? io.getParent(1) : nullptr;
  // A non-null data also means that parent is non-null and valid, which the later uses of parent
  // rely on.
  std::shared_ptr<NodeIOData> data = parent && parent->isValid() ? parent->getResultData(io.getParentOutputNumber(1)) : nullptr;
  if (!data) {
    prtMessage("[" + (parent ? parent->captionN() : std::string()) + "] の結果を開けません。");
    return false;
  }
  NodeFlowWindow* flow = node.getPrjFlow();
  int refusal = 0;
  const std::string qdt = data->getDataAsQdtPath(parent->myNodeQdtPathName(io.getMyOutputName(1)), flow, &refusal);
  // A table the disk refused is told by the node and the reason.
  if (refusal != 0) return runRefusal::tellRefusedRun(node, refusal);
  if (qdt.empty()) {
    prtMessage("関数" + node.name + "の結果を開けません。");
    return false;
  }

  // A failed property or call on the object throws automation::Error, which ends the run as false.
  try {
    automation::put(chart, "setDllPath", initGS::systemCmd);
    automation::put(chart, "setResPath", initGS::systemCmd);
    automation::put(chart, "setHelpPath", initGS::systemCmd);
    automation::put(chart, "setMaxMemory", static_cast<int32_t>(Module1::maxWorkMemory));
    automation::put(chart, "setUserRoot", initGS::systemUserRoot);
    GUIConfig* config = theGUIConfig();
    automation::put(chart, "setIconFilePath",
                    initGS::systemIcon + "/" + (config ? config->getFormIconFileName() : std::string()));
    std::string dataPath = modTransDataFormat::resolveDataFilePath(qdt, flow);
    // In client-server mode the data file is on the server, so the object gets a temporary local
    // copy; a failed fetch ends the run.
    if (modClient::clientServerMode()) {
      const std::string temp = Module1::makeUniqTempPath(initGS::systemTemp, "qdt");
      if (!modClient::getFilesFromServer(1, {modClient::toServerPath(dataPath)}, {temp})) return false;
      dataPath = temp;
    }
    const std::string settings = node.getSysWork() + "/qelNode" + std::to_string(node.key()) + ".ifo";
    // Saved settings are loaded directly only when setParFlg is zero or less and the file exists.
    // A node without settings therefore goes through StartApp even with setParFlg 0.
    if (setParFlg <= 0 && platform::fileExists(settings)) {
      automation::call(chart, "loadFiles", {dataPath, settings});
    } else {
      automation::put(chart, "setFilePath", dataPath);
      automation::put(chart, "setParFilePath", settings);
      automation::call(chart, "StartApp");
    }
  } catch (const automation::Error&) {
    return false;
  }
  // Reached only after the object took the data, so a failed run leaves the parent's result in
  // place.
  if (!parent->saveResultToQdt) parent->funForgetMyResult(false);
  return true;
}

void install() { runServices().kindRoutines[nodekind::Graph] = runGraphSheet; }

}  // namespace execution::chartNode
