// The load module of the optimisation product: a program file with the model
// attached behind it (model text, its length, a mark), as the runner finds
// its model in its own file.  A file without a whole attachment has none.
#include "fuzz/FuzzTarget.h"
#include "outside/zelto/LoadModuleFile.h"

KBX_FUZZ_TARGET(load_module) {
  const std::string path = kbxfuzz::writeInput("zeltolm", {reinterpret_cast<const char*>(data), size});
  const auto model = zeltoproduct::attachedModel(path);
  if (model && model->size() >= size) __builtin_trap();
  return 0;
}
