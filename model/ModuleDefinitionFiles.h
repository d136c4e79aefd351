#pragma once
// The two definition files of a module: the ".mio" file of a module-input or
// module-output node (the names of the module's inputs or outputs) and the
// loop parameter file "thisModel.lpr" of a module's sub-project (loop
// variables in loop order, fed-back outputs, accumulation).  Both are text,
// one item a line, CR LF.  Plain C++: the dialogs and the module runs share
// these readers and writers.
#include <string>
#include <vector>

class qelNode;

namespace moduledef {

// ---- ".mio": "nodeType = ", type, "args = ", n, the n names.
// Type 1 module input, 2 module output.
bool writeModuleIOFile(const std::string& path, const std::vector<std::string>& names, int type);
// The initial file: the one name "table" (type 1) or "result" (type 2);
// false for any other type (nothing written) or a write failure.
bool createInitIOFile(const std::string& path, int type);
// False when the file is missing or cannot be read as a definition.
bool readModuleIOFile(const std::string& path, int& type, std::vector<std::string>& names);

// ---- "thisModel.lpr"
struct LoopParameters {
  std::vector<std::string> inputName;      // loop order (first turns fastest)
  std::vector<bool> isCheck;               // per entry of inputName
  std::vector<std::string> corInputName;   // per module input, module order
  std::vector<std::string> corOutputName;  // fed-back output or ""
  bool ruisekiResult = true;
  int count() const { return static_cast<int>(inputName.size()); }
};

bool writeLoopParameterFile(const std::string& path, const LoopParameters& p);
// False when the file does not exist.  A file cut short keeps what was read
// (the rest empty, accumulation on) and still answers true.
bool readLoopParameterFile(const std::string& path, LoopParameters& p);

// The defaults of a module: its input names, a check on exactly the inputs
// fed by a data folder, the input names as fed-back inputs with no output,
// accumulation on.
LoopParameters defaultLoopParameters(qelNode& module);
// What a loaded file keeps of the module as it is now: fed-back outputs the
// module no longer has are dropped, and inputs fed by a data folder are
// loop variables that take no fed-back output.
void applyModuleRules(LoopParameters& p, qelNode& module);
// The module's output names (1..m in order).
std::vector<std::string> moduleOutputNames(qelNode& module);
// Whether the module input of that name is fed by a data-folder node.
bool inputFedByDataFolder(qelNode& module, const std::string& inputName);

}  // namespace moduledef
