#pragma once
// KBX.ApplicationForExternal: the front end of the optimisation edition
// loads and imports projects in the workbench, runs the optimisation-model
// node it chose and gets node-run server objects.
#include <string>
#include <vector>

#include "platform/automation/Object.h"

namespace kbxautomation {

automation::ObjectPtr newApplicationForExternal();

// The members as plain calls.
bool runTargetSabrelModelNode(const std::vector<std::string>& dataFiles, const std::string& resultFile);
std::string getCurrentProjectIDStr();
bool loadProject(const std::string& projectId);

}  // namespace kbxautomation
