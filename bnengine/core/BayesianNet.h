#pragma once
// A network of discrete nodes joined by directed links.  It owns its nodes and
// links and is the one place where they are added and removed; the graph holds
// the structure.  Failures are reported by results; only a name or label a
// network file cannot hold (NetworkCheck.h) is refused by std::invalid_argument
// naming its node, here and by the node and its states.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bnengine/core/Attributed.h"
#include "bnengine/core/Edge.h"
#include "bnengine/core/Graph.h"
#include "bnengine/core/NetNode.h"

namespace bn {

class BayesianNet : public Attributed {
 public:
  explicit BayesianNet(std::string name = {});
  BayesianNet(const BayesianNet&) = delete;
  BayesianNet& operator=(const BayesianNet&) = delete;
  ~BayesianNet();

  const std::string& name() const { return name_; }
  void setName(std::string name);
  Graph& graph() { return graph_; }
  const Graph& graph() const { return graph_; }

  // None when a node of that name exists (names compare exactly); a name a
  // file cannot hold is refused with std::invalid_argument.
  NetNode* addNode(const std::string& name, int stateCount, int kind = NetNode::Nature);
  // Removes the node and its links; its children's tables are laid out afresh.
  bool removeNode(const std::string& name);
  NetNode* findNode(const std::string& name) const;
  // In the graph's order: insertion order, or that of the last reordering.
  std::vector<NetNode*> nodes() const;
  // In the order the links were made.
  const std::vector<Edge*>& links() const { return graph_.edges(); }
  int nodeCount() const { return graph_.vertexCount(); }

  // False when a link from -> to exists, a node is not in this network, or
  // to's table would grow beyond the table budget (NetworkCheck.h).
  bool connect(NetNode* from, NetNode* to);
  void disconnect(NetNode* from, NetNode* to);
  // A link in either direction.
  bool isLinked(const NetNode* a, const NetNode* b) const;
  void clear();
  // Strongly connected components, or cycles of the undirected structure.
  // Renumbers the graph's identifiers.
  std::vector<std::vector<NetNode*>> findLoops(bool undirected);
  // 0 without parents, else 1 + the largest depth of a parent; -1 when the
  // node's ancestors hold a cycle (the node is its own ancestor included).
  int depth(const NetNode* node) const;

  std::string toString() const;

 private:
  void destroyLink(Edge* e);

  std::string name_;
  Graph graph_;
  std::vector<std::unique_ptr<NetNode>> nodes_;  // insertion order
  std::vector<std::unique_ptr<DirectedEdge>> links_;
};

}  // namespace bn
