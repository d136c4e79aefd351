// Entry of the workbench program.
#include <QApplication>
#include <cstdlib>
#include <fstream>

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
#include "framework/NodeRunEnd.h"
#include "model/AddOnActiveX.h"
#include "model/InfoReaderAutomation.h"
#include "outside/filerights/FileRights.h"
#include "outside/kbxreport/KBXWriterOfFiles.h"
#include "outside/linkdiagram/LinkDiagramClass.h"
#include "platform/MsgBox.h"
#include "platform/RuntimeFolder.h"
#include "platform/automation/Server.h"
#include "platform/automation/gui/UiDriver.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtMsgBox.h"
#include "commonui/MessageWindowObject.h"
#include "shell/EndingSignals.h"
#include "shell/Module1StartUp.h"
#include "shell/automation/KbxClasses.h"
#include "system/WorkbenchWindows.h"
#include "commonui/ContextMenuPopup.h"
#include "commonui/ShellGui.h"
#include "commonui/frmMyDialog.h"
#include "workspace/gui/WorkspaceGui.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // A logout or a shutdown ends an interactive workbench in order.
  if (!automation::isAutomationStart(argc, argv)) shell::endInOrderOnSignals();
  // The private run-time folder is made first, so that every program started
  // from here is handed it; it goes at the exit.
  platform::runtimeFolder();
  platform::installQtMsgBox();
  platform::installQtClipboard();
  // A workbench a test program drives answers its own message boxes: each
  // text goes to the file KBX_MSGBOX_LOG names and the default button is taken.
  if (const char* log = std::getenv("KBX_MSGBOX_LOG"); log && *log) {
    const std::string path = log;
    platform::setMsgBoxHandler([path](const platform::MsgBoxRequest& r) {
      std::ofstream(path, std::ios::binary | std::ios::app) << r.text << "\n----\n";
      return platform::defaultButton(r.style);
    });
  }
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
  filerights::registerFileRights();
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
  // Debug mode, the shared profiler and the automation classes' services.
  kbxautomation::install();
  // Started by an automation client, the program serves its classes and
  // runs no interactive start-up (the classes start the workbench).
  int code = automation::serveMain(argc, argv, kbxautomation::classes(), [&app] {
    // A test program drives the windows of this workbench when it asks for it.
    automation::registerUiDriverWhenAsked(true);
    int status = Module1::Main();
    if (status >= 0) return status;
    // A signal during the start ends the workbench before its loop.
    if (const int sig = nodeRunEnd::endingSignal()) return 128 + sig;
    const int ended = app.exec();
    // Ended by a signal: the saves, once every run and window has let go.
    shell::finishEndBySignal();
    return ended;
  });
  Module1::setAppMainWindow(nullptr);
  // The main window and its child windows go while the application object
  // still lives; after it they cannot be taken down.
  shell::setWorkbenchWindows(nullptr);
  return code;
}
