#pragma once
// KBX.startKobixStudio: another program starts a hidden workbench in
// automation mode, runs an exported project in a batch driven by a run
// file, prints into its own message window, and ends the process.
#include "platform/automation/Object.h"

namespace kbxautomation {

automation::ObjectPtr newStartKobixStudio();

// The user root that initialSetForScriptRun made in this process ("" when
// none); disconnect deletes it as it deletes the private batch root.
const std::string& scriptRunRoot();

}  // namespace kbxautomation
