#pragma once
// The parameters of process icons as script call lines ("sys_proc(…)") with
// their parameter blocks.
#include <string>
#include <vector>

class PrjFlow;
class qelNode;

namespace sysproc {

// "_" and " " become ".".
std::string toSysProcArgName(const std::string& text);
// nodes[1..count]; the text is also put on the clipboard.
std::string makeSysProcCallSpec(int count, const std::vector<qelNode*>& nodes, bool headerOnly,
                                const std::string& caption);
// The parameter text of the selected icons (or of the current one) onto the
// clipboard.
void mnuPrjIconParamCopy(PrjFlow& f, bool headerOnly);
void mnuPrjIconParamFunCopy(PrjFlow& f);

}  // namespace sysproc
