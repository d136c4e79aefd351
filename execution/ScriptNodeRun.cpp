#include "execution/ScriptNodeRun.h"

#include <filesystem>
#include <memory>

#include "execution/NodeRun.h"
#include "execution/NodeRunConnection.h"
#include "execution/RunServices.h"
#include "execution/SplusNodeRun.h"
#include "execution/modSplus.h"
#include "model/CapType.h"
#include "model/DataFormatLink.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/clsInfoReader.h"
#include "model/infoGetMod.h"
#include "model/qelNode.h"
#include "nodeservers/framework/DllCallRecord.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "shell/Module2.h"
#include "shell/RunResult.h"
#include "shell/SystemParameters.h"
#include "shell/SystemPaths.h"

namespace fs = std::filesystem;

namespace execution::scriptNode {

bool checkSyntax(const ScriptDefinition& def);

namespace {

using nodeservice::prtMessage;
namespace nk = nodekind;

void removeQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

std::string joinComma(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out;
}

std::string runResultFile() { return initGS::systemTemp + "/runDllResult.txt"; }

bool runDll(const std::string& caption) {
  auto& run = runServices().runDll;
  return run && run(DllCallRecord, caption);
}

// A Script run on the input handles (the run takes the sheets over);
// results 1..nOut receive the output sheets.
bool runScriptBody(qelNode& node, const ScriptDefinition& def, const std::string& name,
                   const std::vector<int32_t>& handles, std::vector<std::shared_ptr<NodeIOData>>& results,
                   bool& resultsRemade) {
  const int nIn = static_cast<int>(def.inputs.size());
  const int nOut = static_cast<int>(def.outputs.size());
  // Scripts see the work folder of the outermost project and the node's
  // own file stem.
  NodeFlowWindow* rootFlow = node.get_root_prjFlow();
  connection::setScriptWorkPath(rootFlow ? rootFlow->getWorkPath() : std::string());
  connection::connectDllRunNode();
  connection::setIconNodePathEnv(node.getSysWork() + "/qelNode" + std::to_string(node.key()));
  if (nIn == 0 && !checkSyntax(def)) return false;

  const std::string definition = copyDefinitionWithMemory(node.scriptDefinitionPath());
  if (definition.empty()) return false;
  DllCallRec& rec = DllCallRecord;
  rec = DllCallRec{};
  rec.funName = "script";
  rec.dllPath = initGS::systemCmd + "/ScriptPlug.dll";
  rec.intLen = 3;
  rec.intArgs.assign(4, 0);
  rec.intArgs[0] = 1;
  rec.dblLen = 3;
  rec.dblArgs.assign(4, 0.0);
  rec.lngLen = static_cast<int16_t>(nIn + nOut);
  rec.lngArgs.assign(nIn + nOut + 1, 0);
  for (int i = 0; i < nIn && i < static_cast<int>(handles.size()); ++i) rec.lngArgs[i] = handles[i];
  rec.strArg1 = definition;
  rec.strArg2.clear();
  const bool ran = runDll("スクリプト (" + name + ") 実行");
  removeQuietly(definition);

  results.assign(nOut + 1, nullptr);
  resultsRemade = true;
  if (!ran || !initGS::checkRunResultFile(runResultFile(), "スクリプト", true)) return false;
  for (int j = 1; j <= nOut; ++j) {
    const int32_t handle = j - 1 < static_cast<int>(DllCallRecord.lngArgs.size()) ? DllCallRecord.lngArgs[j - 1] : 0;
    if (handle == 0) {
      platform::msgBox("結果データシートが作成されませんでした。", platform::vbOKOnly);
      return false;
    }
    auto r = std::make_shared<NodeIOData>();
    r->setDataSheetP(handle);
    results[j] = r;
  }
  return true;
}

// The run of the loaded definition on the collected parent results.
bool formRun(qelNode& node, ScriptDefinition& def, const std::string& name,
             const std::vector<std::shared_ptr<NodeIOData>>& pResult,
             std::vector<std::shared_ptr<NodeIOData>>& results, bool& resultsRemade) {
  const qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  if (static_cast<int>(def.inputs.size()) != io.m_nInput) {
    prtMessage("スクリプト(" + name + ")の入力テーブル数と実引数が一致しません。編集で再指定して下さい。");
    return false;
  }
  if (static_cast<int>(def.outputs.size()) != io.m_nOutput) {
    prtMessage("スクリプト(" + name + ")の入力テーブル数と実結果が一致しません。編集で再指定して下さい。");
    return false;
  }
  const std::string path = node.scriptDefinitionPath();
  if (!infoGetMod::isInfoFile(path) && (def.type == kScript || def.type == kRScript)) {
    // A definition of the older layout is saved in the info layout first:
    // the plug-in reads only that.
    if (!writeDefinitionFile(path, def)) return false;
    def.infoLayout = true;
  }
  switch (def.type) {
    case kScript: {
      NodeFlowWindow* flow = node.getPrjFlow();
      std::vector<int32_t> handles;
      for (int i = 0; i < io.m_nInput; ++i) {
        const auto& r = i < static_cast<int>(pResult.size()) ? pResult[i] : nullptr;
        handles.push_back(r ? r->getDataAsDataSheetPointer(flow) : 0);
        if (r) r->setDataSheetP(0);  // the run takes the sheet over
      }
      return runScriptBody(node, def, name, handles, results, resultsRemade);
    }
    case kRScript:
      // The R connector is no automation server of this platform.
      prtMessage("R を起動することができません。");
      return false;
    case kSScript: {
      // Each input becomes the S object named like the input.
      NodeFlowWindow* flow = node.getPrjFlow();
      std::vector<std::string> inS;
      for (int i = 0; i < io.m_nInput; ++i) {
        const std::string& input = def.inputs[i];
        const auto& r = i < static_cast<int>(pResult.size()) ? pResult[i] : nullptr;
        std::string made;
        if (r && modSplus::checkSName(input)) {
          modSplus::removeSObject(input);
          made = r->getDataAsSObjName(input, flow);
        }
        inS.push_back(made);
      }
      for (const auto& r : pResult) {
        if (!r || r->getDataSheetP() == 0) continue;
        modTransDataFormat::deleteDataSheet(r->getDataSheetP());
        r->setDataSheetP(0);
      }
      resultsRemade = true;
      return splusNode::runSScript(name, def.body, def.inputs, inS, def.outputs, results);
    }
    default:
      prtMessage("internal error : NodeSpecDefineForm::formRun()");
      return false;
  }
}

}  // namespace

bool checkSyntax(const ScriptDefinition& def) {
  const int nIn = static_cast<int>(def.inputs.size());
  const int nOut = static_cast<int>(def.outputs.size());
  if (nIn == 0 && nOut == 0) {
    platform::msgBox("入・出力が指定されていないものがエラーです", platform::vbOKOnly);
    return false;
  }
  // The column information of the inputs comes from the parents' info
  // files, which a node run does not hand over.
  if (nIn > 0) {
    platform::msgBox("入力情報ファイルが不足しています", platform::vbOKOnly);
    return false;
  }
  const std::string bodyFile = Module2::getTempFileName();
  if (bodyFile.empty() || !platform::writeFileBytes(bodyFile, def.body)) return false;
  DllCallRec& rec = DllCallRecord;
  rec = DllCallRec{};
  rec.funName = "exprParse";
  rec.dllPath = initGS::systemCmd + "/Norvex.dll";
  rec.intLen = static_cast<int16_t>(nIn + 1);
  rec.intArgs.assign(nIn + 2, 0);
  rec.intArgs[0] = 1;
  rec.dblLen = 1;
  rec.dblArgs.assign(2, 0.0);
  rec.dblArgs[0] = Module1::maxWorkMemory;
  rec.lngLen = static_cast<int16_t>(nIn + nOut + 2);
  rec.lngArgs.assign(nIn + nOut + 3, 0);
  rec.lngArgs[0] = nIn;
  rec.lngArgs[1] = nOut;
  std::vector<std::string> names = def.inputs;
  names.insert(names.end(), def.outputs.begin(), def.outputs.end());
  rec.strArg1 = bodyFile;
  rec.strArg2 = joinComma(names);
  const bool ran = runDll("Syntax Check");
  const bool ok = ran && !DllCallRecord.intArgs.empty() && DllCallRecord.intArgs[0] == 0;
  const std::string answer = bodyFile + ".ans";
  if (!ok) {
    auto lines = platform::readTextLines(answer);
    if (lines && !lines->empty()) prtMessage(lines->front());
  }
  // Both temporary files go whatever the answer.
  removeQuietly(bodyFile);
  removeQuietly(answer);
  return ok;
}

ScriptEditorHooks& scriptEditorHooks() {
  static ScriptEditorHooks hooks;
  return hooks;
}

bool runScriptNode(qelNode& node, int16_t& /*setParFlg*/) {
  const bool sScript = node.capType == nk::SScript;
  if (sScript && !modSplus::splusIsAlive()) {
    prtMessage(splusNode::kNoSplus);
    return false;
  }
  connection::connectDllRunNode();
  modSplus::captureSError(node.name, true);
  std::vector<std::shared_ptr<NodeIOData>> pResult;
  if (!nodeRun::collectParentResult(node, pResult, node.capType == nk::Script ? "kbx" : "all", true)) return false;
  auto def = readDefinitionFile(node.scriptDefinitionPath());
  if (!def) return false;
  const std::string name = node.isValid() ? node.captionN() : def->name;

  prtMessage("スクリプト(" + name + ")が開始...");
  std::vector<std::shared_ptr<NodeIOData>> results;
  bool remade = false;
  bool ok = formRun(node, *def, name, pResult, results, remade);
  prtMessage("スクリプト(" + name + ")の実行が終了しました。");

  const qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  NodeFlowWindow* flow = node.getPrjFlow();
  if (remade) {
    // A failed run keeps none of the sheets it made: a node with only some
    // of its outputs would count as run.
    for (int j = 1; j <= io.m_nOutput; ++j)
      node.setMyResult(j, ok && j < static_cast<int>(results.size()) ? results[j] : nullptr);
  }
  if (ok && sScript && !splusNode::saveSScriptOutputs(node)) {
    ok = false;
  } else if (ok && node.saveResultToQdt && !sScript) {
    for (int j = 1; j <= io.m_nOutput; ++j)
      if (auto r = node.getMyResult(j)) r->getDataAsQdtPath(node.myNodeQdtPathName(io.getMyOutputName(j)), flow);
  }
  if (ok && sScript && !node.saveResultToQdt) {
    for (int j = 1; j <= io.m_nOutput; ++j) {
      if (auto r = node.getMyResult(j)) {
        r->setTxtPathName("");
        r->setQdtPathName("");
      }
    }
  }
  // The parents' sheets were taken over by the run.
  for (int i = 1; i <= io.m_nInput; ++i) {
    qelNode* p = io.getParent(i);
    if (!p || !p->isValid()) continue;
    if (!p->saveResultToQdt) p->funForgetMyResult(false);
    p->deleteResultDataSheetPointer();
  }
  node.clearParentResultIfNeed();
  if (flow) flow->HasResult(node.key(), node.HasResult(), node.memoN());
  return ok;
}

void install() {
  // A script node takes its input and output names from its definition.
  auto& load = nodeServices().loadScriptDefinition;
  if (!load) {
    load = [](qelNode&, const std::string& defPath, std::vector<std::string>& inputs,
              std::vector<std::string>& outputs) {
      auto def = readDefinitionFile(defPath);
      if (!def) return false;
      inputs = def->inputs;
      outputs = def->outputs;
      return true;
    };
  }
  auto& routines = runServices().kindRoutines;
  routines[nk::Script] = runScriptNode;
  routines[nk::SScript] = runScriptNode;
  routines[nk::RScript] = runScriptNode;
}

}  // namespace execution::scriptNode
