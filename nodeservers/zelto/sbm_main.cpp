// ZeltoSbm: the optimisation-model node server, started by its clients through the
// automation layer.
#include <memory>

#include "nodeservers/zelto/ZeltoSbmStart.h"
#include "nodeservers/zelto/gui/ServerProgram.h"
#include "nodeservers/zelto/gui/ZeltoSelfTests.h"

int main(int argc, char** argv) {
  return zelto::serveNodeProgram(argc, argv,
                                 {ZeltoSbm::kProgId, [] { return std::make_shared<ZeltoSbm::clsStart>(); }},
                                 zelto::selfTestOf(ZeltoSbm::kProgId));
}
