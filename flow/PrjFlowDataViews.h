#pragma once
// The flow window's data views: the command "データビュー", the relation
// diagram, the data-sheet viewer objects the window creates and keeps in its
// viewerList, the check whether one of them is still open, and a few small
// queries of the window.
#include <functional>
#include <memory>

#include "platform/automation/Object.h"

class PrjFlow;
class UsrIcon;
class qelNode;

namespace flowdata {

struct DataViewHooks {
  // A new automation object ApplicationForExternal, handed to the viewer of
  // the optimisation edition.  Not connected: none is handed.
  std::function<automation::ObjectPtr()> newApplicationForExternal;
};
DataViewHooks& dataViewHooks();

// A new viewer of the edition, appended to the window's viewerList.
automation::ObjectPtr addDataSheetView(PrjFlow& flow);
// The optimisation edition's viewer with its settings; failures ignored.
automation::ObjectPtr createDataSheetViewObject(PrjFlow& flow);
// The object exists and still answers (its window is open).
bool isValidDataView(const automation::ObjectPtr& viewer);
// True at the first viewer of the list still open; closed ones met before it
// are released.
bool hasUnClosedDataViewWin(PrjFlow& flow);
// Releases the viewer object kept by the node of that key; errors ignored.
void close_view_object(PrjFlow& flow, int key);

// Commands on the current node.
void mnuPrjIconDataTableView(PrjFlow& flow);
void mnuPrjIconWebDiagramView(PrjFlow& flow);
void mnuIconDataEdit(PrjFlow& flow);

// The node of the given icon: the window's own icon's node, else the node
// whose icon has the same centre and previous mouse position; null when
// none.
qelNode* getQelNodeFromUsrIcon(PrjFlow& flow, const UsrIcon& icon);
// The window shows the sub-project of a module node.
bool isModule(const PrjFlow& flow);

// Connects the data views to the node runs, the menus and the automation
// batch; call after the run layer's own install.
void install();

}  // namespace flowdata
