/*
 * Keeps a vertex's two edge lists and derives its adjacent vertices from them at each call, so no
 * second record can go stale. The edges are plain pointers that are not deleted here, and adding
 * the same edge twice stores it twice.
 */
#include "bnengine/core/Vertex.h"

#include <algorithm>

#include "bnengine/core/Edge.h"
#include "bnengine/core/TextUtil.h"

namespace bn {

// The start is tested first, so an edge from this vertex to itself enters the outgoing list only.
bool Vertex::addEdge(Edge* e) {
  if (e->from() == this) {
    outgoing_.push_back(e);
    return true;
  }
  if (e->to() == this) {
    incoming_.push_back(e);
    return true;
  }
  return false;
}

void Vertex::removeEdge(Edge* e) {
  std::erase(incoming_, e);
  std::erase(outgoing_, e);
}

bool Vertex::hasEdge(const Edge* e) const {
  return std::find(incoming_.begin(), incoming_.end(), e) != incoming_.end() ||
         std::find(outgoing_.begin(), outgoing_.end(), e) != outgoing_.end();
}

std::vector<Vertex*> Vertex::parents() const {
  std::vector<Vertex*> out;
  out.reserve(incoming_.size());
  for (Edge* e : incoming_) out.push_back(e->from());
  return out;
}

std::vector<Vertex*> Vertex::children() const {
  std::vector<Vertex*> out;
  out.reserve(outgoing_.size());
  for (Edge* e : outgoing_) out.push_back(e->to());
  return out;
}

std::vector<Vertex*> Vertex::neighbours() const {
  std::vector<Vertex*> out = parents();
  for (Edge* e : outgoing_) out.push_back(e->to());
  return out;
}

std::string Vertex::toString() const { return intToString(id_); }

}  // namespace bn
