#pragma once
// Services of other subsystems that nodes call: the message window, the
// debug log, the edition, system parameters, the matching dialog, the
// script and module definition forms, the result code and the add-on
// objects.  Each owner connects its entry at start-up; an entry that is not
// connected takes the neutral branch described beside it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class qelNode;
class qelNodeIOMatchInfo;
class NodeFlowWindow;
class AddOnObject;

struct NodeServices {
  // Message window (prtMessage).  Not connected: the text goes to stderr.
  std::function<void(const std::string&)> prtMessage;
  // Debug log with a time stamp.  Not connected: nothing is logged.
  std::function<void(const std::string&)> writeDebugMessageLog;
  // Edition: 1 workbench, 2 optimisation edition.  Not connected:
  // Module2::getProductKind.
  std::function<int()> getProductKind;
  // System parameter "１入力アイコンへのつなぎ変え".  Not connected: the
  // loaded system parameter.
  std::function<bool()> reconnectOneInputIcon;
  // Main window's active project flow.  Not connected: none.
  std::function<NodeFlowWindow*()> activeEditProjectFlow;
  // Outermost flow window above nested module sub-projects.  Not connected:
  // the window itself.
  std::function<NodeFlowWindow*(NodeFlowWindow*)> findRootPrjFlow;
  // Matching dialog of a node.  Not connected: nothing is shown.
  std::function<void(qelNode&)> runMatchingForm;
  // Script editor form: loads the definition file of a script node and gives
  // its input and output names; false when it cannot.
  std::function<bool(qelNode&, const std::string& defPath, std::vector<std::string>& inputs,
                     std::vector<std::string>& outputs)>
      loadScriptDefinition;
  // Script editor form: renames the function of a script node's definition
  // and saves it without forgetting results.
  std::function<void(qelNode&, const std::string& defPath, const std::string& newName)>
      renameScriptDefinition;
  // Module input/output dialog: applies the node's ".mio" definition to the
  // node and to its module node.
  std::function<void(qelNode&)> applyModuleIODefinition;
  // Module input/output dialog: writes a ".mio" definition (node type 1
  // input, 2 output) with the given names.
  std::function<void(qelNode&, const std::vector<std::string>& names, int nodeType)>
      saveModuleIODefinition;
  // Replaces the node's own forgetting of results (funForgetResult), for a
  // caller that records the calls instead.  Not connected: the node forgets.
  std::function<void(qelNode&, bool alsoPar, bool upToParent)> forgetResult;
  // Pasting a module node: gives the node a new sub-project window whose work
  // folder is its ".module" folder, loads the sub-project from sourceFolder
  // under the caption, places it under the parent project's folder and
  // reflects its module output's results to the node.  Not connected: the
  // node has no sub-project window.
  std::function<void(qelNode&, const std::string& sourceFolder, const std::string& caption)>
      restoreModuleFromFolder;
  // Client/server package: the same copy made on the server when the server
  // holds the source (a file, a folder).  Not connected: local copies only.
  std::function<void(const std::string& src, const std::string& dst)> srvCopyFile;
  std::function<void(const std::string& src, const std::string& dst)> srvCopyFolder;
  // Debug mode: whether the debug log file exists (not connected: the file
  // initGS::debugMessageLog is there), and the node block of a node appended
  // to it (not connected: nothing written).
  std::function<bool()> debugLogExists;
  std::function<void(qelNode&)> dumpObjectToDebugLog;
  // A data node's data as its binary form in the first result; gives the
  // data-sheet path, "" when it cannot.  Not connected: "".
  std::function<std::string(qelNode&, bool setParOnly)> setDataResultToBinary;
  // Unpacks a model file into the node's files with its info file; false
  // when it cannot.  Not connected: the model file is left as it is.
  std::function<bool(qelNode&, const std::string& modelFile)> unpackModelFile;
  // Add-on objects: creation (empty when it cannot be created), the detail
  // file and the details reported by the object.
  std::function<std::shared_ptr<AddOnObject>(qelNodeIOMatchInfo&, const std::string& orgTxtPath)>
      createActiveXObject;
  std::function<void(qelNodeIOMatchInfo&)> saveActiveXInfoToFile;
  std::function<bool(qelNodeIOMatchInfo&)> setActiveXDetailFromFile;
  std::function<void(qelNodeIOMatchInfo&, bool doSetInOutInfo, const std::string& orgFullPath)>
      setActiveXDetail;
  // Conversion of an old optimisation node: creates the object by ProgID,
  // calls its import with the node's files and caption, then disconnection;
  // every error ignored.
  std::function<void(qelNodeIOMatchInfo&, const std::string& objectName, const std::string& caption)>
      importOldAddOn;
  // The run-all step of one node (the run layer's runAll with the flag).
  // Not connected: nothing runs.
  std::function<bool(qelNode&, int16_t flg)> runAll;
  // A new S object data node (kinds 0, 63) without result takes the S object
  // of its name as its qdt file.  Not connected: nothing (no S-PLUS).
  std::function<void(qelNode&)> transSObjToQdt;
};

// The process-wide services.
NodeServices& nodeServices();

namespace nodeservice {
void prtMessage(const std::string& text);
void writeDebugMessageLog(const std::string& text);
int getProductKind();
bool reconnectOneInputIcon();
bool debugLogExists();
// The one line of a node's output the disk refused, whether the project was
// saved or not: "<name>：出力ファイルの書き込みに失敗しました(<reason>)。"
std::string refusedOutputLine(const std::string& name, int refusal);
}  // namespace nodeservice
