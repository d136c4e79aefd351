#pragma once
// Node commands of the flow window that take or give more than the window:
// the change of a user S function and the data-node check.
#include <string>

class PrjFlow;

namespace flow {

// Every S-Script node named after the S function re-reads its input/output
// layout and forgets its results and parameter files; then all arrows are
// redrawn.
void reportUserSFunctionChange(PrjFlow& f, const std::string& name);
// True when the current icon's node is a data node (kind 0); its name is
// given back in every case.
bool CheckS(PrjFlow& f, std::string& outName);

}  // namespace flow
