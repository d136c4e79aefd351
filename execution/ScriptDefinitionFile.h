#pragma once
// Script definition files of the script node kinds (".edf" Script, ".sdf"
// S-Script, ".rdf" R-Script): the info layout ("## Script" ...) that is
// written and read, and the older block layout that is only read.  The
// script editor is the one caller that reads and writes them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
// Writes the info layout ("## Script" ...) of a definition; false when the
// file cannot be written.
bool writeDefinitionFile(const std::string& path, const ScriptDefinition& def);
// A new temporary copy of the definition file whose "max_memory=" lines
// carry the current memory setting; "" when it cannot be made.
std::string copyDefinitionWithMemory(const std::string& path);

}  // namespace execution::scriptNode
