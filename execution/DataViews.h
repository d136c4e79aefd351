#pragma once
// Viewing and editing node data: the table-display node shows its parents'
// results in a data-sheet viewer, any node with results can be viewed the
// same way ("データビュー", with a summary sheet per table when the system
// setting asks for it), a data node is edited in place in the data sheet (or
// in the report window for a model-data file), and the relation-diagram
// node shows its diagram.  The viewer is an outside object called late-bound;
// the windows are reached through dataViewServices().
#include <functional>
#include <string>

#include "platform/automation/Object.h"

class qelNode;
class NodeFlowWindow;

namespace execution::dataView {

struct DataViewServices {
  // A new viewer object listed by the flow window (addDataSheetView).  Not
  // connected: created by the ProgID of the edition and not listed.
  std::function<automation::ObjectPtr(NodeFlowWindow*)> addDataSheetView;
  // The data sheet opened to edit the node's text file: layout file, text
  // path; true when the sheet loaded and is shown.  Not connected: false.
  std::function<bool(qelNode&, const std::string& layoutFile, const std::string& textPath)> openDataSheetForEdit;
  // The report window opened on a model-data file of the node; true when
  // shown.  Not connected: false.
  std::function<bool(qelNode&, const std::string& path)> openReportForDataEdit;
};

DataViewServices& dataViewServices();

// The ProgIDs of the viewers: main edition and optimisation edition.
inline constexpr const char* kViewerProgId = "myDataSheetViewer.kbxDataSheetViewer";
inline constexpr const char* kZeltoViewerProgId = "kbxDataSheetView.dataSheetView";

// Largest data file that may be edited, in bytes.
inline constexpr long long kMaxEditableFileSize = 5000000;

// Run of the table-display node: its parents' results in a viewer.
bool runDataSheet(qelNode& node);
// The node's own results in a viewer; onFront false takes the system
// setting "常に最前面に表示".
bool dataTableView(qelNode& node, bool& onFront);
// Editing a data node: the data sheet, or the report window for a
// model-data file; false for other nodes.
bool editMyData(qelNode& node);
bool editMyData_tableData(qelNode& node);
bool editMyData_zeltoData(qelNode& node);
// The relation diagram of a relation-diagram node.
bool webDiagramView(qelNode& node);

// Enters the table-display node into the run dispatch.
void install();

}  // namespace execution::dataView
