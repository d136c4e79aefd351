#pragma once
// Small networks built in memory for the inference tests.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/core/ProbTable.h"

namespace inferencetest {

struct NodeDef {
  std::string name;
  int states;
  std::vector<std::string> parents;
  std::vector<double> table;  // row by row, first parent slowest
};

inline std::unique_ptr<bn::BayesianNet> makeNet(const std::vector<NodeDef>& defs) {
  auto net = std::make_unique<bn::BayesianNet>("test");
  for (const NodeDef& s : defs) net->addNode(s.name, s.states);
  for (const NodeDef& s : defs)
    for (const std::string& p : s.parents) net->connect(net->findNode(p), net->findNode(s.name));
  for (const NodeDef& s : defs) net->findNode(s.name)->table().setValues(s.table);
  return net;
}

// a -> b, both with two states.
inline std::unique_ptr<bn::BayesianNet> twoNodeNet() {
  return makeNet({{"a", 2, {}, {0.2, 0.8}}, {"b", 2, {"a"}, {0.9, 0.1, 0.3, 0.7}}});
}

}  // namespace inferencetest
