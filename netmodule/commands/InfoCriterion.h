#pragma once
// The name of the information criterion a network was learned with, as the
// tables of its nodes and the network itself record it.
#include <string>

#include "netmodule/commands/clsProject.h"

namespace cvmodule::modKBXUtil {

// With at least one node: the text after "info_" in the key of the first
// attribute of the node's table (node, or the network's first node when
// null) whose key begins with "info_".  Without such an attribute or without
// a node: the network attribute "info_type" ("" when it has none).  Engine
// failures pass to the caller as EngineError.
std::string getInfoCriterion(const NetworkPtr& net, const NodePtr& node = nullptr);

}  // namespace cvmodule::modKBXUtil
