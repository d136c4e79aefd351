#pragma once
// MODELBLEND.clsStart: the model-set object of the prediction node, served
// by the ModelBlend program.  The node loads it with the property file,
// hands it the message window, the stand-alone flag, its node-run server
// and its info reader, calls `prediction` and ends it with `disconnection`.
#include "framework/FrameworkStart.h"

namespace modelblend {

inline constexpr const char* kProgId = "MODELBLEND.clsStart";

class clsStart : public FrameworkStart {
 public:
  clsStart();

 private:
  automation::ObjectPtr infoObject_;  // the workbench's clsInfoReader; kept, not needed here
};

}  // namespace modelblend
