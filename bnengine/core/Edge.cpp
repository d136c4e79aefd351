/*
 * Compares and prints edges through their virtual end accessors; equality goes by vertex address,
 * ordering by identifier.
 */
#include "bnengine/core/Edge.h"

#include "bnengine/core/Vertex.h"

namespace bn {

bool Edge::equals(const Edge& o) const {
  if (undirected_ == 0 && o.undirected_ == 0) return from() == o.from() && to() == o.to();
  // One undirected edge is enough to allow swapped ends.
  return (from() == o.from() && to() == o.to()) || (from() == o.to() && to() == o.from());
}

// Renumbering the vertices can change this order.
bool Edge::less(const Edge& o) const {
  if (from()->id() == o.from()->id()) return to()->id() < o.to()->id();
  return from()->id() < o.from()->id();
}

Vertex* Edge::other(const Vertex* v) const {
  if (v == from()) return to();
  if (v == to()) return from();
  return nullptr;
}

std::string Edge::toString() const { return from()->toString() + "->" + to()->toString(); }

}  // namespace bn
