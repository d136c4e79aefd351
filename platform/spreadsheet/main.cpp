// CalcApplication: the out-of-process server of "Excel.Application" on the
// user's Calc (see CalcApplication.h).  Started by its clients only.
#include <clocale>

#include "platform/automation/RunningObjects.h"
#include "platform/automation/Server.h"
#include "platform/spreadsheet/AddInMacros.h"
#include "platform/spreadsheet/CalcApplication.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  automation::setFileBinder(spreadsheet::bindWorkbook);
  spreadsheet::registerAddInMacros();
  int code = automation::serveMain(argc, argv, {{"Excel.Application", spreadsheet::newApplication}});
  spreadsheet::endApplications();
  return code;
}
