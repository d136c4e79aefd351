#pragma once
// The hidden script editor of a node run, played by the definition file
// module and the editor's runs: the node's definition read and run, or its
// names given.
#include "execution/ScriptDefinitionFile.h"
#include "execution/ScriptNodeRun.h"
#include "execution/ScriptRuns.h"
#include "model/qelNode.h"

namespace testsupport {

inline void installScriptEditorDouble() {
  namespace sn = execution::scriptNode;
  auto& hooks = sn::scriptEditorHooks();
  hooks.runHidden = [](qelNode& node, std::vector<std::shared_ptr<NodeIOData>>& parents,
                       std::vector<std::shared_ptr<NodeIOData>>& results) {
    const std::string path = node.scriptDefinitionPath();
    auto def = sn::readDefinitionFile(path);
    if (!def) return false;
    sn::ScriptEditorState state;
    state.type = def->type;
    state.name = node.captionN();
    state.inputs = def->inputs;
    state.outputs = def->outputs;
    state.body = def->body;
    state.targetNode = &node;
    state.definitionPath = path;
    state.formSave = [path, d = *def] { return sn::writeDefinitionFile(path, d); };
    return sn::formRun(state, parents, results);
  };
  hooks.readNames = [](qelNode*, const std::string& path, std::vector<std::string>& inputs,
                       std::vector<std::string>& outputs) {
    auto def = sn::readDefinitionFile(path);
    if (!def) return false;
    inputs = def->inputs;
    outputs = def->outputs;
    return true;
  };
}

inline void uninstallScriptEditorDouble() { execution::scriptNode::scriptEditorHooks() = {}; }

}  // namespace testsupport
