// The run of a script definition held by the script editor, the Script run
// through the script plug-in and the syntax check through the script engine.
#include "execution/ScriptRuns.h"

#include <algorithm>
#include <filesystem>

#include "execution/NodeRunConnection.h"
#include "execution/ResultSave.h"
#include "execution/RunRefusal.h"
#include "execution/RunServices.h"
#include "execution/ScriptRunParts.h"
#include "execution/SplusNodeRun.h"
#include "execution/modClient.h"
#include "execution/modSplus.h"
#include "model/CapType.h"
#include "model/DataFormatLink.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/infoGetMod.h"
#include "model/qelNode.h"
#include "framework/DllCallRecord.h"
#include "framework/RunFailure.h"
#include "platform/Encoding.h"
#include "platform/FailureLog.h"
#include "platform/FileWrite.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "system/Module2.h"
#include "system/RunResult.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace execution::scriptNode {

namespace {

using nodeservice::prtMessage;
using parts::removeQuietly;

std::string joinComma(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out;
}

bool runDll(DllCallRec& rec, const std::string& caption) {
  auto& run = runServices().runDll;
  return run && run(rec, caption);
}

// The definition file a run reads: the target node's own, else the one the
// editor read.
std::string definitionFile(const ScriptEditorState& state) {
  return state.targetNode ? state.targetNode->scriptDefinitionPath() : state.definitionPath;
}

// The column facts of one parent output, from its info file.
struct ParentOutputInfo {
  int32_t columns = 0;
  std::vector<int16_t> types;
  std::string names;  // joined by ","
};

// Line 1 a count k, k lines skipped, the column count c, then c lines of
// "name,type".  False after its message box.
bool readParentOutputInfo(const std::string& path, ParentOutputInfo& info) {
  const auto badFormat = [&] {
    platform::msgBox("情報ファイル " + path + " のフォーマットが正しくありません。", platform::vbOKOnly);
    return false;
  };
  auto lines = platform::readTextLines(path);
  if (!lines) return badFormat();
  try {
    size_t at = 0;
    const auto next = [&]() -> const std::string& {
      if (at >= lines->size()) throw std::out_of_range("info file");
      return (*lines)[at++];
    };
    const long skipped = std::stol(next());
    for (long i = 0; i < skipped; ++i) next();
    const long columns = std::stol(next());
    if (columns <= 0) {
      platform::msgBox("情報ファイル " + path + " の列数が０となっています。", platform::vbOKOnly);
      return false;
    }
    info = ParentOutputInfo{};
    info.columns = static_cast<int32_t>(columns);
    std::vector<std::string> names;
    for (long c = 0; c < columns; ++c) {
      const std::string& line = next();
      const size_t comma = line.find(',');
      if (comma == std::string::npos) return badFormat();
      names.push_back(line.substr(0, comma));
      info.types.push_back(static_cast<int16_t>(std::stoi(line.substr(comma + 1))));
    }
    info.names = joinComma(names);
    return true;
  } catch (const std::exception&) {
    return badFormat();
  }
}

// Frees the data-store handles of the parents' results after an S-Script or
// R-Script run, when the node-run server is connected.
void freeParentHandles(std::vector<std::shared_ptr<NodeIOData>>& parentResult) {
  if (!modTransDataFormat::dllRunNode()) return;
  for (const auto& r : parentResult) {
    if (!r) continue;
    if (const int32_t handle = r->getDataSheetP()) modTransDataFormat::deleteDataSheet(handle);
    r->setDataSheetP(0);
  }
}

bool runSScriptOf(const ScriptEditorState& state, std::vector<std::shared_ptr<NodeIOData>>& parentResult,
                  std::vector<std::shared_ptr<NodeIOData>>& myResult) {
  NodeFlowWindow* flow = state.targetNode ? state.targetNode->getPrjFlow() : nullptr;
  std::vector<std::string> inS;
  for (size_t i = 0; i < state.inputs.size(); ++i) {
    const std::string& input = state.inputs[i];
    std::string made;
    // Only a syntactic S name enters an S command.
    if (parentResult[i] && modSplus::checkSName(input)) {
      modSplus::removeSObject(input);
      made = parentResult[i]->getDataAsSObjName(input, flow);
    }
    inS.push_back(made);
  }
  const bool ok = splusNode::runSScript(state.name, state.body, state.inputs, inS, state.outputs, myResult);
  freeParentHandles(parentResult);
  return ok;
}

bool runRScriptOf(const ScriptEditorState& state, std::vector<std::shared_ptr<NodeIOData>>& parentResult,
                  std::vector<std::shared_ptr<NodeIOData>>& myResult) {
  NodeFlowWindow* flow = state.targetNode ? state.targetNode->getPrjFlow() : nullptr;
  parts::prepareR();  // R boots while the inputs are written
  std::vector<std::string> textPaths, columnPaths, temps;
  std::vector<std::vector<int16_t>> columnTypes;
  for (const auto& r : parentResult) {
    const std::string temp = Module2::getTempFileName();
    if (!temp.empty()) temps.push_back(temp);
    std::string written, columns;
    std::vector<int16_t> types;
    if (r && !temp.empty()) {
      const bool text = platform::fileExists(r->getTxtPathName());
      const int32_t handle = text ? 0 : r->getDataAsDataSheetPointer(flow);
      std::string path;
      int32_t infoHandle = 0, nRows = 0, nCols = 0;
      std::vector<std::string> names;
      // The server's lists run 0..nCols: the last item is no column.
      if (infoGetMod::getTableInfo(r.get(), path, infoHandle, types, nRows, nCols, names, flow) && nCols >= 0 &&
          types.size() >= static_cast<size_t>(nCols))
        types.resize(nCols);
      else
        types.clear();
      const bool typed = !types.empty() && std::all_of(types.begin(), types.end(),
                                                      [](int16_t t) { return t >= 1 && t <= 3; });
      // A text result as it is.  A data sheet of known column types goes as
      // its title row and its cells in binary, which R reads with readBin:
      // every double bit for bit and no number parsed.  Else through the
      // data store's text writer: a title row, then the rows,
      // comma-separated, texts quoted where they need it, reals in C's
      // hexadecimal form ("%a", not the user's print setting): R reads that
      // exactly, while its decimal reader misses the nearest double of some
      // 17-digit texts.
      if (text) {
        written = r->getTxtPathName();
      } else if (handle != 0) {
        const std::string binary = typed ? Module2::getTempFileName() : std::string();
        if (!binary.empty()) temps.push_back(binary);
        if (!binary.empty() && modTransDataFormat::writeDsToColumnFiles(handle, temp, binary))
          written = temp, columns = binary;
        else if (modTransDataFormat::writeDsToTextFile(handle, temp, "%a"))
          written = temp;
      }
    }
    textPaths.push_back(written);
    columnPaths.push_back(columns);
    columnTypes.push_back(std::move(types));
  }
  const bool ok = parts::runRScript(state, textPaths, columnPaths, columnTypes, myResult);
  // The temporary tables are the run's own; a result's own text file stays.
  for (const std::string& t : temps) parts::removeQuietly(t);
  freeParentHandles(parentResult);
  return ok;
}

// A work file of the run the disk refused: told once, by the node (or the
// script's name) and the reason, never by the file.
bool tellRefusedWorkFile(const ScriptEditorState& state, const std::string& file, int error) {
  if (!file.empty()) platform::removeFailedWrite(file);
  const std::string detail = file.empty() ? "" : platform::writeFailureText(file, error);
  if (state.targetNode) return runRefusal::tellRefusedRun(*state.targetNode, error, detail);
  platform::logFailure("a script run met a refused write: " + detail);
  prtMessage(runRefusal::refusalLine(state.name, error));
  return false;
}

}  // namespace

