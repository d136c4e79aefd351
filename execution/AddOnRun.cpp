#include "execution/AddOnRun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "execution/NodeRun.h"
#include "execution/NodeRunConnection.h"
#include "execution/RunRefusal.h"
#include "execution/RunServices.h"
#include "framework/NodeRunEnd.h"
#include "model/AddOnActiveX.h"
#include "model/CapType.h"
#include "model/DataFormatLink.h"
#include "model/InfoReaderAutomation.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/WorkCopy.h"
#include "model/qelNode.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "system/Module2.h"
#include "system/StartUpState.h"
#include "system/SystemParameters.h"
#include "platform/FileNames.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::ObjectPtr;
using automation::Variant;

namespace execution::addOnRun {
namespace {

using nodeservice::prtMessage;

int g_pollMs = 300;
// Nodes whose add-on object is at work (a second run of one answers false).
std::set<const qelNode*> g_running;
// The object views handed to nodes: a view is open while the node still
// holds it (the node drops it when it releases its view).
std::map<const qelNode*, std::weak_ptr<AddOnObject>> g_views;

const char* kServerTitle = "KBX-DLL Run";
// How long an add-on's server may take to end on a Stop before it is killed.
constexpr std::chrono::milliseconds kServerEndWait{2000};

// A path of this program as it opens it (an old project's Windows form read with slashes).
std::string asLocal(const std::string& p) { return platform::localPath(p); }

Variant nothing() { return Variant(ObjectPtr()); }



template <class F, class... A>
void callIf(const F& f, A&&... a) {
  if (f) f(std::forward<A>(a)...);
}

void showMainWindow() {
  auto& s = runServices();
  if (Module1::automationMode) return;
  callIf(s.setMainWindowShown, true);
  callIf(s.focusMainWindow);
}

// The parent's info file of the output bound to input i (a module parent:
// its sub-project's module-output node's).
std::string parentInfoFile(qelNode& node, int i) {
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  qelNode* p = io.getParent(i);
  if (!p || !p->isValid()) return "";
  if (p->capType == nodekind::Module && p->m_module_project) {
    if (qelNode* out = p->m_module_project->getModuleOutputNode())
      return out->myNodeInfoPathName(p->myIoMatchInfo->getMyOutputName(io.getParentOutputNumber(i)));
  }
  return p->getMyInfoFullPath();
}

// The node's own output data files, resolved.
std::string ownOutputPath(qelNode& node, int j) {
  return asLocal(modTransDataFormat::resolveDataFilePath(
      node.myNodeQdtPathName(node.myIoMatchInfo->getMyOutputName(j)), node.getPrjFlow()));
}

// Input i's data file and handle from the parents' results; false after the
// message when it has none.
bool inputOf(qelNode& node, int i, const std::shared_ptr<NodeIOData>& r, std::string& path, int32_t& handle) {
  NodeFlowWindow* flow = node.getPrjFlow();
  path.clear();
  handle = 0;
  if (!r) {
    prtMessage("処理（ " + node.captionN() + " ）のパラメータ初期設定が失敗しました");
    return false;
  }
  if (r->isOtherDataType()) {
    path = r->getOtherPathName();
    return true;
  }
  handle = r->getDataSheetP();
  path = r->storedQdtPathName();
  if (path.empty()) {
    qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
    if (qelNode* p = io.getParent(i); p && p->isValid()) {
      const std::string own = p->myNodeQdtPathName(p->myIoMatchInfo->getMyOutputName(io.getParentOutputNumber(i)));
      int refusal = 0;
      path = handle != 0 ? modTransDataFormat::resolveDataFilePath(own, p->getPrjFlow())
                         : r->getDataAsQdtPath(own, p->getPrjFlow(), &refusal);
      // A table the disk refused is told by the node and the reason.
      if (refusal != 0) return runRefusal::tellRefusedRun(node, refusal);
    }
    if (path.empty()) {
      prtMessage("処理（ " + node.captionN() + " ）のパラメータ初期設定が失敗しました");
      return false;
    }
  } else if (handle == 0) {
    path = modTransDataFormat::resolveDataFilePath(path, flow);
  }
  path = asLocal(path);
  return true;
}

// Captions of the inputs: a parent feeding several inputs is told apart by
// its output name.
std::vector<std::string> inputCaptions(qelNode& node) {
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  std::vector<std::string> out;
  for (int i = 1; i <= io.m_nInput; ++i) {
    qelNode* p = io.getParent(i);
    std::string caption = p ? p->captionN() : std::string();
    bool shared = false;
    for (int j = 1; j <= io.m_nInput; ++j)
      if (j != i && io.getParent(j) == p && p) shared = true;
    if (shared) caption += "." + p->myIoMatchInfo->getMyOutputName(io.getParentOutputNumber(i));
    out.push_back(caption);
  }
  out.emplace_back();
  return out;
}

// The arrays of loadObject for a run.
bool buildArrays(qelNode& node, const std::vector<std::shared_ptr<NodeIOData>>& pResult, LoadObjectArrays& a) {
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  const int nIn = io.m_nInput, nOut = io.m_nOutput;
  a.inputFile.assign(nOut + 3 * nIn + 2, "");
  a.inputDsp.assign(nIn + nOut + 2, 0);
  a.outputFile.assign(nOut + 3, "");
  a.outputDsp.assign(nOut + 2, 0);
  for (int i = 1; i <= nIn; ++i) {
    const auto r = i - 1 < static_cast<int>(pResult.size()) ? pResult[i - 1] : nullptr;
    if (!inputOf(node, i, r, a.inputFile[i - 1], a.inputDsp[i - 1])) return false;
  }
  for (int j = 1; j <= nOut; ++j) {
    a.inputFile[nIn + j - 1] = ownOutputPath(node, j);
    a.outputFile[j - 1] = ownOutputPath(node, j);
  }
  for (int i = 1; i <= nIn; ++i) {
    a.inputFile[nIn + nOut + i - 1] = asLocal(parentInfoFile(node, i));
    qelNode* p = io.getParent(i);
    a.inputFile[2 * nIn + nOut + i - 1] = std::to_string(p ? p->capType : 0);
  }
  a.inputFile[3 * nIn + nOut] = node.captionN();
  a.outputFile[nOut] = asLocal(node.pathName);
  a.inputCaptions = inputCaptions(node);
  return true;
}

// The settings every add-on object is handed before loadObject.
void handSettings(const ObjectPtr& obj, qelNode& node, const Variant& captions, int32_t nCaptions) {
  automation::tryPut(obj, "dllRunNode", Variant(modTransDataFormat::dllRunNode()));
  automation::tryCall(obj, "setExternalEditor", Args{Module1::externalEditorPath});
  automation::tryCall(obj, "setIsCalledByBatch", Args{Variant(Module1::automationMode), kServerTitle});
  automation::tryCall(obj, "setShowMeTopMostDefault", Args{Variant(Module1::dataViewOnTop != 0)});
  automation::tryPut(obj, "infoObject", Variant(infoReaderAutomation::sharedReaderObject()));
  automation::tryCall(obj, "setInputCaptionName", Args{nCaptions, captions});
  automation::tryCall(obj, "setMsgWindow", Args{messageWindowArgument()});
  automation::tryCall(obj, "setIsStandAlone", Args{Variant(Module2::isStandAlone())});
  (void)node;
}

// Output j's result when the object left no data sheet: the node's data
// file, else the first file named after it of a usable extension.
bool takeFileResult(qelNode& node, int j, NodeIOData& r) {
  const std::string qdt = node.myNodeQdtPathName(node.myIoMatchInfo->getMyOutputName(j));
  if (platform::fileExists(qdt)) r.setQdtPathName(qdt);
  const fs::path q(qdt);
  const std::string head = q.stem().string() + ".";
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(q.parent_path(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind(head, 0) == 0 && it->is_regular_file(ec)) found.push_back(it->path());
  std::sort(found.begin(), found.end());
  static const std::set<std::string> skipped = {"ifo", "ifoscript", "modlist", "mod", "pre", "actinfo", "modtype"};
  for (const fs::path& f : found) {
    const std::string ext = platform::lowerExtension(f.string());
    if (ext == "csv" || ext == "txt") {
      r.setTxtPathName(f.string());
      return true;
    }
    if (ext == "qdt") {
      r.setQdtPathName(f.string());
      return true;
    }
    if (!skipped.count(ext)) {
      r.setOtherPathName(f.string());
      return true;
    }
  }
  return false;
}


}  // namespace

std::vector<std::string> firstTexts(const Variant& array, long n) {
  std::vector<std::string> out;
  if (!array.isArray()) return out;
  const auto& items = array.array().items;
  for (long i = 0; i < n && i < static_cast<long>(items.size()); ++i) out.push_back(items[i].toString());
  return out;
}

bool answeredTrue(const std::optional<Variant>& answer) {
  if (!answer) return false;
  try {
    return answer->toBool();
  } catch (...) {
    return false;
  }
}

Variant messageWindowArgument() {
  auto& f = addon::links().messageWindow;
  return f ? Variant(f()) : nothing();
}

bool hasViewObject(const qelNode& node) {
  auto it = g_views.find(&node);
  if (it == g_views.end()) return false;
  if (!it->second.expired()) return true;
  g_views.erase(it);
  return false;
}

void setPollInterval(int milliseconds) { g_pollMs = std::max(1, milliseconds); }
int pollInterval() { return g_pollMs; }

void waitWhile(const std::function<bool()>& still, int milliseconds) {
  while (still()) {
    nodeRunEnd::step("program-at-work");
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

bool objIsRunning(const ObjectPtr& obj) {
  // An object whose process has ended is not running, whatever it said last.
  const long pid = automation::serverProcessId(obj);
  if (pid > 0 && !platform::process::isRunning(pid)) return false;
  return answeredTrue(automation::tryCall(obj, "isRunning"));
}
bool activeXHasChanged(const ObjectPtr& obj) { return answeredTrue(automation::tryCall(obj, "hasChanged")); }

namespace {

// The output names the object changed in its window, taken as the node's
// outputs; its children are matched to them again where the object says so.
void takeOutputNames(const ObjectPtr& obj, qelNode& node) {
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  Args info{int32_t(0), Variant(), Variant(false)};
  if (answeredTrue(automation::tryCall(obj, "getOutputInfo", info))) {
    bool changed = false;
    std::vector<std::string> names;
    try {
      changed = info.positional[2].toBool();
      names = firstTexts(info.positional[1], info.positional[0].toLong());
    } catch (...) {
      changed = false;
    }
    if (changed && static_cast<int>(names.size()) == io.m_nOutput) {
      bool same = true;
      for (int j = 1; j <= io.m_nOutput; ++j)
        if (names[j - 1] != io.getMyOutputName(j)) same = false;
      if (same) changed = false;
    }
    if (changed) {
      io.setIOInfoOutput(names);
      if (answeredTrue(automation::tryCall(obj, "outputFormatChanged"))) node.tryChildrenAutoNodeIOMatch();
    }
  }
}

// The object's results taken as the node's: `ok` once the object answered
// them, `refusal` the errno of a result table the disk refused.  False when
// a result the object left in a file cannot be taken.
bool takeResults(const ObjectPtr& obj, qelNode& node, bool& ok, int& refusal) {
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  NodeFlowWindow* flow = node.getPrjFlow();
  const int outputs = io.m_nOutput;
  Args res{Variant(automation::makeArray(std::vector<int32_t>(outputs + 2, 0)))};
  if (answeredTrue(automation::tryCall(obj, "getResult", res))) {
    std::vector<int32_t> handles(outputs + 2, 0);
    if (res.positional[0].isArray()) {
      const auto& items = res.positional[0].array().items;
      for (size_t i = 0; i < items.size() && i < handles.size(); ++i) {
        try {
          handles[i] = items[i].toLong();
        } catch (...) {
          platform::logCaught("reading an add-on window handle; it stays 0");
        }
      }
    }
    node.redimMyResult();
    ok = true;
    for (int j = 1; j <= outputs; ++j) {
      auto r = std::make_shared<NodeIOData>();
      r->setDataSheetP(handles[j - 1]);
      if (handles[j - 1] != 0) {
        if (refusal == 0) r->getDataAsQdtPath(node.myNodeQdtPathName(io.getMyOutputName(j)), flow, &refusal);
      } else if (!takeFileResult(node, j, *r)) {
        return false;
      }
      node.setMyResult(j, r);
    }
  }
  return true;
}

}  // namespace

bool runAddOnActiveX(qelNode& node, bool setParFlg, bool doView) {
  if (g_running.count(&node)) return false;
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  NodeFlowWindow* flow = node.getPrjFlow();
  if (doView) {
    for (int i = 1; i <= io.m_nInput; ++i) {
      qelNode* p = io.getParent(i);
      if (!p || !p->isValid() || !p->HasResult()) {
        prtMessage("オブジェクトビュー：親アイコンの結果を取得できませんでした");
        return false;
      }
    }
  }
  // A data parent's file is imported into a data sheet by the node-run
  // server while the parents' results are collected: it is connected first.
  connection::connectDllRunNode();
  std::vector<std::shared_ptr<NodeIOData>> pResult;
  if (!nodeRun::collectParentResult(node, pResult, "all", true)) return false;
  LoadObjectArrays a;
  if (!buildArrays(node, pResult, a)) return false;

  ObjectPtr obj = automation::createObject(io.activeX_objectName);
  if (!obj) {
    prtMessage("Add-On Object（ \"" + io.activeX_objectName + "\" ）が見つかりません");
    return false;
  }
  BusyMark slot(g_running, &node);
  const ObjectPtr serverBefore = modTransDataFormat::dllRunNode();
  handSettings(obj, node, Variant(automation::makeArray(a.inputCaptions)), io.m_nInput);

  const int nIn = io.m_nInput, nOut = io.m_nOutput;
  const auto loaded = automation::tryCall(
      obj, "loadObject",
      Args{addon::propertyFilePath(), int32_t(nIn), Variant(automation::makeArray(a.inputFile)),
           Variant(automation::makeArray(a.inputDsp)), int32_t(nOut), Variant(automation::makeArray(a.outputFile)),
           Variant(automation::makeArray(a.outputDsp)), asLocal(node.getMyInfoFullPath())});
  if (!answeredTrue(loaded)) {
    prtMessage("「" + node.captionN() + "」のパラメータ初期設定が失敗しました");
    // The optimisation objects load nothing without the node's info file.
    if (node.isZeltoIcon()) reportMissingInfoFile(node);
    automation::tryCall(obj, "disconnection");
    return false;
  }

  if (doView) {
    if (!hasViewObject(node)) {
      automation::tryGet(obj, "myHwnd");
      automation::tryCall(obj, "View", Args{nothing(), int32_t(node.key())});
      auto view = std::make_shared<addon::AutomationAddOn>(obj);
      g_views[&node] = view;
      node.setViewObject(view);
    } else {
      automation::tryCall(obj, "disconnection");
    }
    return true;
  }

  // Without settings (or asked for them) the object shows its window, whose
  // OK runs it; otherwise it runs at once.
  const bool shown = !platform::fileExists(node.getMyInfoFullPath()) || setParFlg;
  // A parent's run as a step of its child's tells neither start nor end:
  // the child's lines tell the one run the user asked for.
  const bool toldAlone = !execution::nodeRun::runsForAChild();
  if (!shown) {
    if (toldAlone) prtMessage("「" + node.captionN() + "」の実行が開始......");
  } else {
    if (node.capType == nodekind::AddOn64) callIf(runServices().setMainWindowShown, false);
    automation::tryGet(obj, "myHwnd");
  }
  // The object's run, and the wait while it reports itself running, under
  // the progress window: its Stop (and the workbench's end, through it)
  // ends the object's server, which ends the run there.
  std::optional<Variant> ran;
  bool stopped = false;
  const long serverPid = automation::serverProcessId(obj);
  nodeRunEnd::programAtWork(serverPid);
  const auto work = [&] {
    if (shown) automation::tryCall(obj, "Show");
    else ran = automation::tryCall(obj, "run");
    waitWhile([&] { return !stopped && objIsRunning(obj); }, g_pollMs);
  };
  const auto stop = [&] {
    stopped = true;
    if (serverPid > 0) platform::process::stop(serverPid, kServerEndWait);
  };
  if (auto& stoppable = runServices().runStoppable)
    stoppable(node.captionN(), work, stop);
  else
    work();
  const auto endWithout = [&](const std::string& line) {
    prtMessage(line);
    automation::tryCall(obj, "disconnection");
    showMainWindow();
    if (modTransDataFormat::dllRunNode() != serverBefore) connection::disconnectDllRunNode();
    return false;
  };
  if (stopped) {
    // What an object ended in the middle of its run left is no result.
    node.funForgetResult(false, false);
    if (flow) flow->HasResult(node.key(), node.HasResult(), node.memoN());
    return endWithout("「" + node.captionN() + "」の実行が中止されました。");
  }
  // An object that says its run failed ends the run as a failure; an object
  // whose run answers nothing is taken at its results.
  if (ran && ran->type() == automation::VarType::Bool && !ran->toBool())
    return endWithout("[" + node.captionN() + "] の実行に失敗しました。");
  if (!shown && toldAlone) prtMessage("「" + node.captionN() + "」の実行が終了しました。");

  takeOutputNames(obj, node);

  const int outputs = io.m_nOutput;
  int refusal = 0;  // the errno of a result table the disk refused
  bool ok = false;
  if (!takeResults(obj, node, ok, refusal)) {
    automation::tryCall(obj, "disconnection");
    showMainWindow();
    if (!pResult.empty() && pResult[0]) pResult[0]->setDataSheetP(0);
    node.funForgetResult(false, false);
    return false;
  }

  automation::tryCall(obj, "disconnection");
  showMainWindow();
  if (refusal != 0) ok = runRefusal::dropRefusedResults(node, refusal);  // while the server holds the sheets
  if (modTransDataFormat::dllRunNode() != serverBefore) connection::disconnectDllRunNode();
  bool answer = ok && (outputs == 0 || node.HasResult());
  // A run made in the object's window (its settings' OK) is told as its end.
  if (shown && answer && toldAlone) prtMessage("「" + node.captionN() + "」の実行が終了しました。");
  if (flow) flow->HasResult(node.key(), node.HasResult(), node.memoN());
  node.clearParentResultIfNeed();
  return answer;
}

bool addOnActiveXLoadObjInfos(qelNode& node, int32_t& nInputFile, std::vector<std::string>& inputFile,
                              std::vector<int32_t>& inputDsp, int32_t& nOutputFile,
                              std::vector<std::string>& outputFile, std::vector<int32_t>& outputDsp,
                              std::string& infofile, bool setFromParentResults,
                              const std::vector<std::shared_ptr<NodeIOData>>& pResult) {
  // The object may write the outputs handed to it, a run or not: they are
  // the work folder's.
  if (!workcopy::takeSavedDataIntoWork(node)) return false;
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  const int nIn = io.m_nInput, nOut = io.m_nOutput;
  nInputFile = nIn;
  nOutputFile = nOut;
  inputFile.assign(nOut + 3 * nIn + 2, "");
  inputDsp.assign(nIn + nOut + 2, 0);
  outputFile.assign(nOut + 3, "");
  outputDsp.assign(nOut + 2, 0);
  if (setFromParentResults) {
    for (int i = 1; i <= nIn; ++i) {
      const auto r = i - 1 < static_cast<int>(pResult.size()) ? pResult[i - 1] : nullptr;
      if (!inputOf(node, i, r, inputFile[i - 1], inputDsp[i - 1])) return false;
    }
  }
  for (int j = 1; j <= nOut; ++j) {
    inputFile[nIn + j - 1] = ownOutputPath(node, j);
    outputFile[j - 1] = ownOutputPath(node, j);
  }
  infofile = node.getMyInfoFullPath();
  return true;
}

void checkHasChangedForAddOnActiveX(qelNode& node) {
  if (node.isZeltoIcon()) {
    ObjectPtr obj = automation::createObject(node.myIoMatchInfo->activeX_objectName);
    if (obj) {
      const std::vector<std::string> empty(8);
      const std::vector<int32_t> zeros(3, 0);
      const auto loaded = automation::tryCall(
          obj, "loadObject",
          Args{addon::propertyFilePath(), int32_t(1), Variant(automation::makeArray(empty)),
               Variant(automation::makeArray(zeros)), int32_t(1), Variant(automation::makeArray(empty)),
               Variant(automation::makeArray(zeros)), asLocal(node.getMyInfoFullPath())});
      if (answeredTrue(loaded) && activeXHasChanged(obj)) node.funForgetResult(false, false);
      automation::tryCall(obj, "disconnection");
    }
  }
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  std::set<qelNode*> seen;
  for (int i = 1; i <= io.m_nInput; ++i) {
    qelNode* p = io.getParent(i);
    if (!p || !p->isValid() || !seen.insert(p).second) continue;
    try {
      checkHasChangedForAddOnActiveX(*p);
    } catch (...) {
      platform::logCaught("checking an add-on node for changes");
    }
  }
}

void activeXInitMakeInfoFile(qelNode& node) {
  ObjectPtr obj = automation::createObject(node.myIoMatchInfo->activeX_objectName);
  if (!obj) return;
  connection::connectDllRunNode();
  automation::tryCall(obj, "activeXInitMakeInfoFile",
                      Args{addon::propertyFilePath(), Variant(modTransDataFormat::dllRunNode()),
                           asLocal(node.getMyInfoFullPath()), asLocal(node.pathName)});
  automation::tryCall(obj, "disconnection");
}

bool hasInfoFile(const qelNode& node) {
  const fs::path own(node.getMyInfoFullPath());
  std::error_code ec;
  if (fs::exists(own, ec)) return true;
  const std::string head = "qelNode" + std::to_string(node.key()) + ".";
  for (fs::directory_iterator it(own.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > head.size() + 4 && name.rfind(head, 0) == 0 && it->path().extension() == ".ifo") return true;
  }
  return false;
}

bool reportMissingInfoFile(const qelNode& node) {
  if (hasInfoFile(node)) return false;
  prtMessage("「" + node.captionN() + "」の情報ファイル（" + node.getMyInfoFullPath() + "）が存在しません");
  // A model or model-data node gets its file only from a dropped file: the
  // line names that way.
  const std::string& id = node.myIoMatchInfo->activeX_objectName;
  if (id == "ZeltoSbm.clsStart")
    prtMessage("Sabrelモデルファイル（.sbm）をプロジェクトにドロップすると、そのモデルのアイコンができます");
  else if (id == "ZeltoDat.clsStart")
    prtMessage("Sabrelデータファイル（.dat）をプロジェクトにドロップして「Sabrelデータ」を選ぶと、そのデータのアイコンができます");
  return true;
}

bool additionalMenu(qelNode& node, int32_t& nMenuList, std::vector<std::string>& menuList, bool& hasViewer,
                    bool& enableSeted, std::vector<bool>& enableMenuButton) {
  hasViewer = false;
  enableSeted = false;
  ObjectPtr obj = automation::createObject(node.myIoMatchInfo->activeX_objectName);
  if (!obj) return false;
  Args menu{int32_t(0), Variant()};
  const bool answer = answeredTrue(automation::tryCall(obj, "getPopupMenu", menu));
  try {
    nMenuList = menu.positional[0].toLong();
    menuList = firstTexts(menu.positional[1], nMenuList);
  } catch (...) {
    platform::logCaught("reading the add-on menu list; the node has no menu");
  }
  hasViewer = answeredTrue(automation::tryCall(obj, "hasViewer"));
  Args flags{Variant(automation::makeArray(std::vector<int16_t>(3, 0)))};
  if (automation::tryCall(obj, "getMenuIconEnable", flags)) {
    enableSeted = true;
    enableMenuButton.clear();
    if (flags.positional[0].isArray())
      for (const Variant& v : flags.positional[0].array().items) {
        try {
          enableMenuButton.push_back(v.toBool());
        } catch (...) {
          enableMenuButton.push_back(false);
        }
      }
  }
  automation::tryCall(obj, "disconnection");
  return answer;
}

void install() {
  auto& s = runServices();
  for (int32_t kind : {nodekind::AddOn64, nodekind::AddOn65})
    s.kindRoutines[kind] = [](qelNode& node, int16_t& flag) { return runAddOnActiveX(node, flag > 0, false); };
  s.checkHasChangedForAddOnActiveX = [](qelNode& node) {
    try {
      checkHasChangedForAddOnActiveX(node);
    } catch (...) {
      platform::logCaught("checking an add-on node for changes");
    }
  };
}

}  // namespace execution::addOnRun
