/*
 * Connects the script node runs and the node services to the script editor without opening its
 * window. Each installed function builds a temporary form, loads the definition into it, and then
 * runs it, reads its names or saves it. installScriptEditor must be called before those hooks are
 * used.
 */
#include "flow/NodeSpecDefineHooks.h"

#include "execution/ScriptNodeRun.h"
#include "flow/NodeSpecDefineForm.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"

namespace flow {
namespace {

// Returns false without touching the name lists when the definition cannot be loaded. The default
// values are read but dropped.
bool readNames(qelNode* node, const std::string& defPath, std::vector<std::string>& inputs,
               std::vector<std::string>& outputs) {
  NodeSpecDefineForm form;
  if (!form.formLoad(defPath, {}, node)) return false;
  int n = 0;
  std::vector<std::string> defaults;
  form.dataGetNodeInputArg(n, inputs, defaults);
  form.dataGetNodeOutputArg(n, outputs);
  return true;
}

}  // namespace

void installScriptEditor() {
  auto& hooks = execution::scriptNode::scriptEditorHooks();
  hooks.runHidden = [](qelNode& node, std::vector<std::shared_ptr<NodeIOData>>& parentResults,
                       std::vector<std::shared_ptr<NodeIOData>>& results) {
    NodeSpecDefineForm form;
    if (!form.formLoad(node.scriptDefinitionPath(), {}, &node)) return false;
    return form.formRun(parentResults, results);
  };
  hooks.readNames = readNames;
  auto& ns = nodeServices();
  ns.loadScriptDefinition = [](qelNode& node, const std::string& defPath, std::vector<std::string>& inputs,
                               std::vector<std::string>& outputs) { return readNames(&node, defPath, inputs, outputs); };
  // Renaming rewrites the definition under the new name; results are kept.
  ns.renameScriptDefinition = [](qelNode& node, const std::string& defPath, const std::string& newName) {
    NodeSpecDefineForm form;
    // If loading fails, the rename ends here and nothing is written.
    if (!form.formLoad(defPath, {}, &node)) return;
    form.setNodeName(newName);
    form.formSave02(false);
  };
}

}  // namespace flow
