#include "commonui/FrameworkLink.h"

#include "framework/MatrixDataAutomation.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/gui/runExeForm.h"
#include "commonui/MessageWindowObject.h"
#include "system/Module1Util.h"
#include "system/StartUpState.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace Module1 {

void linkFramework() {
  serverGlobals::systemRoot = initGS::systemRoot;
  serverGlobals::systemUserRoot = initGS::systemUserRoot;
  serverGlobals::systemCmd = initGS::systemCmd;
  serverGlobals::systemIcon = initGS::systemIcon;
  serverGlobals::systemTemp = initGS::systemTemp;
  serverGlobals::systemDummyData = initGS::systemDummyData;
  serverGlobals::maxWorkMemory = maxWorkMemory;
  // The workbench hands the node-run server local paths in every mode: its
  // client-side server reaches the server itself.
  serverGlobals::isStandAlone = true;
  serverGlobals::isCalledByBatch = batchMode;
  serverGlobals::nodeRunServerTitle = nodeRunServerTitle;
  serverGlobals::msgWindow = msgWindowObject();
  runExeForm::debugLog() = [](const std::string& text) { appendDebugLog(text); };
  // The table class of the framework is one of the workbench's automation
  // classes; the workbench's copy prints no notice for a missing file.
  matrixDataAutomation::registerClass();
}

}  // namespace Module1
