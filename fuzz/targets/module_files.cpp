// The small text files of modules and nodes, one input read as each: the
// ".mio" file of a module's input or output node, the loop parameter file
// "thisModel.lpr" of a module's sub-project, and the column list at the head
// of a node parameter file in the older positional layout.
#include "fuzz/FuzzTarget.h"
#include "model/ModuleDefinitionFiles.h"
#include "model/infoGetMod.h"

KBX_FUZZ_TARGET(module_files) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string mio = kbxfuzz::writeInput("node.mio", bytes);
  int type = 0;
  std::vector<std::string> names;
  (void)moduledef::readModuleIOFile(mio, type, names);
  const std::string lpr = kbxfuzz::writeInput("thisModel.lpr", bytes);
  moduledef::LoopParameters p;
  if (moduledef::readLoopParameterFile(lpr, p)) {
    // Its lists are read side by side by the module runs.
    if (p.isCheck.size() != p.inputName.size()) __builtin_trap();
  }
  const std::string par = kbxfuzz::writeInput("node.par", bytes);
  std::vector<int16_t> colTypes;
  std::vector<std::string> colNames;
  int32_t n = 0;
  if (infoGetMod::readColumnListFile(par, colTypes, n, colNames)) {
    if (n < 0 || static_cast<size_t>(n) > colNames.size() || static_cast<size_t>(n) > colTypes.size())
      __builtin_trap();
  }
  return 0;
}
