#pragma once
// The report node (kind 38): under a model-data node of the optimisation
// edition or an optimisation-model node it shows its inputs as text sheets
// in a data-sheet window for printing; under any other parent it is the
// table display.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class qelNode;

namespace execution::reporting {

// The sheets of a report node: text files with titles; data parents' sheets
// are protected.
struct ReportSheets {
  std::vector<std::string> paths, names;
  std::vector<bool> protectedFlags;
};

bool runPrintTableAndReport(qelNode& node, int16_t& setParFlg);
bool runPrintTableAndReportCore(qelNode& node);

struct ReportNodeHooks {
  // A data-sheet window with the node's info path loads the sheets as text
  // and is shown for editing, captioned; true when shown.  Not connected:
  // false.
  std::function<bool(qelNode& node, const ReportSheets& sheets, const std::string& caption)> showSheets;
};
ReportNodeHooks& reportNodeHooks();

// Makes the report node's routine the kind routine of kind 38.
void installReportNode();

}  // namespace execution::reporting
