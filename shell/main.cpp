// Entry of the workbench program.
#include <QApplication>

#include "datasheet/DataSheetGui.h"
#include "datasheet/DBDriverAutomation.h"
#include "datasheet/TextWidthFormObject.h"
#include "dialogs/analysis/AnalysisForms.h"
#include "dialogs/prep/CleaningFrm.h"
#include "dialogs/prep/NodeForm.h"
#include "dialogs/zelto/ZeltoForms.h"
#include "execution/Install.h"
#include "execution/gui/ExecutionGui.h"
#include "flow/IconNodeHooks.h"
#include "flow/NodeIOMatchingRun.h"
#include "flow/PrjFlowCommands.h"
#include "flow/PrjFlowHost.h"
#include "model/AddOnActiveX.h"
#include "model/InfoReaderAutomation.h"
#include "outside/kbxreport/KBXWriterOfFiles.h"
#include "outside/linkdiagram/LinkDiagramClass.h"
#include "platform/RuntimeFolder.h"
#include "platform/qt/QtMsgBox.h"
#include "shell/MessageWindowObject.h"
#include "shell/Module1StartUp.h"
#include "shell/gui/ContextMenuPopup.h"
#include "shell/gui/ShellGui.h"
#include "shell/gui/frmMyDialog.h"
#include "workspace/gui/WorkspaceGui.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The private run-time folder is made first, so that every program started
  // from here is handed it; it goes at the exit.
  platform::runtimeFolder();
  platform::installQtMsgBox();
  shell::installShellGui();
  shell::installQtMenuPopper();
  flow::installFlowHost();
  flow::installFlowWindowCommands();
  modNewForm::installPrepForms();
  zelto::installZeltoForms();
  modNewForm::registerAnalysisForms();
  linkdiagram::install();
  // Text outputs become data sheets through the import dialog.
  cleaning::installImportForm();
  workspace::installWorkspace();
  // The batch program's output dialog.
  iconNodeHooks().askBatchOutput = askBatchOutput;
  iconNodeHooks().askExportOutput = askExportOutput;
  kbxreport::registerKBXWriterOfFiles();
  infoReaderAutomation::registerClasses();
  dbDriverAutomation::registerClass();
  execution::install();
  execution::installExecutionGui();
  datasheet::installDataSheetGui();
  // Add-on node objects by ProgID, and the input-matching dialogs.
  addon::install();
  addon::links().messageWindow = Module1::msgWindowObject;
  textWidthForm::installAddOnLink();
  flow::installMatchingForms();
  int status = Module1::Main();
  if (status >= 0) return status;
  int code = app.exec();
  Module1::setAppMainWindow(nullptr);
  return code;
}
