// ZeltoNodeRun: the node-run server program.  Started by its clients through
// the automation layer; started by hand it does nothing and ends.
#include <memory>

#include "nodeservers/zeltonoderun/RunWindow.h"
#include "nodeservers/zeltonoderun/kbxNodeRun.h"
#include "platform/automation/Server.h"

int main(int argc, char** argv) {
  using namespace zeltonoderun;
  // Ended by SIGTERM, the server does not wait for a run under way: its
  // results would go with the data store anyway.
  automation::setTerminateHook(abandonRuns);
  return automation::serveMain(
      argc, argv,
      {{kZeltoProgId, [] { return std::make_shared<kbxNodeRun>(); }},
       {kMainProgId, [] { return std::make_shared<kbxNodeRunMain>(); }}},
      [] { return 0; });
}
