#pragma once
// The flow window's side of reporting: the memo texts that go into the
// report, the tick "レポーティング対象" of an icon and the command
// "レポーティング", which hands every marked node of the flow and of its
// module sub-projects to the report writer and opens the outside reporting
// options dialog.
#include <string>

class PrjFlow;
class ProjectFlow;
class qelNode;

namespace prjreport {

inline constexpr const char* kOptionDialogProgId = "KBXReport.frmReportingOption";

// Without a node: the texts of the memo boxes in use that are attached to no
// node, in box order, joined by CR LF.  With a node: the text of the first
// memo box attached to it, "" when none.
std::string getReportingMessage(PrjFlow& f, const qelNode* node);
// Appends the memos of the window (and, between "=====" marks, the names and
// memos of its module sub-projects) to memo and writes the reporting files of
// every marked node; true when at least one node is marked.
bool mnuReportingOptionCore(ProjectFlow& f, const std::string& root, std::string& memo);
// "レポーティング", run on the top project's window.
void mnuReportingOption(PrjFlow& f);
// Sets or clears the current node's marker and the icon's mark.
void mnuIconSetReporting(PrjFlow& f, bool flag);

// Connects the icon menus' reporting tick, the node's memo texts and the two
// menu commands.
void install();

}  // namespace prjreport
