#pragma once
// The node kinds that run through S-PLUS or show S-PLUS output: the S graph
// (kind 2), the statistics-menu function (3), the S report (4), the
// brush-and-spin view (20), the S-Script outputs (35), the summary command
// of statistics nodes, the conversion of an S-object data node and the test
// whether a node's ancestry needs S-PLUS.  Every S command goes through the
// bridge of modSplus.h; names that come from the user enter a command only
// when they are syntactic S names, texts only as escaped S string literals.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class qelNode;
class NodeIOData;

namespace execution::splusNode {

// Fixed S objects and the message of the S-PLUS kinds without S-PLUS.
inline constexpr const char* kInputObject = "aKbxInputDataToSPLUS";
inline constexpr const char* kDumpObject = "kbxSystemSDDObject";
inline constexpr const char* kNoSplus = "SPLUS が起動されていません。";

// The graph-sheet window as the S graph and statistics-menu nodes use it.
// The window lives until the user closes it (unload closes it at once);
// the caller never deletes it.
class GraphSheetWindow {
 public:
  virtual ~GraphSheetWindow() = default;
  virtual void setCaption(const std::string& caption) = 0;
  virtual void setMemoN(const std::string& memo) = 0;
  virtual std::string memoN() const = 0;
  virtual void setDataSetName(const std::string& name) = 0;
  // Puts the window on the topmost band and shows it.
  virtual void showTopmost() = 0;
  virtual bool loadGS(const std::string& sObject, const std::string& graphFile, bool parentIsSysFun) = 0;
  virtual bool initGGS(const std::string& graphFile, const std::string& sObject, bool protect) = 0;
  virtual void unload() = 0;
};

// The S-PLUS GUI object of a statistics-menu function.
class SplusFunctionObject {
 public:
  virtual ~SplusFunctionObject() = default;
  // Shows the function's dialog inside the main window; false when the
  // user cancelled or the dialog failed.
  virtual bool ShowDialogInParent() = 0;
};

struct SplusNodeHooks {
  // A new graph-sheet window.  Not connected: none (the display fails).
  std::function<GraphSheetWindow*()> newGraphSheetWindow;
  // The S-PLUS application's CreateObject with a function name.  Not
  // connected: none (the dialog counts as failed).
  std::function<std::shared_ptr<SplusFunctionObject>(const std::string& function)> createFunctionObject;
  // A report window, centred and topmost, with the file loaded ("" for an
  // empty window) and the caption.  Not connected: nothing is shown.
  std::function<void(const std::string& path, const std::string& caption)> showReport;
};
SplusNodeHooks& splusNodeHooks();

// The kind routines.
bool runSGraphSheet(qelNode& node, int16_t& setParFlg);
bool runSMenuFunction(qelNode& node, int16_t& setParFlg);
bool runSReport(qelNode& node, int16_t& setParFlg);
bool runBrushSpin(qelNode& node, int16_t& setParFlg);

// The S function of a statistics-menu node: the table entry after the
// node's name, else the name itself.
std::string menuFunctionName(const std::string& nodeName);

// The summary command of a statistics node or decision tree (32).
bool runSysFunSummary(qelNode& node);
// Kinds 0 and 63: result 1 becomes the qdt file converted from the S
// object `name`.
void transSObjToQdt(qelNode& node);
// True when the node or an ancestor bound to one of its inputs is of kind
// 2, 3 or 35.
bool splusIsIncluded(qelNode& node);

// The S-Script run of a definition body: every input is an S object named
// like the input (inS, by input), the body one S command; results 1..nOut
// become the S objects named like the outputs.
bool runSScript(const std::string& name, const std::string& body, const std::vector<std::string>& inputs,
                const std::vector<std::string>& inS, const std::vector<std::string>& outputs,
                std::vector<std::shared_ptr<NodeIOData>>& results);
// After a successful S-Script run: the graph sheets and dumps of the outputs
// are saved beside the node's files and every output becomes a file; false
// (results and the parents' pointers cleared) when S-PLUS refused.
bool saveSScriptOutputs(qelNode& node);

// Enters the kind routines in the run dispatch.
void install();

}  // namespace execution::splusNode
