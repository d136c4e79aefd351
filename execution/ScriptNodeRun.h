#pragma once
// The run of the script node kinds: a Script (kind 34) runs its definition
// through the export "script" of the script plug-in on the parents' data
// sheets, an S-Script (35) sends its body to S-PLUS with the inputs as S
// objects, an R-Script (71) runs its body in R through the R connector.
// The node's definition is loaded and run by a hidden script editor (the
// hooks below, filled by the flow library's editor form; ScriptRuns.h holds
// the runs themselves).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "execution/ScriptDefinitionFile.h"

class qelNode;
class NodeIOData;

namespace execution::scriptNode {

// The script editor that reads a node's definition and runs it, filled by
// the flow library's editor form (a hidden instance per call).
struct ScriptEditorHooks {
  // Loads the node's definition and runs it on the parents' results
  // (input order); results receive one result per output at 1..nOut.
  std::function<bool(qelNode& node, std::vector<std::shared_ptr<NodeIOData>>& parentResults,
                     std::vector<std::shared_ptr<NodeIOData>>& results)>
      runHidden;
  // The input and output names of a definition file; node may be null.
  std::function<bool(qelNode* node, const std::string& defPath, std::vector<std::string>& inputs,
                     std::vector<std::string>& outputs)>
      readNames;
};
ScriptEditorHooks& scriptEditorHooks();

// The kind routine of 34, 35 and 71.
bool runScriptNode(qelNode& node, int16_t& setParFlg);

// Enters the routines above in the run dispatch, and the definition reader
// as the source of a script node's input and output names (when no script
// editor gives them).
void install();

}  // namespace execution::scriptNode
