// StatConnector: the server program of the R connector
// "StatConnectorSrv.StatConnector", one R interpreter per object.
#include "outside/statconnector/StatConnector.h"
#include "platform/automation/Server.h"

int main(int argc, char** argv) {
  return automation::serveMain(argc, argv, {{statconnector::kProgId, statconnector::newStatConnector}});
}
