// Saving the script editor's definition: the checks, the file written (or
// the new node made from it) and the node following its new names.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <filesystem>
#include <functional>
#include <set>

#include "execution/ScriptDefinitionFile.h"
#include "flow/IconCreation.h"
#include "flow/NameGridEditor.h"
#include "flow/NodeSpecDefineForm.h"
#include "flow/PrjFlow.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/qt/FlexGrid.h"
#include "system/Module2.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;
namespace sn = execution::scriptNode;

namespace {

// Deletes the parameter files the script engine keeps for a node's own
// input forms ("<stem>.forGuiInput.paramFile*"); errors ignored.
void removeGuiInputFiles(const std::string& definitionPath) {
  const fs::path def(definitionPath);
  const std::string prefix = def.stem().string() + ".forGuiInput.paramFile";
  std::error_code ec;
  // For a definition with stem "n1" this deletes names beginning with "n1.forGuiInput.paramFile",
  // such as "n1.forGuiInput.paramFile2". A folder that cannot be opened ends the loop at once.
  for (fs::directory_iterator it(def.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().rfind(prefix, 0) != 0) continue;
    // A separate error code: a failed removal stored in ec would end the loop and leave the
    // remaining files.
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

// Names match by position, so a mere reordering counts as a change. nameOf counts from 1, the
// vector from 0.
bool sameNames(const std::vector<std::string>& a, int count, const std::function<std::string(int)>& nameOf) {
  if (static_cast<int>(a.size()) != count) return false;
  for (int i = 1; i <= count; ++i)
    if (nameOf(i) != a[i - 1]) return false;
  return true;
}

}  // namespace

bool NodeSpecDefineForm::formSave() { return formSave02(true); }

bool NodeSpecDefineForm::formSave02(bool forgetNodeResult) { return saveDefinition(forgetNodeResult); }

// Called before the checks and before readForm, so that both work on the same committed names.
void NodeSpecDefineForm::commitGridEdits() {
  inputNames->commit();
  outputNames->commit();
}

void NodeSpecDefineForm::readForm(std::vector<std::string>& inputs, std::vector<std::string>& outputs,
                                  std::string& name, std::string& body) {
  std::vector<std::string> defaults;
  int n = 0;
  getInputArgList(inputs, defaults, n);
  getOutputArgList(outputs, n);
  name = dataGetNodeName();
  body = bodyText();
}

// The names of one grid: a blank in a name fails at once; equal names give
// the duplicate message and clear ok, checking goes on.
bool NodeSpecDefineForm::checkNames(platform::FlexGrid* grid, const std::string& duplicateMessage, bool& ok) {
  const std::string header = grid->text(0, 1);
  std::vector<std::string> names;
  // Row 0 is the header, whose text goes into the message. Empty cells are skipped and so never
  // count as duplicates of each other.
  for (int r = 1; r < grid->Rows(); ++r) {
    const std::string name = grid->text(r, 1);
    if (name.empty()) continue;
    if (name.find(' ') != std::string::npos) {
      platform::msgBox(header + " '" + name + "' " + "にスペースが含まれています。" + "\r\n" + header +
                       "にスペースを含む名称は使用できません。");
      return false;
    }
    names.push_back(name);
  }
  // A set drops repeats: a, b, a gives 2 against 3 names.
  if (std::set<std::string>(names.begin(), names.end()).size() < names.size()) {
    platform::msgBox(duplicateMessage);
    ok = false;
  }
  return true;
}

bool NodeSpecDefineForm::validateDefinition() {
  if (dataGetNodeName().empty()) {
    platform::msgBox("名前が入力されていません。");
    return false;
  }
  const std::string body = bodyText();
  if (body.empty()) {
    platform::msgBox("内容定義が入力されていません。");
    return false;
  }
  // Reading the file back would end the body at such a line.
  if (sn::bodyHasMarkerLine(body)) {
    platform::msgBox("定義に \"$$$start\" または \"$$$end\" で始まる行は使用できません。");
    return false;
  }
  // Duplicate names do not stop the checks, so one pass can report both grids and the syntax. A
  // blank inside a name does stop them.
  bool ok = true;
  if (!checkNames(m_MSFlexGrid_inputName, "入力引数名がユニークではありません。", ok)) return false;
  if (!checkNames(m_MSFlexGrid_outputName, "出力結果名がユニークではありません。", ok)) return false;
  if (scriptType == sn::kScript) {
    std::vector<std::string> inputs, defaults;
    int nIn = 0;
    getInputArgList(inputs, defaults, nIn);
    // A script with inputs is syntax-checked only when the parents' output paths are known; one
    // without inputs is checked regardless. Other script types skip this step.
    if ((!parentOutInfoPath.empty() || nIn == 0) && !checkSyntax()) ok = false;
  }
  return ok;
}

bool NodeSpecDefineForm::writeDefinition(const std::string& path, const std::vector<std::string>& inputs,
                                         const std::vector<std::string>& outputs, const std::string& name,
                                         const std::string& body) {
  sn::ScriptDefinition def;
  def.name = name;
  def.type = scriptType;
  def.inputs = inputs;
  def.outputs = outputs;
  def.body = body;
  if (sn::writeDefinitionFile(path, def)) return true;
  nodeservice::prtMessage("スクリプト定義ファイル（" + path + "）を書き込めませんでした。");
  return false;
}

// Nothing is written unless every check passes. The target is then the node's own file, the plain
// definitionPath when there is neither node nor flow window, or a new node. Returning false means
// the definition was not saved.
bool NodeSpecDefineForm::saveDefinition(bool forgetNodeResult) {
  commitGridEdits();
  if (!validateDefinition()) return false;
  std::vector<std::string> inputs, outputs;
  std::string name, body;
  readForm(inputs, outputs, name, body);

  if (m_targetNode) {
    const std::string path = nodeDefinitionPath();
    if (!writeDefinition(path, inputs, outputs, name, body)) return false;
    definitionPath = path;
  } else if (!myParentPrj) {
    if (!writeDefinition(definitionPath, inputs, outputs, name, body)) return false;
  } else {
    // A new node, made by the flow window from a temporary definition.
    const int32_t kind = scriptType == sn::kScript    ? nodekind::Script
                         : scriptType == sn::kSScript ? nodekind::SScript
                         : scriptType == sn::kRScript ? nodekind::RScript
                                                      : -1;
    if (kind < 0) return false;
    const std::string temp = Module2::getTempFileName();
    if (temp.empty() || !writeDefinition(temp, inputs, outputs, name, body)) return false;
    // The temporary file only carries the definition to the new node and is removed whether or not
    // that succeeds. With m_targetNode set, the next save takes the first branch and rewrites the
    // node's file.
    m_targetNode = iconcreate::makeNewIcon02(*myParentPrj, iconX, iconY, name, kind, temp);
    std::error_code ec;
    fs::remove(temp, ec);
    if (!m_targetNode) {
      nodeservice::prtMessage("新規スクリプト／S-スクリプトアイコン作成に失敗しました");
      return false;
    }
    definitionPath = nodeDefinitionPath();
  }
  // Runs for existing and newly made nodes alike, after the definition is in place. A rename
  // passes false here to keep the node's result.
  if (m_targetNode) {
    if (forgetNodeResult) m_targetNode->funForgetResult(false, false);
    removeGuiInputFiles(m_targetNode->myNodeExpressionDefPathName());
    applyToNode(inputs, outputs);
  }
  return true;
}

// The node takes changed input or output names: its matching is made again
// and the arrows redrawn; unchanged names leave both alone.
void NodeSpecDefineForm::applyToNode(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
  // The definition is already written at this point, so a failure is reported and logged but
  // saveDefinition still returns true.
  try {
    qelNode* nd = m_targetNode;
    auto& io = *nd->myIoMatchInfo;
    const bool inChanged = !sameNames(inputs, io.m_nInput, [&](int i) { return io.getMyInputName(i); });
    const bool outChanged = !sameNames(outputs, io.m_nOutput, [&](int i) { return io.getMyOutputName(i); });
    NodeFlowWindow* flow = nd->getPrjFlow();
    // Changed inputs concern this node's own matching, while changed outputs concern its children,
    // which read them. The flow window may be null; the matching is then still renewed, without
    // redrawing.
    if (inChanged) {
      io.setIOInfoInput(inputs);
      nd->tryAutoNodeIOMatch();
      if (flow) flow->reCreateAllArrow();
    }
    if (outChanged) {
      io.setIOInfoOutput(outputs);
      nd->tryChildrenAutoNodeIOMatch();
      if (flow) flow->reCreateAllArrow();
    }
  } catch (...) {
    nodeservice::prtMessage("アイコンの入出力指定を反映できませんでした。");
    platform::logCaught("applying the node's input and output settings");
  }
}
