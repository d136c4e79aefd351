#pragma once
// One state per node of a Markov chain: the chain's current configuration.
// Nodes are addressed by node or by their position in the chain's node list;
// every chain built on one node list shares the same positions.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace bn {

class NetNode;

// The node list of a chain and each node's position in it.
struct NodeIndex {
  explicit NodeIndex(std::vector<NetNode*> list);
  // Position of the node; -1 when the node is not in the list.
  int position(const NetNode* node) const {
    const auto it = positions.find(node);
    return it == positions.end() ? -1 : it->second;
  }
  std::vector<NetNode*> nodes;
  std::unordered_map<const NetNode*, int> positions;
};

class SampleConfiguration {
 public:
  explicit SampleConfiguration(std::shared_ptr<const NodeIndex> index)
      : index_(std::move(index)), states_(index_->nodes.size(), 0) {}

  std::size_t size() const { return states_.size(); }
  NetNode* node(std::size_t i) const { return index_->nodes[i]; }
  uint32_t stateAt(std::size_t i) const { return states_[i]; }
  void setStateAt(std::size_t i, uint32_t s) { states_[i] = s; }
  int position(const NetNode* node) const { return index_->position(node); }
  bool contains(const NetNode* node) const { return position(node) >= 0; }
  // State of a node of the list.
  uint32_t state(const NetNode* node) const { return states_[static_cast<std::size_t>(position(node))]; }
  void setState(const NetNode* node, uint32_t s) { states_[static_cast<std::size_t>(position(node))] = s; }
  const NodeIndex& index() const { return *index_; }
  const std::vector<uint32_t>& states() const { return states_; }
  std::vector<uint32_t>& mutableStates() { return states_; }

 private:
  std::shared_ptr<const NodeIndex> index_;
  std::vector<uint32_t> states_;
};

}  // namespace bn
