#include "bnengine/core/TopologicalSort.h"

#include "bnengine/core/Edge.h"
#include "bnengine/core/Vertex.h"

namespace bn {

bool TopologicalSort::apply(const std::vector<Vertex*>& input, std::vector<Vertex*>& output) {
  counter_ = -1;
  state_.clear();
  vertex_.clear();
  result_.clear();
  for (Vertex* v : input) {
    vertex_[v->id()] = v;
    state_[v->id()] = -1;
  }
  for (const auto& [id, st] : state_) {
    if (st == -1 && !visit(id)) return false;
  }
  output = result_;
  return true;
}

bool TopologicalSort::visit(int id) {
  state_[id] = ++counter_;
  Vertex* v = vertex_[id];
  for (Edge* e : v->incoming()) {
    int p = e->from()->id();
    auto it = state_.find(p);
    // A parent outside the sorted list is not ordered.
    if (it == state_.end()) continue;
    if (it->second == -1) {
      if (!visit(p)) return false;
    } else if (it->second != -2) {
      return false;  // p is on the current path: a cycle
    }
  }
  result_.push_back(v);
  state_[id] = -2;
  return true;
}

}  // namespace bn
