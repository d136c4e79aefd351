#pragma once
// Structure Learning: learns a whole network from a data file and opens it
// as a new project named after the file.  Without a parameter object from
// the caller, one is built from the learning settings.  Quit asks the
// engine to stop the learning under way.
#include <string>

#include "netmodule/commands/clsICommand.h"
#include "platform/automation/Variant.h"

namespace cvmodule {

class clsLearningCmd : public clsCommand {
 public:
  // Param: an engine ParamLearning object, or null.
  void SetArg(const std::string& DataF, const automation::ObjectPtr& Param);
  std::string Name() override { return "Structure Learning"; }
  std::string Desc() override;
  // A failure is stored as the module's last error and passed on with its
  // own description and source; no end line is written then.
  void Run() override;
  // The engine's learning progress.
  int16_t ProcRate() override;
  void Quit() override;

  // The parameter object, built by Run when none was given.
  const automation::ObjectPtr& Param() const { return param_; }

 private:
  void run();
  std::string dataFile_;
  automation::ObjectPtr param_;
};

// A ParamLearning object set from the settings section "learning":
// max_parents, info_type, info_thrs, qm_type, qm_thrs (empty keys keep the
// object's defaults).
automation::ObjectPtr learningParamFromSettings();

}  // namespace cvmodule
