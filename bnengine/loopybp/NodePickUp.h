#pragma once
// Strategies that pick the nodes the annealed and hybrid propagations treat
// apart: by table entropy, at random, one on each undirected loop, or by name.
#include <set>
#include <string>
#include <vector>

namespace bn {

class BayesianNet;
class NetNode;

// Picked nodes, each once, ordered by name.
struct NodeNameLess {
  bool operator()(const NetNode* a, const NetNode* b) const;
};
using NodeSet = std::set<NetNode*, NodeNameLess>;

// Nodes whose table's mean conditional entropy in bits is at most threshold.
NodeSet pickNodesByEntropy(const std::vector<NetNode*>& nodes, double threshold, bool includeObserved);
// n x fraction distinct nodes (bounded by n) drawn with the process-wide
// generator; observed ones are dropped afterwards unless includeObserved.
NodeSet pickNodesRandom(const std::vector<NetNode*>& nodes, double fraction, bool includeObserved);
// One node drawn from each cycle of the undirected structure.
NodeSet pickNodesOnLoops(BayesianNet& network, bool includeObserved);
// The nodes named in the comma-separated text; unknown names add nothing.
NodeSet pickNodesManual(const std::vector<NetNode*>& nodes, const std::string& names, bool includeObserved);

enum class PickUp { Loop, Entropy, Random, Manual };
// The strategy of that kind; the entropy threshold and the fraction are the
// number that begins value, the manual selection is value itself.
NodeSet pickNodes(BayesianNet& network, PickUp kind, const std::string& value, bool includeObserved);

// The decimal number that begins text; 0.0 when it does not begin with one.
double leadingNumber(const std::string& text);

}  // namespace bn
