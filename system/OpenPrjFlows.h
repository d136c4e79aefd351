#pragma once
// The table of open project flow windows.  Windows enter it only through
// newPrjFlow and leave it only through closePrjFlow; its size is limited by
// the system parameter maxOpenProjects.
#include <string>
#include <vector>

class PrjFlow;
class qelNode;

namespace Module1 {

// A new flow window with a new unique work folder, appended to the table;
// nullptr when no flow window can be made.
PrjFlow* newPrjFlow();
// False for none; otherwise removes every entry that is this window, unloads
// it and keeps the others in order.
bool closePrjFlow(PrjFlow* flow);
// The work folders of the open windows go, as each window's close removes
// its own: for an end that closes no window (the end by a signal), once every
// project is saved or its loss told.
void removeOpenWorkFolders();
// The windows of the table in order, and their count.
void getOpenPrjFlows(int& count, std::vector<PrjFlow*>& flows);
std::vector<PrjFlow*> getOpenPrjFlows();
// The first window whose project name equals the path, without case.
PrjFlow* findOpenPrjFlow(const std::string& fullPath);
// True when an open project's name is longer than the path and begins with it.
bool isOpenProjectUnder(const std::string& folderPath);
// True when maxOpenProjects is 0 or at least the open windows + 1; else a
// message when asked.
bool canOpenAnotherPrjFlow(bool showMessage);
// The flow window that edits a module node (kind 58), made when missing
// unless noCreate.
PrjFlow* getModulePrjFlow(qelNode* moduleNode, bool noCreate);
// Makes the flow window that holds the node visible.
void showNodePrjFlow(qelNode* node);

}  // namespace Module1
