#include "execution/DecisionTreeRun.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "execution/AddOnRun.h"
#include "execution/NodeRun.h"
#include "execution/NodeRunConnection.h"
#include "execution/RunRefusal.h"
#include "execution/RunServices.h"
#include "framework/NodeRunEnd.h"
#include "model/CapType.h"
#include "model/DataFormatLink.h"
#include "model/InfoReaderAutomation.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/infoGetMod.h"
#include "model/qelNode.h"
#include "framework/callExe.h"
#include "platform/Encoding.h"
#include "platform/FailureLog.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "system/Module2.h"
#include "system/RunResult.h"
#include "system/StartUpState.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::ObjectPtr;
using automation::Variant;

namespace execution::decisionTree {
namespace {

constexpr const char* kProgId = "treeBench.TreeDesk";
constexpr const char* kServerTitle = "KBX-DLL Run";
constexpr const char* kCaption = "Decision Tree";

using platform::removeQuietly;

void renameWhenMissing(const std::string& from, const std::string& to) {
  if (from == to || !platform::fileExists(from) || platform::fileExists(to)) return;
  std::error_code ec;
  fs::rename(from, to, ec);
}

// A path of this program as it opens it (an old project's Windows form read with slashes).
std::string asLocal(const std::string& p) { return platform::localPath(p); }

// The progress the tree program writes into the status file of the run
// protocol, shown in the progress window.
void showTreeProgress() {
  auto& show = runServices().showRunProgress;
  if (!show) return;
  if (auto text = platform::readFileBytes(initGS::systemTemp + "/qelRunExeStatusFile.txt"))
    if (const float x = callExe::lastStatusItem(*text); x > 0 && x <= 100) show(x);
}


// The columns the tree's parameter file names: its target, then its
// explanatory columns.
std::vector<std::string> settingsColumns(const std::string& par) {
  std::vector<std::string> columns;
  const auto lines = platform::readTextLines(par);
  if (!lines) return columns;
  for (const std::string& line : *lines) {
    const size_t eq = line.find('=');
    const std::string name = line.substr(0, eq), value = eq == std::string::npos ? "" : line.substr(eq + 1);
    if (name == "目的変数" && !value.empty()) columns.push_back(value);
    if (name != "説明変数") continue;
    for (size_t from = 0; from <= value.size();) {
      const size_t comma = std::min(value.find(',', from), value.size());
      if (comma > from) columns.push_back(value.substr(from, comma - from));
      from = comma + 1;
    }
  }
  return columns;
}

// The tree's stored settings are judged as every node's stored parameters
// are: they fit while each column they name (the parameter file's target
// and explanatory columns, the info file's input list with its types) is
// among the input's columns, whatever their order and whatever else the
// input holds.  Settings that no longer fit are dropped and told in one
// line; the tree's window then opens with its defaults.
void dropSettingsThatNoLongerFit(qelNode& node, const std::string& input, const std::string& info,
                                 NodeFlowWindow* flow) {
  const std::string par = node.myNodeParPathName();
  if (!platform::fileExists(par) && !platform::fileExists(info)) return;
  std::string path = input;
  int32_t handle = 0, rows = 0, count = 0;
  std::vector<int16_t> types;
  std::vector<std::string> names;
  // An input that cannot be read is told by the run itself.
  if (!infoGetMod::getTableInfo(nullptr, path, handle, types, rows, count, names, flow)) return;
  std::string why;
  if (platform::fileExists(info)) infoGetMod::checkInfoFileColumns(info, count, names, types, 0, &why);
  for (const std::string& column : settingsColumns(par)) {
    if (!why.empty()) break;
    if (std::find(names.begin(), names.end(), column) == names.end()) why = infoGetMod::missingColumnReason(column);
  }
  if (why.empty()) return;
  removeQuietly(par);
  removeQuietly(info);
  nodeservice::prtMessage(infoGetMod::droppedSettingsLine(node.captionN(), why));
}

// The tree workbench's settings: the system's folders, the node-run server,
// the session and the names of this run.
void giveTreeSettings(const ObjectPtr& obj, qelNode& node, const std::string& work, const std::string& alive) {
  auto let = [&](const char* name, Variant v) { automation::tryPut(obj, name, std::move(v)); };
  let("systemRoot1", initGS::systemUserRoot);
  let("systemCmd1", initGS::systemCmd);
  let("systemIcon1", initGS::systemIcon);
  let("systemTemp1", initGS::systemTemp);
  connection::connectDllRunNode();
  let("dllRunNode1", Variant(modTransDataFormat::dllRunNode()));
  let("isStandAlone1", Variant(Module2::isStandAlone()));
  let("systemDummyData1", initGS::systemUserRoot + "/DummyData");
  let("systemWork1", work);
  let("max_memory_size1", std::to_string(Module1::maxWorkMemory));
  let("srvAnswerMask1", "qelNode" + std::to_string(node.key()) + "*");
  for (const char* session : {"myProcId1", "myClientName1", "srvRootDir1", "srvClientDir1"}) let(session, "");
  let("kbxDllNodeProcessName1", kServerTitle);
  automation::tryCall(obj, "setMyObjName", Args{alive});
  automation::tryCall(obj, "setIsCalledByBatch", Args{Variant(Module1::automationMode), kServerTitle});
  let("mSoapClient1", Variant(ObjectPtr()));
  let("infoObject", Variant(infoReaderAutomation::sharedReaderObject()));
}

// The input data sheet file: the parent's stored table, or its result
// written as a table.
std::string treeInput(qelNode& node, NodeIOData& parentResult, NodeFlowWindow* flow) {
  std::string input = parentResult.storedQdtPathName();
  if (input.empty()) {
    qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
    if (qelNode* p = io.getParent(1); p && p->isValid())
      input = parentResult.getDataAsQdtPath(
          p->myNodeQdtPathName(p->myIoMatchInfo->getMyOutputName(io.getParentOutputNumber(1))), p->getPrjFlow());
  }
  return modTransDataFormat::resolveDataFilePath(input, flow);
}

// The run, and the wait for its end, in the progress window: the bar
// follows the status file the tree program writes; Stop takes the stop
// file away, which ends the run at its next step, and ends the program.
void runTree(const ObjectPtr& obj, long pid, const std::string& alive, const std::string& stopFile, bool& stopped,
             Args runArgs) {
  const auto work = [&] {
    // With stored parameters the tree grows within the call of run; the
    // event loop runs meanwhile, and the timer shows the progress.
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, &showTreeProgress);
    progress.start(100);
    automation::tryCall(obj, "run", runArgs);
    // the marker is asked three times as often as an add-on object (100 ms)
    addOnRun::waitWhile([&] { return !stopped && treeObjIsRunning(obj, alive); },
                        std::max(1, addOnRun::pollInterval() / 3));
  };
  const auto stop = [&] {
    stopped = true;
    removeQuietly(stopFile);
    if (pid > 0) platform::process::stop(pid, std::chrono::milliseconds(1000));
  };
  if (auto& run = runServices().runStoppable)
    run(kCaption, work, stop);
  else
    work();
}

// The results: the tree's table and its model, and the node's result mark.
bool takeTreeResults(qelNode& node, NodeIOData& parentResult, const std::string& qdt, const std::string& model,
                     bool cancelled, NodeFlowWindow* flow) {
  bool answer = false;
  if (platform::fileExists(qdt) && !cancelled) {
    parentResult.setDataSheetP(0);
    node.clearParentResultIfNeed();
    if (platform::fileExists(model)) {
      auto r = std::make_shared<NodeIOData>();
      r->setQdtPathName(qdt);
      node.setMyResult(1, r);
      answer = true;
      nodeRunEnd::step("results-taken");
    }
  }
  // 13. the result mark
  if (flow) flow->HasResult(node.key(), node.HasResult(), node.memoN());
  return answer;
}

}  // namespace

