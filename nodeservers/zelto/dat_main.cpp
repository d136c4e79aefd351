// ZeltoDat: the model-data node server, started by its clients through the
// automation layer.
#include <memory>

#include "nodeservers/zelto/ZeltoDatStart.h"
#include "nodeservers/zelto/gui/ServerProgram.h"
#include "nodeservers/zelto/gui/ZeltoSelfTests.h"

int main(int argc, char** argv) {
  return zelto::serveNodeProgram(argc, argv,
                                 {ZeltoDat::kProgId, [] { return std::make_shared<ZeltoDat::clsStart>(); }},
                                 zelto::selfTestOf(ZeltoDat::kProgId));
}