bool formRun(const ScriptEditorState& state, std::vector<std::shared_ptr<NodeIOData>>& parentResult,
             std::vector<std::shared_ptr<NodeIOData>>& myResult) {
  if (state.inputs.size() != parentResult.size()) {
    prtMessage("スクリプト(" + state.name + ")の入力テーブル数と実引数が一致しません。編集で再指定して下さい。");
    return false;
  }
  if (qelNode* node = state.targetNode) {
    if (static_cast<int>(state.outputs.size()) != node->myIoMatchInfo->m_nOutput) {
      prtMessage("スクリプト(" + state.name + ")の入力テーブル数と実結果が一致しません。編集で再指定して下さい。");
      return false;
    }
    // A definition of the older block layout is saved in the info layout
    // first: the plug-in reads only that.
    if (!infoGetMod::isInfoFile(definitionFile(state)) && state.formSave) state.formSave();
  }
  switch (state.type) {
    case kSScript:
      return runSScriptOf(state, parentResult, myResult);
    case kRScript:
      return runRScriptOf(state, parentResult, myResult);
    case kScript: {
      NodeFlowWindow* flow = state.targetNode ? state.targetNode->getPrjFlow() : nullptr;
      std::vector<int32_t> handles;
      for (const auto& r : parentResult) {
        handles.push_back(r ? r->getDataAsDataSheetPointer(flow) : 0);
        if (r) r->setDataSheetP(0);  // the run takes the sheet over
      }
      return parts::runScriptBody(state, std::move(handles), myResult);
    }
    default:
      prtMessage("internal error : NodeSpecDefineForm::formRun()");
      return false;
  }
}

