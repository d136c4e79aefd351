// CVModule: the network module program.  Created by ProgID it serves its
// automation classes, one process per created object; started by itself it
// opens the network editor alone (start mode 1000), on the network file
// given as its argument when there is one, and ends when the editor closes.
#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>

#include "netmodule/commands/clsSystem.h"
#include "netmodule/nodes/gui/frmMakeNetwork.h"
#include "netmodule/nodes/gui/frmModelCnstWiz.h"
#include "netmodule/nodes/gui/frmUpdateCPT.h"
#include "netmodule/nodes/clsKBXIInference.h"
#include "netmodule/nodes/clsKBXILearning.h"
#include "netmodule/nodes/clsKBXIUpdateCPT.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/windows/clsCVProApp.h"
#include "netmodule/windows/frmMain.h"
#include "platform/Paths.h"
#include "platform/automation/CallsInProgress.h"
#include "platform/automation/Server.h"
#include "platform/automation/gui/UiDriver.h"
#include "platform/qt/QtMsgBox.h"

namespace {

std::string userRoot() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : platform::tempFolder();
}

int runAlone(int argc, char** argv) {
  auto app = std::make_unique<cvmodule::clsCVProApp>();
  if (argc > 1) app->StartAppFromFile(argv[1], "", "", "", "", 1000);
  else app->StartApp("", "", "", "", 1000);
  if (!app->mainForm()) return 1;
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  QApplication qtApp(argc, argv);
  platform::installQtMsgBox();
  // Its windows are driven like the workbench's when a test starts the
  // workbench so (the variable passes on to the programs it starts).
  automation::registerUiDriverWhenAsked(false);
  netnodes::installLearningDialog();
  netnodes::installModelWizard();
  netnodes::installUpdateCptDialog();
  try {
    // The start takes the user's home folder.  A node's loadObject fixes the
    // home again under the workbench's user root, where the forwarder puts a
    // user's old settings; Init's CVPRO_HOME would hold it at the first
    // one, so the start leaves the variable as it found it.
    const char* given = std::getenv("CVPRO_HOME");
    const std::string before = given ? given : "";
    cvmodule::modSingleton::getSystem().Init(platform::programFolder(), userRoot());
    if (given) ::setenv("CVPRO_HOME", before.c_str(), 1);
    else ::unsetenv("CVPRO_HOME");
  } catch (...) {
    cvmodule::modCVError::showErrInfo(std::current_exception());
    return 1;
  }
  // The client gone (the workbench or the forwarder ended), or asking the
  // program to end (its Stop of a node's run): every event loop ends, so a
  // dialog or message box waiting for the user returns; a command under way
  // (an inference, a learning) is asked to stop, and calls to the client
  // fail at once rather than wait for it, so the member returns, cleans up
  // after itself and the program ends.
  automation::setTerminateHook([] {
    automation::abandonCalls();
    cvmodule::modSingleton::getSystem().QuitCommands();
    QApplication::exit();
  });
  return automation::serveMain(argc, argv,
                               {{"CVModule.clsCVProApp", cvmodule::newCVProAppObject},
                                {netnodes::kLearningProgId, netnodes::newKBXILearningObject},
                                {netnodes::kInferenceProgId, netnodes::newKBXIInferenceObject},
                                {netnodes::kUpdateCptProgId, netnodes::newKBXIUpdateCPTObject}},
                               [argc, argv] { return runAlone(argc, argv); });
}
