#pragma once
// Text-processing add-on nodes: the node's object processes the whole chain
// of nodes above the node by itself.  The node describes the chain (its
// nodes, links and text files) in "<info file>.added.txt", hands control to
// the object, and afterwards every node of the chain takes the text files
// that exist under its name as its results.
#include <string>
#include <vector>

class qelNode;

namespace execution::textProc {

bool runPerlTextProc(qelNode& node, bool setParFlg);
// Writes the run description file; false (no file) when an input of the
// chain is not connected.
bool makeAddedInfoForText(qelNode& node);
// Collects the chain from node upwards, depth first in input order.
bool searchLinkPathForPerlText(qelNode& node, std::vector<std::string>& procNodeCaption,
                               std::vector<int>& procNodeKey, std::vector<std::string>& procNodeInfo,
                               std::vector<std::string>& procNodeType, std::vector<int>& linkParentKey,
                               std::vector<int>& linkChildKey, std::vector<std::string>& linkParentOutputPath);
// The node and its ancestors take their text files as results.
void setHasResultFlgForPerlText(qelNode& node);
// Enters the chain run into the run dispatch.
void install();

}  // namespace execution::textProc
