// ZeltoNodeRun: the node-run server program.  Started by its clients through
// the automation layer; started by hand it does nothing and ends.
#include <memory>

#include "nodeservers/zeltonoderun/kbxNodeRun.h"
#include "platform/automation/Server.h"

int main(int argc, char** argv) {
  using namespace zeltonoderun;
  return automation::serveMain(
      argc, argv,
      {{kZeltoProgId, [] { return std::make_shared<kbxNodeRun>(); }},
       {kMainProgId, [] { return std::make_shared<kbxNodeRunMain>(); }}},
      [] { return 0; });
}
