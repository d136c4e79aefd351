#include "execution/NodeRun.h"

#include <filesystem>

#include "execution/NodeRunConnection.h"
#include "execution/RunServices.h"
#include "execution/WholeRun.h"
#include "model/CapType.h"
#include "model/DataFormatLink.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/WorkCopy.h"
#include "model/clsInfoReader.h"
#include "model/qelNode.h"
#include "platform/FailureLog.h"
#include "platform/Paths.h"
#include "system/Module1Util.h"
#include "system/Module2.h"
#include "system/RunResult.h"
#include "system/StartUpState.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "system/initGSUtil.h"

namespace fs = std::filesystem;

namespace execution::nodeRun {
namespace {

using nodeservice::prtMessage;
namespace nk = nodekind;

bool isZeltoGui() {
  auto& hook = runServices().isZeltoGui;
  return hook ? hook() : Module2::getAppTitle() == "ZELTO";
}

template <class F, class... A>
void callIf(const F& f, A&&... a) {
  if (f) f(std::forward<A>(a)...);
}

using platform::removeQuietly;

// Parents running now as steps of their children's runs (runs are on the
// main thread, one at a time).
int g_parentRuns = 0;

// The result's data-sheet file when it exists but the data store cannot load
// it (damaged, not merely empty); "" otherwise.
std::string damagedQdtFile(NodeIOData& result, NodeFlowWindow* flow) {
  const std::string stored = result.storedQdtPathName();
  if (stored.empty() || result.getDataSheetP() != 0) return "";
  const std::string qdt = modTransDataFormat::resolveDataFilePath(stored, flow);
  std::error_code ec;
  if (!fs::is_regular_file(qdt, ec) || fs::file_size(qdt, ec) == 0) return "";
  const int32_t handle = modTransDataFormat::readQdtFileToDs(qdt, flow);
  if (handle == 0) return qdt;
  modTransDataFormat::deleteDataSheet(handle);
  return "";
}

// The routine of the node's kind; false for a kind without one, which the
// user is told in the message window rather than left with nothing happening.
bool runKindRoutine(qelNode& node, int16_t& setParFlg) {
  auto& routines = runServices().kindRoutines;
  auto it = routines.find(node.capType);
  if (it == routines.end() || !it->second) {
    prtMessage("「" + node.captionN() + "」の処理はこのシステムでは実行できません。");
    return false;
  }
  return runWholeOrNone(node, [&] { return it->second(node, setParFlg); });
}

// Step 8 of a run: the dispatch on the node's kind.
bool dispatchByKind(qelNode& node, int16_t& setParFlg) {
  const int32_t k = node.capType;
  if (k == nk::TableDisplay) {
    // The data viewer runs with the flow window disabled.
    NodeFlowWindow* flow = node.getPrjFlow();
    auto& services = runServices();
    const bool wasEnabled = flow && services.isFlowEnabled ? services.isFlowEnabled(flow) : true;
    if (flow) callIf(services.setFlowEnabled, flow, false);
    bool result = false;
    try {
      result = runKindRoutine(node, setParFlg);
    } catch (...) {
      if (flow) callIf(services.setFlowEnabled, flow, wasEnabled);
      throw;
    }
    if (flow) callIf(services.setFlowEnabled, flow, wasEnabled);
    return result;
  }
  if (k == nk::Merge && !checkMergeInputs(node)) return false;
  if (k == nk::TableSelection) {
    // Only a database parent of a known driver kind gives tables.
    qelNode* first = node.getParent(1);
    const int32_t pk = first ? first->capType : 0;
    if (pk != nk::AccessDb && pk != nk::DatabaseOld40 && pk != nk::Odbc && pk != nk::Db2) return false;
    return runKindRoutine(node, setParFlg);
  }
  if (k == nk::OptimisationModel) return false;  // nothing runs for the model node itself
  if (nk::isMethod(k)) return runKindRoutine(node, setParFlg);
  switch (k) {
    case nk::SGraphSheet: case nk::SMenuFunction: case nk::STextReport: case nk::SBrushSpin:
    case nk::DecisionTree: case nk::Prediction: case nk::Script: case nk::SScript: case nk::RScript:
    case nk::Spreadsheet: case nk::Report38: case nk::Graph: case nk::SqlQuery:
    case nk::AddOn64: case nk::AddOn65:
      return runKindRoutine(node, setParFlg);
    default:
      return false;  // 5, 6, 17, 23, 25, 33, 61, 63, 69, 70 and unknown kinds
  }
}

// The header of the next parameter file names the node.
void fillInfoHeader(qelNode& node) {
  clsInfoReader& info = sharedInfoReader();
  if (nk::isAddOnKind(node.capType)) {
    info.vNodeFunName = node.myIoMatchInfo->activeX_objectName;
  } else {
    const auto dot = node.name.find_last_of('.');
    info.vNodeFunName = dot == std::string::npos ? std::string() : node.name.substr(dot + 1);
  }
  info.vNodeKey = node.key();
  info.vNodeIconName = node.captionN();
  info.vNodeMemo = node.memoN();
}

bool runWithServer(qelNode& node, int16_t flag) {
  auto& services = runServices();
  if (!connection::reconnectDllRunNode()) return false;  // the server refused this client
  NodeFlowWindow* flow = node.getPrjFlow();
  if (flow) callIf(services.clearQelNodeDataSheetPointer, flow);
  const bool keep = node.saveResultToQdt;
  node.saveResultToQdt = true;
  bool result = false;
  try {
    result = run(node, flag);
  } catch (...) {
    node.saveResultToQdt = keep;
    throw;
  }
  node.saveResultToQdt = keep;
  node.clearResultDataSheetPointer();
  connection::disconnectDllRunNode();
  if (flow) {
    callIf(services.refreshIcon, flow);
    callIf(services.clearQelNodeDataSheetPointer, flow);
  }
  return result;
}

}  // namespace

bool newRunProc(qelNode& node, int16_t setParFlgB, int16_t /*setParOnly*/) {
  auto& services = runServices();
  Module1::cleanTempFolder();
  const bool hookWasInstalled = services.wheelHookInstalled && services.wheelHookInstalled();
  if (hookWasInstalled) callIf(services.removeWheelHook);
  const int windowState = services.mainWindowState ? services.mainWindowState() : 0;
  const int16_t flag = setParFlgB != 0 ? 1 : 0;
  callIf(services.checkHasChangedForAddOnActiveX, node);

  bool result = false;
  try {
    if (!isZeltoGui() && Module1::hideMainWindowWhileRunning == 1) callIf(services.setMainWindowShown, false);
    result = runWithServer(node, flag);
  } catch (...) {
    // An unexpected error ends the run as a failure; the clean-up follows.
    nodeservice::writeDebugMessageLog("qelNode:newRunProc: 実行中にエラーが発生しました(" + node.captionN() + ")");
    result = false;
  }

  if (hookWasInstalled) callIf(services.installWheelHook);
  callIf(services.setMainWindowState, windowState);
  NodeFlowWindow* flow = node.getPrjFlow();
  if (!isZeltoGui()) {
    callIf(services.setMainWindowShown, true);
    if (flow) callIf(services.setFlowEnabled, flow, true);
    if (!Module1::automationMode) callIf(services.focusMainWindow);
  }
  if (Module1::beepAtRunEnd > 0)
    for (int i = 0; i < 5; ++i) callIf(services.beep);
  if (flow) {
    if (qelNode* module = flow->getModuleNode()) {
      if (module->getPrjFlow()) callIf(services.stopBlink, module->getPrjFlow(), module->key());
    }
  }
  return result;
}

bool run(qelNode& node, int16_t& setParFlg) {
  auto& services = runServices();
  // Every kind's run, those that run before their parents too, writes into
  // the work folder only.
  if (!workcopy::takeSavedDataIntoWork(node)) return false;
  node.setPar = setParFlg >= 1;
  if (node.mustKeepResult()) node.saveResultToQdt = true;
  NodeFlowWindow* flow = node.getPrjFlow();

  bool result = false;
  const int32_t k = node.capType;
  const bool runsBeforeParents = nk::isModuleKind(k) || node.isDatabase() || node.isPerlTextProcIcon();
  if (runsBeforeParents) {
    if (k == nk::Module) {
      result = services.runModule && services.runModule(node, setParFlg);
    } else if (k == nk::ModuleInput) {
      result = services.runModuleInput && services.runModuleInput(node, setParFlg);
    } else if (k == nk::ModuleOutput) {
      result = services.runModuleOutput && services.runModuleOutput(node, setParFlg);
    } else if (node.isDatabase()) {
      result = true;
    } else {
      int16_t asFlag = setParFlg > 0 ? 1 : 0;
      result = services.runPerlTextProc && services.runPerlTextProc(node, asFlag);
    }
  } else {
    if (flow) callIf(services.setSrvAnswer, "qelNode" + std::to_string(node.key()) + "*", flow->getWorkPath());
    const qelNode* first = node.getParent(1);
    if (k == nk::TableDisplay && !(first && first->isValid())) {
      prtMessage("データ" + node.captionN() + "は実行できません");
      return false;
    }
    if (k == nk::DataEntryNoFile) {
      prtMessage("データが入力されていません。");
      return false;
    }
    if (!checkInputMatching(node)) return false;
    // A node that needs a parent and has none (one whose inputs follow its
    // parents, as the prediction's, passed the matching) is told so; a data
    // node is not run this way and has no parent to miss.
    if (node.getParentArray().empty() && !canRunWithoutParents(node)) {
      if (!node.isData()) prtMessage("「" + node.captionN() + "」親アイコンからの入力がありません。");
      return false;
    }
    if (!parentNodesRun(node, setParFlg)) {
      node.funForgetResult(false, false);
      return false;
    }
    if (flow) callIf(services.startBlink, flow, node.key());
    fillInfoHeader(node);
    try {
      result = dispatchByKind(node, setParFlg);
    } catch (...) {
      if (flow) callIf(services.stopBlink, flow, node.key());
      throw;
    }
  }

  if (flow) callIf(services.stopBlink, flow, node.key());
  if (result && !Module1::automationMode) {
    for (qelNode* child : node.getChildNode())
      if (child->isValid()) child->funForgetResult(false, false);
    node.removeDataSheetPIfneeded();
  }
  if (!node.getSysWork().empty()) removeQuietly(node.getSysWork() + "/qelNode" + std::to_string(node.key()) + ".sta");
  return result;
}

bool parentNodesRun(qelNode& node, int16_t setParFlg) {
  if (node.capType == nk::ModuleInput) {
    NodeFlowWindow* flow = node.getPrjFlow();
    qelNode* module = flow ? flow->getModuleNode() : nullptr;
    return module && parentNodesRun(*module, setParFlg);
  }
  if (!node.doIOMatching()) return false;
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;

  // A module input among the inputs runs first: it carries the module's
  // parents.
  for (int i = 1; i <= io.m_nInput; ++i) {
    qelNode* p = io.getParent(i);
    if (p && p->isValid() && p->capType == nk::ModuleInput) {
      if (!parentNodesRunCore(node, setParFlg, i)) return false;
      break;
    }
  }

  for (int i = 1; i <= io.m_nInput; ++i)
    if (qelNode* p = io.getParent(i)) p->tempPubFlg = 0;

  bool matched = true;
  for (int i = 1; i <= io.m_nInput; ++i) {
    qelNode* p = io.getParent(i);
    if (!p) return false;  // an unbound input: parentNodesRunCore refuses it
    if (p->tempPubFlg != 0) continue;
    p->tempPubFlg = 1;
    if (!parentNodesRunCore(node, setParFlg, i)) return false;
    if (nk::isAddOnKind(p->capType) && p->myIoMatchInfo->activeX_outputChangeAble) {
      // The parent's outputs may have changed: match again and start over;
      // parents already marked do not run again.
      if (!node.doIOMatching()) {
        matched = false;
        break;
      }
      i = 0;
    }
  }
  if (matched && node.doIOMatching()) return true;
  prtMessage(node.name + " の入出力マッチング確定できませんでした");
  return false;
}

bool parentNodesRunCore(qelNode& node, int16_t /*setParFlg*/, int32_t i) {
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  qelNode* p = io.getParent(i);
  if (!p || !p->isValid()) return false;
  if (p->capType == nk::DataFolder) {
    auto& init = runServices().doInitSetForFolder;
    if (init && !init(*p)) {
      prtMessage("フォルダの初期設定が失敗しました");
      return false;
    }
    return true;
  }
  if (!p->isData()) {
    if (p->HasResult()) return true;
    int16_t parentFlag = 0;  // parents always run with their stored parameters
    ++g_parentRuns;
    struct Done {
      ~Done() { --g_parentRuns; }
    } done;
    return run(*p, parentFlag);
  }
  if (p->isDatabase()) return true;

  std::string path;
  if (!p->pathName.empty()) {
    if (!platform::fileExists(p->pathName)) {
      prtMessage("ファイル " + p->pathName + " が開けません。");
      return false;
    }
    path = p->pathName;
  } else {
    const std::string output = p->myIoMatchInfo->getMyOutputName(io.getParentOutputNumber(i));
    const std::string text = p->myNodeTextPathName(output);
    const std::string qdt = p->myNodeQdtPathName(output);
    if (platform::fileExists(text)) {
      path = text;
    } else if (platform::fileExists(qdt)) {
      path = qdt;
    } else {
      prtMessage("結果(" + p->name + ")が見つかりません");
      nodeservice::writeDebugMessageLog("qelNode:parentNodesRun: 結果" + p->name + "がありません");
      return false;
    }
  }
  std::string upTime;
  if (initGS::getFileModifiedTime(path, upTime) != 0) {
    prtMessage("ファイル " + path + " が開けません。");
    return false;
  }
  p->upTime = upTime;
  return true;
}

bool runsForAChild() { return g_parentRuns > 0; }

std::shared_ptr<NodeIOData> readParentResult(qelNode* p, int k, NodeFlowWindow* flow, const std::string& dataFormat,
                                             bool dispMsg) {
  if (!p || !p->isValid() || !p->HasResult()) {
    if (dispMsg) prtMessage("親(「" + (p ? p->captionN() : std::string()) + "」)の結果を取得できません");
    return nullptr;
  }
  std::shared_ptr<NodeIOData> own = p->getMyResult(k);
  if (dataFormat == "kbx" && own && own->isOtherDataType()) {
    if (dispMsg) prtMessage("親(「" + p->captionN() + "」)の結果形式は受け付けできません");
    return nullptr;
  }
  if (p->capType == nk::DataFolder) {
    auto folder = std::make_shared<NodeIOData>();
    folder->m_folder_qelnode = p;
    return folder;
  }
  if (p->isData()) {
    // A data node's file is imported first, as every run of a child does.
    auto& toBinary = nodeServices().setDataResultToBinary;
    if (!toBinary || toBinary(*p, false).empty()) {
      // An import the user stopped or cancelled has told its end.
      if (!Module2::runEndTold()) prtMessage("データアイコンである親の結果を取得できません");
      return nullptr;
    }
    own = p->getMyResult(k);
  }
  if (own && (own->isOtherDataType() || own->getDataSheetP() != 0)) return own;
  std::shared_ptr<NodeIOData> element = p->getResultData(k);
  if (!element) {
    prtMessage("処理アイコン（" + p->captionN() + ") である親の結果を取得できません");
    return nullptr;
  }
  if (!element->storedQdtPathName().empty()) {
    // A placeholder of a saved project stands for the project folder's file.
    element->setQdtPathName(modTransDataFormat::resolveDataFilePath(element->storedQdtPathName(), flow));
  } else if (element->getDataSheetP() == 0) {
    bool loaded = false;
    if (nk::isAddOnKind(p->capType)) {
      loaded = element->getDataAsDataSheetPointerForce(flow) != 0;
      // The run goes on from the sheet; a table the disk refused here is
      // kept as the sheet, and the run's own writes tell a full disk.
      int refusal = 0;
      if (loaded) element->getDataAsQdtPath(p->myNodeQdtPathName(p->myIoMatchInfo->getMyOutputName(k)), flow, &refusal);
      if (refusal != 0) platform::logFailure("the table of " + p->name + " met a refused write, errno " + std::to_string(refusal));
    } else {
      loaded = element->getDataAsDataSheetPointer(flow) != 0;
    }
    if (!loaded) {
      if (!p->saveResultToQdt) p->funForgetMyResult(false);
      prtMessage("KobixStudio が受け付けできないデータ形式か、データタイプの定義が中止されました。");
      return nullptr;
    }
  }
  if (p->resultSizeIsZero(element)) {
    const std::string damaged = damagedQdtFile(*element, flow);
    // A copy of the user's own file is named as that file: the user knows
    // it, not the copy in the work folder.
    const std::string named = element->sourceFile().empty() ? damaged : element->sourceFile();
    if (!damaged.empty())
      prtMessage("「" + p->captionN() + "」のデータシートファイル「" + named + "」は壊れているため読み込めません。");
    else
      prtMessage("「" + p->captionN() + "」の結果サイズが０です");
    return nullptr;
  }
  return element;
}

bool collectParentResult(qelNode& node, std::vector<std::shared_ptr<NodeIOData>>& pResult,
                         const std::string& dataFormat, bool dispMsg) {
  if (!node.doIOMatching()) return false;
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  NodeFlowWindow* flow = node.getPrjFlow();
  pResult.clear();
  if (io.m_nInput == 0) {
    pResult.push_back(std::make_shared<NodeIOData>());
  } else {
    pResult.resize(io.m_nInput);
    for (int i = 1; i <= io.m_nInput; ++i) {
      pResult[i - 1] =
          readParentResult(node.getParent(io.getParentSeqNo(i)), io.getParentOutputNumber(i), flow, dataFormat, dispMsg);
      if (!pResult[i - 1]) return false;
    }
  }
  removeQuietly(initGS::runResultFilePath());
  return true;
}

bool prtErrMsg(qelNode& node, const std::string& fname) {
  return initGS::checkRunResultFile(fname, node.name, false);
}

bool runMatchingForm(qelNode& node) {
  node.myIoMatchInfo->runMatchingForm();
  const bool matched = node.myIoMatchInfo->matchingIsFixed();
  if (NodeFlowWindow* flow = node.getPrjFlow()) flow->reCreateAllArrow();
  return matched;
}

bool runAll(qelNode& node, int16_t flg) {
  if (!node.isValid() || node.HasResult() || node.isData() || node.numChild() > 0 || node.nParent < 1)
    return false;
  int16_t flag = flg != 0 ? 1 : 0;
  const bool result = run(node, flag);
  connection::reconnectDllRunNode();
  return result;
}

void runPropertyForm(qelNode& node, int16_t doShow) {
  auto& services = runServices();
  NodeFlowWindow* flow = node.getPrjFlow();
  if (flow) callIf(services.iconIOInfoDrow, flow, node.key());
  if (node.capType == nk::Module || node.capType == nk::OptimisationModel) {
    if (!node.doIOMatching()) {
      prtMessage("入出力マッチングが失敗しました。");
      return;  // the I/O box stays
    }
    if (services.runModuleParameterForm && services.runModuleParameterForm(node, doShow != 0) && doShow != 0) {
      node.funForgetResult(false, false);
      if (flow) flow->HasResult(node.key(), node.HasResult(), "");
    }
  }
  if (flow) callIf(services.iconIOInfoDelete, flow, node.key());
}

}  // namespace execution::nodeRun
