#pragma once
// Run commands of the flow window, the icon's double click and context menu,
// the batch-publication nodes and the batch program.
#include <cstdint>
#include <string>
#include <vector>

class PrjFlow;
class qelNode;

namespace runcmd {

void mnuIconRun(PrjFlow& f);
void mnuIconReRun(PrjFlow& f);
void mnuIconRunFirst(PrjFlow& f);
void mnuIconRunAll(PrjFlow& f);
bool clearQelNodeDataSheetPointer(PrjFlow& f);
void mnuIconSetSaveResult(PrjFlow& f, bool flag);
void mnuIconRemovePar(PrjFlow& f);
void forgetResult(PrjFlow& f);
void mnuBatchRunIcon(PrjFlow& f);
void mnuIconNodeExternalTarget(PrjFlow& f);
qelNode* getExternalTargetNode(PrjFlow& f);

// Double click and the run-and-view of it.
void iconDblClick(PrjFlow& f, int key);
bool dbl_click_run_and_view(PrjFlow& f, qelNode& nd);
// Release of a right or middle press on an icon: prepares and pops the menu.
void iconMouseUp(PrjFlow& f, int key, int button);

// Batch-publication nodes of the flow and its module sub-projects (1-based
// list); false with the message when one is refused.
bool getBatchRunIconList(PrjFlow& f, int& count, std::vector<qelNode*>& list);
qelNode* lookUpVNode(PrjFlow& f, const std::string& name);
// Makes a batch program; batchPath empty asks for it.
void mnuBatchProc(PrjFlow& f, std::string& batchPath, qelNode* defaultNode);

// Installs the commands above into the flow window's command table and the
// shared menus' handler.
void install();

}  // namespace runcmd
