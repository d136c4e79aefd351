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
// True when a line of the body is "$$$start" or begins "$$$end": the info
// layout could not give such a body back whole, so it is not written.
bool bodyHasMarkerLine(const std::string& body);
// The info layout ("## Script" ...) of a definition, lines ending in CR LF;
// an S-Script also names the S-PLUS folder ("SHOME=", "HOME=").
std::string definitionText(const ScriptDefinition& def);
// Writes the info layout of a definition in place of the file (a new file
// beside it, renamed over it); false, the old file kept, when it cannot be
// written or the body holds a marker line.
bool writeDefinitionFile(const std::string& path, const ScriptDefinition& def);
// A new temporary copy of the definition file whose "max_memory=" lines
// carry the current memory setting; "" when it cannot be made, and
// `refused` (when given) gets the errno of a copy the disk refused.
std::string copyDefinitionWithMemory(const std::string& path, int* refused = nullptr);

// The text handed to an external editor program: the input and output name
// lines ("@@@input_variable=", "@@@output_variable="), then the body.  A
// blank body gives the default script; a body without names gets the
// default names commented out.  Lines end in CR LF.
std::string editorText(const ScriptDefinition& def);
// Reads an editor text: the leading name lines give the inputs and outputs,
// the rest is the body, its lines joined by a line feed ("" when there is no
// other line).  The name and type of def are kept.
void parseEditorText(const std::string& text, ScriptDefinition& def);

// The parameter listing of a definition of the older block layout, for the
// options file of the script export: capType 35 lists an S-Script.
// nullopt for the info layout or a file that cannot be read.
std::optional<std::vector<std::string>> scriptOptionLines(const std::string& path, int32_t capType, int32_t key,
                                                          const std::string& caption);

}  // namespace execution::scriptNode