bool checkSyntax(const ScriptEditorState& state) {
  const int nIn = static_cast<int>(state.inputs.size());
  const int nOut = static_cast<int>(state.outputs.size());
  if (nIn == 0 && nOut == 0) {
    platform::msgBox("入・出力が指定されていないものがエラーです", platform::vbOKOnly);
    return false;
  }
  DllCallRec rec{};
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
  std::vector<std::string> names = state.inputs;
  names.insert(names.end(), state.outputs.begin(), state.outputs.end());
  rec.strArg2 = joinComma(names);

  // The columns of each input, from its parent's output info file: the
  // counts over lngArgs from element 0, the names after the argument names,
  // the type codes one after the other over intArgs from element 0.
  if (static_cast<int>(state.parentOutInfoPaths.size()) != nIn) {
    platform::msgBox("入力情報ファイルが不足しています", platform::vbOKOnly);
    return false;
  }
  size_t typeAt = 0;
  for (int j = 0; j < nIn; ++j) {
    const std::string& path = state.parentOutInfoPaths[j];
    if (path.empty()) {
      platform::msgBox("入力情報ファイルが不足しています", platform::vbOKOnly);
      return false;
    }
    if (!platform::fileExists(path)) {
      platform::msgBox("入力情報ファイル(" + path + ")が存在しません。", platform::vbOKOnly);
      return false;
    }
    ParentOutputInfo info;
    if (!readParentOutputInfo(path, info)) return false;
    rec.lngArgs[j] = info.columns;
    rec.strArg2 += "," + info.names;
    if (rec.intArgs.size() < typeAt + info.types.size() + 1) rec.intArgs.resize(typeAt + info.types.size() + 1, 0);
    for (int16_t t : info.types) rec.intArgs[typeAt++] = t;
  }

  const std::string bodyFile = Module2::getTempFileName();
  if (bodyFile.empty()) return false;
  if (const int error = platform::writeWholeFile(bodyFile, state.body); error != 0)
    return tellRefusedWorkFile(state, bodyFile, error);
  const bool remote = modClient::clientServerMode();
  rec.strArg1 = bodyFile;
  if (remote) {
    if (!modClient::putFileToServer(bodyFile)) return false;
    rec.strArg1 = modClient::toServerPath(bodyFile);
  }
  const bool ran = runDll(rec, "Syntax Check");
  const bool ok = ran && !rec.intArgs.empty() && rec.intArgs[0] == 0;
  const std::string answer = bodyFile + ".ans";
  if (ok) {
    if (remote) modClient::serverRemoveFile(rec.strArg1);
    removeQuietly(bodyFile);
    return true;
  }
  if (remote) modClient::getFileFromServer(answer);
  auto lines = platform::readTextLines(answer);
  if (lines && !lines->empty()) prtMessage(lines->front());
  // The checked text and the answer are temporary files.
  removeQuietly(answer);
  removeQuietly(bodyFile);
  return false;
}

