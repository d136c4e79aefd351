#pragma once
// What the icon menus, the double click and the run commands need of node
// work built elsewhere (reporting marks, add-on menus, data views, script
// editor, batch export).  Each owner connects its entry; an entry that is
// not connected takes the branch written beside it.
#include <functional>
#include <string>
#include <vector>

class qelNode;
class PrjFlow;

// The extra menu of an add-on node.
struct AddOnMenu {
  int count = 0;
  std::vector<std::string> captions;  // 1-based in use: captions[0 .. count-1]
  bool hasViewer = false;
  bool enableSet = false;
  bool enable[3] = {false, false, false};  // data view, edit, property
};

struct IconNodeHooks {
  // Reporting flag of a node (its marker file).  Not connected: false.
  std::function<bool(qelNode&)> getReportingFG;
  std::function<void(qelNode&, bool)> setReportingFlg;
  // The add-on node's own menu.  Not connected: no items.
  std::function<AddOnMenu(qelNode&)> additionalMenu;
  // The node's data view (Boolean of the view call).  Not connected: nothing.
  std::function<void(qelNode&, bool)> dataTableView;
  // The script editor of a script node.  Not connected: nothing.
  std::function<void(PrjFlow&, qelNode&)> openScriptEditor;
  // The optimisation-model form for a new model icon of that name at (x, y)
  // on the window.  Not connected: nothing.
  std::function<void(PrjFlow&, const std::string& name, double x, double y)> createZeltoModelIcon;
  // The optimisation-model form on the node's model file; false when the
  // file cannot be loaded.  Not connected: false.
  std::function<bool(qelNode&)> editZeltoModelNode;
  // Writes the batch program and its description files for the batch list;
  // true on success.  Not connected: false.
  std::function<bool(PrjFlow&, const std::string& projectFolder, const std::string& batchPath,
                     const std::vector<qelNode*>& list)>
      exportProject;
  // The batch program's output dialog: path, keep results, include start
  // icons; false when cancelled.  Not connected: cancelled.
  std::function<bool(const std::string& defaultName, const std::string& folder, std::string& path,
                     bool& keepResults, bool& includeStartIcons)>
      askBatchOutput;
  // The export-options dialog of a type ("ExportProject",
  // "ExportProjectIcon"): path and the two result options; false when
  // cancelled.  Not connected: cancelled.
  std::function<bool(const std::string& dialogType, const std::string& defaultName, const std::string& folder,
                     std::string& path, bool& keepResults, bool& includeStartIcons)>
      askExportOutput;
};

IconNodeHooks& iconNodeHooks();
