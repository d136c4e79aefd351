// The script editor's runs: the node run and the syntax check hand the
// editor's state to the window-free runs; the run button tests the text
// being edited on the node and puts the stored definition back.
#include <QPushButton>
#include <filesystem>

#include "execution/NodeRun.h"
#include "execution/NodeRunConnection.h"
#include "execution/ScriptRuns.h"
#include "flow/NodeSpecDefineForm.h"
#include "model/qelNode.h"
#include "platform/Paths.h"
#include "system/Module1Util.h"
#include "system/Module2.h"

namespace fs = std::filesystem;
namespace sn = execution::scriptNode;

namespace {

sn::ScriptEditorState stateOf(NodeSpecDefineForm& form, int16_t type, qelNode* target,
                              const std::vector<std::string>& parentOutInfoPath, const std::string& definitionPath) {
  sn::ScriptEditorState state;
  state.type = type;
  state.name = form.dataGetNodeName();
  std::vector<std::string> defaults;
  int n = 0;
  form.getInputArgList(state.inputs, defaults, n);
  form.getOutputArgList(state.outputs, n);
  state.body = form.bodyText();
  state.targetNode = target;
  state.parentOutInfoPaths = parentOutInfoPath;
  state.definitionPath = definitionPath;
  state.formSave = [&form] { return form.formSave(); };
  return state;
}

}  // namespace

bool NodeSpecDefineForm::formRun(std::vector<std::shared_ptr<NodeIOData>>& parentResult,
                                 std::vector<std::shared_ptr<NodeIOData>>& myResult) {
  const auto state = stateOf(*this, scriptType, m_targetNode, parentOutInfoPath, definitionPath);
  return sn::formRun(state, parentResult, myResult);
}

bool NodeSpecDefineForm::checkSyntax() {
  return sn::checkSyntax(stateOf(*this, scriptType, m_targetNode, parentOutInfoPath, definitionPath));
}

void NodeSpecDefineForm::m_Button_run_Click() {
  if (!m_targetNode) return;
  qelNode& node = *m_targetNode;
  // The stored definition is kept aside: the test runs the text being edited.
  const std::string path = nodeDefinitionPath();
  std::string backup;
  if (platform::fileExists(path)) {
    const std::string temp = Module2::getTempFileName();
    if (!temp.empty()) {
      backup = temp + ".scriptOrg";
      std::error_code ec, ignored;
      fs::copy_file(path, backup, fs::copy_options::overwrite_existing, ec);
      fs::remove(temp, ignored);
      if (ec) backup.clear();
    }
  }
  if (saveDefinition(true)) {
    int16_t setParFlg = 0;
    execution::nodeRun::run(node, setParFlg);
    m_Button_viewer->setEnabled(node.HasResult());
  }
  if (!backup.empty()) {
    std::error_code ec;
    fs::copy_file(backup, path, fs::copy_options::overwrite_existing, ec);
    fs::remove(backup, ec);
  }
  execution::connection::disconnectDllRunNode();
  Module1::cleanTempFolder();
  testRunDone = true;
}
