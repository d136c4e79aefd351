#include "nodeservers/sheetbridge/gui/SheetBridgeWindows.h"

#include <QApplication>
#include <memory>

#include "framework/gui/PrgrssForm.h"
#include "nodeservers/sheetbridge/Module1.h"
#include "nodeservers/sheetbridge/SheetDLL.h"
#include "nodeservers/sheetbridge/clsPivotStart.h"
#include "nodeservers/sheetbridge/clsStart.h"
#include "nodeservers/sheetbridge/gui/frmParameterWdn.h"
#include "nodeservers/sheetbridge/gui/frmVarSelection.h"
#include "nodeservers/sheetbridge/modCallScript.h"
#include "platform/automation/Server.h"
#include "platform/automation/gui/UiDriver.h"
#include "platform/qt/QtMsgBox.h"
#include "system/GUIConfig.h"

namespace sheetbridge {

void installWindows() {
  Module1::settingsDialog = runLinkSettings;
  makePivotForm = newPivotForm;
  modOthers::runDll = [](DllCallRec& rec, const std::string& caption) {
    // One progress window for the program, kept hidden between runs.
    static PrgrssForm* form = new PrgrssForm;
    form->setWindowTitle(QString::fromStdString(caption));
    int32_t resultPointer = 0;
    return form->runDll(rec, resultPointer);
  };
  modDLL::install();
}

int serveProgram(int argc, char** argv) {
  QApplication app(argc, argv);
  // The forms are driven as the workbench's windows are.
  automation::registerUiDriverWhenAsked(false);
  platform::installQtMsgBox();
  // The forms take the workbench's icon: the defaults file of the program
  // folder names it, in the program folder's icon folder.  Without it the
  // first form (made before any property file is read) fails its icon.
  useProgramFolderLook();
  installWindows();
  // The client gone (the workbench ended) while a form or message box waits
  // for the user: every event loop ends, so the member returns and the
  // program ends with its client.
  automation::setTerminateHook([] { QApplication::exit(); });
  return automation::serveMain(argc, argv, {{kProgId, [] { return std::make_shared<clsStart>(); }},
                                                {kPivotProgId, [] { return std::make_shared<clsPivotStart>(); }}});
}

}  // namespace sheetbridge