std::string timingLine(double cpuSeconds, double elapsedSeconds) {
  // Whole seconds, never fewer than the processor time took.
  int seconds = static_cast<int>(elapsedSeconds);
  if (cpuSeconds > seconds) seconds = static_cast<int>(cpuSeconds) + 1;
  char text[128];
  std::snprintf(text, sizeof text, "決定木: CPU 時間=%10.6f 秒, 経過時間=%d 秒", cpuSeconds, seconds);
  return text;
}

bool treeObjIsRunning(const ObjectPtr& obj, const std::string& treeObjALiveFile) {
  try {
    // A workbench whose process has ended deletes no marker any more.
    const long pid = automation::serverProcessId(obj);
    if (pid > 0 && !platform::process::isRunning(pid)) return false;
    return platform::fileExists(treeObjALiveFile);
  } catch (...) {
    return false;
  }
}

bool runNewTree(qelNode& node, bool setParFlg) {
  const std::string work = node.getSysWork();
  NodeFlowWindow* flow = node.getPrjFlow();
  // 1. the alive marker the workbench deletes when it ends
  const std::string temp = Module2::getTempFileName();
  const std::string alive = initGS::systemTemp + "/TreeDesk." + fs::path(temp).stem().string();
  removeQuietly(temp);
  std::ofstream(alive, std::ios::binary) << "AA";

  // 2. the former run's answer
  removeQuietly(initGS::runResultFilePath());

  // 3. the input
  std::vector<std::shared_ptr<NodeIOData>> pResult;
  if (!nodeRun::collectParentResult(node, pResult, "kbx", true) || pResult.empty() || !pResult[0]) {
    removeQuietly(alive);
    return false;
  }

  const std::string outName = node.myIoMatchInfo->getMyOutputName(1);
  const std::string B = work + "/qelNode" + std::to_string(node.key()) + "." + outName;
  const std::string info = node.getMyInfoFullPath();
  const std::string model = B + ".mod";
  const std::string qdt = B + ".qdt";

  // 4. the object and its settings
  ObjectPtr obj = automation::createObject(kProgId);
  if (!obj) nodeservice::prtMessage(std::string("決定木ワークベンチ（") + kProgId + "）を起動できませんでした。");
  // The workbench's window is known by the marker's name, so that it can
  // be closed by that title at the end.
  const long serverPid = obj ? automation::serverProcessId(obj) : 0;
  if (serverPid > 0) platform::process::registerWindow(serverPid, fs::path(alive).filename().string());
  nodeRunEnd::programAtWork(serverPid);
  if (obj) giveTreeSettings(obj, node, work, alive);

  // 5. files of older projects
  renameWhenMissing(B + ".pre", info);
  const std::string treeFile = (fs::path(info).parent_path() / (fs::path(info).stem().string() + ".tr1")).string();
  renameWhenMissing(B + ".tr1", treeFile);
  const std::string treeFileReal = modTransDataFormat::resolveDataFilePath(treeFile, flow);
  renameWhenMissing(modTransDataFormat::resolveDataFilePath(B + ".tr1", flow), treeFileReal);

  // 6. the input data sheet file
  const std::string input = treeInput(node, *pResult[0], flow);
  dropSettingsThatNoLongerFit(node, input, info, flow);

  // 7. the workbench works without the node-run server of the workbench
  connection::disconnectDllRunNode();
  const std::string cancelMarker = treeFile + ".isCanceled";
  removeQuietly(cancelMarker);
  removeQuietly(initGS::systemTemp + "/qelRunExeStatusFile.txt");
  // The stop file of the run protocol: the tree program ends its run when
  // it goes.
  const std::string stopFile = initGS::systemTemp + "/qelRuNExeStopFile.txt";
  platform::writeTextLines(stopFile, {"0"});

  // 8. the run, and the wait for its end
  bool stopped = false;
  if (obj)
    runTree(obj, serverPid, alive, stopFile, stopped,
            Args{asLocal(input), int32_t(0), asLocal(node.myNodeParPathName()), asLocal(model), asLocal(info),
                 asLocal(treeFile), asLocal(treeFileReal), Variant(setParFlg)});
  removeQuietly(alive);
  removeQuietly(stopFile);
  // A workbench that ended by itself on an error says so (it ends normally
  // only after the disconnection below; one that Stop ended is told as a
  // forced end).
  bool told = !obj;
  if (const auto code = platform::process::wait(serverPid, std::chrono::milliseconds(0));
      !stopped && code && *code != 0) {
    nodeservice::prtMessage("決定木ワークベンチ（" + std::string(kProgId) + "）がエラーで終了しました（終了コード " +
                            std::to_string(*code) + "）。");
    told = true;
  }

  // 9. the end of the object; the run's result line (a stopped run left
  // none, and is told as a forced end)
  const bool cancelled = platform::fileExists(cancelMarker) || stopped;
  removeQuietly(cancelMarker);
  if (stopped) removeQuietly(initGS::runResultFilePath());
  const int refusal = obj && !cancelled ? initGS::runResultRefusal(initGS::runResultFilePath()) : 0;
  // The growth's processor and elapsed time, as the other runs print them:
  // the workbench program times it from 実行, so the time the parameter
  // window was open does not count.
  if (obj && !cancelled && refusal == 0 && platform::fileExists(qdt) && platform::fileExists(model)) {
    const auto cpu = automation::tryGet(obj, "growthCpuSeconds");
    const auto elapsed = automation::tryGet(obj, "growthSeconds");
    if (cpu && elapsed && cpu->toDouble() >= 0 && elapsed->toDouble() >= 0)
      nodeservice::prtMessage(timingLine(cpu->toDouble(), elapsed->toDouble()));
    else
      platform::logFailure("the decision-tree workbench gave no time of its growth");
  }
  if (refusal != 0) {
    // A write the disk refused is told in the node's one line; what the
    // tree program left of its results is no result.
    told = true;
    removeQuietly(qdt);
    runRefusal::tellRefusedRun(node, refusal);
  } else if (obj) {
    nodeRun::prtErrMsg(node, initGS::runResultFilePath());
  }
  if (obj) automation::tryCall(obj, "disconnect");
  obj.reset();
  connection::closeWindowByTitle(fs::path(alive).filename().string());

  // A run without a result never ends in silence.
  if (!cancelled && !told && (!platform::fileExists(qdt) || !platform::fileExists(model)))
    nodeservice::prtMessage("[" + node.captionN() + "] の実行に失敗しました。");

  return takeTreeResults(node, *pResult[0], qdt, model, cancelled, flow);
}

void install() {
  runServices().kindRoutines[nodekind::DecisionTree] = [](qelNode& node, int16_t& flag) {
    return runNewTree(node, flag > 0);
  };
}

}  // namespace execution::decisionTree
