// ModelBlend: the server program of the model-set object MODELBLEND.clsStart.
#include <memory>

#include "nodeservers/modelblend/clsStart.h"
#include "platform/automation/Server.h"

int main(int argc, char** argv) {
  return automation::serveMain(argc, argv,
                               {{modelblend::kProgId, [] { return std::make_shared<modelblend::clsStart>(); }}});
}
