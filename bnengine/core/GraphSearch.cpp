/*
 * Finds cycles by recursive depth-first search over rows of vertex numbers, turning numbers back
 * into vertices only for the result. Call init before run; identifiers must be 0 to n - 1 and
 * match the rows, which Graph::findCycles ensures by renumbering.
 */
#include "bnengine/core/GraphSearch.h"

#include <algorithm>

#include "bnengine/core/Vertex.h"

namespace bn {

void DepthFirstSearch::init(const std::vector<Vertex*>& vertices,
                            const std::vector<std::vector<int>>& adjacency) {
  n_ = static_cast<int>(vertices.size());
  adjacency_ = adjacency;
  vertex_.clear();
  for (Vertex* v : vertices) vertex_[v->id()] = v;
}

std::vector<std::vector<Vertex*>> DepthFirstSearch::run() {
  index_.assign(static_cast<std::size_t>(n_), kUnvisited);
  counter_ = -1;
  stack_.clear();
  result_.clear();
  for (int k = 0; k < n_; ++k)
    if (index_[k] == kUnvisited) start(k);
  return result_;
}

int StrongComponentSearch::visit(int v) {
  int low = index_[v] = ++counter_;
  stack_.push_back(v);
  for (int w : adjacency_[v]) {
    int lw = index_[w] == kUnvisited ? visit(w) : index_[w];
    low = std::min(low, lw);
  }
  // Only a component's first visited vertex keeps its own number as low. For 0 to 1 to 2 to 0, all
  // lows become 0 and vertex 0 pops 2, 1, 0.
  if (index_[v] != low) return low;
  std::vector<Vertex*> component;
  for (;;) {
    int w = stack_.back();
    stack_.pop_back();
    component.push_back(vertex_[w]);
    index_[w] = n_ + 1;  // never lowers a later low value
    if (w == v) break;
  }
  if (component.size() >= 2) result_.push_back(std::move(component));
  return low;
}

void UndirectedCycleSearch::visit(int v) {
  index_[v] = ++counter_;
  stack_.push_back(v);
  for (int w : adjacency_[v]) {
    if (index_[w] == kUnvisited) visit(w);
    // A neighbour just visited is already marked -2 and is skipped.
    if (index_[w] != -2) {
      // w is on the stack: the cycle runs from w up the stack to its top.
      std::vector<Vertex*> cycle{vertex_[w]};
      for (auto it = stack_.rbegin(); it != stack_.rend() && *it != w; ++it)
        cycle.push_back(vertex_[*it]);
      // Going back along the link just taken gives two vertices, which is no cycle.
      if (cycle.size() > 2) result_.push_back(std::move(cycle));
    }
  }
  index_[v] = -2;
  stack_.pop_back();
}

}  // namespace bn
