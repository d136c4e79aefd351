#pragma once
// An edge between two vertices; the engine makes directed ones only.
#include <string>
#include <utility>

namespace bn {

class Vertex;

class Edge {
 public:
  Edge(Vertex* from, Vertex* to, unsigned undirected) : undirected_(undirected), from_(from), to_(to) {}
  Edge(const Edge&) = default;
  Edge& operator=(const Edge&) = default;
  virtual ~Edge() = default;

  // Directed edges are equal with the same ends in the same order; otherwise
  // the ends may come in either order.
  virtual bool equals(const Edge& o) const;
  // Orders by (from identifier, to identifier).
  virtual bool less(const Edge& o) const;
  virtual Vertex* from() const { return from_; }
  virtual Vertex* to() const { return to_; }
  // The end that is not v; none when v is not an end.
  virtual Vertex* other(const Vertex* v) const;
  virtual std::string toString() const;

  unsigned undirected() const { return undirected_; }
  void reverse() { std::swap(from_, to_); }
  bool operator==(const Edge& o) const { return equals(o); }
  bool operator<(const Edge& o) const { return less(o); }

 private:
  unsigned undirected_;
  Vertex* from_;
  Vertex* to_;
};

class DirectedEdge : public Edge {
 public:
  DirectedEdge(Vertex* from, Vertex* to) : Edge(from, to, 0) {}
};

}  // namespace bn
