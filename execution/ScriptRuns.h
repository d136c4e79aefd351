#pragma once
// The runs of a script definition held by the script editor on the results
// of the node's parents: a Script through the script plug-in's "script"
// export, an S-Script through S-PLUS, an R-Script through the R connector;
// and the syntax check of a Script through the script engine.  Window-free:
// the editor hands its state over.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "execution/ScriptDefinitionFile.h"

class qelNode;
class NodeIOData;

namespace execution::scriptNode {

// What the editor holds when it runs or checks a definition.
struct ScriptEditorState {
  int16_t type = kScript;
  std::string name;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::string body;
  qelNode* targetNode = nullptr;                // none for a file edited by itself
  std::vector<std::string> parentOutInfoPaths;  // one per input, when given
  std::string definitionPath;                   // the file the editor read
  // Saves the editor's definition (converting an old block layout); used
  // before a run when the file is not of the info layout.
  std::function<bool()> formSave;
};

// The run of the editor's definition: parentResult[0..n-1] are the parents'
// results in input order; myResult receives one result per output at
// 1..nOut (index 0 unused).  False after its message.
bool formRun(const ScriptEditorState& state, std::vector<std::shared_ptr<NodeIOData>>& parentResult,
             std::vector<std::shared_ptr<NodeIOData>>& myResult);

// The syntax check of a Script; false after its message.
bool checkSyntax(const ScriptEditorState& state);

}  // namespace execution::scriptNode
