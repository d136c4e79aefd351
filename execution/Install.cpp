#include "execution/Install.h"

#include "execution/NodeRun.h"
#include "execution/NodeRunConnection.h"
#include "execution/ScriptNodeRun.h"
#include "model/NodeServices.h"

namespace execution {

void install() {
  connection::install();
  scriptNode::install();
  nodeServices().runAll = [](qelNode& node, int16_t flg) { return nodeRun::runAll(node, flg); };
}

}  // namespace execution
