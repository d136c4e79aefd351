#pragma once
// What the shell utilities need of the project flow windows and their nodes.
// The flow window and the node classes live in later subsystems; they install
// one FlowHost that answers for them.  The shell keeps only pointers.
#include <string>
#include <vector>

class PrjFlow;  // a project flow window
class QWidget;
class qelNode;  // a node of a flow

namespace shell {

class FlowHost {
 public:
  virtual ~FlowHost() = default;

  // Flow windows.
  virtual PrjFlow* createPrjFlow() = 0;                        // created and loaded
  virtual std::string makeUniqWorkPath(PrjFlow& flow) = 0;     // a new unique work folder
  virtual void setWorkPath(PrjFlow& flow, const std::string& path) = 0;
  virtual void unloadPrjFlow(PrjFlow& flow) = 0;
  virtual std::string getProjectName(PrjFlow& flow) = 0;       // the project's full path
  virtual void showIfHidden(PrjFlow& flow) = 0;
  virtual void setFocus(PrjFlow& flow) = 0;
  virtual void resetColors(PrjFlow& flow) = 0;  // background, arrow size and colour
  virtual qelNode* getModuleNode(PrjFlow& flow) = 0;  // the project's module node
  virtual void setModuleNode(PrjFlow& flow, qelNode* node) = 0;
  // The window itself, for placing it in the main window.
  virtual QWidget* widgetOf(PrjFlow& flow) {
    (void)flow;
    return nullptr;
  }
  // The flow window opens the project of the last session (or a new one).
  virtual void loadLastProject(PrjFlow& flow) { (void)flow; }
  // Resolves a data file path (placeholders of the work folder) in a flow.
  virtual std::string resolveDataFilePath(const std::string& path, PrjFlow* flow) = 0;

  // Nodes.
  virtual PrjFlow* flowOfNode(qelNode& node) = 0;  // the flow window that holds it
  virtual int capType(qelNode& node) = 0;
  virtual long key(qelNode& node) = 0;
  virtual std::string caption(qelNode& node) = 0;
  virtual std::vector<std::string> inputNames(qelNode& node) = 0;
  virtual std::vector<std::string> outputNames(qelNode& node) = 0;
  virtual std::string upTime(qelNode& node) = 0;  // last-modified time of its data file
  virtual void setUpTime(qelNode& node, const std::string& time) = 0;
};

// The installed host, or nullptr while none is installed.
FlowHost* flowHost();
void setFlowHost(FlowHost* host);

}  // namespace shell
