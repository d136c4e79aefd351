#include "bnengine/core/Graph.h"

#include <algorithm>
#include <memory>

#include "bnengine/core/GraphSearch.h"
#include "bnengine/core/TextUtil.h"
#include "bnengine/core/TopologicalSort.h"

namespace bn {

bool Graph::addVertex(Vertex* v) {
  if (hasVertex(v)) return false;
  v->setId(nextId_++);
  vertices_.push_back(v);
  return true;
}

bool Graph::removeVertex(Vertex* v) {
  if (!v || !hasVertex(v)) return false;
  const std::vector<Edge*> in = v->incoming();
  for (Edge* e : in) {
    e->from()->removeEdge(e);
    std::erase(edges_, e);
  }
  const std::vector<Edge*> out = v->outgoing();
  for (Edge* e : out) {
    e->to()->removeEdge(e);
    std::erase(edges_, e);
  }
  std::erase(vertices_, v);
  return true;
}

bool Graph::hasVertex(const Vertex* v) const {
  return std::find(vertices_.begin(), vertices_.end(), v) != vertices_.end();
}

Vertex* Graph::findVertexById(int id) const {
  for (Vertex* v : vertices_)
    if (v->id() == id) return v;
  return nullptr;
}

void Graph::renumber() {
  int id = 0;
  for (Vertex* v : vertices_) v->setId(id++);
  nextId_ = id;
}

Edge* Graph::findEdge(const Vertex* a, const Vertex* b) const {
  if (!a) return nullptr;
  // A listed edge equal to the probe has a at one end, so it is in a's own
  // lists (the graph adds every edge to both ends and takes it from both):
  // those few are searched, not the whole list.  Of several matches the
  // first in list order is the one returned; a vertex out of the graph may
  // still hold edges no longer listed, hence the check against the list.
  const DirectedEdge probe(const_cast<Vertex*>(a), const_cast<Vertex*>(b));
  Edge* found = nullptr;
  auto first = edges_.end();
  for (const std::vector<Edge*>* list : {&a->outgoing(), &a->incoming()})
    for (Edge* e : *list) {
      if (e == found || !e->equals(probe)) continue;
      const auto at = std::find(edges_.begin(), first, e);
      if (at != first) first = at, found = e;
    }
  return found;
}

bool Graph::addEdge(Edge* e) {
  if (findEdge(e->from(), e->to())) return false;
  // Both ends must be vertices of this graph (by identifier, and the very
  // objects, so that a vertex of another graph is never linked in).
  if (findVertexById(e->from()->id()) != e->from()) return false;
  if (findVertexById(e->to()->id()) != e->to()) return false;
  e->from()->addEdge(e);
  e->to()->addEdge(e);
  edges_.push_back(e);
  return true;
}

void Graph::removeEdge(Edge* e) {
  e->from()->removeEdge(e);
  e->to()->removeEdge(e);
  std::erase(edges_, e);
}

void Graph::clear() {
  nextId_ = 0;
  vertices_.clear();
  edges_.clear();
  ordering_ = nullptr;
}

bool Graph::reorder() {
  if (!ordering_) return false;
  return ordering_->apply(vertices_, vertices_);
}

bool Graph::isAcyclic() const {
  TopologicalSort sort;
  std::vector<Vertex*> scratch;
  return sort.apply(vertices_, scratch);
}

std::vector<std::vector<Vertex*>> Graph::findCycles(bool undirected) {
  renumber();
  std::vector<std::vector<int>> adjacency(vertices_.size());
  for (std::size_t k = 0; k < vertices_.size(); ++k) {
    for (Vertex* w : undirected ? vertices_[k]->neighbours() : vertices_[k]->children())
      adjacency[k].push_back(w->id());
  }
  std::unique_ptr<GraphSearch> search;
  if (undirected)
    search = std::make_unique<UndirectedCycleSearch>();
  else
    search = std::make_unique<StrongComponentSearch>();
  search->init(vertices_, adjacency);
  return search->run();
}

std::string Graph::toString() const {
  if (vertices_.empty()) return "Graph has no vertices.\n";
  std::string out = "Graph has " + intToString(vertexCount()) + " vertices.\n";
  for (Vertex* v : vertices_) out += "Vertex: " + v->toString() + "\n";
  for (Edge* e : edges_) out += "Edge: " + e->toString() + "\n";
  return out;
}

}  // namespace bn
