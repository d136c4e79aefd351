#pragma once
// The flow window's commands that let a node's outside object act on the
// node (new names for its inputs and outputs, the items of its own menu, a
// run button in the workbook of a spreadsheet-link node), and the sharing
// of a result as the server's shared data in the client/server package.
// Each acts on the node of the window's current icon.
#include <string>
#include <vector>

class PrjFlow;

namespace prjresult {

void mnuReSpecIOName(PrjFlow& f);
// The index-th item (from 1) under "その他" of the icon menu.
void mnuOthersProcSub(PrjFlow& f, int index);
void mnuMakeButtonInExcel(PrjFlow& f);
void mnuPrjIconDataPutServerCommon(PrjFlow& f);

// The published names of a batch program's map file: the first field of
// every record after the header line; none when the file cannot be read.
std::vector<std::string> publishedNames(const std::string& mapFile);
// The server files a result shared under `name` goes to: "<folder>/<name>.qdt"
// for one output, "<folder>/<name>.<output>.qdt" for each of several.
std::vector<std::string> sharedDataTargets(const std::string& folder, const std::string& name,
                                           const std::vector<std::string>& outputNames);

// Connects the commands to the flow window's menu-command chain.
void installAddOnResultCommands();

}  // namespace prjresult
