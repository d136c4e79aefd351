#pragma once
// The old network node classes "Corvane_Pro.clsKBXILearning" and
// "Corvane_Pro.clsKBXIInference": each instance creates the current node
// object of the network module and forwards the members of the old interface
// to it by name, arguments in order and passing mode.  Any other member name
// is the missing-member error.
#include <string>

#include "platform/automation/Dispatch.h"

namespace Corvane_Pro {

inline constexpr char kLearningProgId[] = "Corvane_Pro.clsKBXILearning";
inline constexpr char kInferenceProgId[] = "Corvane_Pro.clsKBXIInference";
inline constexpr char kModuleLearningProgId[] = "CVModule.clsKBXILearning";
inline constexpr char kModuleInferenceProgId[] = "CVModule.clsKBXIInference";

class ForwardingNode : public automation::Dispatch {
 public:
  // Throws automation::Error (cannot create) when the module's object cannot
  // be created, so the client's own creation fails.
  explicit ForwardingNode(bool inference);

 private:
  // A member that hands its arguments on; `byValue` lists the positions
  // whose text is passed as a copy (the callee's changes stay there).
  void forward(const std::string& name, std::vector<std::string> params, std::vector<size_t> byValue = {});
  automation::Variant loadObject(automation::Args& args);
  automation::Variant disconnection();

  automation::ObjectPtr target_;
};

}  // namespace Corvane_Pro