namespace parts {

bool runScriptBody(const ScriptEditorState& state, std::vector<int32_t> handles,
                   std::vector<std::shared_ptr<NodeIOData>>& myResult) {
  qelNode* node = state.targetNode;
  const int nIn = static_cast<int>(state.inputs.size());
  const int nOut = static_cast<int>(state.outputs.size());
  // Scripts see the work folder of the outermost project, its list of icon
  // names and the node's own file stem.
  std::string workPath;
  if (node) {
    if (NodeFlowWindow* root = node->get_root_prjFlow()) {
      if (auto& list = runServices().makeListOfIconName) list(root);
      workPath = platform::localPath(root->getWorkPath());
    }
  }
  connection::setScriptWorkPath(workPath);
  connection::connectDllRunNode();
  if (node) connection::setIconNodePathEnv(platform::localPath(node->getSysWork()) + "/qelNode" + std::to_string(node->key()));
  if ((!state.parentOutInfoPaths.empty() || nIn == 0) && !checkSyntax(state)) return false;

  int refused = 0;
  const std::string definition = copyDefinitionWithMemory(definitionFile(state), &refused);
  if (refused != 0) return tellRefusedWorkFile(state, "", refused);
  if (definition.empty()) return false;
  handles.resize(nIn, 0);
  if (node) {
    // A model reaches the script as the table of "Model" and its file.
    const qelNodeIOMatchInfo& io = *node->myIoMatchInfo;
    for (int i = 0; i < nIn; ++i) {
      qelNode* parent = handles[i] != 0 ? io.getParent(i + 1) : nullptr;
      if (!parent || !parent->isValid()) continue;
      const std::string output = parent->myIoMatchInfo->getMyOutputName(io.getParentOutputNumber(i + 1));
      if (parent->capType == nodekind::DataModel) {
        const std::string dumped = platform::localPath(Module2::getTempFileName()) + ".qModel";
        if (resultSave::dumpToQModelFile(*parent, dumped)) handles[i] = attachModelToInput(handles[i], dumped, true);
      } else {
        handles[i] = attachModelToInput(handles[i], modelPathOf(*parent, output), false);
      }
    }
  }

  DllCallRec rec;
  rec.funName = "script";
  rec.dllPath = initGS::systemCmd + "/ScriptPlug.dll";
  rec.intLen = 3;
  rec.intArgs.assign(4, 0);
  rec.intArgs[0] = 1;
  rec.dblLen = 3;
  rec.dblArgs.assign(4, 0.0);
  rec.lngLen = static_cast<int16_t>(nIn + nOut);
  rec.lngArgs.assign(nIn + nOut + 1, 0);
  for (int i = 0; i < nIn; ++i) rec.lngArgs[i] = handles[i];
  rec.strArg1 = definition;
  rec.strArg2.clear();
  // A write the disk refused is told by the node's name, not by the data
  // store's paging file that the run's failure text names.
  if (node) runFailure::keepNext();
  const bool ran = runDll(rec, "スクリプト (" + state.name + ") 実行");
  const int refusal = node ? runRefusal::takeRunRefusal() : 0;
  removeQuietly(definition);

  myResult.assign(nOut + 1, nullptr);
  if (refusal != 0) return runRefusal::tellRefusedRun(*node, refusal);
  if (!ran || !initGS::checkRunResultFile(initGS::runResultFilePath(), "スクリプト", true)) return false;
  for (int j = 1; j <= nOut; ++j) {
    int32_t handle = j - 1 < static_cast<int>(rec.lngArgs.size()) ? rec.lngArgs[j - 1] : 0;
    if (handle == 0) {
      platform::msgBox("結果データシートが作成されませんでした。", platform::vbOKOnly);
      return false;
    }
    if (node) handle = storeModelOfOutput(handle, modelPathOf(*node, state.outputs[j - 1]));
    auto r = std::make_shared<NodeIOData>();
    r->setDataSheetP(handle);
    myResult[j] = r;
  }
  return true;
}

}  // namespace parts

}  // namespace execution::scriptNode
