#pragma once
// The members of a project flow window that the main window, its toolbars
// and its timers call.  The flow window lives in a later subsystem, which
// installs one FlowWindowCommands (beside its FlowHost); while none is
// installed the commands that need a flow window do nothing.
//
// A flow window is a QWidget; every window the open-project table makes
// becomes one of the main window's child windows (shell::adoptFlowWindow).
#include <cstdint>
#include <string>

class PrjFlow;
class QWidget;

namespace shell {

class FlowWindowCommands {
 public:
  virtual ~FlowWindowCommands() = default;

  // The window of a flow, and the flow of a child window (nullptr when the
  // child window is not a flow window).
  virtual QWidget* widget(PrjFlow& flow) = 0;
  virtual PrjFlow* flowOfWidget(QWidget* window) = 0;

  // Project commands (the flow window's menu members).
  virtual void mnuPrjFlowNew(PrjFlow& flow) = 0;
  virtual bool mnuPrjFlowOpen(PrjFlow& flow, const std::string& prjName) = 0;
  virtual void mnuPrjFlowSaveCommon(PrjFlow& flow, bool showMessage) = 0;
  virtual void mnuPrjFlowSaveAs(PrjFlow& flow) = 0;
  virtual bool mnuPrjFlowImport(PrjFlow& flow) = 0;
  virtual void mnuPrjFlowExport(PrjFlow& flow) = 0;
  virtual void mnuPrjFlowClear(PrjFlow& flow) = 0;
  // Overwrite save of the window (the toolbar's save button); throws on failure.
  virtual bool uwagakiSave(PrjFlow& flow, bool showMessage) = 0;
  virtual void doAutoSaveProject(PrjFlow& flow) = 0;
  // The project has changes its folder does not hold yet.
  virtual bool hasUnsavedChanges(PrjFlow& flow) = 0;
  virtual void saveLastProject(PrjFlow& flow) = 0;

  // The window shows a module's sub-project.
  virtual bool isModule(PrjFlow& flow) = 0;
  // Empties the window of a module's sub-project (before it is hidden).
  virtual void clearWindow(PrjFlow& flow) = 0;
  virtual void setPrjName(PrjFlow& flow, const std::string& name) = 0;
  virtual void setKeyName(PrjFlow& flow, const std::string& keyName) = 0;

  // New icons at a place on the canvas (twips): "Script", "SScript",
  // "ZeltoModel", "TableData", "ZeltoData".
  virtual void getProjectPrintStartPos(PrjFlow& flow, double& x, double& y) = 0;
  virtual void createIcon(PrjFlow& flow, const std::string& kind, double x, double y) = 0;
  virtual void setCanvasBackColor(PrjFlow& flow, int32_t rgb) = 0;
  // Prints the window (the toolbar's print button).
  virtual void actvPrint(PrjFlow& flow) = 0;
};

FlowWindowCommands* flowWindowCommands();
void setFlowWindowCommands(FlowWindowCommands* commands);

}  // namespace shell
