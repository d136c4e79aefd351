// ZeltoCsv: the CSV-data node server, started by its clients through the
// automation layer.
#include <memory>

#include "nodeservers/zelto/ZeltoCsvStart.h"
#include "nodeservers/zelto/gui/ServerProgram.h"
#include "nodeservers/zelto/gui/ZeltoSelfTests.h"

int main(int argc, char** argv) {
  return zelto::serveNodeProgram(argc, argv,
                                 {ZeltoCsv::kProgId, [] { return std::make_shared<ZeltoCsv::clsStart>(); }},
                                 zelto::selfTestOf(ZeltoCsv::kProgId));
}
