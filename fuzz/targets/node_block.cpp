// One node block (node line, input/output block, result block) as the undo
// of a deletion reads it back; a block it cannot read is refused with a
// run-time error.
#include <sstream>
#include <stdexcept>

#include "fuzz/FuzzTarget.h"
#include "fuzz/targets/ModelScratch.h"
#include "model/ProjectFlow.h"
#include "model/qelProject.h"

KBX_FUZZ_TARGET(node_block) {
  kbxfuzz::modelUserRoot();
  ProjectFlow flow;
  flow.setWorkPath(kbxfuzz::freshFolder("user/temp/Work"));
  flow.mnuPrjFlowNew();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    (void)flow.getProject()->undoDeletedNode(flow, in);
  } catch (const std::runtime_error& e) {
    kbxfuzz::refused(e);
  }
  return 0;
}
