#pragma once
// The run of the script node kinds: a Script (kind 34) runs its definition
// through the export "script" of the script plug-in on the parents' data
// sheets; an S-Script (35) sends its body to S-PLUS with the inputs as S
// objects (SplusNodeRun.h); an R-Script (71) needs the R connector, which
// this platform does not have.  The script editor window is not needed for
// a run: the definition file is read and, when it is of the older block
// layout, rewritten in the info layout first.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class qelNode;

namespace execution::scriptNode {

// Script types of a definition: 1 S-Script, 2 Script, 3 R-Script.
inline constexpr int16_t kSScript = 1;
inline constexpr int16_t kScript = 2;
inline constexpr int16_t kRScript = 3;

struct ScriptDefinition {
  std::string name;
  int16_t type = kScript;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::string body;
  bool infoLayout = true;  // false: the older block layout
};

// Reads a definition file of either layout; nullopt when it is missing or
// cannot be read.
std::optional<ScriptDefinition> readDefinitionFile(const std::string& path);
// Writes the info layout ("## Script" ...) of a Script or R-Script
// definition; false when the file cannot be written.
bool writeDefinitionFile(const std::string& path, const ScriptDefinition& def);
// A new temporary copy of the definition file whose "max_memory=" lines
// carry the current memory setting; "" when it cannot be made.
std::string copyDefinitionWithMemory(const std::string& path);

// The syntax check of a Script through the script engine (export exprParse
// of Norvex); a node run holds no parent info files, so the inputs are
// checked by name only.  False after its message.
bool checkSyntax(const ScriptDefinition& def);

// The kind routine of 34, 35 and 71.
bool runScriptNode(qelNode& node, int16_t& setParFlg);

// Enters the routines above in the run dispatch, and the definition reader
// as the source of a script node's input and output names (when no script
// editor gives them).
void install();

}  // namespace execution::scriptNode
