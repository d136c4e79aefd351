// The parameter file the decision-tree workbench runs from (target, inputs,
// depth and leaf size as "name=value" lines); a file it cannot use is
// refused with the reason.
#include "fuzz/FuzzTarget.h"
#include "outside/treebench/TreeFiles.h"

KBX_FUZZ_TARGET(tree_params) {
  const std::string path = kbxfuzz::writeInput("tree.par", {reinterpret_cast<const char*>(data), size});
  treebench::GrowSpec spec;
  if (!treebench::readParameters(path, spec).empty()) return 0;
  if (spec.target.empty() || spec.inputs.empty()) __builtin_trap();
  return 0;
}
