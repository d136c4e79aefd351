// The description of a model collection ("describe.txt" in its folder: kind,
// model type, target, model count, input count, the inputs and the model
// names), read as the prediction and loop runs read it.
#include "fuzz/FuzzTarget.h"
#include "model/ModelFile.h"

KBX_FUZZ_TARGET(model_description) {
  const std::string folder = kbxfuzz::freshFolder("collection");
  kbxfuzz::writeInput("collection/describe.txt", {reinterpret_cast<const char*>(data), size});
  initGS::ModelDescription d;
  if (!initGS::readModelDescription(0, folder, d)) return 0;
  if (d.inputNames.size() != d.inputTypes.size()) __builtin_trap();
  return 0;
}
