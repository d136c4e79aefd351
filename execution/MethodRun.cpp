#include "execution/MethodRun.h"

#include <filesystem>
#include <memory>

#include "execution/NodeDialogInterface.h"
#include "execution/NodeRun.h"
#include "execution/RunRefusal.h"
#include "execution/RunServices.h"
#include "framework/NodeRunEnd.h"
#include "framework/RunFailure.h"
#include "model/CapType.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOCommon.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "platform/FailureFrames.h"
#include "platform/Paths.h"
#include "system/Module1Util.h"
#include "system/Module2.h"
#include "system/OpenPrjFlows.h"
#include "system/RunResult.h"
#include "system/StartUpState.h"
#include "system/SystemPaths.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace execution {

MethodRunServices& methodRunServices() {
  static MethodRunServices services;
  return services;
}

namespace methodRun {
namespace {

namespace nk = nodekind;


using platform::removeQuietly;

void release(int32_t kind, nodedlg::NodeDialog*& form) {
  if (!form) return;
  auto& releaseForm = methodRunServices().releaseNodeForm;
  if (releaseForm) releaseForm(kind, form);
  form = nullptr;
}

void showModal(qelNode& node, nodedlg::NodeDialog& form) {
  Module1::showNodePrjFlow(&node);
  auto& show = methodRunServices().showModal;
  if (show) show(form);
}

// Step 3 of the hand-over: loadObject with the arguments of the node's kind.
bool loadDialog(qelNode& node, nodedlg::NodeDialog& form, const std::vector<std::shared_ptr<NodeIOData>>& pResult,
                const std::string& tName) {
  const qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  const int32_t k = node.capType;
  NodeIOData* first = pResult.empty() ? nullptr : pResult[0].get();
  auto multiLoad = [&](const std::vector<std::string>& infofile, const std::string& path) {
    auto* multi = dynamic_cast<MultiInputNodeDialog*>(&form);
    if (!multi) return false;
    std::vector<NodeIOData*> data;
    for (const auto& r : pResult) data.push_back(r.get());
    return multi->loadObject(data, io.getParentOutputFullName(), infofile, path, false);
  };
  if (k == nk::Merge) return multiLoad({"", ""}, tName);
  if (k == nk::Grouping) return form.loadObject(first, "", tName, node.setPar);
  if (k == nk::FileDivide || k == nk::Optics || k == nk::KMeans || k == nk::Birch ||
      (io.m_nInput == 1 && io.m_nOutput == 1))
    return form.loadObject(first, "", tName, false);
  nodeservice::writeDebugMessageLog("qelNode::runDLlProc(): info ファイルが不正に使用されています。");
  // A node whose input or output count no longer fits its kind: the dialog
  // gets every input; a dialog of one input refuses such a node.
  return multiLoad({"", ""}, tName);
}

// The web graph's diagram becomes the node's rule table (text and qdt).
bool takeWebDiagram(qelNode& node) {
  std::shared_ptr<NodeIOData> r1 = node.getMyResult(1);
  if (!r1) return false;
  const std::string t = r1->getTxtPathName();
  std::error_code ec;
  fs::copy_file(t, node.myNodeWebDiagramPathName(), fs::copy_options::overwrite_existing, ec);
  auto& show = methodRunServices().showWebDiagramTable;
  const std::string saved = Module1::makeUniqTempPath(initGS::systemTemp, "txt");
  if (!show || !show(t, saved)) return false;
  if (platform::fileExists(saved)) {
    fs::copy_file(saved, t, fs::copy_options::overwrite_existing, ec);
    removeQuietly(saved);
  }
  r1->setTxtPathName(t);
  const std::string qdt = node.myNodeQdtPathName1();
  const std::string work = Module1::makeUniqTempPath(initGS::systemTemp, "txt");
  // A method's result without rows is an empty sheet, not a refusal.
  NodeIOCommon::NodeIOCommon_makeQdtFileFromCsvFile(t, qdt, work, std::chrono::minutes(30),
                                                    NodeIOCommon::NoRows::Allowed);
  removeQuietly(work);
  r1->setQdtPathName(qdt);
  return true;
}

// The tables a library's run handed back become the node's results, written
// to the node's files where it keeps them, before the run's end is told: its
// "OK" line stands for results in place, and a table the disk refuses fails
// the run with the file named.
bool takeTables(qelNode& node, const DllCallRec& record, const std::string& statFile) {
  const qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  // A run that left no result file (a cancelled dialog) is told once, by the
  // result line below.
  const bool ran = platform::fileExists(statFile) && initGS::checkRunResultFile(statFile, node.name, true);
  node.clearParentResultIfNeed();
  const auto& handles = record.lngArgs;
  bool handed = ran;
  for (int j = 1; handed && j <= io.m_nOutput; ++j)
    if (j - 1 >= static_cast<int>(handles.size()) || handles[j - 1] == 0) handed = false;
  std::string unwritten;
  std::vector<std::string> written;
  int refusal = 0;  // the errno of a table the disk refused
  if (handed) {
    for (int j = 1; j <= io.m_nOutput; ++j) {
      auto r = std::make_shared<NodeIOData>();
      r->setDataSheetP(handles[j - 1]);
      node.setMyResult(j, r);
    }
    nodeRunEnd::step("tables-taken");
    for (int j = 1; node.saveResultToQdt && unwritten.empty() && j <= io.m_nOutput; ++j) {
      const std::string qdt = node.myNodeQdtPathName(io.getMyOutputName(j));
      if (node.getMyResult(j)->getDataAsQdtPath(qdt, node.getPrjFlow(), &refusal).empty()) unwritten = qdt;
      else written.push_back(qdt);
      nodeRunEnd::step("table-written");
    }
  }
  if (!unwritten.empty()) {
    // The run's tables go whole or not at all: those written go too.
    for (const std::string& qdt : written) removeQuietly(qdt);
    // A refusal is told by the node and the reason, and no sheet is kept.
    if (refusal != 0) return runRefusal::dropRefusedResults(node, refusal);
    nodeservice::prtMessage(platform::frameText<platform::Frame::OutputNotWritten>(node.name, unwritten));
    return false;
  }
  return nodeRun::prtErrMsg(node, statFile) && handed;
}

}  // namespace

bool runDllProc(qelNode& node, nodedlg::NodeDialog*& form) {
  const int32_t kind = node.capType;
  if (!form) return false;
  // A batch has nobody to answer the node's dialog: the node fails with its
  // message instead.
  if (Module1::batchMode && (node.setPar || kind == nk::InteractiveRules || !hasRunParameters(node, false))) {
    if (hasRunParameters(node, true))
      nodeservice::prtMessage("アイコン(" + node.captionN() + ")はバッチ実行ではパラメータを設定できません。");
    release(kind, form);
    return false;
  }
  try {
    form->setRunNode(&node);
  } catch (...) {
    platform::logCaught("handing the node to the progress window");
  }

  removeQuietly(initGS::runResultFilePath());
  form->myQelnode = &node;

  std::vector<std::shared_ptr<NodeIOData>> pResult;
  if (!nodeRun::collectParentResult(node, pResult, "kbx", true)) {
    release(kind, form);
    return false;
  }
  const std::string tName = node.getMyInfoFullPath();
  if (!loadDialog(node, *form, pResult, tName)) {
    release(kind, form);
    return false;
  }

  // The answer is read from the dialog's record, kept over the release of a
  // dialog whose run failed.
  DllCallRec record;
  runFailure::keepNext();
  if (node.setPar || kind == nk::InteractiveRules) {
    showModal(node, *form);
  } else if (!hasRunParameters(node, false)) {
    showModal(node, *form);
    node.setPar = true;  // the node now runs in parameter mode
  } else if (!form->run(false)) {
    record = form->callRecord();
    release(kind, form);
  }
  if (form) record = form->callRecord();
  const int refusal = runRefusal::takeRunRefusal();
  bool answer = refusal != 0 ? runRefusal::tellRefusedRun(node, refusal)
                             : postRunDllProc(node, record, initGS::runResultFilePath());
  if (NodeFlowWindow* flow = node.getPrjFlow()) flow->HasResult(node.key(), node.HasResult(), node.memoN());

  if (kind == nk::WebDiagram && answer && node.getMyResult(1)) takeWebDiagram(node);
  release(kind, form);
  return answer;
}

bool postRunDllProc(qelNode& node, const DllCallRec& record, const std::string& statFile) {
  if (node.capType != nk::WebDiagram && node.capType != nk::InteractiveRules)
    return takeTables(node, record, statFile);
  bool ok = nodeRun::prtErrMsg(node, statFile);
  node.clearParentResultIfNeed();

  if (node.capType == nk::WebDiagram) {
    const std::string text = record.strArg1;
    if (text.empty() || !platform::fileExists(text)) return false;
    auto r = std::make_shared<NodeIOData>();
    r->setTxtPathName(text);
    node.setMyResult(1, r);
    node.pathName = text;
    return ok;
  }
  if (node.capType == nk::InteractiveRules) {
    const std::string qdt = node.myNodeQdtPathName1();
    if (!platform::fileExists(qdt)) return ok;
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(qdt);
    node.setMyResult(1, r);
    return true;
  }
  return ok;
}

bool hasRunParameters(const qelNode& node, bool report) {
  const std::string info = node.getMyInfoFullPath();
  bool has = true;
  if (nk::keepsPreFile(node.capType)) {
    const std::string pre = node.getSysWork() + "/qelNode" + std::to_string(node.key()) + "." +
                            node.myIoMatchInfo->getMyOutputName(1) + ".pre";
    has = platform::fileExists(pre) || platform::fileExists(info);
  } else if (node.isFunction()) {
    has = node.myIoMatchInfo->m_nOutput >= 1 && platform::fileExists(info);
  }
  if (!has && report) nodeservice::prtMessage("アイコン(" + node.captionN() + ")の実行パラメータを設定されていません。");
  return has;
}

bool allHasParameterFile(qelNode& node) {
  bool answer = true;
  switch (nk::paramsOf(node.capType)) {
    case nk::Params::Never:
      return false;
    case nk::Params::OwnOnly:
      return hasRunParameters(node, true);
    case nk::Params::Always:
      return true;
    case nk::Params::FirstParent: {
      qelNode* first = node.getParent(1);
      return first && first->isValid() && allHasParameterFile(*first);
    }
    case nk::Params::ModuleOutput: {
      NodeFlowWindow* sub = node.m_module_project;
      qelNode* out = sub ? sub->getModuleOutputNode() : nullptr;
      answer = out ? allHasParameterFile(*out) : true;
      break;
    }
    case nk::Params::NotChecked:
      break;
    case nk::Params::Own:
      answer = hasRunParameters(node, true);
      break;
  }
  if (!answer) return false;
  for (int i = 1; i <= node.nParent; ++i) {
    qelNode* p = node.getParent(i);
    if (!p || !p->isValid() || p->isData()) continue;
    if (!allHasParameterFile(*p)) return false;
  }
  return true;
}

bool runMethodNode(qelNode& node, int16_t& setParFlg) {
  const int32_t kind = node.capType;
  auto& get = methodRunServices().getNodeForm;
  const bool newInstance = setParFlg > 0 || kind == nk::InteractiveRules || kind == nk::WebDiagram;
  nodedlg::NodeDialog* form = get ? get(kind, newInstance) : nullptr;
  if (!form) return false;
  if (kind == nk::InteractiveRules || kind == nk::WebDiagram) {
    if (auto* withFile = dynamic_cast<ResultFileNodeDialog*>(form))
      withFile->setMyResultFile(node.myNodeTextPathName(node.myIoMatchInfo->getMyOutputName(1)));
  }
  return runDllProc(node, form);
}

void installMethodRoutines() {
  for (const nk::KindInfo& kind : nk::kKinds)
    if (nk::isMethod(kind.code)) runServices().kindRoutines[kind.code] = runMethodNode;
}

}  // namespace methodRun
}  // namespace execution
