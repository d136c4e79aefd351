#pragma once
// Evidence rows for the network benchmarks: forward samples of the network,
// one comma-separated line of state labels per row after a header of node
// names, every third node observed and the others given the text
// `unobserved`.
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/core/TopologicalSort.h"

namespace benchsamples {

inline void writeForwardSamples(bn::BayesianNet& net, int rows, unsigned seed, const std::string& unobserved,
                                const std::string& path) {
  std::vector<bn::Vertex*> order;
  bn::TopologicalSort().apply(net.graph().vertices(), order);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const std::vector<bn::NetNode*> nodes = net.nodes();
  std::ofstream out(path, std::ios::binary);
  for (size_t i = 0; i < nodes.size(); ++i) out << (i ? "," : "") << nodes[i]->name();
  out << "\r\n";
  for (int r = 0; r < rows; ++r) {
    std::map<const bn::NetNode*, int> state;
    for (bn::Vertex* v : order) {
      auto* node = static_cast<bn::NetNode*>(v);
      std::vector<int> parents;
      for (const bn::NetNode* p : node->table().parents()) parents.push_back(state[p]);
      const double* row = node->table().row(node->table().configurationIndex(parents));
      const int n = node->states().stateCount();
      double x = unit(rng);
      int s = 0;
      while (s < n - 1 && x >= row[s]) x -= row[s++];
      state[node] = s;
    }
    for (size_t i = 0; i < nodes.size(); ++i)
      out << (i ? "," : "") << (i % 3 == 0 ? nodes[i]->states().stateLabel(state[nodes[i]]) : unobserved);
    out << "\r\n";
  }
}

}  // namespace benchsamples
