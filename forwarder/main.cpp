// cvpro-gui: keeps the old ProgIDs of the network node objects working by
// forwarding to the network module's current node classes.
#include <memory>

#include "forwarder/ForwardingNode.h"
#include "platform/automation/CallsInProgress.h"
#include "platform/automation/Server.h"

int main(int argc, char** argv) {
  using namespace Corvane_Pro;
  // The client gone (the workbench ended) while a forwarded call waits for
  // the module (its window waiting for the user): the call fails at once,
  // so that the forwarder ends, and the module with it.
  automation::setTerminateHook([] { automation::abandonCalls(); });
  return automation::serveMain(argc, argv,
                               {{kLearningProgId, [] { return std::make_shared<ForwardingNode>(false); }},
                                {kInferenceProgId, [] { return std::make_shared<ForwardingNode>(true); }}});
}
