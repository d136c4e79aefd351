/*
 * Connects the shell's general commands to the flow window. One PrjFlowCommands object receives a
 * command together with the window it is for and hands it to that window's own method or to the
 * import, export and icon-creation functions. installFlowWindowCommands registers that object and
 * fills the callbacks through which other code prints messages, finds the active flow window and
 * asks about progress, so it must run before those are needed.
 */
#include "flow/PrjFlowCommands.h"

#include <QVariant>

#include "flow/IconCreation.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowEntryCommands.h"
#include "flow/ProjectExport.h"
#include "flow/UndoCommand.h"
#include "flow/WheelHook.h"
#include "model/NodeServices.h"
#include "model/ProjectServices.h"
#include "framework/gui/PrgrssForm.h"
#include "system/FlowWindowCommands.h"
#include "system/MainWindowHooks.h"
#include "system/ShellHooks.h"

namespace flow {
namespace {

// What the flow editor, the export and import of projects and the canvas
// add later is answered here as "not there yet", with a message line.
void notYet(const std::string& what) {
  // The given text opens the message sentence, so it has to be a noun phrase.
  nodeservice::prtMessage(what + "は、このシステムにまだ組み込まれていません。");
}

// Holds no state of its own, so one object can serve several flow windows.
class PrjFlowCommands : public shell::FlowWindowCommands {
 public:
  QWidget* widget(PrjFlow& flow) override { return &flow; }
  // Gives null for a widget of another kind, which lets a caller tell flow windows from the rest.
  PrjFlow* flowOfWidget(QWidget* window) override { return dynamic_cast<PrjFlow*>(window); }

  void mnuPrjFlowNew(PrjFlow& flow) override { flow.mnuPrjFlowNew(); }
  bool mnuPrjFlowOpen(PrjFlow& flow, const std::string& prjName) override {
    return flow.mnuPrjFlowOpen(prjName);
  }
  void mnuPrjFlowSaveCommon(PrjFlow& flow, bool showMessage) override {
    flow.mnuPrjFlowSaveCommon(showMessage);
  }
  void mnuPrjFlowSaveAs(PrjFlow& flow) override { flow.mnuPrjFlowSaveAs(); }
  bool mnuPrjFlowImport(PrjFlow& flow) override { return prjexport::mnuPrjFlowImport(flow); }
  void mnuPrjFlowExport(PrjFlow& flow) override { prjexport::mnuPrjFlowExport(flow); }
  void mnuPrjFlowClear(PrjFlow& flow) override { flow.mnuPrjFlowClear(); }
  bool uwagakiSave(PrjFlow& flow, bool showMessage) override {
    return flow.CommonFunc_uwagakiSave(showMessage);
  }
  void doAutoSaveProject(PrjFlow& flow) override { flow.doAutoSaveProject(); }
  bool hasUnsavedChanges(PrjFlow& flow) override { return flow.EditFLG; }
  void saveLastProject(PrjFlow& flow) override { flow.saveLastProject(); }

  bool isModule(PrjFlow& flow) override { return flow.getModuleNode() != nullptr; }
  void clearWindow(PrjFlow& flow) override { flow.clearWindow(); }
  void setPrjName(PrjFlow& flow, const std::string& name) override { flow.setPrjName(name); }
  void setKeyName(PrjFlow& flow, const std::string& keyName) override {
    flow.setProperty("pKeyName", QString::fromStdString(keyName));
  }

  void getProjectPrintStartPos(PrjFlow& flow, double& x, double& y) override {
    flow.getProjectPrintStartPos(x, y);
  }
  void createIcon(PrjFlow& flow, const std::string& kind, double x, double y) override {
    // Kinds are compared exactly, including case. A name outside these seven, "script" for
    // instance, reaches notYet and creates nothing.
    if (kind == "ZeltoModel") return iconcreate::mnuCreateIconZeltoModel02(flow, x, y);
    if (kind == "Script") return flow.mnuCreateIconScript02(x, y);
    if (kind == "SScript") return flow.mnuCreateIconSScript02(x, y);
    if (kind == "RScript") return flow.mnuCreateIconRScript02(x, y);
    if (kind == "TableData") return entrycmd::mnuCreateIconTableData02(flow, x, y);
    if (kind == "ZeltoData") return entrycmd::mnuCreateIconZeltoData02(flow, x, y);
    if (kind == "Module") return entrycmd::mnuPrjCreateIconModule02(flow, x, y);
    notYet("アイコン(" + kind + ")の作成");
  }
  void setCanvasBackColor(PrjFlow& flow, int32_t rgb) override { flow.applyBoardColor(rgb); }
  void actvPrint(PrjFlow& flow) override { flow.actvPrint(); }
};

}  // namespace

shell::FlowWindowCommands& prjFlowCommands() {
  // Made on the first call and kept until the program ends, so the pointer handed to
  // setFlowWindowCommands stays valid while windows are in use.
  static PrjFlowCommands commands;
  return commands;
}

void installFlowWindowCommands() {
  shell::setFlowWindowCommands(&prjFlowCommands());
  prjexport::install();
  undocmd::install();
  modGrabCtrl::installWheelHookServices();
  nodeServices().prtMessage = [](const std::string& text) { shellHooks::prtMessage(text); };
  nodeServices().activeEditProjectFlow = []() -> NodeFlowWindow* { return shell::activeEditProjectFlow(); };
  projectServices().progressVisible = [] {
    // The progress window may be null; the answer is then false, the same as for a hidden one.
    PrgrssForm* progress = shell::progressWindow();
    return progress && progress->isVisible();
  };
  // The flag is raised when the hook runs, not at installation.
  shell::mainWindowHooks().closingAllProjects = [] { projectServices().applicationClosing = true; };
}

}  // namespace flow
