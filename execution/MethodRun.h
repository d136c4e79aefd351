#pragma once
// The run of a preprocessing or analysis node through its node dialog: the
// node hands the dialog its parents' results and its parameter file, the
// dialog is shown or runs with the stored parameters, and the node takes the
// run's result data sheets.  A failed run puts the node's previous result
// files and results back.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct DllCallRec;
class qelNode;
class NodeIOData;

namespace nodedlg {
class NodeDialog;
}

namespace execution {

// A node dialog with several inputs (the merge dialog): the parents'
// results, their names "<caption>.<output>(<seq>)", two empty info texts,
// the parameter file and the parameter-only flag.
class MultiInputNodeDialog {
 public:
  virtual ~MultiInputNodeDialog() = default;
  virtual bool loadObject(const std::vector<NodeIOData*>& data, const std::vector<std::string>& names,
                          const std::vector<std::string>& infofile, const std::string& tName, bool parflg) = 0;
};

// The dialogs that show a result file of their own (interactive rules, web
// graph) are told where it goes.
class ResultFileNodeDialog {
 public:
  virtual ~ResultFileNodeDialog() = default;
  virtual void setMyResultFile(const std::string& path) = 0;
};

// What a method run needs of the window side.  Each entry that is not
// connected takes the branch written beside it.
struct MethodRunServices {
  // The node-form factory.  Not connected: no dialog (the run fails).
  std::function<nodedlg::NodeDialog*(int32_t kind, bool newInstance)> getNodeForm;
  // A shared dialog is hidden, another one deleted.  Not connected: nothing.
  std::function<void(int32_t kind, nodedlg::NodeDialog* form)> releaseNodeForm;
  // Shows the dialog modally; its OK runs the node.  Not connected: the
  // dialog is not shown (the run ends as cancelled).
  std::function<void(nodedlg::NodeDialog& form)> showModal;
  // The web graph's diagram as a rule table in a new data-sheet window,
  // saved as comma-separated text into savedText; false when the diagram
  // cannot be read (the window is closed again).  Not connected: false.
  std::function<bool(const std::string& diagramText, const std::string& savedText)> showWebDiagramTable;
};

MethodRunServices& methodRunServices();

namespace methodRun {

// Runs the node through the dialog; the form is released and set to null.
bool runDllProc(qelNode& node, nodedlg::NodeDialog*& form);
// Reads the run-result file and takes the results of the call record.
bool postRunDllProc(qelNode& node, const DllCallRec& record, const std::string& statFile);
// The node's parameter file exists (model nodes: also the older ".pre"
// file); when it does not and report is set, the message window says so.
bool hasRunParameters(const qelNode& node, bool report);
// The node and every ancestor that is not a data node have their parameter
// files (batch publication).
bool allHasParameterFile(qelNode& node);

// The kind routine of the method kinds: the dialog from the factory (a new
// one in parameter mode), then runDllProc.
bool runMethodNode(qelNode& node, int16_t& setParFlg);
// Enters runMethodNode for every method kind in the run dispatch.
void installMethodRoutines();

}  // namespace methodRun
}  // namespace execution
