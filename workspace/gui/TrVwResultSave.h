#pragma once
// The flow window's command that saves the current node's results into the
// data area of the workspace tree.
class PrjFlow;

namespace workspace {

void saveResultToTree(PrjFlow& f);
// Connects "mnuPrjIconFuncResultAsObjBrows" to the flow window's commands.
void installResultSave();

}  // namespace workspace
