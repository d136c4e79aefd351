/*
 * Builds and takes apart a network: nodes and links are owned here through unique pointers, while
 * the graph holds plain pointers to the same objects. A change therefore touches both sides, and
 * on removal the graph lets go first, while the objects it reads are still alive. Linking and
 * unlinking also reach the child node, which then notifies its observers. The loop and depth
 * queries walk the resulting structure without changing a link.
 */
#include "bnengine/core/BayesianNet.h"

#include <algorithm>
#include <unordered_map>

#include "bnengine/core/NetworkCheck.h"

namespace bn {

BayesianNet::BayesianNet(std::string name) : name_(std::move(name)) { requireWritable(name_, false, name_); }

void BayesianNet::setName(std::string name) {
  requireWritable(name_, false, name);
  name_ = std::move(name);
}

BayesianNet::~BayesianNet() {
  graph_.clear();
  // Nodes go before links, so the edge pointers in a node's lists still lead to live edges while
  // its destructor notifies.
  for (auto& n : nodes_) n.reset();
  nodes_.clear();
  links_.clear();
}

NetNode* BayesianNet::addNode(const std::string& name, int stateCount, int kind) {
  if (findNode(name)) return nullptr;
  // The identifier -1 lasts only until addVertex assigns the next one.
  auto node = std::make_unique<NetNode>(name, stateCount, kind, -1);
  NetNode* raw = node.get();
  graph_.addVertex(raw);
  nodes_.push_back(std::move(node));
  return raw;
}

bool BayesianNet::removeNode(const std::string& name) {
  NetNode* node = findNode(name);
  if (!node) return false;
  std::vector<Edge*> own = node->incoming();
  own.insert(own.end(), node->outgoing().begin(), node->outgoing().end());
  graph_.removeVertex(node);
  // The links are out of the graph now; their objects go with the node.
  for (Edge* e : own) destroyLink(e);
  auto it = std::find_if(nodes_.begin(), nodes_.end(),
                         [&](const std::unique_ptr<NetNode>& n) { return n.get() == node; });
  // Moved out first, so the destructor runs when nodes_ no longer has an entry for this node.
  std::unique_ptr<NetNode> doomed = std::move(*it);
  nodes_.erase(it);
  doomed.reset();
  return true;
}

// The scan runs to the end, so the last added node wins if NetNode::setName, which checks no other
// node, has made two names equal.
NetNode* BayesianNet::findNode(const std::string& name) const {
  NetNode* found = nullptr;
  for (const auto& n : nodes_)
    if (n->name() == name) found = n.get();
  return found;
}

std::vector<NetNode*> BayesianNet::nodes() const {
  std::vector<NetNode*> out;
  out.reserve(graph_.vertices().size());
  for (Vertex* v : graph_.vertices()) out.push_back(static_cast<NetNode*>(v));
  return out;
}

bool BayesianNet::connect(NetNode* from, NetNode* to) {
  if (!from || !to || !linkFits(*from, *to)) return false;
  auto edge = std::make_unique<DirectedEdge>(from, to);
  // A refused edge is freed by its unique_ptr. A link that closes a cycle is accepted here;
  // depth() and nodeOnCycle() detect it.
  if (!graph_.addEdge(edge.get())) return false;
  links_.push_back(std::move(edge));
  return true;
}

void BayesianNet::disconnect(NetNode* from, NetNode* to) {
  Edge* e = graph_.findEdge(from, to);
  if (!e) return;
  graph_.removeEdge(e);
  destroyLink(e);
}

// Compares addresses only and never reads through e, so an edge already gone is no error.
void BayesianNet::destroyLink(Edge* e) {
  std::erase_if(links_, [&](const std::unique_ptr<DirectedEdge>& l) { return l.get() == e; });
}

bool BayesianNet::isLinked(const NetNode* a, const NetNode* b) const {
  return graph_.findEdge(a, b) || graph_.findEdge(b, a);
}

// The network's name and attributes stay; identifiers start again at 0.
void BayesianNet::clear() {
  graph_.clear();
  for (auto& n : nodes_) n.reset();
  nodes_.clear();
  links_.clear();
}

std::vector<std::vector<NetNode*>> BayesianNet::findLoops(bool undirected) {
  std::vector<std::vector<NetNode*>> out;
  for (const auto& cycle : graph_.findCycles(undirected)) {
    std::vector<NetNode*> nodes;
    for (Vertex* v : cycle) nodes.push_back(static_cast<NetNode*>(v));
    out.push_back(std::move(nodes));
  }
  return out;
}

int BayesianNet::depth(const NetNode* node) const {
  // Depth-first walk up through the parents with memoised depths; meeting a
  // node that is still on the walk's path means a cycle among the ancestors.
  constexpr int kOnPath = -2;
  std::unordered_map<const NetNode*, int> known;
  bool cyclic = false;
  auto walk = [&](auto&& self, const NetNode* n) -> int {
    auto it = known.find(n);
    if (it != known.end()) {
      if (it->second == kOnPath) cyclic = true;
      return it->second;
    }
    known[n] = kOnPath;
    int d = 0;
    for (const NetNode* p : n->parents()) {
      int pd = self(self, p);
      // Tested before pd is used, since pd may be the on-path mark instead of a depth.
      if (cyclic) return -1;
      d = std::max(d, pd + 1);
    }
    // Shared ancestors are walked once: with links A to B, A to C, B to D and C to D, A gets 0, B
    // and C get 1, D gets 2.
    known[n] = d;
    return d;
  };
  int d = walk(walk, node);
  return cyclic ? -1 : d;
}

std::string BayesianNet::toString() const {
  std::string out = "BayesianNet: " + name_ + "\n";
  for (const auto& n : nodes_) out += n->table().toString() + "\n";
  return out;
}

}  // namespace bn
