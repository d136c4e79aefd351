/*
 * Chooses a set of nodes by one of four strategies, with pickNodes() turning a kind and a text
 * value into the matching call. Results are sets, so a node reached twice counts once. The random
 * and loop strategies draw from the process-wide generator, so their picks depend on earlier
 * draws.
 */
#include "bnengine/loopybp/NodePickUp.h"

#include <cmath>
#include <cstdlib>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/core/TextUtil.h"
#include "platform/CRand.h"

namespace bn {

bool NodeNameLess::operator()(const NetNode* a, const NetNode* b) const {
  // The address breaks ties, so two distinct nodes with equal names both stay in a set.
  if (a->name() != b->name()) return a->name() < b->name();
  return a < b;
}

NodeSet pickNodesByEntropy(const std::vector<NetNode*>& nodes, double threshold, bool includeObserved) {
  NodeSet out;
  for (NetNode* node : nodes) {
    if (node->hasEvidence() && !includeObserved) continue;
    if (node->table().meanEntropy() <= threshold) out.insert(node);
  }
  return out;
}

NodeSet pickNodesRandom(const std::vector<NetNode*>& nodes, double fraction, bool includeObserved) {
  NodeSet out;
  const std::size_t n = nodes.size();
  if (n == 0) return out;
  // More distinct nodes than there are could never be drawn.
  const double wanted = std::trunc(static_cast<double>(n) * fraction);
  // Ten nodes at 0.25 give 2 and at 1.5 give 10; a negative or NaN product gives 0. Without the
  // upper bound the loop below would never end.
  const std::size_t target = wanted >= static_cast<double>(n) ? n : wanted > 0 ? static_cast<std::size_t>(wanted) : 0;
  while (out.size() < target) out.insert(nodes[static_cast<std::size_t>(platform::crtRand()) % n]);
  if (!includeObserved)
    std::erase_if(out, [](const NetNode* node) { return node->hasEvidence(); });
  return out;
}

NodeSet pickNodesOnLoops(BayesianNet& network, bool includeObserved) {
  NodeSet out;
  for (const std::vector<NetNode*>& loop : network.findLoops(true)) {
    if (loop.empty()) continue;
    NetNode* candidate = loop[static_cast<std::size_t>(platform::crtRand()) % loop.size()];
    // An observed candidate is not redrawn, so its loop may contribute no node.
    if (candidate->hasEvidence() && !includeObserved) continue;
    out.insert(candidate);
  }
  return out;
}

NodeSet pickNodesManual(const std::vector<NetNode*>& nodes, const std::string& names, bool includeObserved) {
  NodeSet out;
  for (const std::string& token : splitCsv(names))
    for (NetNode* node : nodes)
      if (node->name() == token && (includeObserved || !node->hasEvidence())) out.insert(node);
  return out;
}

NodeSet pickNodes(BayesianNet& network, PickUp kind, const std::string& value, bool includeObserved) {
  switch (kind) {
    // Text without a leading number gives threshold 0, which still admits tables of zero entropy;
    // as a fraction it picks nothing.
    case PickUp::Entropy: return pickNodesByEntropy(network.nodes(), leadingNumber(value), includeObserved);
    case PickUp::Random: return pickNodesRandom(network.nodes(), leadingNumber(value), includeObserved);
    case PickUp::Manual: return pickNodesManual(network.nodes(), value, includeObserved);
    case PickUp::Loop: break;
  }
  return pickNodesOnLoops(network, includeObserved);
}

double leadingNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace bn
