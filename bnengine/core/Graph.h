#pragma once
// The structure under a network: lists of vertices and edges, which the graph
// does not own, and the structural questions the engine asks of them.
#include <string>
#include <vector>

#include "bnengine/core/Edge.h"
#include "bnengine/core/Vertex.h"

namespace bn {

class OrderingStrategy;

class Graph {
 public:
  Graph() = default;
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;
  virtual ~Graph() = default;

  // False when v is already listed; else v gets the next identifier.
  bool addVertex(Vertex* v);
  // Takes v and its edges out of the graph; the vertices at the other ends
  // drop those edges.  v's own edge lists stay as they are.
  bool removeVertex(Vertex* v);
  bool hasVertex(const Vertex* v) const;
  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  const std::vector<Vertex*>& vertices() const { return vertices_; }
  const std::vector<Edge*>& edges() const { return edges_; }
  Vertex* findVertexById(int id) const;
  // Identifiers become 0 ... n - 1 in list order.
  void renumber();

  // The listed edge equal to a directed edge from a to b; none when absent.
  Edge* findEdge(const Vertex* a, const Vertex* b) const;
  // False when the ends are already joined in this direction or an end is not
  // in the graph; else both ends and the edge list take e.
  bool addEdge(Edge* e);
  void removeEdge(Edge* e);

  // Empties both lists and forgets the ordering strategy; identifiers restart at 0.
  void clear();
  void setOrdering(OrderingStrategy* strategy) { ordering_ = strategy; }
  // Applies the ordering strategy to the vertex list; false without one or when it fails.
  bool reorder();
  bool isAcyclic() const;
  // Strongly connected components (directed) or cycles of the undirected
  // structure, as vertex lists.  Renumbers the vertices first.
  std::vector<std::vector<Vertex*>> findCycles(bool undirected);
  virtual std::string toString() const;

 private:
  int nextId_ = 0;
  std::vector<Vertex*> vertices_;
  std::vector<Edge*> edges_;
  OrderingStrategy* ordering_ = nullptr;
};

}  // namespace bn
