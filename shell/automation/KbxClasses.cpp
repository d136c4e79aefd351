/*
 * Maps the automation class names a client can ask for to the functions that make their objects,
 * and installs the services and hooks those classes rely on.
 */
#include "shell/automation/KbxClasses.h"

#include "flow/PrjFlowDataViews.h"
#include "system/DebugMode.h"
#include "system/Profiler.h"
#include "shell/automation/ApplicationForExternal.h"
#include "shell/automation/AutomationHooks.h"
#include "shell/automation/KbxMsgBox.h"
#include "shell/automation/StartKobixStudio.h"

namespace kbxautomation {

std::vector<automation::ClassEntry> classes() {
  return {{"KBX.startKobixStudio", newStartKobixStudio},
          {"KBX.ApplicationForExternal", newApplicationForExternal},
          {"KBX.Profiler", profiler::newProfilerObject},
          {"KBX.kbxMsgBox", newKbxMsgBox}};
}

void install() {
  modDebugProc::install();
  profiler::install();
  installDefaults();
  // The batch re-run waits for the data views opened from its window.
  if (!hooks().hasUnClosedDataViewWin) hooks().hasUnClosedDataViewWin = flowdata::hasUnClosedDataViewWin;
  // Assigned without a test, unlike the hook above, which leaves a function that is already set in
  // place.
  flowdata::dataViewHooks().newApplicationForExternal = newApplicationForExternal;
}

}  // namespace kbxautomation
