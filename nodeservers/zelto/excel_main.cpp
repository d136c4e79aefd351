// ZeltoExcel: the results-to-spreadsheet node server.  Started by hand it
// runs its self-test and stays with its message window.
#include <memory>

#include "nodeservers/zelto/ZeltoExcelStart.h"
#include "nodeservers/zelto/gui/ServerProgram.h"
#include "nodeservers/zelto/gui/ZeltoSelfTests.h"

int main(int argc, char** argv) {
  return zelto::serveNodeProgram(argc, argv,
                                 {ZeltoExcel::kProgId, [] { return std::make_shared<ZeltoExcel::clsStart>(); }},
                                 zelto::selfTestOf(ZeltoExcel::kProgId));
}
