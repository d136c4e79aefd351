// KBXReport: the server program of the reporting options dialog
// "KBXReport.frmReportingOption".
#include <QApplication>

#include "outside/kbxreport/gui/frmReportingOption.h"
#include "platform/automation/Server.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return automation::serveMain(argc, argv, {{kbxreport::kOptionDialogProgId, kbxreport::newFrmReportingOption}});
}
