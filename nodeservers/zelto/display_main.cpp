// ZeltoDisplay: the result-display node server.  Started by hand it runs its
// self-test.
#include <memory>

#include "nodeservers/zelto/ZeltoDisplayStart.h"
#include "nodeservers/zelto/gui/ServerProgram.h"
#include "nodeservers/zelto/gui/ZeltoDisplayWindow.h"
#include "nodeservers/zelto/gui/ZeltoSelfTests.h"

int main(int argc, char** argv) {
  zelto::installResultSheetWindow();
  return zelto::serveNodeProgram(argc, argv,
                                 {ZeltoDisplay::kProgId, [] { return std::make_shared<ZeltoDisplay::clsStart>(); }},
                                 zelto::selfTestOf(ZeltoDisplay::kProgId));
}
