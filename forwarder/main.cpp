// cvpro-gui: keeps the old ProgIDs of the network node objects working by
// forwarding to the network module's current node classes.
#include <memory>

#include "forwarder/ForwardingNode.h"
#include "platform/automation/Server.h"

int main(int argc, char** argv) {
  using namespace Corvane_Pro;
  return automation::serveMain(argc, argv,
                               {{kLearningProgId, [] { return std::make_shared<ForwardingNode>(false); }},
                                {kInferenceProgId, [] { return std::make_shared<ForwardingNode>(true); }}});
}
